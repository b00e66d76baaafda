#include "OnboardingWindowController.h"

#include "AppCoordinator.h"
#include "OnboardingView.h"
#include "ScreenFit.h"
#include "WindowActivation.h"
#include "WindowFrame.h"

#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

namespace {

constexpr QSize windowSize {700, 490};

} // namespace

OnboardingWindowController::OnboardingWindowController(AppModel &model, AppCoordinator &coordinator,
    std::function<bool()> canPostKeys, const ApplicationMenuMaker &applicationMenu, QObject *parent)
    // A main window, so that assistive technologies announce a window (a frame) named by its title.
    : QObject(parent), m_coordinator(coordinator), m_window(std::make_unique<QMainWindow>())
{
    m_window->setObjectName(QStringLiteral("onboardingWindow"));
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The program's name, for the window list; the window shows no title of its own.
    m_window->setWindowTitle(QStringLiteral("Varnisto"));
    m_window->setWindowIcon(QIcon(QStringLiteral(":/icons/varnisto.svg")));
    m_window->setAutoFillBackground(true);
    m_view = new OnboardingView(model, coordinator, std::move(canPostKeys), m_window.get());
    m_window->setCentralWidget(m_view);
    // The user does not resize it; a screen too small for it makes it smaller (centerOnMouseScreen).
    m_window->setFixedSize(windowSize);
    // The program's menu, with its keyboard shortcuts, sits in the empty strip above the step: without a tray it
    // is where the program can be quit.
    if (QMenuBar *menuBar = ApplicationMenuBar::make(*m_window, applicationMenu)) {
        menuBar->setObjectName(QStringLiteral("onboardingMenuBar"));
        menuBar->move(0, 0);
        menuBar->resize(menuBar->sizeHint());
        menuBar->raise();
    }
    m_window->installEventFilter(this);
}

OnboardingWindowController::~OnboardingWindowController()
{
    // Destroying a visible window closes it: that is not the user closing it.
    m_window->removeEventFilter(this);
}

QWidget &OnboardingWindowController::window() const
{
    return *m_window;
}

void OnboardingWindowController::centerOnMouseScreen()
{
    const QRect visible = WindowFrame::screenUnderMouse();
    const QMargins frame = ScreenFit::frameMargins(*m_window);
    // On a screen too small for the whole window with its title bar (a small one, or one at twice the scale) the
    // window is made smaller to fit the free area, down to what its footer needs: the title bar and the buttons stay
    // on the screen, and the step scrolls.
    const QSize size = ScreenFit::fittedSize(windowSize, visible, frame, m_view->minimumSize());
    m_window->setFixedSize(size);
    m_window->setGeometry(ScreenFit::centredGeometry(size, visible, frame));
}

void OnboardingWindowController::makeKeyAndOrderFront()
{
    const QSize unframed = m_window->frameGeometry().size();
    WindowActivation::bringToFront(*m_window);
    // A window gets its frame when it is first shown: centred before, it now sits off by half the frame.
    if (m_window->frameGeometry().size() != unframed)
        centerOnMouseScreen();
}

void OnboardingWindowController::close()
{
    m_closingByProgram = true;
    m_window->close();
    m_closingByProgram = false;
}

bool OnboardingWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close && !m_closingByProgram)
        m_coordinator.onboardingWindowDidClose(this);
    return false;
}
