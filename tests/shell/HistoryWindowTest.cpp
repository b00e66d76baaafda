#include "CoordinatorTestSupport.h"

#include "BackgroundWorkHold.h"
#include "CaretLocator.h"
#include "CommandPalette.h"
#include "EmptyHistory.h"
#include "FloatingHistoryWindow.h"
#include "History.h"
#include "HistoryContentViewController.h"
#include "HistoryItemCommands.h"
#include "HistoryTableView.h"
#include "HistoryToolbarView.h"
#include "KeyInput.h"
#include "KeyboardCodes.h"
#include "MenuBarKeys.h"
#include "MessageBoxAlertPresenter.h"
#include "OnboardingView.h"
#include "OnboardingWindowController.h"
#include "QtWindowFactory.h"
#include "RefusedCopyNotice.h"
#include "SettingsWindowController.h"
#include "StatusItemController.h"
#include "UntypedObject.h"
#include "WindowFrame.h"
#include "WindowFrames.h"
#include "WindowProbe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QToolButton>

#include <tuple>

namespace {

// A coordinator whose history window is the real one, on the offscreen display.
struct WindowHarness
{
    // With `desktopScreens` the window sees these screens (bottom-left, the primary first) and the pointer at
    // `mouse`, else the offscreen display's. With `harnessDays` its day sections take the date from the harness's
    // clock and wait for midnight on its scheduler, else on the system's. `beforeStart` prepares the harness once the
    // history is stored.
    explicit WindowHarness(const std::function<void(AppPreferences &)> &preferences = {},
        QList<HistoryWindowPlacement::Screen> desktopScreens = {}, bool harnessDays = false,
        const std::function<void(CoordinatorHarness &)> &beforeStart = {})
    {
        h.storeOnboardedPreferences(preferences);
        ClipboardItem link = testItem(3, QStringLiteral("https://example.com/cherry"));
        link.kind = ClipboardKind::link;
        h.storeItems({testItem(1, QStringLiteral("apple pie")), testItem(2, QStringLiteral("banana bread")), link});
        if (beforeStart)
            beforeStart(h);
        HistoryWindowDesktop desktop {&h.keyPoster, &frames, &caret, {}, {}};
        desktop.backgroundWork = &backgroundWork;
        desktop.content.pictureSources = {&h.filePreviews, &h.icons, &h.capturedPictures};
        if (harnessDays) {
            desktop.content.dayClock = &h.clock;
            desktop.content.dayScheduler = &h.scheduler;
        }
        if (!desktopScreens.isEmpty()) {
            desktop.screens = [desktopScreens] { return desktopScreens; };
            desktop.mouseLocation = [this] { return mouse; };
        }
        factory = std::make_unique<QtWindowFactory>(nullptr, std::function<bool()>(), desktop);
        // The store as the harness's coordinator has it: the real one, where a test may hold or fail its reads.
        coordinator = std::make_unique<AppCoordinator>(h.dependencies(h.faults, h.supportDirectory, *factory));
        coordinator->start();
        // The window is made a moment after the start.
        waitUntil([this] { return coordinator->historyWindow() != nullptr; });
        window = dynamic_cast<FloatingHistoryWindow *>(coordinator->historyWindow());
    }
    ~WindowHarness() { coordinator.reset(); }

    void show()
    {
        coordinator->showHistoryWindow(false, false);
        QCoreApplication::processEvents();
    }
    // Shown, once its list has the keyboard focus; false when it never gets it.
    bool showWithTheListFocused()
    {
        show();
        HistoryContentViewController &controller = WindowProbe::contentViewController(*window);
        return QTest::qWaitFor([&] { return controller.currentKeyFocus() == HistoryKeyFocus::list; });
    }
    // Shown again after a hide: the offscreen display keeps the window focused throughout and so never activates
    // it again, as a desktop does when the window comes back.
    void showAgain()
    {
        show();
        QApplication::setActiveWindow(&WindowProbe::panel(*window));
        QCoreApplication::processEvents();
    }
    QStringList rows() const
    {
        QStringList texts;
        History &list = WindowProbe::contentViewController(*window).list();
        const QList<int> selected = list.tableView().selectedRows();
        for (int row = 0; row < list.tableRows().size(); ++row) {
            if (const ClipboardItem *item = list.itemAtRow(row))
                texts.append(item->displayTitle() + (selected.contains(row) ? QStringLiteral(" *") : QString()));
        }
        return texts;
    }
    // A key press as the user makes it: to the widget with the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        pressKey(WindowProbe::panel(*window), key, modifiers);
    }
    void type(const QString &text) { typeText(WindowProbe::panel(*window), text); }
    QString pasted() const
    {
        const auto data = h.pasteboard.content().data(PasteboardType::plainText());
        return data ? QString::fromUtf8(*data) : QString();
    }

    CoordinatorHarness h;
    MemoryWindowFrames frames;
    MemoryCaretLocator caret;
    QPointF mouse;
    BackgroundWorkHold backgroundWork;
    std::unique_ptr<QtWindowFactory> factory;
    std::unique_ptr<AppCoordinator> coordinator;
    FloatingHistoryWindow *window = nullptr;
};

} // namespace

TEST(HistoryWindow, ShowsTheListWithTheFirstItemSelectedAndMovesWithTheArrows)
{
    WindowHarness s;
    ASSERT_NE(s.window, nullptr);
    s.show();
    ASSERT_TRUE(s.window->isVisible());
    const Qt::WindowFlags flags = WindowProbe::panel(*s.window).windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint) && flags.testFlag(Qt::WindowStaysOnTopHint)
        && (flags & Qt::WindowType_Mask) == Qt::Tool);
    EXPECT_EQ(s.rows(),
        QStringList({QStringLiteral("https://example.com/cherry *"), QStringLiteral("banana bread"),
            QStringLiteral("apple pie")}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return WindowProbe::contentViewController(*s.window).currentKeyFocus() == HistoryKeyFocus::list; }));

    s.press(Qt::Key_Down);
    s.press(Qt::Key_Down);
    s.press(Qt::Key_Down); // stays on the last row
    EXPECT_EQ(s.h.model.selectedItemID(), testId(1));
    s.press(Qt::Key_Up);
    EXPECT_EQ(s.h.model.selectedItemID(), testId(2));
    EXPECT_EQ(s.rows().at(1), QStringLiteral("banana bread *"));
    s.press(Qt::Key_Down, Qt::ShiftModifier); // extends
    EXPECT_EQ(s.h.model.selectedItemIDs(), QSet<QUuid>({testId(2), testId(1)}));

    // A new capture comes in at the top, selected.
    s.coordinator->pasteboardMonitorDidCapture(testItem(4, QStringLiteral("date")), {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.rows().value(0) == QStringLiteral("date *"); }));
}

