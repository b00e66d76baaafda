#include "CoordinatorTestSupport.h"

#include "Coding.h"
#include "HistoryItemCache.h"
#include "RebootCheck.h"

#include <QApplication>
#include <QPalette>
#include <QSemaphore>
#include <QSignalSpy>

#include <sqlite3.h>

namespace {

const QStringList defaultHotKeys = {
    CoordinatorHarness::registrationOf(1, QStringLiteral("cmd+option+v")),
    CoordinatorHarness::registrationOf(2, QStringLiteral("cmd+option+p")),
    CoordinatorHarness::registrationOf(3, QStringLiteral("control+v")),
    CoordinatorHarness::registrationOf(4, QStringLiteral("shift+control+v")),
};

// How the list is sorted, as the preferences keep it.
struct ListSort
{
    const char *name;
    HistorySortOption sort;
    bool reversed = false;
    bool sequences = false;
    bool pinned = true;

    void applyTo(AppPreferences &preferences) const
    {
        preferences.historySortOption = sort.rawValue();
        preferences.isHistorySortReversed = reversed;
        preferences.copySequenceModeEnabled = sequences;
        preferences.pinFavoritesToTop = pinned;
    }
};

// The ids of the items as a model sorted like this one lists them, given them at once.
QList<QUuid> orderedAsAtOnce(const AppModel &model, const QList<ClipboardItem> &items)
{
    AppModel same;
    same.setPreferences(model.preferences());
    same.setHistorySortOption(model.historySortOption());
    same.setHistorySortReversed(model.isHistorySortReversed());
    same.setItems(items);
    return same.visibleItemIDs();
}

} // namespace

// A first launch: defaults, the steps in their order, and onboarding in front of a hidden history window.
TEST(CoordinatorStart, AFirstLaunchRunsTheStepsInOrderAndShowsOnboarding)
{
    CoordinatorHarness h;
    h.storeItems({testItem(1)});
    QStringList seen;
    h.log.observer = [&](const QString &event) {
        // What the earlier steps had done when the window steps ran.
        seen.append(QStringLiteral("%1: items %2, boot %3, hot keys %4, monitor %5")
                        .arg(event)
                        .arg(h.model.items().size())
                        .arg(yesNo(QSettings(h.settingsFile, QSettings::IniFormat).contains(RebootCheck::bootTimeKey)))
                        .arg(h.hotKeys.registrations().size())
                        .arg(yesNo(h.monitor.isRunning() && h.monitor.delegate() == h.coordinator.get())));
    };

    h.coordinator->start();
    // The history window is made on a later turn of the event loop, once captures run.
    EXPECT_TRUE(waitUntil([&] { return h.factory.history != nullptr; }));
    h.log.observer = nullptr;

    EXPECT_EQ(seen,
        QStringList({
            QStringLiteral("onboarding created: items 1, boot true, hot keys 4, monitor true"),
            QStringLiteral("onboarding centred: items 1, boot true, hot keys 4, monitor true"),
            QStringLiteral("onboarding shown: items 1, boot true, hot keys 4, monitor true"),
            QStringLiteral("history created: items 1, boot true, hot keys 4, monitor true"),
        }));
    EXPECT_EQ(h.registeredShortcuts(), defaultHotKeys);
    EXPECT_EQ(h.model.preferences(), AppPreferences());
    EXPECT_FALSE(h.factory.history->isVisible());
    // Nothing to migrate in the defaults: nothing saved.
    EXPECT_TRUE(h.storedPreferenceDocument().isEmpty());
    EXPECT_EQ(h.model.selectedItemID(), testId(1));
}

TEST(CoordinatorStart, AfterOnboardingTheHistoryWindowOpensAtStartOnlyWhenAsked)
{
    for (const bool showAtStartup : {false, true}) {
        CoordinatorHarness h;
        h.storeOnboardedPreferences([&](AppPreferences &p) { p.showMainWindowAtStartup = showAtStartup; });
        h.coordinator->start();
        // Shown at start, the window is made at once; otherwise on a later turn of the event loop.
        EXPECT_EQ(h.log.events,
            showAtStartup ? QStringList({QStringLiteral("history created"), QStringLiteral("history shown")})
                          : QStringList());
        EXPECT_TRUE(waitUntil([&] { return h.factory.history != nullptr; }));
        const QStringList expected = showAtStartup
            ? QStringList({QStringLiteral("history created"), QStringLiteral("history shown")})
            : QStringList({QStringLiteral("history created")});
        EXPECT_EQ(h.log.events, expected);
        EXPECT_EQ(h.keyPoster.rememberedTargetCount(), showAtStartup ? 1 : 0);
    }
}

TEST(CoordinatorStart, CompletingOnboardingSavesItAndOpensTheHistory)
{
    CoordinatorHarness h;
    h.startWithHistoryWindow();
    h.log.events.clear();

    h.coordinator->completeOnboarding();
    EXPECT_EQ(h.probe().onboardingWindow(), nullptr);
    EXPECT_TRUE(h.preferencesStore.load().hasCompletedOnboarding);
    EXPECT_EQ(h.log.events,
        QStringList({QStringLiteral("onboarding closed"), QStringLiteral("history shown after activation")}));
    // The window goes once the button that completed onboarding has returned.
    EXPECT_TRUE(waitUntil([&] { return h.log.events.contains(QStringLiteral("onboarding gone")); }));
}

