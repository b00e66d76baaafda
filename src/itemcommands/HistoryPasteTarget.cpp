#include "HistoryPasteTarget.h"

#include "Localization.h"
#include "PasteTarget.h"

std::optional<RunningApplication> HistoryPasteTarget::pasteTargetApplication(
    KeyPoster &keys, const Workspace &workspace)
{
    return PasteTarget(keys, workspace).application();
}

QString HistoryPasteTarget::pasteTargetName(const std::optional<RunningApplication> &application)
{
    if (application && !application->name.isEmpty())
        return application->name;
    return localized(QStringLiteral("Active App"));
}