TEST(HistoryWindow, TypingInTheListSearchesAndEscapeClearsTheSearchBeforeItHides)
{
    WindowHarness s;
    s.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return WindowProbe::contentViewController(*s.window).currentKeyFocus() == HistoryKeyFocus::list; }));
    s.type(QStringLiteral("br"));
    EXPECT_EQ(WindowProbe::toolbar(*s.window).searchText(), QStringLiteral("br"));
    // The typed search reaches the model once typing paused.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.h.model.searchQuery() == QStringLiteral("br"); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.rows() == QStringList({QStringLiteral("banana bread *")}); }))
        << s.rows().join(u'|').toStdString();

    // Space types into a search with text; Ctrl+Backspace deletes a word of it, never the item.
    s.press(Qt::Key_Space);
    EXPECT_EQ(WindowProbe::toolbar(*s.window).searchText(), QStringLiteral("br "));
    s.press(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(WindowProbe::toolbar(*s.window).searchText().isEmpty());
    EXPECT_EQ(s.h.model.items().size(), 3);
    s.type(QStringLiteral("br"));

    // The first Escape clears the search, the second hides the window and saves its frame.
    s.press(Qt::Key_Escape);
    EXPECT_TRUE(s.window->isVisible());
    EXPECT_TRUE(s.h.model.searchQuery().isEmpty());
    s.press(Qt::Key_Escape);
    EXPECT_FALSE(s.window->isVisible());
    EXPECT_TRUE(s.h.preferencesStore.load().historyWindowWidth.has_value());
    // A search left when hiding is reset only after a while hidden; showing again in between keeps it.
    EXPECT_TRUE(WindowProbe::isSearchResetPending(*s.window));
    s.show();
    EXPECT_FALSE(WindowProbe::isSearchResetPending(*s.window));
}

// A search cleared with Escape leaves the item found selected, and Shift with an arrow extends the selection from it,
// whether the keys are in the search field or in the list.
TEST(HistoryWindow, ShiftAndAnArrowAfterASearchWasClearedExtendFromTheItemFound)
{
    const struct
    {
        const char *name;
        QString search;
        bool intoTheList;
        Qt::Key arrow;
        QStringList rows;
    } cases[] = {
        {"from the search field", u"br"_qs, false, Qt::Key_Down,
            {u"https://example.com/cherry"_qs, u"banana bread *"_qs, u"apple pie *"_qs}},
        {"from the list", u"pie"_qs, true, Qt::Key_Up,
            {u"https://example.com/cherry"_qs, u"banana bread *"_qs, u"apple pie *"_qs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness s;
        s.show();
        HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentKeyFocus() == HistoryKeyFocus::list; }));
        s.type(c.search);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.h.model.searchQuery() == c.search && s.rows().size() == 1; }));
        if (c.intoTheList) {
            s.press(Qt::Key_Down);
            ASSERT_EQ(controller.currentKeyFocus(), HistoryKeyFocus::list);
        }
        s.press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.h.model.searchQuery().isEmpty() && s.rows().size() == 3; }));
        s.press(c.arrow, Qt::ShiftModifier);
        EXPECT_EQ(s.rows(), c.rows);
        EXPECT_EQ(controller.currentKeyFocus(), HistoryKeyFocus::list);
    }
}

// End (and Page Down onto the last row) while the older part of a long history is still being read waits, with the
// keys after it, until the list holds the whole history, and the window says so meanwhile: Return then pastes the
// oldest item. Escape gives the wait up and goes its own way; the keys given up never come.
TEST(HistoryWindow, TheEndOfALongHistoryWaitsForTheRestOfIt)
{
    const struct
    {
        const char *name;
        QList<Qt::Key> keys;
        QString pasted;
    } cases[] = {
        {"End, Return", {Qt::Key_End, Qt::Key_Return}, u"apple pie"_qs},
        {"Page Down, Return", {Qt::Key_PageDown, Qt::Key_Return}, u"apple pie"_qs},
        {"End, Escape", {Qt::Key_End, Qt::Key_Escape}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The newest two items come first; the oldest waits on the reader's thread until the test lets it come.
        QSemaphore partsMayCome;
        const QThread *windowThread = QThread::currentThread();
        WindowHarness s({}, {}, false, [&](CoordinatorHarness &h) {
            h.historyPartSizes = {2, 1};
            h.faults.afterPartRead = [&] {
                if (QThread::currentThread() != windowThread) {
                    partsMayCome.acquire();
                    partsMayCome.release();
                }
            };
        });
        auto letPartsCome = qScopeGuard([&] { partsMayCome.release(); });
        s.show();
        HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentKeyFocus() == HistoryKeyFocus::list; }));
        ASSERT_TRUE(s.coordinator->isReadingHistory());
        ASSERT_EQ(s.rows(), QStringList({u"https://example.com/cherry *"_qs, u"banana bread"_qs}));

        for (const Qt::Key key : c.keys)
            s.press(key);
        QCoreApplication::processEvents();
        EXPECT_TRUE(s.pasted().isEmpty());
        EXPECT_EQ(s.h.model.selectedItemID(), testId(3));
        const bool givenUp = c.keys.last() == Qt::Key_Escape;
        const RefusedCopyNotice &notice = s.window->readingNotice();
        EXPECT_EQ(notice.isVisibleTo(&WindowProbe::panel(*s.window)), !givenUp);
        if (!givenUp) {
            EXPECT_EQ(notice.text().toStdString(),
                "The rest of the history is still being read; your keys follow once it is.");
        }
        if (&c == &cases[0]) {
            // Pictures of the line, light and dark, in English, German and Japanese.
            const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
            QDir().mkpath(folder);
            for (const auto &[language, appearance, look] : {std::tuple("en", AppAppearance::light, "light"),
                     std::tuple("en", AppAppearance::dark, "dark"), std::tuple("de", AppAppearance::dark, "dark-de"),
                     std::tuple("ja", AppAppearance::light, "light-ja")}) {
                s.h.changePreferences([&](AppPreferences &p) {
                    p.language = QString::fromLatin1(language);
                    p.appearance = appearance;
                });
                s.coordinator->applyPreferences();
                QCoreApplication::processEvents();
                const QString file
                    = folder + QStringLiteral("/history-window-keys-wait-%1.png").arg(QLatin1String(look));
                EXPECT_TRUE(WindowProbe::panel(*s.window).grab().save(file)) << file.toStdString();
            }
            EXPECT_EQ(notice.text().toStdString(),
                "履歴の残りを読み込んでいます。押したキーは読み込みが終わりしだい反映されます。");
        }

        letPartsCome.dismiss();
        partsMayCome.release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s.coordinator->isReadingHistory(); }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.h.model.items().size() == 3 && s.pasted() == c.pasted; }))
            << s.pasted().toStdString();
        EXPECT_FALSE(notice.isVisibleTo(&WindowProbe::panel(*s.window)));
        EXPECT_FALSE(s.window->isVisible());
        if (givenUp) {
            EXPECT_EQ(s.h.model.selectedItemID(), testId(3));
        }
    }
}

