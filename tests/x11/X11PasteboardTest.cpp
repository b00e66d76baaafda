#include "x11/X11Pasteboard.h"
#include "BackgroundWorkHold.h"
#include "ClipboardItem.h"
#include "ForeignXClient.h"
#include "IncrementalClipboardOwner.h"
#include "PacedClipboardOwner.h"
#include "PasteService.h"
#include "SelectionNotify.h"
#include "SharedText.h"
#include "TestSupport.h"
#include "Xclip.h"
#include "x11/X11Workspace.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

QByteArray pngOfSize(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    return encodedImage(image);
}

// Counts the pasteboard's notes that it offered the last content again.
class KeptContentLog
{
public:
    KeptContentLog()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("varnisto.platform.debug=true"));
        s_count = 0;
        m_previous = qInstallMessageHandler(&KeptContentLog::handle);
    }
    ~KeptContentLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    int count() const { return s_count; }
    void reset() { s_count = 0; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (message.contains(QStringLiteral("kept the clipboard content")))
            ++s_count;
    }
    static inline int s_count = 0;
    QtMessageHandler m_previous;
};

// The change after `before` has arrived and its content is readable.
bool waitForContent(const X11Pasteboard &pasteboard, qint64 before)
{
    return waitUntil([&] { return pasteboard.changeCount() > before && pasteboard.isContentReady(); });
}

class X11PasteboardTest : public ::testing::Test
{
protected:
    // The application in front while the tests copy: a window of another client with a desktop entry.
    static void SetUpTestSuite()
    {
        const QString folder
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile entry(folder + QStringLiteral("/org.example.Probe.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Probe Editor\nExec=probe-editor\n"
                    "StartupWMClass=VarnistoProbe\n");
    }

    void SetUp() override
    {
        m_window = m_frontClient.createWindow({"probe", "VarnistoProbe"});
        ASSERT_TRUE(m_frontClient.activate(m_window));
    }

    void expectProbeInFront()
    {
        const auto front = m_workspace.frontApplication();
        ASSERT_TRUE(front.has_value());
        EXPECT_EQ(front->name, QStringLiteral("Probe Editor"));
        EXPECT_EQ(front->bundleIdentifier, QStringLiteral("org.example.Probe"));
    }

    // Copies of other applications, ended with the test.
    void copy(const QByteArray &data, const QString &target = QString())
    {
        m_copies.push_back(std::make_unique<XclipCopy>(data, target));
    }
    XclipCopy &lastCopy() { return *m_copies.back(); }

    std::vector<std::unique_ptr<XclipCopy>> m_copies;
    ForeignXClient m_frontClient;
    quint32 m_window = 0;
    X11Workspace m_workspace;
};

} // namespace

