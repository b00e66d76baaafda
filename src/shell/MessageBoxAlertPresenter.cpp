#include "MessageBoxAlertPresenter.h"

#include "Localization.h"
#include "WindowActivation.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// An alert asked while one of our windows has the focus is that window's own dialog: it stands above it (also
// above a window that stays on top), the window does not take it for a turn to another program, and it has the
// focus back once the alert is answered.
QWidget *alertParent()
{
    QWidget *active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

// A message box that is no dialog of any window: it waits for nobody and takes the focus from no window. It keeps
// clear of the program's other windows that stay on top (the history window): in a corner of the screen that none of
// them covers, and raised above them as they come up.
class NoticeBox final : public QMessageBox
{
public:
    NoticeBox(Icon icon, const QString &message) : QMessageBox(icon, QStringLiteral("Varnisto"), message, NoButton)
    {
        setObjectName(QLatin1String(MessageBoxAlertPresenter::noticeObjectName));
        setWindowModality(Qt::NonModal);
        setModal(false);
        // Shown without the focus: the window the user works in (the history window, which hides when it loses the
        // focus, or another program) keeps the keys. A click gives it the focus like any window's.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowFlag(Qt::WindowStaysOnTopHint);
        qApp->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            if (window && window != windowHandle())
                keepClear();
        });
        m_keepClear.setSingleShot(true);
        m_keepClear.setInterval(50);
        connect(&m_keepClear, &QTimer::timeout, this, &NoticeBox::moveClear);
    }
    ~NoticeBox() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every object's events pass here, also those of objects that must not be touched (a web page's own, whose
        // classes carry no type information): a window is told by its address alone, among the windows known when
        // the last one showed. An address that a gone window left to another object at most moves the notice again.
        const QEvent::Type type = event->type();
        if (type == QEvent::Show) {
            const QWidgetList windows = QApplication::topLevelWidgets();
            m_windows = QSet<const QObject *>(windows.cbegin(), windows.cend());
        }
        if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && watched != this
            && m_windows.contains(watched))
            keepClear();
        return QMessageBox::eventFilter(watched, event);
    }
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        m_placed = false;
        moveClear();
    }

private:
    // Once the other window's showing, placing and activation are through.
    void keepClear()
    {
        if (isVisible())
            m_keepClear.start();
    }

    // The frames of our other windows that stay on top.
    QList<QRect> windowsOnTop() const
    {
        QList<QRect> frames;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != this && window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)
                && window->objectName() != QLatin1String(MessageBoxAlertPresenter::noticeObjectName))
                frames.append(window->frameGeometry());
        }
        return frames;
    }

    // The top right corner of the screen under the mouse, where it covers the least of what the user works on (the
    // history window opens at the caret, the mouse or the middle of the screen); another corner while a window of
    // ours that stays on top covers that one.
    void moveClear()
    {
        if (!isVisible())
            return;
        QScreen *screen = m_placed ? this->screen() : QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        const QList<QRect> others = windowsOnTop();
        const QSize size = frameGeometry().size();
        constexpr int margin = 24;
        const int left = area.left() + margin;
        const int right = area.right() - margin - size.width() + 1;
        const int top = area.top() + margin;
        const int bottom = area.bottom() - margin - size.height() + 1;
        const QPoint corners[] = {{right, top}, {left, top}, {right, bottom}, {left, bottom}};
        QPoint chosen = m_placed ? frameGeometry().topLeft() : corners[0];
        const auto isClear = [&](QPoint origin) {
            const QRect frame(origin, size);
            return std::none_of(
                others.cbegin(), others.cend(), [&](const QRect &other) { return other.intersects(frame); });
        };
        if (!m_placed || !isClear(chosen)) {
            for (const QPoint corner : corners) {
                if (isClear(corner)) {
                    chosen = corner;
                    break;
                }
            }
        }
        m_placed = true;
        if (chosen != frameGeometry().topLeft())
            move(chosen);
        raise();
    }

    QTimer m_keepClear;
    bool m_placed = false;
    QSet<const QObject *> m_windows; // the program's windows when the last one showed
};

} // namespace

MessageBoxAlertPresenter::~MessageBoxAlertPresenter()
{
    for (const QPointer<QMessageBox> &notice : std::as_const(m_notices))
        delete notice.data();
}

void MessageBoxAlertPresenter::notify(Style style, const QString &message, const QString &informativeText)
{
    auto *box = new NoticeBox(style == Style::warning ? QMessageBox::Warning : QMessageBox::Information, message);
    box->setInformativeText(informativeText);
    QPushButton *ok = box->addButton(localized(QStringLiteral("OK")), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    QObject::connect(box, &QMessageBox::finished, box, &QObject::deleteLater);
    m_notices.removeAll(nullptr);
    m_notices.append(box);
    box->show();
}

void MessageBoxAlertPresenter::inform(Style style, const QString &message, const QString &informativeText)
{
    // On the heap: the window it belongs to may go while it is asked, and takes it along.
    const QPointer<QMessageBox> box
        = new QMessageBox(style == Style::warning ? QMessageBox::Warning : QMessageBox::Information,
            QStringLiteral("Varnisto"), message, QMessageBox::NoButton, alertParent());
    box->setInformativeText(informativeText);
    box->addButton(localized(QStringLiteral("OK")), QMessageBox::AcceptRole);
    WindowActivation::bringToFront(*box);
    box->exec();
    delete box;
}

bool MessageBoxAlertPresenter::confirm(
    const QString &message, const QString &informativeText, const QString &confirmButton, const QString &cancelButton)
{
    const QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Varnisto"), message, QMessageBox::NoButton, alertParent());
    box->setInformativeText(informativeText);
    QPushButton *confirm = box->addButton(confirmButton, QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(cancelButton, QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    WindowActivation::bringToFront(*box);
    box->exec();
    const bool confirmed = box && box->clickedButton() == confirm;
    delete box;
    return confirmed;
}