// The search and the list's rows are worked out while the search's wait runs; what happens after that work and
// before the wait ends is shown all the same: a further key narrows the search, a copy that came in is listed.
TEST(HistoryWindow, WhatChangesWhileASearchWaitsIsShownWhenItEnds)
{
    using Step = std::function<void(WindowHarness &)>;
    const struct Case
    {
        const char *name;
        Step step;
        QString query;
        QStringList rows;
    } cases[] = {
        {"a further key", [](WindowHarness &s) { s.type(QStringLiteral("p")); }, QStringLiteral("ap"),
            {QStringLiteral("apple pie")}},
        {"a copy",
            [](WindowHarness &s) {
                s.coordinator->pasteboardMonitorDidCapture(testItem(4, QStringLiteral("mango salad")), {});
            },
            QStringLiteral("a"),
            {QStringLiteral("mango salad"), QStringLiteral("https://example.com/cherry"),
                QStringLiteral("banana bread"), QStringLiteral("apple pie")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness s;
        ASSERT_TRUE(s.showWithTheListFocused());
        s.type(QStringLiteral("a"));
        const History &list = WindowProbe::contentViewController(*s.window).list();
        ASSERT_TRUE(QTest::qWaitFor([&] { return WindowProbe::hasPreparedUpdate(list); }));
        ASSERT_TRUE(s.h.model.searchQuery().isEmpty());
        c.step(s);
        const auto listed = [&] {
            QStringList rows = s.rows();
            for (QString &row : rows)
                row.remove(QStringLiteral(" *"));
            return rows;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.h.model.searchQuery() == c.query && listed() == c.rows; }))
            << s.h.model.searchQuery().toStdString() << ": " << s.rows().join(u'|').toStdString();
    }
}

// The window watches the events of every object of the program, and so do the palette over it, a window's menu bar
// keys and a notice. Those of an object whose class carries no type information, as a web page's own objects are
// built, pass them all untouched: none asks such an object what it is (which would stop the program under the
// undefined-behaviour sanitizer, at the web page of a link's preview).
TEST(HistoryWindow, TheEventsOfObjectsItKnowsNothingOfPassItUntouched)
{
    const std::vector<std::function<QEvent *()>> events = {
        [] { return new QShowEvent(); },
        [] { return new QEvent(QEvent::WindowActivate); },
        [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); },
        [] { return new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); },
        [] {
            return new QMouseEvent(
                QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        },
        [] {
            return new QWheelEvent(QPointF(4, 4), QPointF(4, 4), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
        },
        [] { return new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(4, 4), QPoint(4, 4)); },
        [] { return new QTimerEvent(1); },
    };
    enum class Beside { nothing, preview, palette, menuBarAndNotice };
    for (const Beside beside : {Beside::nothing, Beside::preview, Beside::palette, Beside::menuBarAndNotice}) {
        SCOPED_TRACE(int(beside));
        WindowHarness s;
        ASSERT_TRUE(s.showWithTheListFocused());
        QWidget menuWindow;
        MessageBoxAlertPresenter notices;
        switch (beside) {
        case Beside::nothing:
            break;
        case Beside::preview:
            s.press(Qt::Key_Down); // banana bread
            s.press(Qt::Key_Space);
            ASSERT_TRUE(QTest::qWaitFor([&] { return WindowProbe::panel(*s.window).attachedWindow() != nullptr; }));
            break;
        case Beside::palette:
            s.press(Qt::Key_K, Qt::ControlModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] {
                const auto *palette = WindowProbe::panel(*s.window).findChild<CommandPalette *>();
                return palette && palette->isVisible();
            }));
            break;
        case Beside::menuBarAndNotice:
            MenuBarKeys::attach(*new QMenuBar(&menuWindow));
            menuWindow.show();
            notices.notify(AlertPresenter::Style::informational, QStringLiteral("Kept"), QString());
            break;
        }
        QObject owner;
        QList<QEvent::Type> received;
        QObject *untyped = makeUntypedObject(received, &owner);
        QList<QEvent::Type> sent;
        for (const auto &make : events) {
            const std::unique_ptr<QEvent> event(make());
            // A press outside the palette closes it, and is taken for that: it is not sent on.
            if (!(beside == Beside::palette && event->type() == QEvent::MouseButtonPress))
                sent.append(event->type());
            QCoreApplication::sendEvent(untyped, event.get());
        }
        EXPECT_EQ(received, sent);
    }
}

// The window never waits for a large copy: background work (the copy being read) is held back while it opens, until
// its first picture has gone to the display, and while it closes; and it is off the screen before its frame is
// written to disk (where the copy is being stored).
TEST(HistoryWindow, HoldsBackgroundWorkBackWhileItOpensUntilItHasPaintedAndWhileItCloses)
{
    WindowHarness s;
    ASSERT_NE(s.window, nullptr);
    s.coordinator->showHistoryWindow(false, false);
    EXPECT_EQ(s.backgroundWork.holdsBegun(), 1u);
    EXPECT_FALSE(s.backgroundWork.isLetGo());
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.backgroundWork.isLetGo(); }));
    // Asked to show while it is up: nothing opens.
    s.coordinator->showHistoryWindow(false, false);
    EXPECT_EQ(s.backgroundWork.holdsBegun(), 1u);

    // Escape takes it off the screen before its frame is written to disk.
    std::optional<bool> visibleWhenSaved;
    QObject::connect(
        &s.h.model, &AppModel::preferencesChanged, s.window, [&] { visibleWhenSaved = s.window->isVisible(); });
    s.press(Qt::Key_Escape);
    ASSERT_FALSE(s.window->isVisible());
    EXPECT_EQ(s.backgroundWork.holdsBegun(), 2u);
    EXPECT_EQ(visibleWhenSaved, false);
    EXPECT_TRUE(s.h.preferencesStore.load().historyWindowWidth.has_value());
}

TEST(HistoryWindow, ReturnAndTheNumberKeysPasteIntoTheApplicationInFront)
{
    {
        WindowHarness s;
        s.show();
        s.press(Qt::Key_Down);
        s.press(Qt::Key_Return);
        EXPECT_FALSE(s.window->isVisible());
        EXPECT_EQ(s.pasted(), QStringLiteral("banana bread"));
        EXPECT_EQ(s.h.keyPoster.presses(), QList<MemoryKeyPoster::Press>({{VirtualKey::v, KeyEventFlag::command}}));
    }
    {
        WindowHarness s;
        s.show();
        s.press(Qt::Key_2, Qt::ControlModifier);
        EXPECT_EQ(s.pasted(), QStringLiteral("banana bread"));
        EXPECT_FALSE(s.window->isVisible());
    }
    {
        // Beyond the visible items nothing happens; with the copy action the number keys copy and keep the window.
        WindowHarness s([](AppPreferences &p) { p.numberKeyAction = QStringLiteral("copy"); });
        s.show();
        s.press(Qt::Key_9, Qt::ControlModifier);
        EXPECT_TRUE(s.pasted().isEmpty());
        s.press(Qt::Key_3, Qt::ControlModifier);
        EXPECT_EQ(s.pasted(), QStringLiteral("apple pie"));
        EXPECT_TRUE(s.window->isVisible());
        EXPECT_TRUE(s.h.keyPoster.presses().isEmpty());
    }
}

TEST(HistoryWindow, HidesOnFocusLossUnlessPinnedOrJustActivated)
{
    const auto loseFocus = [](WindowHarness &s) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&WindowProbe::panel(*s.window), &activate);
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&WindowProbe::panel(*s.window), &deactivate);
    };
    {
        WindowHarness s;
        s.show();
        loseFocus(s);
        EXPECT_FALSE(s.window->isVisible());
    }
    {
        WindowHarness s([](AppPreferences &p) { p.hideOnFocusLoss = false; });
        s.show();
        loseFocus(s);
        EXPECT_TRUE(s.window->isVisible());
    }
    {
        // Shown after the application was activated, the first loss is ignored; the next one hides.
        WindowHarness s;
        s.coordinator->showHistoryWindow(true, true);
        loseFocus(s);
        EXPECT_TRUE(s.window->isVisible());
        loseFocus(s);
        EXPECT_FALSE(s.window->isVisible());
    }
}

