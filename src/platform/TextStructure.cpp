#include "TextStructure.h"

#include <algorithm>
#include <array>
#include <cstdlib>

TextStructure::TextStructure(QImage &grey, std::function<bool()> stopping)
    : m_width(grey.width())
    , m_height(grey.height())
    , m_columns((m_width + tileSide - 1) / tileSide)
    , m_rows((m_height + tileSide - 1) / tileSide)
    , m_background(std::size_t(m_columns) * m_rows, 255)
    , m_kept(std::size_t(m_columns) * m_rows, false)
    , m_blank(std::size_t(m_columns) * m_rows, false)
    , m_edged(std::size_t(m_columns) * m_rows, false)
    , m_stopping(std::move(stopping))
{
    const auto stop = [this] {
        m_stopped = m_stopping && m_stopping();
        return m_stopped;
    };
    std::vector<bool> textLike(m_kept.size(), false);
    std::vector<bool> crossed(m_kept.size(), false);
    for (int row = 0; row < m_rows; ++row) {
        if (stop())
            return;
        for (int column = 0; column < m_columns; ++column) {
            const QRect tile = tileRect(column, row);
            const std::size_t index = std::size_t(row) * m_columns + column;
            const TileLevels levels = measure(grey, tile);
            m_background[index] = uchar(levels.background);
            m_blank[index] = levels.blank;
            textLike[index] = levels.textLike;
            if (textLike[index] && crossedByEdge(grey, tile, levels.background)) {
                textLike[index] = false;
                crossed[index] = true;
            }
        }
    }
    // Short edges stay with the glyphs they hold (a highlighted row, a button around its label). Long ones (the
    // border between a panel and the wallpaper, a window's frame) are erased, and what is left of their tiles
    // counts as it is.
    const auto crossedAt = [&](int column, int row) { return crossed[std::size_t(row) * m_columns + column]; };
    std::vector<std::size_t> longEdges;
    for (int row = 0; row < m_rows; ++row) {
        if (stop())
            return;
        for (int column = 0; column < m_columns; ++column) {
            if (!crossedAt(column, row))
                continue;
            int across = 1;
            for (int c = column - 1; c >= 0 && crossedAt(c, row); --c)
                ++across;
            for (int c = column + 1; c < m_columns && crossedAt(c, row); ++c)
                ++across;
            int down = 1;
            for (int r = row - 1; r >= 0 && crossedAt(column, r); --r)
                ++down;
            for (int r = row + 1; r < m_rows && crossedAt(column, r); ++r)
                ++down;
            const std::size_t index = std::size_t(row) * m_columns + column;
            if (across < longEdgeTiles && down < longEdgeTiles) {
                textLike[index] = true;
                m_edged[index] = true;
            } else
                longEdges.push_back(index);
        }
    }
    if (stop())
        return;
    for (const std::size_t index : longEdges) {
        const QRect tile = tileRect(int(index % m_columns), int(index / m_columns));
        eraseEdges(grey, tile, m_background[index]);
        const TileLevels levels = measure(grey, tile);
        textLike[index] = levels.textLike;
        m_blank[index] = levels.blank;
    }
    // A margin of one tile around text-like tiles keeps glyphs that reach into a neighbour and the insides of
    // large letters.
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            if (!textLike[std::size_t(row) * m_columns + column])
                continue;
            m_any = true;
            for (int r = qMax(0, row - 1); r <= qMin(m_rows - 1, row + 1); ++r) {
                for (int c = qMax(0, column - 1); c <= qMin(m_columns - 1, column + 1); ++c)
                    m_kept[std::size_t(r) * m_columns + c] = true;
            }
        }
    }
}

void TextStructure::flattenTextless(QImage &grey) const
{
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            const std::size_t index = std::size_t(row) * m_columns + column;
            if (m_kept[index] && !m_blank[index])
                continue;
            const QRect tile = tileRect(column, row);
            for (int y = tile.top(); y <= tile.bottom(); ++y)
                std::fill_n(grey.scanLine(y) + tile.left(), tile.width(), m_background[index]);
        }
    }
}

