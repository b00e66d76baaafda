#pragma once

#include "AlertPresenter.h"

#include <QList>
#include <QPointer>

class QMessageBox;

// Alerts as message boxes, brought to the front over the application the user is working in. Notices are message
// boxes too, that wait for nobody: shown in the screen's top right corner without the keyboard focus, and kept
// above the program's other windows (the history window stays on top) until the user closes them, or until the
// presenter goes at quit, which closes the ones still shown.
class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    // The object name of a notice's window.
    static constexpr const char *noticeObjectName = "notice";

    MessageBoxAlertPresenter() = default;
    ~MessageBoxAlertPresenter() override;
    Q_DISABLE_COPY_MOVE(MessageBoxAlertPresenter)

    void inform(Style style, const QString &message, const QString &informativeText) override;
    void notify(Style style, const QString &message, const QString &informativeText) override;
    bool confirm(const QString &message, const QString &informativeText, const QString &confirmButton,
        const QString &cancelButton) override;

private:
    // The notices still shown; a closed one deletes itself.
    QList<QPointer<QMessageBox>> m_notices;
};
