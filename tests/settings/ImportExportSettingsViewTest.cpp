#include "CoordinatorTestSupport.h"

#include "ImportExportSettingsView.h"
#include "Localization.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(ArchiveOperationProgress, TitlesStatusAndBar)
{
    using Result = ArchiveOperationProgress::Result;
    struct Case
    {
        ArchiveOperationProgress progress;
        const char *title;
        const char *status;
        std::pair<qint64, qint64> bar;
    };
    const Case cases[] = {
        {{ArchiveOperationKind::exportArchive, 0, 0, std::nullopt}, "Exporting History", "(0/0)", {0, 0}},
        {{ArchiveOperationKind::exportArchive, 100, 250, std::nullopt}, "Exporting History", "(100/250)", {100, 250}},
        {{ArchiveOperationKind::exportArchive, 0, 0, Result {true, QStringLiteral("done")}}, "History Exported", "done",
            {1, 1}},
        {{ArchiveOperationKind::importArchive, 40, 100, Result {false, QStringLiteral("broken")}}, "Import Failed",
            "broken", {40, 100}},
        {{ArchiveOperationKind::importArchive, 0, 0, std::nullopt}, "Importing History", "(0/0)", {0, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.progress.title(), QString::fromLatin1(c.title));
        EXPECT_EQ(c.progress.status(), QString::fromLatin1(c.status));
        EXPECT_EQ(c.progress.bar(), c.bar);
    }
}

// Through the pane against the real coordinator and store: an export, then the same archive imported, each followed
// in the sheet; the buttons are off from the start until Close, and a cancelled dialog changes nothing.
TEST(ImportExportSettingsView, ExportThenImportWithProgress)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    h.storeItems({testItem(1), testItem(2)});
    // One tag, so that the result reads "1 tag", not "1 tags".
    ASSERT_TRUE(h.store.ensureTag(QStringLiteral("Work"), QStringLiteral("#3B85ED")));
    h.coordinator->start();
    QWidget window;
    auto *pane = new ImportExportSettingsView(h.model, *h.coordinator, nullptr, &window);
    window.show();

    h.fileDialogs.answer.reset();
    pane->exportButton().click();
    EXPECT_EQ(pane->sheet(), nullptr);
    EXPECT_TRUE(pane->exportButton().isEnabled());

    const QString archive = h.root.filePath(QStringLiteral("Moved.varnistoarchive"));
    h.fileDialogs.answer = archive;
    pane->exportButton().click();
    ASSERT_NE(pane->sheet(), nullptr);
    EXPECT_FALSE(pane->exportButton().isEnabled());
    EXPECT_FALSE(pane->importButton().isEnabled());
    EXPECT_EQ(pane->sheet()->titleLabel().text(), QStringLiteral("Exporting History"));
    EXPECT_FALSE(pane->sheet()->closeButton().isVisibleTo(pane->sheet()));
    ASSERT_TRUE(waitUntil([&] { return pane->sheet()->titleLabel().text() == QStringLiteral("History Exported"); }));
    EXPECT_EQ(
        pane->sheet()->statusLabel().text(), QStringLiteral("Exported 2 items and 1 tag to Moved.varnistoarchive."));
    // The result wraps; the sheet grows so that every line shows.
    QCoreApplication::processEvents();
    const QLabel &status = pane->sheet()->statusLabel();
    EXPECT_GE(status.height(), status.heightForWidth(status.width()));
    EXPECT_EQ(pane->sheet()->bar().value(), pane->sheet()->bar().maximum());
    // Escape does not take it away; Close does.
    pane->sheet()->reject();
    EXPECT_TRUE(pane->sheet()->isVisible());
    EXPECT_FALSE(pane->exportButton().isEnabled());
    pane->sheet()->closeButton().click();
    EXPECT_TRUE(pane->exportButton().isEnabled());

    pane->importButton().click();
    ASSERT_NE(pane->sheet(), nullptr);
    EXPECT_EQ(pane->sheet()->titleLabel().text(), QStringLiteral("Importing History"));
    ASSERT_TRUE(waitUntil([&] { return pane->sheet()->titleLabel().text() == QStringLiteral("History Imported"); }));
    EXPECT_EQ(pane->sheet()->statusLabel().text(), QStringLiteral("Imported 2 items and 1 tag."));
    EXPECT_EQ(h.model.items().size(), 2);
}