QList<QRect> TextStructure::regions() const
{
    QList<QRect> found;
    std::vector<bool> seen(m_kept.size(), false);
    std::vector<int> pending;
    for (int start = 0; start < int(m_kept.size()); ++start) {
        if (!m_kept[std::size_t(start)] || seen[std::size_t(start)])
            continue;
        QRect region;
        seen[std::size_t(start)] = true;
        pending.push_back(start);
        while (!pending.empty()) {
            const int index = pending.back();
            pending.pop_back();
            const int column = index % m_columns;
            const int row = index / m_columns;
            region |= tileRect(column, row);
            for (int r = qMax(0, row - 1); r <= qMin(m_rows - 1, row + 1); ++r) {
                for (int c = qMax(0, column - 1); c <= qMin(m_columns - 1, column + 1); ++c) {
                    const std::size_t next = std::size_t(r) * m_columns + c;
                    if (m_kept[next] && !seen[next]) {
                        seen[next] = true;
                        pending.push_back(int(next));
                    }
                }
            }
        }
        found.append(region);
    }
    // Bounding rectangles of two groups may overlap (a group inside the frame of another): such rectangles
    // become one, so that no text is read twice.
    for (bool merged = true; merged;) {
        merged = false;
        for (qsizetype i = 0; i < found.size() && !merged; ++i) {
            for (qsizetype j = i + 1; j < found.size(); ++j) {
                if (found.at(i).intersects(found.at(j))) {
                    found[i] |= found.at(j);
                    found.removeAt(j);
                    merged = true;
                    break;
                }
            }
        }
    }
    std::sort(found.begin(), found.end(),
        [](const QRect &a, const QRect &b) { return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left(); });
    return found;
}

// The tile's background level and whether it looks like text: a mostly flat background and some pixels far from it.
TextStructure::TileLevels TextStructure::measure(const QImage &grey, const QRect &tile)
{
    int histogram[256] = {};
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = tile.left(); x <= tile.right(); ++x)
            ++histogram[line[x]];
    }
    // The background: the grey levels around the most common one.
    int window = 0;
    for (int level = 0; level <= backgroundSpread; ++level)
        window += histogram[level];
    int best = window;
    int centre = 0;
    for (int level = 1; level < 256; ++level) {
        if (level + backgroundSpread < 256)
            window += histogram[level + backgroundSpread];
        if (level - backgroundSpread - 1 >= 0)
            window -= histogram[level - backgroundSpread - 1];
        if (window > best) {
            best = window;
            centre = level;
        }
    }
    qint64 sum = 0;
    int count = 0;
    for (int level = qMax(0, centre - backgroundSpread); level <= qMin(255, centre + backgroundSpread); ++level) {
        sum += qint64(level) * histogram[level];
        count += histogram[level];
    }
    TileLevels levels;
    levels.background = count > 0 ? int(sum / count) : centre;
    int ink = 0;
    for (int level = 0; level < 256; ++level) {
        if (std::abs(level - levels.background) >= inkContrast)
            ink += histogram[level];
    }
    levels.textLike = best * 5 >= tile.width() * tile.height() * 2 && ink >= minimumInk;
    levels.blank = ink == 0;
    return levels;
}

