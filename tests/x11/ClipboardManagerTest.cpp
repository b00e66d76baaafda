// The real program as the desktop's clipboard manager: a program that copies and quits at once asks it to keep what it
// copied (a SAVE_TARGETS conversion of CLIPBOARD_MANAGER), and the copy is captured and stays pasteable after the
// program is gone. Where another program is the manager, Varnisto leaves the selection to it.

#include "Pasteboard.h"
#include "PreferencesStore.h"
#include "SQLiteHistoryStore.h"
#include "x11/X11ClipboardReader.h"

#include "ProgramFiles.h"
#include "RunningVarnisto.h"
#include "TestSupport.h"
#include "Xclip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

QList<ClipboardItem> storedItems()
{
    SQLiteHistoryStore store(supportDirectory());
    return store.loadRecentItems(0).valueOr({});
}

// A picture of a screen's size that compresses as a screenshot does (some megabytes as PNG): flat areas, text and a
// photograph-like noisy part.
QByteArray screenshotPng(int seed)
{
    QImage image(1600, 1000, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 47 % 360, 40, 240));
    QRandomGenerator random {quint32(seed)};
    for (int y = 500; y < 1000; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < 1600; ++x)
            line[x] = qRgb(x % 256, int(random.bounded(256)), y % 256);
    }
    QPainter painter(&image);
    painter.setPen(Qt::black);
    for (int row = 0; row < 20; ++row)
        painter.drawText(40, 30 + row * 22, QStringLiteral("Screenshot %1, line %2 of the window").arg(seed).arg(row));
    painter.end();
    return encodedImage(image);
}

// A connection of the test's own, for questions to the X server.
class Display
{
public:
    Display() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_manager = atom("CLIPBOARD_MANAGER");
        m_managerMessage = atom("MANAGER");
        m_clipboard = atom("CLIPBOARD");
        // Manager selections are announced to the root window's structure listeners.
        const uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, mask);
        xcb_flush(m_connection);
    }
    ~Display() { xcb_disconnect(m_connection); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    quint32 managerOwner() { return selectionOwner(m_manager); }
    quint32 clipboardOwner() { return selectionOwner(m_clipboard); }

    // The window that a MANAGER message announced as the clipboard manager since the last call, waiting for one at
    // most this long; nothing when none came.
    std::optional<quint32> managerAnnouncement(int timeoutMs = 5000)
    {
        std::optional<quint32> announced;
        waitUntil(
            [&] {
                while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                    const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == m_managerMessage
                        && message->data.data32[1] == m_manager)
                        announced = message->data.data32[2];
                    std::free(event);
                }
                return announced.has_value();
            },
            timeoutMs);
        return announced;
    }

