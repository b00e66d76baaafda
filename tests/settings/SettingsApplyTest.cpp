#include "SettingsWindowHarness.h"

#include "RetentionRow.h"
#include "SettingsBlocks.h"
#include "SettingsView.h"
#include "SettingsWindowController.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A started coordinator whose settings window is the real one.
class OpenSettings : public SettingsWindowHarness
{
public:
    OpenSettings()
    {
        h.storeOnboardedPreferences([](AppPreferences &p) { p.soundEffectsEnabled = false; });
        coordinator.start();
    }

    SettingsWindowController &open(SettingsSection section)
    {
        SettingsWindowController &window = SettingsWindowHarness::open(section);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window.window()));
        return window;
    }
    SettingsToggle *toggle(SettingsWindowController &window, const QString &title)
    {
        for (SettingsToggle *toggle : window.view().pane()->findChildren<SettingsToggle *>()) {
            if (toggle->titleLabel().text() == title)
                return toggle;
        }
        ADD_FAILURE() << "no switch " << qPrintable(title);
        return nullptr;
    }
};

} // namespace

// While the settings window is open, each switch and slider is saved and put into effect as it changes: the monitor
// merges double copies the moment "Enable copy and merge" shows on, and no longer once it shows off. Only a change
// of a hot key grabs the hot keys again.
TEST(SettingsApply, EveryChangeIsSavedAndAppliedWhileTheWindowIsOpen)
{
    OpenSettings s;
    CoordinatorHarness &h = s.h;
    const int grabs = h.hotKeys.registrationRequests();
    ASSERT_EQ(grabs, 4);

    SettingsWindowController &window = s.open(SettingsSection::history);
    SettingsToggle *merge = s.toggle(window, QStringLiteral("Enable copy and merge"));
    SettingsToggle *update = s.toggle(window, QStringLiteral("Update history after action"));
    ASSERT_TRUE(merge && update);
    QTest::mouseClick(&merge->toggle(), Qt::LeftButton);
    EXPECT_TRUE(h.monitor.preferences().copyAndMergeEnabled);
    EXPECT_TRUE(h.preferencesStore.load().copyAndMergeEnabled);
    QTest::mouseClick(&update->toggle(), Qt::LeftButton);
    EXPECT_FALSE(h.preferencesStore.load().updateHistoryAfterAction);
    QTest::mouseClick(&merge->toggle(), Qt::LeftButton);
    EXPECT_FALSE(h.monitor.preferences().copyAndMergeEnabled);
    EXPECT_FALSE(h.preferencesStore.load().copyAndMergeEnabled);

    s.coordinator.selectSettingsSection(SettingsSection::storage);
    ASSERT_TRUE(
        waitUntil([&] { return window.view().pane() && s.toggle(window, u"Clear history after a restart"_qs); }));
    QTest::mouseClick(&s.toggle(window, QStringLiteral("Clear history after a restart"))->toggle(), Qt::LeftButton);
    EXPECT_TRUE(h.preferencesStore.load().clearHistoryOnReboot);
    // The slider applies when its drag ends; a key press is a whole edit.
    RetentionRow *text = window.view().pane()->findChildren<RetentionRow *>().value(0);
    ASSERT_TRUE(text);
    const qint64 kept = h.preferencesStore.load().textRetentionDays;
    QTest::keyClick(&text->slider(), Qt::Key_Left);
    EXPECT_NE(h.preferencesStore.load().textRetentionDays, kept);
    EXPECT_EQ(h.monitor.preferences().textRetentionDays, h.preferencesStore.load().textRetentionDays);
    EXPECT_EQ(h.hotKeys.registrationRequests(), grabs) << "no hot key changed";

    // A hot key changed: all four are grabbed again, once.
    h.changePreferences([](AppPreferences &p) { p.pauseShortcut = QStringLiteral("shift+cmd+x"); });
    EXPECT_EQ(h.hotKeys.registrationRequests(), grabs + 4);
    EXPECT_EQ(h.registeredShortcuts().at(1), CoordinatorHarness::registrationOf(2, QStringLiteral("shift+cmd+x")));
    EXPECT_EQ(h.preferencesStore.load().pauseShortcut, QStringLiteral("shift+cmd+x"));

    // Closing applies what is already applied: nothing is grabbed again.
    window.window().close();
    EXPECT_EQ(h.hotKeys.registrationRequests(), grabs + 4);
}
