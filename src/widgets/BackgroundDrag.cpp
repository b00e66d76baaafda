#include "BackgroundDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

void BackgroundDrag::install(QWidget &background)
{
    new BackgroundDrag(background);
}

BackgroundDrag::BackgroundDrag(QWidget &background) : QObject(&background), m_background(background)
{
    background.installEventFilter(this);
}

bool BackgroundDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_background)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() != Qt::LeftButton)
            return false;
        m_start = press->globalPosition().toPoint();
        press->accept();
        return true;
    }
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        if (!m_start || !(move->buttons() & Qt::LeftButton)
            || (move->globalPosition().toPoint() - *m_start).manhattanLength() < QApplication::startDragDistance())
            return false;
        m_start.reset();
        if (QWindow *window = m_background.window()->windowHandle())
            window->startSystemMove();
        move->accept();
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_start.reset();
        return false;
    default:
        return false;
    }
}
