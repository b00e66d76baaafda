#pragma once

#include <QToolButton>

// A tool button that the keyboard reaches: Tab stops at it and it draws a frame around itself while it has the
// focus, in the palette's highlight colour; Space and Return press it, and open its menu when it has one. A click
// leaves the focus where it was.
class KeyboardToolButton final : public QToolButton
{
public:
    explicit KeyboardToolButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
