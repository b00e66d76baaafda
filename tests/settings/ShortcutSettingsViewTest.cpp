#include "CoordinatorTestSupport.h"

#include "AccessibleWidgets.h"
#include "ItemCommandID.h"
#include "KeyboardCodes.h"
#include "ServicesProbe.h"
#include "ShortcutRecorder.h"
#include "ShortcutSettingsView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A started coordinator and the Shortcuts pane on screen.
struct ShortcutPane
{
    ShortcutPane()
    {
        h.storeOnboardedPreferences();
        h.coordinator->start();
        pane = std::make_unique<ShortcutSettingsView>(h.model, *h.coordinator);
        pane->show();
    }
    ShortcutRow &row(QString AppPreferences::*field) { return *pane->row(field); }
    // Records a key on the row as the user does: a click, then the key.
    void record(QString AppPreferences::*field, quint32 keycode, Qt::KeyboardModifiers modifiers)
    {
        ShortcutRecorder &recorder = row(field).recorder();
        QTest::mouseClick(&recorder, Qt::LeftButton);
        ASSERT_TRUE(recorder.isRecording());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, modifiers, keycode, 0, 0);
        QCoreApplication::sendEvent(&recorder, &key);
    }

    CoordinatorHarness h;
    std::unique_ptr<ShortcutSettingsView> pane;
};

} // namespace

TEST(ShortcutSettingsView, TwentyTwoShortcutsInThreeGroupsWithTheRecordDefaults)
{
    const AppPreferences defaults;
    EXPECT_EQ(ShortcutSettingsView::entries(ShortcutSettingsView::Group::global).size(), 4);
    EXPECT_EQ(ShortcutSettingsView::entries(ShortcutSettingsView::Group::navigation).size(), 7);
    EXPECT_EQ(ShortcutSettingsView::entries(ShortcutSettingsView::Group::itemActions).size(), 11);
    QList<QString AppPreferences::*> fields;
    for (const auto &entry : ShortcutSettingsView::allEntries()) {
        EXPECT_EQ(entry.defaultValue, defaults.*entry.field) << qPrintable(entry.title);
        EXPECT_FALSE(fields.contains(entry.field)) << qPrintable(entry.title);
        fields.append(entry.field);
    }
    EXPECT_EQ(fields.size(), 22);
}

// The item actions' rows are the item commands' keys, in the order and with the titles the pane has always had, and
// every key that runs an item command has a row.
TEST(ShortcutSettingsView, EveryItemCommandsKeyHasItsRow)
{
    using P = AppPreferences;
    const std::pair<const char *, QString P::*> expected[] = {
        {"Paste selected item", &P::pasteSelectedShortcut},
        {"Paste selected item with secondary action", &P::pasteSelectedSecondaryShortcut},
        {"Copy selected item", &P::copySelectedShortcut},
        {"Copy selected item with secondary action", &P::copySelectedSecondaryShortcut},
        {"Delete item", &P::deleteItemShortcut},
        {"Toggle favorite", &P::toggleFavoriteShortcut},
        {"Show in File Manager", &P::showInFinderShortcut},
        {"Open in Browser", &P::openInBrowserShortcut},
        {"Edit item", &P::editItemShortcut},
        {"Rename item", &P::renameItemShortcut},
        {"Transform item", &P::transformItemShortcut},
    };
    const QList<ShortcutSettingsView::ShortcutEntry> rows
        = ShortcutSettingsView::entries(ShortcutSettingsView::Group::itemActions);
    ASSERT_EQ(rows.size(), qsizetype(std::size(expected)));
    for (qsizetype n = 0; n < rows.size(); ++n) {
        EXPECT_EQ(rows.at(n).title, QString::fromLatin1(expected[n].first));
        EXPECT_TRUE(rows.at(n).field == expected[n].second) << expected[n].first;
    }

    QList<QString P::*> shown;
    for (const auto &entry : ShortcutSettingsView::allEntries())
        shown.append(entry.field);
    for (const ItemCommandDescriptor &descriptor : itemCommandDescriptors()) {
        if (descriptor.shortcut) {
            EXPECT_TRUE(shown.contains(descriptor.shortcut)) << descriptor.name;
        }
    }
}