TEST(CoordinatorStart, ClosingOnboardingByHandLeavesItIncomplete)
{
    CoordinatorHarness h;
    h.coordinator->start();
    h.coordinator->onboardingWindowDidClose(h.probe().onboardingWindow());
    EXPECT_EQ(h.probe().onboardingWindow(), nullptr);
    EXPECT_FALSE(h.model.preferences().hasCompletedOnboarding);
    EXPECT_FALSE(h.preferencesStore.load().hasCompletedOnboarding);
    EXPECT_FALSE(h.log.events.contains(QStringLiteral("history shown")));
}

TEST(CoordinatorStart, RestoresTheSortOptionFromItsStoredTitle)
{
    const struct
    {
        QString stored;
        bool reversed;
        HistorySortOption expected;
    } cases[] = {
        {QStringLiteral("Number of Copies"), true, HistorySortOption::numberOfCopies},
        {QStringLiteral("First Copy Time"), false, HistorySortOption::firstCopyTime},
        {QStringLiteral("number of copies"), false, HistorySortOption::lastCopyTime},
        {QStringLiteral("Copy Sequence"), true, HistorySortOption::lastCopyTime},
    };
    for (const auto &c : cases) {
        CoordinatorHarness h;
        h.storeOnboardedPreferences([&](AppPreferences &p) {
            p.historySortOption = c.stored;
            p.isHistorySortReversed = c.reversed;
        });
        h.coordinator->start();
        EXPECT_EQ(h.model.historySortOption(), c.expected) << qPrintable(c.stored);
        EXPECT_EQ(h.model.isHistorySortReversed(), c.reversed);
    }
}

TEST(CoordinatorStart, AppliesTheInterfaceLanguage)
{
    {
        // An unsupported language falls back to English, in the model too, but is not saved for that.
        CoordinatorHarness h;
        h.storeOnboardedPreferences([](AppPreferences &p) { p.language = QStringLiteral("fr"); });
        const QByteArray stored = h.storedPreferenceDocument();
        const QUuid revision = h.model.localizationRevision();
        h.coordinator->start();
        EXPECT_EQ(currentInterfaceLanguage(), QStringLiteral("en"));
        EXPECT_EQ(h.model.preferences().language, QStringLiteral("en"));
        EXPECT_EQ(h.storedPreferenceDocument(), stored);
        EXPECT_EQ(h.model.localizationRevision(), revision); // English before, English now
    }
    {
        CoordinatorHarness h;
        h.storeOnboardedPreferences([](AppPreferences &p) { p.language = QStringLiteral("de"); });
        const QUuid revision = h.model.localizationRevision();
        h.coordinator->start();
        EXPECT_EQ(currentInterfaceLanguage(), QStringLiteral("de"));
        EXPECT_NE(h.model.localizationRevision(), revision);
        EXPECT_EQ(localized(QStringLiteral("Quit")), QStringLiteral("Beenden"));
    }
}

TEST(CoordinatorStart, MigratesTheOlderShortcutDefaultsAndSavesOnlyThen)
{
    const struct
    {
        QString deleteItem;
        QString toggleFavorite;
        QString migratedDelete;
        QString migratedFavorite;
    } cases[] = {
        {QStringLiteral("delete"), QStringLiteral("f"), QStringLiteral("cmd+delete"), QStringLiteral("cmd+s")},
        {QStringLiteral("delete"), QStringLiteral("cmd+f"), QStringLiteral("cmd+delete"), QStringLiteral("cmd+f")},
        {QStringLiteral("Delete"), QStringLiteral("cmd+f"), QStringLiteral("Delete"), QStringLiteral("cmd+f")},
        {QStringLiteral("shift+delete"), QStringLiteral("F"), QStringLiteral("shift+delete"), QStringLiteral("F")},
    };
    for (const auto &c : cases) {
        CoordinatorHarness h;
        // A stored document with only these keys: a save writes every key.
        QSettings(h.settingsFile, QSettings::IniFormat)
            .setValue(PreferencesStore::key,
                QStringLiteral(
                    R"({"hasCompletedOnboarding":true,"deleteItemShortcut":"%1","toggleFavoriteShortcut":"%2"})")
                    .arg(c.deleteItem, c.toggleFavorite)
                    .toUtf8());
        const QByteArray before = h.storedPreferenceDocument();
        h.coordinator->start();
        EXPECT_EQ(h.model.preferences().deleteItemShortcut, c.migratedDelete);
        EXPECT_EQ(h.model.preferences().toggleFavoriteShortcut, c.migratedFavorite);
        const bool migrated = c.deleteItem != c.migratedDelete || c.toggleFavorite != c.migratedFavorite;
        EXPECT_EQ(h.storedPreferenceDocument() != before, migrated) << qPrintable(c.deleteItem + c.toggleFavorite);
        EXPECT_EQ(h.preferencesStore.load().deleteItemShortcut, c.migratedDelete);
    }
}

