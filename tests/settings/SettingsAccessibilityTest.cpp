// The settings window from the keyboard and through a screen reader's eyes: Tab from the sidebar reaches every
// control of each pane, each draws its focus, and each tells its name, a role and, in a row with a description line,
// that line as its description; the windows and dialogs are announced as windows named by their titles. In English and
// German.

#include "SettingsWindowHarness.h"

#include "AppearancePicker.h"
#include "ApplicationChooserDialog.h"
#include "Localization.h"
#include "NewTagDialog.h"
#include "RetentionPeriod.h"
#include "RetentionRow.h"
#include "SettingsBlocks.h"
#include "SettingsSectionInfo.h"
#include "SettingsView.h"
#include "SettingsWindowController.h"
#include "ShortcutRecorder.h"
#include "SoundEffect.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Harness = SettingsWindowHarness;

QString describe(const QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u" \"" + widget->accessibleName() + u'"';
}

// A role a screen reader can announce: not a bare filler.
bool announced(QAccessible::Role role)
{
    return role != QAccessible::NoRole && role != QAccessible::Client && role != QAccessible::Pane;
}

// The buttons and fields under an object, itself included, that a screen reader would announce without a name.
QStringList namelessControls(QAccessibleInterface *face)
{
    QStringList nameless;
    if (!face)
        return nameless;
    switch (face->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::List:
        if (face->text(QAccessible::Name).trimmed().isEmpty()) {
            nameless.append(face->object() ? QString::fromLatin1(face->object()->metaObject()->className()) : u"?"_qs);
        }
        break;
    default:
        break;
    }
    for (int index = 0; index < face->childCount(); ++index)
        nameless += namelessControls(face->child(index));
    return nameless;
}

// The focus chain from the sidebar, once around the window: the widgets Tab gives the focus to.
QList<QWidget *> tabWalk(QWidget &start)
{
    QList<QWidget *> visited;
    start.setFocus(Qt::TabFocusReason);
    for (int n = 0; n < 200; ++n) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus == &start || visited.contains(focus))
            break;
        visited.append(focus);
    }
    return visited;
}

} // namespace

