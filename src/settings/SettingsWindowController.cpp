#include "SettingsWindowController.h"

#include "AppCoordinator.h"
#include "AppModel.h"
#include "Localization.h"
#include "ScreenFit.h"
#include "SettingsSectionInfo.h"
#include "SettingsView.h"
#include "WindowActivation.h"
#include "WindowFrame.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {

// The usable area of the screen under the mouse, else of the primary screen.
QRect mouseScreenArea()
{
    const QPoint mouse = QCursor::pos();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(mouse))
            return screen->availableGeometry();
    }
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary->availableGeometry();
    return {};
}

} // namespace

namespace {

bool hasSavedFrame(const AppPreferences &preferences)
{
    return preferences.settingsWindowX && preferences.settingsWindowY && preferences.settingsWindowWidth
        && preferences.settingsWindowHeight;
}

} // namespace

QSize SettingsWindowFrame::wantedSize(const AppPreferences &preferences)
{
    if (!hasSavedFrame(preferences))
        return defaultSize;
    const auto side
        = [](double saved) { return saved <= 400 || !std::isfinite(saved) ? 400 : int(std::min(saved, 100000.0)); };
    return QSize(side(*preferences.settingsWindowWidth), side(*preferences.settingsWindowHeight));
}

std::optional<QSize> SettingsWindowFrame::restoredSize(const AppPreferences &preferences, const QRect &availableArea)
{
    if (!hasSavedFrame(preferences))
        return std::nullopt;
    QSize size = wantedSize(preferences);
    if (availableArea.width() > 0)
        size.setWidth(std::min(size.width(), availableArea.width()));
    if (availableArea.height() > 0)
        size.setHeight(std::min(size.height(), availableArea.height()));
    return size;
}

QPoint SettingsWindowFrame::centredOrigin(const QSize &size, const QRect &availableArea)
{
    const QPointF centre = QRectF(availableArea).center();
    return QPoint(
        int(std::lround(centre.x() - size.width() / 2.0)), int(std::lround(centre.y() - size.height() / 2.0)));
}

SettingsWindowController::SettingsWindowController(
    AppModel &model, AppCoordinator &coordinator, const ApplicationMenuMaker &applicationMenu, QObject *parent)
    : QObject(parent), m_model(model), m_coordinator(coordinator), m_window(std::make_unique<QWidget>())
{
    m_window->setObjectName(QStringLiteral("settingsWindow"));
    m_window->setWindowFlags(Qt::Window);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (QMenuBar *menuBar = ApplicationMenuBar::make(*m_window, applicationMenu))
        layout->setMenuBar(menuBar);
    m_view = new SettingsView(model, coordinator, m_window.get());
    layout->addWidget(m_view);
    m_window->resize(SettingsWindowFrame::defaultSize);
    m_window->setMinimumSize(400, 400);
    m_window->installEventFilter(this);

    m_frameSettle.setSingleShot(true);
    m_frameSettle.setInterval(frameSettleMs);
    connect(&m_frameSettle, &QTimer::timeout, this, [this] {
        if (m_window->isVisible())
            saveWindowFrame();
    });
    retitle();
    connect(&m_model, &AppModel::localizationRevisionChanged, this, &SettingsWindowController::retitle);
    connect(&m_coordinator, &AppCoordinator::settingsSectionChanged, this, &SettingsWindowController::retitle);
    connect(&m_model, &AppModel::preferencesChanged, this, &SettingsWindowController::applyChange);
}

SettingsWindowController::~SettingsWindowController()
{
    // Destroying a visible window closes it: that is not the user closing it.
    m_window->removeEventFilter(this);
}

void SettingsWindowController::retitle()
{
    // The title bar names the section shown, as the header above the pane does.
    m_window->setWindowTitle(SettingsSectionInfo::headerTitle(m_coordinator.settingsSection()));
}

void SettingsWindowController::applyChange()
{
    // Applying may correct the record once more (an unknown language): that change is part of this one.
    if (m_applying || !m_window->isVisible() || !m_coordinator.hasUnappliedPreferences())
        return;
    const QScopedValueRollback applying(m_applying, true);
    m_coordinator.applyPreferences();
}

void SettingsWindowController::restoreWindowFrame()
{
    if (std::exchange(m_didRestoreWindowFrame, true))
        return;
    m_wantedSize = SettingsWindowFrame::wantedSize(m_model.preferences());
    const QRect area = mouseScreenArea();
    const QSize size
        = SettingsWindowFrame::restoredSize(m_model.preferences(), area).value_or(SettingsWindowFrame::defaultSize);
    // The first size fits the screen with the title bar: a small screen, or one at twice the scale, wins over the
    // size a run starts with and over the minimum.
    const QSize fitted = ScreenFit::fittedSize(size, area, ScreenFit::frameMargins(*m_window));
    m_window->setMinimumSize(std::min(400, fitted.width()), std::min(400, fitted.height()));
    m_window->resize(fitted);
}

void SettingsWindowController::centerOnMouseScreen()
{
    const QRect area = mouseScreenArea();
    if (area.isEmpty())
        return;
    const QMargins frame = ScreenFit::frameMargins(*m_window);
    // Shown before, the window keeps its size; it is fitted to a screen that has become smaller meanwhile.
    const QSize size = ScreenFit::fittedSize(m_window->size(), area, frame, m_window->minimumSize());
    m_window->setGeometry(ScreenFit::centredGeometry(size, area, frame));
}

void SettingsWindowController::makeKeyAndOrderFront()
{
    WindowActivation::bringToFront(*m_window);
    m_hasBeenShown = true;
}

void SettingsWindowController::saveWindowFrame()
{
    m_frameSettle.stop();
    if (!m_hasBeenShown)
        return;
    StoredWindowFrame frame = WindowFrame::toStored(m_window->geometry(), WindowFrame::primaryScreenGeometry());
    // A side squeezed onto a small (or scaled-up) screen is not the user's choice: the wanted length is kept.
    const QScreen *screen = m_window->screen();
    const QSize room
        = screen ? screen->availableGeometry().size().shrunkBy(ScreenFit::frameMargins(*m_window)) : QSize();
    const QSize kept = WindowFrame::sizeToKeep(m_wantedSize, m_window->size(), room);
    m_wantedSize = kept;
    frame.width = kept.width();
    frame.height = kept.height();
    AppPreferences preferences = m_model.preferences();
    preferences.settingsWindowX = frame.x;
    preferences.settingsWindowY = frame.y;
    preferences.settingsWindowWidth = std::abs(frame.width);
    preferences.settingsWindowHeight = std::abs(frame.height);
    m_model.setPreferences(preferences);
    m_coordinator.savePreferences();
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window.get())
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // A drag moves the window many times: the frame is saved once, when it has come to rest.
        if (m_hasBeenShown && m_window->isVisible())
            m_frameSettle.start();
        break;
    case QEvent::Close:
        if (m_hasBeenShown) {
            saveWindowFrame();
            m_coordinator.settingsWindowDidClose();
        }
        break;
    default:
        break;
    }
    return false;
}
