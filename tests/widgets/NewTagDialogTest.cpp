#include "NewTagDialog.h"
#include "ColorText.h"
#include "SettingsLook.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The sheet shown and active, the keys in its dialog's name field: the dialog, in `dialog`.
void activateSheet(QDialog *sheet, NewTagDialog *&dialog)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    dialog = sheet->findChild<NewTagDialog *>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->inputField().hasFocus(); }));
}

} // namespace

TEST(NewTagDialog, PreselectsTheNearestPaletteColour)
{
    EXPECT_EQ(NewTagDialog::tagColors().at(0).name().toUpper(), u"#3B85ED"_qs);
    const QList<std::pair<QString, int>> cases
        = {{u"#3B85ED"_qs, 0}, {u"#ED2626"_qs, 6}, {u"#000000"_qs, 3}, {u"not a colour"_qs, 0}};
    for (const auto &[color, index] : cases)
        EXPECT_EQ(NewTagDialog(Tag {1, u"Work"_qs, color}).selectedColorIndex(), index) << color.toStdString();
    // Halfway between two colours: the lower index.
    const QColor a = NewTagDialog::tagColors().at(2);
    const QColor b = NewTagDialog::tagColors().at(3);
    const QColor middle
        = QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2, (a.blueF() + b.blueF()) / 2);
    EXPECT_LE(NewTagDialog::nearestTagColorIndex(middle), 3);
}

// Stored colours exactly as far from palette colour 0 (0.23, 0.52, 0.93) as from colour 8 (0.60, 0.29, 0.91), which
// the tag's 16-bit channels and floating-point components used to tip towards 8. Of equal distances the lower
// index wins.
TEST(NewTagDialog, AnExactTiePreselectsTheLowerIndex)
{
    const auto squaredDistance = [](const QColor &color, const int(&hundredths)[3]) {
        // In units of 1/25500 per component, whole numbers: palette hundredths times 255, 8-bit channels times 100.
        const int channels[3] = {color.red(), color.green(), color.blue()};
        qint64 sum = 0;
        for (int c = 0; c < 3; ++c) {
            const qint64 difference = qint64(hundredths[c]) * 255 - qint64(channels[c]) * 100;
            sum += difference * difference;
        }
        return sum;
    };
    for (const QString &text : {u"#230070"_qs, u"#686D87"_qs, u"#9EC1A8"_qs, u"#C5FCD3"_qs}) {
        const QColor color = *tagColorFromHexString(text);
        ASSERT_EQ(squaredDistance(color, {23, 52, 93}), squaredDistance(color, {60, 29, 91})) << text.toStdString();
        EXPECT_EQ(NewTagDialog::nearestTagColorIndex(color), 0) << text.toStdString();
        EXPECT_EQ(NewTagDialog(Tag {1, u"Work"_qs, text}).selectedColorIndex(), 0) << text.toStdString();
    }
}

TEST(NewTagDialog, HandsOverTheTrimmedNameAndTheChosenColour)
{
    NewTagDialog create;
    EXPECT_EQ(create.createButton().text(), u"Create"_qs);
    EXPECT_FALSE(create.createButton().isEnabled());
    QStringList created;
    create.onCreate = [&](const QString &name, const QColor &color) { created.append(name + u' ' + color.name()); };
    create.inputField().setText(u"   "_qs);
    EXPECT_FALSE(create.createButton().isEnabled());
    create.createTag(); // nothing for a blank name
    create.inputField().setText(u"  Recipes \n"_qs);
    EXPECT_TRUE(create.createButton().isEnabled());
    create.selectColor(6);
    EXPECT_TRUE(create.colorButtons().at(6)->isSelected());
    EXPECT_FALSE(create.colorButtons().at(0)->isSelected());
    create.createTag();
    EXPECT_EQ(created, QStringList({u"Recipes "_qs + NewTagDialog::tagColors().at(6).name()}));

    NewTagDialog edit(Tag {4, u"Work"_qs, u"#123456"_qs});
    EXPECT_EQ(edit.createButton().text(), u"Save"_qs);
    EXPECT_EQ(edit.inputField().text(), u"Work"_qs);
}