TEST(SettingsAccessibility, TabReachesEveryControlWhichShowsItsFocusAndTellsItsNameRoleAndDescription)
{
    for (const QString &language : {u"en"_qs, u"de"_qs}) {
        SCOPED_TRACE(language.toStdString());
        Harness s;
        s.h.changePreferences([&](AppPreferences &preferences) { preferences.language = language; });
        s.coordinator.applyPreferences();
        ASSERT_TRUE(s.coordinator.createTag(u"Work"_qs, QColor(u"#3B85ED"_qs))); // the Tags pane has a row
        SettingsWindowController &controller = s.open(SettingsSection::general);
        QWidget &window = controller.window();
        SettingsView &view = controller.view();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        QAccessibleInterface *sidebar = QAccessible::queryAccessibleInterface(&view.sidebar());
        EXPECT_EQ(sidebar->text(QAccessible::Name), localized(QStringLiteral("Settings sections")));
        QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(&window);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->role(), QAccessible::Window);
        EXPECT_EQ(frame->text(QAccessible::Name), window.windowTitle());

        for (const SettingsSection section : SettingsSection::allCases) {
            SCOPED_TRACE(SettingsSectionInfo::title(section).toStdString());
            view.sidebar().setCurrentRow(int(section));
            QCoreApplication::processEvents();
            EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name),
                SettingsSectionInfo::headerTitle(section));
            QWidget *pane = view.scrollArea() ? view.scrollArea()->widget() : view.pane();
            ASSERT_TRUE(pane);
            if (section == SettingsSection::tags) { // rows made again while the pane is shown
                ASSERT_TRUE(s.coordinator.createTag(u"Home"_qs, QColor(u"#ED2626"_qs)));
                QCoreApplication::processEvents();
                EXPECT_EQ(pane->findChildren<QToolButton *>().size(), 2);
            }

            const QList<QWidget *> visited = tabWalk(view.sidebar());
            EXPECT_FALSE(visited.isEmpty());
            for (QWidget *control : pane->findChildren<QWidget *>()) {
                if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(&window) && control->isEnabled()) {
                    EXPECT_TRUE(visited.contains(control)) << "Tab never reaches " << describe(control).toStdString();
                }
            }
            // Tab goes as the eye reads: down the pane, and left to right along a row.
            QPoint previous(-1, -1);
            for (QWidget *control : visited) {
                if (!pane->isAncestorOf(control))
                    continue;
                const QPoint at = control->mapTo(pane, control->rect().center());
                const bool sameLine = std::abs(at.y() - previous.y()) <= control->height() / 2;
                EXPECT_TRUE(sameLine ? at.x() > previous.x() : at.y() > previous.y())
                    << describe(control).toStdString() << " comes before what is above or left of it";
                previous = at;
            }
            for (QWidget *control : visited) {
                const std::string trace = describe(control).toStdString();
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
                ASSERT_TRUE(face) << trace;
                EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty()) << trace;
                EXPECT_TRUE(announced(face->role())) << trace << " role " << int(face->role());
                // The focus shows: the control looks otherwise with it than without it.
                control->setFocus(Qt::TabFocusReason);
                const QImage focused = control->grab().toImage();
                view.sidebar().setFocus(Qt::TabFocusReason);
                EXPECT_NE(control->grab().toImage(), focused) << trace << " shows no focus";
            }

            // A row's description line describes its controls; a picker is named by its row's title and its
            // entry is its value.
            for (const SettingsRow *row : pane->findChildren<SettingsRow *>()) {
                for (QWidget *control : row->findChildren<QWidget *>()) {
                    if (!(control->focusPolicy() & Qt::TabFocus))
                        continue;
                    const std::string trace = describe(control).toStdString();
                    if (row->descriptionLabel()) {
                        EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description),
                            row->descriptionLabel()->text())
                            << trace;
                    }
                    if (auto *combo = qobject_cast<QComboBox *>(control)) {
                        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(combo);
                        EXPECT_EQ(face->role(), QAccessible::ComboBox) << trace;
                        EXPECT_EQ(face->text(QAccessible::Name), row->titleLabel().text()) << trace;
                        EXPECT_EQ(face->text(QAccessible::Value), combo->currentText()) << trace;
                    }
                }
            }
        }

        // The two pickers the sighted user knows by their labels.
        view.sidebar().setCurrentRow(int(SettingsSection::general));
        QCoreApplication::processEvents();
        QStringList comboNames;
        for (QComboBox *combo : view.pane()->findChildren<QComboBox *>())
            comboNames.append(QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Name));
        EXPECT_TRUE(comboNames.contains(localized(QStringLiteral("Language")))) << comboNames.join(u", ").toStdString();
        view.sidebar().setCurrentRow(int(SettingsSection::history));
        QCoreApplication::processEvents();
        comboNames.clear();
        for (QComboBox *combo : view.pane()->findChildren<QComboBox *>())
            comboNames.append(QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Name));
        EXPECT_TRUE(comboNames.contains(localized(QStringLiteral("Double-click action"))))
            << comboNames.join(u", ").toStdString();

        // The settings' dialogs, one at a time: each is a dialog named by its title, no window shown is a bare filler,
        // and Tab reaches controls that are named, have a role and show their focus.
        const auto walkDialog = [&](QDialog &dialog) {
            const std::string name = describe(&dialog).toStdString();
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&dialog);
            EXPECT_EQ(face->role(), QAccessible::Dialog) << name;
            EXPECT_EQ(face->text(QAccessible::Name), dialog.windowTitle()) << name;
            // Every control is named, also one Tab passes by (a field's clear button).
            const QStringList nameless = namelessControls(face);
            EXPECT_TRUE(nameless.isEmpty()) << name << ": " << nameless.join(u", ").toStdString();
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->isVisible()) {
                    EXPECT_TRUE(announced(QAccessible::queryAccessibleInterface(top)->role()))
                        << describe(top).toStdString();
                }
            }
            dialog.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)) << name;
            QWidget *start = dialog.focusWidget();
            ASSERT_TRUE(start) << name;
            QList<QWidget *> visited = tabWalk(*start);
            visited.prepend(start);
            EXPECT_GE(visited.size(), 3) << name;
            for (QWidget *control : visited) {
                const std::string trace = describe(control).toStdString();
                EXPECT_TRUE(dialog.isAncestorOf(control)) << trace;
                QAccessibleInterface *controlFace = QAccessible::queryAccessibleInterface(control);
                EXPECT_FALSE(controlFace->text(QAccessible::Name).trimmed().isEmpty()) << trace;
                EXPECT_TRUE(announced(controlFace->role())) << trace;
                control->setFocus(Qt::TabFocusReason);
                const QImage focused = control->grab().toImage();
                (control == visited.last() ? visited.first() : visited.last())->setFocus(Qt::TabFocusReason);
                EXPECT_NE(control->grab().toImage(), focused) << trace << " shows no focus";
            }
        };
        QDialog *tagSheet = TagDialogSheet::shared().presentTagDialog(
            &window, std::nullopt, [](const QString &, const QColor &) -> std::optional<QString> { return {}; });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tagSheet));
        walkDialog(*tagSheet);
        tagSheet->close();
        ApplicationChooserDialog chooser({}, {}, &window);
        chooser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&chooser.filterField())->text(QAccessible::Name),
            localized(QStringLiteral("Search applications")));
        // With a search typed, the field's clear button shows; it tells what it does.
        chooser.filterField().setText(u"x"_qs);
        const QList<QToolButton *> fieldButtons = chooser.filterField().findChildren<QToolButton *>();
        ASSERT_EQ(fieldButtons.size(), 1);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(fieldButtons.first())->text(QAccessible::Name),
            localized(QStringLiteral("Clear search")));
        walkDialog(chooser);
        chooser.close();
        window.close();
        setCurrentInterfaceLanguage(QStringLiteral("en"));
    }
}