// Lays the rows and columns of the tile that are far from the background all across in the background level: the
// pixels of each such row or column near its own middle level, which is the edge's. A glyph that the edge passes
// by, of another level, keeps its pixels there (the tops of letters just below a panel's edge).
void TextStructure::eraseEdges(QImage &grey, const QRect &tile, int background)
{
    const auto isInk = [background](uchar level) { return std::abs(int(level) - background) >= inkContrast; };
    const auto middle = [](std::array<uchar, tileSide> levels, int count) {
        std::nth_element(levels.begin(), levels.begin() + count / 2, levels.begin() + count);
        return int(levels[std::size_t(count / 2)]);
    };
    std::array<int, tileSide> columnInk {};
    std::array<int, tileSide> rowEdge {};
    rowEdge.fill(-1);
    for (int y = 0; y < tile.height(); ++y) {
        const uchar *line = grey.constScanLine(tile.top() + y) + tile.left();
        int rowInk = 0;
        std::array<uchar, tileSide> levels {};
        for (int x = 0; x < tile.width(); ++x) {
            levels[std::size_t(x)] = line[x];
            if (isInk(line[x])) {
                ++rowInk;
                ++columnInk[std::size_t(x)];
            }
        }
        if (rowInk == tile.width())
            rowEdge[std::size_t(y)] = middle(levels, tile.width());
    }
    std::array<int, tileSide> columnEdge {};
    columnEdge.fill(-1);
    for (int x = 0; x < tile.width(); ++x) {
        if (columnInk[std::size_t(x)] != tile.height())
            continue;
        std::array<uchar, tileSide> levels {};
        for (int y = 0; y < tile.height(); ++y)
            levels[std::size_t(y)] = grey.constScanLine(tile.top() + y)[tile.left() + x];
        columnEdge[std::size_t(x)] = middle(levels, tile.height());
    }
    const auto onEdge = [](int edge, uchar level) { return edge >= 0 && std::abs(int(level) - edge) < inkContrast; };
    for (int y = 0; y < tile.height(); ++y) {
        uchar *line = grey.scanLine(tile.top() + y) + tile.left();
        for (int x = 0; x < tile.width(); ++x) {
            if (onEdge(rowEdge[std::size_t(y)], line[x]) || onEdge(columnEdge[std::size_t(x)], line[x]))
                line[x] = uchar(background);
        }
    }
}

// Whether a row or a column of the tile is far from the background all across: the edge of a panel against
// a photo, a rule or a frame, which no glyph of an interface font makes. Left in, such edges become lines of
// the whole image's width that the engine reads as noise at great cost.
bool TextStructure::crossedByEdge(const QImage &grey, const QRect &tile, int background)
{
    if (tile.width() < tileSide || tile.height() < tileSide)
        return false;
    const auto isInk = [background](uchar level) { return std::abs(int(level) - background) >= inkContrast; };
    std::array<int, tileSide> columnInk {};
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        const uchar *line = grey.constScanLine(y) + tile.left();
        int rowInk = 0;
        for (int x = 0; x < tileSide; ++x) {
            if (isInk(line[x])) {
                ++rowInk;
                ++columnInk[std::size_t(x)];
            }
        }
        if (rowInk == tileSide)
            return true;
    }
    return std::find(columnInk.cbegin(), columnInk.cend(), tileSide) != columnInk.cend();
}

QRect TextStructure::tileRect(int column, int row) const
{
    const int left = column * tileSide;
    const int top = row * tileSide;
    return QRect(left, top, qMin(tileSide, m_width - left), qMin(tileSide, m_height - top));
}

bool TextStructure::isPlain(const QRect &area) const
{
    const int firstColumn = qMax(0, area.left() / tileSide);
    const int lastColumn = qMin(m_columns - 1, area.right() / tileSide);
    const int firstRow = qMax(0, area.top() / tileSide);
    const int lastRow = qMin(m_rows - 1, area.bottom() / tileSide);
    const auto stepTo = [this](std::size_t index, std::size_t neighbour) {
        return m_kept[neighbour] && std::abs(int(m_background[index]) - int(m_background[neighbour])) > plainStep;
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const std::size_t index = std::size_t(row) * m_columns + column;
            if (!m_kept[index])
                continue;
            if (m_edged[index])
                return false;
            if (column < lastColumn && stepTo(index, index + 1))
                return false;
            if (row < lastRow && stepTo(index, index + std::size_t(m_columns)))
                return false;
        }
    }
    return true;
}

