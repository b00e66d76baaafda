// The real program pasting into real applications with their own paste keys: xterm and gvim, which paste the
// primary selection from the keyboard (whatever another program held in the clipboard and the primary selection
// before, they receive exactly the item chosen in the history), Emacs, which yanks the clipboard with Shift+Insert,
// and GNOME Terminal, which pastes the clipboard with Ctrl+Shift+V. Emacs is left out where it is not installed
// (it is large for the test machines).

#include "PreferencesStore.h"

#include "DesktopQueries.h"
#include "ForeignProgram.h"
#include "KeyboardTestSupport.h"
#include "RunningVarnisto.h"
#include "Xclip.h"
#include "Xterm.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The hot key brings up the history window; Return pastes the selected (newest) item. On a busy display the window
// manager may take a while to hand the focus on, and a key pressed meanwhile can go astray: the hot key is pressed
// again, as the other suites of the real program do.
bool pasteNewestItem()
{
    std::optional<QString> historyWindow;
    for (int attempt = 0; attempt < 3 && !historyWindow; ++attempt) {
        if (xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}) != 0)
            return false;
        waitUntil([&] { return (historyWindow = visibleWindowNamed(QStringLiteral("Clipboard History"))).has_value(); },
            3000);
    }
    if (!historyWindow || !waitUntil([&] { return activeWindow() == historyWindow; }))
        return false;
    return xdotool({QStringLiteral("key"), QStringLiteral("Return")}) == 0;
}

void storePreferences()
{
    const QString settingsFile = QSettings(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Varnisto"), QStringLiteral("Varnisto"))
                                     .fileName();
    AppPreferences preferences;
    preferences.hasCompletedOnboarding = true;
    preferences.soundEffectsEnabled = false;
    preferences.showHistoryShortcut = QStringLiteral("cmd+option+v");
    PreferencesStore(settingsFile).save(preferences);
}

// A real gvim as Debian starts it for a user without a vimrc of their own: its system vimrc maps Shift+Insert to
// paste the primary selection; Ctrl+V in insert mode inserts the next key as it is. No swap or viminfo file is
// written.
class Gvim : public ForeignProgram
{
public:
    Gvim()
    {
        m_process.start(QStringLiteral("gvim"),
            {QStringLiteral("-f"), QStringLiteral("-u"), QStringLiteral("/etc/vim/vimrc"), QStringLiteral("-U"),
                QStringLiteral("NONE"), QStringLiteral("-N"), QStringLiteral("--noplugin"), QStringLiteral("-n"),
                QStringLiteral("-i"), QStringLiteral("NONE"), QStringLiteral("-geometry"), QStringLiteral("80x20")});
        if (!m_process.waitForStarted())
            return;
        findWindowOfProcess();
    }

    // Its window in front, in insert mode.
    bool activateInInsertMode() { return activate() && xdotool({QStringLiteral("key"), QStringLiteral("i")}) == 0; }
    // Its title marks a buffer that was changed with a "+".
    bool bufferChanged() const
    {
        const auto title = commandOutput(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), *m_window});
        return title && title->contains(QLatin1String(" + "));
    }
    // What it writes of its buffer, back in normal mode.
    std::optional<QByteArray> writtenBuffer()
    {
        const QString file = m_directory.filePath(QStringLiteral("buffer.txt"));
        if (xdotool({QStringLiteral("key"), QStringLiteral("Escape")}) != 0
            || xdotool({QStringLiteral("type"), QStringLiteral(":w! ") + file}) != 0
            || xdotool({QStringLiteral("key"), QStringLiteral("Return")}) != 0
            || !waitUntil([&] { return QFile::exists(file); }, 10000))
            return std::nullopt;
        QFile written(file);
        return written.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(written.readAll()) : std::nullopt;
    }

private:
    QTemporaryDir m_directory;
};

// A real Emacs editing a file that it writes out after every change of its buffer: what the file holds is what the
// user sees in the buffer. Its Ctrl+V scrolls; Shift+Insert yanks the clipboard.
class Emacs : public ForeignProgram
{
public:
    Emacs()
    {
        if (!m_directory.isValid())
            return;
        m_buffer = m_directory.filePath(QStringLiteral("buffer.txt"));
        const QString setup
            = QStringLiteral("(progn (find-file \"%1\") (add-hook 'after-change-functions (lambda (&rest _) "
                             "(write-region nil nil buffer-file-name nil 'quiet)) nil t))")
                  .arg(m_buffer);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("emacs"),
            {QStringLiteral("-Q"), QStringLiteral("-geometry"), QStringLiteral("80x20"), QStringLiteral("--eval"),
                setup});
        if (!m_process.waitForStarted())
            return;
        findWindowOfProcess();
    }

    static bool isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("emacs")).isEmpty(); }

    QByteArray buffer() const
    {
        QFile file(m_buffer);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_directory;
    QString m_buffer;
};

