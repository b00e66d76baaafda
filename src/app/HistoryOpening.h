#pragma once

#include "Expected.h"
#include "HistoryStore.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

class AppModel;
class HistoryCheck;
class ItemCommands;
class Scheduler;
class SupportFolder;

// How many of the items a long history's list shows first are read at once, and how many each later part holds.
struct HistoryPartSizes
{
    qint64 first = 2000;
    qint64 later = 5000;
};

// The opening of the history at start-up, and every load of it after: a history that the store has still to bring into
// its current form (or salvage) is opened on a thread of its own, and a clear asked for meanwhile waits for it (and is
// left to the next start by a quit before then); a long history is loaded in parts, the items its list shows first at
// once and the others in parts read on a thread of their own, each appended to the model as it comes; once the history
// is whole, the images no item refers to are removed and the check of the whole file begins after an idle spell. It
// owns the threads and the state of all that, asks the model to append and the item commands to clear, and reports what
// happened through its signals. Main thread only.
class HistoryOpening final : public QObject
{
    Q_OBJECT

public:
    // The start waits this long for a history that the store has still to open, and otherwise goes on without it.
    static constexpr int preparationWaitMs = 250;
    // The later parts are read from this long after a load, once the first capture has had its turn.
    static constexpr int laterPartsDelayMs = 400;

    HistoryOpening(AppModel &model, HistoryStore &store, ItemCommands &itemCommands, const SupportFolder &supportFolder,
        Scheduler &scheduler, HistoryPartSizes partSizes, QObject *parent = nullptr);
    // Stops whatever is under way (the preparation, the reading, the check), and waits for its threads.
    ~HistoryOpening() override;
    Q_DISABLE_COPY_MOVE(HistoryOpening)

    // --- The opening -------------------------------------------------------------------------------------------------

    // Opens the history on a thread of its own; true when it is open within preparationWaitMs (at once for a store
    // that is open). Otherwise opened() follows once it is. A clear left by the last run's quit keeps the favourites
    // and tagged items when `keepFavorites`.
    bool open(bool keepFavorites);
    bool isPreparing() const { return m_preparation != nullptr; }
    // A preparation under way is stopped, and waited for.
    void stopPreparing();
    // The program is going: whatever is under way stops (the preparation within moments, the part being read, the
    // check). A clear that still waits for the history, and the clear on quitting (`clearOnQuit`) of a history that is
    // not open yet, are left to the next start, which clears the history as soon as it is open, before anything else
    // is stored. Answers whether the history is open, so that the quit may clear it now.
    bool stopForQuit(bool clearOnQuit);

    // --- The clear that waits for the history ------------------------------------------------------------------------

    // A clear given while the history is being opened waits for it: the preparation clears the history as soon as it
    // is open, before anything else can be stored in it, and the items the load then finds are what the clear left.
    // Answers whether it waits; for a history that is open it does nothing (the caller clears it at once).
    bool clearOnceOpen(bool keepFavorites);
    // What the history window says while a clear waits for the history, until the user dismissed it; nothing else.
    std::optional<QString> clearNotice() const;
    // The user has read it: the clear still waits, and is said again when given again.
    void dismissClearNotice();

    // --- The load ----------------------------------------------------------------------------------------------------

    // Loads the tags and the items the list shows first and selects the newest; the others follow in parts when there
    // are more, until the list holds every favourite and at most the preferences' limit of the other items. A load
    // again (after an import or a salvage) starts afresh. The first load of the open history finishes a clear that
    // waited for it (given while it was opened, or left by the last run's quit): the files of what the preparation
    // cleared are removed, or the history is cleared now.
    void load();
    // Whether later parts are still to come.
    bool isReading() const { return m_reading.has_value(); }
    // A reading under way ends; the part being read is waited for and not taken in.
    void stopReading();
    // What the store told of the history (damaged, or read-only) says that the images of items not read may still be
    // in use: none is removed in this run.
    void keepImages();
    // The history was taken up: once it is loaded whole, the images no item refers to are removed and the check of the
    // whole file begins.
    void checkOnceWhole();

