// The right-click menu of a history item in the real program on this display: Favorite stars the item, a transform
// changes its text, Rename names it through its dialog, and Space opens the preview. Pictures of the menu and its
// Transform submenu, light and dark, go to the screenshot folder.

#include "ClipboardTextTransform.h"
#include "ItemCommandRegistry.h"
#include "SQLiteHistoryStore.h"

#include "DesktopQueries.h"
#include "HistoryWindowPreferences.h"
#include "HistoryWindowSession.h"
#include "KeyboardTestSupport.h"
#include "RunningVarnisto.h"
#include "Xclip.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString title = QStringLiteral("Clipboard History");

void storePreferences(AppAppearance appearance)
{
    storeHistoryWindowPreferences(
        appearance, [](AppPreferences &p) { p.openWindowStrategy = QStringLiteral("mouseCursor"); });
}

// The newest stored item.
std::optional<ClipboardItem> newestItem()
{
    SQLiteHistoryStore store(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnisto2"));
    if (const auto items = store.loadRecentItems(1); items && !items->isEmpty())
        return items->first();
    return std::nullopt;
}

bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), keys}) == 0;
}

// Down pressed n times in the open menu.
bool down(int n)
{
    QStringList arguments = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")};
    for (int i = 0; i < n; ++i)
        arguments.append(QStringLiteral("Down"));
    return xdotool(arguments) == 0;
}

struct Desktop
{
    std::optional<QString> openHistory(RunningVarnisto &varnisto) { return openHistoryWindow(varnisto, receiver); }

    Receiver receiver;
};

// A point of the list below its one row: the right-click there is for the selected item, the first, as one on the
// row itself would be, wherever the toolbar above ends.
QPoint firstRow(const QRect &window)
{
    return window.topLeft() + QPoint(window.width() / 3, window.height() / 2);
}

bool rightClick(const QPoint &point)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
               QStringLiteral("click"), QStringLiteral("3")})
        == 0;
}

// The entries before Transform, Rename and Favorite in the menu of a text item.
constexpr int favoriteEntry = 6;
constexpr int renameEntry = 7;
constexpr int transformEntry = 8;

int upperCasePosition()
{
    QList<ClipboardTextTransform> transforms;
    for (const ClipboardTextTransform::Value value : ClipboardTextTransform::allCases())
        transforms.append(value);
    ItemCommandRegistry::sortTransformsByTitle(transforms);
    return int(transforms.indexOf(ClipboardTextTransform(ClipboardTextTransform::upperCase)));
}

// Below the window's toolbar, and the screen to the right of it, where a menu and its submenu open.
QRect menuArea(const QRect &frame)
{
    const QRect list = historyListArea(frame);
    return QRect(list.topLeft(), QSize(list.width() + 700, 1080 - list.y()));
}

// The pointer over the row first, so that what the next click opens is the only change there.
bool pointAt(const QPoint &point)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())}) == 0;
}

// A menu opens with its top left corner at the click. In the picture of the window's area: how far the menu's left
// edge stands apart from the list behind it, as the contrast ratio between the two pixels that meet there.
double menuEdgeContrast(const QString &picture, const QPoint &click)
{
    const QImage image(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/') + picture);
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    double best = 0;
    const int y = click.y() + 60;
    for (int x = click.x() - 4; x <= click.x() + 4; ++x) {
        if (x < 1 || x >= image.width() || y >= image.height())
            continue;
        const double a = luminance(image.pixelColor(x - 1, y));
        const double b = luminance(image.pixelColor(x, y));
        best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
    }
    return best;
}

// The item menu opened by a right-click on the first row, pictured once drawn: its left edge stands apart from the
// rows behind it. `shown`: what the menus' area shows then.
void openTheMenuAndPictureIt(const QRect &frame, const QString &picture, QImage &shown)
{
    const QPoint row = firstRow(frame);
    const QRect menus = menuArea(frame);
    ASSERT_TRUE(pointAt(row));
    shown = stillScreenArea(menus);
    ASSERT_TRUE(rightClick(row));
    shown = stillScreenArea(menus, shown); // the menu open
    EXPECT_FALSE(shown.isNull());
    saveScreenshot(frame, picture);
    EXPECT_GE(menuEdgeContrast(picture, row - frame.topLeft()), 1.8);
}

// From the open item menu, its Transform submenu, pictured with the screen to the right of the window once drawn.
void openTheTransformSubmenuAndPictureIt(const QRect &frame, const QString &picture, QImage &shown)
{
    const QRect menus = menuArea(frame);
    ASSERT_TRUE(down(transformEntry));
    shown = stillScreenArea(menus);
    ASSERT_TRUE(key(QStringLiteral("Right")));
    shown = stillScreenArea(menus, shown); // the submenu open
    EXPECT_FALSE(shown.isNull());
    saveScreenshot(QRect(QPoint(frame.x(), 0), QSize(frame.width() + 700, 1080)), picture);
}

} // namespace

