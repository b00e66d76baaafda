#include "FloatingHistoryWindow.h"

#include "AppCoordinator.h"
#include "AppLogging.h"
#include "AppModel.h"
#include "ApplicationIcons.h"
#include "BackgroundDrag.h"
#include "BackgroundWorkHold.h"
#include "CaretLocator.h"
#include "FocusRing.h"
#include "History.h"
#include "HistoryCommandPaletteController.h"
#include "HistoryContentViewController.h"
#include "HistoryItemCommands.h"
#include "HistoryKeyEvent.h"
#include "HistoryPasteTarget.h"
#include "HistoryTableView.h"
#include "HistoryToolbarView.h"
#include "HistoryWindowCommands.h"
#include "KeyPoster.h"
#include "Localization.h"
#include "RefusedCopyNotice.h"
#include "WindowActivation.h"
#include "WindowColors.h"
#include "WindowFrame.h"
#include "WindowFrames.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QRectF scaled(const QRect &rect, qreal ratio)
{
    return QRectF(rect.x() / ratio, rect.y() / ratio, rect.width() / ratio, rect.height() / ratio);
}

// The panel is announced as a window, named by its title. The corner that resizes it is the pointer's alone (the
// window manager resizes the window from the keyboard): it is none of the window's children for a screen reader, which
// could neither tell what it is nor use it.
class PanelAccessible final : public QAccessibleWidget
{
public:
    explicit PanelAccessible(QWidget *panel) : QAccessibleWidget(panel, QAccessible::Window) { }

    int childCount() const override { return QAccessibleWidget::childCount() - (gripIndex() >= 0 ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        const int grip = gripIndex();
        return index < 0 ? nullptr : QAccessibleWidget::child(grip >= 0 && index >= grip ? index + 1 : index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int index = QAccessibleWidget::indexOfChild(child);
        const int grip = gripIndex();
        if (grip < 0 || index < grip)
            return index;
        return index == grip ? -1 : index - 1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *found = QAccessibleWidget::childAt(x, y);
        return found && found->object() == grip() ? nullptr : found;
    }

private:
    QSizeGrip *grip() const { return widget()->findChild<QSizeGrip *>(QString(), Qt::FindDirectChildrenOnly); }
    int gripIndex() const
    {
        const QSizeGrip *sizeGrip = grip();
        for (int index = 0; sizeGrip && index < QAccessibleWidget::childCount(); ++index) {
            if (const QAccessibleInterface *child = QAccessibleWidget::child(index);
                child && child->object() == sizeGrip)
                return index;
        }
        return -1;
    }
};

QAccessibleInterface *panelAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("HistoryContentWindow") && object && object->isWidgetType())
        return new PanelAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

// --- Panel -----------------------------------------------------------------------------------------------------------

void HistoryContentWindow::installAccessibility()
{
    // Qt adds a factory once, however often it is installed.
    QAccessible::installFactory(panelAccessible);
}

HistoryContentWindow::HistoryContentWindow(QWidget *parent) : QWidget(parent)
{
    // Tool windows stay out of the task bar; the flags are set once, as changing them would hide the window.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setObjectName(QStringLiteral("historyWindow"));
    setMinimumSize(FloatingHistoryWindow::minimumSide, FloatingHistoryWindow::minimumSide);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // Resized from its bottom right corner, as it has no frame to drag.
    // Dragged by its background.
    BackgroundDrag::install(*this);
    m_sizeGrip = new QSizeGrip(this);
    m_sizeGrip->resize(m_sizeGrip->sizeHint());
    qApp->installEventFilter(this);
}

void HistoryContentWindow::keepAboveThis(QWidget &window)
{
    const Qt::WindowType type = window.windowType();
    if (!isVisible() || (type != Qt::Window && type != Qt::Dialog))
        return;
    if (type == Qt::Dialog && window.windowHandle() && window.windowHandle()->transientParent())
        return;
    if (!m_keptAbove.contains(&window))
        m_keptAbove.append(&window);
    // A window is shown right after it is told so, and showing it again forgets its owner: the owner is named on
    // the next turn, once it is mapped.
    QTimer::singleShot(0, this, [this, window = QPointer(&window)] {
        if (window && isVisible())
            WindowActivation::keepAbove(*window, this);
    });
}

void HistoryContentWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    for (const QPointer<QWidget> &window : std::as_const(m_keptAbove)) {
        if (window)
            WindowActivation::keepAbove(*window, nullptr);
    }
    m_keptAbove.clear();
}

void HistoryContentWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_sizeGrip->move(width() - m_sizeGrip->width() - 1, height() - m_sizeGrip->height() - 1);
    m_sizeGrip->raise();
}

HistoryContentWindow::~HistoryContentWindow()
{
    qApp->removeEventFilter(this);
}

QWidget *HistoryContentWindow::widgetOfThisWindow(const QObject *object)
{
    if (object == this)
        return this;
    const QList<QWidget *> widgets = findChildren<QWidget *>();
    const auto found = std::find(widgets.cbegin(), widgets.cend(), object);
    return found != widgets.cend() && (*found)->window() == this ? *found : nullptr;
}

bool HistoryContentWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of every object of the program, also of objects it knows nothing of and must not
    // touch: a web page's own, whose classes are built without the type information that tells them apart. It acts
    // on a few kinds of events, and finds the widget an event is for among the widgets it knows, by its address
    // alone; it never calls the object itself.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        && (watched == this || widgetOfThisWindow(watched)))
        m_sinceLastPress.start();
    switch (type) {
    case QEvent::Show:
    case QEvent::WindowActivate:
        if (watched != this) {
            const QWidgetList windows = QApplication::topLevelWidgets();
            if (const auto window = std::find(windows.cbegin(), windows.cend(), watched); window != windows.cend())
                keepAboveThis(**window);
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    // Once per key press, when it reaches its first receiver in this window; not again on its way to the parents.
    // That is the application's focus widget; a key handed over from another window, or delivered before Qt knows
    // the window is active, reaches this window's own focus widget instead.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() != this)
        focus = focusWidget();
    const bool firstReceiver = focus ? watched == focus : watched == this || watched == focusWidget();
    if (QWidget *sheet = attachedWindow ? attachedWindow() : nullptr) {
        // Every input of this window's widgets waits for the sheet.
        if (!firstReceiver && !widgetOfThisWindow(watched))
            return false;
        switch (type) {
        case QEvent::KeyPress:
            if (firstReceiver) {
                // Typed before the window manager moved the focus to the sheet, or after it gave it back here.
                QWidget *target = sheet->focusWidget() ? sheet->focusWidget() : sheet;
                const std::unique_ptr<QEvent> copy(event->clone());
                QCoreApplication::sendEvent(target, copy.get());
                // The key may have closed the sheet (Escape): a closed sheet is never shown again.
                if (attachedWindow() == sheet && !sheet->isActiveWindow())
                    WindowActivation::bringToFront(*sheet);
            }
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            WindowActivation::bringToFront(*sheet);
            return true;
        default:
            return true;
        }
    }
    if (!firstReceiver)
        return false;
    if (type == QEvent::ContextMenu && event->spontaneous()
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard)
        return dropsKeyboardContextMenu && dropsKeyboardContextMenu();
    if (type != QEvent::KeyPress || !onKeyDown)
        return false;
    return onKeyDown(*static_cast<QKeyEvent *>(event));
}

bool HistoryContentWindow::wasPressedJustNow() const
{
    // Qt's own record of the buttons held is no help: a press that starts the window manager's move of the window
    // never sees its release.
    return isVisible() && m_sinceLastPress.isValid() && !m_sinceLastPress.hasExpired(pressSettleMs)
        && frameGeometry().contains(QCursor::pos());
}

void HistoryContentWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // A frameless window still shows where it ends.
    QPainter painter(this);
    painter.setPen(WindowColors::edge(palette()).darker(WindowColors::isDark(palette()) ? 60 : 115));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- Window ----------------------------------------------------------------------------------------------------------

FloatingHistoryWindow::FloatingHistoryWindow(
    AppModel &model, AppCoordinator &coordinator, HistoryWindowDesktop desktop, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_coordinator(coordinator)
    , m_desktop(std::move(desktop))
    , m_panel(std::make_unique<HistoryContentWindow>())
    , m_toolbar(makeToolbar())
    , m_palettes(std::make_unique<HistoryCommandPaletteController>(m_model, m_coordinator, *m_panel, m_toolbar,
          HistoryCommandPaletteDesktop {m_desktop.keyPoster, m_desktop.workspace, m_desktop.defaultApplications}))
    , m_commands(makeItemCommands())
    , m_controller(std::make_unique<HistoryContentViewController>(
          m_model, m_coordinator, *m_commands, m_desktop.content, m_toolbar, m_panel.get()))
{
    m_panel->setWindowTitle(localized(QStringLiteral("Clipboard History")));
    // What the palettes and the preview ask for goes to the one runner and to the list.
    connect(m_palettes.get(), &HistoryCommandPaletteController::runAsked, this,
        [this](const ItemCommandRequest &request) { m_commands->runner().run(request); });
    connect(m_palettes.get(), &HistoryCommandPaletteController::contentTypeFilterChanged, this,
        [this] { m_controller->selectFirstVisibleItem(false); });
    connect(m_commands.get(), &HistoryItemCommands::selectionMoveAsked, this,
        [this](HistorySelectionDirection direction) { m_controller->list().moveSelection(direction); });
    connect(m_commands.get(), &HistoryItemCommands::listFocusAsked, this,
        [this] { m_controller->list().tableView().setFocus(Qt::OtherFocusReason); });
    m_controller->updateToolbarState();
    m_controller->reloadHistoryList();
    auto *layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    // Why the last copy was not kept, above the list, until a later copy is kept or the user dismisses it.
    m_refusedCopyNotice = new RefusedCopyNotice(m_panel.get());
    m_refusedCopyNotice->onDismiss = [this] { m_coordinator.dismissCaptureNotice(); };
    m_refusedCopyNotice->setNotice(m_model.refusedCopyNotice());
    connect(&m_model, &AppModel::refusedCopyLimitChanged, this,
        [this] { m_refusedCopyNotice->setNotice(m_model.refusedCopyNotice()); });
    layout->addWidget(m_refusedCopyNotice);
    // What the user is to know about the history as a whole (a damaged history, the last crash, a clear that waits
    // for the history to open), in the window the user looks at, without taking its keys.
    m_historyNotice = new RefusedCopyNotice(m_panel.get(), RefusedCopyNotice::Lines::wrapped);
    m_historyNotice->setObjectName(QStringLiteral("historyNotice"));
    m_historyNotice->onDismiss = [this] { m_coordinator.dismissHistoryNotice(); };
    m_historyNotice->setNotice(m_coordinator.historyNotice());
    connect(&m_coordinator, &AppCoordinator::historyNoticeChanged, this,
        [this] { m_historyNotice->setNotice(m_coordinator.historyNotice()); });
    layout->addWidget(m_historyNotice);
    m_readingNotice = new RefusedCopyNotice(m_panel.get(), RefusedCopyNotice::Lines::wrapped);
    m_readingNotice->setObjectName(QStringLiteral("readingNotice"));
    m_readingNotice->onDismiss = [this] { dropHeldKeys(); };
    layout->addWidget(m_readingNotice);
    connect(m_controller.get(), &HistoryContentViewController::wholeListShown, this,
        &FloatingHistoryWindow::releaseHeldKeys);
    layout->addWidget(&m_controller->view(), 1);
    // Tab goes from the toolbar to the notice's Dismiss, when it shows, then to the list, as they stand.
    QWidget::setTabOrder(&m_refusedCopyNotice->closeButton(), &m_controller->list().tableView());
    // The selected row looks the same whether the list or the search field has the keys: the list draws a ring
    // while it has them, as the toolbar's buttons do.
    FocusRing::attach(m_controller->list().tableView(), 3);

    m_panel->onKeyDown = [this](QKeyEvent &event) {
        const HistoryKeyFocus focus = m_controller->currentKeyFocus();
        if (holdsKey(event, focus))
            return true;
        const HistoryKeyEvent record = HistoryKeyEvent::fromQKeyEvent(event);
        if (m_controller->handleKeyDown(record, focus))
            return true;
        // The list keeps typed text to itself: it starts a search instead, as it would reaching the content.
        if (focus == HistoryKeyFocus::list && !m_commands->isOverlayOpen() && HistoryTableView::startsSearch(record)) {
            m_controller->view().onSearchKeyDown(event);
            return true;
        }
        return false;
    };
    m_panel->dropsKeyboardContextMenu = [this] {
        if (m_commands->isOverlayOpen() || m_commands->isCommandPaletteOpen())
            return false;
        // The search field keeps its own menu only while no row is highlighted.
        const HistoryKeyFocus focus = m_controller->currentKeyFocus();
        return focus != HistoryKeyFocus::searchField || m_controller->keyDispatchState(focus).hasSelectedRow;
    };
    m_panel->attachedWindow = [this]() -> QWidget * {
        QWidget *sheet = m_commands->attachedWindow();
        return sheet && sheet->isVisible() ? sheet : nullptr;
    };
    m_panel->installEventFilter(this);
    m_panel->resize(defaultWidth, defaultHeight);
    centrePanel();

    m_searchResetTimer.setSingleShot(true);
    m_searchResetTimer.setInterval(searchResetDelayMs);
    connect(&m_searchResetTimer, &QTimer::timeout, this, [this] {
        if (!m_panel->isVisible())
            m_controller->resetSearch();
    });
    m_ignoreResignKeyTimer.setSingleShot(true);
    m_ignoreResignKeyTimer.setInterval(resignKeyGraceMs);
    connect(&m_ignoreResignKeyTimer, &QTimer::timeout, this, [this] { m_shouldIgnoreNextResignKey = false; });
    // A move by the user is kept once it ends, so that a paste (which hides without saving) keeps it.
    m_moveEndTimer.setSingleShot(true);
    m_moveEndTimer.setInterval(300);
    connect(&m_moveEndTimer, &QTimer::timeout, this, &FloatingHistoryWindow::saveWindowFrame);
    // The focus as the windowing system reports it: a panel hidden while it had the focus and shown again can get
    // it back without Qt activating the widget once more.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (!m_panel->isVisible())
            return;
        QWidget *sheet = m_panel->attachedWindow();
        if (window && window == m_panel->windowHandle()) {
            noteActivated();
            // The sheet over the panel keeps the keys, as the panel's own keys go to it anyway.
            if (sheet)
                WindowActivation::bringToFront(*sheet);
        } else if (window && sheet && window == sheet->windowHandle()) {
            noteActivated();
        } else if (m_hasBeenActiveSinceShow && !window) {
            windowDidResignKey();
        }
    });
    connect(&m_model, &AppModel::localizationRevisionChanged, this, [this] {
        m_panel->setWindowTitle(localized(QStringLiteral("Clipboard History")));
        m_refusedCopyNotice->setNotice(m_model.refusedCopyNotice());
        m_historyNotice->setNotice(m_coordinator.historyNotice());
        showReadingNotice();
    });
}

