#pragma once

#include "Workspace.h"

#include <QString>

#include <optional>

class KeyPoster;

// The application a paste from the history window goes to, as the menus, the palette and the toolbar name it. GUI
// thread only.
namespace HistoryPasteTarget {

// The application of the window that was active before ours (remembered by the key poster), or of the active
// window when that is not ours; never this program. Nothing when there is none.
std::optional<RunningApplication> pasteTargetApplication(KeyPoster &keys, const Workspace &workspace);
// Its name for menus and the toolbar; "Active App" in the interface language when there is no application or
// no name.
QString pasteTargetName(const std::optional<RunningApplication> &application);

} // namespace HistoryPasteTarget
