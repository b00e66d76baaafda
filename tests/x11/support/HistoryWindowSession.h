#pragma once

// What the suites of the real program's history window do on the desktop: bring the window up from another one
// with the hot key, and keep pictures of what it shows.

#include "DesktopQueries.h"
#include "KeyboardTestSupport.h"
#include "RunningVarnisto.h"
#include "ScreenPictures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

inline QString historyWindowTitle()
{
    return QStringLiteral("Clipboard History");
}

// The application the user works in, a line of text: what the history window pastes goes into it. It shows when it is
// brought to the front.
class Receiver final : public QLineEdit
{
public:
    Receiver()
    {
        setWindowTitle(QStringLiteral("Receiver"));
        setGeometry(60, 60, 420, 40);
    }
};

// The receiver brought to the front.
inline bool showReceiver(QLineEdit &receiver)
{
    receiver.setWindowTitle(QStringLiteral("Receiver"));
    receiver.setGeometry(60, 60, 420, 40);
    return bringToFront(receiver);
}

// The user works in the receiver, then presses the hot key: the window of the title (the history window in the
// interface language) comes up with the focus. Right after a paste the program may still be posting its keystroke,
// with its hot keys lifted: a press it could not see is pressed again.
inline std::optional<QString> openWindowByHotKey(QWidget &receiver, const QString &title)
{
    if (!bringToFront(receiver))
        return std::nullopt;
    std::optional<QString> window;
    for (int attempt = 0; attempt < 3 && !window; ++attempt) {
        if (xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}) != 0)
            return std::nullopt;
        waitUntil([&] { return (window = visibleWindowNamed(title)).has_value(); }, 3000);
    }
    if (!window || !waitUntil([&] { return activeWindow() == window; }))
        return std::nullopt;
    return window;
}

// The history window opened from the receiver by the hot key, once the program says that it has the focus.
inline std::optional<QString> openHistoryWindow(RunningVarnisto &varnisto, QWidget &receiver)
{
    const int focused = int(varnisto.log().count(QStringLiteral("history window has the focus")));
    const std::optional<QString> window = openWindowByHotKey(receiver, historyWindowTitle());
    if (!window || !varnisto.waitForLog(QStringLiteral("history window has the focus"), focused + 1))
        return std::nullopt;
    return window;
}

// The window's list, below its toolbar: where what the keys set off shows, away from the search field's blinking
// caret.
inline QRect historyListArea(const QRect &frame)
{
    return frame.adjusted(0, 70, 0, 0);
}

// Where a picture of that name goes; an older one is removed.
inline QString freshScreenshotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    const QString path = QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/') + name;
    QFile::remove(path);
    return path;
}

// A picture of one window.
inline void saveScreenshot(const QString &window, const QString &name)
{
    const QString path = freshScreenshotPath(name);
    EXPECT_EQ(runProgram(QStringLiteral("import"), {QStringLiteral("-window"), window, path}), 0);
    EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
}

// A picture of a part of the screen, for what stands beside a window (menus, popups).
inline void saveScreenshot(const QRect &area, const QString &name)
{
    const QString path = freshScreenshotPath(name);
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    EXPECT_EQ(runProgram(QStringLiteral("import"),
                  {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"), crop, path}),
        0);
    EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
}