HistoryToolbarView *FloatingHistoryWindow::makeToolbar()
{
    return new HistoryToolbarView(
        [this]() -> std::optional<RunningApplication> {
            if (!m_desktop.keyPoster || !m_desktop.workspace)
                return std::nullopt;
            return HistoryPasteTarget::pasteTargetApplication(*m_desktop.keyPoster, *m_desktop.workspace);
        },
        [this](const HistorySourceApplication &application) {
            return ApplicationIcons::sourceApplicationIcon(m_model.applicationPath(application));
        },
        m_panel.get());
}

std::unique_ptr<HistoryItemCommands> FloatingHistoryWindow::makeItemCommands()
{
    const HistoryWindowDesktop &desktop = m_desktop;
    HistoryItemCommands::Desktop items;
    if (desktop.keyPoster && desktop.workspace) {
        items.menus.pasteTarget = [keys = desktop.keyPoster, workspace = desktop.workspace] {
            return HistoryPasteTarget::pasteTargetApplication(*keys, *workspace);
        };
    }
    if (const DefaultApplications *applications = desktop.defaultApplications) {
        items.menus.applicationForURL
            = [applications](const QUrl &url) { return AssociatedApplication::forURL(url, 16, *applications); };
    }
    return std::make_unique<HistoryItemCommands>(m_model, m_coordinator, std::move(items),
        HistoryItemCommands::Window {m_panel.get(), m_toolbar, m_palettes.get()});
}

