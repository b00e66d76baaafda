#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <optional>

// The filled dots that stand for tags in menus, tokens and filter entries. GUI thread only.
namespace TagDots {

// A filled dot for a tag in a menu: 13 pixels in the colour, or in the menu's text colour without one.
QIcon menuDot(const std::optional<QColor> &color);
// A filled dot for a tag token or filter entry: 12 pixels in the colour the tag's colour text ("#3B85ED") names, or
// in the text colour when it names none.
QIcon colorDot(const QString &hexColor);

} // namespace TagDots
