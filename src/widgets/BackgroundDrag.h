#pragma once

#include <QPoint>

#include <optional>

class QMouseEvent;
class QWidget;

// Moves a frameless window dragged by a part of its background: a left press there, then the pointer moved as far as
// a drag takes, hands the move to the window manager. A click alone leaves the window where it is: a move begun at
// the press holds the keyboard until the next click when the button came up before the window manager began it (a
// quick click), and the window loses its focus meanwhile.
class BackgroundDrag
{
public:
    // The widget's own mouse events, in its handlers; true when the event was the drag's (and is accepted).
    bool press(QMouseEvent &event);
    bool move(QWidget &widget, QMouseEvent &event);
    void release();

private:
    std::optional<QPoint> m_start; // where the left press was, until the window moves
};
