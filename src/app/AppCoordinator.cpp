#include "AppCoordinator.h"

#include "AlertPresenter.h"
#include "AppLogging.h"
#include "AppModel.h"
#include "Coding.h"
#include "CopyCommands.h"
#include "FileCommands.h"
#include "GlobalShortcutService.h"
#include "HistoryCheck.h"
#include "HistorySortOption.h"
#include "HistoryWrites.h"
#include "ImageAssetCleanup.h"
#include "ItemCommands.h"
#include "LinkPreviewRequests.h"
#include "Localization.h"
#include "MemoryTuning.h"
#include "PasteCommands.h"
#include "PasteService.h"
#include "PreferencesStore.h"
#include "RebootCheck.h"
#include "TagCommands.h"
#include "UpdateService.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <utility>

namespace {

// The global hot keys in the order of their action index.
enum GlobalAction : quint8 { showHistoryAction, pauseAction, pasteNextAction, pasteNextRichAction };

QString clearWaitsForHistoryNotice()
{
    return localized(QStringLiteral("The history is still being opened. It will be cleared as soon as it is open."));
}

} // namespace

// --- Construction ----------------------------------------------------------------------------------------------------

AppCoordinator::AppCoordinator(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_model(dependencies.model)
    , m_preferencesStore(dependencies.preferencesStore)
    , m_historyStore(dependencies.historyStore)
    , m_clipboardMonitor(dependencies.clipboardMonitor)
    , m_globalShortcuts(dependencies.globalShortcuts)
    , m_updateService(dependencies.updateService)
    , m_supportFolder(dependencies.supportDirectory)
    , m_windowFactory(dependencies.windowFactory)
    , m_systemBoot(dependencies.systemBoot)
    , m_clock(dependencies.clock)
    , m_capturedPictures(dependencies.capturedPictures)
    , m_appearance(dependencies.appearance)
    , m_launchAtLogin(std::move(dependencies.launchAtLogin))
    , m_pasteTarget(dependencies.keyPoster, dependencies.workspace)
    , m_alerts(dependencies.alerts)
    , m_feedback(m_model, dependencies.soundService, dependencies.alerts)
    , m_historyWrites(std::make_unique<HistoryWrites>(
          m_model, m_historyStore, dependencies.filePreviewCache, m_supportFolder, m_clock))
    , m_pasteCommands(std::make_unique<PasteCommands>(m_model, dependencies.pasteService, m_clipboardMonitor,
          *m_historyWrites, m_feedback, m_clock, dependencies.scheduler, [this] { return m_historyWindow.get(); }))
    , m_copyCommands(std::make_unique<CopyCommands>(
          m_model, *m_historyWrites, dependencies.pasteService, m_clipboardMonitor, m_feedback, m_pasteTarget, m_clock))
    , m_itemCommands(std::make_unique<ItemCommands>(m_model, m_historyStore, *m_historyWrites,
          dependencies.filePreviewCache, m_supportFolder, m_feedback, dependencies.alerts, m_clock))
    , m_tagCommands(std::make_unique<TagCommands>(m_model, m_historyStore, *m_historyWrites))
    , m_linkPreviews(std::make_unique<LinkPreviewRequests>(m_model, m_historyStore, *m_historyWrites,
          dependencies.linkPreviewFetcher, m_supportFolder, dependencies.scheduler, m_clock))
    , m_archive(std::make_unique<HistoryArchiveCommands>(m_model, m_historyStore, m_clipboardMonitor,
          dependencies.fileDialogs, m_supportFolder.path(), [this] { loadHistory(); }))
    , m_fileCommands(std::make_unique<FileCommands>(m_model, dependencies.fileDialogs, dependencies.launcher,
          dependencies.defaultApplications, dependencies.alerts))
    , m_historyCheck(std::make_unique<HistoryCheck>(m_historyStore, dependencies.scheduler, [this] {
        // Damage that the check found was salvaged: the history shown is the salvaged one, and the user is told.
        loadHistory();
        reportHistoryStoreNotice();
    }))
{
    // The model holds very long texts only in part: a search and everything that hands a text on read the whole
    // from the store.
    m_model.setWholeTextSearch([this](const QUuid &id, const CaseFoldedText &query) {
        return m_historyWrites->wholeSearchTextContains(id, query);
    });
    dependencies.pasteService.setWholeItems(
        [this](const ClipboardItem &item) { return m_historyWrites->wholeItem(item); });
}

AppCoordinator::~AppCoordinator()
{
    // The monitor outlives us; it must not report to a coordinator that is gone.
    if (m_clipboardMonitor.delegate() == this)
        m_clipboardMonitor.setDelegate(nullptr);
    cancelLinkPreviewTasks();
    // An archive operation still running finishes first: it works on the store, which outlives us. So does a
    // preparation of the history.
    m_archive.reset();
    stopPreparingHistory();
    stopReadingHistory();
    m_historyCheck->stop();
}

namespace { } // namespace

// --- Start-up and termination ----------------------------------------------------------------------------------------

void AppCoordinator::start()
{
    m_model.setPreferences(m_preferencesStore.load());
    const AppPreferences &loaded = m_model.preferences();
    m_model.setHistorySortOption(
        HistorySortOption::fromRawValue(loaded.historySortOption).value_or(HistorySortOption::lastCopyTime));
    m_model.setHistorySortReversed(loaded.isHistorySortReversed);
    applyLanguage();

    AppPreferences migrated = m_model.preferences();
    if (migrateShortcutDefaults(migrated)) {
        m_model.setPreferences(migrated);
        m_preferencesStore.save(migrated);
    }

    traceStartup("preferences");
    if (m_historyStore.isPrepared() || prepareHistory())
        takeUpHistory();
    registerGlobalShortcuts();
    m_clipboardMonitor.setDelegate(this);
    m_clipboardMonitor.start(m_model.preferences());
    traceStartup("monitor");
    applyAppearance();
    m_appliedPreferences = m_model.preferences().withoutWindowFrames();
    traceStartup("appearance");

    if (!m_model.preferences().hasCompletedOnboarding)
        showOnboarding();
    else if (m_model.preferences().showMainWindowAtStartup)
        showHistoryWindow(false, false);
    // Laying out a long history takes longer than everything else at start-up together, and the first capture does
    // not need the window: it is made once that capture has had its turn, so that the hot key finds it ready. A
    // hot key pressed before then makes it at once.
    QTimer::singleShot(laterStartDelayMs, this, [this] {
        ensureHistoryWindow();
        traceStartup("history window");
        // Once the window has laid out its rows (on later turns of the event loop) start-up is done: what its steps
        // freed goes back to the system before the program idles.
        QTimer::singleShot(laterStartDelayMs, this, [] { releaseAllFreedMemory(); });
    });
    traceStartup("started");
    qCInfo(lcApp).noquote() << "started with" << m_model.items().size() << "items in" << m_supportFolder.path();
}

bool AppCoordinator::prepareHistory()
{
    HistoryStore &store = m_historyStore;
    // A clear that waits (left by the last run's quit, or given meanwhile) runs here, as soon as the history is open
    // and before anything else can be stored in it: copies made while it was opened wait for the opening, and are
    // kept.
    const bool recordedClear = QFile::exists(waitingClearFilePath());
    m_waitingClearKeepsFavorites = m_model.preferences().keepFavoritesOnClearHistory;
    m_historyPreparation.reset(QThread::create([this, &store, recordedClear] {
        store.prepare();
        if (m_preparationStopped.load() || !(recordedClear || m_clearWaitsForHistory.load()))
            return;
        const bool keep = m_waitingClearKeepsFavorites.load();
        m_clearedWhileOpening = ClearedWhileOpening {store.clearHistory(keep), keep};
    }));
    m_historyPreparation->setObjectName(QStringLiteral("HistoryPreparation"));
    connect(
        m_historyPreparation.get(), &QThread::finished, this, &AppCoordinator::historyPrepared, Qt::QueuedConnection);
    m_historyPreparation->start();
    if (m_historyPreparation->wait(QDeadlineTimer(historyPreparationWaitMs))) {
        m_historyPreparation.reset();
        return true;
    }
    qCInfo(lcApp) << "opening the history takes longer; the program goes on meanwhile";
    m_historyTakenUpLateSince = QDateTime::currentDateTime();
    return false;
}

void AppCoordinator::historyPrepared()
{
    if (!m_historyPreparation)
        return; // waited for, or stopped
    m_historyPreparation->wait(); // it has finished its work, and is about to end
    m_historyPreparation.reset();
    takeUpHistory();
    Q_EMIT historyNoticeChanged();
    // A long history is open once its last part is loaded.
    if (!isReadingHistory())
        qCInfo(lcApp).noquote() << "the history is open with" << m_model.items().size() << "items";
    Q_EMIT historyOpened();
}

void AppCoordinator::stopPreparingHistory()
{
    if (!m_historyPreparation)
        return;
    m_preparationStopped = true;
    m_historyStore.stopPreparing();
    m_historyPreparation->wait();
    m_historyPreparation.reset();
}

void AppCoordinator::takeUpHistory()
{
    loadHistory();
    traceStartup("history loaded");
    reportHistoryStoreNotice();
    clearWhatWaitedForTheHistory();
    clearHistoryIfRebooted();
    traceStartup("history checked");
    // What needs every item (the images still in use) and the check of the whole file wait for the history's last
    // part.
    m_checkWhenLoaded = true;
    if (!isReadingHistory())
        historyLoadedWhole();
}

bool AppCoordinator::migrateShortcutDefaults(AppPreferences &preferences)
{
    bool changed = false;
    if (preferences.deleteItemShortcut == QLatin1String("delete")) {
        preferences.deleteItemShortcut = QStringLiteral("cmd+delete");
        changed = true;
    }
    if (preferences.toggleFavoriteShortcut == QLatin1String("f")) {
        preferences.toggleFavoriteShortcut = QStringLiteral("cmd+s");
        changed = true;
    }
    return changed;
}

void AppCoordinator::applyLanguage()
{
    const QString previous = currentInterfaceLanguage();
    const QString requested = m_model.preferences().language;
    const QString language = supportedLanguageCode(requested);
    setCurrentInterfaceLanguage(language);
    if (requested != language) {
        AppPreferences preferences = m_model.preferences();
        preferences.language = language;
        m_model.setPreferences(preferences);
    }
    if (language != previous)
        m_model.setLocalizationRevision(QUuid::createUuid());
}

void AppCoordinator::loadHistory()
{
    // A load (again, after an import or a salvage) starts from the newest item.
    stopReadingHistory();
    m_historyLoaded = false;
    m_imagesStay = false;
    const auto tags = m_historyStore.loadTags();
    if (!tags) {
        m_model.setLastError(tags.error().description());
        return;
    }
    m_model.setTags(*tags);

    const qint64 limit = m_model.preferences().historyItemLimit();
    auto first = readFirstHistoryPart(limit);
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
        historyLoadedWhole();
        return;
    }
    qCInfo(lcApp) << "loading the history in parts, from" << m_model.items().size() << "items";
    m_model.beginReadingInParts();
    m_historyReading = HistoryReading {first->next, m_historyGeneration};
    // The parts hold the store while they are read, and are taken in on this thread: like everything else the first
    // capture does not need, they wait until it has had its turn.
    QTimer::singleShot(laterStartDelayMs, this, [this, reading = ++m_historyReadings] {
        if (m_historyReading && reading == m_historyReadings)
            readNextHistoryPart();
    });
}

