#include "CoordinatorTestSupport.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

template<typename Result> struct Outcome
{
    std::optional<Result> result;
    bool onMainThread = false;
    bool flagWhenDone = true;
    QList<std::pair<qint64, qint64>> progress;
};

using ImportResult = Expected<HistoryArchiveImport, VarnistoArchiveError>;

// An import of what the folder dialog answers: started, and its result once it has come.
class ArchiveImport
{
public:
    bool start(CoordinatorHarness &h)
    {
        m_result.reset();
        return h.coordinator->importHistoryArchive({}, [this](const ImportResult &result) { m_result = result; });
    }
    bool finish()
    {
        return waitUntil([&] { return m_result.has_value(); });
    }
    const ImportResult &result() const { return *m_result; }

private:
    std::optional<ImportResult> m_result;
};

} // namespace

class HistoryArchive : public ::testing::Test
{
protected:
    // Starts with a history of the items, exports it into the archive, then clears the history, favourites and all:
    // what an import brings back in comes from the archive alone.
    void startThenExportAndClear(
        const QList<ClipboardItem> &items, const std::function<void(AppPreferences &)> &change = {})
    {
        h.storeOnboardedPreferences(change);
        h.storeItems(items);
        h.coordinator->start();
        h.fileDialogs.answer = archive;
        std::optional<bool> exported;
        ASSERT_TRUE(h.coordinator->exportHistoryArchive({}, [&](const auto &result) { exported = bool(result); }));
        ASSERT_TRUE(waitUntil([&] { return exported.has_value(); }));
        ASSERT_TRUE(*exported);
        h.changePreferences([](AppPreferences &p) { p.keepFavoritesOnClearHistory = false; });
        h.coordinator->clearHistory();
    }

    CoordinatorHarness h;
    const QString archive = h.root.filePath(QStringLiteral("a.varnistoarchive"));
};