// What a screen reader tells of the panes' particular controls: the theme tiles are radio buttons, the chosen one
// checked; a retention slider's step is its value, with the period as the value's text, and a value set through it
// is kept; each Sounds switch tells when its sound plays. In English and German.
TEST(SettingsAccessibility, ThemeTilesAreRadioButtonsSlidersGiveTheirValueAndSoundSwitchesAreDescribed)
{
    const struct
    {
        const char *language;
        QString dark;
        QString copySound;
    } cases[] = {
        {"en", u"Dark"_qs, u"Plays a sound when an item is copied."_qs},
        {"de", u"Dunkel"_qs, u"Spielt einen Ton ab, wenn ein Objekt kopiert wird."_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        Harness s;
        s.h.changePreferences([&](AppPreferences &preferences) {
            preferences.language = QString::fromLatin1(c.language);
            preferences.appearance = AppAppearance::system;
        });
        s.coordinator.applyPreferences();
        SettingsWindowController &controller = s.open(SettingsSection::general);
        controller.window().show();
        SettingsView &view = controller.view();

        // The theme: one radio button per tile, the chosen one checked; choosing another moves the check.
        const auto tiles = [&] {
            QStringList read;
            for (AppearancePickerOption *option : view.pane()->findChildren<AppearancePickerOption *>()) {
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(option);
                EXPECT_EQ(face->role(), QAccessible::RadioButton) << option->appearance().rawValue().toStdString();
                EXPECT_TRUE(face->state().checkable);
                read.append(face->text(QAccessible::Name) + (face->state().checked ? u" *"_qs : QString()));
            }
            return read;
        };
        ASSERT_EQ(tiles().size(), 3);
        EXPECT_EQ(tiles().filter(u" *"_qs).size(), 1);
        for (AppearancePickerOption *option : view.pane()->findChildren<AppearancePickerOption *>()) {
            if (option->appearance() == AppAppearance::dark)
                QAccessible::queryAccessibleInterface(option)->actionInterface()->doAction(
                    QAccessibleActionInterface::pressAction());
        }
        EXPECT_EQ(s.h.model.preferences().appearance, AppAppearance::dark);
        EXPECT_EQ(tiles().filter(u" *"_qs), QStringList({c.dark + u" *"_qs}));

        // The retention sliders: the step as the value, its period as the value's text; a value set is kept.
        view.sidebar().setCurrentRow(int(SettingsSection::storage));
        QCoreApplication::processEvents();
        const QList<RetentionSlider *> sliders = view.pane()->findChildren<RetentionSlider *>();
        ASSERT_FALSE(sliders.isEmpty());
        for (RetentionSlider *slider : sliders) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(slider);
            EXPECT_EQ(face->role(), QAccessible::Slider);
            QAccessibleValueInterface *value = face->valueInterface();
            ASSERT_TRUE(value);
            EXPECT_EQ(value->minimumValue().toInt(), 0);
            EXPECT_EQ(value->maximumValue().toInt(), RetentionPeriod::stepCount - 1);
            EXPECT_EQ(value->currentValue().toInt(), slider->stepIndex());
            EXPECT_EQ(face->text(QAccessible::Value), RetentionPeriod::steps().at(slider->stepIndex()).label);
        }
        QAccessibleInterface *first = QAccessible::queryAccessibleInterface(sliders.first());
        first->valueInterface()->setCurrentValue(3);
        EXPECT_EQ(first->valueInterface()->currentValue().toInt(), 3);
        EXPECT_EQ(first->text(QAccessible::Value), RetentionPeriod::steps().at(3).label);
        const AppPreferences kept = s.h.model.preferences();
        const QList<qint64> periods
            = {kept.textRetentionDays, kept.imageRetentionDays, kept.fileRetentionDays, kept.retentionDays};
        EXPECT_TRUE(periods.contains(RetentionPeriod::steps().at(3).days));

        // The Sounds switches: each tells when its sound plays.
        view.sidebar().setCurrentRow(int(SettingsSection::sounds));
        QCoreApplication::processEvents();
        const QList<ToggleSwitch *> switches = view.pane()->findChildren<ToggleSwitch *>();
        ASSERT_EQ(switches.size(), qsizetype(SoundEffect::allCases.size()));
        QStringList descriptions;
        for (ToggleSwitch *toggle : switches)
            descriptions.append(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Description));
        EXPECT_EQ(descriptions.first(), c.copySound);
        EXPECT_FALSE(descriptions.contains(QString())) << descriptions.join(u" | "_qs).toStdString();
        EXPECT_EQ(QSet<QString>(descriptions.begin(), descriptions.end()).size(), descriptions.size());
        controller.window().close();
        setCurrentInterfaceLanguage(QStringLiteral("en"));
    }
}

