#include "MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

class MenuBarKeyFilter final : public QObject
{
public:
    explicit MenuBarKeyFilter(QMenuBar &menuBar) : QObject(&menuBar), m_menuBar(&menuBar) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::WindowDeactivate:
        case QEvent::Wheel:
            break;
        default:
            return false;
        }
        if (!m_menuBar)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            if (!isFirstReceiverInWindow(watched))
                return false;
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F10 && !(key->modifiers() & ~Qt::KeypadModifier) && !focusWantsKey(*key)) {
                m_altAlone = false;
                openFirstMenu();
                return true;
            }
            m_altAlone = key->key() == Qt::Key_Alt && !(key->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier));
            if (m_altAlone && !qobject_cast<QMenuBar *>(QApplication::focusWidget()))
                m_focusBeforeAlt = QApplication::focusWidget();
            break;
        }
        case QEvent::KeyRelease: {
            if (!isFirstReceiverInWindow(watched))
                return false;
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Alt && std::exchange(m_altAlone, false) && !key->isAutoRepeat()
                && !focusWantsKey(*key)) {
                openFirstMenu();
                return true;
            }
            break;
        }
        // Not the focus leaving: Qt's own menu bar takes it for a moment while Alt is down. A click or a window
        // going inactive anywhere ends an Alt pressed alone.
        case QEvent::MouseButtonPress:
        case QEvent::WindowDeactivate:
        case QEvent::Wheel:
            m_altAlone = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Whether `watched` is the first receiver of a key in the menu bar's window: its focus widget, or the window itself
    // while nothing has the focus. The filter sees every object's events, also those of objects it must not touch (a
    // web page's own, whose classes carry no type information): the receiver is told by its address before anything
    // is asked of it, and a key is looked at once, not again on its way to the parents.
    bool isFirstReceiverInWindow(const QObject *watched) const
    {
        QWidget *window = m_menuBar->window();
        QWidget *focus = QApplication::focusWidget();
        QWidget *receiver = focus ? focus : window;
        return watched == receiver && receiver->window() == window;
    }

    // Whether the control with the focus keeps the key to itself (a shortcut field while it records), as it tells
    // the window's shortcuts.
    static bool focusWantsKey(const QKeyEvent &key)
    {
        QWidget *focus = QApplication::focusWidget();
        // Qt's own Alt navigation, where the style has it, hands the menu bar the focus while Alt is down.
        if (!focus || qobject_cast<QMenuBar *>(focus))
            return false;
        QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
        probe.ignore();
        QCoreApplication::sendEvent(focus, &probe);
        return probe.isAccepted();
    }

    void openFirstMenu()
    {
        // Qt's own Alt navigation may have highlighted the menu's title already: the menu opens all the same.
        if (!m_menuBar->isVisible()
            || (m_menuBar->activeAction() && m_menuBar->activeAction()->menu()
                && m_menuBar->activeAction()->menu()->isVisible()))
            return;
        for (QAction *action : m_menuBar->actions()) {
            if (action->isVisible() && action->isEnabled() && action->menu()) {
                // Closed (Escape, or an entry chosen), the menu gives the keyboard back to the control that had it,
                // rather than leaving it on the menu bar, where the next arrow would open the menu again.
                QPointer<QWidget> previous = QApplication::focusWidget();
                if (qobject_cast<QMenuBar *>(previous.data()))
                    previous = m_focusBeforeAlt;
                QPointer<QMenuBar> menuBar = m_menuBar;
                connect(
                    action->menu(), &QMenu::aboutToHide, this,
                    [previous, menuBar] {
                        QTimer::singleShot(0, menuBar, [previous, menuBar] {
                            if (previous && menuBar && menuBar->hasFocus() && previous->isVisible()
                                && !(menuBar->activeAction() && menuBar->activeAction()->menu()
                                    && menuBar->activeAction()->menu()->isVisible()))
                                previous->setFocus(Qt::PopupFocusReason);
                        });
                    },
                    Qt::SingleShotConnection);
                // The keys go to the menu while it is open: the menu bar holds the focus meanwhile, as with Qt's own
                // Alt navigation, so that the control that had it no longer says it is focused beside the menu's
                // highlighted entry.
                if (previous && previous != m_menuBar)
                    m_menuBar->setFocus(Qt::MenuBarFocusReason);
                m_menuBar->setActiveAction(action);
                // The menu opens with its first entry chosen, ready for the arrows and Return.
                if (QMenu *menu = action->menu(); menu->isVisible()) {
                    for (QAction *entry : menu->actions()) {
                        if (!entry->isSeparator() && entry->isVisible() && entry->isEnabled()) {
                            menu->setActiveAction(entry);
                            break;
                        }
                    }
                }
                return;
            }
        }
    }

    QPointer<QMenuBar> m_menuBar;
    bool m_altAlone = false;
    // The control that had the keyboard when Alt went down, before Qt's own navigation moved it to the menu bar.
    QPointer<QWidget> m_focusBeforeAlt;
};

} // namespace

void MenuBarKeys::attach(QMenuBar &menuBar)
{
    // The keys reach the window's focused control first: the filter sees them on the way, for the whole window.
    auto *filter = new MenuBarKeyFilter(menuBar);
    QCoreApplication::instance()->installEventFilter(filter);
}