HistoryStore::Result<AppCoordinator::FirstHistoryPart> AppCoordinator::readFirstHistoryPart(qint64 limit)
{
    using R = HistoryStore::Result<FirstHistoryPart>;
    using Texts = HistoryStore::Texts;
    const qint64 size = std::min(limit, m_firstHistoryPartSize);
    const AppPreferences &preferences = m_model.preferences();
    if (m_model.historySortOption() == HistorySortOption::lastCopyTime && !m_model.isHistorySortReversed()
        && !preferences.copySequenceModeEnabled) {
        // The newest items are shown first, below the favourites when those are pinned.
        auto newest = m_historyStore.loadRecentItemsPart(std::nullopt, size, Texts::heldForMemory);
        if (!newest)
            return R::failure(newest.error());
        const bool whole = !newest->next || newest->items.size() >= limit;
        FirstHistoryPart first {std::move(newest->items), whole, std::move(newest->next)};
        if (first.whole || !preferences.pinFavoritesToTop)
            return first;
        auto favorites = m_historyStore.loadRecentItemOrder(limit, HistoryStore::OrderKeys::favorites);
        if (!favorites)
            return R::failure(favorites.error());
        QSet<QUuid> loaded;
        for (const ClipboardItem &item : std::as_const(first.items))
            loaded.insert(item.id);
        QList<QUuid> older;
        for (const ClipboardItem &favorite : std::as_const(*favorites)) {
            if (!loaded.contains(favorite.id))
                older.append(favorite.id);
        }
        if (older.isEmpty())
            return first;
        // Older than every item of the newest part, newest first: the list order holds.
        auto items = m_historyStore.loadItems(older);
        if (!items)
            return R::failure(items.error());
        first.items.append(*std::move(items));
        return first;
    }

    // Another order: which items are shown first is worked out from what the order reads of every item.
    const auto keys
        = m_model.historySortOption() == HistorySortOption::lastCopyTime && !preferences.copySequenceModeEnabled
        ? HistoryStore::OrderKeys::copyTimes
        : HistoryStore::OrderKeys::whole;
    auto order = m_historyStore.loadRecentItemOrder(limit, keys);
    if (!order)
        return R::failure(order.error());
    if (order->size() <= size) {
        auto all = m_historyStore.loadRecentItemsPart(std::nullopt, size, Texts::heldForMemory);
        if (!all)
            return R::failure(all.error());
        const bool whole = !all->next || all->items.size() >= limit;
        return FirstHistoryPart {std::move(all->items), whole, std::move(all->next)};
    }
    std::partial_sort(order->begin(), order->begin() + size, order->end(),
        [this](const ClipboardItem &a, const ClipboardItem &b) { return m_model.sortsBefore(a, b); });
    QList<QUuid> shownFirst;
    shownFirst.reserve(size);
    for (qsizetype k = 0; k < size; ++k)
        shownFirst.append(order->at(k).id);
    auto items = m_historyStore.loadItems(shownFirst);
    if (!items)
        return R::failure(items.error());
    // In the list order that a load gives, the latest copy first; the later parts are read from the newest item on.
    std::sort(items->begin(), items->end(), [](const ClipboardItem &a, const ClipboardItem &b) {
        return a.copiedAt != b.copiedAt ? a.copiedAt > b.copiedAt : Coding::uuidString(a.id) > Coding::uuidString(b.id);
    });
    return FirstHistoryPart {*std::move(items), false, std::nullopt};
}

