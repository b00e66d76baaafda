#include "TextStructureRules.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

namespace TextStructureRules {

int upperMedian(std::vector<int> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

bool looksTextLike(int backgroundPixels, int area, int inkPixels)
{
    return backgroundPixels * 5 >= area * textBackgroundFifths && inkPixels >= minimumInk;
}

bool isRival(int rivalPixels, int area)
{
    return rivalPixels * 32 >= area * rivalThirtySeconds;
}

std::optional<int> backgroundAround(int own, const std::array<int, 4> &around)
{
    const auto [lowest, highest] = std::minmax_element(around.cbegin(), around.cend());
    if (*highest - *lowest > backgroundSpread || std::abs(*lowest - own) < inkContrast)
        return std::nullopt;
    return *lowest;
}

int splitNearness(int before, int after)
{
    const int difference = std::abs(before - after);
    return difference < inkContrast ? difference / 3 : inkContrast;
}

std::optional<std::pair<int, int>> splitBetween(const std::vector<SplitLine> &lines, int across, bool gentle)
{
    const int length = int(lines.size());
    int lastBefore = -1;
    int firstAfter = length;
    for (int offset = 0; offset < length; ++offset) {
        const SplitLine &line = lines[std::size_t(offset)];
        if (line.nearBefore * 2 > across && line.nearAfter * 4 < across) {
            // A line on the first background after one on the second: no edge between two backgrounds.
            if (firstAfter != length)
                return std::nullopt;
            lastBefore = offset;
        } else if (line.nearAfter * 2 > across && line.nearBefore * 4 < across && firstAfter == length) {
            firstAfter = offset;
        }
    }
    constexpr int sharpBorder = 2;
    if (lastBefore < 0 || firstAfter == length || (gentle && firstAfter - lastBefore > sharpBorder))
        return std::nullopt;
    return std::pair {lastBefore, firstAfter};
}

bool isEdgeRun(int length, int thickness, int contrast)
{
    if (length <= longestStroke)
        return false;
    return length > longestStem || contrast < stemContrast || thickness < thinnestStem
        || length > thickness * longestStemProportion || length < thickness * shortestStemProportion;
}

bool tooThickForFrameSide(int length, int thick)
{
    return thick * 4 > length - 4;
}

Meeting meetingAt(int aside, int back, int on)
{
    return aside - back >= -thinFrame || aside + on <= thinFrame ? Meeting::Corner : Meeting::Rule;
}

bool isFrameSide(Meeting before, Meeting after)
{
    return before == Meeting::Corner || after == Meeting::Corner || (before != Meeting::None && after != Meeting::None);
}

bool isNarrowPiece(QSize size)
{
    return size.width() < size.height() * 3;
}

bool backgroundSteps(int level, int next, std::vector<int> pixelDifferences)
{
    if (std::abs(level - next) <= plainStep)
        return false;
    if (pixelDifferences.size() < fewestStepWitnesses)
        return true;
    return upperMedian(std::move(pixelDifferences)) > plainStep;
}

bool joinsBandBelow(int aboveHeight, int bodyHeight, int gap, int lineHeight, int usualBand)
{
    const bool strokes = aboveHeight <= thinStroke && bodyHeight <= thinStroke && gap <= 2 * thinStroke;
    const bool marks = aboveHeight * 2 < bodyHeight && gap * 4 <= bodyHeight
        && bodyHeight <= (lineHeight > 0 ? lineHeight : usualBand) * 2;
    return marks || strokes;
}

int widestSpace(int bandHeight, int lineHeight)
{
    return qMax(narrowestDividingGap, (lineHeight > 0 ? qMin(bandHeight, lineHeight) : bandHeight) * 3 / 2);
}

bool isBox(const InkRun &run)
{
    const auto covered = [](int side, int length) { return side * 4 >= length * boxSideQuarters; };
    return covered(run.leftSide, run.height()) && covered(run.rightSide, run.height())
        && covered(run.topSide, run.width()) && covered(run.bottomSide, run.width());
}

bool hasIconShape(const InkRun &run, int restTop, int restBottom)
{
    const int width = run.width();
    const int height = run.height();
    const int restHeight = restBottom - restTop + 1;
    const bool taller = height * 20 >= restHeight * 23 && run.top <= restTop + 1 && run.bottom >= restBottom - 1;
    const bool box = height * 4 >= restHeight * 3 && isBox(run);
    const bool mark = height * 2 <= restHeight && width * 2 >= height * 3 && run.ink * 2 >= width * height;
    return width <= height * 2 && height <= width * 2 && (taller || box || mark);
}

IconGap iconGap(int height, int gap)
{
    constexpr int narrowestColourGap = 2;
    if (gap >= qMax(narrowestIconGap, height / 3))
        return IconGap::Apart;
    return gap >= narrowestColourGap ? IconGap::ByColour : IconGap::Joined;
}

bool isTextCursor(const InkRun &bar, int gap, int restTop, int restBottom)
{
    constexpr int touching = 1;
    return bar.width() <= widestCursor && bar.ink >= bar.height() - 1 && gap <= touching
        && bar.top + cursorReach <= restTop && bar.bottom >= restBottom + cursorReach;
}

bool ofOtherColours(int distance, int otherDistance)
{
    return std::abs(distance - otherDistance) >= inkContrast;
}

bool standsFarApart(const InkRun &first, int gap, int restHeight)
{
    return first.width() <= first.height() * 2 && first.height() <= first.width() * 2 && gap * 2 >= restHeight * 3;
}

bool isLineAsItIs(int ownHeight, QSize piece, int bandHeight, int lineHeight)
{
    return ownHeight * 2 >= piece.height() && piece.width() <= bandHeight * 2
        && (lineHeight == 0 || bandHeight <= lineHeight * 2);
}

bool isCutToItsOwnRows(int ownHeight, int bandHeight)
{
    return ownHeight * 5 < bandHeight * 4;
}

} // namespace TextStructureRules