FloatingHistoryWindow::~FloatingHistoryWindow()
{
    // Destroying a visible window deactivates it: nothing of that is the user's doing.
    m_panel->removeEventFilter(this);
    m_panel->onKeyDown = nullptr;
    // The commands and the controller go before the panel: nothing the panel does while it goes reaches them.
    m_panel->attachedWindow = nullptr;
    disconnect(qGuiApp, nullptr, this, nullptr);
}

bool FloatingHistoryWindow::isVisible() const
{
    return m_panel->isVisible();
}

void FloatingHistoryWindow::show(bool afterActivation)
{
    const bool wasVisible = m_panel->isVisible();
    // The X server and the processors serve the opening first, until the window's first picture is sent.
    if (!wasVisible && m_desktop.backgroundWork) {
        m_desktop.backgroundWork->begin(std::chrono::milliseconds(openingHoldLimitMs));
        m_awaitsFirstPaint = true;
    }
    m_searchResetTimer.stop();
    if (afterActivation) {
        m_shouldIgnoreNextResignKey = true;
        m_ignoreResignKeyTimer.start();
    }
    if (!std::exchange(m_didRestoreWindowFrame, true))
        restoreWindowFrame();
    std::optional<QPointF> origin;
    if (!wasVisible) {
        refreshAppearance();
        m_toolbar->updateAppearanceColors();
        origin = placeAtOpenStrategyOrigin();
        m_hasBeenActiveSinceShow = false;
    }
    m_hasBeenShown = true;
    activate();
    m_controller->list().reloadVisibleFileRows();
    if (afterActivation) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_panel->isVisible())
                    activate();
            },
            Qt::QueuedConnection);
    }
    if (wasVisible)
        return;
    m_controller->reloadIfNeeded();
    m_controller->selectFirstVisibleItem(true);
    m_controller->viewDidAppear();
    // Once the window manager has mapped the panel: the saved size again, and the same origin.
    QMetaObject::invokeMethod(
        this,
        [this, origin] {
            if (!m_panel->isVisible())
                return;
            restoreWindowFrame();
            if (origin)
                setPanelOrigin(*origin);
            else
                placeAtOpenStrategyOrigin();
        },
        Qt::QueuedConnection);
    // A window manager that let the hot key's grab keep the focus gets asked once more.
    QTimer::singleShot(50, this, [this] {
        if (m_panel->isVisible() && !m_hasBeenActiveSinceShow)
            activate();
    });
}