private:
    quint32 selectionOwner(xcb_atom_t selection)
    {
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr),
            &std::free);
        return reply ? reply->owner : 0;
    }

    xcb_atom_t atom(const char *name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, false, uint16_t(strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_manager = XCB_NONE;
    xcb_atom_t m_managerMessage = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
};

// The program that copies and quits (support/programs/ClipboardSavingOwner.cpp), run as a process of its own.
class SavingOwner
{
public:
    explicit SavingOwner(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(CLIPBOARD_SAVING_OWNER), arguments);
    }
    ~SavingOwner()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    SavingOwner(const SavingOwner &) = delete;
    SavingOwner &operator=(const SavingOwner &) = delete;

    // The last line it printed once it has ended: how its request to the manager ended.
    std::string outcome()
    {
        if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 20000))
            return "still running";
        m_output += m_process.readAllStandardOutput();
        m_errors += m_process.readAllStandardError();
        const QList<QByteArray> lines = m_output.trimmed().split('\n');
        return QByteArray(lines.last() + m_errors).toStdString();
    }
    // How many requests for the clipboard it answered after it asked the manager, once it has ended; -1 when it did
    // not say.
    int servedAfterAsking() { return int(reportedNumber("served ", " after asking")); }
    // How long it waited for the manager's answer, once it has ended; -1 when it did not say.
    qint64 waitedMs() { return reportedNumber("waited ", " ms"); }
    // Waits until it owns what it was to own.
    bool waitForOwnership()
    {
        return waitUntil(
            [&] {
                m_output += m_process.readAllStandardOutput();
                return m_output.startsWith("owner ");
            },
            10000);
    }
    // Waits until it has printed the line.
    bool waitForLine(const QByteArray &line)
    {
        return waitUntil(
            [&] {
                m_output += m_process.readAllStandardOutput();
                return m_output.split('\n').contains(line);
            },
            20000);
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    // The number in the line "PREFIX N SUFFIX" it printed, once it has ended; -1 when it printed none.
    qint64 reportedNumber(const QByteArray &prefix, const QByteArray &suffix)
    {
        outcome();
        for (const QByteArray &line : m_output.split('\n')) {
            if (line.startsWith(prefix) && line.endsWith(suffix))
                return line.mid(prefix.size(), line.size() - prefix.size() - suffix.size()).toLongLong();
        }
        return -1;
    }

    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

// The program has started with an empty history and some program is the clipboard manager.
::testing::AssertionResult startedAsManager(RunningVarnisto &varnisto, Display &display)
{
    if (!varnisto.waitForStarted() || !varnisto.waitForLog(QStringLiteral("started with 0 items")))
        return ::testing::AssertionFailure() << "the program did not start";
    if (!waitUntil([&] { return display.managerOwner() != 0; }, 10000))
        return ::testing::AssertionFailure() << "nobody is the clipboard manager";
    return ::testing::AssertionSuccess();
}

class ClipboardManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(supportDirectory()).removeRecursively();
        storeStartingPreferences();
        ASSERT_TRUE(m_files.isValid());
    }

    // A file with the data, to offer as a target.
    QString offer(const QString &target, const QByteArray &data)
    {
        const QString path = m_files.filePath(QString::number(++m_fileCount));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return target + QLatin1Char('=') + path;
    }

    // A program that names twelve targets to keep, each answered half a second late, and waits this long for the
    // answer.
    QStringList slowOwnerArguments(int waitMs)
    {
        QStringList arguments = {QStringLiteral("--answer-delay-ms"), QStringLiteral("500"), QStringLiteral("--save"),
            QStringLiteral("named"), QStringLiteral("--wait-ms"), QString::number(waitMs)};
        for (int i = 0; i < 12; ++i) {
            arguments << QStringLiteral("--offer")
                      << offer(QStringLiteral("application/x-part-%1").arg(i), "part " + QByteArray::number(i));
        }
        return arguments;
    }

    QTemporaryDir m_files;
    int m_fileCount = 0;
};

} // namespace