// A search that finds nothing leaves the selection the list had in the model, out of sight: no key, toolbar item or
// command of the window acts on it, and the toolbar's item actions are disabled, as they are under a tag that
// matches nothing.
TEST(HistoryWindow, CommandsActOnlyOnSelectedItemsTheListShows)
{
    using Act = std::function<void(WindowHarness &)>;
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) -> Act {
        return [=](WindowHarness &s) { s.press(key, modifiers); };
    };
    const auto request = [](ItemCommandID command) -> Act {
        return [=](WindowHarness &s) { Q_EMIT WindowProbe::toolbar(*s.window).requests().commandClicked(command); };
    };
    const struct Case
    {
        const char *name;
        Act act;
    } cases[] = {
        {"Return", key(Qt::Key_Return)},
        {"Shift+Return", key(Qt::Key_Return, Qt::ShiftModifier)},
        {"Ctrl+C", key(Qt::Key_C, Qt::ControlModifier)},
        {"Ctrl+Shift+C", key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier)},
        {"Ctrl+S", key(Qt::Key_S, Qt::ControlModifier)},
        {"Ctrl+B", key(Qt::Key_B, Qt::ControlModifier)},
        {"Ctrl+E", key(Qt::Key_E, Qt::ControlModifier)},
        {"Ctrl+R", key(Qt::Key_R, Qt::ControlModifier)},
        {"Ctrl+T", key(Qt::Key_T, Qt::ControlModifier)},
        {"Space", key(Qt::Key_Space)},
        {"toolbar Paste", request(ItemCommandID::pasteItems)},
        {"toolbar Copy", request(ItemCommandID::copyItems)},
        {"toolbar Open in Browser", request(ItemCommandID::openInBrowser)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness s;
        s.show();
        HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentKeyFocus() == HistoryKeyFocus::list; }));
        s.type(QStringLiteral("zzz"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return s.h.model.searchQuery() == QStringLiteral("zzz") && s.rows().isEmpty(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(s.h.model.selectedItemID(), testId(3)); // the link, selected before the search, now hidden
        const HistoryToolbarState state = WindowProbe::toolbar(*s.window).state();
        EXPECT_FALSE(state.canPaste || state.canCopy || state.shows(ItemCommandID::copyItems)
            || state.shows(ItemCommandID::openInBrowser));
        EXPECT_FALSE(WindowProbe::toolbar(*s.window)
                         .button(HistoryToolbarView::identifier(ItemCommandID::pasteItems))
                         ->isEnabled());
        controller.list().tableView().setFocus(); // the user clicked into the empty list

        c.act(s);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        EXPECT_TRUE(s.pasted().isEmpty()) << s.pasted().toStdString();
        EXPECT_TRUE(s.window->isVisible());
        EXPECT_FALSE(s.h.model.item(testId(3))->isFavorite);
        EXPECT_EQ(s.h.model.lastError(), std::nullopt);
        EXPECT_FALSE(controller.keyDispatchState(HistoryKeyFocus::list).isOverlayOpen);
        EXPECT_TRUE(s.h.launcher.openedURLs.isEmpty());
        EXPECT_TRUE(s.h.keyPoster.presses().isEmpty());
    }
}

// Of a selection that a search hides in part, Return pastes what the list still shows; Select All in the list takes
// the rows of a search typed a moment ago, never the whole history the list showed until it applied.
TEST(HistoryWindow, ReturnAndSelectAllTakeOnlyTheItemsTheSearchShows)
{
    {
        WindowHarness s;
        s.show();
        s.press(Qt::Key_Down);
        s.press(Qt::Key_Down, Qt::ShiftModifier); // banana bread, then apple pie
        ASSERT_EQ(s.h.model.selectedItemIDs(), QSet<QUuid>({testId(2), testId(1)}));
        s.type(QStringLiteral("apple"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.rows() == QStringList({QStringLiteral("apple pie *")}); }))
            << s.rows().join(u'|').toStdString();
        s.press(Qt::Key_Return);
        s.h.scheduler.advance(std::chrono::seconds(1)); // when a second item were pasted, it would come by now
        EXPECT_EQ(s.pasted(), QStringLiteral("apple pie"));
        EXPECT_EQ(s.h.keyPoster.presses().size(), 1);
    }
    {
        WindowHarness s;
        s.show();
        HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentKeyFocus() == HistoryKeyFocus::list; }));
        s.type(QStringLiteral("b"));
        ASSERT_EQ(WindowProbe::pendingSearchQuery(controller), QStringLiteral("b"));
        controller.list().tableView().setFocus();
        s.press(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(s.h.model.searchQuery(), QStringLiteral("b"));
        EXPECT_EQ(s.h.model.selectedItemIDs(), QSet<QUuid>({testId(2)}));
        EXPECT_EQ(s.rows(), QStringList({QStringLiteral("banana bread *")}));
    }
}

// Shown again within the search memory, the window gives the kept search the keyboard with its text selected:
// typing replaces it, Ctrl+A and Backspace empty it, and Escape, with nothing left to clear, hides the window.
TEST(HistoryWindow, AKeptSearchHasTheKeyboardWithItsTextSelected)
{
    WindowHarness s;
    s.show();
    HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentKeyFocus() == HistoryKeyFocus::list; }));
    s.type(QStringLiteral("banana"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.h.model.searchQuery() == QStringLiteral("banana"); }));
    s.window->hide();
    s.showAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentKeyFocus() == HistoryKeyFocus::searchField; }));
    EXPECT_TRUE(WindowProbe::toolbar(*s.window).hasSelectedSearchText());
    s.type(QStringLiteral("app"));
    EXPECT_EQ(WindowProbe::toolbar(*s.window).searchText(), QStringLiteral("app"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.rows() == QStringList({QStringLiteral("apple pie *")}); }))
        << s.rows().join(u'|').toStdString();

    s.window->hide();
    s.showAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentKeyFocus() == HistoryKeyFocus::searchField; }));
    s.press(Qt::Key_A, Qt::ControlModifier);
    s.press(Qt::Key_Backspace);
    EXPECT_TRUE(WindowProbe::toolbar(*s.window).searchText().isEmpty());
    EXPECT_TRUE(s.h.model.searchQuery().isEmpty());
    s.press(Qt::Key_Escape);
    EXPECT_FALSE(s.window->isVisible());

    // Without a kept search the list has the keyboard, as before.
    s.showAgain();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.currentKeyFocus() == HistoryKeyFocus::list; }));
}