TEST(NewTagDialog, ASheetStaysOpenWithTheReasonWhenASaveIsRefused)
{
    QWidget window;
    window.show();
    QStringList saved;
    TagDialogSheet::shared().presentTagDialog(
        &window, std::nullopt, [&](const QString &name, const QColor &) -> std::optional<QString> {
            if (name.compare(u"work"_qs, Qt::CaseInsensitive) == 0)
                return u"A tag with this name already exists."_qs;
            saved.append(name);
            return std::nullopt;
        });
    auto *sheet = window.findChild<QDialog *>();
    ASSERT_TRUE(sheet);
    auto *dialog = sheet->findChild<NewTagDialog *>();
    ASSERT_TRUE(dialog);
    dialog->inputField().setText(u"WORK"_qs);
    dialog->createTag();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(dialog->errorLabel().isVisibleTo(dialog));
    dialog->inputField().setText(u"Home"_qs);
    EXPECT_FALSE(dialog->errorLabel().isVisibleTo(dialog)); // a new name clears it
    QPointer<QDialog> watched(sheet);
    dialog->createTag();
    EXPECT_EQ(saved, QStringList({u"Home"_qs}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched);
}

// The colours from the keyboard: Tab enters the row of swatches once, at the chosen one; the arrows (and Home, End)
// walk it without choosing; Space chooses the focused one without confirming the dialog; Tab leaves it, and Shift+Tab
// comes back to the swatch last reached. The focused swatch draws its ring.
TEST(NewTagDialog, TheColoursAreOneTabStopThatTheArrowsWalk)
{
    QDialog *sheet = TagDialogSheet::shared().presentTagDialog(nullptr, Tag {1, u"Work"_qs, u"#ED2626"_qs},
        [](const QString &, const QColor &) -> std::optional<QString> { return std::nullopt; });
    NewTagDialog *dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(activateSheet(sheet, dialog));
    const auto &swatches = dialog->colorButtons();
    const auto focused
        = [&] { return int(swatches.indexOf(qobject_cast<TagColorButton *>(QApplication::focusWidget()))); };
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    };

    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), 6) << "at the chosen colour";
    struct Step
    {
        int key;
        int focus;
        int selected;
    };
    const Step steps[] = {{Qt::Key_Right, 7, 6}, {Qt::Key_Down, 8, 6}, {Qt::Key_Right, 8, 6}, {Qt::Key_Space, 8, 8},
        {Qt::Key_Home, 0, 8}, {Qt::Key_Left, 0, 8}, {Qt::Key_Up, 0, 8}, {Qt::Key_Right, 1, 8}, {Qt::Key_Space, 1, 1},
        {Qt::Key_End, 8, 1}, {Qt::Key_Left, 7, 1}};
    for (const Step &step : steps) {
        press(step.key);
        EXPECT_EQ(focused(), step.focus) << step.key;
        EXPECT_EQ(dialog->selectedColorIndex(), step.selected) << step.key;
    }
    EXPECT_TRUE(sheet->isVisible()) << "Space on a swatch chooses it and does not confirm";
    for (int index = 0; index < swatches.size(); ++index)
        EXPECT_EQ(swatches.at(index)->isChecked(), index == 1) << index;
    EXPECT_EQ(swatches.at(1)->accessibleName(), u"Cyan"_qs);
    EXPECT_EQ(swatches.at(8)->accessibleName(), u"Purple"_qs);
    EXPECT_EQ(swatches.at(8)->accessibleDescription(), u"Tag color"_qs);
    // One of many: a screen reader hears radio buttons, the chosen one checked.
    for (const int index : {1, 7}) {
        QAccessibleInterface *swatch = QAccessible::queryAccessibleInterface(swatches.at(index));
        ASSERT_TRUE(swatch);
        EXPECT_EQ(swatch->role(), QAccessible::RadioButton);
        EXPECT_TRUE(swatch->state().checkable);
        EXPECT_EQ(bool(swatch->state().checked), index == 1) << index;
    }

    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &dialog->cancelButton());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), 7) << "the swatch last reached";
    const QImage ringed = swatches.at(7)->grab().toImage();
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &dialog->inputField());
    EXPECT_NE(swatches.at(7)->grab().toImage(), ringed) << "the ring goes with the focus";
    sheet->close();
}

// Return confirms the dialog once from whichever control has the keyboard: the name field, a swatch (which it
// chooses first) and the default button; on the focused Cancel button it cancels. The default button wears the focus
// ring only while it has the focus.
TEST(NewTagDialog, ReturnConfirmsOnceFromEveryControl)
{
    struct Case
    {
        const char *control;
        QList<int> keys; // after the name is typed
        int color;
        bool created;
    };
    const Case cases[] = {{"name field", {}, 0, true}, {"swatch", {Qt::Key_Tab, Qt::Key_Right, Qt::Key_Right}, 2, true},
        {"create button", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab}, 0, true},
        {"cancel button", {Qt::Key_Tab, Qt::Key_Tab}, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control);
        QStringList saved;
        QList<QColor> colors;
        QDialog *sheet = TagDialogSheet::shared().presentTagDialog(
            nullptr, std::nullopt, [&](const QString &name, const QColor &color) -> std::optional<QString> {
                saved.append(name);
                colors.append(color);
                return std::nullopt;
            });
        QPointer<QDialog> watched(sheet);
        NewTagDialog *dialog = nullptr;
        ASSERT_NO_FATAL_FAILURE(activateSheet(sheet, dialog));
        QTest::keyClicks(&dialog->inputField(), u"Errands"_qs);
        const QImage unfocused = dialog->createButton().grab().toImage();
        for (const int key : c.keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        if (QApplication::focusWidget() == &dialog->createButton()) {
            EXPECT_NE(dialog->createButton().grab().toImage(), unfocused) << "the focused default button looks so";
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(watched) << "closed";
        EXPECT_EQ(saved, c.created ? QStringList({u"Errands"_qs}) : QStringList());
        if (c.created) {
            EXPECT_EQ(colors.value(0), NewTagDialog::tagColors().at(size_t(c.color)));
        }
        delete watched;
    }
}
