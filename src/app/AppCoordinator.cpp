#include "AppCoordinator.h"

#include "AlertPresenter.h"
#include "AppLogging.h"
#include "AppModel.h"
#include "CopyCommands.h"
#include "FileCommands.h"
#include "GlobalShortcutService.h"
#include "HistorySortOption.h"
#include "HistoryWrites.h"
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

#include <QLocale>
#include <QSet>
#include <QTimer>

#include <utility>

namespace {

// The global hot keys in the order of their action index.
enum GlobalAction : quint8 { showHistoryAction, pauseAction, pasteNextAction, pasteNextRichAction };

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
          dependencies.fileDialogs, dependencies.alerts, m_supportFolder.path(), [this] { loadHistory(); }))
    , m_fileCommands(std::make_unique<FileCommands>(m_model, dependencies.fileDialogs, dependencies.launcher,
          dependencies.defaultApplications, dependencies.alerts))
    , m_opening(std::make_unique<HistoryOpening>(m_model, m_historyStore, *m_itemCommands, m_supportFolder,
          dependencies.scheduler, dependencies.historyPartSizes))
{
    connect(m_opening.get(), &HistoryOpening::opened, this, &AppCoordinator::historyPrepared);
    connect(m_opening.get(), &HistoryOpening::clearNoticeChanged, this, &AppCoordinator::historyNoticeChanged);
    connect(m_opening.get(), &HistoryOpening::whole, this, &AppCoordinator::historyLoadedWhole);
    connect(m_opening.get(), &HistoryOpening::readingEnded, this, &AppCoordinator::historyReadWhole);
    connect(m_opening.get(), &HistoryOpening::salvaged, this, [this] {
        // Damage that the check found was salvaged: the history shown is the salvaged one, and the user is told.
        loadHistory();
        reportHistoryStoreNotice();
    });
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
    m_opening->stopPreparing();
    m_opening->stopReading();
    m_opening->stopChecking();
}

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
    if (m_opening->open(m_model.preferences().keepFavoritesOnClearHistory))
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

void AppCoordinator::historyPrepared()
{
    takeUpHistory();
    Q_EMIT historyNoticeChanged();
    // A long history is open once its last part is loaded.
    if (!isReadingHistory())
        qCInfo(lcApp).noquote() << "the history is open with" << m_model.items().size() << "items";
    Q_EMIT historyOpened();
}

void AppCoordinator::takeUpHistory()
{
    loadHistory();
    traceStartup("history loaded");
    reportHistoryStoreNotice();
    clearHistoryIfRebooted();
    traceStartup("history checked");
    // What needs every item (the images still in use) and the check of the whole file wait for the history's last
    // part.
    m_opening->checkOnceWhole();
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
    m_opening->load();
}

void AppCoordinator::historyLoadedWhole()
{
    m_itemCommands->removeUnusedFilePreviews();
}

void AppCoordinator::reportHistoryStoreNotice()
{
    const auto notice = m_historyStore.takeNotice();
    if (!notice)
        return;
    m_model.setLastError(notice->message);
    qCWarning(lcApp).noquote() << notice->message;
    m_opening->keepImages();
    tellUser(notice->message, QString());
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
    // A history still being opened is left as it is: a clear asked for goes to the next start.
    const bool open = m_opening->stopForQuit(m_model.preferences().clearHistoryOnQuit);
    if (m_historyWindow)
        m_historyWindow->saveWindowFrame();
    applyPreferences();
    if (open && m_model.preferences().clearHistoryOnQuit)
        clearHistory();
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
    if (m_opening->clearOnceOpen(m_model.preferences().keepFavoritesOnClearHistory)) {
        // Given from the tray menu, with no history window to say that it waits.
        if (!m_historyWindow || !m_historyWindow->isVisible())
            m_alerts.notify(
                AlertPresenter::Style::informational, m_opening->clearNotice().value_or(QString()), QString());
        return;
    }
    // What a clear leaves (the favourites and tagged items, or nothing) is walked by paste-next from the top of the
    // list: the position stood on an item that went, in an order of items that are gone.
    if (m_itemCommands->clearHistory())
        resetPasteNextItem();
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
}

void AppCoordinator::deleteTag(qint64 id)
{
    m_tagCommands->deleteTag(id);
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
    if (const std::optional<QString> clear = m_opening->clearNotice())
        lines.append(*clear);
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
    m_opening->dismissClearNotice();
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
    m_opening->noteActivity();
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