    // Something was copied: the check of the whole file waits for another idle spell.
    void noteActivity();
    // The check of the whole file ends (its thread is waited for), and none follows.
    void stopChecking();

Q_SIGNALS:
    // A history that took long to open is open now: it is to be taken up.
    void opened();
    // What clearNotice() answers may have changed: a clear began to wait, or it ran.
    void clearNoticeChanged();
    // The history is loaded whole: what needs every item to be known may be done.
    void whole();
    // A reading in parts ended: its last part is in, or a part could not be read.
    void readingEnded();
    // The check of the whole file salvaged a damaged history: it is to be loaded again, and the user told.
    void salvaged();

private:
    // What the tests look into: the check of the whole file.
    friend class AppCoordinatorProbe;

    // The first part: the items that the list shows first (under its sort, with the favourites pinned or not), so
    // that the items of the later parts come in below every row of it and the rows the user sees do not move while
    // the parts come. Where the newest items are those, the later parts are read on from their end; otherwise from the
    // newest item, leaving out what is loaded. The list holds every favourite, whatever its age, and besides them at
    // most the preferences' limit of the newest other items.
    struct FirstPart
    {
        QList<ClipboardItem> items; // the latest copy first
        bool whole = false; // the history holds no more that is to be loaded
        std::optional<HistoryPartPosition> next; // where the later parts begin; none: at the newest item
    };
    void loadItems();
    HistoryStore::Result<FirstPart> readFirstPart(qint64 limit);
    // The favourites that are not among these items, newest first.
    HistoryStore::Result<QList<ClipboardItem>> olderFavorites(const QList<ClipboardItem> &loaded);
    static qint64 othersThanFavorites(const QList<ClipboardItem> &items);
    // Reads the next part on the reading thread; it is taken in on this thread. A part is read again when anything was
    // written to the store between its reading and its taking in: what the model does not mirror (a clear, a prune, a
    // tag renamed or deleted, an import) may have changed it. After a few such readings it is read on this thread.
    void readNextPart();
    void takePart(quint64 request, HistoryWriteMark readAt, HistoryStore::Result<HistoryPart> part);
    void loadedWhole();
    void prepared();
    QString waitingClearFilePath() const;
    bool isClearWaiting() const;
    // The clear that waited for the history is finished (see load()).
    void clearWhatWaited();
    void leaveClearToNextStart();
    void removeUnreferencedImages();

    AppModel &m_model;
    HistoryStore &m_store;
    ItemCommands &m_itemCommands;
    const SupportFolder &m_supportFolder;
    const HistoryPartSizes m_partSizes;

    // A history being loaded in parts: where the next part begins, and which request reads it (the part of an earlier
    // one, of a reading that stopped, is not taken in).
    struct Reading
    {
        std::optional<HistoryPartPosition> next;
        quint64 request = 0;
        int readsAgain = 0; // how often the next part was read again, for a write while it was read
    };
    // A part is read again on the reading thread at most this often; then on this thread.
    static constexpr int partReadsAgainOnTheReader = 2;
    std::optional<Reading> m_reading;
    quint64 m_requests = 0; // counts the parts asked for
    quint64 m_readings = 0; // counts the loads in parts begun
    std::unique_ptr<QThreadPool> m_reader; // one thread, which reads the parts
    bool m_loaded = false; // the last load read the whole of what it asked for
    bool m_imagesStay = false; // the store's notice says that images of unread items may still be in use
    bool m_checkWhenLoaded = false; // the history was taken up: its images and the whole file are checked once loaded

    std::unique_ptr<QThread> m_preparation; // while the store opens the history
    std::optional<QDateTime> m_takenUpLateSince;
    // A clear was given while the history was being opened; whether it keeps favourites and tagged items. Read by the
    // preparation thread once the history is open.
    std::atomic<bool> m_clearWaits = false;
    std::atomic<bool> m_waitingClearKeepsFavorites = true;
    std::atomic<bool> m_preparationStopped = false; // the quit stopped the preparation: nothing more is done
    // What the preparation cleared as soon as the history was open; written by the preparation thread before it ends.
    struct ClearedWhileOpening
    {
        Expected<HistoryRemoval, HistoryStoreError> removal;
        bool keptFavorites = true;
    };
    std::optional<ClearedWhileOpening> m_clearedWhileOpening;
    bool m_clearNoticeDismissed = false; // the user has read that the clear waits
    bool m_waitingClearTakenUp = false; // the first load of the open history has finished a clear that waited

    // Once the history is open and the program idle, the whole of it is read for damage.
    std::unique_ptr<HistoryCheck> m_check;
};
