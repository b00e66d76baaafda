#pragma once

#include "Workspace.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <optional>

// The icons of applications as the windows show them: the application a paste goes to, and the application a copy
// came from. GUI thread only.
namespace ApplicationIcons {

// The icon of the application a paste goes to, at the size: its desktop entry's icon (a theme name or a file); the
// generic application icon of the theme when there is no such application (the window was opened from one of this
// program's own windows) or its icon cannot be found. Drawn in either appearance alike.
QIcon pasteTargetIcon(const std::optional<RunningApplication> &application, int size);

// The icon at a size in the desktop's units for a device pixel ratio: exactly size x ratio pixels, stating the ratio,
// so that it is drawn at the size and as sharp as the icon allows. An icon without so large a picture has its
// largest one scaled up smoothly.
QPixmap pixmapAt(const QIcon &icon, int size, qreal devicePixelRatio);

// The icon of a source application's desktop entry (by its path), 16 pixels; a generic application symbol when
// there is no entry or it names no icon.
QIcon sourceApplicationIcon(const std::optional<QString> &desktopEntryPath);

} // namespace ApplicationIcons