void AppCoordinator::readNextHistoryPart()
{
    if (!m_historyReader) {
        m_historyReader = std::make_unique<QThreadPool>();
        m_historyReader->setMaxThreadCount(1);
        m_historyReader->setExpiryTimeout(-1);
    }
    m_historyReading->generation = m_historyGeneration;
    HistoryStore &store = m_historyStore;
    m_historyReader->start([this, &store, from = m_historyReading->next, generation = m_historyGeneration,
                               size = m_historyPartSize] {
        auto part = std::make_shared<HistoryStore::Result<HistoryPart>>(
            store.loadRecentItemsPart(from, size, HistoryStore::Texts::heldForMemory));
        // Not taken in when the coordinator has gone meanwhile.
        QMetaObject::invokeMethod(
            this, [this, generation, part] { takeHistoryPart(generation, std::move(*part)); }, Qt::QueuedConnection);
    });
}

void AppCoordinator::takeHistoryPart(quint64 generation, HistoryStore::Result<HistoryPart> part)
{
    if (!m_historyReading || generation != m_historyReading->generation)
        return; // the reading stopped, or began again
    if (generation != m_historyGeneration) {
        // The store changed beyond the model while the part was read: it is read again as the store is now.
        readNextHistoryPart();
        return;
    }
    if (!part) {
        // What was loaded stays; what needs every item is not done.
        qCWarning(lcApp).noquote() << "the rest of the history could not be loaded:" << part.error().description();
        m_model.setLastError(part.error().description());
        stopReadingHistory();
        Q_EMIT historyReadWhole();
        return;
    }
    m_historyReading->next = part->next;
    const bool more = part->next.has_value();
    // The next part is read while this one is taken in, unless this one fills the history.
    const qint64 limit = m_model.preferences().historyItemLimit();
    if (more && m_model.items().size() + part->items.size() < limit)
        readNextHistoryPart();
    const bool full = m_model.appendOlderItems(std::move(part->items), limit);
    if (more && !full)
        return;
    stopReadingHistory();
    qCInfo(lcApp).noquote() << "the history is open with" << m_model.items().size() << "items";
    historyLoadedWhole();
    Q_EMIT historyReadWhole();
    // What reading the parts freed goes back to the system.
    releaseAllFreedMemory();
}

