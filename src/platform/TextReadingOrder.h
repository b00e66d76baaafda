#pragma once

#include <QList>
#include <QRect>
#include <QString>

// The order in which the lines read from a picture are given: row by row from the top, each row's lines from left
// to right, every line placed by its own box (a line read alone, or one of the lines the engine found in a part),
// never by the first line of the part it was read with.
namespace TextReadingOrder {

struct PlacedLine
{
    QRect place;
    QString text;

    bool operator==(const PlacedLine &) const = default;
};

// `lines` in the order of reading. A row is the lines whose middles lie within the height of its first line (its
// topmost), that height taken at most as `usualHeight` (the usual height of a line of the picture, 0 when unknown),
// so that a tall box does not swallow the rows beside it.
QStringList inReadingOrder(QList<PlacedLine> lines, int usualHeight);

} // namespace TextReadingOrder