TEST_F(X11PasteboardTest, ReadsWhatOtherApplicationsCopy)
{
    X11Pasteboard pasteboard;
    ASSERT_TRUE(pasteboard.isAvailable());
    const QByteArray png = pngOfSize({64, 32});
    const QList<QUrl> files
        = {QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b c.txt"))};
    const struct
    {
        const char *what;
        QString target; // xclip's target; empty for its default text
        QByteArray data;
        QString type;
    } copies[] = {
        {"text", QString(), "héllo wörld\n", PasteboardType::plainText()},
        {"html", QStringLiteral("text/html"), "<b>bold</b> move", PasteboardType::html()},
        {"png", QStringLiteral("image/png"), png, PasteboardType::png()},
        {"file list", QStringLiteral("text/uri-list"), "file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n",
            PasteboardType::fileURLs()},
    };
    for (const auto &copy : copies) {
        SCOPED_TRACE(copy.what);
        const qint64 before = pasteboard.changeCount();
        this->copy(copy.data, copy.target);
        ASSERT_TRUE(waitForContent(pasteboard, before));
        EXPECT_EQ(pasteboard.changeCount(), before + 1);
        EXPECT_EQ(pasteboard.types(), QStringList {copy.type});
        EXPECT_EQ(pasteboard.data(copy.type), copy.data);
        expectProbeInFront();
    }
    // The last two through the readers' accessors.
    EXPECT_EQ(pasteboard.fileURLs(), files);
    copy(png, QStringLiteral("image/png"));
    ASSERT_TRUE(waitUntil([&] { return pasteboard.image().has_value(); }));
    EXPECT_EQ(pasteboard.image()->size(), QSize(64, 32));

    // A password manager's copy: text marked with its hint, from a client that offers both.
    ForeignXClient passwordManager;
    const qint64 before = pasteboard.changeCount();
    passwordManager.ownClipboard({{"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
    ASSERT_TRUE(waitForContent(pasteboard, before));
    EXPECT_TRUE(pasteboard.hasType(PasteboardType::concealed()));
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), QStringLiteral("hunter2"));
}

TEST_F(X11PasteboardTest, TransfersAreBoundedInSize)
{
    // xclip sends data above about a megabyte in parts (INCR); both ways of sending are bounded.
    const struct
    {
        qsizetype size;
        qint64 limit;
        bool read;
    } cases[] = {
        {3'000'000, 64 * 1024 * 1024, true}, // in parts, read whole
        {3'000'000, 2'000'000, false}, // in parts, larger than the limit
        {600'000, 500'000, false}, // at once, larger than the limit
        {400'000, 500'000, true}, // at once, within it
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.size);
        X11Pasteboard::Limits limits;
        limits.maximumBytes = row.limit;
        X11Pasteboard pasteboard(limits);
        QByteArray text(row.size, 'x');
        for (qsizetype i = 0; i < text.size(); i += 97)
            text[i] = char('a' + i % 26);
        const qint64 before = pasteboard.changeCount();
        copy(text);
        ASSERT_TRUE(waitForContent(pasteboard, before));
        if (row.read)
            EXPECT_EQ(pasteboard.data(PasteboardType::plainText()), text);
        else
            EXPECT_TRUE(pasteboard.types().isEmpty());
    }
}

TEST_F(X11PasteboardTest, ACopyTooLargeToReadIsRefusedAndItsOwnerIsFreeAtOnce)
{
    // A 96 MB image, above the 64 MB limit: its transfer in parts is ended, not left waiting, so the owner serves
    // the next program at once; the pasteboard says what it left out.
    X11Pasteboard pasteboard;
    const qint64 size = 96 * 1024 * 1024;
    const qint64 before = pasteboard.changeCount();
    PacedClipboardOwner owner(QByteArray(size, 'x'), 256 * 1024, 0, "image/png");
    ASSERT_TRUE(waitForContent(pasteboard, before));
    EXPECT_TRUE(pasteboard.types().isEmpty());
    const auto leftOut = pasteboard.oversizedContent();
    ASSERT_TRUE(leftOut.has_value());
    EXPECT_EQ(leftOut->type, PasteboardType::png());
    EXPECT_EQ(leftOut->size, size);
    EXPECT_EQ(leftOut->limit, X11Pasteboard::Limits().maximumBytes);
    EXPECT_TRUE(waitUntil([&] { return owner.finishedTransfers() == 1; }, 2000)) << "the owner still waits";
    EXPECT_FALSE(owner.isTransferring());
    const auto targets = xclipPaste(QStringLiteral("TARGETS"));
    ASSERT_TRUE(targets.has_value()) << "another program cannot paste from the owner";
    EXPECT_TRUE(targets->contains("image/png"));

    // A copy that is read whole says nothing was left out.
    const qint64 next = pasteboard.changeCount();
    copy("small");
    ASSERT_TRUE(waitForContent(pasteboard, next));
    EXPECT_FALSE(pasteboard.oversizedContent().has_value());
}

TEST_F(X11PasteboardTest, AnOwnerThatNeverAnswersCostsTheGuiThreadNothing)
{
    // With a long answer limit, only giving up the stuck read for the next owner lets that owner be read in time.
    X11Pasteboard::Limits patient;
    patient.answerTimeoutMs = 60'000;
    X11Pasteboard pasteboard(patient);
    ForeignXClient silent;
    qint64 before = pasteboard.changeCount();
    silent.ownClipboard({{"UTF8_STRING", "never sent"}}, false);
    // The change is known at once, its content is not: the GUI thread did not wait for the owner.
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before; }));
    EXPECT_FALSE(pasteboard.isContentReady());
    EXPECT_TRUE(pasteboard.types().isEmpty());
    // The GUI thread goes on serving the clipboard meanwhile: our own write is pasted by another client.
    PasteboardContent own;
    own.setString(PasteboardType::plainText(), QStringLiteral("written while waiting"));
    ASSERT_TRUE(pasteboard.write(own).hasValue());
    EXPECT_EQ(xclipPaste(), QByteArray("written while waiting"));

    silent.ownClipboard({{"UTF8_STRING", "never sent"}}, false);
    ASSERT_TRUE(waitUntil([&] { return !pasteboard.isContentReady(); }));
    before = pasteboard.changeCount();
    copy("after the silent one");
    ASSERT_TRUE(waitForContent(pasteboard, before));
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), QStringLiteral("after the silent one"));

    // With the usual limit the stuck read ends by itself, empty, and the next copy is read as usual.
    X11Pasteboard usual;
    before = usual.changeCount();
    silent.ownClipboard({{"UTF8_STRING", "never sent"}}, false);
    ASSERT_TRUE(waitForContent(usual, before));
    EXPECT_TRUE(usual.types().isEmpty());
    before = usual.changeCount();
    copy("next");
    ASSERT_TRUE(waitForContent(usual, before));
    EXPECT_EQ(usual.string(PasteboardType::plainText()), QStringLiteral("next"));
}