void AppCoordinator::historyLoadedWhole()
{
    m_itemCommands->removeUnusedFilePreviews();
    m_historyLoaded = true;
    if (std::exchange(m_checkWhenLoaded, false)) {
        removeUnreferencedImages();
        m_historyCheck->begin();
    }
}

void AppCoordinator::stopReadingHistory()
{
    if (!m_historyReading)
        return;
    m_historyReading.reset();
    m_model.endReadingInParts();
    // The part being read is waited for: it reads the store, which outlives us, and is short.
    if (m_historyReader)
        m_historyReader->waitForDone();
}

void AppCoordinator::historyChangedBeyondModel()
{
    ++m_historyGeneration;
}

void AppCoordinator::reportHistoryStoreNotice()
{
    const auto notice = m_historyStore.takeNotice();
    if (!notice)
        return;
    m_model.setLastError(notice->message);
    qCWarning(lcApp).noquote() << notice->message;
    // Image files of items that could not be read back from a damaged file, or that may not be changed, stay.
    m_historyLoaded = false;
    m_imagesStay = true;
    tellUser(notice->message, QString());
}

QString AppCoordinator::waitingClearFilePath() const
{
    return m_supportFolder.path() + QStringLiteral("/ClearHistoryWhenOpened");
}

bool AppCoordinator::isClearWaitingForHistory() const
{
    return m_clearWaitsForHistory || QFile::exists(waitingClearFilePath());
}

void AppCoordinator::clearWhatWaitedForTheHistory()
{
    bool cleared = false;
    if (std::optional<ClearedWhileOpening> done = std::exchange(m_clearedWhileOpening, std::nullopt)) {
        qCInfo(lcApp) << "the history was cleared as soon as it was open, as asked while it was being opened";
        if (done->removal) {
            m_itemCommands->removeFilesOfClearedHistory(*done->removal, done->keptFavorites);
            cleared = true;
        } else {
            m_model.setLastError(done->removal.error().description());
        }
    } else if (isClearWaitingForHistory()) {
        // Given just as the opening ended, or the history opened within the moment the start waits for it.
        qCInfo(lcApp) << "clearing the history, as asked while it was being opened";
        cleared = m_itemCommands->clearHistory();
    } else {
        return;
    }
    // A clear that failed (the history may not be written now) is left for the next start.
    if (cleared) {
        historyChangedBeyondModel();
        QFile::remove(waitingClearFilePath());
    }
    m_clearWaitsForHistory = false;
    Q_EMIT historyNoticeChanged();
}

