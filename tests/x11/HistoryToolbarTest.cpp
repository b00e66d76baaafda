// The history window's search and toolbar in the real program on this display: typing "ima" offers the image
// type, Return makes it a chip and the list holds only images; Backspace takes the chip away again; the sort menu
// changes the stored sort. Pictures of the toolbar with its chips and its suggestions, light and dark, go to the
// screenshot folder. The window is also used with the keys alone, without any pointer event: a search, the list's
// keys after Down, the item's menu by the Menu key and the pin by Shift+Tab and Space.

#include "PreferencesStore.h"
#include "SQLiteHistoryStore.h"

#include "DesktopQueries.h"
#include "HistoryWindowPreferences.h"
#include "HistoryWindowSession.h"
#include "KeyboardTestSupport.h"
#include "RunningVarnisto.h"
#include "TestSupport.h"
#include "Xclip.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString title = QStringLiteral("Clipboard History");

QByteArray png(const QColor &color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    return encodedImage(image);
}

bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), u"60"_qs, keys}) == 0;
}

// What the clipboard offers now.
QStringList clipboardTargets()
{
    const auto targets = xclipPaste(QStringLiteral("TARGETS"));
    return targets ? QString::fromUtf8(*targets).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

// Copies the selected item (Ctrl+C with an empty search) and answers whether the clipboard then holds an image.
std::optional<bool> copiedSelectionIsImage(const QByteArray &before)
{
    if (!key(QStringLiteral("ctrl+c")))
        return std::nullopt;
    bool changed = waitUntil(
        [&] {
            const auto text = xclipPaste();
            return clipboardTargets().contains(u"image/png"_qs) || (text && *text != before);
        },
        5000);
    if (!changed)
        return std::nullopt;
    return clipboardTargets().contains(u"image/png"_qs);
}

// The stored items, newest first.
QList<ClipboardItem> storedItems()
{
    SQLiteHistoryStore store(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnisto2"));
    const auto items = store.loadRecentItems(50);
    return items ? *items : QList<ClipboardItem>();
}

std::optional<ClipboardItem> storedItemWithText(const QString &text)
{
    for (const ClipboardItem &item : storedItems()) {
        if (item.text == text)
            return item;
    }
    return std::nullopt;
}

// A click at the point (on the sort button), and the menu it opens drawn over the list: `shown` is what the list's area
// shows then.
void clickOpenTheMenu(const QPoint &point, const QRect &listArea, QImage &shown)
{
    shown = stillScreenArea(listArea);
    ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                  QStringLiteral("click"), QStringLiteral("1")}),
        0);
    shown = stillScreenArea(listArea, shown); // the menu open over the list
    EXPECT_FALSE(shown.isNull());
}

} // namespace

