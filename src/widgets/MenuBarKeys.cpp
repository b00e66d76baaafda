#include "MenuBarKeys.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <utility>

namespace {

class MenuBarKeyFilter final : public QObject
{
public:
    explicit MenuBarKeyFilter(QMenuBar &menuBar) : QObject(&menuBar), m_menuBar(&menuBar) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_menuBar || !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != m_menuBar->window())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F10 && !(key->modifiers() & ~Qt::KeypadModifier)) {
                m_altAlone = false;
                openFirstMenu();
                return true;
            }
            m_altAlone = key->key() == Qt::Key_Alt && !(key->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier));
            break;
        }
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Alt && std::exchange(m_altAlone, false) && !key->isAutoRepeat()) {
                openFirstMenu();
                return true;
            }
            break;
        }
        // Not the focus leaving: Qt's own menu bar takes it for a moment while Alt is down.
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
    void openFirstMenu()
    {
        if (!m_menuBar->isVisible() || m_menuBar->activeAction())
            return;
        for (QAction *action : m_menuBar->actions()) {
            if (action->isVisible() && action->isEnabled() && action->menu()) {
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
};

} // namespace

void MenuBarKeys::attach(QMenuBar &menuBar)
{
    // The keys reach the window's focused control first: the filter sees them on the way, for the whole window.
    auto *filter = new MenuBarKeyFilter(menuBar);
    QCoreApplication::instance()->installEventFilter(filter);
}