class HistoryItemMenu : public ::testing::Test
{
protected:
    // The program started in the appearance with one copy captured, "menu words", and its history window opened where
    // the pointer was put.
    void startAndOpenTheHistory(AppAppearance appearance)
    {
        storePreferences(appearance);
        m_varnisto.emplace();
        ASSERT_TRUE(m_varnisto->waitForLog(QStringLiteral("started with 0 items")));
        m_copy.emplace(QByteArrayLiteral("menu words"));
        ASSERT_TRUE(m_varnisto->waitForLog(QStringLiteral("captured text item")));
        ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150")}), 0);
        m_window = m_desktop.openHistory(*m_varnisto);
        ASSERT_TRUE(m_window);
        m_frame = windowGeometry(*m_window).value_or(QRect());
    }
    void quit()
    {
        m_varnisto->terminate();
        ASSERT_TRUE(m_varnisto->waitForFinished());
    }

    Desktop m_desktop;
    std::optional<RunningVarnisto> m_varnisto;
    std::optional<XclipCopy> m_copy;
    std::optional<QString> m_window;
    QRect m_frame;
};

TEST_F(HistoryItemMenu, FavoritesTransformsRenamesAndPreviewsTheItem)
{
    ASSERT_NO_FATAL_FAILURE(startAndOpenTheHistory(AppAppearance::light));
    const QRect frame = m_frame;
    const QPoint row = firstRow(frame);
    const QRect menus = menuArea(frame);

    // Favorite: the item is starred.
    QImage shown;
    ASSERT_NO_FATAL_FAILURE(openTheMenuAndPictureIt(frame, QStringLiteral("history-item-menu-light.png"), shown));
    ASSERT_TRUE(down(favoriteEntry));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([] { return newestItem() && newestItem()->isFavorite; }));
    shown = stillScreenArea(menus, shown); // the menu closed, the star drawn
    EXPECT_FALSE(shown.isNull());
    saveScreenshot(frame, QStringLiteral("history-item-menu-favorite-light.png"));

    // A transform from the submenu: the text changes.
    ASSERT_TRUE(rightClick(row));
    EXPECT_FALSE(stillScreenArea(menus, shown).isNull()); // the menu open
    ASSERT_NO_FATAL_FAILURE(
        openTheTransformSubmenuAndPictureIt(frame, QStringLiteral("history-item-menu-transform-light.png"), shown));
    ASSERT_TRUE(down(upperCasePosition()));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([] { return newestItem() && newestItem()->text == QStringLiteral("MENU WORDS"); }));
    EXPECT_TRUE(newestItem()->isFavorite);

    // Rename through its dialog.
    shown = stillScreenArea(menus);
    ASSERT_TRUE(rightClick(row));
    EXPECT_FALSE(stillScreenArea(menus, shown).isNull()); // the menu open
    ASSERT_TRUE(down(renameEntry));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([] { return visibleWindowNamed(QStringLiteral("Rename Item")).has_value(); }));
    // The dialog has the keys.
    ASSERT_TRUE(waitUntil([] { return activeWindow() == visibleWindowNamed(QStringLiteral("Rename Item")); }));
    ASSERT_EQ(
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("Shouting")}),
        0);
    ASSERT_TRUE(key(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([] { return newestItem() && newestItem()->extras().title == u"Shouting"; }));
    EXPECT_TRUE(waitUntil([] { return !visibleWindowNamed(QStringLiteral("Rename Item")); }));

    // Space opens the preview of the selected item; Escape closes it and the window stays.
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == m_window; }));
    ASSERT_TRUE(key(QStringLiteral("space")));
    EXPECT_TRUE(waitUntil([] { return visibleWindowNamed(QStringLiteral("Text")).has_value(); }));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil([] { return !visibleWindowNamed(QStringLiteral("Text")); }));
    EXPECT_TRUE(visibleWindowNamed(title));
    // The window has its keys back: Space again opens the preview again.
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == m_window; }));
    ASSERT_TRUE(key(QStringLiteral("space")));
    EXPECT_TRUE(waitUntil([] { return visibleWindowNamed(QStringLiteral("Text")).has_value(); }));
    ASSERT_TRUE(key(QStringLiteral("Escape")));

    ASSERT_NO_FATAL_FAILURE(quit());
}