void AppCoordinator::removeUnreferencedImages()
{
    // Only a history that loaded whole tells which images are still in use.
    if (!m_historyLoaded || m_imagesStay)
        return;
    const QStringList removed = ImageAssetCleanup::removeUnreferencedImages(
        m_supportFolder, m_model.items(), m_historyStore, m_historyTakenUpLateSince);
    if (!removed.isEmpty())
        qCInfo(lcApp) << "removed image files without an item:" << removed;
}

void AppCoordinator::clearHistoryIfRebooted()
{
    const bool restarted = RebootCheck::recordBoot(m_preferencesStore.settingsFilePath(), m_systemBoot.currentBoot());
    if (restarted && m_model.preferences().clearHistoryOnReboot)
        clearHistory();
}

QStringList AppCoordinator::globalShortcutTexts(const AppPreferences &preferences)
{
    return {preferences.showHistoryShortcut, preferences.pauseShortcut, preferences.pasteNextShortcut,
        preferences.pasteNextRichShortcut};
}

void AppCoordinator::registerGlobalShortcuts()
{
    m_globalShortcuts.unregisterAll();
    m_registeredShortcuts.reset();
    if (m_globalShortcutsSuspended)
        return;
    const AppPreferences &preferences = m_model.preferences();
    m_registeredShortcuts = globalShortcutTexts(preferences);
    m_globalShortcuts.registerShortcut(
        showHistoryAction, preferences.showHistoryShortcut, this, [this] { showHistoryWindow(false, false); });
    m_globalShortcuts.registerShortcut(pauseAction, preferences.pauseShortcut, this, [this] { togglePaused(); });
    m_globalShortcuts.registerShortcut(
        pasteNextAction, preferences.pasteNextShortcut, this, [this] { pasteNext(std::nullopt); });
    m_globalShortcuts.registerShortcut(
        pasteNextRichAction, preferences.pasteNextRichShortcut, this, [this] { pasteNext(PasteVariant::standard); });
}

void AppCoordinator::setGlobalShortcutsSuspended(bool suspended)
{
    if (std::exchange(m_globalShortcutsSuspended, suspended) == suspended)
        return;
    registerGlobalShortcuts();
}

void AppCoordinator::applyAppearance()
{
    m_appearance.apply(m_model.preferences().appearance);
}

void AppCoordinator::showOnboarding()
{
    if (!m_onboardingWindow)
        m_onboardingWindow = m_windowFactory.createOnboardingWindow(m_model, *this);
    // No dock and no activation policy here: bringing the window to the front is all it takes.
    m_onboardingWindow->centerOnMouseScreen();
    m_onboardingWindow->makeKeyAndOrderFront();
}

namespace {

// A window may be the one whose button or close event is running: it goes on a later turn of the event loop.
template<typename Window> void disposeLater(QObject *context, std::unique_ptr<Window> window)
{
    if (!window)
        return;
    QMetaObject::invokeMethod(
        context, [window = std::shared_ptr<Window>(std::move(window))] {}, Qt::QueuedConnection);
}

} // namespace

void AppCoordinator::completeOnboarding()
{
    AppPreferences preferences = m_model.preferences();
    preferences.hasCompletedOnboarding = true;
    m_model.setPreferences(preferences);
    applyPreferences();
    if (std::unique_ptr<OnboardingWindow> window = std::move(m_onboardingWindow)) {
        window->close();
        disposeLater(this, std::move(window));
    }
    showHistoryWindow(true, true);
}

void AppCoordinator::onboardingWindowDidClose(OnboardingWindow *window)
{
    if (!window || window != m_onboardingWindow.get())
        return;
    disposeLater(this, std::move(m_onboardingWindow));
}

void AppCoordinator::prepareForTermination()
{
    qCInfo(lcApp) << "preparing for termination";
    // A history still being opened cannot be cleared now (it is neither in its current form nor salvaged yet, and
    // bringing it there takes long): a clear asked for is left to the next start, which clears it as soon as it has
    // opened it, before anything else is stored.
    const bool wasOpening = isPreparingHistory();
    stopPreparingHistory();
    // The older parts of a history still being loaded are not waited for, beyond the one being read.
    stopReadingHistory();
    m_historyCheck->stop();
    // The preparation may have opened the history and made the clear that waited for it just now.
    if (m_clearedWhileOpening)
        clearWhatWaitedForTheHistory();
    if (m_historyWindow)
        m_historyWindow->saveWindowFrame();
    applyPreferences();
    if (wasOpening) {
        if (m_clearWaitsForHistory || m_model.preferences().clearHistoryOnQuit) {
            QSaveFile record(waitingClearFilePath());
            if (!record.open(QIODevice::WriteOnly) || record.write("1\n") < 0 || !record.commit())
                qCWarning(lcApp) << "could not leave the clear of the history to the next start:"
                                 << record.errorString();
            else
                qCInfo(lcApp) << "the history is cleared when the next start has opened it";
        }
    } else if (m_model.preferences().clearHistoryOnQuit) {
        clearHistory();
    }
    cancelLinkPreviewTasks();
    m_clipboardMonitor.stop();
    m_globalShortcuts.unregisterAll();
}