void FloatingHistoryWindow::activate()
{
    WindowActivation::bringToFront(*m_panel);
    // An open sheet comes along and keeps the keys.
    if (QWidget *sheet = m_panel->attachedWindow())
        WindowActivation::bringToFront(*sheet);
    // Qt sends no activation to a window it still takes for the active one (hidden and shown again before the
    // focus moved on).
    if (m_panel->isActiveWindow() || QGuiApplication::focusWindow() == m_panel->windowHandle())
        noteActivated();
}

void FloatingHistoryWindow::noteActivated()
{
    if (!std::exchange(m_hasBeenActiveSinceShow, true))
        qCInfo(lcApp) << "history window has the focus";
}

void FloatingHistoryWindow::hide()
{
    // Off the screen first: the frame is written to disk, which can wait behind a large write (a copy being stored).
    hidePanel();
    saveWindowFrame();
}

void FloatingHistoryWindow::hideForPaste()
{
    hidePanel();
}

void FloatingHistoryWindow::hidePanel()
{
    m_moveEndTimer.stop();
    rememberAppearance();
    // The X server takes the window off the screen before it goes on with a large copy.
    if (m_desktop.backgroundWork && m_panel->isVisible())
        m_desktop.backgroundWork->begin(std::chrono::milliseconds(closingHoldMs));
    m_awaitsFirstPaint = false;
    {
        // The focus it loses on the way is no reason to hide it once more, nor to take the focus back.
        const QScopedValueRollback hiding(m_isHidingPanel, true);
        m_panel->hide();
    }
    dropHeldKeys();
    scheduleSearchReset();
    History &list = m_controller->list();
    if (list.isKeyboardMultipleSelectionMode()) {
        list.leaveKeyboardMultipleSelectionMode();
        list.updateRowsWhoseSelectionLookChanged();
    }
}