// The commit rule: a shortcut that another action holds (in any group, in any order of its modifiers) is refused
// with a message naming that action; a system-wide shortcut needs Ctrl, Alt or Super; clearing never conflicts.
TEST(ShortcutSettingsView, CommitRule)
{
    struct Case
    {
        QString AppPreferences::*field;
        const char *candidate;
        bool stored;
        const char *message; // part of the refusal's text
    };
    const Case cases[] = {
        {&AppPreferences::transformItemShortcut, "cmd+c", false, "Ctrl+C is already used by \"Copy selected item\""},
        {&AppPreferences::pasteNextShortcut, "option+cmd+v", false, "\"Show clipboard history\""},
        {&AppPreferences::copySelectedShortcut, "alt+command+p", false, "\"Pause or resume capture\""},
        {&AppPreferences::showHistoryShortcut, "shift+v", false, "hold Ctrl, Alt or Super"},
        {&AppPreferences::pauseShortcut, "escape", false, "hold Ctrl, Alt or Super"},
        {&AppPreferences::showHistoryShortcut, "cmd+option+h", true, nullptr},
        {&AppPreferences::editItemShortcut, "escape", false, "\"Close history window\""},
        {&AppPreferences::editItemShortcut, "e", true, nullptr}, // a bare key is fine inside the window
        {&AppPreferences::editItemShortcut, "", true, nullptr},
    };
    for (const Case &c : cases) {
        ShortcutPane s;
        const QString before = s.h.model.preferences().*c.field;
        ShortcutRow &row = s.row(c.field);
        EXPECT_EQ(row.commit(QString::fromLatin1(c.candidate)), c.stored) << c.candidate;
        EXPECT_EQ(s.h.model.preferences().*c.field, c.stored ? QString::fromLatin1(c.candidate) : before);
        if (c.message) {
            ASSERT_TRUE(row.conflictMessage()) << c.candidate;
            EXPECT_TRUE(row.conflictMessage()->contains(QString::fromUtf8(c.message)))
                << qPrintable(*row.conflictMessage());
        } else {
            EXPECT_FALSE(row.conflictMessage());
        }
    }
}

TEST(ShortcutSettingsView, ClearedRowsDoNotConflictAndRevertCanBeRefused)
{
    ShortcutPane s;
    EXPECT_TRUE(s.row(&AppPreferences::editItemShortcut).commit(QString()));
    EXPECT_TRUE(s.row(&AppPreferences::renameItemShortcut).commit(QString()));
    // Another action took "escape": reverting Close history window to it is refused.
    EXPECT_TRUE(s.row(&AppPreferences::closeHistoryShortcut).commit(QStringLiteral("cmd+w")));
    EXPECT_TRUE(s.row(&AppPreferences::editItemShortcut).commit(QStringLiteral("escape")));
    ShortcutRecorder &close = s.row(&AppPreferences::closeHistoryShortcut).recorder();
    EXPECT_TRUE(close.revertButton().isVisibleTo(&close));
    close.revertShortcut();
    EXPECT_EQ(s.h.model.preferences().closeHistoryShortcut, QStringLiteral("cmd+w"));
    EXPECT_TRUE(s.row(&AppPreferences::closeHistoryShortcut).conflictMessage()->contains(QStringLiteral("Edit item")));
    // The default written in another order is still the default: no revert button.
    EXPECT_TRUE(s.row(&AppPreferences::showHistoryShortcut).commit(QStringLiteral("option+cmd+v")));
    ShortcutRecorder &show = s.row(&AppPreferences::showHistoryShortcut).recorder();
    EXPECT_FALSE(show.revertButton().isVisibleTo(&show));
}