// The program asks the manager with the targets named, with none named (as Qt does), and after holding the clipboard
// for longer than an owner is waited for (it answers nothing before it asks): each picture becomes a row and can be
// pasted after the program has gone, as can the program's own format beside it.
TEST_F(ClipboardManagerTest, APictureCopiedJustBeforeItsProgramQuitsIsKeptAndPasteable)
{
    Display display;
    RunningVarnisto varnisto;
    ASSERT_TRUE(startedAsManager(varnisto, display));
    EXPECT_EQ(display.managerAnnouncement(), display.managerOwner());

    struct Case
    {
        QString save;
        QString pauseMs;
    };
    const QList<Case> cases = {{"named", "50"}, {"all", "50"}, {"named", "1500"}};
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(QString(cases[i].save + QStringLiteral(", after ") + cases[i].pauseMs + QStringLiteral(" ms"))
                         .toStdString());
        const QByteArray png = screenshotPng(i);
        SavingOwner owner({QStringLiteral("--offer"), offer(QStringLiteral("image/png"), png),
            QStringLiteral("--offer"), offer(QStringLiteral("image/x-xcf"), QByteArray(2 * 1024 * 1024, 'b')),
            QStringLiteral("--pause-ms"), cases[i].pauseMs, QStringLiteral("--save"), cases[i].save});
        ASSERT_EQ(owner.outcome(), "saved");
        // Gone, and still pasteable in every target it named.
        const auto pastedPng = xclipPaste(QStringLiteral("image/png"));
        EXPECT_TRUE(pastedPng == png) << (pastedPng ? pastedPng->size() : -1) << " bytes pasted of " << png.size();
        EXPECT_TRUE(xclipPaste(QStringLiteral("image/x-xcf")) == QByteArray(2 * 1024 * 1024, 'b'));
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured image item"), i + 1, 15000));
        const QList<ClipboardItem> items = storedItems();
        ASSERT_EQ(items.size(), i + 1);
        EXPECT_EQ(items.first().kind, ClipboardKind::image);
        const QImage stored(items.first().extras().assetPath.value_or(QString()));
        EXPECT_EQ(stored.size(), QSize(1600, 1000));
    }
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// A secret that a password manager copied before it quit is neither stored nor left on the clipboard, also when its
// request leaves the password hint out of the targets to keep, and when it answered nothing until it asked (the
// history could not read the copy); the request is answered (not kept), so the program does not wait. A secret the
// history has read is refused without a look at the program's content.
TEST_F(ClipboardManagerTest, AConcealedCopyIsNeitherStoredNorKept)
{
    Display display;
    RunningVarnisto varnisto;
    ASSERT_TRUE(startedAsManager(varnisto, display));

    const struct
    {
        const char *what;
        bool hintNamed;
        QString pauseMs;
        bool readFirst; // serves the history's read before it asks
    } cases[] = {
        {"the hint named", true, "50", false},
        {"the hint not named", false, "50", false},
        {"slow, naming only its text", false, "1500", false},
        {"read by the history before it asks", false, "50", true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        QStringList arguments = {QStringLiteral("--offer"), offer(QStringLiteral("UTF8_STRING"), "correct horse"),
            QStringLiteral("--offer"), offer(QStringLiteral("x-kde-passwordManagerHint"), "secret"),
            QStringLiteral("--pause-ms"), row.pauseMs, QStringLiteral("--save"), QStringLiteral("named")};
        if (!row.hintNamed)
            arguments << QStringLiteral("--unnamed") << QStringLiteral("x-kde-passwordManagerHint");
        if (row.readFirst)
            arguments << QStringLiteral("--ask-after") << QStringLiteral("UTF8_STRING");
        SavingOwner secret(arguments);
        EXPECT_EQ(secret.outcome(), "refused");
        if (row.readFirst) {
            EXPECT_EQ(secret.servedAfterAsking(), 0);
        }
        EXPECT_EQ(xclipPaste(), std::nullopt);
    }

    // A plain copy after them is kept: by then the secrets would have been stored.
    SavingOwner plain({QStringLiteral("--offer"), offer(QStringLiteral("UTF8_STRING"), "a plain line"),
        QStringLiteral("--save"), QStringLiteral("named")});
    EXPECT_EQ(plain.outcome(), "saved");
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1, 15000));
    EXPECT_EQ(xclipPaste(), QByteArray("a plain line"));
    const QList<ClipboardItem> items = storedItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().text.value_or(QString()), QStringLiteral("a plain line"));
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// Only the clipboard's owner may ask to keep it: a request of another program leaves the clipboard with its owner.
TEST_F(ClipboardManagerTest, ARequestToKeepTheClipboardOfAnotherProgramIsRefused)
{
    Display display;
    RunningVarnisto varnisto;
    ASSERT_TRUE(startedAsManager(varnisto, display));
    XclipCopy copy(QByteArray("still the owner's"));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1, 15000));

    for (const QString &save : {QStringLiteral("all"), QStringLiteral("named")}) {
        SCOPED_TRACE(save.toStdString());
        SavingOwner other({QStringLiteral("--ask-only"), QStringLiteral("--save"), save});
        EXPECT_EQ(other.outcome(), "refused");
        EXPECT_EQ(xclipPaste(), QByteArray("still the owner's"));
        const auto targets = xclipPaste(QStringLiteral("TARGETS"));
        ASSERT_TRUE(targets.has_value());
        EXPECT_FALSE(targets->contains(PasteboardType::varnistoMarker().toUtf8())) << "Varnisto took the clipboard";
    }
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// A program that answers each request slowly and names many targets gets its answer within the wait of a quitting Qt
// program (5 s), with what could be read by then kept.
TEST_F(ClipboardManagerTest, ARequestToKeepTheClipboardIsAnsweredInTime)
{
    Display display;
    RunningVarnisto varnisto;
    ASSERT_TRUE(startedAsManager(varnisto, display));

    SavingOwner slow(slowOwnerArguments(5000));
    EXPECT_EQ(slow.outcome(), "saved");
    EXPECT_EQ(xclipPaste(QStringLiteral("application/x-part-0")), QByteArray("part 0"));
    const auto kept = xclipPaste(QStringLiteral("TARGETS"));
    ASSERT_TRUE(kept.has_value());
    EXPECT_FALSE(kept->contains("application/x-part-11")) << "more was read than there was time for";
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// A program that asks while Varnisto quits is answered on Varnisto's way out, and does not wait on.
TEST_F(ClipboardManagerTest, ARequestToKeepTheClipboardIsAnsweredWhenVarnistoQuits)
{
    Display display;
    RunningVarnisto varnisto;
    ASSERT_TRUE(startedAsManager(varnisto, display));

    SavingOwner quitting(slowOwnerArguments(20000)
        << QStringLiteral("--offer") << offer(QStringLiteral("UTF8_STRING"), "copied as Varnisto quits"));
    // The copy is read before the request is carried out, which takes seconds.
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1, 15000));
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
    EXPECT_EQ(quitting.outcome(), "refused");
}