QList<QRect> TextStructure::textLines(const QImage &grey, const QRect &area) const
{
    const QRect within = area & grey.rect();
    std::vector<bool> ink(std::size_t(within.width()) * within.height(), false);
    for (int y = within.top(); y <= within.bottom(); ++y) {
        if (m_stopping && y % tileSide == 0 && m_stopping())
            return {};
        const uchar *line = grey.constScanLine(y);
        for (int x = within.left(); x <= within.right(); ++x) {
            const std::size_t tile = tileIndex(x, y);
            if (!m_edged[tile] && std::abs(int(line[x]) - int(m_background[tile])) >= inkContrast)
                ink[std::size_t(y - within.top()) * within.width() + (x - within.left())] = true;
        }
    }
    QList<QRect> lines;
    if (!within.isEmpty())
        cutIntoLines(ink, within, within, 0, lines);
    if (m_stopping && m_stopping())
        return {};
    return lines;
}

// `lineHeight` is the usual height of the bands of text around `part`, once known.
void TextStructure::cutIntoLines(
    const std::vector<bool> &ink, const QRect &area, const QRect &part, int lineHeight, QList<QRect> &lines) const
{
    if (m_stopping && m_stopping())
        return;
    const auto inkAt
        = [&](int x, int y) { return ink[std::size_t(y - area.top()) * area.width() + (x - area.left())]; };
    // Rows with glyphs, and the bands they form.
    std::vector<int> rowInk(std::size_t(part.height()), 0);
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x)
            rowInk[std::size_t(y - part.top())] += inkAt(x, y) ? 1 : 0;
    }
    QList<QRect> bands;
    for (int y = 0; y < part.height();) {
        if (rowInk[std::size_t(y)] == 0) {
            ++y;
            continue;
        }
        const int start = y;
        while (y < part.height() && rowInk[std::size_t(y)] > 0)
            ++y;
        bands.append(QRect(part.left(), part.top() + start, part.width(), y - start));
    }
    // Marks above the body of a line (the dots of a line of i and j without taller letters, accents over capitals)
    // make a thin band of their own close above it: they belong to it. So do the strokes of a sign standing alone
    // (an equals sign), thin bands close together.
    for (qsizetype i = 0; i + 1 < bands.size();) {
        const QRect &above = bands.at(i);
        const QRect &body = bands.at(i + 1);
        const int gap = body.top() - above.bottom() - 1;
        const bool strokes = above.height() <= thinStroke && body.height() <= thinStroke && gap <= 2 * thinStroke;
        if ((above.height() * 2 < body.height() && gap * 4 <= body.height()) || strokes) {
            bands[i + 1] = above | body;
            bands.removeAt(i);
        } else {
            ++i;
        }
    }
    if (bands.isEmpty())
        return;
    if (bands.size() > 1) {
        if (lineHeight == 0) {
            std::vector<int> heights;
            for (const QRect &band : bands)
                heights.push_back(band.height());
            std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
            lineHeight = heights[heights.size() / 2];
        }
        for (const QRect &band : bands)
            cutIntoLines(ink, area, band, lineHeight, lines);
        return;
    }

    // One band: columns with glyphs, and the pieces that gaps much wider than a space between words divide.
    const QRect band = bands.first();
    std::vector<int> columnInk(std::size_t(band.width()), 0);
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x)
            columnInk[std::size_t(x - band.left())] += inkAt(x, y) ? 1 : 0;
    }
    // A band much taller than the lines around it holds several, joined by something beside them (a picture, a
    // frame): the gap between them and it is measured against a line.
    const int widestSpace = qMax(8, (lineHeight > 0 ? qMin(band.height(), lineHeight) : band.height()) * 3 / 2);
    QList<QRect> pieces;
    int start = -1;
    int lastInk = -1;
    for (int x = 0; x < band.width(); ++x) {
        if (columnInk[std::size_t(x)] == 0)
            continue;
        if (start < 0) {
            start = x;
        } else if (x - lastInk - 1 > widestSpace) {
            pieces.append(QRect(band.left() + start, band.top(), lastInk + 1 - start, band.height()));
            start = x;
        }
        lastInk = x;
    }
    pieces.append(QRect(band.left() + start, band.top(), lastInk + 1 - start, band.height()));
    if (pieces.size() > 1) {
        for (const QRect &piece : pieces) {
            // A sign or two standing apart in a line (a brace, an equals sign) keeps the line's height: cut to its
            // own rows, it would fall apart in strokes or lose its place among the glyphs.
            if (piece.width() <= band.height() * 2 && (lineHeight == 0 || band.height() <= lineHeight * 2))
                lines.append(piece);
            else
                cutIntoLines(ink, area, piece, lineHeight, lines);
        }
        return;
    }
    lines.append(pieces.first());
}