// Recording from the keyboard: the key ends recording stored or not; Escape records "escape"; while recording
// our hot keys are lifted, and the stored change is applied at once.
TEST(ShortcutSettingsView, RecordingAppliesAtOnceAndLiftsTheHotKeysMeanwhile)
{
    ShortcutPane s;
    ASSERT_EQ(ServicesProbe::hotKeyCount(s.h.shortcuts), 4);
    const qsizetype appliesBefore = s.h.appearance.applied.size();
    ShortcutRecorder &recorder = s.row(&AppPreferences::showHistoryShortcut).recorder();
    QTest::mouseClick(&recorder, Qt::LeftButton);
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.labelText(), QStringLiteral("Recording..."));
    EXPECT_EQ(ServicesProbe::hotKeyCount(s.h.shortcuts), 0);
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 37, 0, 0);
    QCoreApplication::sendEvent(&recorder, &ctrl);
    EXPECT_EQ(recorder.labelText(), QStringLiteral("Ctrl"));
    QKeyEvent h(QEvent::KeyPress, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier, 43, 0, 0);
    QCoreApplication::sendEvent(&recorder, &h);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(s.h.model.preferences().showHistoryShortcut, QStringLiteral("cmd+option+h"));
    EXPECT_EQ(recorder.labelText(), QStringLiteral("Ctrl+Alt+H"));
    EXPECT_EQ(s.h.appearance.applied.size(), appliesBefore + 1);
    EXPECT_EQ(s.h.preferencesStore.load().showHistoryShortcut, QStringLiteral("cmd+option+h"));
    EXPECT_EQ(ServicesProbe::hotKeyCount(s.h.shortcuts), 4);
    EXPECT_TRUE(s.h.hotKeys.press(4, HotKeyModifier::command | HotKeyModifier::option)); // "h" is key code 4

    // Escape is a key like any other inside the window; F1 is not recorded and recording goes on.
    s.record(&AppPreferences::closeHistoryShortcut, 67, Qt::NoModifier);
    ShortcutRecorder &close = s.row(&AppPreferences::closeHistoryShortcut).recorder();
    EXPECT_TRUE(close.isRecording());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier, 9, 0, 0);
    QCoreApplication::sendEvent(&close, &escape);
    EXPECT_EQ(s.h.model.preferences().closeHistoryShortcut, QStringLiteral("cmd+escape"));

    // A refused key also ends recording and keeps the stored shortcut.
    s.record(&AppPreferences::pauseShortcut, 55, Qt::ShiftModifier); // Shift+V: not system-wide
    EXPECT_FALSE(s.row(&AppPreferences::pauseShortcut).recorder().isRecording());
    EXPECT_EQ(s.h.model.preferences().pauseShortcut, QStringLiteral("cmd+option+p"));
    EXPECT_EQ(ServicesProbe::hotKeyCount(s.h.shortcuts), 4);
}

// Escape while recording: on a system-wide row a bare Escape gives up and keeps the key without a message (held with
// Ctrl it is a key like others, with Shift alone it is refused); on a window row it is recorded.
TEST(ShortcutSettingsView, EscapeCancelsOnASystemWideRowAndIsRecordedOnAWindowRow)
{
    struct Case
    {
        QString AppPreferences::*field;
        Qt::KeyboardModifiers modifiers;
        QString stored; // empty: the row keeps its key
        bool message;
    };
    const Case cases[] = {
        {&AppPreferences::showHistoryShortcut, Qt::NoModifier, {}, false},
        {&AppPreferences::pasteNextRichShortcut, Qt::NoModifier, {}, false},
        {&AppPreferences::showHistoryShortcut, Qt::ShiftModifier, {}, true},
        {&AppPreferences::pauseShortcut, Qt::ControlModifier | Qt::AltModifier, u"cmd+option+escape"_qs, false},
        {&AppPreferences::openSettingsShortcut, Qt::NoModifier, u"escape"_qs, false},
    };
    for (const Case &c : cases) {
        ShortcutPane s;
        // Escape free for any row that may take it.
        s.h.changePreferences([](AppPreferences &preferences) { preferences.closeHistoryShortcut = u"cmd+w"_qs; });
        const QString before = s.h.model.preferences().*c.field;
        const std::string trace = before.toStdString() + " " + std::to_string(int(c.modifiers));
        s.record(c.field, 9, c.modifiers); // X key code 9: Escape
        ShortcutRow &row = s.row(c.field);
        EXPECT_FALSE(row.recorder().isRecording()) << trace;
        EXPECT_EQ(s.h.model.preferences().*c.field, c.stored.isEmpty() ? before : c.stored) << trace;
        EXPECT_EQ(row.conflictMessage().has_value(), c.message) << trace;
        if (c.message) {
            // The message as a screen reader meets it: a tool tip named by it.
            AccessibleWidgets::install();
            QAccessibleInterface *bubble = QAccessible::queryAccessibleInterface(&row.popover());
            EXPECT_EQ(bubble->role(), QAccessible::ToolTip);
            EXPECT_EQ(bubble->text(QAccessible::Name), *row.conflictMessage());
        }
        EXPECT_EQ(row.recorder().labelText(), shortcutDisplayText(s.h.model.preferences().*c.field)) << trace;
        EXPECT_EQ(ServicesProbe::hotKeyCount(s.h.shortcuts), 4) << trace;
    }
}

