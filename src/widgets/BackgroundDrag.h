#pragma once

#include <QObject>
#include <QPoint>

#include <optional>

class QWidget;

// Moves a frameless window dragged by a part of its background: a left press there, then the pointer moved as far as
// a drag takes, hands the move to the window manager. A click alone leaves the window where it is: a move begun at
// the press holds the keyboard until the next click when the button came up before the window manager began it (a
// quick click), and the window loses its focus meanwhile.
class BackgroundDrag final : public QObject
{
public:
    // Makes the widget's own presses (those its children leave to it) drag its window; the drag is the widget's
    // child.
    static void install(QWidget &background);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit BackgroundDrag(QWidget &background);

    QWidget &m_background;
    std::optional<QPoint> m_start; // where the left press was, until the window moves
};