QImage TextStructure::lineImage(const QImage &grey, const QRect &line, int padding) const
{
    // Around the glyphs, the faint edges of their strokes, too light to count as ink, belong to them: cut off, the
    // first letter of a line may be lost. Ink there is a neighbour's.
    const QRect edges = line.adjusted(-glyphEdge, -glyphEdge, glyphEdge, glyphEdge) & grey.rect();
    const QRect box = line.adjusted(-padding, -padding, padding, padding);
    QImage image(box.size(), QImage::Format_Grayscale8);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        uchar *out = image.scanLine(y - box.top());
        const int clampedY = qBound(0, y, m_height - 1);
        const bool inEdgeRows = y >= edges.top() && y <= edges.bottom();
        const bool inLineRows = y >= line.top() && y <= line.bottom();
        const uchar *in = inEdgeRows ? grey.constScanLine(y) : nullptr;
        for (int x = box.left(); x <= box.right(); ++x) {
            const uchar background = m_background[tileIndex(qBound(0, x, m_width - 1), clampedY)];
            uchar level = background;
            if (inEdgeRows && x >= edges.left() && x <= edges.right()) {
                const bool glyphs = inLineRows && x >= line.left() && x <= line.right();
                if (glyphs || std::abs(int(in[x]) - int(background)) < inkContrast)
                    level = in[x];
            }
            out[x - box.left()] = level;
        }
    }
    return image;
}

bool TextStructure::hasLightText(const QImage &grey, const QRect &line) const
{
    const QRect within = line & grey.rect();
    qint64 lighter = 0;
    qint64 darker = 0;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const uchar *in = grey.constScanLine(y);
        for (int x = within.left(); x <= within.right(); ++x) {
            const int difference = int(in[x]) - int(m_background[tileIndex(x, y)]);
            if (difference >= inkContrast)
                ++lighter;
            else if (difference <= -inkContrast)
                ++darker;
        }
    }
    return lighter > darker;
}

QList<QRect> TextStructure::edgedTiles(const QRect &area) const
{
    QList<QRect> tiles;
    for (int row = qMax(0, area.top() / tileSide); row <= qMin(m_rows - 1, area.bottom() / tileSide); ++row) {
        for (int column = qMax(0, area.left() / tileSide); column <= qMin(m_columns - 1, area.right() / tileSide);
             ++column) {
            if (m_edged[std::size_t(row) * m_columns + column])
                tiles.append(tileRect(column, row));
        }
    }
    return tiles;
}

QImage TextStructure::areaImage(const QImage &grey, const QRect &area, const QList<QRect> &leftOut) const
{
    const QRect within = area & grey.rect();
    QImage image = grey.copy(within);
    for (const QRect &line : leftOut) {
        const QRect flat = line.adjusted(-glyphEdge, -glyphEdge, glyphEdge, glyphEdge) & within;
        for (int y = flat.top(); y <= flat.bottom(); ++y) {
            uchar *out = image.scanLine(y - within.top());
            for (int x = flat.left(); x <= flat.right(); ++x)
                out[x - within.left()] = m_background[tileIndex(x, y)];
        }
    }
    // Each pixel as far from white as it is from the background of its place: dark glyphs on white wherever they
    // stand, light ones on a highlighted row, a dark tool bar or a terminal beside dark ones on a page.
    for (int y = within.top(); y <= within.bottom(); ++y) {
        uchar *out = image.scanLine(y - within.top());
        for (int x = within.left(); x <= within.right(); ++x) {
            const int distance = std::abs(int(out[x - within.left()]) - int(m_background[tileIndex(x, y)]));
            out[x - within.left()] = uchar(255 - qMin(255, distance * 3 / 2));
        }
    }
    return image;
}