// A program that asks to keep a clipboard of a thousand targets, each answered 20 ms late, gets its answer whatever
// moment Varnisto quits at: as the request is made, as its reading begins, and a fraction of a second or seconds into
// it.
TEST_F(ClipboardManagerTest, EveryRequestToKeepTheClipboardIsAnsweredWhateverMomentVarnistoQuitsAt)
{
    // The moment of the quit: the line the program has printed by then.
    const QByteArray moments[] = {"asked", "serving 1", "serving 10", "serving 100"};
    for (const QByteArray &moment : moments) {
        SCOPED_TRACE(moment.toStdString());
        QDir(supportDirectory()).removeRecursively();
        storeStartingPreferences();
        Display display;
        RunningVarnisto varnisto;
        ASSERT_TRUE(startedAsManager(varnisto, display));

        SavingOwner owner({QStringLiteral("--offer"), offer(QStringLiteral("UTF8_STRING"), "copied as Varnisto quits"),
            QStringLiteral("--filler-targets"), QStringLiteral("1000"), QStringLiteral("--answer-delay-ms"),
            QStringLiteral("20"), QStringLiteral("--save"), QStringLiteral("named"), QStringLiteral("--wait-ms"),
            QStringLiteral("15000")});
        ASSERT_TRUE(owner.waitForLine(moment));
        varnisto.terminate();
        EXPECT_TRUE(varnisto.waitForFinished());
        EXPECT_TRUE(varnisto.exitedWith(0));
        const std::string outcome = owner.outcome();
        EXPECT_TRUE(outcome == "saved" || outcome == "refused") << outcome;
    }
}

// A password manager sets its copy twice, asks to keep it and then answers nothing more while it waits: it is refused
// at once, judged by the targets it listed for its first claim, the read of its second claim given up for the request.
// It waits less than the time an owner is given to answer once (the fault waited for two such answers) beyond the wait
// of a secret refused at once in the same run.
TEST_F(ClipboardManagerTest, APasswordManagerThatClaimsTwiceBeforeItQuitsIsRefusedAtOnce)
{
    Display display;
    RunningVarnisto varnisto;
    ASSERT_TRUE(startedAsManager(varnisto, display));
    const QStringList secret = {QStringLiteral("--offer"), offer(QStringLiteral("UTF8_STRING"), "correct horse"),
        QStringLiteral("--offer"), offer(QStringLiteral("x-kde-passwordManagerHint"), "secret"),
        QStringLiteral("--save"), QStringLiteral("all")};

    // Read whole by the history before it asks: refused without a look at the program.
    SavingOwner readFirst(secret + QStringList {QStringLiteral("--ask-after"), QStringLiteral("UTF8_STRING")});
    ASSERT_EQ(readFirst.outcome(), "refused");
    const qint64 baselineMs = readFirst.waitedMs();
    ASSERT_GE(baselineMs, 0);

    SavingOwner claimsTwice(secret
        + QStringList {QStringLiteral("--ask-after"), QStringLiteral("TARGETS"), QStringLiteral("--claim-again"),
            QStringLiteral("--silent-after-asking")});
    EXPECT_EQ(claimsTwice.outcome(), "refused");
    EXPECT_LT(claimsTwice.waitedMs(), baselineMs + X11ClipboardReader::Limits().answerTimeoutMs);
    EXPECT_EQ(varnisto.log().count(QStringLiteral("refused to keep the clipboard for concealed content")), 2);
    EXPECT_EQ(xclipPaste(), std::nullopt);
    EXPECT_TRUE(storedItems().isEmpty());
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// Another clipboard manager keeps what a program copied before it quit and serves it again, taking the clipboard at
// once or once the program has gone: that is the copy already in the history, not a new one (one row, copied once).
TEST_F(ClipboardManagerTest, WhatAnotherManagerServesAgainOfACopyIsNoNewCopy)
{
    const struct
    {
        const char *what;
        QStringList arguments;
    } cases[] = {
        {"at once", {}},
        {"once the program has gone", {QStringLiteral("--restore-after-ms"), QStringLiteral("100")}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        QDir(supportDirectory()).removeRecursively();
        storeStartingPreferences();
        Display display;
        SavingOwner otherManager(
            QStringList {QStringLiteral("--hold-manager"), QStringLiteral("--keep-saved")} + row.arguments);
        ASSERT_TRUE(otherManager.waitForOwnership());
        const quint32 manager = display.managerOwner();
        RunningVarnisto varnisto;
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("another program is the clipboard manager")));

        SavingOwner quitting({QStringLiteral("--offer"), offer(QStringLiteral("UTF8_STRING"), "copied before it quit"),
            QStringLiteral("--offer"), offer(QStringLiteral("text/html"), "<b>copied</b> before it quit"),
            QStringLiteral("--save"), QStringLiteral("all")});
        ASSERT_EQ(quitting.outcome(), "saved");
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured"), 1, 15000));
        ASSERT_TRUE(waitUntil([&] { return display.clipboardOwner() == manager; }, 10000));
        EXPECT_EQ(xclipPaste(), QByteArray("copied before it quit"));

        // A copy after the manager's: by then a second row for the first copy would have been made.
        XclipCopy next(QByteArray("the next copy"));
        ASSERT_TRUE(waitUntil([&] { return storedItems().size() >= 2; }, 15000));
        const QList<ClipboardItem> items = storedItems();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items.first().text.value_or(QString()), QStringLiteral("the next copy"));
        EXPECT_EQ(items.last().text.value_or(QString()), QStringLiteral("copied before it quit"));
        EXPECT_EQ(items.last().copyCount, 0);
        varnisto.terminate();
        EXPECT_TRUE(varnisto.waitForFinished());
    }
}