TEST(CoordinatorStart, LoadsTheNewestItemsUpToTheLimitAndTheTags)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences([](AppPreferences &p) { p.maxHistoryItems = 3; });
    h.storeItems(testItems(5));
    ASSERT_TRUE(h.store.ensureTag(QStringLiteral("work"), QStringLiteral("#3B85ED")));
    ASSERT_TRUE(h.store.ensureTag(QStringLiteral("Home"), QStringLiteral("#FF0000")));

    h.coordinator->start();
    EXPECT_EQ(numbersOf(h.model.items()), QList<int>({5, 4, 3}));
    ASSERT_EQ(h.model.tags().size(), 2);
    EXPECT_EQ(h.model.tags().first().name, QStringLiteral("Home"));
    EXPECT_EQ(h.model.selectedItemID(), testId(5));
    EXPECT_EQ(h.model.selectedItemIDsInSelectionOrder(), QList<QUuid>({testId(5)}));
    EXPECT_EQ(h.probe().pasteNextItemID(), testId(5)); // a history opened is walked from the top of its list
    EXPECT_FALSE(h.model.lastError());
}

// Image files that no stored item refers to are removed; those of items beyond the loaded ones stay.
TEST(CoordinatorStart, RemovesImageFilesThatNoStoredItemRefersTo)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences([](AppPreferences &p) { p.maxHistoryItems = 1; });
    const QString images = h.supportDirectory + QStringLiteral("/Images/");
    ClipboardItem loaded = testItem(2);
    loaded.kind = ClipboardKind::image;
    loaded.mutableExtras().assetPath = images + QStringLiteral("loaded.png");
    ClipboardItem older = testItem(1);
    older.kind = ClipboardKind::image;
    older.mutableExtras().assetPath = QStringLiteral("/a/folder/that/moved/Images/older.png"); // the name still tells
    h.storeItems({loaded, older});
    for (const char *name : {"loaded.png", "older.png", "orphan.png", "orphan-too.png"})
        writeFile(images + QLatin1String(name));

    h.coordinator->start();
    EXPECT_EQ(
        QDir(images).entryList(QDir::Files), QStringList({QStringLiteral("loaded.png"), QStringLiteral("older.png")}));
}

// A history that cannot be opened is reported; start-up goes on, and no image is taken for an orphan.
TEST(CoordinatorStart, AHistoryThatCannotBeReadIsReportedAndStartGoesOn)
{
    QTemporaryDir root;
    const QString support = root.path() + QStringLiteral("/Varnisto2");
    QDir().mkpath(support + QStringLiteral("/History.sqlite")); // a folder where the database should be
    writeFile(support + QStringLiteral("/Images/kept.png"));

    CoordinatorHarness h;
    SQLiteHistoryStore brokenStore(support);
    auto coordinator = std::make_unique<AppCoordinator>(h.dependencies(brokenStore, support, h.factory));
    h.storeOnboardedPreferences();
    coordinator->start();

    EXPECT_TRUE(h.model.lastError());
    EXPECT_TRUE(h.model.items().isEmpty());
    EXPECT_TRUE(QFile::exists(support + QStringLiteral("/Images/kept.png")));
    EXPECT_EQ(h.hotKeys.registrations().size(), 4);
    EXPECT_TRUE(h.monitor.isRunning());
}

