#include "TextLineRouting.h"

#include <algorithm>

namespace TextLineRouting {

namespace {

// The tallest block that is read without asking whether it is a picture: a button, a highlighted row, a line of large
// text.
constexpr int shortestPicture = 64;
// The fewest characters that lines found must promise before what was read of them is weighed.
constexpr qint64 minimumPromise = 12;
// The fewest rows that letters are legible in.
constexpr int shortestLetters = 5;
// The tallest line height that the promise of a block is counted in.
constexpr int tallestUsualLine = 32;

// The blank space read around a line of a part, in every direction.
int partMargin(const QRect &line)
{
    return qMax(8, qMin(line.height(), shortestPicture) * 4 / 5);
}

// `line` stretched to `usualHeight` about its middle, within `area`, and never into the rows of another of `lines`
// beside which it lies.
QRect stretched(const QRect &line, const QRect &area, const QList<QRect> &lines, int usualHeight)
{
    if (line.height() * 2 >= usualHeight)
        return line;
    int top = line.top() - (usualHeight - line.height()) / 2;
    int bottom = line.bottom() + (usualHeight - line.height() + 1) / 2;
    top = qMax(top, area.top());
    bottom = qMin(bottom, area.bottom());
    for (const QRect &other : lines) {
        if (other == line || other.right() < line.left() || other.left() > line.right())
            continue;
        if (other.bottom() < line.top())
            top = qMax(top, other.bottom() + 1);
        else if (other.top() > line.bottom())
            bottom = qMin(bottom, other.top() - 1);
    }
    return QRect(QPoint(line.left(), top), QPoint(line.right(), bottom));
}

} // namespace

int usualHeight(QList<int> heights)
{
    if (heights.isEmpty())
        return 0;
    const auto middle = heights.begin() + (heights.size() - 1) / 2;
    std::nth_element(heights.begin(), middle, heights.end());
    return *middle;
}

QList<int> heightsOfText(const QList<QSize> &sizes)
{
    constexpr int textProportion = 2;
    int shortestText = 0;
    for (const QSize &size : sizes) {
        if (!isSpeck(size) && size.height() >= shortestLetters && size.width() >= size.height() * textProportion)
            shortestText = shortestText == 0 ? size.height() : qMin(shortestText, size.height());
    }
    QList<int> heights;
    for (const QSize &size : sizes) {
        if (!isSpeck(size) && size.height() >= shortestText)
            heights.append(size.height());
    }
    return heights;
}

bool isBand(const QRect &line, int usualHeight)
{
    return line.height() * 10 > usualHeight * 17;
}

RegionPlan plan(const Region &region, int usualHeight, bool networkRuns)
{
    RegionPlan result;
    // A block about as wide as it is tall, taller than a few lines, may be a picture (a QR code, an icon, a photo):
    // its content tells.
    const auto isPicture = [&](const QRect &line) {
        return line.height() > shortestPicture && line.width() <= line.height() * 2 && region.isPicture
            && region.isPicture(line);
    };
    struct Part
    {
        QRect box;
        QList<QRect> lines;
    };
    QList<Part> parts;
    const auto addToParts = [&](const QRect &line) {
        const int margin = partMargin(line);
        const QRect box = line.adjusted(-margin, -margin, margin, margin) & region.area;
        auto joined = std::find_if(parts.begin(), parts.end(), [&](const Part &part) {
            return part.box.intersects(box) && (part.box | box).height() <= maximumPartHeight;
        });
        if (joined == parts.end()) {
            parts.append({box, {}});
            joined = parts.end() - 1;
        } else {
            joined->box |= box;
        }
        joined->lines.append(line);
    };

    // Text cursors cut from their lines: read alone, nothing; laid flat in the parts around them, so that the engine
    // does not read them as a first letter.
    QList<QRect> cursors;
    for (const QRect &line : region.lines) {
        if (isCursorBar(line.size(), usualHeight)) {
            cursors.append(line);
            continue;
        }
        if (region.isPlain && region.isPlain(line)) {
            const Road road = isBand(line, usualHeight) ? Road::EngineBlock
                : networkRuns                           ? Road::Network
                                                        : Road::EngineLine;
            const QRect place
                = road == Road::EngineBlock ? line : stretched(line, region.area, region.lines, usualHeight);
            result.lines.append({line, place, road});
        } else if (isPicture(line)) {
            result.pictures.append(line);
        } else {
            addToParts(line);
        }
    }

    // Every line read elsewhere that reaches into a part is laid flat in it; pictures are not read, and so erase
    // nothing.
    for (const Part &part : parts) {
        PartReading reading {part.box, {}};
        for (const LineReading &line : result.lines) {
            if (line.line.intersects(part.box))
                reading.leftOut.append(line.line);
        }
        for (const QRect &cursor : cursors) {
            if (cursor.intersects(part.box))
                reading.leftOut.append(cursor);
        }
        for (const Part &other : parts) {
            if (&other == &part)
                continue;
            for (const QRect &line : other.lines) {
                if (line.intersects(part.box) && !part.lines.contains(line))
                    reading.leftOut.append(line);
            }
        }
        result.parts.append(reading);
    }
    return result;
}

bool readsTooLittle(const QList<QRect> &found, int usualHeight, qsizetype charactersRead)
{
    // A character of a line is about half as wide as the line is tall (a line of screen text is seldom taller than a
    // few tiles, whatever the lines found make usual). A block of lines promises no more than one of them: it may as
    // well be a column of icons or a scroll bar.
    const int lineHeight = qBound(1, usualHeight, tallestUsualLine);
    qint64 promised = 0;
    for (const QRect &line : found)
        promised += qint64(line.width()) * 2 / qMax(1, qMin(line.height(), lineHeight));
    return promised >= minimumPromise && charactersRead * 4 < promised;
}

bool isCursorBar(const QSize &size, int usualHeight)
{
    constexpr int widestCursor = 2;
    return size.width() <= widestCursor && usualHeight > 0 && size.height() * 5 >= usualHeight * 6;
}

bool isSpeck(const QSize &size)
{
    constexpr int thinnestLine = 2;
    constexpr int largestSpeck = 5;
    return size.width() <= thinnestLine || size.height() <= thinnestLine
        || (size.width() <= largestSpeck && size.height() <= largestSpeck);
}

bool isNoise(const ReadLine &line)
{
    constexpr float fairCertainty = 0.5f;
    constexpr qsizetype longestIcon = 3;
    const int width = line.size.width();
    const int height = line.size.height();
    if (isSpeck(line.size))
        return true;
    const bool signsAlone
        = std::none_of(line.text.cbegin(), line.text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    if (signsAlone ? line.certainty < fairCertainty : height < shortestLetters)
        return true;
    const int shorter = qMin(width, height);
    const int longer = qMax(width, height);
    if (line.inkPieces == 1 && line.holes == 0 && line.solidInk && longer <= shorter * 2
        && qint64(line.inkPixels) * 2 >= qint64(width) * height)
        return true;
    if (line.boxed && longer <= shorter * 2 && line.text.size() <= longestIcon)
        return true;
    return line.certainty < fairCertainty && line.text.size() <= longestIcon && !line.text.contains(u' ')
        && line.usualHeight > 0 && height * 2 >= line.usualHeight * 3;
}

} // namespace TextLineRouting
