#pragma once

#include "AppWindows.h"
#include "HistoryContentViewController.h"
#include "HistoryItemCommands.h"
#include "HistoryWindowOpenStrategy.h"
#include "HistoryWindowPlacement.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BackgroundWorkHold;
class CaretLocator;
class DefaultApplications;
class HistoryCommandPaletteController;
class HistoryContentViewController;
class KeyPoster;
class HistoryToolbarView;
class RefusedCopyNotice;
class WindowFrames;
class Workspace;

// The panel of the history window: frameless, above other windows and out of the task bar. It can be dragged by
// its background. Every key press meant for one of its widgets is first offered to onKeyDown; one that it handled
// goes nowhere else.
class HistoryContentWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryContentWindow(QWidget *parent = nullptr);
    ~HistoryContentWindow() override;

    // Makes the panel answer assistive technology as the history window; once per process, before it is asked.
    static void installAccessibility();

    std::function<bool(QKeyEvent &)> onKeyDown;
    // Whether the context menu that the Menu key brings after its key press is dropped: the key press opened the
    // menu that the focus stands for already.
    std::function<bool()> dropsKeyboardContextMenu;
    // A window of ours open over the panel as its sheet (the preview), or none. While there is one, the keys that
    // reach the panel go to it, in the order they came, and clicks on the panel only bring it to the front.
    std::function<QWidget *()> attachedWindow;

    // Whether the user pressed on this window a moment ago (within pressSettleMs) and the pointer is still over it:
    // a focus it loses meanwhile is none the user gave away.
    bool wasPressedJustNow() const;
    static constexpr int pressSettleMs = 1500;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A window of ours that is neither this one's dialog nor a pop-up (the settings), shown or activated while this
    // one is up: the panel stays on top of other windows, but this window comes above it, and is let go when the
    // panel hides.
    void keepAboveThis(QWidget &window);
    // The widget of this window that the object is, found by its address: none for another window's, or for an
    // object that is no widget.
    QWidget *widgetOfThisWindow(const QObject *object);

    QWidget *m_sizeGrip = nullptr;
    QList<QPointer<QWidget>> m_keptAbove;
    QElapsedTimer m_sinceLastPress;
};

// What the window asks of the desktop to place itself.
struct HistoryWindowDesktop
{
    KeyPoster *keyPoster = nullptr; // names the window the user works in (the paste target)
    const WindowFrames *windowFrames = nullptr;
    CaretLocator *caretLocator = nullptr;
    // The screens and the mouse; Qt's when not set (tests set them).
    std::function<QList<HistoryWindowPlacement::Screen>()> screens;
    std::function<QPointF()> mouseLocation;
    const Workspace *workspace = nullptr; // names the paste target's application
    const DefaultApplications *defaultApplications = nullptr; // which applications open an item's file
    // Held while the window opens until its first paint, and a moment while it closes: a large copy being read
    // waits meanwhile.
    BackgroundWorkHold *backgroundWork = nullptr;
    // What the window's content works with: where its rows get their pictures (the coordinator's file previews,
    // the desktop's icons, the captures' small copies) and where it takes the time from.
    HistoryContentDesktop content;
};

// The history window: the panel with its toolbar and content, shown on the hot key at the opening position the
// user chose, hidden when the user pastes, presses Escape or (unless pinned) turns to another window. It keeps its
// frame in the preferences (origin at the bottom left of the primary screen, y upwards), and resets the search
// when it stayed hidden for 15 seconds.
class FloatingHistoryWindow final : public QObject, public HistoryWindow
{
    Q_OBJECT

public:
    static constexpr int defaultWidth = 620;
    static constexpr int defaultHeight = 700;
    static constexpr int minimumSide = 400;
    static constexpr int resignKeyGraceMs = 500;
    static constexpr int searchResetDelayMs = 15000;
    // The caret and front-window queries share this much time; then the fallbacks apply.
    static constexpr int placementBudgetMs = 200;
    // Background work waits at most this long for the window to open and paint, then this long after the paint was
    // sent (the X server putting it on the screen); and this long for the window to close.
    static constexpr int openingHoldLimitMs = 50;
    static constexpr int paintShownMs = 5;
    static constexpr int closingHoldMs = 20;