// A pane opened again while the operation runs shows its progress, and the pane's end does not end the following.
TEST(ImportExportSettingsView, APaneOpenedAgainShowsTheRunningOperation)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    h.coordinator->start();
    QWidget window;
    ArchiveOperationTracker tracker(h.model, *h.coordinator);
    h.fileDialogs.answer = h.root.filePath(QStringLiteral("Again.varnistoarchive"));
    {
        ImportExportSettingsView first(h.model, *h.coordinator, &tracker, &window);
        window.show();
        first.exportButton().click();
        ASSERT_TRUE(tracker.progress().has_value());
    }
    auto *second = new ImportExportSettingsView(h.model, *h.coordinator, &tracker, &window);
    second->show();
    ASSERT_NE(second->sheet(), nullptr);
    EXPECT_FALSE(second->exportButton().isEnabled());
    ASSERT_TRUE(waitUntil([&] { return tracker.progress() && tracker.progress()->result; }));
    EXPECT_TRUE(tracker.progress()->result->succeeded);
    EXPECT_EQ(second->sheet()->titleLabel().text(), QStringLiteral("History Exported"));
}

// The import's notice of a history larger than the list wraps over several lines: the sheet takes the height of every
// line, in English and in German, and its numbers are grouped as the interface language writes them.
TEST(ImportExportSettingsView, TheNoticeShowsWholeWithItsNumbersGrouped)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    h.coordinator->start();
    const struct
    {
        const char *language;
        const char16_t *numbers;
    } cases[] = {{"en", u"5,000 of the 20,000"}, {"de", u"5.000 der 20.000"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        setCurrentInterfaceLanguage(QString::fromLatin1(c.language));
        // The notice as the import writes it for 20,000 items.
        const QString notice
            = localized(u"Imported %@ and %@."_qs, {localized(u"%d items"_qs, {20000}), localized(u"%d tags"_qs, {3})})
            + u' '
            + localized(
                u"The list shows the newest %d of the %d items in the history; the rest are kept but not listed."_qs,
                {5000, 20000});
        EXPECT_TRUE(notice.contains(QString::fromUtf16(c.numbers))) << notice.toStdString();

        QWidget window;
        window.resize(700, 500);
        ArchiveOperationTracker tracker(h.model, *h.coordinator);
        auto *pane = new ImportExportSettingsView(h.model, *h.coordinator, &tracker, &window);
        window.show();
        tracker.updateProgress(ArchiveOperationKind::importArchive, 100, 20000);
        ASSERT_NE(pane->sheet(), nullptr);
        ArchiveProgressSheet &sheet = *pane->sheet();
        ASSERT_TRUE(waitUntil([&] { return sheet.isVisible(); }));
        EXPECT_EQ(sheet.statusLabel().text(),
            QString::fromUtf16(c.language == std::string_view("en") ? u"(100/20,000)" : u"(100/20.000)"));
        tracker.finish(ArchiveOperationKind::importArchive, {true, notice}, 20000);
        const QLabel &status = sheet.statusLabel();
        EXPECT_EQ(status.text(), notice);
        // On a display the window manager has its say on the size first.
        EXPECT_TRUE(waitUntil([&] {
            return sheet.height() >= sheet.layout()->totalHeightForWidth(sheet.width())
                && status.height() >= status.heightForWidth(status.width());
        })) << sheet.height()
            << " " << status.height();
        EXPECT_TRUE(sheet.rect().contains(status.geometry()));
    }
    setCurrentInterfaceLanguage(u"en"_qs);
}