// --- Window commands and preferences ---------------------------------------------------------------------------------

void AppCoordinator::ensureHistoryWindow()
{
    if (!m_historyWindow)
        m_historyWindow = m_windowFactory.createHistoryWindow(m_model, *this);
}

void AppCoordinator::rememberPasteTarget()
{
    // Our window takes the focus on this platform, so the paste target is remembered before it does. While it is
    // already up, the window in front is our own and the target stays as it was.
    if (!m_historyWindow || !m_historyWindow->isVisible())
        m_pasteTarget.remember();
}

void AppCoordinator::showHistoryWindow(bool afterActivation, bool activate)
{
    Q_UNUSED(activate) // showing the window brings it to the front with the focus in any case
    if (isHistoryArchiveOperationRunning())
        return;
    ensureHistoryWindow();
    m_clipboardMonitor.setLastCopySequencePasteTime(m_clock.now());
    resetPasteNextItem();
    rememberPasteTarget();
    m_historyWindow->show(afterActivation);
}

void AppCoordinator::toggleHistoryWindow()
{
    if (isHistoryArchiveOperationRunning())
        return;
    ensureHistoryWindow();
    if (m_historyWindow->isVisible()) {
        m_historyWindow->hide();
        return;
    }
    m_clipboardMonitor.setLastCopySequencePasteTime(m_clock.now());
    resetPasteNextItem();
    rememberPasteTarget();
    m_historyWindow->show(false);
}

void AppCoordinator::resetPasteNextItem()
{
    m_pasteCommands->resetPasteNextItem();
}

void AppCoordinator::togglePin()
{
    AppPreferences preferences = m_model.preferences();
    preferences.hideOnFocusLoss = !preferences.hideOnFocusLoss;
    m_model.setPreferences(preferences);
    applyPreferences();
    // The window stays a stay-on-top tool window either way (its flags are set once, when it is built: changing
    // them would hide it); whether it hides on focus loss it reads from the preferences.
}

void AppCoordinator::setSettingsSection(SettingsSection section)
{
    m_settingsSection = section;
    Q_EMIT settingsSectionChanged(section);
}

void AppCoordinator::openSettings(SettingsSection section)
{
    setSettingsSection(section);
    if (!m_settingsWindow)
        m_settingsWindow = m_windowFactory.createSettingsWindow(m_model, *this);
    m_settingsWindow->restoreWindowFrame();
    m_settingsWindow->centerOnMouseScreen();
    m_settingsWindow->makeKeyAndOrderFront();
}

void AppCoordinator::selectSettingsSection(SettingsSection section)
{
    if (section != m_settingsSection)
        setSettingsSection(section);
}

QHash<qint64, qint64> AppCoordinator::tagItemCounts() const
{
    if (auto counts = m_historyStore.tagItemCounts())
        return *counts;
    QHash<qint64, qint64> counts;
    for (const ClipboardItem &item : m_model.items()) {
        for (qint64 tag : item.extras().tags)
            ++counts[tag];
    }
    return counts;
}

void AppCoordinator::settingsWindowDidClose()
{
    applyPreferences();
}

void AppCoordinator::savePreferences()
{
    m_preferencesStore.save(m_model.preferences());
}

bool AppCoordinator::hasUnappliedPreferences() const
{
    return m_appliedPreferences && *m_appliedPreferences != m_model.preferences().withoutWindowFrames();
}

void AppCoordinator::applyPreferences()
{
    savePreferences();
    applyAppearance();
    applyLanguage();
    m_clipboardMonitor.updatePreferences(m_model.preferences());
    if (!m_model.preferences().showPreviewForLinks)
        cancelLinkPreviewTasks();
    m_launchAtLogin.updateLaunchAtLogin(m_model.preferences().launchAtLogin);
    if (m_registeredShortcuts != globalShortcutTexts(m_model.preferences()) && !m_globalShortcutsSuspended)
        registerGlobalShortcuts();
    m_appliedPreferences = m_model.preferences().withoutWindowFrames();
}

void AppCoordinator::cancelLinkPreviewTasks()
{
    if (m_linkPreviews)
        m_linkPreviews->cancelLinkPreviewTasks();
}

void AppCoordinator::togglePaused()
{
    m_model.setPaused(!m_model.isPaused());
    m_clipboardMonitor.setPaused(m_model.isPaused());
}

void AppCoordinator::checkForUpdates()
{
    m_updateService.checkForUpdates();
}

// --- Paste -----------------------------------------------------------------------------------------------------------

void AppCoordinator::paste(const ClipboardItem &item, PasteVariant variant)
{
    m_pasteCommands->paste(item, variant);
}

void AppCoordinator::pasteSelectedItems()
{
    m_pasteCommands->pasteSelectedItems();
}