TEST_F(X11PasteboardTest, TheCopySurvivesItsOwnersExit)
{
    X11Pasteboard pasteboard;
    KeptContentLog kept;
    qint64 before = pasteboard.changeCount();
    copy("kept after exit");
    ASSERT_TRUE(waitForContent(pasteboard, before));
    const qint64 copied = pasteboard.changeCount();

    lastCopy().kill();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->ownsClipboard(); }));
    EXPECT_EQ(kept.count(), 1);
    EXPECT_EQ(xclipPaste(), QByteArray("kept after exit"));
    // Offered again with our marker, and not a new change.
    EXPECT_TRUE(xclipPaste(QStringLiteral("TARGETS"))->contains(PasteboardType::varnistoMarker().toUtf8()));
    EXPECT_EQ(pasteboard.changeCount(), copied);
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), QStringLiteral("kept after exit"));

    // A password is not kept alive after its owner is gone.
    auto passwordManager = std::make_unique<ForeignXClient>();
    before = pasteboard.changeCount();
    passwordManager->ownClipboard({{"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
    ASSERT_TRUE(waitForContent(pasteboard, before));
    kept.reset();
    passwordManager.reset();
    // The next copy shows that the exit has been handled.
    before = pasteboard.changeCount();
    copy("later");
    ASSERT_TRUE(waitForContent(pasteboard, before));
    EXPECT_EQ(kept.count(), 0);
}

// A large text outlives its owner whole: what is offered again is every byte that was copied.
// Also when the pasteboard holds the text as the start of a capture's longer buffer (which a capture of a long text
// has it do), not followed by a '\0'.
TEST_F(X11PasteboardTest, ALargeCopyIsOfferedAgainWholeWhenItsOwnerExits)
{
    X11Pasteboard pasteboard;
    QByteArray text;
    for (int line = 0; text.size() < 5'000'000; ++line)
        text += "line " + QByteArray::number(line) + " of a large copy\n";
    text += "the end";
    for (const bool heldByACapture : {false, true}) {
        SCOPED_TRACE(heldByACapture ? "held as the start of a capture's buffer" : "held as read");
        const qint64 before = pasteboard.changeCount();
        copy(text);
        ASSERT_TRUE(waitForContent(pasteboard, before));
        QByteArray capturesBuffer;
        if (heldByACapture) {
            const QByteArray read = *pasteboard.data(PasteboardType::plainText());
            capturesBuffer = read + "  Editor";
            pasteboard.holdInstead(read, sharedStart(capturesBuffer, read.size()));
            EXPECT_EQ(pasteboard.data(PasteboardType::plainText())->constData(), capturesBuffer.constData());
        }
        lastCopy().kill();
        ASSERT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->ownsClipboard(); }));
        const std::optional<QByteArray> offered = xclipPaste();
        ASSERT_TRUE(offered);
        EXPECT_EQ(offered->size(), text.size());
        EXPECT_TRUE(*offered == text);
    }
}

