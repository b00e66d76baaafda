#pragma once

#include "CapturedPictures.h"
#include "FilePreviewCache.h"
#include "HistoryPictureSizes.h"
#include "IconProvider.h"

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <optional>

// The pictures, icons and file facts the rows paint from, so that painting a row reads no file: what a row asks
// for is answered from what is held, and what is not held yet (or has grown old) is made on a worker thread -
// pictures decoded at the size they are shown, file facts read, what decides a file's icon read, thumbnails made by
// the file preview cache on its worker - and handed over here, where `delivered` tells the list which rows to report
// changed and the widget that asked repaints. An icon is rendered from what the worker read, once it comes: the
// desktop's pictures belong to the GUI thread, and rendering them reads no file of the user's. A path's facts are
// read again on the worker once they are a few seconds old, and its pictures decoded again when the file changed.
// The sizes of the pictures are read by the HistoryPictureSizes it holds. GUI thread only, apart from the workers.
class HistoryRowPictures final : public QObject
{
    Q_OBJECT

public:
    // How long a file fact stays good.
    static constexpr qint64 factLifetimeMilliseconds = 5000;

    enum class State { pending, ready, failed };
    struct Picture
    {
        State state = State::pending;
        QImage image;
    };
    struct FileFacts
    {
        bool known = false; // false until the facts have been read
        bool exists = false;
        bool isDirectory = false;
        bool isImage = false; // by its extension, or by its content when it has none
        std::optional<FilePreviewCache::SourceSignature> signature;
    };
    // Reads what the file system says about a path (on the worker).
    using FactsReader = std::function<FileFacts(const QString &path)>;

    // The icon provider and the captured pictures (none: every picture is decoded from its file) must outlive the
    // object.
    explicit HistoryRowPictures(const IconProvider &icons, CapturedPictures *captured = nullptr,
        FactsReader reader = readFileFacts, qint64 factLifetime = factLifetimeMilliseconds);
    ~HistoryRowPictures() override;

    // The image file decoded to fit the pixel size, keeping its proportions and never enlarged; or, with cover,
    // exactly the pixel size, showing the middle of the picture scaled to cover it, with corners of the radius (in
    // pixels) rounded. Pending while it is being decoded: the widget repaints when it is ready. A file rewritten in
    // place (a refreshed link preview) is decoded again once its facts are read again.
    Picture picture(const QString &path, QSize pixelSize, bool cover, QWidget *repaintTarget, qreal cornerRadius = 0);
    // The file preview cache's picture of a file at the size: an image file's thumbnail, the icon of any other; a
    // null image until it has been made on the workers, and made again after the fact lifetime (then the widget
    // repaints and the path is delivered).
    QImage filePreview(FilePreviewCache &cache, const QString &path, QSizeF size, QWidget *repaintTarget);
    // The desktop's icon of the file at the pixel size; a null image until it has been made.
    QImage fileIcon(const QString &path, int pixelSize, QWidget *repaintTarget);

    // The facts held for the path (not known the first time); read again on the worker when they are old.
    FileFacts fileFacts(const QString &path);
    // The sizes of the pictures the rows show, which their heights and painting read.
    HistoryPictureSizes &sizes() { return m_sizes; }
    const HistoryPictureSizes &sizes() const { return m_sizes; }

    // What the file system says about the path, read now.
    static FileFacts readFileFacts(const QString &path);

    // Waits until the worker has done everything asked for and hands the results over (tests, benchmarks).
    void finishPending();
    // Forgets every picture and fact (benchmarks of a cold start).
    void clear();

Q_SIGNALS:
    // Something the rows show of these paths came or changed (a picture, an icon, a preview, the facts): the rows
    // that show them are to be painted again.
    void delivered(const QList<QString> &paths);

private:
    friend class WindowProbe;

    struct Request
    {
        QString key;
        QSize pixelSize;
        bool cover = false;
        qreal cornerRadius = 0;
    };
    struct Made
    {
        QString key;
        QImage image;
    };
    struct AskedIcon
    {
        QString key;
        IconProvider::FileIconSource source; // read on the worker
        int pixelSize = 0;
        bool asFilePreview = false; // the file preview of a file that is not an image
    };
    struct Delivery
    {
        QString path;
        std::optional<FileFacts> facts; // when they were read
        QList<Made> pictures;
        QList<AskedIcon> icons;
    };
    template<typename Value> struct Timed
    {
        Value value;
        qint64 checkedAt = 0;
    };

    void check(const QString &path);
    void post(Delivery delivery);
    void deliverAll();
    void deliver(const Delivery &delivery);
    void store(const QString &path, const Made &made);
    void repaint(const QString &key);
    void repaintAskers(const QString &path);
    void remember(const QString &path, QWidget *repaintTarget);
    void askIcon(const QString &key, const QString &path, int pixelSize, bool asFilePreview);
    void deliverIcon(const Delivery &delivery, const AskedIcon &icon);
    void storeFilePreview(const QString &key, const QString &path, const QImage &image);
    void announce(const QString &path);
    qint64 now() const { return m_clock.elapsed(); }

    const IconProvider &m_icons;
    HistoryPictureSizes m_sizes;
    CapturedPictures *const m_captured;
    const FactsReader m_reader;
    const qint64 m_factLifetime;

    QCache<QString, QImage> m_pictures; // cost in kilobytes
    QSet<QString> m_failed;
    QHash<QString, Request> m_requests; // every picture asked for, by key
    QHash<QString, QSet<QString>> m_keysByPath;
    QHash<QString, QList<QPointer<QWidget>>> m_waiting; // keys being decoded and who wants them
    QHash<QString, QList<QPointer<QWidget>>> m_askers; // who showed something of a path
    QHash<QString, Timed<QImage>> m_filePreviews;
    QHash<QString, QPointer<FilePreviewCache>> m_filePreviewsAsked; // the cache making each
    QSet<QString> m_filePreviewIconsAsked; // file previews that are icons, being made
    QHash<QString, QImage> m_fileIcons;
    QSet<QString> m_fileIconsAsked;
    QHash<QString, Timed<FileFacts>> m_facts;
    QSet<QString> m_checking; // paths whose facts are being read
    QSet<QString> m_checkAgain; // asked for while their reading was under way
    QList<QString> m_announced; // delivered since the last announcement
    bool m_announcementPosted = false;
    QElapsedTimer m_clock;
    QThreadPool m_workers;
    QMutex m_deliveredLock;
    QList<Delivery> m_delivered; // under m_deliveredLock
    bool m_deliveryPosted = false; // under m_deliveredLock
};