// The keyboard alone: Tab to a switch, Space turns it; Escape while a recorder records ends the recording and leaves
// the window open; Escape, or Ctrl+W, then closes the window, which saves the change.
TEST(SettingsAccessibility, ASwitchTurnedWithSpaceIsSavedWhenEscapeOrCtrlWClosesTheWindow)
{
    for (const QKeyCombination close :
        {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        Harness s;
        s.h.storeOnboardedPreferences();
        s.coordinator.start();
        SettingsWindowController &controller = s.open(SettingsSection::general);
        QWidget &window = controller.window();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(waitUntil([&] { return controller.view().sidebar().hasFocus(); }));
        const bool before = s.h.model.preferences().showMainWindowAtStartup;

        // The second switch of General: "Show history window at startup".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *toggle = qobject_cast<ToggleSwitch *>(QApplication::focusWidget());
        ASSERT_TRUE(toggle);
        QTest::keyClick(toggle, Qt::Key_Space);
        EXPECT_EQ(s.h.model.preferences().showMainWindowAtStartup, !before);

        controller.view().sidebar().setCurrentRow(int(SettingsSection::shortcuts));
        QCoreApplication::processEvents();
        auto *recorder = controller.view().pane()->findChild<ShortcutRecorder *>();
        ASSERT_TRUE(recorder);
        recorder->setFocus(Qt::TabFocusReason);
        QTest::keyClick(recorder, Qt::Key_Space);
        ASSERT_TRUE(recorder->isRecording());
        QTest::keyClick(recorder, Qt::Key_Escape);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_TRUE(window.isVisible());

        QTest::keyClick(recorder, close.key(), close.keyboardModifiers());
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(s.h.preferencesStore.load().showMainWindowAtStartup, !before);
    }
}