// A typed character starts a search by one rule wherever the key arrives: at the list with the keyboard focus, and
// at the content's root view when nothing inside the list has it. Function keys and control characters never do;
// full-width letters, compatibility ideographs, ligatures and emoji do.
TEST(HistoryWindow, TheListAndTheRootViewStartASearchForTheSameKeys)
{
    WindowHarness s;
    s.show();
    HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.currentKeyFocus() == HistoryKeyFocus::list; }));
    HistoryKeyHandlingView &root = controller.view();
    root.setFocusPolicy(Qt::StrongFocus); // so that the root view can be the one a key reaches first
    const struct
    {
        QString text;
        bool searches;
    } cases[] = {
        {u"a"_qs, true}, {u"\u00E4"_qs, true}, {u"\u00DF"_qs, true}, {u"\u3042"_qs, true},
        {u"\U0001F600"_qs, true}, // an emoji
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs, true}, // an emoji sequence joined by format characters
        {u"\uFF41"_qs, true}, // full-width a
        {u"\uF900"_qs, true}, // a compatibility ideograph
        {u"\uFB01"_qs, true}, // the fi ligature
        {u"\u200B"_qs, false}, // a zero-width space, a format character alone
        {u"\u001B"_qs, false}, // Escape's text
        {u"\uF700"_qs, false}, // the first function key
        {u"\uF8FF"_qs, false}, // the last
    };
    const QStringList paths {QStringLiteral("list"), QStringLiteral("root view")};
    for (const auto &c : cases) {
        const QString &text = c.text;
        const std::string code = QString::number(text.toUcs4().value(0), 16).toStdString();
        HistoryKeyEvent record;
        record.characters = text;
        EXPECT_EQ(HistoryTableView::startsSearch(record), c.searches) << code;
        for (const QString &path : paths) {
            QWidget &target = path == paths.first() ? static_cast<QWidget &>(controller.list().tableView()) : root;
            target.setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &target; }));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(&target, &press);
            QCoreApplication::processEvents();
            EXPECT_EQ(WindowProbe::toolbar(*s.window).searchText(), c.searches ? text : QString())
                << code << " at the " << path.toStdString();
            // Escape closes the suggestions the search may show, then clears the search.
            for (int n = 0; n < 3 && !WindowProbe::toolbar(*s.window).searchText().isEmpty(); ++n)
                s.press(Qt::Key_Escape);
            ASSERT_TRUE(WindowProbe::toolbar(*s.window).searchText().isEmpty());
            ASSERT_TRUE(s.window->isVisible());
        }
    }
}

// A copy too large to keep is told in one line above the list when the window opens: in the interface language,
// until a later copy is kept or the line's close button dismisses it. Pictures of it, light and dark, in English,
// German and Japanese, go to the screenshots folder of the build.
TEST(HistoryWindow, SaysAboveTheListWhyTheLastCopyWasNotKept)
{
    WindowHarness s;
    RefusedCopyNotice &notice = s.window->refusedCopyNotice();
    const OversizedContent image {QStringLiteral("image/png"), 75 * 1024 * 1024, 64 * 1024 * 1024};
    s.coordinator->pasteboardMonitorDidRefuse(image);
    s.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.isVisible(); }));
    EXPECT_EQ(notice.text(),
        QStringLiteral("The copy was not kept: copies larger than 64 MB are not taken into the history."));
    // Between the toolbar and the list, the whole width of the window.
    const QWidget &list = WindowProbe::contentViewController(*s.window).view();
    EXPECT_GE(notice.geometry().top(), WindowProbe::toolbar(*s.window).geometry().bottom());
    EXPECT_LE(notice.geometry().bottom(), list.geometry().top());
    EXPECT_GE(notice.width(), list.width());

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
    QDir().mkpath(folder);
    const struct
    {
        const char *language;
        AppAppearance appearance;
        const char *name;
    } looks[] = {{"en", AppAppearance::light, "light"}, {"en", AppAppearance::dark, "dark"},
        {"de", AppAppearance::dark, "dark-de"}, {"ja", AppAppearance::light, "light-ja"}};
    for (const auto &look : looks) {
        s.h.changePreferences([&](AppPreferences &p) {
            p.language = QString::fromLatin1(look.language);
            p.appearance = look.appearance;
        });
        s.coordinator->applyPreferences();
        QCoreApplication::processEvents();
        EXPECT_EQ(notice.text(), s.h.model.refusedCopyNotice().value_or(QString())) << look.name;
        const QString file
            = folder + QStringLiteral("/history-window-refused-copy-%1.png").arg(QLatin1String(look.name));
        EXPECT_TRUE(WindowProbe::panel(*s.window).grab().save(file)) << file.toStdString();
    }
    EXPECT_EQ(
        notice.text(), QStringLiteral("コピーは保存されませんでした: 64 MB を超えるコピーは履歴に追加されません。"));
    EXPECT_EQ(notice.closeButton().toolTip(), QStringLiteral("閉じる"));

    // The close button dismisses it.
    QTest::mouseClick(&notice.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_EQ(s.h.model.refusedCopyLimit(), std::nullopt);

    // Refused again while the window is open, then a kept copy takes it away.
    s.coordinator->pasteboardMonitorDidRefuse(image);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice.isVisible(); }));
    s.coordinator->pasteboardMonitorDidCapture(testItem(4, QStringLiteral("date")), {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice.isVisible(); }));
}

// The empty states follow a change of the interface language at once.
TEST(HistoryWindow, TheEmptyStatesFollowTheInterfaceLanguage)
{
    WindowHarness s;
    s.show();
    History &list = WindowProbe::contentViewController(*s.window).list();
    s.h.changePreferences([](AppPreferences &p) { p.language = QStringLiteral("de"); });
    s.coordinator->applyPreferences();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return WindowProbe::emptySearchResultsView(list).title() == QStringLiteral("Keine Ergebnisse");
    })) << WindowProbe::emptySearchResultsView(list).title().toStdString();
    EXPECT_EQ(WindowProbe::emptyListView(list).title(), QStringLiteral("Keine Einträge in der Zwischenablage"));
    EXPECT_EQ(WindowProbe::emptyListView(list).message(),
        std::optional(QStringLiteral(
            "Kopiere Text, Bilder, Dateien, Links, E-Mail-Adressen oder Farben, um deinen Verlauf aufzubauen.")));
    EXPECT_EQ(WindowProbe::emptySearchResultsView(list).message(), std::nullopt);
}

TEST(HistoryWindow, RestoresItsSizeClampedToTheScreenAndReopensWhereTheUserMovedIt)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        WindowHarness s([](AppPreferences &p) {
            p.historyWindowWidth = 300;
            p.historyWindowHeight = 2000;
        });
        s.show();
        EXPECT_EQ(WindowProbe::panel(*s.window).size(), QSize(400, std::min(2000, available.height())));
    }
    {
        WindowHarness s([](AppPreferences &p) { p.openWindowStrategy = QStringLiteral("lastLocation"); });
        s.show();
        const QRect placed(120, 80, 500, 420);
        WindowProbe::panel(*s.window).setGeometry(placed); // the user moves and resizes it
        s.coordinator->toggleHistoryWindow();
        s.coordinator->toggleHistoryWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(WindowProbe::panel(*s.window).geometry(), placed);

        // A move, then a paste (which hides without saving): the move is kept.
        const QPoint moved(150, 60);
        WindowProbe::panel(*s.window).move(moved);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return s.h.preferencesStore.load().historyWindowX == s.window->storedFrame().x()
                && s.h.preferencesStore.load().historyWindowY == s.window->storedFrame().y();
        }));
        s.press(Qt::Key_Return);
        ASSERT_FALSE(s.window->isVisible());
        s.show();
        EXPECT_EQ(WindowProbe::panel(*s.window).pos(), moved);
    }
}