TEST(ShortcutSettingsView, WindowFrameChangesAreNotApplied)
{
    ShortcutPane s;
    const qsizetype appliesBefore = s.h.appearance.applied.size();
    s.h.changePreferences([](AppPreferences &preferences) { preferences.settingsWindowWidth = 900; });
    s.h.changePreferences([](AppPreferences &preferences) { preferences.historyWindowX = 12; });
    EXPECT_EQ(s.h.appearance.applied.size(), appliesBefore);
    s.h.changePreferences([](AppPreferences &preferences) { preferences.pinFavoritesToTop = false; });
    EXPECT_EQ(s.h.appearance.applied.size(), appliesBefore + 1);
    // Hidden, the pane applies nothing.
    s.pane->hide();
    s.h.changePreferences([](AppPreferences &preferences) { preferences.pinFavoritesToTop = true; });
    EXPECT_EQ(s.h.appearance.applied.size(), appliesBefore + 1);
}

// The latest refusal keeps its message; the one before it no longer decides when it goes.
TEST(ShortcutSettingsView, TheConflictMessageGoesAfterSixSeconds)
{
    ShortcutPane s;
    ShortcutRow &row = s.row(&AppPreferences::transformItemShortcut);
    row.commit(QStringLiteral("cmd+c"));
    ASSERT_TRUE(row.conflictMessage());
    EXPECT_TRUE(waitUntil([&] { return !row.conflictMessage(); }, ShortcutRow::conflictMessageMs + 2000));
    // A new recording takes the message away at once.
    row.commit(QStringLiteral("cmd+c"));
    QTest::mouseClick(&row.recorder(), Qt::LeftButton);
    EXPECT_FALSE(row.conflictMessage());
}

// Leaving the pane while a row records gives the hot keys back.
TEST(ShortcutSettingsView, HotKeysComeBackWhenThePaneGoesWhileRecording)
{
    ShortcutPane s;
    QTest::mouseClick(&s.row(&AppPreferences::pauseShortcut).recorder(), Qt::LeftButton);
    EXPECT_EQ(ServicesProbe::hotKeyCount(s.h.shortcuts), 0);
    s.pane.reset();
    EXPECT_EQ(ServicesProbe::hotKeyCount(s.h.shortcuts), 4);
}

// Every default key, and a key of a name that is long in some language, shows whole and in the recorder's own
// size in every interface language, also beside the revert button of a changed key and while recording.
TEST(ShortcutSettingsView, EveryKeyShowsWholeInEveryLanguage)
{
    QStringList shortcuts {u"cmd+shift+delete"_qs, u"control+option+shift+v"_qs};
    for (const auto &entry : ShortcutSettingsView::allEntries())
        shortcuts.append(entry.defaultValue);
    ShortcutRecorder recorder;
    recorder.show();
    const QLabel *label = recorder.findChild<QLabel *>();
    ASSERT_TRUE(label);
    for (const QString &language : supportedInterfaceLanguages()) {
        setCurrentInterfaceLanguage(language);
        for (const QString &shortcut : shortcuts) {
            for (const bool changed : {false, true}) {
                recorder.setDefaultShortcut(changed ? u"cmd+f"_qs : shortcut);
                recorder.setShortcut(shortcut);
                const std::string trace = language.toStdString() + " " + shortcut.toStdString();
                EXPECT_EQ(label->text(), recorder.labelText()) << trace;
                EXPECT_EQ(label->font().pixelSize(), 13) << trace;
            }
        }
        recorder.startRecording();
        EXPECT_EQ(label->text(), recorder.labelText()) << language.toStdString();
        recorder.cancelRecording();
    }
    setCurrentInterfaceLanguage(u"en"_qs);
}
