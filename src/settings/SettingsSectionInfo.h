#pragma once

#include "SettingsSection.h"

#include <QIcon>
#include <QString>

// What the sidebar shows of a section.
namespace SettingsSectionInfo {
// The section's title in the interface language: "General", ..., "Import" for import and export, "About"; the
// sidebar's row, the header above the pane and the window's title alike.
QString title(SettingsSection section);
// The section's symbol ("gearshape", "clock.arrow.circlepath", ...).
QString systemImage(SettingsSection section);
// The symbol's symbolic icon, in the text colour of light or dark like the other windows' symbols.
QIcon icon(SettingsSection section);
} // namespace SettingsSectionInfo
