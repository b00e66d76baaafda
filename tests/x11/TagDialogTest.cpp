// The tag dialog on a real display, creating and editing, in light and dark. Each run leaves its pictures in the
// screenshots folder.

#include "InterfaceLooks.h"
#include "Localization.h"
#include "NewTagDialog.h"
#include "SettingsLook.h"
#include "StyleAppearanceApplier.h"
#include "TestSupport.h"

#include "KeyboardTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(TagDialog, ShowsNameAndColoursInLightAndDark)
{
    QDir().mkpath(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    const QDir folder(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    StyleAppearanceApplier appearance;
    for (const AppAppearance mode : {AppAppearance::light, AppAppearance::dark}) {
        appearance.apply(mode);
        const QString suffix = mode == AppAppearance::light ? u"light"_qs : u"dark"_qs;

        NewTagDialog edit(Tag {3, u"Recipes"_qs, u"#E5484D"_qs});
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        ASSERT_FALSE(stillPicture([&] { return edit.grab().toImage(); }).isNull()); // laid out and drawn
        EXPECT_EQ(edit.selectedColorIndex(), 6);
        EXPECT_TRUE(edit.grab().save(folder.filePath(u"tag-dialog-edit-"_qs + suffix + u".png"_qs)));

        NewTagDialog create;
        create.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&create));
        QTest::keyClicks(&create.inputField(), u"Work"_qs);
        create.showError(u"A tag with this name already exists."_qs);
        ASSERT_FALSE(stillPicture([&] { return create.grab().toImage(); }).isNull()); // the error drawn
        EXPECT_TRUE(create.grab().save(folder.filePath(u"tag-dialog-refused-"_qs + suffix + u".png"_qs)));
    }
    appearance.apply(AppAppearance::system);
}

// The colour dots from the keyboard on a real display: Tab into them, Right to the next; the focused dot wears the
// focus ring, in light and dark and in German and Japanese.
TEST(TagDialog, TheFocusedColourDotShowsItsRing)
{
    const QDir folder(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    QDir().mkpath(folder.path());
    StyleAppearanceApplier appearance;
    for (const InterfaceLook &look : interfaceLooks) {
        SCOPED_TRACE(look.name.toStdString());
        applyInterfaceLook(appearance, look);
        QDialog *sheet = TagDialogSheet::shared().presentTagDialog(
            nullptr, std::nullopt, [](const QString &, const QColor &) -> std::optional<QString> { return {}; });
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        auto *dialog = sheet->findChild<NewTagDialog *>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(waitUntil([&] { return dialog->inputField().hasFocus(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        ASSERT_EQ(QApplication::focusWidget(), dialog->colorButtons().at(1));
        const QImage picture = stillPicture([&] { return sheet->grab().toImage(); });
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(folder.filePath(u"tag-dialog-focused-dot-"_qs + look.name + u".png"_qs)));
        // The ring is the accent colour, around the second dot and not the first.
        const auto ringed = [&](int index) {
            QWidget *dot = dialog->colorButtons().at(index);
            const QImage image = dot->grab().toImage();
            const QColor edge = image.pixelColor(image.width() / 2, 1 * int(image.devicePixelRatio()));
            return edge.blue() > 150 && edge.red() < 120;
        };
        EXPECT_TRUE(ringed(1));
        EXPECT_FALSE(ringed(0));
        sheet->close();
    }
    setCurrentInterfaceLanguage(u"en"_qs);
    appearance.apply(AppAppearance::system);
}

// Return from the keyboard (keys through XTEST, no pointer) creates the tag once, from the name field and from a
// colour, which it chooses; the Create button with the keyboard focus wears the focus ring over its default look.
// Pictures of the dialog with the focused button, light and dark, go to the screenshots folder.
TEST(TagDialog, ReturnFromTheKeyboardCreatesTheTagOnce)
{
    const QDir folder(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    QDir().mkpath(folder.path());
    StyleAppearanceApplier appearance;
    const struct
    {
        const char *control;
        QStringList keys; // after the name
        int color;
        AppAppearance mode;
    } cases[] = {{"name field", {}, 0, AppAppearance::light},
        {"colour", {u"Tab"_qs, u"Right"_qs, u"Right"_qs}, 2, AppAppearance::dark},
        {"create button", {u"Tab"_qs, u"Tab"_qs, u"Tab"_qs}, 0, AppAppearance::light},
        {"create button", {u"Tab"_qs, u"Tab"_qs, u"Tab"_qs}, 0, AppAppearance::dark}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        appearance.apply(c.mode);
        QStringList created;
        QList<QColor> colors;
        QDialog *sheet = TagDialogSheet::shared().presentTagDialog(
            nullptr, std::nullopt, [&](const QString &name, const QColor &color) -> std::optional<QString> {
                created.append(name);
                colors.append(color);
                return std::nullopt;
            });
        QPointer<QDialog> watched(sheet);
        ASSERT_TRUE(bringToFront(*sheet));
        auto *dialog = sheet->findChild<NewTagDialog *>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(waitUntil([&] { return dialog->inputField().hasFocus(); }));
        ASSERT_EQ(xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u"Errands"_qs}), 0);
        ASSERT_TRUE(waitUntil([&] { return dialog->inputField().text() == u"Errands"_qs; }))
            << dialog->inputField().text().toStdString();
        const QImage unfocused = stillPicture([&] { return dialog->createButton().grab().toImage(); });
        for (const QString &key : c.keys)
            ASSERT_EQ(xdotool({u"key"_qs, key}), 0);
        if (std::string(c.control) == "create button") {
            ASSERT_TRUE(waitUntil([&] { return dialog->createButton().hasFocus(); }));
            const QImage focused = stillPicture([&] { return dialog->createButton().grab().toImage(); });
            EXPECT_NE(focused, unfocused) << "the default button looks the same with the focus";
            const QString look = c.mode == AppAppearance::light ? u"light"_qs : u"dark"_qs;
            EXPECT_TRUE(stillPicture([&] {
                return sheet->grab().toImage();
            }).save(folder.filePath(u"tag-dialog-create-focused-"_qs + look + u".png"_qs)));
        }
        ASSERT_EQ(xdotool({u"key"_qs, u"Return"_qs}), 0);
        ASSERT_TRUE(waitUntil([&] { return !watched || !watched->isVisible(); }));
        // A second confirmation would come from what the keystroke has left to deliver (its release, events it
        // posted) while the sheet is there: every event of it read from the server and handled, and the sheet gone.
        QGuiApplication::sync();
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !watched;
        }));
        EXPECT_EQ(created, QStringList({u"Errands"_qs}));
        EXPECT_EQ(colors.value(0), NewTagDialog::tagColors().at(size_t(c.color)));
        delete watched;
    }
    appearance.apply(AppAppearance::system);
}