// A damaged history: what can be read is shown, the user is told (last error and an alert after start-up), and
// the image files stay, since items that could not be read may still refer to them.
TEST(CoordinatorStart, ADamagedHistoryIsShownAsFarAsItCanBeReadAndTheUserIsTold)
{
    QTemporaryDir root;
    const QString support = root.path() + QStringLiteral("/Varnisto2");
    QDir().mkpath(support);
    {
        SQLiteHistoryStore store(support);
        QList<ClipboardItem> items;
        for (int i = 1; i <= 300; ++i)
            items.append(testItem(i));
        ASSERT_TRUE(store.upsertItems(items).hasValue());
    }
    {
        QFile file(support + QStringLiteral("/History.sqlite"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(2 * 4096); // pages 3 to 6: the indexes
        file.write(QByteArray(4 * 4096, '\xa5'));
    }
    writeFile(support + QStringLiteral("/Images/kept.png"));

    CoordinatorHarness h;
    SQLiteHistoryStore damagedStore(support);
    auto coordinator = std::make_unique<AppCoordinator>(h.dependencies(damagedStore, support, h.factory));
    h.storeOnboardedPreferences();
    coordinator->start();

    EXPECT_EQ(h.model.items().size(), 300);
    ASSERT_TRUE(h.model.lastError());
    EXPECT_TRUE(h.model.lastError()->startsWith(QStringLiteral("The history file ")))
        << qPrintable(*h.model.lastError());
    EXPECT_TRUE(QFile::exists(support + QStringLiteral("/Images/kept.png")));
    ASSERT_TRUE(waitUntil([&] { return !h.alerts.shown.isEmpty(); }));
    EXPECT_EQ(h.alerts.shown, QStringList({*h.model.lastError() + QLatin1Char('|')}));
    EXPECT_TRUE(h.monitor.isRunning());
}

// An item whose stored form cannot be read is left out under every sort, read at once or in parts: the list shows the
// others in its order, and nothing is said to have failed.
TEST(CoordinatorStart, AnItemThatCannotBeReadIsLeftOutUnderEverySort)
{
    const ListSort sorts[] = {
        {"last copy", HistorySortOption::lastCopyTime},
        {"first copy", HistorySortOption::firstCopyTime},
        {"number of copies", HistorySortOption::numberOfCopies},
        {"size, reversed", HistorySortOption::size, true},
        {"copy sequences", HistorySortOption::lastCopyTime, false, true},
    };
    for (const HistoryPartSizes parts : {HistoryPartSizes {}, HistoryPartSizes {3, 3}}) {
        for (const ListSort &c : sorts) {
            SCOPED_TRACE(std::string(c.name) + (parts.first == 3 ? ", in parts" : ", at once"));
            CoordinatorHarness h;
            h.storeOnboardedPreferences([&](AppPreferences &p) { c.applyTo(p); });
            QList<ClipboardItem> items;
            for (int n = 1; n <= 10; ++n) {
                ClipboardItem item = testItem(n);
                item.firstCopiedAt = testTime(-((n * 7) % 10));
                item.copyCount = (n * 3) % 10 + 1;
                item.byteSize = (n * 13) % 10;
                items.append(item);
            }
            h.storeItems(items);
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(
                          QFile::encodeName(h.supportDirectory + QStringLiteral("/History.sqlite")).constData(), &db),
                SQLITE_OK);
            const QByteArray damage
                = "UPDATE clips SET payload = X'7B2269' WHERE id = '" + Coding::uuidString(testId(4)).toUtf8() + "';";
            EXPECT_EQ(sqlite3_exec(db, damage.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            h.useHistoryPartSizes(parts);

            h.coordinator->start();
            ASSERT_TRUE(waitUntil([&] { return !h.coordinator->isReadingHistory(); }));
            EXPECT_FALSE(h.model.lastError()) << qPrintable(h.model.lastError().value_or(QString()));
            // The same history as a plain read gives it, which leaves the item out.
            const QList<ClipboardItem> readable = h.storedItems();
            ASSERT_EQ(readable.size(), 9);
            EXPECT_EQ(numbersOf(h.model.visibleItemIDs()), numbersOf(orderedAsAtOnce(h.model, readable)));
        }
    }
}

namespace {

// As many items as make the store's opening of a history in the older form take longer than the start waits for it.
// The sanitizers slow the opening, and the writing of the history before it, many times over.
#ifdef VARNISTO_SANITIZED_BUILD
constexpr int olderFormItemCount = 4000;
#else
constexpr int olderFormItemCount = 20000;
#endif

// A long history in the older form, which the store brings into the current one when it opens it.
void writeOlderFormHistory(const QString &support)
{
    QDir().mkpath(support);
    {
        SQLiteHistoryStore store(support);
        QList<ClipboardItem> items;
        for (int i = 1; i <= olderFormItemCount; ++i)
            items.append(testItem(i));
        ASSERT_TRUE(store.upsertItems(items).hasValue());
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(support + QStringLiteral("/History.sqlite")).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version = 1;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// "Delete All" while a long history is being opened: the clear waits for the history and the user is told so (in the
// history window's notice, and in a window of its own when the history window is not up); once the history is open
// it is cleared. A quit before then leaves the clear to the next start, which clears the history as soon as it is
// open.
TEST(CoordinatorStart, AClearGivenWhileTheHistoryIsOpenedWaitsForItAndIsSaid)
{
    const QString waits
        = QStringLiteral("The history is still being opened. It will be cleared as soon as it is open.");
    for (const bool quitMeanwhile : {false, true}) {
        SCOPED_TRACE(quitMeanwhile ? "quit before the history is open" : "the history opens");
        QTemporaryDir root;
        const QString support = root.path() + QStringLiteral("/Varnisto2");
        writeOlderFormHistory(support);
        CoordinatorHarness h;
        h.storeOnboardedPreferences([](AppPreferences &preferences) { preferences.showMainWindowAtStartup = false; });
        {
            SQLiteHistoryStore store(support, {}, {}, SQLiteHistoryStore::Opening::onRequest);
            auto coordinator = std::make_unique<AppCoordinator>(h.dependencies(store, support, h.factory));
            coordinator->start();
            ASSERT_TRUE(coordinator->isPreparingHistory()) << "the opening should take longer than the start waits";
            QSignalSpy noticeChanges(coordinator.get(), &AppCoordinator::historyNoticeChanged);
            coordinator->clearHistory();
            EXPECT_EQ(noticeChanges.size(), 1);
            EXPECT_EQ(coordinator->historyNotice(), waits);
            EXPECT_EQ(h.alerts.shown, QStringList({waits + QLatin1Char('|')}));
            if (quitMeanwhile) {
                coordinator->prepareForTermination();
                coordinator.reset();
                EXPECT_EQ(store.loadItemIDs().valueOr({}).size(), olderFormItemCount) << "nothing cleared yet";
            } else {
                QSignalSpy opened(coordinator.get(), &AppCoordinator::historyOpened);
                ASSERT_TRUE(opened.wait(120000));
                EXPECT_TRUE(h.model.items().isEmpty());
                EXPECT_EQ(store.loadItemIDs().valueOr({QUuid()}).size(), 0);
                EXPECT_FALSE(coordinator->historyNotice());
                coordinator.reset();
            }
        }
        // The next start: whatever the last one left to clear is cleared as soon as the history is open.
        SQLiteHistoryStore store(support);
        auto next = std::make_unique<AppCoordinator>(h.dependencies(store, support, h.factory));
        next->start();
        EXPECT_TRUE(h.model.items().isEmpty());
        EXPECT_EQ(store.loadItemIDs().valueOr({QUuid()}).size(), 0);
        EXPECT_FALSE(QFile::exists(support + QStringLiteral("/ClearHistoryWhenOpened")));
        EXPECT_FALSE(next->historyNotice());
    }
}

TEST(CoordinatorStart, AppliesTheAppearance)
{
    const QColor systemWindow = QApplication::palette().color(QPalette::Window);
    for (const auto appearance : {AppAppearance::dark, AppAppearance::light, AppAppearance::system}) {
        CoordinatorHarness h;
        h.storeOnboardedPreferences([&](AppPreferences &p) { p.appearance = appearance; });
        h.coordinator->start();
        const QColor window = QApplication::palette().color(QPalette::Window);
        if (appearance == AppAppearance::dark)
            EXPECT_LT(window.lightness(), 128);
        else if (appearance == AppAppearance::light)
            EXPECT_GT(window.lightness(), 128);
        else
            EXPECT_EQ(window, systemWindow);
    }
}

namespace {

QString reminder(int number)
{
    return QStringLiteral("Reminder %1: water the plants").arg(number);
}

// Two texts whose items' content keys the model's hash folds alike. On a processor whose string hash differs from the
// one these numbers were found with, others are found by trying more numbers.
std::pair<QString, QString> remindersThatHashAlike()
{
    const auto hashOf
        = [](const QString &text) { return HistoryItemCache::contentKeyHash(testItem(0, text).contentKey()); };
    if (hashOf(reminder(1274)) == hashOf(reminder(81219)))
        return {reminder(1274), reminder(81219)};
    QHash<size_t, int> seen;
    for (int number = 0; number < 4'000'000; ++number) {
        const size_t hash = hashOf(reminder(number));
        if (const auto found = seen.constFind(hash); found != seen.cend())
            return {reminder(found.value()), reminder(number)};
        seen.insert(hash, number);
    }
    return {};
}

} // namespace

// A long history is loaded in parts: the newest at the start, the older ones as they come. What happens while a part
// is read holds once it is taken in: a capture of an item of that part (merged into it by the store, or put in front
// with its content by another way) leaves one entry of it, and a deletion or a clear is not undone by it. A capture of
// another content whose key merely hashes alike leaves the item of that part in place. What the store changes beyond
// the model (a prune, a tag renamed or deleted) is in the part once taken in; an import reads the history afresh, and
// a later part that cannot be read leaves what was loaded and says why.
TEST(CoordinatorStart, WhatChangesWhileTheHistoryIsLoadedInPartsHoldsOnceItIsWhole)
{
    const auto [captured, alike] = remindersThatHashAlike();
    ASSERT_FALSE(captured.isEmpty());
    qint64 tag = 0; // carried by item 6, of the part held back, in the cases of the tag
    const auto searchTextOf6 = [](CoordinatorHarness &h) {
        const ClipboardItem *item = h.model.item(testId(6));
        return item ? item->searchText.toString() : QString();
    };
    const auto copyOfItem7 = [](CoordinatorHarness &h) {
        ClipboardItem copy = testItem(20, QStringLiteral("item 7"));
        copy.copiedAt = copy.firstCopiedAt = testTime(30);
        const auto stored = h.store.insertOrMerge(copy, false);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->id, testId(7)); // merged into the stored item
        h.coordinator->pasteboardMonitorDidCapture(*stored, {});
    };
    const struct
    {
        const char *name;
        std::function<void(CoordinatorHarness &)> change;
        QList<int> expected;
        QString textOfItem6 = QString(); // the stored text of an item of the part held back
        std::function<void(CoordinatorHarness &)> check = {};
        bool lastPartFails = false;
        bool readerGoesOnFirst = false; // the part held back is let go before the change
    } cases[] = {
        {"a copy of an item being read", copyOfItem7, {7, 9, 8, 6, 5, 4, 3, 2, 1}},
        {"an item of the same content as one being read put in front",
            [](CoordinatorHarness &h) {
                ClipboardItem merged = testItem(20, QStringLiteral("item 6"));
                merged.copiedAt = merged.firstCopiedAt = testTime(30);
                ASSERT_TRUE(h.store.upsert(merged));
                h.model.upsertItem(merged);
            },
            {20, 9, 8, 7, 5, 4, 3, 2, 1}},
        {"a copy of an item being read, then deleted",
            [&](CoordinatorHarness &h) {
                copyOfItem7(h);
                h.coordinator->deleteItems({*h.model.item(testId(7))});
            },
            {9, 8, 6, 5, 4, 3, 2, 1}},
        {"a clear that keeps the favourites",
            [](CoordinatorHarness &h) {
                AppPreferences preferences = h.model.preferences();
                preferences.keepFavoritesOnClearHistory = true;
                h.model.setPreferences(preferences);
                h.coordinator->clearHistory();
            },
            {6, 2}},
        {"a capture whose content key hashes as that of an item being read",
            [&](CoordinatorHarness &h) {
                ClipboardItem copy = testItem(20, captured);
                copy.copiedAt = copy.firstCopiedAt = testTime(30);
                const auto stored = h.store.insertOrMerge(copy, false);
                ASSERT_TRUE(stored);
                EXPECT_EQ(stored->id, testId(20));
                h.coordinator->pasteboardMonitorDidCapture(*stored, {});
            },
            {20, 9, 8, 7, 6, 5, 4, 3, 2, 1}, alike},
        {"a prune of what is older than item 8",
            [](CoordinatorHarness &h) {
                RetentionPolicy policy;
                policy.textRetentionDays = 1;
                policy.now = testTime(8).addDays(1);
                const auto removal = h.store.pruneItems(policy);
                ASSERT_TRUE(removal);
                h.coordinator->pasteboardMonitorDidPrune(*removal);
            },
            {9, 8, 6, 2}},
        {"a tag renamed",
            [&](CoordinatorHarness &h) { h.coordinator->updateTag(tag, QStringLiteral("Errands"), QColor(Qt::red)); },
            {9, 8, 7, 6, 5, 4, 3, 2, 1}, QString(),
            [&](CoordinatorHarness &h) {
                EXPECT_TRUE(searchTextOf6(h).contains(QStringLiteral("Errands"))) << qPrintable(searchTextOf6(h));
            }},
        {"a tag deleted", [&](CoordinatorHarness &h) { h.coordinator->deleteTag(tag); }, {9, 8, 7, 6, 5, 4, 3, 2, 1},
            QString(),
            [&](CoordinatorHarness &h) {
                ASSERT_TRUE(h.model.item(testId(6)));
                EXPECT_TRUE(h.model.item(testId(6))->extras().tags.isEmpty());
                EXPECT_FALSE(searchTextOf6(h).contains(QStringLiteral("Work")));
            }},
        {"an import, which reads the history again",
            [](CoordinatorHarness &h) {
                ASSERT_TRUE(h.store.upsert(testItem(10)));
                ASSERT_TRUE(h.reloadHistory());
            },
            {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, QString(), {}, false, true},
        {"a later part that cannot be read",
            [](CoordinatorHarness &h) { h.faults.failOn(FaultInjectingStore::Operation::loadPart); }, {9, 8, 7, 6},
            QString(), {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness h;
        // Unpinned, the favourites take their places by their copy times: the newest items are those shown first.
        h.storeOnboardedPreferences([](AppPreferences &p) { p.pinFavoritesToTop = false; });
        const auto work = h.store.ensureTag(QStringLiteral("Work"), QStringLiteral("#3B85ED"));
        ASSERT_TRUE(work);
        tag = work->id;
        QList<ClipboardItem> items = testItems(9);
        for (ClipboardItem &item : items) {
            if (item.id == testId(6) && !c.textOfItem6.isEmpty())
                item = testItem(6, c.textOfItem6);
            item.isFavorite = item.id == testId(6) || item.id == testId(2);
            // Item 6 carries the tag where a case checks what became of it.
            if (item.id == testId(6) && c.check) {
                item.mutableExtras().tags = {tag};
                item = item.refreshingSearchText({work->name});
            }
        }
        h.storeItems(items);
        h.useHistoryPartSizes({2, 2});
        // The first of the later parts ({7, 6}) is held back, once read, until the change is made.
        QSemaphore read;
        QSemaphore go;
        int parts = 0;
        h.faults.afterPartRead = [&] {
            if (++parts == 2) {
                read.release();
                go.acquire();
            }
        };

        h.coordinator->start();
        EXPECT_EQ(numbersOf(h.model.items()), QList<int>({9, 8}));
        EXPECT_TRUE(h.coordinator->isReadingHistory());
        const bool held = waitUntil([&] { return read.tryAcquire(); });
        if (held && c.readerGoesOnFirst)
            go.release();
        if (held)
            c.change(h);
        if (!c.readerGoesOnFirst)
            go.release();
        ASSERT_TRUE(held);
        ASSERT_TRUE(waitUntil([&] { return !h.coordinator->isReadingHistory(); }));
        EXPECT_EQ(numbersOf(h.model.items()), c.expected);
        if (c.check)
            c.check(h);
        if (c.lastPartFails)
            EXPECT_EQ(h.model.lastError(), FaultInjectingStore::error().description());
        else
            EXPECT_FALSE(h.model.lastError());
    }
}

// Every favourite is listed, however old, under every sort, read at once or in parts: the list holds the favourites and
// the newest other items up to its limit, the rows it shows first stay while the rest comes, and a capture into the
// full list takes one of the others, never a favourite.
TEST(CoordinatorStart, EveryFavouriteIsListedWhateverItsAge)
{
    const QList<int> favourites = {3, 17, 25, 41, 58};
    const ListSort sorts[] = {
        {"last copy, pinned", HistorySortOption::lastCopyTime},
        {"last copy", HistorySortOption::lastCopyTime, false, false, false},
        {"last copy reversed, pinned", HistorySortOption::lastCopyTime, true},
        {"number of copies", HistorySortOption::numberOfCopies, false, false, false},
        {"first copy, pinned", HistorySortOption::firstCopyTime},
        {"copy sequences, pinned", HistorySortOption::lastCopyTime, false, true},
    };
    for (const HistoryPartSizes parts : {HistoryPartSizes {}, HistoryPartSizes {3, 4}}) {
        for (const ListSort &c : sorts) {
            SCOPED_TRACE(std::string(c.name) + (parts.first == 3 ? ", in parts" : ", at once"));
            CoordinatorHarness h;
            h.storeOnboardedPreferences([&](AppPreferences &p) {
                c.applyTo(p);
                p.maxHistoryItems = 10;
                p.textRetentionDays = -1;
            });
            QList<ClipboardItem> items;
            for (int n = 1; n <= 60; ++n) {
                ClipboardItem item = testItem(n);
                item.isFavorite = favourites.contains(n);
                item.copyCount = (n * 7) % 13 + 1;
                item.firstCopiedAt = testTime(-((n * 11) % 60));
                items.append(item);
            }
            ASSERT_TRUE(h.store.upsertItems(items));
            h.useHistoryPartSizes(parts);

            h.coordinator->start();
            const QList<QUuid> top = h.model.visibleItemIDs().mid(0, 3);
            ASSERT_TRUE(waitUntil([&] { return !h.coordinator->isReadingHistory(); }));
            QList<int> expected = favourites;
            for (int n = 60; expected.size() < favourites.size() + 10; --n) {
                if (!favourites.contains(n))
                    expected.append(n);
            }
            const auto held = [&] {
                QList<int> numbers = numbersOf(h.model.items());
                std::sort(numbers.begin(), numbers.end());
                return numbers;
            };
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(held(), expected);
            EXPECT_EQ(h.model.visibleItemIDs().mid(0, 3), top);
            // The list in its order is that of the same items read at once.
            QList<ClipboardItem> listed;
            for (const ClipboardItem &item : std::as_const(items)) {
                if (expected.contains(testNumber(item.id)))
                    listed.prepend(item);
            }
            EXPECT_EQ(numbersOf(h.model.visibleItemIDs()), numbersOf(orderedAsAtOnce(h.model, listed)));
            h.model.setSelectedHistoryFilterContentTypes({HistoryFilterContentType::favorites});
            EXPECT_EQ(h.model.visibleItemIDs().size(), favourites.size());
            h.model.setSelectedHistoryFilterContentTypes({});

            // A capture: one of the others goes, every favourite stays.
            PasteboardContent content;
            content.setString(PasteboardType::plainText(), QStringLiteral("a new copy"));
            h.pasteboard.setContent(content);
            ASSERT_TRUE(tickAndWait(h.monitor));
            ASSERT_TRUE(waitUntil([&] { return h.model.items().first().text == QStringLiteral("a new copy"); }));
            const QList<int> after = numbersOf(h.model.items().mid(1));
            EXPECT_EQ(after.size(), expected.size() - 1);
            for (const int n : after)
                EXPECT_TRUE(expected.contains(n)) << n;
            for (const int n : favourites)
                EXPECT_TRUE(after.contains(n)) << n;
        }
    }
}

// A program that writes the clipboard without a pause has a copy captured while every part of a long history is read:
// the opening still ends, with every stored item listed once.
TEST(CoordinatorStart, AStreamOfCopiesWhileTheHistoryIsReadInPartsDoesNotKeepItOpening)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences([](AppPreferences &p) { p.textRetentionDays = -1; });
    h.storeItems(testItems(12));
    h.useHistoryPartSizes({2, 2});
    // Each reading of a part on the reading thread waits, once read, until a copy was captured.
    QSemaphore read;
    QSemaphore captured;
    std::atomic<bool> stalling = true;
    h.faults.afterPartRead = [&] {
        if (QThread::currentThread() == QCoreApplication::instance()->thread() || !stalling)
            return;
        read.release();
        captured.acquire();
    };

    h.coordinator->start();
    ASSERT_TRUE(h.coordinator->isReadingHistory());
    int copies = 0;
    while (h.coordinator->isReadingHistory() && copies < 200) {
        if (!waitUntil([&] { return read.tryAcquire() || !h.coordinator->isReadingHistory(); }))
            break;
        if (!h.coordinator->isReadingHistory())
            break;
        PasteboardContent content;
        content.setString(PasteboardType::plainText(), QStringLiteral("copy %1").arg(++copies));
        h.pasteboard.setContent(content);
        EXPECT_TRUE(tickAndWait(h.monitor));
        captured.release();
    }
    stalling = false;
    captured.release(100);
    EXPECT_FALSE(h.coordinator->isReadingHistory()) << copies << " copies";
    EXPECT_LT(copies, 200);
    EXPECT_GT(copies, 5);
    // Every stored item once, the copies included.
    QList<QUuid> stored;
    for (const ClipboardItem &item : h.storedItems())
        stored.append(item.id);
    QList<QUuid> listed;
    for (const ClipboardItem &item : h.model.items())
        listed.append(item.id);
    std::sort(stored.begin(), stored.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, stored);
    EXPECT_EQ(stored.size(), 12 + copies);
}

// A search given while the parts come covers them as they come, and the history is said to be opening meanwhile.
TEST(CoordinatorStart, ASearchWhileTheHistoryIsLoadedInPartsCoversTheWhole)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences([](AppPreferences &p) { p.maxHistoryItems = 8; });
    QList<ClipboardItem> items;
    for (int n = 9; n >= 1; --n)
        items.append(testItem(n, n % 4 == 1 ? QStringLiteral("needle %1").arg(n) : QString()));
    h.storeItems(items);
    h.useHistoryPartSizes({2, 3});
    h.coordinator->start();
    h.model.setSearchQuery(QStringLiteral("needle"));
    EXPECT_EQ(numbersOf(h.model.visibleItemIDs()), QList<int>({9}));
    EXPECT_TRUE(h.coordinator->isReadingHistory());

    QSignalSpy whole(h.coordinator.get(), &AppCoordinator::historyReadWhole);
    ASSERT_TRUE(whole.wait());
    EXPECT_FALSE(h.coordinator->isReadingHistory());
    // The oldest item is beyond the limit, as it would be for a history loaded at once.
    EXPECT_EQ(numbersOf(h.model.visibleItemIDs()), QList<int>({9, 5}));
    EXPECT_EQ(h.model.items().size(), 8);
    EXPECT_EQ(h.model.selectedItemID(), testId(9));
}

// A long history read in parts shows first what its list shows once it is whole, under every sort and with the
// favourites pinned or not: the rows at the top of the list never move while the later parts come, and once whole the
// list is what a history read at once gives.
TEST(CoordinatorStart, TheTopRowsOfAHistoryReadInPartsStayWhileTheLaterPartsCome)
{
    // 8,000 items whose copy times, first copy times, copy counts and sizes each give another order, with favourites
    // spread through them and copy sequences among them.
    constexpr int count = 8000;
    QList<ClipboardItem> items;
    for (int n = 1; n <= count; ++n) {
        ClipboardItem item = testItem(n);
        item.firstCopiedAt = testTime((n * 7919) % count + 1);
        item.copyCount = (n * 31) % 97 + 1;
        item.byteSize = (n * 7) % 1000;
        item.isFavorite = n % 997 == 0;
        if (n % 50 < 4) {
            item.mutableExtras().copySequenceID = testTime(n - n % 50);
            item.mutableExtras().copySequenceOrder = n % 50;
        }
        items.append(item);
    }
    const struct
    {
        const char *name;
        HistorySortOption sort;
        bool reversed;
        bool pinned;
        bool sequences = false;
    } cases[] = {
        {"last copy, favourites pinned", HistorySortOption::lastCopyTime, false, true},
        {"last copy reversed", HistorySortOption::lastCopyTime, true, false},
        {"first copy, favourites pinned", HistorySortOption::firstCopyTime, false, true},
        {"number of copies", HistorySortOption::numberOfCopies, false, false},
        {"size reversed, favourites pinned", HistorySortOption::size, true, true},
        {"copy sequences, favourites pinned", HistorySortOption::lastCopyTime, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness h;
        h.storeOnboardedPreferences([&](AppPreferences &p) {
            p.maxHistoryItems = count;
            p.pinFavoritesToTop = c.pinned;
            p.historySortOption = c.sort.rawValue();
            p.isHistorySortReversed = c.reversed;
            p.copySequenceModeEnabled = c.sequences;
        });
        ASSERT_TRUE(h.store.upsertItems(items));
        h.useHistoryPartSizes({800, 1600});
        h.coordinator->start();
        ASSERT_TRUE(h.coordinator->isReadingHistory());
        const QList<QUuid> top = h.model.visibleItemIDs().mid(0, 50);
        int parts = 0;
        QStringList moves;
        QObject::connect(&h.model, &AppModel::itemsChanged, &h.model, [&] {
            ++parts;
            if (const QList<QUuid> now = h.model.visibleItemIDs().mid(0, 50); now != top)
                moves.append(QStringLiteral("after %1 items: %2 first, not %3")
                                 .arg(h.model.items().size())
                                 .arg(testNumber(now.first()))
                                 .arg(testNumber(top.first())));
        });
        ASSERT_TRUE(waitUntil([&] { return !h.coordinator->isReadingHistory(); }, 60000));
        EXPECT_EQ(moves, QStringList());
        EXPECT_GE(parts, 4);
        EXPECT_EQ(h.model.items().size(), count);

        // The same history read at once.
        AppModel whole;
        whole.setPreferences(h.model.preferences());
        whole.setHistorySortOption(h.model.historySortOption());
        whole.setHistorySortReversed(h.model.isHistorySortReversed());
        whole.setItems(h.store.loadRecentItems(count).valueOr(QList<ClipboardItem>()));
        EXPECT_EQ(h.model.visibleItemIDs(), whole.visibleItemIDs());
        EXPECT_EQ(top, whole.visibleItemIDs().mid(0, 50));
    }
}