// On two screens the window's main screen is the one of the window the user works in: its size is clamped to that
// screen, and the strategies that fall back to the main screen use it.
TEST(HistoryWindow, TheMainScreenIsTheOneOfTheWindowTheUserWorksIn)
{
    // Bottom-left: a tall primary screen and a low one beside it, on which the user works.
    const QList<HistoryWindowPlacement::Screen> screens {
        {{0, 0, 1440, 1200}, {0, 0, 1440, 1175}}, {{1440, 0, 1280, 600}, {1440, 0, 1280, 600}}};
    WindowHarness s([](AppPreferences &p) { p.historyWindowHeight = 1000; }, screens);
    s.mouse = QPointF(-10, -10); // on no screen
    s.h.keyPoster.setActiveWindow(7);
    s.frames.window = 7;
    s.frames.frame = QRect(1600, 700, 400, 300); // top-left: on the low screen
    s.show();
    EXPECT_EQ(WindowProbe::panel(*s.window).height(), 600);
    EXPECT_EQ(s.window->placementInputs(HistoryWindowOpenStrategy::activeScreenCenter).mainScreen, 1);
    EXPECT_EQ(s.window->placementInputs(HistoryWindowOpenStrategy::screenWithCursor).mainScreen, 1);

    // Without the window, the pointer's screen; with neither, the primary.
    s.frames.frame.reset();
    s.mouse = QPointF(1500, 100);
    EXPECT_EQ(s.window->placementInputs(HistoryWindowOpenStrategy::activeScreenCenter).mainScreen, 1);
    s.mouse = QPointF(-10, -10);
    EXPECT_EQ(s.window->placementInputs(HistoryWindowOpenStrategy::activeScreenCenter).mainScreen, 0);
}

// A window squeezed onto a low screen (as a screen at twice the scale is, in the desktop's units) keeps the size the
// user gave it: hidden there, it saves that size, and it opens at it again on a screen with room for it.
TEST(HistoryWindow, ASizeSqueezedOntoALowScreenIsKeptForAScreenWithRoom)
{
    const QList<HistoryWindowPlacement::Screen> low {{{0, 0, 960, 540}, {0, 0, 960, 540}}};
    const QList<HistoryWindowPlacement::Screen> tall {{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}}};
    AppPreferences saved;
    {
        WindowHarness s(
            [](AppPreferences &p) {
                p.historyWindowWidth = 620;
                p.historyWindowHeight = 700;
            },
            low);
        s.mouse = QPointF(100, 100);
        s.show();
        EXPECT_EQ(WindowProbe::panel(*s.window).size(), QSize(620, 540));
        s.press(Qt::Key_Escape);
        ASSERT_FALSE(s.window->isVisible());
        saved = s.h.preferencesStore.load();
        EXPECT_EQ(saved.historyWindowWidth, 620);
        EXPECT_EQ(saved.historyWindowHeight, 700);
    }
    WindowHarness s(
        [&](AppPreferences &p) {
            p.historyWindowX = saved.historyWindowX;
            p.historyWindowY = saved.historyWindowY;
            p.historyWindowWidth = saved.historyWindowWidth;
            p.historyWindowHeight = saved.historyWindowHeight;
        },
        tall);
    s.mouse = QPointF(100, 100);
    s.show();
    EXPECT_EQ(WindowProbe::panel(*s.window).size(), QSize(620, 700));
}

// A window that was built but never shown has no frame of its own: quitting keeps what an earlier run stored (or
// nothing), and the next start opens where the user last had the window.
TEST(HistoryWindow, AWindowNeverShownSavesNoFrame)
{
    const StoredWindowFrame earlier {120, 90, 420, 400};
    for (const bool storedBefore : {false, true}) {
        SCOPED_TRACE(storedBefore);
        WindowHarness s([&](AppPreferences &p) {
            p.openWindowStrategy = QStringLiteral("lastLocation");
            if (!storedBefore)
                return;
            p.historyWindowX = earlier.x;
            p.historyWindowY = earlier.y;
            p.historyWindowWidth = earlier.width;
            p.historyWindowHeight = earlier.height;
        });
        ASSERT_NE(s.window, nullptr);
        s.coordinator->prepareForTermination();
        const AppPreferences saved = s.h.preferencesStore.load();
        const auto frame = WindowFrame::fromPreferences(
            saved.historyWindowX, saved.historyWindowY, saved.historyWindowWidth, saved.historyWindowHeight);
        EXPECT_EQ(frame, storedBefore ? std::optional(earlier) : std::nullopt);

        s.show();
        if (storedBefore) {
            EXPECT_EQ(WindowProbe::panel(*s.window).geometry(),
                WindowFrame::fromStored(earlier, WindowFrame::primaryScreenGeometry()));
        }
        // Shown once, it saves where it is.
        s.coordinator->prepareForTermination();
        EXPECT_TRUE(s.h.preferencesStore.load().historyWindowWidth.has_value());
    }
}

// The caret and the front window share one budget: a caret that comes too late is not waited for beyond it, and the
// front window's middle is used instead.
TEST(HistoryWindow, TheCaretIsAskedWithinTheBudgetThenTheFrontWindowIsUsed)
{
    WindowHarness s([](AppPreferences &p) { p.openWindowStrategy = QStringLiteral("inputCursor"); });
    s.h.keyPoster.setActiveWindow(7);
    s.frames.window = 7;
    s.frames.frame = QRect(20, 30, 300, 200);
    s.caret.caret = QRect(100, 50, 2, 16);
    const QRectF primary(QGuiApplication::primaryScreen()->geometry());

    auto inputs = s.window->placementInputs(HistoryWindowOpenStrategy::inputCursor);
    EXPECT_EQ(inputs.caretRect, HistoryWindowPlacement::fromTopLeft(QRectF(100, 50, 2, 16), primary));

    s.caret.answerDelayMs = 1000; // a peer that never answers in time
    QElapsedTimer timer;
    timer.start();
    inputs = s.window->placementInputs(HistoryWindowOpenStrategy::inputCursor);
    EXPECT_LT(timer.elapsed(), FloatingHistoryWindow::placementBudgetMs + 100);
    EXPECT_FALSE(inputs.caretRect);
    EXPECT_EQ(inputs.frontWindowFrame, HistoryWindowPlacement::fromTopLeft(QRectF(20, 30, 300, 200), primary));

    s.caret.trusted = false;
    s.caret.queries = 0;
    inputs = s.window->placementInputs(HistoryWindowOpenStrategy::inputCursor);
    EXPECT_EQ(s.caret.queries, 0);
    EXPECT_TRUE(inputs.frontWindowFrame);
    // The mouse strategies never ask for the front window.
    EXPECT_FALSE(s.window->placementInputs(HistoryWindowOpenStrategy::mouseCursor).frontWindowFrame);
}