// Cancelling the dialog starts nothing.
TEST_F(HistoryArchive, ACancelledDialogStartsNothing)
{
    h.storeOnboardedPreferences();
    h.coordinator->start();
    h.fileDialogs.answer.reset();
    bool called = false;
    EXPECT_FALSE(
        h.coordinator->exportHistoryArchive([&](qint64, qint64) { called = true; }, [&](auto) { called = true; }));
    EXPECT_FALSE(
        h.coordinator->importHistoryArchive([&](qint64, qint64) { called = true; }, [&](auto) { called = true; }));
    EXPECT_FALSE(h.coordinator->isHistoryArchiveOperationRunning());
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// The export writes every stored item (not only the loaded ones) into a folder that keeps its suffix; progress and
// the result come on the main thread, and no second operation starts meanwhile.
TEST_F(HistoryArchive, ExportWritesTheWholeStoredHistory)
{
    h.storeOnboardedPreferences([](AppPreferences &p) { p.maxHistoryItems = 1; });
    h.storeItems(testItems(3));
    h.coordinator->start();
    ASSERT_EQ(h.model.items().size(), 1);
    h.fileDialogs.answer = h.root.filePath(QStringLiteral("My Export"));

    using Result = Expected<VarnistoArchiveExportResult, VarnistoArchiveError>;
    Outcome<Result> outcome;
    ASSERT_TRUE(h.coordinator->exportHistoryArchive(
        [&](qint64 done, qint64 total) {
            outcome.progress.append({done, total});
            outcome.onMainThread = QThread::currentThread() == qApp->thread();
        },
        [&](const Result &result) {
            outcome.result = result;
            outcome.onMainThread = outcome.onMainThread && QThread::currentThread() == qApp->thread();
            outcome.flagWhenDone = h.coordinator->isHistoryArchiveOperationRunning();
        }));
    ASSERT_EQ(h.fileDialogs.saveRequests.size(), 1);
    EXPECT_EQ(h.fileDialogs.saveRequests.first().proposedName, QStringLiteral("Varnisto Export.varnistoarchive"));
    EXPECT_TRUE(h.coordinator->isHistoryArchiveOperationRunning());
    EXPECT_FALSE(h.coordinator->exportHistoryArchive({}, {}));
    EXPECT_FALSE(h.coordinator->importHistoryArchive({}, {}));
    h.coordinator->showHistoryWindow(false, false);
    EXPECT_FALSE(h.historyWindowVisible());
    EXPECT_TRUE(h.monitor.isRunning()); // capture goes on during an export

    ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
    ASSERT_TRUE(*outcome.result);
    EXPECT_EQ((*outcome.result)->itemCount, 3);
    EXPECT_EQ((*outcome.result)->url, h.root.filePath(QStringLiteral("My Export.varnistoarchive")));
    EXPECT_TRUE(QFile::exists(h.root.filePath(QStringLiteral("My Export.varnistoarchive/history.json"))));
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_FALSE(outcome.progress.isEmpty());
    EXPECT_FALSE(outcome.flagWhenDone);
}

// An export under the name of what is there already (the archive exported before, offered again) asks before it
// replaces it, in the user's language: Cancel starts nothing and leaves the archive as it was, Replace replaces it. A
// name typed without the suffix is the same archive. The dialog is told that such a folder is chosen, not entered.
TEST_F(HistoryArchive, AnExportOverAnExistingArchiveAsksBeforeReplacingIt)
{
    h.storeOnboardedPreferences();
    h.storeItems(testItems(2));
    h.coordinator->start();
    const auto exportNow = [&](const QString &answer) -> std::optional<bool> {
        h.fileDialogs.answer = answer;
        std::optional<bool> exported;
        if (!h.coordinator->exportHistoryArchive({}, [&](const auto &result) { exported = bool(result); }))
            return std::nullopt;
        if (!waitUntil([&] { return exported.has_value(); }))
            return false;
        return exported;
    };
    ASSERT_EQ(exportNow(archive), std::optional<bool>(true));
    EXPECT_TRUE(h.alerts.shown.isEmpty()) << "nothing stood there";
    EXPECT_EQ(h.fileDialogs.saveRequests.last().folderDocumentSuffix, QStringLiteral(".varnistoarchive"));
    const QString earlier = archive + QStringLiteral("/from-before.txt");
    QFile(earlier).open(QIODevice::WriteOnly);

    const struct
    {
        const char *language;
        const char *answer;
        const char16_t *question;
    } cases[] = {
        {"en", "a.varnistoarchive",
            u"“a.varnistoarchive” already exists. Do you want to replace it?|What is there now is replaced by the new "
            u"archive once the export has finished.|Replace|Cancel"},
        {"de", "a",
            u"„a.varnistoarchive“ ist bereits vorhanden. Möchtest du es ersetzen?|Was dort liegt, wird durch das neue "
            u"Archiv ersetzt, sobald der Export abgeschlossen ist.|Ersetzen|Abbrechen"},
    };
    const auto restore = qScopeGuard([] { setCurrentInterfaceLanguage(QStringLiteral("en")); });
    h.alerts.answer = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        setCurrentInterfaceLanguage(QString::fromLatin1(c.language));
        h.alerts.shown.clear();
        EXPECT_EQ(exportNow(h.root.filePath(QString::fromLatin1(c.answer))), std::nullopt);
        EXPECT_EQ(h.alerts.shown, QStringList({QString::fromUtf16(c.question)}));
        EXPECT_FALSE(h.coordinator->isHistoryArchiveOperationRunning());
        EXPECT_TRUE(QFile::exists(earlier));
    }

    h.alerts.answer = true;
    ASSERT_EQ(exportNow(archive), std::optional<bool>(true));
    EXPECT_FALSE(QFile::exists(earlier));
    EXPECT_TRUE(QFile::exists(archive + QStringLiteral("/history.json")));
    EXPECT_EQ(QDir(h.root.path()).entryList({QStringLiteral("*.varnistoarchive")}, QDir::Dirs),
        QStringList({QStringLiteral("a.varnistoarchive")}));
}