TEST(HistoryToolbar, SearchesByTypeWithAChipAndSortsFromTheMenu)
{
    Receiver receiver;
    for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        const QString suffix = appearance == AppAppearance::light ? u"light"_qs : u"dark"_qs;
        SCOPED_TRACE(suffix.toStdString());
        storeHistoryWindowPreferences(
            appearance, [](AppPreferences &p) { p.historySortOption = QStringLiteral("Last Copy Time"); });
        RunningVarnisto varnisto;
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with")));
        std::vector<std::unique_ptr<XclipCopy>> owners;
        if (appearance == AppAppearance::light) {
            // Two images, then two texts: the newest item is a text.
            owners.push_back(std::make_unique<XclipCopy>(png(Qt::red), QStringLiteral("image/png")));
            ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured image item"), 1));
            owners.push_back(std::make_unique<XclipCopy>(png(Qt::blue), QStringLiteral("image/png")));
            ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured image item"), 2));
            owners.push_back(std::make_unique<XclipCopy>(QByteArray("imaginary numbers")));
            ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1));
            owners.push_back(std::make_unique<XclipCopy>(QByteArray("latest words")));
            ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 2));
        }

        ASSERT_TRUE(bringToFront(receiver));
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}), 0);
        std::optional<QString> window;
        ASSERT_TRUE(waitUntil([&] { return (window = visibleWindowNamed(title)).has_value(); }, 5000));
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
        const QRect frame = windowGeometry(*window).value_or(QRect());
        ASSERT_FALSE(frame.isEmpty());
        const QRect toolbarArea(frame.x(), frame.y(), frame.width(), 60);
        const QRect suggestionsArea(frame.x(), frame.y(), frame.width(), 300);
        const QRect listArea = historyListArea(frame);
        QImage shown = stillScreenArea(listArea);

        // Typing offers the image type under the field.
        ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), u"ima"_qs}), 0);
        shown = stillScreenArea(listArea, shown); // the suggestions over the list
        EXPECT_FALSE(shown.isNull());
        saveScreenshot(suggestionsArea, u"history-toolbar-suggestions-"_qs + suffix + u".png"_qs);
        // Return takes the highlighted suggestion: a chip, and only images in the list.
        ASSERT_TRUE(key(QStringLiteral("Return")));
        EXPECT_FALSE(stillScreenArea(listArea, shown).isNull()); // the suggestions gone, the list of images
        saveScreenshot(toolbarArea, u"history-toolbar-chips-"_qs + suffix + u".png"_qs);
        const QByteArray before = xclipPaste().value_or(QByteArray());
        EXPECT_EQ(copiedSelectionIsImage(before), std::optional(true));
        ASSERT_TRUE(key(QStringLiteral("Down")));
        EXPECT_EQ(copiedSelectionIsImage(QByteArray()), std::optional(true));

        // Backspace selects the chip, a second removes it: the texts are back. The copies put the images first;
        // the newest text follows them.
        if (appearance == AppAppearance::light) {
            ASSERT_TRUE(key(QStringLiteral("ctrl+f"))); // back into the search text
            shown = stillScreenArea(listArea);
            ASSERT_TRUE(key(QStringLiteral("BackSpace")));
            ASSERT_TRUE(key(QStringLiteral("BackSpace")));
            shown = stillScreenArea(listArea, shown); // the texts back in the list
            EXPECT_FALSE(shown.isNull());
            ASSERT_TRUE(key(QStringLiteral("Down")));
            ASSERT_TRUE(key(QStringLiteral("Down")));
            ASSERT_TRUE(key(QStringLiteral("ctrl+c")));
            EXPECT_TRUE(waitUntil([&] { return xclipPaste() == QByteArray("latest words"); }, 5000))
                << xclipPaste().value_or(QByteArray()).toStdString();

            // The sort menu: its button stands fourth from the right end of the toolbar.
            const QPoint sortButton(frame.right() - 1 - 10 - 3 * 34 - 14, frame.y() + 27);
            ASSERT_NO_FATAL_FAILURE(clickOpenTheMenu(sortButton, listArea, shown));
            ASSERT_TRUE(key(QStringLiteral("Down"))); // Sort By
            ASSERT_TRUE(key(QStringLiteral("Right"))); // Last Copy Time
            ASSERT_TRUE(key(QStringLiteral("Down"))); // First Copy Time
            ASSERT_TRUE(key(QStringLiteral("Return")));
            EXPECT_TRUE(waitUntil(
                [&] {
                    return PreferencesStore(varnistoSettingsFile()).load().historySortOption == u"First Copy Time"_qs;
                },
                5000))
                << PreferencesStore(varnistoSettingsFile()).load().historySortOption.toStdString();

            // The menu closed by a click on the list, the pointer then moving over the list: the button is drawn
            // as it was before the menu opened, not pressed.
            const QPoint list(frame.x() + 100, frame.y() + 300);
            const QRect buttonArea(sortButton - frame.topLeft() - QPoint(18, 16), QSize(36, 32));
            const auto buttonPicture = [&](const QString &name) {
                saveScreenshot(toolbarArea, name);
                return QImage(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/') + name).copy(buttonArea);
            };
            const QRect buttonOnScreen(sortButton - QPoint(18, 16), QSize(36, 32));
            const QImage underPointer = stillScreenArea(buttonOnScreen);
            ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QString::number(list.x()), QString::number(list.y())}), 0);
            // The pointer has left the button: drawn without its hover, if it showed one.
            waitUntil([&] { return screenPicture(buttonOnScreen) != underPointer; }, 2000);
            EXPECT_FALSE(stillScreenArea(buttonOnScreen).isNull());
            const QImage closed = buttonPicture(u"history-toolbar-sort-closed.png"_qs);
            ASSERT_NO_FATAL_FAILURE(clickOpenTheMenu(sortButton, listArea, shown));
            // Its symbols in the text colour of the appearance.
            saveScreenshot(
                QRect(frame.x(), frame.y(), frame.width(), 260), u"history-sort-menu-"_qs + suffix + u".png"_qs);
            ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QString::number(list.x()), QString::number(list.y()),
                          QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove_relative"),
                          QStringLiteral("--"), QStringLiteral("5"), QStringLiteral("5")}),
                0);
            EXPECT_FALSE(stillScreenArea(listArea, shown).isNull()); // the menu closed
            EXPECT_FALSE(stillScreenArea(buttonOnScreen).isNull()); // the button as it stays
            EXPECT_TRUE(buttonPicture(u"history-toolbar-sort-after-menu.png"_qs) == closed);
        } else {
            // The sort menu on dark, its symbols in the light text colour.
            const QPoint sortButton(frame.right() - 1 - 10 - 3 * 34 - 14, frame.y() + 27);
            ASSERT_NO_FATAL_FAILURE(clickOpenTheMenu(sortButton, listArea, shown));
            ASSERT_TRUE(key(QStringLiteral("Down")));
            ASSERT_TRUE(key(QStringLiteral("Down")));
            ASSERT_TRUE(key(QStringLiteral("Right"))); // Filter By, with the kinds' symbols
            EXPECT_FALSE(stillScreenArea(listArea, shown).isNull());
            saveScreenshot(
                QRect(frame.x(), frame.y(), frame.width() + 240, 360), u"history-sort-menu-"_qs + suffix + u".png"_qs);
            ASSERT_TRUE(key(QStringLiteral("Escape")));
            ASSERT_TRUE(key(QStringLiteral("Escape")));
        }
        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished());
    }
}