// The controller's bookkeeping: the list's own selection changes are written to the model and their echoes ignored;
// the model's changes reach the list once per turn of the event loop, and so do rebuilds.
TEST(HistoryContentViewController, SelectionEchoesAreIgnoredAndChangesOfOneTurnCoalesce)
{
    WindowHarness s;
    s.show();
    HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
    QCoreApplication::processEvents();

    int pushes = WindowProbe::selectionPushCount(controller);
    controller.list().moveSelection(HistorySelectionDirection::down);
    EXPECT_EQ(s.h.model.selectedItemID(), testId(2));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowProbe::selectionPushCount(controller), pushes); // nothing was pushed back into the list

    // A change of the model's selection from elsewhere in the same turn as the list's own is not taken for its echo:
    // the list shows it.
    controller.list().moveSelection(HistorySelectionDirection::down);
    EXPECT_NE(s.h.model.selectedItemID(), testId(2));
    s.h.model.setSelectedItemID(testId(2));
    s.h.model.setSelectedItemIDs({testId(2)});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowProbe::selectionPushCount(controller), pushes + 1);
    ASSERT_TRUE(controller.list().selectionLeadRow());
    const ClipboardItem *lead = controller.list().itemAtRow(*controller.list().selectionLeadRow());
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->id, testId(2));
    pushes = WindowProbe::selectionPushCount(controller);

    // Three model changes in one turn: one push.
    s.h.model.setSelectedItemID(testId(1));
    s.h.model.setSelectedItemIDs({testId(1)});
    s.h.model.setSelectedItemIDsInSelectionOrder({testId(1)});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowProbe::selectionPushCount(controller), pushes + 1);
    EXPECT_EQ(s.rows().at(2), QStringLiteral("apple pie *"));

    // Several changes of what the list shows in one turn: one rebuild.
    const int reloads = WindowProbe::reloadCount(controller);
    s.h.model.setSearchQuery(QStringLiteral("a"));
    s.h.model.setHistorySortReversed(true);
    s.h.model.setTags({});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowProbe::reloadCount(controller), reloads + 1);

    // A selected item that the filter hides gives way to the first listed one; an empty list selects nothing.
    s.h.model.setSearchQuery(QStringLiteral("cherry"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.h.model.selectedItemID() == testId(3); }));
    s.h.model.setSearchQuery(QStringLiteral("nothing matches"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.rows().isEmpty(); }));
}