TEST_F(X11PasteboardTest, KeepingTheCopyOfAnOwnerThatLeftNeverUndoesALaterChangeOfTheClipboard)
{
    X11Pasteboard pasteboard;
    qint64 before = pasteboard.changeCount();
    auto leaving = std::make_unique<ForeignXClient>();
    leaving->ownClipboard({{"UTF8_STRING", "the copy of an application that exits"}});
    ASSERT_TRUE(waitForContent(pasteboard, before));

    // The owner exits, and another application copies and clears the clipboard, all before this program has
    // handled the exit (no event of it is handled until the wait below): the copy would be kept too late. The copy
    // comes a moment after the exit, as the X server tells time (in milliseconds): a claim for the same moment as
    // the exit is not later than it.
    before = pasteboard.changeCount();
    leaving.reset();
    ForeignXClient later;
    ASSERT_TRUE(waitWithoutEvents([&] { return later.clipboardOwner() == 0; })) << later.clipboardOwner();
    const quint32 exitedBy = later.serverTime();
    ASSERT_TRUE(waitWithoutEvents([&] { return later.serverTime() > exitedBy; }));
    later.ownClipboard({{"UTF8_STRING", "a later copy"}});
    later.releaseClipboard();

    // The exit, the copy and the clear have been handled: the clipboard stays cleared (as the X server says; Qt
    // keeps what it was asked to offer even when the server refused it the selection).
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() >= before + 2 && pasteboard.isContentReady(); }))
        << "changes " << pasteboard.changeCount() - before << ", content ready " << pasteboard.isContentReady()
        << ", owner " << later.clipboardOwner();
    EXPECT_EQ(later.clipboardOwner(), 0u);
    EXPECT_TRUE(pasteboard.types().isEmpty());
}

namespace {

// Another application that copies from a thread of its own, at a moment given in microseconds after it is told to:
// it claims the clipboard for the server's present time and refuses every request (its copy has no content anyone
// reads), and it notes whether someone took the clipboard from it.
class TimedCopier
{
public:
    TimedCopier()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name("CLIPBOARD");
        const auto reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        m_clipboard = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { run(); });
    }
    ~TimedCopier()
    {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_connection);
    }

    quint32 window() const { return m_window; }
    void copyAfter(int microseconds)
    {
        m_delay = microseconds;
        m_go = true;
    }
    bool lostTheClipboard() const { return m_lost; }

private:
    void run()
    {
        while (!m_go && !m_stop)
            std::this_thread::yield();
        if (m_stop)
            return;
        const auto due = std::chrono::steady_clock::now() + std::chrono::microseconds(m_delay.load());
        while (std::chrono::steady_clock::now() < due) { }
        xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        while (!m_stop) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                m_lost = true;
            } else if (type == XCB_SELECTION_REQUEST) {
                sendSelectionNotify(
                    m_connection, *reinterpret_cast<const xcb_selection_request_event_t *>(event), XCB_NONE);
            }
            std::free(event);
        }
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    std::atomic<bool> m_go = false;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_lost = false;
    std::atomic<int> m_delay = 0;
    std::thread m_thread;
};

} // namespace