// An import pauses capture and keeps the history window shut; afterwards capture runs again and the list shows the
// history as stored, also after a failed import.
TEST_F(HistoryArchive, ImportAddsTheArchiveAndReloadsTheHistory)
{
    ASSERT_NO_FATAL_FAILURE(startThenExportAndClear(testItems(3)));
    ASSERT_TRUE(h.model.items().isEmpty());

    ArchiveImport imported;
    ASSERT_TRUE(imported.start(h));
    EXPECT_EQ(h.fileDialogs.folderTitles, QStringList({QStringLiteral("Import History and Tags")}));
    EXPECT_FALSE(h.monitor.isRunning());
    h.coordinator->toggleHistoryWindow();
    EXPECT_FALSE(h.historyWindowVisible());
    ASSERT_TRUE(imported.finish());
    ASSERT_TRUE(imported.result());
    EXPECT_EQ(imported.result()->itemCount, 3);
    EXPECT_EQ(imported.result()->message, QStringLiteral("Imported 3 items and 0 tags."));
    EXPECT_EQ(numbersOf(h.model.items()), QList<int>({3, 2, 1}));
    EXPECT_TRUE(h.monitor.isRunning());
    EXPECT_FALSE(h.coordinator->isHistoryArchiveOperationRunning());

    // An archive of a newer format is refused; capture runs again all the same.
    QFile manifest(archive + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    QJsonObject object = QJsonDocument::fromJson(manifest.readAll()).object();
    manifest.close();
    object.insert(QStringLiteral("formatVersion"), 7);
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
    manifest.write(QJsonDocument(object).toJson());
    manifest.close();
    ASSERT_TRUE(imported.start(h));
    ASSERT_TRUE(imported.finish());
    ASSERT_FALSE(imported.result());
    EXPECT_EQ(
        imported.result().error().errorDescription(), QStringLiteral("Varnisto archive version 7 is not supported."));
    EXPECT_TRUE(h.monitor.isRunning());
    EXPECT_FALSE(h.coordinator->isHistoryArchiveOperationRunning());
    EXPECT_FALSE(h.model.lastError());
}

// An import that takes the history past the list's limit says that the list shows only the newest items and that the
// others are kept: they are in the store, not in the list.
TEST_F(HistoryArchive, AnImportPastTheListLimitSaysThatOnlyTheNewestAreListed)
{
    // Two copies made since: with the three imported again beside them, five items for a list of four.
    ASSERT_NO_FATAL_FAILURE(startThenExportAndClear(testItems(3), [](AppPreferences &p) { p.maxHistoryItems = 4; }));
    for (const ClipboardItem &item : {testItem(50), testItem(51)})
        ASSERT_TRUE(h.store.upsert(item));

    ArchiveImport imported;
    ASSERT_TRUE(imported.start(h));
    ASSERT_TRUE(imported.finish());
    ASSERT_TRUE(imported.result());
    EXPECT_EQ(imported.result()->storedItemCount, 5);
    EXPECT_EQ(imported.result()->message,
        QStringLiteral("Imported 3 items and 0 tags. The list shows the newest 4 of the 5 items in the history; the "
                       "rest are kept but not listed."));
    ASSERT_TRUE(waitUntil([&] { return h.model.items().size() == 4; }));
    EXPECT_EQ(numbersOf(h.model.items()), QList<int>({51, 50, 3, 2}));
    EXPECT_EQ(h.store.loadItemIDs()->size(), 5);

    // Favourites are all listed, whatever their age: the message says so, and counts the others.
    for (const ClipboardItem &item : {testItem(60), testItem(61)}) {
        ClipboardItem favorite = item;
        favorite.isFavorite = true;
        favorite.copiedAt = favorite.copiedAt.addYears(-5);
        ASSERT_TRUE(h.store.upsert(favorite));
    }
    ASSERT_TRUE(imported.start(h));
    ASSERT_TRUE(imported.finish());
    ASSERT_TRUE(imported.result());
    EXPECT_EQ(imported.result()->message,
        QStringLiteral(
            "Imported 3 items and 0 tags. The list shows every favorite and the newest 4 of the other 5 items "
            "in the history; the rest are kept but not listed."));
    ASSERT_TRUE(waitUntil([&] { return h.model.items().size() == 6; }));
}

// After an import, paste-next walks the list as it shows the imported history, from its top: not the one item the
// list held when the window was last opened, again and again.
TEST_F(HistoryArchive, PasteNextWalksTheImportedHistoryAsTheListShowsIt)
{
    ASSERT_NO_FATAL_FAILURE(startThenExportAndClear(testItems(21)));
    // One copy, and the window opened once over it.
    ClipboardItem own = testItem(50);
    ASSERT_TRUE(h.store.upsert(own));
    h.coordinator->pasteboardMonitorDidCapture(own, {});
    h.coordinator->showHistoryWindow(false, false);
    h.coordinator->toggleHistoryWindow();
    ASSERT_FALSE(h.historyWindowVisible());

    ArchiveImport imported;
    ASSERT_TRUE(imported.start(h));
    ASSERT_TRUE(imported.finish());
    ASSERT_TRUE(imported.result());
    ASSERT_EQ(h.model.items().size(), 22);

    QList<int> pasted;
    for (int press = 0; press < 3; ++press) {
        h.clock.advance(1000);
        ASSERT_TRUE(h.pressHotKey(h.model.preferences().pasteNextShortcut));
        const auto text = h.pasteboard.content().data(PasteboardType::plainText());
        ASSERT_TRUE(text);
        pasted.append(QString::fromUtf8(*text).section(u' ', 1).toInt());
    }
    EXPECT_EQ(pasted, QList<int>({50, 21, 20}));
}

// The folder dialog gives a QString, in which a folder name with a byte that is not UTF-8 reads with U+FFFD: the
// import finds the folder again from it. Where two names read alike, it says that the name cannot be read.
TEST_F(HistoryArchive, ImportFindsAFolderWhoseNameIsNotUtf8)
{
    ASSERT_NO_FATAL_FAILURE(startThenExportAndClear(testItems(3)));
    ASSERT_TRUE(h.model.items().isEmpty());

    // "Sicherung" and a Latin-1 "ä": the archive is moved into that folder.
    const QByteArray folder = QFile::encodeName(h.root.filePath(QStringLiteral("Sicherung"))) + "\xe4";
    const QByteArray moved = folder + "/a.varnistoarchive";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_EQ(::rename(QFile::encodeName(archive).constData(), moved.constData()), 0);
    const QByteArray twin = QFile::encodeName(h.root.filePath(QStringLiteral("Sicherung"))) + "\xf6";
    // Qt cannot remove these folders with the temporary one: put things back at the end.
    const auto restore = qScopeGuard([&] {
        ::rename(moved.constData(), QFile::encodeName(archive).constData());
        ::rmdir(folder.constData());
        ::rmdir(twin.constData());
    });
    const QString shown = QFile::decodeName(moved);
    ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
    ASSERT_FALSE(QFileInfo::exists(shown));

    ArchiveImport imported;
    h.fileDialogs.answer = shown;
    ASSERT_TRUE(imported.start(h));
    ASSERT_TRUE(imported.finish());
    ASSERT_TRUE(imported.result()) << qPrintable(imported.result().error().errorDescription());
    EXPECT_EQ(imported.result()->itemCount, 3);
    EXPECT_EQ(numbersOf(h.model.items()), QList<int>({3, 2, 1}));

    // A second folder whose name reads the same: which one was meant cannot be told.
    ASSERT_EQ(::mkdir(twin.constData(), 0700), 0);
    ASSERT_TRUE(imported.start(h));
    ASSERT_TRUE(imported.finish());
    ASSERT_FALSE(imported.result());
    EXPECT_EQ(imported.result().error().value(), VarnistoArchiveError::unreadableFolderName);
    EXPECT_EQ(imported.result().error().errorDescription(),
        QStringLiteral("The name of the folder %1 cannot be read. Rename the folder and try again.").arg(shown));
    EXPECT_TRUE(h.monitor.isRunning());
    EXPECT_FALSE(h.coordinator->isHistoryArchiveOperationRunning());
}