// The keys alone, sent through the X server, with no pointer event: three copies, the hot key, a search, Down into the
// list, Space for the preview and Escape, Ctrl+Backspace deletes the item Down chose, the Menu key opens the menu of
// the item now selected (its Favorite entry stars it), and Shift+Tab from the list reaches the pin, which Space
// presses. Pictures of the pin with the focus, light and dark.
TEST(HistoryToolbar, TheWindowWorksWithTheKeysAlone)
{
    Receiver receiver;
    for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        const QString suffix = appearance == AppAppearance::light ? u"light"_qs : u"dark"_qs;
        SCOPED_TRACE(suffix.toStdString());
        storeHistoryWindowPreferences(appearance, [](AppPreferences &p) { p.hideOnFocusLoss = true; });
        RunningVarnisto varnisto;
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with")));
        std::vector<std::unique_ptr<XclipCopy>> owners;
        const QStringList copies {u"banana bread"_qs, u"applebanana"_qs, u"apple pie %1"_qs.arg(suffix)};
        for (const QString &text : copies) {
            if (storedItemWithText(text))
                continue; // kept from the light run
            owners.push_back(std::make_unique<XclipCopy>(text.toUtf8()));
            ASSERT_TRUE(waitUntil([&] { return storedItemWithText(text).has_value(); }, 10000)) << text.toStdString();
        }

        const auto window = openHistoryWindow(varnisto, receiver);
        ASSERT_TRUE(window);
        const QRect frame = windowGeometry(*window).value_or(QRect());
        ASSERT_FALSE(frame.isEmpty());
        const QRect listArea = historyListArea(frame);
        const QRect menus(listArea.topLeft(), QSize(listArea.width() + 400, 1080 - listArea.y()));
        const QRect toolbarArea(frame.x(), frame.y(), frame.width(), 60);

        // A search with two results; Down takes the second and the keys into the list, where Space previews it.
        const QString target = appearance == AppAppearance::light ? u"applebanana"_qs : u"banana bread"_qs;
        ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
                      appearance == AppAppearance::light ? u"apple"_qs : u"banana"_qs}),
            0);
        ASSERT_TRUE(key(QStringLiteral("Down")));
        ASSERT_TRUE(key(QStringLiteral("space")));
        ASSERT_TRUE(waitUntil([] { return visibleWindowNamed(QStringLiteral("Text")).has_value(); }));
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        ASSERT_TRUE(waitUntil([] { return !visibleWindowNamed(QStringLiteral("Text")); }));
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
        ASSERT_TRUE(visibleWindowNamed(title));

        // Ctrl+Backspace deletes the item from the store; the search stays.
        QImage shown = stillScreenArea(listArea);
        ASSERT_TRUE(key(QStringLiteral("ctrl+BackSpace")));
        ASSERT_TRUE(waitUntil([&] { return !storedItemWithText(target); }, 10000));
        for (const QString &text : copies)
            EXPECT_EQ(storedItemWithText(text).has_value(), text != target) << text.toStdString();
        shown = stillScreenArea(listArea, shown); // the row gone

        // The Menu key opens the menu of the one result left, selected, whose Favorite entry stars it.
        const QString remaining = appearance == AppAppearance::light ? copies.at(2) : copies.at(1);
        ASSERT_TRUE(storedItemWithText(remaining)) << remaining.toStdString();
        shown = stillScreenArea(menus);
        ASSERT_TRUE(key(QStringLiteral("Menu")));
        shown = stillScreenArea(menus, shown); // the menu open
        ASSERT_FALSE(shown.isNull());
        saveScreenshot(frame, u"history-keyboard-item-menu-"_qs + suffix + u".png"_qs);
        QStringList downs {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")};
        for (int n = 0; n < 6; ++n) // the entries before Favorite in a text item's menu
            downs.append(QStringLiteral("Down"));
        ASSERT_EQ(xdotool(downs), 0);
        ASSERT_TRUE(key(QStringLiteral("Return")));
        EXPECT_TRUE(waitUntil([&] {
            const auto item = storedItemWithText(remaining);
            return item && item->isFavorite;
        }));

        // Shift+Tab from the list: the pin, drawn with the focus; Space pins the window.
        shown = stillScreenArea(toolbarArea);
        ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
        EXPECT_FALSE(stillScreenArea(toolbarArea, shown).isNull()); // the focus frame drawn
        saveScreenshot(toolbarArea, u"history-keyboard-pin-focus-"_qs + suffix + u".png"_qs);
        ASSERT_TRUE(key(QStringLiteral("space")));
        EXPECT_TRUE(waitUntil([] { return !PreferencesStore(varnistoSettingsFile()).load().hideOnFocusLoss; }, 5000));
        EXPECT_TRUE(visibleWindowNamed(title));

        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished());
        EXPECT_TRUE(varnisto.exitedWith(0)) << varnisto.log().right(2000).toStdString();
    }
}