bool FloatingHistoryWindow::holdsKey(const QKeyEvent &event, HistoryKeyFocus focus)
{
    if (!m_heldKeys.empty() && event.key() == Qt::Key_Escape) {
        dropHeldKeys();
        return false;
    }
    if (m_heldKeys.empty()) {
        if (!m_controller->keyWaitsForTheWholeList(event, focus))
            return false;
        qCInfo(lcApp) << "keys wait for the rest of the history";
    }
    m_heldKeys.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent *>(event.clone())));
    showReadingNotice();
    return true;
}

void FloatingHistoryWindow::showReadingNotice()
{
    m_readingNotice->setNotice(m_heldKeys.empty()
            ? std::nullopt
            : std::optional(localized(
                QStringLiteral("The rest of the history is still being read; your keys follow once it is."))));
}

void FloatingHistoryWindow::releaseHeldKeys()
{
    const std::vector<std::unique_ptr<QKeyEvent>> keys = std::exchange(m_heldKeys, {});
    showReadingNotice();
    for (const std::unique_ptr<QKeyEvent> &key : keys) {
        // A key before may have closed the window (Return pasted): the others go with it.
        if (!m_panel->isVisible())
            break;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != m_panel.get())
            focus = m_panel->focusWidget() ? m_panel->focusWidget() : m_panel.get();
        // As the key came: through the window's dispatch first, then to the control with the focus.
        QCoreApplication::sendEvent(focus, key.get());
    }
}

void FloatingHistoryWindow::dropHeldKeys()
{
    m_heldKeys.clear();
    m_controller->stopWaitingForTheWholeList();
    showReadingNotice();
}

void FloatingHistoryWindow::scheduleSearchReset()
{
    m_searchResetTimer.start();
}

void FloatingHistoryWindow::saveWindowFrame()
{
    // A window never shown in this run has no frame of its own: what an earlier run stored stays.
    if (!m_hasBeenShown)
        return;
    QRectF frame = storedFrame();
    // A size squeezed onto a small (or scaled-up) screen is not the user's: the wanted one is kept, its bottom edge
    // where it is.
    if (m_wantedSize.isValid())
        frame.setSize(QSizeF(WindowFrame::sizeToKeep(m_wantedSize, frame.size().toSize(), m_sizeRoom)));
    AppPreferences preferences = m_model.preferences();
    preferences.historyWindowX = frame.x();
    preferences.historyWindowY = frame.y();
    preferences.historyWindowWidth = frame.width();
    preferences.historyWindowHeight = frame.height();
    m_model.setPreferences(preferences);
    m_coordinator.savePreferences();
}

QRectF FloatingHistoryWindow::storedFrame() const
{
    return HistoryWindowPlacement::fromTopLeft(QRectF(m_panel->geometry()), primaryScreenGeometry());
}

void FloatingHistoryWindow::restoreWindowFrame()
{
    const AppPreferences &preferences = m_model.preferences();
    double width = std::max<double>(preferences.historyWindowWidth.value_or(defaultWidth), minimumSide);
    double height = std::max<double>(preferences.historyWindowHeight.value_or(defaultHeight), minimumSide);
    m_wantedSize = QSize(int(std::lround(width)), int(std::lround(height)));
    m_sizeRoom = QSize();
    const QList<HistoryWindowPlacement::Screen> all = screens();
    const QRectF primary = primaryScreenGeometry();
    if (const auto main = HistoryWindowPlacement::mainScreen(all, activeWindowFrame(primary), mouseLocation(primary))) {
        // A small screen wins over the minimum.
        m_sizeRoom = all.at(*main).visibleFrame.size().toSize();
        width = std::min(width, all.at(*main).visibleFrame.width());
        height = std::min(height, all.at(*main).visibleFrame.height());
    }
    m_panel->setMinimumSize(
        std::min(minimumSide, int(std::floor(width))), std::min(minimumSide, int(std::floor(height))));
    QRectF frame = storedFrame();
    if (HistoryWindowOpenStrategy::fromStoredString(preferences.openWindowStrategy)
            == HistoryWindowOpenStrategy::lastLocation
        && preferences.historyWindowX && preferences.historyWindowY)
        frame.moveTo(*preferences.historyWindowX, *preferences.historyWindowY);
    frame.setSize(QSizeF(width, height));
    const QRectF topLeft = HistoryWindowPlacement::toTopLeft(frame, primaryScreenGeometry());
    const QRect geometry(int(std::lround(topLeft.x())), int(std::lround(topLeft.y())), int(std::lround(width)),
        int(std::lround(height)));
    m_placedPosition = geometry.topLeft();
    m_placedSize = geometry.size();
    m_panel->setGeometry(geometry);
}