void AppCoordinator::pasteItems(const QList<ClipboardItem> &items, const QHash<QUuid, PasteVariant> &variantsByID,
    std::optional<PasteSeparator> separator)
{
    m_pasteCommands->pasteItems(items, variantsByID, separator);
}

void AppCoordinator::pasteNext(std::optional<PasteVariant> variant)
{
    m_pasteCommands->pasteNext(variant);
}

void AppCoordinator::playSound(SoundEffect effect)
{
    m_feedback.playSound(effect);
}

// --- Copy and merge --------------------------------------------------------------------------------------------------

bool AppCoordinator::copyItem(const ClipboardItem &item, PasteVariant variant)
{
    return m_copyCommands->copyItem(item, variant);
}

bool AppCoordinator::copyItemAsPlainText(const ClipboardItem &item)
{
    return m_copyCommands->copyItemAsPlainText(item);
}

bool AppCoordinator::copyText(const QString &text)
{
    return m_copyCommands->copyText(text);
}

std::optional<ClipboardItem> AppCoordinator::wholeItem(const ClipboardItem &item)
{
    return m_historyWrites->wholeItem(item);
}

bool AppCoordinator::copyMergedItems(const QList<ClipboardItem> &items)
{
    return m_copyCommands->copyMergedItems(items);
}

void AppCoordinator::mergeSelectedItems(const QList<ClipboardItem> &items)
{
    m_copyCommands->mergeSelectedItems(items);
}

// --- Clearing --------------------------------------------------------------------------------------------------------

void AppCoordinator::clearHistory()
{
    if (isPreparingHistory()) {
        // Nothing of it is in the model yet, and the store takes no command until it is open: the clear waits.
        qCInfo(lcApp) << "the history is cleared once it is open";
        m_waitingClearKeepsFavorites = m_model.preferences().keepFavoritesOnClearHistory;
        m_clearWaitsForHistory = true;
        m_clearNoticeDismissed = false;
        Q_EMIT historyNoticeChanged();
        // Given from the tray menu, with no history window to say it.
        if (!m_historyWindow || !m_historyWindow->isVisible())
            m_alerts.notify(AlertPresenter::Style::informational, clearWaitsForHistoryNotice(), QString());
        return;
    }
    // What a clear leaves (the favourites and tagged items, or nothing) is walked by paste-next from the top of the
    // list: the position stood on an item that went, in an order of items that are gone.
    if (m_itemCommands->clearHistory()) {
        historyChangedBeyondModel();
        resetPasteNextItem();
    }
}

bool AppCoordinator::confirmClearHistory()
{
    return m_itemCommands->confirmClearHistory();
}

// --- Archive ---------------------------------------------------------------------------------------------------------

bool AppCoordinator::exportHistoryArchive(ArchiveProgress progress, ExportCompletion completion)
{
    return m_archive->exportHistoryArchive(std::move(progress), std::move(completion));
}

bool AppCoordinator::importHistoryArchive(ArchiveProgress progress, ImportCompletion completion)
{
    return m_archive->importHistoryArchive(std::move(progress), std::move(completion));
}

// --- Items -----------------------------------------------------------------------------------------------------------

void AppCoordinator::deleteItems(const QList<ClipboardItem> &items)
{
    m_itemCommands->deleteItems(items);
}

void AppCoordinator::splitItem(const ClipboardItem &item)
{
    m_itemCommands->splitItem(item);
}

void AppCoordinator::toggleFavorite(const ClipboardItem &item)
{
    m_itemCommands->toggleFavorite(item);
}

void AppCoordinator::setFavorite(bool favorite, const QList<ClipboardItem> &items)
{
    m_itemCommands->setFavorite(favorite, items);
}

void AppCoordinator::renameItem(const ClipboardItem &item, const std::optional<QString> &title)
{
    m_itemCommands->renameItem(item, title);
}

void AppCoordinator::editItem(const ClipboardItem &item, const QString &text)
{
    m_itemCommands->editItem(item, text);
}

void AppCoordinator::transformItem(const ClipboardItem &item, ClipboardTextTransform transform)
{
    m_itemCommands->transformItem(item, transform);
}

// --- Tags ------------------------------------------------------------------------------------------------------------

std::optional<Tag> AppCoordinator::createTag(const QString &name, const QColor &color)
{
    return m_tagCommands->createTag(name, color);
}

void AppCoordinator::updateTag(qint64 id, const QString &name, const QColor &color)
{
    m_tagCommands->updateTag(id, name, color);
    historyChangedBeyondModel();
}

void AppCoordinator::deleteTag(qint64 id)
{
    m_tagCommands->deleteTag(id);
    historyChangedBeyondModel();
}

void AppCoordinator::toggleTag(const ClipboardItem &item, qint64 tagID)
{
    m_tagCommands->toggleTag(item, tagID);
}

void AppCoordinator::assignTag(const ClipboardItem &item, qint64 tagID)
{
    m_tagCommands->assignTag(item, tagID);
}

// --- Link previews ---------------------------------------------------------------------------------------------------