// A program that lists a quarter of a million targets, in its copy or in its request to keep it, is read at once: the
// next copy is captured as usual.
TEST_F(ClipboardManagerTest, AProgramWithAHugeListOfTargetsIsReadAtOnce)
{
    Display display;
    RunningVarnisto varnisto;
    ASSERT_TRUE(startedAsManager(varnisto, display));

    SavingOwner huge({QStringLiteral("--offer"), offer(QStringLiteral("UTF8_STRING"), "behind a huge list"),
        QStringLiteral("--junk-targets"), QStringLiteral("262144"), QStringLiteral("--save"), QStringLiteral("named"),
        QStringLiteral("--wait-ms"), QStringLiteral("5000")});
    EXPECT_EQ(huge.outcome(), "saved");
    EXPECT_EQ(xclipPaste(), QByteArray("behind a huge list"));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1));

    XclipCopy next(QByteArray("the next copy"));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 2));
    const QList<ClipboardItem> items = storedItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.first().text.value_or(QString()), QStringLiteral("the next copy"));
    EXPECT_EQ(varnisto.log().count(QStringLiteral("more targets than any program offers")), 2)
        << "one line for each list";
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// Another program is the clipboard manager when Varnisto starts: Varnisto leaves it the selection and still captures
// copies. When the owner of a copy goes, the other manager hands the content over, not Varnisto. When that program
// goes, Varnisto takes over.
TEST_F(ClipboardManagerTest, AnotherManagerKeepsTheSelectionUntilItGoes)
{
    Display display;
    SavingOwner otherManager(
        {QStringLiteral("--hold-manager"), QStringLiteral("--restore-after-ms"), QStringLiteral("300"),
            QStringLiteral("--offer"), offer(QStringLiteral("UTF8_STRING"), "handed over by the other manager")});
    ASSERT_TRUE(otherManager.waitForOwnership());
    const quint32 other = display.managerOwner();
    ASSERT_NE(other, 0u);
    display.managerAnnouncement(0);

    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("another program is the clipboard manager")));
    {
        XclipCopy copy(QByteArray("copied while another program is the manager"));
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1, 15000));
        copy.kill();
        ASSERT_TRUE(waitUntil([] { return xclipPaste() == QByteArray("handed over by the other manager"); }, 10000))
            << "Varnisto offered the content again itself";
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 2, 15000));
    }
    EXPECT_EQ(display.managerOwner(), other);
    EXPECT_EQ(display.managerAnnouncement(0), std::nullopt);

    otherManager.kill();
    ASSERT_TRUE(waitUntil([&] { return display.managerOwner() != 0 && display.managerOwner() != other; }, 10000));
    EXPECT_EQ(display.managerAnnouncement(), display.managerOwner());
    SavingOwner quitting({QStringLiteral("--offer"), offer(QStringLiteral("UTF8_STRING"), "kept after the other went"),
        QStringLiteral("--save"), QStringLiteral("named")});
    EXPECT_EQ(quitting.outcome(), "saved");
    EXPECT_EQ(xclipPaste(), QByteArray("kept after the other went"));
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}
