#include "HistoryOpening.h"

#include "AppLogging.h"
#include "AppModel.h"
#include "Coding.h"
#include "HistoryCheck.h"
#include "ImageAssetCleanup.h"
#include "ItemCommands.h"
#include "Localization.h"
#include "MemoryTuning.h"
#include "PasteCommands.h"
#include "SupportFolder.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <utility>

HistoryOpening::HistoryOpening(AppModel &model, HistoryStore &store, ItemCommands &itemCommands,
    const SupportFolder &supportFolder, Scheduler &scheduler, HistoryPartSizes partSizes, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_store(store)
    , m_itemCommands(itemCommands)
    , m_supportFolder(supportFolder)
    , m_partSizes(partSizes)
    , m_check(std::make_unique<HistoryCheck>(m_store, scheduler, [this] { Q_EMIT salvaged(); }))
{ }

HistoryOpening::~HistoryOpening()
{
    // Each of them works on the store, which outlives us.
    stopPreparing();
    stopReading();
    m_check->stop();
}

// --- The opening -----------------------------------------------------------------------------------------------------

bool HistoryOpening::open(bool keepFavorites)
{
    if (m_store.isPrepared())
        return true;
    m_waitingClearKeepsFavorites = keepFavorites;
    HistoryStore &store = m_store;
    // A clear that waits (left by the last run's quit, or given meanwhile) runs here, as soon as the history is open
    // and before anything else can be stored in it: copies made while it was opened wait for the opening, and are
    // kept.
    const bool recordedClear = QFile::exists(waitingClearFilePath());
    m_preparation.reset(QThread::create([this, &store, recordedClear] {
        store.prepare();
        if (m_preparationStopped.load() || !(recordedClear || m_clearWaits.load()))
            return;
        const bool keep = m_waitingClearKeepsFavorites.load();
        m_clearedWhileOpening = ClearedWhileOpening {store.clearHistory(keep), keep};
    }));
    m_preparation->setObjectName(QStringLiteral("HistoryPreparation"));
    connect(m_preparation.get(), &QThread::finished, this, &HistoryOpening::prepared, Qt::QueuedConnection);
    m_preparation->start();
    if (m_preparation->wait(QDeadlineTimer(preparationWaitMs))) {
        m_preparation.reset();
        return true;
    }
    qCInfo(lcApp) << "opening the history takes longer; the program goes on meanwhile";
    m_takenUpLateSince = QDateTime::currentDateTime();
    return false;
}

void HistoryOpening::prepared()
{
    if (!m_preparation)
        return; // waited for, or stopped
    m_preparation->wait(); // it has finished its work, and is about to end
    m_preparation.reset();
    Q_EMIT opened();
}

void HistoryOpening::stopPreparing()
{
    if (!m_preparation)
        return;
    m_preparationStopped = true;
    m_store.stopPreparing();
    m_preparation->wait();
    m_preparation.reset();
}

QString HistoryOpening::waitingClearFilePath() const
{
    return m_supportFolder.path() + QStringLiteral("/ClearHistoryWhenOpened");
}

bool HistoryOpening::stopForQuit(bool clearOnQuit)
{
    const bool wasOpening = isPreparing();
    stopPreparing();
    // The older parts of a history still being loaded are not waited for, beyond the one being read.
    stopReading();
    m_check->stop();
    // The preparation may have opened the history and made the clear that waited for it just now.
    if (m_clearedWhileOpening)
        clearWhatWaited();
    // A history still being opened cannot be cleared now (it is neither in its current form nor salvaged yet, and
    // bringing it there takes long).
    if (wasOpening && (isClearWaiting() || clearOnQuit))
        leaveClearToNextStart();
    return !wasOpening;
}

// --- The clear that waits for the history ----------------------------------------------------------------------------

bool HistoryOpening::clearOnceOpen(bool keepFavorites)
{
    if (!isPreparing())
        return false;
    // Nothing of it is in the model yet, and the store takes no command until it is open.
    qCInfo(lcApp) << "the history is cleared once it is open";
    m_waitingClearKeepsFavorites = keepFavorites;
    m_clearWaits = true;
    m_clearNoticeDismissed = false;
    Q_EMIT clearNoticeChanged();
    return true;
}

bool HistoryOpening::isClearWaiting() const
{
    return m_clearWaits || QFile::exists(waitingClearFilePath());
}

std::optional<QString> HistoryOpening::clearNotice() const
{
    if (m_clearNoticeDismissed || !isPreparing() || !isClearWaiting())
        return std::nullopt;
    return localized(QStringLiteral("The history is still being opened. It will be cleared as soon as it is open."));
}

void HistoryOpening::dismissClearNotice()
{
    m_clearNoticeDismissed = true;
}

void HistoryOpening::clearWhatWaited()
{
    bool cleared = false;
    if (auto done = std::exchange(m_clearedWhileOpening, std::nullopt)) {
        qCInfo(lcApp) << "the history was cleared as soon as it was open, as asked while it was being opened";
        if (done->removal) {
            m_itemCommands.removeFilesOfClearedHistory(*done->removal, done->keptFavorites);
            cleared = true;
        } else {
            m_model.setLastError(done->removal.error().description());
        }
    } else if (isClearWaiting()) {
        // Given just as the opening ended, or the history opened within the moment the start waits for it.
        qCInfo(lcApp) << "clearing the history, as asked while it was being opened";
        cleared = m_itemCommands.clearHistory();
    } else {
        return;
    }
    // A clear that failed (the history may not be written now) is left for the next start.
    if (cleared)
        QFile::remove(waitingClearFilePath());
    m_clearWaits = false;
    Q_EMIT clearNoticeChanged();
}

void HistoryOpening::leaveClearToNextStart()
{
    QSaveFile record(waitingClearFilePath());
    if (!record.open(QIODevice::WriteOnly) || record.write("1\n") < 0 || !record.commit())
        qCWarning(lcApp) << "could not leave the clear of the history to the next start:" << record.errorString();
    else
        qCInfo(lcApp) << "the history is cleared when the next start has opened it";
}

// --- The load --------------------------------------------------------------------------------------------------------

void HistoryOpening::load()
{
    loadItems();
    // Once the history is open, at its first load.
    if (!isPreparing() && !std::exchange(m_waitingClearTakenUp, true))
        clearWhatWaited();
}

void HistoryOpening::loadItems()
{
    // A load (again, after an import or a salvage) starts from the newest item.
    stopReading();
    m_loaded = false;
    m_imagesStay = false;
    const auto tags = m_store.loadTags();
    if (!tags) {
        m_model.setLastError(tags.error().description());
        return;
    }
    m_model.setTags(*tags);

    const qint64 limit = m_model.preferences().historyItemLimit();
    auto first = readFirstPart(limit);
    if (!first) {
        m_model.setLastError(first.error().description());
        return;
    }
    const bool whole = first->whole;
    // The model's list alone, so that holding it compactly copies nothing.
    m_model.setItems(std::exchange(first->items, QList<ClipboardItem>()));
    m_model.workOutIndexes();
    PasteCommands::selectSingleItem(
        m_model, m_model.items().isEmpty() ? std::nullopt : std::optional<QUuid>(m_model.items().first().id));
    if (whole) {
        loadedWhole();
        return;
    }
    qCInfo(lcApp) << "loading the history in parts, from" << m_model.items().size() << "items";
    m_model.beginReadingInParts();
    m_reading = Reading {first->next, 0};
    // The parts hold the store while they are read, and are taken in on this thread: like everything else the first
    // capture does not need, they wait until it has had its turn.
    QTimer::singleShot(laterPartsDelayMs, this, [this, reading = ++m_readings] {
        if (m_reading && reading == m_readings)
            readNextPart();
    });
}

HistoryStore::Result<HistoryOpening::FirstPart> HistoryOpening::readFirstPart(qint64 limit)
{
    using R = HistoryStore::Result<FirstPart>;
    using Texts = HistoryStore::Texts;
    const qint64 size = std::min(limit, m_partSizes.first);
    const AppPreferences &preferences = m_model.preferences();
    if (m_model.historySortOption() == HistorySortOption::lastCopyTime && !m_model.isHistorySortReversed()
        && !preferences.copySequenceModeEnabled) {
        // The newest items are shown first, below the favourites when those are pinned.
        auto newest = m_store.loadRecentItemsPart(std::nullopt, size, Texts::heldForMemory);
        if (!newest)
            return R::failure(newest.error());
        FirstPart first {std::move(newest->items), !newest->next, std::move(newest->next)};
        if (first.whole)
            return first;
        // Every favourite is listed, whatever its age. Pinned, the favourites head the list and come with the newest
        // items; otherwise they take their places by their copy times, below the items read, and come last.
        first.whole = othersThanFavorites(first.items) >= limit;
        if (!preferences.pinFavoritesToTop && !first.whole)
            return first;
        auto older = olderFavorites(first.items);
        if (!older)
            return R::failure(older.error());
        first.items.append(*std::move(older));
        return first;
    }

    // Another order: which items are shown first is worked out from what the order reads of every item the list holds.
    const auto keys
        = m_model.historySortOption() == HistorySortOption::lastCopyTime && !preferences.copySequenceModeEnabled
        ? HistoryStore::OrderKeys::copyTimes
        : HistoryStore::OrderKeys::whole;
    auto order = m_store.loadRecentItemOrder(limit, keys);
    if (!order)
        return R::failure(order.error());
    const bool all = order->size() <= size;
    if (!all) {
        std::partial_sort(order->begin(), order->begin() + size, order->end(),
            [this](const ClipboardItem &a, const ClipboardItem &b) { return m_model.sortsBefore(a, b); });
        order->resize(size);
    }
    QList<QUuid> shownFirst;
    shownFirst.reserve(order->size());
    for (const ClipboardItem &item : std::as_const(*order))
        shownFirst.append(item.id);
    auto items = m_store.loadItems(shownFirst);
    if (!items)
        return R::failure(items.error());
    // In the list order that a load gives, the latest copy first; the later parts are read from the newest item on.
    std::sort(items->begin(), items->end(), [](const ClipboardItem &a, const ClipboardItem &b) {
        return a.copiedAt != b.copiedAt ? a.copiedAt > b.copiedAt : Coding::uuidString(a.id) > Coding::uuidString(b.id);
    });
    return FirstPart {*std::move(items), all, std::nullopt};
}

HistoryStore::Result<QList<ClipboardItem>> HistoryOpening::olderFavorites(const QList<ClipboardItem> &loaded)
{
    using R = HistoryStore::Result<QList<ClipboardItem>>;
    auto favorites = m_store.loadRecentItemOrder(0, HistoryStore::OrderKeys::favorites);
    if (!favorites)
        return R::failure(favorites.error());
    QSet<QUuid> known;
    for (const ClipboardItem &item : loaded)
        known.insert(item.id);
    QList<QUuid> older;
    for (const ClipboardItem &favorite : std::as_const(*favorites)) {
        if (!known.contains(favorite.id))
            older.append(favorite.id);
    }
    if (older.isEmpty())
        return QList<ClipboardItem>();
    // Newest first, as they were read.
    return m_store.loadItems(older);
}

qint64 HistoryOpening::othersThanFavorites(const QList<ClipboardItem> &items)
{
    return std::count_if(items.cbegin(), items.cend(), [](const ClipboardItem &item) { return !item.isFavorite; });
}

void HistoryOpening::readNextPart()
{
    if (!m_reader) {
        m_reader = std::make_unique<QThreadPool>();
        m_reader->setMaxThreadCount(1);
        m_reader->setExpiryTimeout(-1);
    }
    m_reading->request = ++m_requests;
    HistoryStore &store = m_store;
    m_reader->start([this, &store, from = m_reading->next, request = m_requests, size = m_partSizes.later] {
        // Marked before it is read: a write after the mark, even one the part already shows, has it read again.
        const HistoryWriteMark mark = store.writeMark();
        auto part = std::make_shared<HistoryStore::Result<HistoryPart>>(
            store.loadRecentItemsPart(from, size, HistoryStore::Texts::heldForMemory));
        // Not taken in when the opening has gone meanwhile.
        QMetaObject::invokeMethod(
            this, [this, request, mark, part] { takePart(request, mark, std::move(*part)); }, Qt::QueuedConnection);
    });
}

void HistoryOpening::takePart(quint64 request, HistoryWriteMark readAt, HistoryStore::Result<HistoryPart> part)
{
    if (!m_reading || request != m_reading->request)
        return; // the reading stopped, or began again
    if (m_store.writeMark() != readAt) {
        // The store was written while the part was read: it is read again as the store is now. A program that writes
        // the clipboard many times a second has something written during every reading: after a few tries the part is
        // read here, where nothing of this program writes between its reading and its taking in.
        if (++m_reading->readsAgain <= partReadsAgainOnTheReader) {
            readNextPart();
            return;
        }
        part = m_store.loadRecentItemsPart(m_reading->next, m_partSizes.later, HistoryStore::Texts::heldForMemory);
    }
    m_reading->readsAgain = 0;
    if (!part) {
        // What was loaded stays; what needs every item is not done.
        qCWarning(lcApp).noquote() << "the rest of the history could not be loaded:" << part.error().description();
        m_model.setLastError(part.error().description());
        stopReading();
        Q_EMIT readingEnded();
        return;
    }
    m_reading->next = part->next;
    const bool more = part->next.has_value();
    // The next part is read while this one is taken in, unless this one may fill the history.
    const qint64 limit = m_model.preferences().historyItemLimit();
    const bool readOn = more && m_model.items().size() + part->items.size() < limit;
    if (readOn)
        readNextPart();
    const bool full = m_model.appendOlderItems(std::move(part->items), limit);
    if (more && !full) {
        if (!readOn)
            readNextPart();
        return;
    }
    if (more) {
        // The list holds every favourite, also those older than the items it holds besides.
        auto older = olderFavorites(m_model.items());
        if (older)
            m_model.appendOlderItems(*std::move(older), limit);
        else
            m_model.setLastError(older.error().description());
    }
    stopReading();
    qCInfo(lcApp).noquote() << "the history is open with" << m_model.items().size() << "items";
    loadedWhole();
    Q_EMIT readingEnded();
    // What reading the parts freed goes back to the system.
    releaseAllFreedMemory();
}

void HistoryOpening::stopReading()
{
    if (!m_reading)
        return;
    m_reading.reset();
    m_model.endReadingInParts();
    // The part being read is waited for: it reads the store, which outlives us, and is short.
    if (m_reader)
        m_reader->waitForDone();
}

void HistoryOpening::loadedWhole()
{
    Q_EMIT whole();
    m_loaded = true;
    if (std::exchange(m_checkWhenLoaded, false)) {
        removeUnreferencedImages();
        m_check->begin();
    }
}

void HistoryOpening::keepImages()
{
    // Image files of items that could not be read back from a damaged file, or that may not be changed, stay.
    m_loaded = false;
    m_imagesStay = true;
}

void HistoryOpening::checkOnceWhole()
{
    m_checkWhenLoaded = true;
    if (!isReading())
        loadedWhole();
}

void HistoryOpening::removeUnreferencedImages()
{
    // Only a history that loaded whole tells which images are still in use.
    if (!m_loaded || m_imagesStay)
        return;
    const QStringList removed
        = ImageAssetCleanup::removeUnreferencedImages(m_supportFolder, m_model.items(), m_store, m_takenUpLateSince);
    if (!removed.isEmpty())
        qCInfo(lcApp) << "removed image files without an item:" << removed;
}

void HistoryOpening::noteActivity()
{
    m_check->noteActivity();
}

void HistoryOpening::stopChecking()
{
    m_check->stop();
}
