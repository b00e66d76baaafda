#include "BackgroundDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool BackgroundDrag::press(QMouseEvent &event)
{
    if (event.button() != Qt::LeftButton)
        return false;
    m_start = event.globalPosition().toPoint();
    event.accept();
    return true;
}

bool BackgroundDrag::move(QWidget &widget, QMouseEvent &event)
{
    if (!m_start || !(event.buttons() & Qt::LeftButton)
        || (event.globalPosition().toPoint() - *m_start).manhattanLength() < QApplication::startDragDistance())
        return false;
    m_start.reset();
    if (QWindow *window = widget.window()->windowHandle())
        window->startSystemMove();
    event.accept();
    return true;
}

void BackgroundDrag::release()
{
    m_start.reset();
}