// An application exits and another copies at once, within the same millisecond as the X server tells time, while
// this program looks at the clipboard to keep the first one's copy: the copy made stays on the clipboard, whatever
// moment of that look it lands in.
TEST_F(X11PasteboardTest, KeepingTheCopyOfAnOwnerThatLeftNeverTakesTheClipboardFromACopyMadeAtOnce)
{
    X11Pasteboard pasteboard;
    KeptContentLog kept;
    // One round: the copy lands `delay` microseconds after the exit. Answers whether the exit's content was kept
    // before the copy came.
    const auto round = [&](int delay) -> std::optional<bool> {
        qint64 before = pasteboard.changeCount();
        auto leaving = std::make_unique<ForeignXClient>();
        leaving->ownClipboard({{"UTF8_STRING", "the copy of an application that exits"}});
        EXPECT_TRUE(waitForContent(pasteboard, before));
        TimedCopier copier;
        kept.reset();
        before = pasteboard.changeCount();
        copier.copyAfter(delay);
        leaving->disconnect();
        // Handled once the change to the copier's copy has been read (it gives nothing to read).
        const bool seen
            = waitUntil([&] { return pasteboard.changeCount() > before && pasteboard.isContentReady(); }, 3000);
        EXPECT_FALSE(copier.lostTheClipboard()) << "a copy made " << delay << " us after the exit was taken over";
        EXPECT_TRUE(seen) << "a copy made " << delay << " us after the exit was not seen";
        EXPECT_EQ(m_frontClient.clipboardOwner(), copier.window());
        if (::testing::Test::HasFailure())
            return std::nullopt;
        return kept.count() > 0;
    };
    // Where the copy starts to come after this program has handled the exit: the moment of the look lies around
    // there. The copies then land densely around it, a microsecond apart.
    int firstKept = -1;
    for (int delay = 0; delay <= 2000 && firstKept < 0; delay += 50) {
        const auto keptFirst = round(delay);
        ASSERT_TRUE(keptFirst.has_value());
        if (*keptFirst)
            firstKept = delay;
    }
    ASSERT_GE(firstKept, 0) << "the content of the owner that left was never kept";
    for (int pass = 0; pass < 3; ++pass) {
        for (int delay = qMax(0, firstKept - 150); delay <= firstKept + 150; ++delay)
            ASSERT_TRUE(round(delay).has_value());
    }
}

namespace {

// The name and nice value of a thread from its stat file.
std::pair<QByteArray, int> nameAndNice(const QString &statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
    // After the name: state, parent, ... the nice value is the 17th field.
    return {text.mid(open + 1, close - open - 1), text.mid(close + 2).split(' ').value(16).toInt()};
}

// The nice value of each thread of this process whose name starts so (the kernel keeps 15 characters of it).
QList<int> niceOfThreads(const QByteArray &name)
{
    QList<int> values;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto [threadName, nice] = nameAndNice(tasks.filePath(task) + QStringLiteral("/stat"));
        if (threadName.startsWith(name.left(15)))
            values.append(nice);
    }
    return values;
}

} // namespace

// The reader of copies gives way to the window's thread when both want a processor: a large copy arriving does
// not keep the window from answering.
TEST_F(X11PasteboardTest, TheReaderOfCopiesGivesWayToTheWindowThread)
{
    X11Pasteboard pasteboard;
    ASSERT_TRUE(pasteboard.isAvailable());
    ASSERT_TRUE(waitUntil([] { return niceOfThreads("X11ClipboardReader") == QList<int> {10}; }))
        << niceOfThreads("X11ClipboardReader").size() << " readers";
    // This thread, the window's, keeps its own.
    EXPECT_EQ(nameAndNice(QStringLiteral("/proc/self/task/%1/stat").arg(QCoreApplication::applicationPid())).second, 0);
}

// While the window holds background work back, a large copy being read rests between the steps of its transfer (its
// owner waits), whether it comes in parts or at once; let go, the copy arrives whole.
TEST_F(X11PasteboardTest, ALargeCopyRestsWhileTheWindowHoldsBackgroundWorkBackAndArrivesWhole)
{
    QByteArray text;
    for (int line = 0; text.size() < 3'000'000; ++line)
        text += "line " + QByteArray::number(line) + " of a large copy\n";
    for (const bool inParts : {true, false}) {
        SCOPED_TRACE(inParts ? "in parts" : "at once");
        BackgroundWorkHold hold;
        X11Pasteboard pasteboard(X11Pasteboard::Limits(), &hold);
        hold.begin(std::chrono::minutes(1));
        const qint64 before = pasteboard.changeCount();
        std::unique_ptr<PacedClipboardOwner> partsOwner;
        ForeignXClient onceOwner;
        if (inParts)
            partsOwner = std::make_unique<PacedClipboardOwner>(text, 256 * 1024, 0);
        else
            onceOwner.ownClipboard({{"UTF8_STRING", text}});
        ASSERT_TRUE(waitUntil([&] { return hold.waits() > 0 && pasteboard.changeCount() > before; }));
        EXPECT_FALSE(pasteboard.isContentReady());
        if (partsOwner) {
            EXPECT_LT(partsOwner->bytesSent(), text.size());
        }

        hold.letGo(std::chrono::milliseconds(0));
        ASSERT_TRUE(waitForContent(pasteboard, before));
        const std::optional<QByteArray> read = pasteboard.data(PasteboardType::plainText());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->size(), text.size());
        EXPECT_TRUE(*read == text);
        if (partsOwner) {
            EXPECT_TRUE(waitUntil([&] { return partsOwner->finishedTransfers() == 1; }));
        }
    }
}