TEST(HistoryContentViewController, TheFocusedItemIsTheListsLeadAndStaysItThroughAReload)
{
    WindowHarness s;
    s.show();
    HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
    History &list = controller.list();
    QCoreApplication::processEvents();
    const auto click = [&](const QString &title, Qt::KeyboardModifiers modifiers) {
        for (int row = 0; row < list.tableRows().size(); ++row) {
            if (const ClipboardItem *item = list.itemAtRow(row); item && item->displayTitle() == title) {
                const QRect rect = list.tableView().visualRect(list.tableView().model()->index(row, 0));
                QTest::mouseClick(list.tableView().viewport(), Qt::LeftButton, modifiers, rect.center());
                QCoreApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << title.toStdString();
    };

    // From the bottom up: the order of selection starts at apple, the lead is where the Shift-click went.
    click(u"apple pie"_qs, Qt::NoModifier);
    click(u"https://example.com/cherry"_qs, Qt::ShiftModifier);
    EXPECT_EQ(s.h.model.selectedItemIDsInSelectionOrder(), QList<QUuid>({testId(1), testId(2), testId(3)}));
    EXPECT_EQ(s.h.model.selectedItemID(), testId(3));

    // The list reloads with the model's selection and keeps its lead: Shift+Down goes on from cherry.
    const int reloads = WindowProbe::reloadCount(controller);
    s.h.model.setTags({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowProbe::reloadCount(controller) > reloads; }));
    QCoreApplication::processEvents();
    s.press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(s.rows(), QStringList({u"https://example.com/cherry *"_qs, u"banana bread *"_qs, u"apple pie"_qs}));
    EXPECT_EQ(s.h.model.selectedItemID(), testId(2));
}

TEST(HistoryContentViewController, TheDaySectionsTurnAtLocalMidnight)
{
    WindowHarness s({}, {}, true);
    HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate day(2025, 3, 14);
    s.h.clock.setNow(QDateTime(day, QTime(23, 59), zone).toUTC());
    const auto copiedOn = [&](int n, const QDate &date) {
        ClipboardItem item = testItem(n, u"item %1"_qs.arg(n));
        item.copiedAt = QDateTime(date, QTime(10, 0), zone).toUTC();
        item.firstCopiedAt = item.copiedAt;
        return item;
    };
    s.h.model.setItems({copiedOn(1, day), copiedOn(2, day.addDays(-1))});
    const auto headers = [&] {
        QStringList titles;
        for (const HistoryTableRow &row : controller.list().tableRows()) {
            if (const auto *header = row.asSectionHeader())
                titles.append(header->title);
        }
        return titles;
    };
    s.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(headers(), QStringList({u"Today"_qs, u"Yesterday"_qs}));

    // Open over midnight: relabelled at midnight with nothing else changing.
    s.h.scheduler.advance(std::chrono::minutes(2));
    EXPECT_EQ(headers().value(0), u"Yesterday"_qs);
    EXPECT_EQ(headers().size(), 2);
    EXPECT_NE(headers().value(1), u"Today"_qs);

    // Hidden over the next midnight: not rebuilt while hidden, relabelled when shown.
    s.window->hide();
    QCoreApplication::processEvents();
    const int reloads = WindowProbe::reloadCount(controller);
    s.h.scheduler.advance(std::chrono::hours(24));
    EXPECT_EQ(WindowProbe::reloadCount(controller), reloads);
    s.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(headers().size(), 2);
    EXPECT_FALSE(headers().contains(u"Today"_qs) || headers().contains(u"Yesterday"_qs))
        << headers().join(u',').toStdString();
}

// A hidden window's list follows no capture: the model's selection stays the newest item (a list that does not hold
// it yet gives it no other), and the list takes the captures in one rebuild when the window is shown.
TEST(HistoryContentViewController, AHiddenListTakesTheCapturesWhenTheWindowIsShown)
{
    WindowHarness s;
    HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
    s.show();
    ASSERT_EQ(s.rows().size(), 3);
    s.window->hide();
    QCoreApplication::processEvents();
    const int reloads = WindowProbe::reloadCount(controller);
    for (int n = 4; n <= 6; ++n) {
        s.h.model.upsertItem(testItem(n, u"copy %1"_qs.arg(n)));
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(s.h.model.selectedItemID(), testId(n));
    }
    EXPECT_EQ(WindowProbe::reloadCount(controller), reloads);

    s.show();
    EXPECT_EQ(WindowProbe::reloadCount(controller), reloads + 1);
    EXPECT_EQ(s.rows(),
        QStringList({u"copy 6 *"_qs, u"copy 5"_qs, u"copy 4"_qs, u"https://example.com/cherry"_qs, u"banana bread"_qs,
            u"apple pie"_qs}));
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(WindowProbe::reloadCount(controller), reloads + 1);
}

// The root view takes its size from the stored window size, at least 640 wide and 400 high.
TEST(HistoryContentViewController, TheRootViewIsAtLeast640WideAnd400High)
{
    const struct Case
    {
        std::optional<double> width, height;
        QSize size;
    } cases[] = {
        {std::nullopt, std::nullopt, {640, 700}},
        {500, std::nullopt, {640, 700}},
        {std::nullopt, 300, {640, 400}},
        {std::nullopt, 401, {640, 401}},
        {640, 400, {640, 400}},
        {900, 820, {900, 820}},
    };
    CoordinatorHarness h;
    HistoryItemCommands commands(h.model, *h.coordinator, {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width.value_or(-1));
        SCOPED_TRACE(c.height.value_or(-1));
        h.changePreferences([&](AppPreferences &p) {
            p.historyWindowWidth = c.width;
            p.historyWindowHeight = c.height;
        });
        EXPECT_EQ(HistoryContentViewController::rootViewSize(h.model.preferences()), c.size);
        const HistoryContentViewController controller(h.model, *h.coordinator, commands, {});
        EXPECT_EQ(controller.view().size(), c.size);
    }
}

TEST(HistoryContentViewController, ToolbarStateFollowsTheSelection)
{
    WindowHarness s;
    s.show();
    HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
    const auto stateFor = [&](const QList<ClipboardItem> &items) {
        QList<QUuid> ids;
        for (const ClipboardItem &item : items)
            ids.append(item.id);
        s.h.model.setItems(items);
        s.h.model.setSelectedItemID(ids.value(0));
        s.h.model.setSelectedItemIDs(QSet<QUuid>(ids.cbegin(), ids.cend()));
        s.h.model.setSelectedItemIDsInSelectionOrder(ids);
        controller.updateToolbarState();
        return WindowProbe::toolbar(*s.window).state();
    };
    ClipboardItem files = testItem(10, QString());
    files.kind = ClipboardKind::file;
    files.text.reset();
    files.mutableExtras().filePaths = {u"/a"_qs, u"/b"_qs, u"/c"_qs};
    ClipboardItem image = testItem(11, QString());
    image.kind = ClipboardKind::image;
    image.text.reset();
    ClipboardItem spacedLink = testItem(12, u"https://example.com/a b"_qs);
    spacedLink.kind = ClipboardKind::link;

    HistoryToolbarState state = stateFor({files});
    EXPECT_EQ(state.pasteItemCount, 3);
    EXPECT_EQ(state.copyItemCount, 3);
    files.mutableExtras().filePaths = {u"/a"_qs};
    EXPECT_EQ(stateFor({files}).pasteItemCount, std::nullopt);
    state = stateFor({testItem(13, u"text"_qs), files});
    EXPECT_TRUE(state.canCopy && state.shows(ItemCommandID::mergeItems));
    state = stateFor({testItem(13, u"text"_qs), image});
    EXPECT_TRUE(state.canPaste);
    EXPECT_FALSE(state.canCopy || state.shows(ItemCommandID::mergeItems));
    EXPECT_TRUE(stateFor({image}).canCopy);
    EXPECT_FALSE(stateFor({spacedLink}).shows(ItemCommandID::openInBrowser));
    EXPECT_TRUE(stateFor({}).isPinned == false && !stateFor({}).canPaste);

    // A search with a line break shows on one line.
    s.h.model.setSearchQuery(u"two\nlines"_qs);
    controller.updateToolbarState();
    EXPECT_EQ(WindowProbe::toolbar(*s.window).searchText(), u"two lines"_qs);
}

// The program's commands reach the settings and onboarding windows with their menu: Ctrl+, there opens the general
// settings.
TEST(QtWindowFactory, TheMenuBarsKeyEquivalentOpensTheGeneralSettings)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    StatusItemController *menus = nullptr;
    QtWindowFactory factory([&](QWidget &window) { return menus->makeApplicationMenu(window); });
    AppCoordinator coordinator(h.dependencies(h.store, h.supportDirectory, factory));
    StatusItemController statusItems(h.model, coordinator);
    menus = &statusItems;
    coordinator.start();

    coordinator.openSettings(SettingsSection::about);
    auto *settings = dynamic_cast<SettingsWindowController *>(AppCoordinatorProbe(coordinator).settingsWindow());
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings->window()));
    QTest::keyClick(&settings->window(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(coordinator.settingsSection(), SettingsSection::general);
    settings->window().close();
}

TEST(WindowFrame, TheStoredOriginIsTheBottomLeftCorner)
{
    const QRect primary(0, 0, 1920, 1080);
    const QRect geometry(100, 50, 400, 300);
    const StoredWindowFrame stored = WindowFrame::toStored(geometry, primary);
    EXPECT_EQ(stored, (StoredWindowFrame {100, 730, 400, 300}));
    EXPECT_EQ(WindowFrame::fromStored(stored, primary), geometry);
    EXPECT_FALSE(WindowFrame::fromPreferences(1, 2, 0, 3));
    EXPECT_FALSE(WindowFrame::fromPreferences(1, std::nullopt, 10, 3));
}

TEST(QtWindowFactory, OnboardingShowsTheHotKeyAndItsLastStepCompletesIt)
{
    CoordinatorHarness h;
    QtWindowFactory factory(
        [](QWidget &window) { return new QMenu(QStringLiteral("Varnisto"), &window); }, [] { return true; });
    AppCoordinator coordinator(h.dependencies(h.store, h.supportDirectory, factory));
    coordinator.start();
    auto *onboarding = dynamic_cast<OnboardingWindowController *>(AppCoordinatorProbe(coordinator).onboardingWindow());
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(onboarding->window().isVisible());
    OnboardingView &view = onboarding->view();
    view.advance();
    QStringList caps;
    for (const OnboardingKeyCap *cap : onboarding->window().findChildren<OnboardingKeyCap *>()) {
        if (cap->isVisibleTo(&onboarding->window()))
            caps.append(cap->text());
    }
    EXPECT_EQ(caps, QStringList({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("V")}));

    while (view.currentStep() != OnboardingStep::finish)
        view.advance();
    view.advance();
    EXPECT_EQ(AppCoordinatorProbe(coordinator).onboardingWindow(), nullptr);
    EXPECT_TRUE(h.preferencesStore.load().hasCompletedOnboarding);
    EXPECT_TRUE(coordinator.historyWindow()->isVisible());
    QCoreApplication::processEvents();
}

// A split selects the lines' items and pastes them in the order of the lines; their badges count in that order.
TEST(HistoryWindow, ASplitsBadgesFollowTheOrderItsItemsArePastedIn)
{
    WindowHarness s;
    s.show();
    ClipboardItem fruit = testItem(4, QStringLiteral("apple\nbanana\ncherry"));
    s.h.storeItems({fruit});
    s.h.model.upsertItem(fruit);
    History &list = WindowProbe::contentViewController(*s.window).list();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIndexOfItem(fruit.id).has_value(); }));
    s.h.model.setSelectedItemID(fruit.id);
    s.h.model.setSelectedItemIDs({fruit.id});
    s.h.model.setSelectedItemIDsInSelectionOrder({fruit.id});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list.tableView().selectedRows() == QList {*list.rowIndexOfItem(fruit.id)}; }));

    s.coordinator->splitItem(fruit);
    const auto badges = [&] {
        QStringList shown;
        for (int row = 0; row < list.tableRows().size(); ++row) {
            const ClipboardItem *item = list.itemAtRow(row);
            if (const auto number = item ? list.itemRowConfiguration(row).selectionOrderNumber : std::nullopt)
                shown.append(item->displayTitle() + QLatin1Char(' ') + QString::number(*number));
        }
        return shown;
    };
    const QStringList lines = {u"apple 1"_qs, u"banana 2"_qs, u"cherry 3"_qs};
    EXPECT_TRUE(QTest::qWaitFor([&] { return badges() == lines; })) << badges().join(u", ").toStdString();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(badges(), lines);
    QStringList order;
    for (const QUuid &id : s.h.model.selectedItemIDsInSelectionOrder())
        order.append(s.h.model.item(id) ? s.h.model.item(id)->text->toString() : QString());
    EXPECT_EQ(order, QStringList({u"apple"_qs, u"banana"_qs, u"cherry"_qs}));
}
