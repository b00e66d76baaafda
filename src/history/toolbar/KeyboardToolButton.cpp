#include "KeyboardToolButton.h"

#include <QKeyEvent>
#include <QPainter>

KeyboardToolButton::KeyboardToolButton(QWidget *parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void KeyboardToolButton::keyPressEvent(QKeyEvent *event)
{
    // Space presses a button by itself; Return does so here too, as the desktop's toolbars take it.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QToolButton::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat() && isEnabled()) {
        if (menu())
            showMenu();
        else
            animateClick();
    }
    event->accept();
}

void KeyboardToolButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}