// A real GNOME Terminal, its server started by a session bus of its own, running a program that writes what it
// reads to a file. Its Paste action is enabled only while it knows that the clipboard holds text: it asks the new
// owner for the clipboard's targets whenever the owner changes, and a Ctrl+Shift+V that comes before the answer
// pastes nothing.
class GnomeTerminal : public ForeignProgram
{
public:
    GnomeTerminal()
    {
        if (!m_bus.isRunning() || !m_directory.isValid())
            return;
        m_arrived = m_directory.filePath(QStringLiteral("arrived"));
        QProcessEnvironment environment = m_bus.environment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8")); // it refuses to start without UTF-8
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("gnome-terminal"),
            {QStringLiteral("--wait"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("stty raw -echo; exec cat > \"$0\""), m_arrived});
        if (!m_process.waitForStarted() || !waitUntil([&] { return QFile::exists(m_arrived); }, 20000))
            return;
        findWindow({QStringLiteral("--class"), QStringLiteral("^Gnome-terminal$")});
    }
    // Its server, started by the bus, goes with the bus, after the terminal.
    ~GnomeTerminal() { stop(); }

    static bool isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("gnome-terminal")).isEmpty(); }

    QByteArray received() const
    {
        QFile file(m_arrived);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    PrivateSessionBus m_bus;
    QTemporaryDir m_directory;
    QString m_arrived;
};

} // namespace

TEST(TerminalPasteEndToEnd, XtermReceivesTheChosenItemWhateverOtherProgramsHeld)
{
    storePreferences();

    Xterm xterm;
    ASSERT_TRUE(xterm.activate());
    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));

    // A first copy and paste: the program then holds both selections.
    auto copied = std::make_unique<XclipCopy>("first item");
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1));
    ASSERT_TRUE(pasteNewestItem());
    ASSERT_TRUE(waitUntil([&] { return xterm.received() == "first item"; }, 10000)) << xterm.received().toStdString();

    // Another program takes the clipboard with a new copy, and the primary selection with other text.
    copied = std::make_unique<XclipCopy>("second item");
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 2));
    XclipSelection otherSelection(QStringLiteral("primary"), "the selection of another program");
    ASSERT_TRUE(waitUntil([] { return xclipPrimary() == QByteArray("the selection of another program"); }));
    ASSERT_TRUE(pasteNewestItem());
    EXPECT_TRUE(waitUntil([&] { return xterm.received() == "first itemsecond item"; }, 10000))
        << xterm.received().toStdString();
    // Pasted from the clipboard elsewhere, it is the same.
    EXPECT_EQ(xclipPaste(), QByteArray("second item"));

    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
}

// gvim in insert mode takes the item through the primary selection and Shift+Insert: a Ctrl+V there would insert
// the next key as it is, and nothing of the item.
TEST(TerminalPasteEndToEnd, GvimInInsertModeReceivesTheChosenItem)
{
    storePreferences();
    Gvim gvim;
    ASSERT_TRUE(gvim.activateInInsertMode());
    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with"))); // with the xterm's items, when it ran before

    auto copied = std::make_unique<XclipCopy>("first line\nsecond line");
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1));
    XclipSelection otherSelection(QStringLiteral("primary"), "the selection of another program");
    ASSERT_TRUE(waitUntil([] { return xclipPrimary() == QByteArray("the selection of another program"); }));
    ASSERT_TRUE(pasteNewestItem());
    ASSERT_TRUE(waitUntil([&] { return gvim.bufferChanged(); }, 10000));
    EXPECT_EQ(gvim.writtenBuffer(), QByteArray("first line\nsecond line\n"));

    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
}

// Emacs takes the item through Shift+Insert, which yanks the clipboard: its Ctrl+V would scroll and paste nothing.
// The primary selection of another program stays out of it.
TEST(TerminalPasteEndToEnd, EmacsReceivesTheChosenItem)
{
    if (!Emacs::isInstalled())
        GTEST_SKIP() << "emacs is not installed";
    storePreferences();
    Emacs emacs;
    ASSERT_TRUE(emacs.activate());
    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with")));

    auto copied = std::make_unique<XclipCopy>("(defun pasted () t)");
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1));
    XclipSelection otherSelection(QStringLiteral("primary"), "the selection of another program");
    ASSERT_TRUE(waitUntil([] { return xclipPrimary() == QByteArray("the selection of another program"); }));
    ASSERT_TRUE(pasteNewestItem());
    EXPECT_TRUE(waitUntil([&] { return emacs.buffer() == "(defun pasted () t)"; }, 10000))
        << emacs.buffer().toStdString();

    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
}

// Every paste into GNOME Terminal arrives, each the item chosen: the Ctrl+Shift+V is posted only once the terminal
// has been told what the clipboard now holds.
TEST(TerminalPasteEndToEnd, GnomeTerminalReceivesEveryChosenItem)
{
    if (!GnomeTerminal::isInstalled())
        GTEST_SKIP() << "gnome-terminal is not installed";
    storePreferences();
    GnomeTerminal terminal;
    ASSERT_TRUE(terminal.activate());
    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with")));

    QByteArray expected;
    std::unique_ptr<XclipCopy> copied;
    for (int round = 1; round <= 12; ++round) {
        const QByteArray text = "[item " + QByteArray::number(round) + "]";
        copied = std::make_unique<XclipCopy>(text);
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), round));
        ASSERT_TRUE(pasteNewestItem());
        expected += text;
        EXPECT_TRUE(waitUntil([&] { return terminal.received() == expected; }, 5000))
            << "round " << round << ": " << terminal.received().toStdString();
        // What arrived is what was expected, also when it was not: the next round goes on from there.
        expected = terminal.received();
    }

    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
}