TEST_F(X11PasteboardTest, AClipboardOfOursThatAnotherApplicationTookNeverMakesTheWindowThreadWaitForIt)
{
    // A copy made in this program owns the clipboard when the pasteboard starts; before the pasteboard has heard of
    // that, another application takes the clipboard, and never answers.
    auto *own = new QMimeData;
    own->setText(QStringLiteral("copied in this program"));
    QGuiApplication::clipboard()->setMimeData(own);
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->ownsClipboard(); }));
    X11Pasteboard pasteboard;
    qint64 before = pasteboard.changeCount();
    ForeignXClient silent;
    silent.ownClipboard({{"UTF8_STRING", "never sent"}}, false);

    // The report of our own clipboard is out of date by then: it is passed over, not read from the new owner on
    // this thread (which would wait for seconds), and the new owner's change is known at once.
    QElapsedTimer known;
    known.start();
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before; }));
    EXPECT_LT(known.elapsed(), 2000);
    EXPECT_NE(pasteboard.string(PasteboardType::plainText()), QStringLiteral("never sent"));

    before = pasteboard.changeCount();
    copy("after the silent one");
    ASSERT_TRUE(waitForContent(pasteboard, before));
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), QStringLiteral("after the silent one"));
}

TEST_F(X11PasteboardTest, OurOwnWriteIsSeenWithOurMarker)
{
    X11Pasteboard pasteboard;
    const qint64 before = pasteboard.changeCount();
    PasteboardContent content;
    content.setString(PasteboardType::varnistoMarker(), QStringLiteral("1"));
    content.setString(PasteboardType::plainText(), QStringLiteral("from us ✓"));
    content.setString(PasteboardType::html(), QStringLiteral("<i>from us</i>"));
    ASSERT_TRUE(pasteboard.write(content).hasValue());
    // Readable at once, as one change.
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    EXPECT_TRUE(pasteboard.hasType(PasteboardType::varnistoMarker()));
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), QStringLiteral("from us ✓"));
    // Other applications see the same.
    const QByteArray targets = xclipPaste(QStringLiteral("TARGETS")).value_or(QByteArray());
    EXPECT_TRUE(targets.contains(PasteboardType::varnistoMarker().toUtf8())) << targets.constData();
    EXPECT_EQ(xclipPaste(), QStringLiteral("from us ✓").toUtf8());
    EXPECT_EQ(xclipPaste(QStringLiteral("text/html")), QByteArray("<i>from us</i>"));

    // An image is offered as PNG, and as TIFF converted on request; large data goes out in parts.
    PasteboardContent image;
    image.setString(PasteboardType::varnistoMarker(), QStringLiteral("1"));
    image.setData(PasteboardType::png(), pngOfSize({1200, 900}));
    ASSERT_TRUE(pasteboard.write(image).hasValue());
    QImage tiff;
    ASSERT_TRUE(tiff.loadFromData(xclipPaste(QStringLiteral("image/tiff")).value_or(QByteArray()), "TIFF"));
    EXPECT_EQ(tiff.size(), QSize(1200, 900));
    PasteboardContent large;
    const QByteArray text(3'000'000, 'z');
    large.setData(PasteboardType::plainText(), text);
    ASSERT_TRUE(pasteboard.write(large).hasValue());
    EXPECT_EQ(xclipPaste(), text);

    // Files go out as a URI list and as the list GNOME-family file managers paste from.
    PasteboardContent files;
    files.setString(PasteboardType::varnistoMarker(), QStringLiteral("1"));
    files.setFileURLs(
        {QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/c"))});
    ASSERT_TRUE(pasteboard.write(files).hasValue());
    EXPECT_EQ(xclipPaste(QStringLiteral("x-special/gnome-copied-files")),
        QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c"));

    // The X server's report of our writes is no further change; the next copy of another application is one.
    const qint64 written = pasteboard.changeCount();
    EXPECT_EQ(written, before + 4);
    copy("theirs");
    ASSERT_TRUE(waitForContent(pasteboard, written));
    EXPECT_EQ(pasteboard.changeCount(), written + 1);
    EXPECT_FALSE(pasteboard.hasType(PasteboardType::varnistoMarker()));

    // A write right after another application's copy, before the GUI thread has heard of that copy, still
    // takes the clipboard (Qt's own claim carries an older time and is refused).
    ForeignXClient other;
    const qint64 beforeQuickWrite = pasteboard.changeCount();
    other.ownClipboard({{"UTF8_STRING", "other"}});
    PasteboardContent quick;
    quick.setString(PasteboardType::varnistoMarker(), QStringLiteral("1"));
    quick.setString(PasteboardType::plainText(), QStringLiteral("quick"));
    ASSERT_TRUE(pasteboard.write(quick).hasValue());
    EXPECT_EQ(xclipPaste(), QByteArray("quick"));
    EXPECT_EQ(pasteboard.changeCount(), beforeQuickWrite + 1);
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), QStringLiteral("quick"));

    // A copy made inside the program without the pasteboard (a text field's copy) is a change of its own.
    copy("before the field copy");
    ASSERT_TRUE(waitUntil([&] { return pasteboard.string(PasteboardType::plainText()) == u"before the field copy"; }));
    // The user's keys would have brought Qt's clock forward; here its notice of losing the clipboard does.
    ASSERT_TRUE(waitUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); }));
    const qint64 beforeFieldCopy = pasteboard.changeCount();
    QGuiApplication::clipboard()->setText(QStringLiteral("copied in a text field"));
    ASSERT_TRUE(waitForContent(pasteboard, beforeFieldCopy));
    EXPECT_EQ(pasteboard.changeCount(), beforeFieldCopy + 1);
    // It is the program's own copy, whatever window is in front.
    EXPECT_EQ(pasteboard.types(), QStringList({PasteboardType::plainText(), PasteboardType::varnistoCopy()}));
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), QStringLiteral("copied in a text field"));
}

