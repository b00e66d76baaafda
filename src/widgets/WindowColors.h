#pragma once

#include <QColor>
#include <QPalette>

// The one table of the windows' colours for light and dark: the history window, its palette and preview, the
// settings, the welcome window and the dialogs. A palette counts as dark when its window colour is dark; the widgets
// ask their own palette, so they follow the appearance the program applies.
namespace WindowColors {

bool isDark(const QPalette &palette);

// Primary and secondary text: black or white with the transparency of the desktop's label colours.
QColor label(const QPalette &palette);
QColor secondaryLabel(const QPalette &palette);
// Text of secondary importance on the settings' cards: the text colour at half strength.
QColor secondaryText(const QPalette &palette);
// The list's background, the palette's base colour.
QColor textBackground(const QPalette &palette);
// Day and "Favorites" headers: (110, 110, 110) in dark, (174, 174, 178) in light.
QColor sectionHeaderText(const QPalette &palette);
// The hairline of the history window's edges and separators.
QColor edge(const QPalette &palette);

// The card behind a group of settings rows: grey 245 in light, 30 in dark.
QColor groupBackground(const QPalette &palette);
// The hairline between the rows of a group: the separator colour in light, an opaque grey 47 in dark.
QColor groupSeparator(const QPalette &palette);
// The inside of a small control (the shortcut field).
QColor controlBackground(const QPalette &palette);

// The one red (what deletes, a conflict) and the one blue (the accent, search matches, links) of the windows.
QColor red(bool dark);
QColor red(const QPalette &palette);
QColor blue(bool dark);
QColor blue(const QPalette &palette);

// The contrast ratio of two opaque colours as WCAG defines it, from 1 (alike) to 21 (black on white).
double contrastRatio(const QColor &first, const QColor &second);
// The fill, darkened as little as needed for the text on it to reach a ratio of 4.5 even where the style draws it
// lighter.
QColor readableFill(const QColor &fill, const QColor &text);

} // namespace WindowColors
