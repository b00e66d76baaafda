#pragma once

#include <QString>

// Alerts: modal ones that wait for an answer, and notices that wait for nobody. The application shows them with
// message boxes; tests answer them.
class AlertPresenter
{
public:
    enum class Style { informational, warning };

    virtual ~AlertPresenter() = default;

    // A notice with one button that dismisses it.
    virtual void inform(Style style, const QString &message, const QString &informativeText) = 0;
    // A notice in a window of its own that is not modal: it returns at once, takes the keyboard from no window
    // the user works in, and stays above the program's other windows until the user closes it. Presenters whose
    // inform() waits for nobody may show it as they show that.
    virtual void notify(Style style, const QString &message, const QString &informativeText)
    {
        inform(style, message, informativeText);
    }
    // A warning that asks before something destructive: the first button goes ahead (and is marked as
    // destructive), the second cancels. True when the user chose the first.
    virtual bool confirm(const QString &message, const QString &informativeText, const QString &confirmButton,
        const QString &cancelButton)
        = 0;
};
