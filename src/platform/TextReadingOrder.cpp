#include "TextReadingOrder.h"

#include <algorithm>

namespace TextReadingOrder {

QStringList inReadingOrder(QList<PlacedLine> lines, int usualHeight)
{
    const auto height = [usualHeight](const QRect &place) {
        return qMax(1, usualHeight > 0 ? qMin(place.height(), usualHeight) : place.height());
    };
    const auto middle = [&](const QRect &place) { return place.top() + height(place) / 2; };
    std::stable_sort(lines.begin(), lines.end(),
        [&](const PlacedLine &a, const PlacedLine &b) { return middle(a.place) < middle(b.place); });
    for (qsizetype start = 0; start < lines.size();) {
        const QRect first = lines.at(start).place;
        const int rowBottom = first.top() + height(first) - 1;
        qsizetype end = start + 1;
        while (end < lines.size() && middle(lines.at(end).place) <= rowBottom)
            ++end;
        std::stable_sort(lines.begin() + start, lines.begin() + end,
            [](const PlacedLine &a, const PlacedLine &b) { return a.place.left() < b.place.left(); });
        start = end;
    }
    QStringList ordered;
    ordered.reserve(lines.size());
    for (PlacedLine &line : lines)
        ordered.append(std::move(line.text));
    return ordered;
}

} // namespace TextReadingOrder