QRectF FloatingHistoryWindow::primaryScreenGeometry() const
{
    const QList<HistoryWindowPlacement::Screen> all = screens();
    if (m_desktop.screens && !all.isEmpty()) {
        // The test's screens are given bottom-left; the primary one is at the origin.
        return all.first().frame;
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? QRectF(primary->geometry()) : QRectF(0, 0, 1024, 768);
}

QList<HistoryWindowPlacement::Screen> FloatingHistoryWindow::screens() const
{
    if (m_desktop.screens)
        return m_desktop.screens();
    QList<HistoryWindowPlacement::Screen> result;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return result;
    const QRectF primaryGeometry(primary->geometry());
    QList<QScreen *> ordered = QGuiApplication::screens();
    ordered.removeOne(const_cast<QScreen *>(primary));
    ordered.prepend(const_cast<QScreen *>(primary));
    for (const QScreen *screen : std::as_const(ordered))
        result.append({HistoryWindowPlacement::fromTopLeft(QRectF(screen->geometry()), primaryGeometry),
            HistoryWindowPlacement::fromTopLeft(QRectF(screen->availableGeometry()), primaryGeometry)});
    return result;
}

std::optional<QRectF> FloatingHistoryWindow::activeWindowFrame(const QRectF &primaryScreen) const
{
    if (!m_desktop.keyPoster || !m_desktop.windowFrames)
        return std::nullopt;
    const auto frame = m_desktop.windowFrames->frameOfWindow(m_desktop.keyPoster->pasteTargetWindow());
    if (!frame)
        return std::nullopt;
    // The display reports device pixels.
    return HistoryWindowPlacement::fromTopLeft(scaled(*frame, qApp->devicePixelRatio()), primaryScreen);
}

QPointF FloatingHistoryWindow::mouseLocation(const QRectF &primaryScreen) const
{
    return m_desktop.mouseLocation ? m_desktop.mouseLocation()
                                   : HistoryWindowPlacement::pointFromTopLeft(QPointF(QCursor::pos()), primaryScreen);
}

HistoryWindowPlacement::Inputs FloatingHistoryWindow::placementInputs(HistoryWindowOpenStrategy strategy)
{
    const QDeadlineTimer budget(placementBudgetMs);
    HistoryWindowPlacement::Inputs inputs;
    inputs.screens = screens();
    const QRectF primary = primaryScreenGeometry();
    inputs.mouseLocation = mouseLocation(primary);
    inputs.windowSize = QSizeF(m_panel->size());
    const AppPreferences &preferences = m_model.preferences();
    if (preferences.historyWindowX && preferences.historyWindowY)
        inputs.savedOrigin = QPointF(*preferences.historyWindowX, *preferences.historyWindowY);

    const bool needsFrontWindow = strategy != HistoryWindowOpenStrategy::screenWithCursor
        && strategy != HistoryWindowOpenStrategy::mouseCursor
        && !(strategy == HistoryWindowOpenStrategy::lastLocation && inputs.savedOrigin);
    // The window manager answers for the front window at once; the caret's peer may be slow and gets what is left.
    std::optional<QRectF> activeFrame;
    if (needsFrontWindow) {
        activeFrame = activeWindowFrame(primary);
        inputs.frontWindowFrame = activeFrame;
    } else if (!HistoryWindowPlacement::screenContainingPoint(inputs.screens, inputs.mouseLocation)) {
        // The pointer's screen comes before the main screen: only a pointer on no screen needs the window.
        activeFrame = activeWindowFrame(primary);
    }
    inputs.mainScreen = HistoryWindowPlacement::mainScreen(inputs.screens, activeFrame, inputs.mouseLocation);
    if (strategy == HistoryWindowOpenStrategy::inputCursor && m_desktop.caretLocator
        && m_desktop.caretLocator->isTrusted() && !budget.hasExpired()) {
        const qreal ratio = qApp->devicePixelRatio();
        if (const auto caret = m_desktop.caretLocator->caretRect(budget); caret && !budget.hasExpired())
            inputs.caretRect = HistoryWindowPlacement::fromTopLeft(scaled(*caret, ratio), primary);
    }
    return inputs;
}

std::optional<QPointF> FloatingHistoryWindow::placeAtOpenStrategyOrigin()
{
    const HistoryWindowOpenStrategy strategy
        = HistoryWindowOpenStrategy::fromStoredString(m_model.preferences().openWindowStrategy);
    const std::optional<QPointF> origin = HistoryWindowPlacement::origin(strategy, placementInputs(strategy));
    if (origin)
        setPanelOrigin(*origin);
    else
        centrePanel();
    return origin;
}

void FloatingHistoryWindow::setPanelOrigin(QPointF origin)
{
    const QRectF frame(origin, QSizeF(m_panel->size()));
    const QRectF topLeft = HistoryWindowPlacement::toTopLeft(frame, primaryScreenGeometry());
    m_placedPosition = QPoint(int(std::lround(topLeft.x())), int(std::lround(topLeft.y())));
    m_panel->move(m_placedPosition);
}

void FloatingHistoryWindow::centrePanel()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = m_panel->geometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_placedPosition = frame.topLeft();
    m_panel->move(m_placedPosition);
}