// A file item pasted where text is taken (an editor, a terminal) gives its paths, one a line, as a file manager's
// copy does; a reader of file lists gets well-formed URIs.
TEST_F(X11PasteboardTest, AFileItemIsOfferedAsPathsInTextAndAsEncodedURIs)
{
    X11Pasteboard pasteboard;
    ClipboardItem files;
    files.id = QUuid::createUuid();
    files.kind = ClipboardKind::file;
    files.mutableExtras().filePaths = {QStringLiteral("/tmp/alpha file.txt"), QStringLiteral("/tmp/Grüße #2 100%.txt")};
    const auto content = PasteService::content(files, PasteVariant::standard);
    ASSERT_TRUE(content.hasValue());
    ASSERT_TRUE(pasteboard.write(*content).hasValue());

    // The paths as they are, in UTF-8; STRING carries Latin-1.
    const QString paths = QStringLiteral("/tmp/alpha file.txt\n/tmp/Grüße #2 100%.txt");
    EXPECT_EQ(xclipPaste(), paths.toUtf8());
    EXPECT_EQ(xclipPaste(QStringLiteral("text/plain")), paths.toUtf8());
    EXPECT_EQ(xclipPaste(QStringLiteral("STRING")), paths.toLatin1());
    EXPECT_EQ(xclipPaste(QStringLiteral("text/uri-list")),
        QByteArray("file:///tmp/alpha%20file.txt\r\nfile:///tmp/Gr%C3%BC%C3%9Fe%20%232%20100%25.txt\r\n"));
    EXPECT_EQ(xclipPaste(QStringLiteral("x-special/gnome-copied-files")),
        QByteArray("copy\nfile:///tmp/alpha%20file.txt\nfile:///tmp/Gr%C3%BC%C3%9Fe%20%232%20100%25.txt"));
}