// The same menu and submenu in the dark appearance, as pictures.
TEST_F(HistoryItemMenu, DarkPictures)
{
    ASSERT_NO_FATAL_FAILURE(startAndOpenTheHistory(AppAppearance::dark));
    QImage shown;
    ASSERT_NO_FATAL_FAILURE(openTheMenuAndPictureIt(m_frame, QStringLiteral("history-item-menu-dark.png"), shown));
    ASSERT_NO_FATAL_FAILURE(
        openTheTransformSubmenuAndPictureIt(m_frame, QStringLiteral("history-item-menu-transform-dark.png"), shown));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_NO_FATAL_FAILURE(quit());
}

// The menu of two selected rows, light and dark, as pictures: its commands show their keys as the one-item menu's
// do (Enter beside the paste, Ctrl+Backspace beside the deletion).
TEST_F(HistoryItemMenu, SeveralRowsPictures)
{
    for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        const QString name = appearance == AppAppearance::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(name.toStdString());
        storePreferences(appearance);
        Desktop desktop;
        RunningVarnisto varnisto;
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with")));
        for (const QByteArray &words : {QByteArrayLiteral("first words"), QByteArrayLiteral("second words")}) {
            if (newestItem() && newestItem()->text == QString::fromUtf8(words))
                continue; // kept from the light run
            XclipCopy copy(words);
            ASSERT_TRUE(waitUntil([&] { return newestItem() && newestItem()->text == QString::fromUtf8(words); }));
        }
        ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150")}), 0);
        const auto window = desktop.openHistory(varnisto);
        ASSERT_TRUE(window);
        const QRect frame = windowGeometry(*window).value_or(QRect());
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
        const QRect menus = menuArea(frame);
        ASSERT_TRUE(pointAt(firstRow(frame)));
        QImage shown = stillScreenArea(menus);
        ASSERT_TRUE(key(QStringLiteral("shift+Down")));
        shown = stillScreenArea(menus, shown); // two rows selected
        EXPECT_FALSE(shown.isNull());
        ASSERT_TRUE(rightClick(firstRow(frame)));
        EXPECT_FALSE(stillScreenArea(menus, shown).isNull()); // the menu open
        saveScreenshot(frame, QStringLiteral("history-several-rows-menu-%1.png").arg(name));
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished());
    }
}

// Right-clicks on one row after another while copies keep arriving, so that the list changes under the menu that
// opens: each menu closes with Escape, and the program lives through all of it, with every copy kept.
TEST_F(HistoryItemMenu, RightClicksOnRowsWhileCopiesArrive)
{
    storePreferences(AppAppearance::light);
    Desktop desktop;
    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with")));
    std::optional<XclipCopy> owner;
    owner.emplace(QByteArrayLiteral("row 0"));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item")));
    ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150")}), 0);
    auto window = desktop.openHistory(varnisto);
    ASSERT_TRUE(window);

    constexpr int rounds = 16;
    for (int n = 1; n <= rounds; ++n) {
        if (!visibleWindowNamed(title)) { // an Escape that came before its menu hid the window
            window = desktop.openHistory(varnisto);
            ASSERT_TRUE(window) << n;
        }
        const QRect frame = windowGeometry(*window).value_or(QRect());
        ASSERT_FALSE(frame.isEmpty());
        owner.reset();
        owner.emplace(QByteArray("row ") + QByteArray::number(n));
        // The rows from the first down, one after another; 37 pixels apart.
        ASSERT_TRUE(rightClick(frame.topLeft() + QPoint(frame.width() / 3, 75 + 37 * (n % 7))));
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), n + 1)) << n;
        ASSERT_TRUE(key(QStringLiteral("Escape")));
    }
    EXPECT_TRUE(waitUntil([] { return newestItem() && newestItem()->text == QStringLiteral("row 16"); }));
    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
    EXPECT_TRUE(varnisto.exitedWith(0)) << varnisto.log().right(2000).toStdString();
}