void FloatingHistoryWindow::panelDidMove()
{
    // The user moved or resized it: the frame is saved once that ends.
    if (m_panel->isVisible() && (m_panel->pos() != m_placedPosition || m_panel->size() != m_placedSize))
        m_moveEndTimer.start();
}

void FloatingHistoryWindow::rememberAppearance()
{
    m_wasDarkWhenHidden = WindowColors::isDark(m_panel->palette());
}

void FloatingHistoryWindow::refreshAppearance()
{
    if (!m_wasDarkWhenHidden)
        return;
    const bool dark = WindowColors::isDark(m_panel->palette());
    if (dark == *m_wasDarkWhenHidden)
        return;
    m_wasDarkWhenHidden = dark;
    m_toolbar->relabel();
    m_toolbar->updateAppearanceColors();
}

void FloatingHistoryWindow::windowDidResignKey()
{
    if (m_isHidingPanel)
        return;
    if (std::exchange(m_shouldIgnoreNextResignKey, false))
        return;
    if (!m_model.preferences().hideOnFocusLoss || !m_panel->isVisible())
        return;
    if (m_commands->isCommandPaletteOpen() || m_commands->isOverlayOpen()
        || m_commands->isModalSheetPresentationPending())
        return;
    // The preview has just closed and handed the focus back here, but the window manager, still settling the
    // closed window, let it fall elsewhere: it comes back.
    if (m_commands->hasJustClosedOverlay() && !QApplication::activeWindow()) {
        WindowActivation::takeFocusBack(*m_panel);
        return;
    }
    // A dialog of the window (a sheet) has the focus.
    if (const QWidget *active = QApplication::activeWindow(); active && active != m_panel.get()) {
        for (const QWidget *parent = active->parentWidget(); parent; parent = parent->parentWidget()) {
            if (parent == m_panel.get())
                return;
        }
    }
    // The user pressed on this window a moment ago, and the focus went elsewhere on the way (a window manager that
    // focused the window behind, or that holds the keyboard while it moves the window dragged by its background):
    // the user is working here, and the window takes the focus back rather than close under the pointer.
    if (!QApplication::activeWindow() && m_panel->wasPressedJustNow()) {
        qCInfo(lcApp) << "history window takes the focus back after a press on it";
        WindowActivation::takeFocusBack(*m_panel);
        return;
    }
    hide();
}

bool FloatingHistoryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_panel.get())
        return false;
    switch (event->type()) {
    case QEvent::WindowActivate:
        noteActivated();
        break;
    case QEvent::WindowDeactivate:
        // While the window manager settles a new window, the panel can lose a focus it never had: not the user's.
        if (m_hasBeenActiveSinceShow)
            windowDidResignKey();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        panelDidMove();
        break;
    case QEvent::Paint:
        if (std::exchange(m_awaitsFirstPaint, false)) {
            // Its children paint in the same pass, and the picture goes to the X server at the end of it.
            QMetaObject::invokeMethod(
                this, [this] { m_desktop.backgroundWork->letGo(std::chrono::milliseconds(paintShownMs)); },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}