    FloatingHistoryWindow(
        AppModel &model, AppCoordinator &coordinator, HistoryWindowDesktop desktop, QObject *parent = nullptr);
    ~FloatingHistoryWindow() override;

    void show(bool afterActivation) override;
    void hide() override;
    void hideForPaste() override;
    void saveWindowFrame() override;
    bool isVisible() const override;

    // The panel lost the keyboard focus to another window.
    void windowDidResignKey();
    // The panel's frame in the preferences' coordinates.
    QRectF storedFrame() const;
    // Places the panel at its opening position; the origin used, or nothing when it was centred.
    std::optional<QPointF> placeAtOpenStrategyOrigin();
    // What the placement reads, within the budget.
    HistoryWindowPlacement::Inputs placementInputs(HistoryWindowOpenStrategy strategy);

    // The line above the list that says why the last copy was not kept.
    RefusedCopyNotice &refusedCopyNotice() const { return *m_refusedCopyNotice; }
    // The lines above the list that tell what the user is to know about the history as a whole.
    RefusedCopyNotice &historyNotice() const { return *m_historyNotice; }
    // The line above the list that says that keys wait for the rest of a long history.
    RefusedCopyNotice &readingNotice() const { return *m_readingNotice; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class WindowProbe;

    HistoryContentWindow &panel() const { return *m_panel; }
    HistoryContentViewController &contentViewController() const { return *m_controller; }
    HistoryToolbarView &toolbar() const { return *m_toolbar; }

    void restoreWindowFrame();
    void hidePanel();
    void scheduleSearchReset();
    void rememberAppearance();
    void refreshAppearance();
    void activate();
    void noteActivated();
    QRectF primaryScreenGeometry() const;
    QList<HistoryWindowPlacement::Screen> screens() const;
    // The frame of the window the user works in (the paste target), bottom-left; nothing when it is unknown.
    std::optional<QRectF> activeWindowFrame(const QRectF &primaryScreen) const;
    QPointF mouseLocation(const QRectF &primaryScreen) const;
    void setPanelOrigin(QPointF origin);
    void centrePanel();
    void panelDidMove();
    HistoryToolbarView *makeToolbar();
    std::unique_ptr<HistoryItemCommands> makeItemCommands();
    // A key that goes to the end of a long history waits, with the keys after it, until the list holds the whole
    // history (the window says so meanwhile); then they go their way in their order. Escape gives the wait up: the
    // keys waiting are dropped, and it goes its own way. True when the key waits.
    bool holdsKey(const QKeyEvent &event, HistoryKeyFocus focus);
    void releaseHeldKeys();
    void dropHeldKeys();
    // Shows the line while keys wait, in the interface language, and hides it when none does.
    void showReadingNotice();

    // Built in this order, each given what it works with; each goes before what it works on.
    AppModel &m_model;
    AppCoordinator &m_coordinator;
    HistoryWindowDesktop m_desktop;
    std::unique_ptr<HistoryContentWindow> m_panel;
    HistoryToolbarView *m_toolbar = nullptr; // a child of the panel
    std::unique_ptr<HistoryCommandPaletteController> m_palettes;
    std::unique_ptr<HistoryItemCommands> m_commands; // the runner's host
    std::unique_ptr<HistoryContentViewController> m_controller;
    RefusedCopyNotice *m_refusedCopyNotice = nullptr;
    RefusedCopyNotice *m_historyNotice = nullptr;
    RefusedCopyNotice *m_readingNotice = nullptr;
    std::vector<std::unique_ptr<QKeyEvent>> m_heldKeys;
    bool m_didRestoreWindowFrame = false;
    bool m_shouldIgnoreNextResignKey = false;
    bool m_hasBeenShown = false;
    bool m_hasBeenActiveSinceShow = false;
    bool m_isHidingPanel = false;
    bool m_awaitsFirstPaint = false; // holds background work back until it has painted
    std::optional<bool> m_wasDarkWhenHidden;
    QPoint m_placedPosition; // where the program last put the panel; a move elsewhere is the user's
    QSize m_placedSize;
    // The size the preferences ask for, before it was fitted to the screen, and the room the screen had for it.
    QSize m_wantedSize;
    QSize m_sizeRoom;
    QTimer m_searchResetTimer;
    QTimer m_moveEndTimer;
    QTimer m_ignoreResignKeyTimer;
};
