#include "HistoryRowPictures.h"

#include "CapturedPictures.h"
#include "FilePreviewCache.h"
#include "FileTypes.h"
#include "HistoryRowParts.h"
#include "IconProvider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <utility>

namespace {

// The picture from the small copy the capture kept of it, when that copy is large enough for the pixel size: a new
// picture is then shown without decoding its file. A null image otherwise.
QImage fromCapturedCopy(CapturedPictures *captured, const QString &path, QSize pixelSize, bool cover)
{
    if (!captured)
        return {};
    const std::optional<CapturedPictures::Picture> kept = captured->find(path);
    if (!kept || !pixelSize.isValid() || kept->fullSize.isEmpty())
        return {};
    const QSize full = kept->fullSize;
    QSize wanted = full.scaled(pixelSize, cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    if (wanted.width() >= full.width() || wanted.height() >= full.height())
        wanted = full;
    const QImage &copy = kept->image;
    if (copy.width() < wanted.width() || copy.height() < wanted.height())
        return {};
    // The row keeps the picture it shows: the copy is let go.
    captured->forget(path);
    return copy.size() == wanted ? copy : copy.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage decodeFile(const QString &path, QSize pixelSize, bool cover)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    if (full.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        full.transpose();
    if (full.isValid() && pixelSize.isValid()) {
        const QSize wanted = full.scaled(pixelSize, cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        if (wanted.width() < full.width() && wanted.height() < full.height()) {
            // The reader scales before the orientation is applied.
            reader.setScaledSize(
                reader.transformation() & QImageIOHandler::TransformationRotate90 ? wanted.transposed() : wanted);
        }
    }
    return reader.read();
}

QImage decode(CapturedPictures *captured, const QString &path, QSize pixelSize, bool cover, qreal cornerRadius)
{
    QImage image = fromCapturedCopy(captured, path, pixelSize, cover);
    if (image.isNull())
        image = decodeFile(path, pixelSize, cover);
    if (!image.isNull() && pixelSize.isValid()) {
        const QSize wanted
            = image.size().scaled(pixelSize, cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        if (wanted.width() < image.width() && wanted.height() < image.height())
            image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (!cover || image.isNull() || !pixelSize.isValid())
        return image;
    // Cover: the middle of the picture, exactly the size, its corners rounded.
    QImage shaped(pixelSize, QImage::Format_ARGB32_Premultiplied);
    shaped.fill(Qt::transparent);
    QPainter painter(&shaped);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(QPointF(0, 0), QSizeF(pixelSize));
    if (cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, cornerRadius, cornerRadius);
        painter.setClipPath(clip);
    }
    painter.drawImage(box, image, aspectFillSourceRect(image.size(), box.size()));
    painter.end();
    return shaped;
}

} // namespace

HistoryRowPictures::HistoryRowPictures(
    const IconProvider &icons, CapturedPictures *captured, FactsReader reader, qint64 factLifetime)
    : m_icons(icons)
    , m_captured(captured)
    , m_reader(std::move(reader))
    , m_factLifetime(factLifetime)
    , m_pictures(48 * 1024)
{
    m_clock.start();
    m_workers.setObjectName(QStringLiteral("RowPictures")); // the threads' name
    m_workers.setMaxThreadCount(2);
}

HistoryRowPictures::~HistoryRowPictures()
{
    m_workers.clear();
    m_workers.waitForDone();
}

HistoryRowPictures::FileFacts HistoryRowPictures::readFileFacts(const QString &path)
{
    const QFileInfo info(path);
    FileFacts facts;
    facts.known = true;
    facts.exists = info.exists();
    facts.isDirectory = facts.exists && info.isDir();
    facts.isImage = isImageFilePath(path);
    if (facts.exists) {
        const QDateTime modified = info.lastModified();
        if (modified.isValid())
            facts.signature
                = FilePreviewCache::SourceSignature {double(modified.toMSecsSinceEpoch()) / 1000.0, info.size()};
    }
    return facts;
}

HistoryRowPictures::Picture HistoryRowPictures::picture(
    const QString &path, QSize pixelSize, bool cover, QWidget *repaintTarget, qreal cornerRadius)
{
    const QString key = QString::number(pixelSize.width()) + QLatin1Char('x') + QString::number(pixelSize.height())
        + (cover ? QLatin1Char('c') + QString::number(cornerRadius) : QStringLiteral("f")) + QLatin1Char('|') + path;
    remember(path, repaintTarget);
    if (!m_requests.contains(key)) {
        m_requests.insert(key, {key, pixelSize, cover, cornerRadius});
        m_keysByPath[path].insert(key);
    }
    if (const QImage *found = m_pictures.object(key)) {
        fileFacts(path); // read again on the worker when old: a changed file is decoded again
        return {State::ready, *found};
    }
    if (m_failed.contains(key)) {
        fileFacts(path);
        return {State::failed, {}};
    }
    auto waiting = m_waiting.find(key);
    if (waiting == m_waiting.end()) {
        waiting = m_waiting.insert(key, {});
        m_workers.start([this, key, path, pixelSize, cover, cornerRadius] {
            // The facts are read before the file is decoded: a file rewritten meanwhile is noticed at the next check.
            Delivery delivery {path, m_reader(path), {}, {}};
            delivery.pictures.append({key, decode(m_captured, path, pixelSize, cover, cornerRadius)});
            post(std::move(delivery));
        });
    }
    if (repaintTarget && !waiting->contains(repaintTarget))
        waiting->append(repaintTarget);
    return {State::pending, {}};
}

HistoryRowPictures::FileFacts HistoryRowPictures::fileFacts(const QString &path)
{
    const auto found = m_facts.constFind(path);
    const bool fresh = found != m_facts.constEnd() && now() - found->checkedAt < m_factLifetime;
    if (!fresh) {
        if (m_checking.contains(path))
            m_checkAgain.insert(path);
        else
            check(path);
    }
    return found != m_facts.constEnd() ? found->value : FileFacts {};
}

void HistoryRowPictures::check(const QString &path)
{
    m_checking.insert(path);
    // The pictures made of the file as it was, decoded again should it have changed.
    std::optional<FilePreviewCache::SourceSignature> before;
    bool known = false;
    if (const auto found = m_facts.constFind(path); found != m_facts.constEnd()) {
        known = found->value.known;
        before = found->value.signature;
    }
    QList<Request> made;
    for (const QString &key : m_keysByPath.value(path)) {
        if (m_pictures.contains(key) || m_failed.contains(key))
            made.append(m_requests.value(key));
    }
    m_workers.start([this, path, known, before, made] {
        Delivery delivery {path, m_reader(path), {}, {}};
        if (known && delivery.facts->signature != before) {
            for (const Request &request : made)
                delivery.pictures.append(
                    {request.key, decode(m_captured, path, request.pixelSize, request.cover, request.cornerRadius)});
        }
        post(std::move(delivery));
    });
}

void HistoryRowPictures::post(Delivery delivery)
{
    QMutexLocker locker(&m_deliveredLock);
    m_delivered.append(std::move(delivery));
    // One delivery hands over everything made by then.
    if (!std::exchange(m_deliveryPosted, true))
        QMetaObject::invokeMethod(
            this, [this] { deliverAll(); }, Qt::QueuedConnection);
}

void HistoryRowPictures::deliverAll()
{
    QList<Delivery> delivered;
    {
        QMutexLocker locker(&m_deliveredLock);
        delivered = std::exchange(m_delivered, {});
        m_deliveryPosted = false;
    }
    for (const Delivery &each : std::as_const(delivered)) {
        if (each.facts) {
            const FileFacts before = m_facts.value(each.path).value;
            const FileFacts &after = *each.facts;
            m_facts.insert(each.path, {after, now()});
            m_checking.remove(each.path);
            if (!before.known || before.exists != after.exists || before.isDirectory != after.isDirectory
                || before.isImage != after.isImage || before.signature != after.signature) {
                announce(each.path);
                if (before.known) {
                    // What was made of the file as it was is made again: the pictures not made from it now when
                    // they are next asked for.
                    for (const QString &key : m_keysByPath.value(each.path)) {
                        const bool remade = std::any_of(each.pictures.cbegin(), each.pictures.cend(),
                            [&](const Made &made) { return made.key == key; });
                        if (!remade) {
                            m_pictures.remove(key);
                            m_failed.remove(key);
                        }
                    }
                    const QString suffix = QLatin1Char('|') + each.path;
                    m_filePreviews.removeIf([&](const auto &entry) { return entry.key().endsWith(suffix); });
                    m_fileIcons.removeIf([&](const auto &entry) { return entry.key().endsWith(suffix); });
                    repaintAskers(each.path);
                }
            }
        }
        for (const Made &made : each.pictures) {
            if (!m_requests.contains(made.key))
                continue; // forgotten meanwhile
            if (made.image.isNull()) {
                m_failed.insert(made.key);
                m_pictures.remove(made.key);
            } else {
                m_failed.remove(made.key);
                m_pictures.insert(
                    made.key, new QImage(made.image), qMax<qsizetype>(1, made.image.sizeInBytes() / 1024));
            }
            repaint(made.key);
        }
        if (!each.pictures.isEmpty()) {
            repaintAskers(each.path);
            announce(each.path);
        }
        for (const AskedIcon &icon : each.icons)
            deliverIcon(each, icon);
        if (each.facts && m_checkAgain.remove(each.path) && m_factLifetime <= 0)
            check(each.path);
    }
}

void HistoryRowPictures::announce(const QString &path)
{
    if (!m_announced.contains(path))
        m_announced.append(path);
    // One announcement for what came together.
    if (!std::exchange(m_announcementPosted, true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_announcementPosted = false;
                const QList<QString> paths = std::exchange(m_announced, {});
                if (!paths.isEmpty())
                    Q_EMIT delivered(paths);
            },
            Qt::QueuedConnection);
}

void HistoryRowPictures::repaint(const QString &key)
{
    for (const QPointer<QWidget> &widget : m_waiting.take(key)) {
        if (widget)
            widget->update();
    }
}

void HistoryRowPictures::remember(const QString &path, QWidget *repaintTarget)
{
    if (!repaintTarget)
        return;
    QList<QPointer<QWidget>> &askers = m_askers[path];
    askers.removeIf([](const QPointer<QWidget> &widget) { return widget.isNull(); });
    if (!askers.contains(repaintTarget))
        askers.append(repaintTarget);
}

void HistoryRowPictures::repaintAskers(const QString &path)
{
    for (const QPointer<QWidget> &widget : m_askers.value(path)) {
        if (widget)
            widget->update();
    }
}

QImage HistoryRowPictures::filePreview(
    FilePreviewCache &cache, const QString &path, QSizeF size, QWidget *repaintTarget)
{
    const QString key
        = QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char('|') + path;
    remember(path, repaintTarget);
    const auto found = m_filePreviews.constFind(key);
    const bool fresh = found != m_filePreviews.constEnd() && now() - found->checkedAt < m_factLifetime;
    if (!fresh && !m_filePreviewsAsked.contains(key)) {
        m_filePreviewsAsked.insert(key, &cache);
        // The cache's thumbnail of an image file, made on its worker; the file's icon for any other file.
        cache.thumbnail(path, size.width(), size.height(), this, [this, key, path, size](const QImage &thumbnail) {
            if (!m_filePreviewsAsked.remove(key))
                return; // forgotten meanwhile
            if (thumbnail.isNull()) {
                askIcon(key, path, qBound(16, qRound(qMax(size.width(), size.height())), 512), true);
                return;
            }
            storeFilePreview(key, path, thumbnail);
        });
    }
    return found != m_filePreviews.constEnd() ? found->value : QImage();
}

void HistoryRowPictures::storeFilePreview(const QString &key, const QString &path, const QImage &image)
{
    const QImage before = m_filePreviews.value(key).value;
    m_filePreviews.insert(key, {image, now()});
    if (before.cacheKey() != image.cacheKey()) {
        repaintAskers(path);
        announce(path);
    }
}

QImage HistoryRowPictures::fileIcon(const QString &path, int pixelSize, QWidget *repaintTarget)
{
    const QString key = QString::number(pixelSize) + QLatin1Char('|') + path;
    remember(path, repaintTarget);
    fileFacts(path); // read again on the worker when old: the icon is made again when the file changed
    const auto found = m_fileIcons.constFind(key);
    if (found != m_fileIcons.constEnd())
        return *found;
    askIcon(key, path, pixelSize, false);
    return {};
}

void HistoryRowPictures::askIcon(const QString &key, const QString &path, int pixelSize, bool asFilePreview)
{
    QSet<QString> &asked = asFilePreview ? m_filePreviewIconsAsked : m_fileIconsAsked;
    if (asked.contains(key))
        return;
    asked.insert(key);
    // What decides the icon is read from the file system on the worker; the icon is rendered from it when it
    // comes, on this thread, which the desktop's pictures belong to.
    m_workers.start([this, key, path, pixelSize, asFilePreview] {
        Delivery delivery {path, std::nullopt, {}, {}};
        delivery.icons.append({key, m_icons.fileIconSource(path), pixelSize, asFilePreview});
        post(std::move(delivery));
    });
}

void HistoryRowPictures::deliverIcon(const Delivery &delivery, const AskedIcon &icon)
{
    if (icon.asFilePreview) {
        if (!m_filePreviewIconsAsked.remove(icon.key))
            return; // forgotten meanwhile
        // The icon made before, while the file is as it was: a preview asked again is then no change of the row.
        const QString iconKey = QString::number(icon.pixelSize) + QLatin1Char('|') + delivery.path;
        auto held = m_fileIcons.find(iconKey);
        if (held == m_fileIcons.end())
            held = m_fileIcons.insert(iconKey, m_icons.fileIcon(icon.source, icon.pixelSize));
        storeFilePreview(icon.key, delivery.path, *held);
        return;
    }
    if (!m_fileIconsAsked.remove(icon.key))
        return;
    m_fileIcons.insert(icon.key, m_icons.fileIcon(icon.source, icon.pixelSize));
    repaintAskers(delivery.path);
    announce(delivery.path);
}

void HistoryRowPictures::finishPending()
{
    for (;;) {
        m_workers.waitForDone();
        deliverAll();
        // The thumbnails come from their cache's worker, while the cache lives.
        m_filePreviewsAsked.removeIf([](const auto &asked) { return asked.value().isNull(); });
        if (m_checking.isEmpty() && m_waiting.isEmpty() && m_fileIconsAsked.isEmpty()
            && m_filePreviewIconsAsked.isEmpty() && m_filePreviewsAsked.isEmpty())
            return;
        if (!m_filePreviewsAsked.isEmpty()) {
            QThread::msleep(1);
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        }
    }
}

void HistoryRowPictures::clear()
{
    m_workers.waitForDone();
    {
        QMutexLocker locker(&m_deliveredLock);
        m_delivered.clear();
    }
    m_announced.clear();
    m_pictures.clear();
    m_failed.clear();
    m_requests.clear();
    m_keysByPath.clear();
    m_waiting.clear();
    m_filePreviews.clear();
    m_filePreviewsAsked.clear();
    m_filePreviewIconsAsked.clear();
    m_fileIcons.clear();
    m_fileIconsAsked.clear();
    m_facts.clear();
    m_checking.clear();
    m_checkAgain.clear();
}