void AppCoordinator::requestLinkPreviews(const ClipboardItem &item)
{
    m_linkPreviews->requestLinkPreviews(item);
}

void AppCoordinator::refreshLinkPreview(const ClipboardItem &item, bool force)
{
    m_linkPreviews->refreshLinkPreview(item, force);
}

bool AppCoordinator::isHistoryArchiveOperationRunning() const
{
    return m_archive->isRunning();
}

// --- Saving, opening and revealing -----------------------------------------------------------------------------------

bool AppCoordinator::saveImage(const ClipboardItem &item, QWindow *window, std::function<void()> completion)
{
    return m_fileCommands->saveImage(item, window, std::move(completion));
}

void AppCoordinator::openInAssociatedApplication(const ClipboardItem &item)
{
    m_fileCommands->openInAssociatedApplication(item);
}

void AppCoordinator::openWithApplication(const ClipboardItem &item, const QUrl &applicationURL)
{
    m_fileCommands->openWithApplication(item, applicationURL);
}

void AppCoordinator::openLink(const ClipboardItem &item)
{
    m_fileCommands->openLink(item);
}

void AppCoordinator::openWebAddress(const QUrl &url)
{
    m_fileCommands->openWebAddress(url);
}

void AppCoordinator::showInFileManager(const ClipboardItem &item)
{
    m_fileCommands->showInFileManager(item);
}

// --- Notices ---------------------------------------------------------------------------------------------------------

void AppCoordinator::tellUser(const QString &message, const QString &details)
{
    m_notices.append(details.isEmpty() ? message : message + QLatin1Char(' ') + details);
    Q_EMIT historyNoticeChanged();
    // After start-up, so that the window does not hold up the tray icon and the history window.
    QTimer::singleShot(
        0, this, [this, message, details] { m_alerts.notify(AlertPresenter::Style::warning, message, details); });
}

std::optional<QString> AppCoordinator::historyNotice() const
{
    QStringList lines;
    if (isClearWaitingForHistory() && isPreparingHistory() && !m_clearNoticeDismissed)
        lines.append(clearWaitsForHistoryNotice());
    lines.append(m_notices);
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

void AppCoordinator::dismissHistoryNotice()
{
    if (!historyNotice())
        return;
    m_notices.clear();
    m_clearNoticeDismissed = true; // the clear still waits
    Q_EMIT historyNoticeChanged();
}

// --- Captures --------------------------------------------------------------------------------------------------------

void AppCoordinator::pasteboardMonitorDidCapture(const ClipboardItem &item, const QList<ClipboardItem> &updatedItems)
{
    qCInfo(lcApp).noquote() << "captured" << item.kind.rawValue() << "item"
                            << item.id.toString(QUuid::WithoutBraces).toUpper();
    {
        // The paste-next position is reset after the model took the capture: the order it changed is not kept.
        const PasteCommands::ResetAfterChanges resetPasteNext(*m_pasteCommands);
        for (const ClipboardItem &updated : updatedItems)
            m_model.updateItem(updated);
        m_model.upsertItem(item);
        m_model.trimItems(m_model.preferences().maxHistoryItems);
    }
    m_historyCheck->noteActivity();
    playSound(SoundEffect::copy);
    if (m_model.refusedCopyLimit()) {
        m_model.setRefusedCopyLimit(std::nullopt);
        Q_EMIT captureNoticeChanged();
    }
}

void AppCoordinator::pasteboardMonitorDidCopyPicture(const CapturedPictures::Copy &copy)
{
    m_capturedPictures.keep(copy);
}

void AppCoordinator::pasteboardMonitorDidRefuse(const OversizedContent &leftOut)
{
    m_model.setRefusedCopyLimit(leftOut.limit);
    Q_EMIT captureNoticeChanged();
}

void AppCoordinator::dismissCaptureNotice()
{
    if (!m_model.refusedCopyLimit())
        return;
    m_model.setRefusedCopyLimit(std::nullopt);
    Q_EMIT captureNoticeChanged();
}

std::optional<QString> AppCoordinator::captureNotice() const
{
    return m_model.refusedCopyNotice();
}

void AppCoordinator::pasteboardMonitorDidPrune(const HistoryRemoval &removal)
{
    historyChangedBeyondModel();
    const QSet<QUuid> removedIDs(removal.itemIDs.cbegin(), removal.itemIDs.cend());
    QList<ClipboardItem> removed;
    QList<ClipboardItem> kept;
    for (const ClipboardItem &item : m_model.items())
        (removedIDs.contains(item.id) ? removed : kept).append(item);
    m_historyWrites->removeFilePreviews(removed, kept);
    if (!removed.isEmpty())
        m_model.removeItems(removedIDs);
}

void AppCoordinator::pasteboardMonitorDidUpdate(const ClipboardItem &item)
{
    // An item that left the model meanwhile (deleted, cleared, trimmed) is not brought back.
    for (const ClipboardItem &loaded : m_model.items()) {
        if (loaded.id == item.id) {
            m_model.updateItem(item);
            return;
        }
    }
}
