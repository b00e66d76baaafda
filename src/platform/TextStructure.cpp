#include "TextStructure.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

using namespace TextStructureRules;

TextStructure::TextStructure(QImage &grey, std::function<bool()> stopping)
    : m_width(grey.width())
    , m_height(grey.height())
    , m_columns((m_width + tileSide - 1) / tileSide)
    , m_rows((m_height + tileSide - 1) / tileSide)
    , m_background(std::size_t(m_columns) * m_rows, 255)
    , m_kept(std::size_t(m_columns) * m_rows, false)
    , m_blank(std::size_t(m_columns) * m_rows, false)
    , m_split(std::size_t(m_columns) * m_rows)
    , m_edgeRows(std::size_t(m_columns) * m_rows, 0)
    , m_edgeColumns(std::size_t(m_columns) * m_rows, 0)
    , m_stroked(std::size_t(m_columns) * m_rows, false)
    , m_stopping(std::move(stopping))
{
    const auto stop = [this] {
        m_stopped = m_stopping && m_stopping();
        return m_stopped;
    };
    std::vector<bool> textLike(m_kept.size(), false);
    std::vector<int> rival(m_kept.size(), -1);
    // How much of each tile its background holds, in hundredths.
    std::vector<uchar> share(m_kept.size(), 100);
    for (int row = 0; row < m_rows; ++row) {
        if (stop())
            return;
        for (int column = 0; column < m_columns; ++column) {
            const std::size_t index = std::size_t(row) * m_columns + column;
            const TileLevels levels = measure(grey, tileRect(column, row));
            m_background[index] = uchar(levels.background);
            m_blank[index] = levels.blank;
            textLike[index] = levels.textLike;
            rival[index] = levels.rival;
            share[index] = uchar(levels.share);
        }
    }
    // Where two levels share a tile (a stroke of a large bold glyph filling most of it, the side of a panel), the
    // tile's background is the one that flows on into the tiles around it with that background: its most common level
    // may be the ink of the stroke, which would punch holes into the glyph, while the page shows between the strokes
    // and goes on beyond. A highlighted row's glyphs, light on its colour, reach no white tile above or below it.
    // Where every tile around is mostly ink too (the middle of a line of large bold capitals), the page between the
    // strokes still runs out between the letters to the blank rows above or below the line (escapes()), while the
    // ink of the strokes joins only tiles whose page escapes as well: such a tile takes the page for its background.
    // A tile that the strokes fill all but a closed counter (the top of a bold A) takes the background that the tiles
    // on its four sides agree on. Each round sees the backgrounds the ones before judged, until none changes.
    const auto surroundingBackground = [&](int column, int row) -> std::optional<int> {
        if (column == 0 || row == 0 || column + 1 == m_columns || row + 1 == m_rows)
            return std::nullopt;
        const std::size_t index = std::size_t(row) * m_columns + column;
        return backgroundAround(m_background[index],
            {m_background[index - 1], m_background[index + 1], m_background[index - std::size_t(m_columns)],
                m_background[index + std::size_t(m_columns)]});
    };
    // The tiles to judge in the next round: all at first, then those that a change in the round before may sway (a
    // tile whose rival's escape a change may alter lies up to two tiles from it, and bears witness for tiles up to two
    // tiles further).
    std::vector<bool> toJudge(m_kept.size(), true);
    // A tile's background changes once at most.
    std::vector<bool> changedOnce(m_kept.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<bool> toJudgeNext(m_kept.size(), false);
        const auto changedAt = [&](int column, int row) {
            constexpr int sway = 4;
            for (int r = qMax(0, row - sway); r <= qMin(m_rows - 1, row + sway); ++r) {
                for (int c = qMax(0, column - sway); c <= qMin(m_columns - 1, column + sway); ++c)
                    toJudgeNext[std::size_t(r) * m_columns + c] = true;
            }
            changed = true;
        };
        // Whether each tile's rival escapes, as far as it has been asked this round (-1: not yet).
        std::vector<signed char> escaping(m_kept.size(), -1);
        const auto rivalEscapes = [&](std::size_t index) {
            if (escaping[index] < 0) {
                escaping[index] = rival[index] >= 0
                    && escapes(grey, int(index % m_columns), int(index / m_columns), rival[index], share, nullptr);
            }
            return escaping[index] == 1;
        };
        // A tile that bears witness for its background: clearly its background, and not a tile whose rival escapes.
        const std::function<bool(std::size_t)> witness = [&](std::size_t index) { return !rivalEscapes(index); };
        for (int row = 0; row < m_rows; ++row) {
            for (int column = 0; column < m_columns; ++column) {
                const std::size_t index = std::size_t(row) * m_columns + column;
                if (!toJudge[index] || changedOnce[index])
                    continue;
                std::optional<int> background;
                if (rival[index] >= 0) {
                    const int own = m_background[index];
                    const QRect tile = tileRect(column, row);
                    // The rows and columns of the rival all across at the tile's sides only lie beside it where the
                    // tile's own level goes on beyond it (the page beside a button's fill); beside a block of its
                    // own (a terminal's cursor), they are the background around the block.
                    QRect rivalWithin = withinSideStrips(grey, tile, rival[index]);
                    if (rivalWithin != tile && !escapes(grey, column, row, own, share, nullptr))
                        rivalWithin = tile;
                    if (flowsOn(grey, column, row, rival[index], share, rivalWithin)
                            > flowsOn(grey, column, row, own, share, tile)
                        || (rivalEscapes(index) && !escapes(grey, column, row, own, share, &witness)))
                        background = rival[index];
                }
                if (!background)
                    background = surroundingBackground(column, row);
                if (!background)
                    continue;
                const TileLevels levels = measure(grey, tileRect(column, row), *background);
                m_background[index] = uchar(levels.background);
                m_blank[index] = levels.blank;
                textLike[index] = levels.textLike;
                share[index] = uchar(levels.share);
                rival[index] = -1;
                escaping[index] = 0;
                changedOnce[index] = true;
                changedAt(column, row);
            }
        }
        toJudge.swap(toJudgeNext);
    }
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column)
            findSplit(grey, column, row);
    }
    // A split tile's edge lies between its two backgrounds. Elsewhere, edges are the rows and columns far from the
    // background all across (crossingEdges()).
    std::vector<Crossing> crossing(m_kept.size());
    for (int row = 0; row < m_rows; ++row) {
        if (stop())
            return;
        for (int column = 0; column < m_columns; ++column) {
            const std::size_t index = std::size_t(row) * m_columns + column;
            const Split &split = m_split[index];
            if (split.kind != Split::None) {
                // Edges across a split tile (a frame beside a highlighted row) are told from the background of each
                // side; the tile is never erased, its edges only left out of the glyphs.
                const Crossing edges = crossingEdges(grey, tileRect(column, row));
                markFrameSides(edges.sides);
                m_stroked[index] = edges.stroked;
                const quint16 band = quint16(((1u << split.firstAfter) - 1) & ~((2u << split.lastBefore) - 1));
                m_edgeColumns[index] = edges.columns | (split.kind == Split::Vertical ? band : 0);
                m_edgeRows[index] = edges.rows | (split.kind == Split::Horizontal ? band : 0);
            } else if (textLike[index]) {
                crossing[index] = crossingEdges(grey, tileRect(column, row));
                markFrameSides(crossing[index].sides);
                m_stroked[index] = crossing[index].stroked;
                textLike[index] = !crossing[index].any();
            }
        }
    }
    // Short edges stay with the glyphs they hold (a highlighted row, a button around its label): only the edges'
    // own rows and columns are no glyph's. Long ones (the border between a panel and the wallpaper, a window's frame)
    // are erased, and what is left of their tiles counts as it is, but for the rows and columns they crossed (where
    // an edge ends within a tile, what is left of it is no glyph either).
    const auto crossedAt = [&](int column, int row) { return crossing[std::size_t(row) * m_columns + column].any(); };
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
            m_edgeRows[index] = crossing[index].rows;
            m_edgeColumns[index] = crossing[index].columns;
            if (across < longEdgeTiles && down < longEdgeTiles)
                textLike[index] = true;
            else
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

void TextStructure::markFrameSides(const QList<QLine> &sides)
{
    if (sides.isEmpty())
        return;
    if (m_frameSides.empty())
        m_frameSides.assign(std::size_t(m_width) * m_height, false);
    for (const QLine &side : sides) {
        const QRect pixels = QRect(side.p1(), side.p2()).normalized() & QRect(0, 0, m_width, m_height);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                m_frameSides[std::size_t(y) * m_width + x] = true;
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
            for (int y = tile.top(); y <= tile.bottom(); ++y) {
                uchar *line = grey.scanLine(y);
                if (m_split[index].kind == Split::None) {
                    std::fill_n(line + tile.left(), tile.width(), m_background[index]);
                } else {
                    for (int x = tile.left(); x <= tile.right(); ++x)
                        line[x] = uchar(backgroundAt(x, y));
                }
            }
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
// The background is the most common run of grey levels, or the run about `background` where that is given.
TextStructure::TileLevels TextStructure::measure(const QImage &grey, const QRect &tile, std::optional<int> background)
{
    int histogram[256] = {};
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = tile.left(); x <= tile.right(); ++x)
            ++histogram[line[x]];
    }
    // How many pixels lie within the spread of each level.
    std::array<int, 256> around {};
    int window = 0;
    for (int level = 0; level <= backgroundSpread; ++level)
        window += histogram[level];
    around[0] = window;
    for (int level = 1; level < 256; ++level) {
        if (level + backgroundSpread < 256)
            window += histogram[level + backgroundSpread];
        if (level - backgroundSpread - 1 >= 0)
            window -= histogram[level - backgroundSpread - 1];
        around[std::size_t(level)] = window;
    }
    const auto meanAround = [&](int centre) {
        qint64 sum = 0;
        int count = 0;
        for (int level = qMax(0, centre - backgroundSpread); level <= qMin(255, centre + backgroundSpread); ++level) {
            sum += qint64(level) * histogram[level];
            count += histogram[level];
        }
        return count > 0 ? int(sum / count) : centre;
    };
    const int centre
        = background ? *background : int(std::max_element(around.cbegin(), around.cend()) - around.cbegin());
    const int best = around[std::size_t(centre)];
    const int area = tile.width() * tile.height();
    TileLevels levels;
    levels.background = meanAround(centre);
    int ink = 0;
    for (int level = 0; level < 256; ++level) {
        if (std::abs(level - levels.background) >= inkContrast)
            ink += histogram[level];
    }
    levels.textLike = looksTextLike(best, area, ink);
    levels.share = best * 100 / area;
    levels.blank = ink == 0;
    // Another level far from the background that holds nearly as much of the tile.
    int rival = -1;
    for (int level = 0; level < 256; ++level) {
        if (std::abs(level - centre) >= inkContrast
            && (rival < 0 || around[std::size_t(level)] > around[std::size_t(rival)]))
            rival = level;
    }
    if (!background && rival >= 0 && isRival(around[std::size_t(rival)], area))
        levels.rival = meanAround(rival);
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

// The tile without the rows and columns all near `level` at its sides: there it only lies beside a background of
// `level` (the page beside the edge of a button or a highlighted row), while the page between the strokes of large
// glyphs runs through the tile.
QRect TextStructure::withinSideStrips(const QImage &grey, const QRect &tile, int level)
{
    const auto allNear = [&](int x, int y, int dx, int dy, int count) {
        for (int i = 0; i < count; ++i) {
            if (std::abs(int(grey.constScanLine(y + i * dy)[x + i * dx]) - level) > backgroundSpread)
                return false;
        }
        return true;
    };
    QRect inside = tile;
    while (!inside.isEmpty() && allNear(inside.left(), inside.top(), 1, 0, inside.width()))
        inside.setTop(inside.top() + 1);
    while (!inside.isEmpty() && allNear(inside.left(), inside.bottom(), 1, 0, inside.width()))
        inside.setBottom(inside.bottom() - 1);
    while (!inside.isEmpty() && allNear(inside.left(), inside.top(), 0, 1, inside.height()))
        inside.setLeft(inside.left() + 1);
    while (!inside.isEmpty() && allNear(inside.right(), inside.top(), 0, 1, inside.height()))
        inside.setRight(inside.right() - 1);
    return inside;
}

// How many pixels along the tile's sides are near `level` together with the pixel beyond them, in a neighbour whose
// background is near `level` too and clearly its background (its `share` of the neighbour's pixels is well over
// half), and within `within` (of the tile): two strokes side by side, each mostly ink, bear no witness for each other.
int TextStructure::flowsOn(
    const QImage &grey, int column, int row, int level, const std::vector<uchar> &share, const QRect &within) const
{
    const auto near = [level](int x, int y, const QImage &image) {
        return std::abs(int(image.constScanLine(y)[x]) - level) <= backgroundSpread;
    };
    const QRect tile = tileRect(column, row);
    int count = 0;
    const auto side = [&](int neighbourColumn, int neighbourRow, QPoint from, QPoint step, QPoint out, int length) {
        if (neighbourColumn < 0 || neighbourRow < 0 || neighbourColumn >= m_columns || neighbourRow >= m_rows)
            return;
        const std::size_t neighbour = std::size_t(neighbourRow) * m_columns + neighbourColumn;
        if (std::abs(int(m_background[neighbour]) - level) > backgroundSpread || share[neighbour] < clearShare)
            return;
        for (int i = 0; i < length; ++i) {
            const QPoint inside = from + step * i;
            const QPoint beyond = inside + out;
            count += within.contains(inside) && near(inside.x(), inside.y(), grey) && near(beyond.x(), beyond.y(), grey)
                ? 1
                : 0;
        }
    };
    side(column, row - 1, tile.topLeft(), QPoint(1, 0), QPoint(0, -1), tile.width());
    side(column, row + 1, tile.bottomLeft(), QPoint(1, 0), QPoint(0, 1), tile.width());
    side(column - 1, row, tile.topLeft(), QPoint(0, 1), QPoint(-1, 0), tile.height());
    side(column + 1, row, tile.topRight(), QPoint(0, 1), QPoint(1, 0), tile.height());
    return count;
}

// Whether the pixels of the tile near `level` join, through pixels near it, a tile up to two away whose background is
// `level` clearly (its `share` well over half) and, where `witness` is given, that it accepts. Without `witness`, the
// rows and columns all of `level` at the tile's sides are no place to set out from (withinSideStrips()).
bool TextStructure::escapes(const QImage &grey, int column, int row, int level, const std::vector<uchar> &share,
    const std::function<bool(std::size_t)> *witness) const
{
    constexpr int reach = 2;
    const QRect tile = tileRect(column, row);
    const QRect window = QRect(tileRect(qMax(0, column - reach), qMax(0, row - reach)).topLeft(),
        tileRect(qMin(m_columns - 1, column + reach), qMin(m_rows - 1, row + reach)).bottomRight());
    const QRect inside = witness ? tile : withinSideStrips(grey, tile, level);
    const int width = window.width();
    const int height = window.height();
    const uchar *bits = grey.constBits();
    const qsizetype bytesPerLine = grey.bytesPerLine();
    const auto near = [&](int x, int y) {
        return std::abs(int(bits[(window.top() + y) * bytesPerLine + window.left() + x]) - level) <= backgroundSpread;
    };
    // The pixels of the window already reached, by their place in it.
    std::vector<bool> seen(std::size_t(width) * height, false);
    std::vector<int> pending;
    for (int y = inside.top() - window.top(); y <= inside.bottom() - window.top(); ++y) {
        for (int x = inside.left() - window.left(); x <= inside.right() - window.left(); ++x) {
            if (near(x, y)) {
                seen[std::size_t(y * width + x)] = true;
                pending.push_back(y * width + x);
            }
        }
    }
    // Each tile reached is asked once.
    std::vector<std::size_t> asked;
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        const int x = at % width;
        const int y = at / width;
        const int imageX = window.left() + x;
        const int imageY = window.top() + y;
        if (imageX < tile.left() || imageX > tile.right() || imageY < tile.top() || imageY > tile.bottom()) {
            const std::size_t index = tileIndex(imageX, imageY);
            if (std::find(asked.cbegin(), asked.cend(), index) == asked.cend()) {
                asked.push_back(index);
                if (std::abs(int(m_background[index]) - level) <= backgroundSpread && share[index] >= clearShare
                    && (!witness || (*witness)(index)))
                    return true;
            }
        }
        const auto step = [&](bool inWindow, int nextX, int nextY) {
            const int next = nextY * width + nextX;
            if (inWindow && !seen[std::size_t(next)] && near(nextX, nextY)) {
                seen[std::size_t(next)] = true;
                pending.push_back(next);
            }
        };
        step(x > 0, x - 1, y);
        step(x + 1 < width, x + 1, y);
        step(y > 0, x, y - 1);
        step(y + 1 < height, x, y + 1);
    }
    return false;
}

// Where the backgrounds on either side of a tile differ (a window's side against the wallpaper, the edge of a panel),
// the tile holds both, one on either side of the edge between them: the glyphs beside the edge (the first letter of
// a line just inside a window) are told from the background of their own side, not from the tile's most common one.
// The tile is split where its columns (or rows) turn from the one background to the other.
void TextStructure::findSplit(const QImage &grey, int column, int row)
{
    const std::size_t index = std::size_t(row) * m_columns + column;
    if (m_blank[index])
        return;
    const QRect tile = tileRect(column, row);
    for (const bool vertical : {true, false}) {
        const bool inside = vertical ? column > 0 && column + 1 < m_columns : row > 0 && row + 1 < m_rows;
        if (!inside)
            continue;
        const std::size_t step = vertical ? 1 : std::size_t(m_columns);
        const int before = m_background[index - step];
        const int after = m_background[index + step];
        if (std::abs(before - after) <= backgroundSpread)
            continue;
        const int nearness = splitNearness(before, after);
        const int length = vertical ? tile.width() : tile.height();
        const int across = vertical ? tile.height() : tile.width();
        std::vector<SplitLine> lines(static_cast<std::size_t>(length));
        for (int offset = 0; offset < length; ++offset) {
            SplitLine &line = lines[std::size_t(offset)];
            for (int i = 0; i < across; ++i) {
                const int level = vertical ? grey.constScanLine(tile.top() + i)[tile.left() + offset]
                                           : grey.constScanLine(tile.top() + offset)[tile.left() + i];
                const int fromBefore = std::abs(level - before);
                const int fromAfter = std::abs(level - after);
                line.nearBefore += fromBefore < nearness && fromBefore < fromAfter ? 1 : 0;
                line.nearAfter += fromAfter < nearness && fromAfter < fromBefore ? 1 : 0;
            }
        }
        if (const auto split = splitBetween(lines, across, std::abs(before - after) < inkContrast)) {
            m_split[index] = {vertical ? Split::Vertical : Split::Horizontal, uchar(split->first), uchar(split->second),
                uchar(before), uchar(after)};
            return;
        }
    }
}

// The rows and columns of the tile that ink crosses, or reaches into from beyond, for longer than a glyph's stroke: the
// edge of a panel against a photo, a rule or a frame, also where it starts or ends within the tile. Left in, such edges
// become lines of the whole image's width that the engine reads as noise at great cost. A stroke no longer than two
// tiles (the stem of a large letter, a bracket, a terminal's cursor block) is a glyph's, and leaves the tile as text. A
// tile of the last column or row, narrower than the others where the image's size is not a multiple of theirs, is
// measured over a whole tile's side that reaches back into its neighbour: a window's border in it is as much an edge as
// anywhere else.
TextStructure::Crossing TextStructure::crossingEdges(const QImage &grey, const QRect &tile) const
{
    Crossing crossing;
    if (grey.width() < tileSide || grey.height() < tileSide)
        return crossing;
    const QRect measured(
        qMin(tile.left(), grey.width() - tileSide), qMin(tile.top(), grey.height() - tileSide), tileSide, tileSide);
    // Inside the square, far from the tile's background (in a tile of the last column or row, the square reaches back
    // into its neighbour); beyond it, from the background of each pixel's own place.
    const auto isInk = [&](int x, int y) {
        const int background = tile.contains(x, y) || !measured.contains(x, y) ? backgroundAt(x, y)
                                                                               : backgroundAt(tile.left(), tile.top());
        return std::abs(int(grey.constScanLine(y)[x]) - background) >= inkContrast;
    };
    // The pixels of a rounded corner, anti-aliased, may be no more than half as far from the background as ink.
    const auto isFaintInk
        = [&](int x, int y) { return std::abs(int(grey.constScanLine(y)[x]) - backgroundAt(x, y)) >= inkContrast / 2; };
    // How far the ink at `x`, `y` goes on from the measured square in the direction `dx`, `dy`, up to a large
    // letter's stem: each pixel far from the background of its own place (a change of background is no line).
    const auto reach = [&](int x, int y, int dx, int dy) {
        int length = 0;
        for (x += dx, y += dy;
             length <= longestStem && x >= 0 && y >= 0 && x < grey.width() && y < grey.height() && isInk(x, y);
             x += dx, y += dy)
            ++length;
        return length;
    };
    // The ink at the start and at the end of each row and column of the square, and whether it goes all across.
    std::array<std::array<bool, tileSide>, tileSide> ink {};
    for (int y = 0; y < tileSide; ++y) {
        for (int x = 0; x < tileSide; ++x)
            ink[std::size_t(y)][std::size_t(x)] = isInk(measured.left() + x, measured.top() + y);
    }
    const auto inImage
        = [&](QPoint at) { return at.x() >= 0 && at.y() >= 0 && at.x() < grey.width() && at.y() < grey.height(); };
    // The length of the run of ink through `at` in `direction` and back, up to a stroke's length each way.
    const auto runThrough = [&](QPoint at, QPoint direction) {
        return reach(at.x(), at.y(), -direction.x(), -direction.y()) + 1
            + reach(at.x(), at.y(), direction.x(), direction.y());
    };
    // How far the run of pixels near `level` through `at` goes on in `direction` and back, up to twice a stroke's
    // length each way; nothing where `at` is not near it.
    const auto runOfLevel = [&](QPoint at, QPoint direction, int level) -> std::optional<std::pair<int, int>> {
        const auto near = [&](QPoint p) {
            return inImage(p) && std::abs(int(grey.constScanLine(p.y())[p.x()]) - level) < inkContrast / 2;
        };
        if (!near(at))
            return std::nullopt;
        const auto length = [&](QPoint step) {
            int count = 0;
            for (QPoint p = at + step; count <= 2 * longestStroke && near(p); p += step)
                ++count;
            return count;
        };
        return std::pair {length(-direction), length(direction)};
    };
    // A side of a frame (a button's, a box's, a tab's) is no longer than a stroke, but it is a thin run of ink that
    // meets an edge of its own colour in a corner at one of its ends: through a few pixels of ink (a rounded corner), a
    // run across it longer than a stroke that goes on to one side (the frame's top or bottom). A divider between two
    // boxes meets such edges at both ends, going on to both sides. A glyph's stem stands apart from a rule by blank
    // space or on one, is thicker where it is as long, and the glyph that touches a rule is seldom of its colour.
    const auto isSideOfFrame = [&](QPoint first, QPoint last, QPoint forward) {
        const int length = (last - first).manhattanLength() + 1;
        if (length < shortestFrameSide)
            return false;
        const QPoint across(forward.y(), forward.x());
        // Thin for three quarters of its length at least (its ends aside), else no side: the count stops as soon as
        // the thick part is too long.
        int thick = 0;
        std::vector<int> levels;
        for (int i = 0; i < length; ++i) {
            const QPoint at = first + forward * i;
            levels.push_back(grey.constScanLine(at.y())[at.x()]);
            if (i >= 2 && i < length - 2 && runThrough(at, across) > thinFrame && tooThickForFrameSide(length, ++thick))
                return false;
        }
        std::nth_element(levels.begin(), levels.begin() + length / 2, levels.end());
        const int level = levels[std::size_t(length / 2)];
        // The ink searched around an end: no further than a corner reaches beyond it and to either side of it.
        constexpr int searchedAcross = 2 * cornerReach + 1;
        const auto meetsEdge = [&](QPoint end, QPoint out) {
            std::vector<QPoint> pending {end};
            std::array<bool, std::size_t((cornerReach + 1) * searchedAcross)> seen {};
            seen[cornerReach] = true;
            while (!pending.empty()) {
                const QPoint at = pending.back();
                pending.pop_back();
                if (const auto run = runOfLevel(at, across, level);
                    run && run->first + run->second + 1 > longestStroke) {
                    // A corner, where the edge goes on to one side of the side's end only; else a rule that the side
                    // stands on or crosses, as a divider between two boxes does, or a stroke (a bracket over a rule
                    // under its line).
                    return meetingAt(
                        (at - end).x() * across.x() + (at - end).y() * across.y(), run->first, run->second);
                }
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint next = at + QPoint(dx, dy);
                        const QPoint offset = next - end;
                        const int beyond = offset.x() * out.x() + offset.y() * out.y();
                        const int aside = offset.x() * across.x() + offset.y() * across.y();
                        if (beyond < 0 || beyond > cornerReach || std::abs(aside) > cornerReach || !inImage(next))
                            continue;
                        bool &visited = seen[std::size_t(beyond * searchedAcross + aside + cornerReach)];
                        if (visited || !isFaintInk(next.x(), next.y()))
                            continue;
                        visited = true;
                        pending.push_back(next);
                    }
                }
            }
            return Meeting::None;
        };
        // The side goes on in its own colour where the background beyond is darker or lighter (a toolbar's beside a
        // box's fill), and the ink no longer tells it from that.
        const auto sideEnd = [&](QPoint end, QPoint out) {
            const auto onward = runOfLevel(end, out, level);
            return end + out * (onward ? qMin(onward->second, cornerReach) : 0);
        };
        return isFrameSide(meetsEdge(sideEnd(first, -forward), -forward), meetsEdge(sideEnd(last, forward), forward));
    };
    // The rows of the square, then its columns.
    for (const bool vertical : {false, true}) {
        const int firstLine = vertical ? tile.left() - measured.left() : tile.top() - measured.top();
        for (int line = firstLine; line < tileSide; ++line) {
            const auto inkAt = [&](int i) {
                return vertical ? ink[std::size_t(i)][std::size_t(line)] : ink[std::size_t(line)][std::size_t(i)];
            };
            int head = 0;
            while (head < tileSide && inkAt(head))
                ++head;
            int tail = 0;
            while (tail < tileSide && inkAt(tileSide - 1 - tail))
                ++tail;
            if (head == 0 && tail == 0)
                continue;
            const QPoint forward = vertical ? QPoint(0, 1) : QPoint(1, 0);
            const QPoint start = measured.topLeft() + (vertical ? QPoint(line, 0) : QPoint(0, line));
            const QPoint end = start + forward * (tileSide - 1);
            const int before = head > 0 ? reach(start.x(), start.y(), -forward.x(), -forward.y()) : 0;
            const int after = tail > 0 ? reach(end.x(), end.y(), forward.x(), forward.y()) : 0;
            // Each run is as thick as the ink across it at the middle of its part in the square; only a run longer
            // than a thin stroke is measured.
            const QPoint across(forward.y(), forward.x());
            const auto isEdge = [&](int length, int from, int count) {
                if (length <= longestStroke)
                    return false;
                const QPoint middle = start + forward * (from + count / 2);
                return isEdgeRun(length, runThrough(middle, across),
                    std::abs(int(grey.constScanLine(middle.y())[middle.x()]) - backgroundAt(middle.x(), middle.y())));
            };
            const bool edge = head == tileSide ? isEdge(tileSide + before + after, 0, tileSide)
                                               : (head > 0 && isEdge(head + before, 0, head))
                    || (tail > 0 && isEdge(tail + after, tileSide - tail, tail));
            if (edge) {
                (vertical ? crossing.columns : crossing.rows)
                    |= quint16(1u << (vertical ? start.x() - tile.left() : start.y() - tile.top()));
                continue;
            }
            // The runs of ink that reach into the square from beyond its ends (one, where it goes all across).
            QList<QLine> runs;
            if (head == tileSide) {
                runs.append(QLine(start - forward * before, end + forward * after));
            } else {
                if (head > 0)
                    runs.append(QLine(start - forward * before, start + forward * (head - 1)));
                if (tail > 0)
                    runs.append(QLine(end - forward * (tail - 1), end + forward * after));
            }
            bool side = false;
            for (const QLine &run : runs) {
                if (isSideOfFrame(run.p1(), run.p2(), forward)) {
                    crossing.sides.append(run);
                    side = true;
                }
            }
            if (!side && head == tileSide)
                crossing.stroked = true;
        }
    }
    return crossing;
}

QRect TextStructure::tileRect(int column, int row) const
{
    const int left = column * tileSide;
    const int top = row * tileSide;
    return QRect(left, top, qMin(tileSide, m_width - left), qMin(tileSide, m_height - top));
}

bool TextStructure::isPlain(const QImage &grey, const QRect &line) const
{
    const QRect area = line & QRect(0, 0, m_width, m_height);
    if (area.isEmpty())
        return true;
    const int firstColumn = area.left() / tileSide;
    const int lastColumn = area.right() / tileSide;
    const int firstRow = area.top() / tileSide;
    const int lastRow = area.bottom() / tileSide;
    // A piece of a few signs' width crossed by a stroke as tall as a tile is an icon or a checkbox as often as a
    // glyph: the engine, which tells them apart, reads it.
    const bool narrow = isNarrowPiece(line.size());
    // The background of each tile under the line: in a split tile, that of the side the line lies on; none where the
    // line reaches across the edge.
    const int columns = lastColumn - firstColumn + 1;
    std::vector<int> levels(std::size_t(columns) * (lastRow - firstRow + 1), -1);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const std::size_t index = std::size_t(row) * m_columns + column;
            const QRect under = tileRect(column, row) & area;
            const quint16 rows
                = quint16(((2u << (under.bottom() % tileSide)) - 1) & ~((1u << (under.top() % tileSide)) - 1));
            const quint16 columnsUnder
                = quint16(((2u << (under.right() % tileSide)) - 1) & ~((1u << (under.left() % tileSide)) - 1));
            if ((m_edgeRows[index] & rows) || (m_edgeColumns[index] & columnsUnder) || (narrow && m_stroked[index]))
                return false;
            const int first = backgroundAt(under.left(), under.top());
            if (first != backgroundAt(under.right(), under.bottom()))
                return false;
            if (m_kept[index])
                levels[std::size_t(row - firstRow) * columns + (column - firstColumn)] = first;
        }
    }
    // The background changes only gently from tile to tile: where the levels of two neighbours differ more, the
    // background still goes on without a step across the border between them, as over a button's gradient whose
    // tiles' levels differ by their height's share of it. A panel's side or a highlighted row's shows a step there.
    const auto step = [&](int column, int row, bool below) {
        const int level = levels[std::size_t(row - firstRow) * columns + (column - firstColumn)];
        const int nextColumn = below ? column : column + 1;
        const int nextRow = below ? row + 1 : row;
        const int next = levels[std::size_t(nextRow - firstRow) * columns + (nextColumn - firstColumn)];
        if (level < 0 || next < 0 || std::abs(level - next) <= plainStep)
            return false;
        const QRect tile = tileRect(column, row);
        const QRect along = below ? QRect(tile.left(), tile.bottom(), tile.width(), 1)
                                  : QRect(tile.right(), tile.top(), 1, tile.height());
        const QPoint across = below ? QPoint(0, 1) : QPoint(1, 0);
        // Across the border, the background pixel nearest to it on either side, a few pixels from it at most (past
        // the strokes of glyphs that cross it), and how much they differ, pair by pair along the border.
        constexpr int reach = 3;
        const auto nearest = [&](QPoint from, QPoint step, int background) -> std::optional<int> {
            for (int i = 0; i < reach; ++i) {
                const QPoint at = from + step * i;
                if (!grey.rect().contains(at))
                    break;
                const int value = grey.constScanLine(at.y())[at.x()];
                if (std::abs(value - background) <= backgroundSpread)
                    return value;
            }
            return std::nullopt;
        };
        std::vector<int> differences;
        for (int y = along.top(); y <= along.bottom(); ++y) {
            for (int x = along.left(); x <= along.right(); ++x) {
                const auto before = nearest(QPoint(x, y), -across, level);
                const auto after = nearest(QPoint(x, y) + across, across, next);
                if (before && after)
                    differences.push_back(std::abs(*before - *after));
            }
        }
        return backgroundSteps(level, next, std::move(differences));
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if ((column < lastColumn && step(column, row, false)) || (row < lastRow && step(column, row, true)))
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
            if (!onEdge(x, y) && std::abs(int(line[x]) - backgroundAt(x, y)) >= inkContrast)
                ink[std::size_t(y - within.top()) * within.width() + (x - within.left())] = true;
        }
    }
    dropCornerSpecks(grey, within, ink);
    QList<QRect> lines;
    if (!within.isEmpty())
        cutIntoLines(grey, ink, within, within, 0, lines);
    if (m_stopping && m_stopping())
        return {};
    return lines;
}

// The few pixels of ink that touch an edge and nothing else (a frame's rounded corner, the faint fringe of a rule) are
// the edge's: left in, they join a button's label to the corners of its frame.
void TextStructure::dropCornerSpecks(const QImage &grey, const QRect &area, std::vector<bool> &ink) const
{
    constexpr int largestSpeck = 3;
    const auto inkAt = [&](int x, int y) {
        return area.contains(x, y) && ink[std::size_t(y - area.top()) * area.width() + (x - area.left())];
    };
    const auto edgeAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < m_width && y < m_height && onEdge(x, y)
            && std::abs(int(grey.constScanLine(y)[x]) - backgroundAt(x, y)) >= inkContrast;
    };
    const auto touchesEdge = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (edgeAt(x + dx, y + dy))
                    return true;
            }
        }
        return false;
    };
    std::vector<QPoint> speck;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!inkAt(x, y) || !touchesEdge(x, y))
                continue;
            // The piece of ink the pixel belongs to, as far as a speck's size.
            speck.assign(1, QPoint(x, y));
            for (std::size_t i = 0; i < speck.size() && speck.size() <= largestSpeck; ++i) {
                for (int dy = -1; dy <= 1 && speck.size() <= largestSpeck; ++dy) {
                    for (int dx = -1; dx <= 1 && speck.size() <= largestSpeck; ++dx) {
                        const QPoint next = speck[i] + QPoint(dx, dy);
                        if (inkAt(next.x(), next.y()) && std::find(speck.cbegin(), speck.cend(), next) == speck.cend())
                            speck.push_back(next);
                    }
                }
            }
            if (speck.size() > largestSpeck)
                continue;
            for (const QPoint &at : speck)
                ink[std::size_t(at.y() - area.top()) * area.width() + (at.x() - area.left())] = false;
        }
    }
}

// `lineHeight` is the usual height of the bands of text around `part`, once known.
void TextStructure::cutIntoLines(const QImage &grey, const std::vector<bool> &ink, const QRect &area, const QRect &part,
    int lineHeight, QList<QRect> &lines) const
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
    // (an equals sign), thin bands close together. A band much taller than the bands around it is a block of several
    // lines that touch (a dialog over a window's tool bar and page), and a line above it is none of its marks.
    const auto heightsOf = [](const QList<QRect> &rects) {
        std::vector<int> heights;
        for (const QRect &rect : rects)
            heights.push_back(rect.height());
        return heights;
    };
    const int usualBand = upperMedian(heightsOf(bands));
    for (qsizetype i = 0; i + 1 < bands.size();) {
        const QRect &above = bands.at(i);
        const QRect &body = bands.at(i + 1);
        if (joinsBandBelow(above.height(), body.height(), body.top() - above.bottom() - 1, lineHeight, usualBand)) {
            bands[i + 1] = above | body;
            bands.removeAt(i);
        } else {
            ++i;
        }
    }
    if (bands.isEmpty())
        return;
    if (bands.size() > 1) {
        if (lineHeight == 0)
            lineHeight = upperMedian(heightsOf(bands));
        for (const QRect &band : bands)
            cutIntoLines(grey, ink, area, band, lineHeight, lines);
        return;
    }

    // One band: columns with glyphs, and the pieces that gaps much wider than a space between words divide.
    const QRect band = bands.first();
    // An edge across the band (a table's grid, a frame between a gutter and its lines) divides it as a wide gap does,
    // and so does the border between two backgrounds (a gutter a little darker than an editor's page).
    std::vector<int> columnInk(std::size_t(band.width()), 0);
    std::vector<bool> wall(std::size_t(band.width()), false);
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            columnInk[std::size_t(x - band.left())] += inkAt(x, y) ? 1 : 0;
            const std::size_t tile = tileIndex(x, y);
            const Split &split = m_split[tile];
            if (((m_edgeColumns[tile] >> (x % tileSide)) & 1) || onFrameSide(x, y)
                || (split.kind == Split::Vertical && x % tileSide == split.lastBefore)
                || (x % tileSide == 0 && x > 0 && backgroundBorderAt(x / tileSide, y / tileSide)))
                wall[std::size_t(x - band.left())] = true;
        }
    }
    // A band much taller than the lines around it holds several, joined by something beside them (a picture, a
    // frame): the gap between them and it is measured against a line.
    const int widestGap = widestSpace(band.height(), lineHeight);
    QList<QRect> pieces;
    int start = -1;
    int lastInk = -1;
    bool walled = false;
    for (int x = 0; x < band.width(); ++x) {
        if (columnInk[std::size_t(x)] == 0) {
            walled = walled || wall[std::size_t(x)];
            continue;
        }
        if (start < 0) {
            start = x;
        } else if (walled || x - lastInk - 1 > widestGap) {
            pieces.append(QRect(band.left() + start, band.top(), lastInk + 1 - start, band.height()));
            start = x;
        }
        lastInk = x;
        walled = false;
    }
    pieces.append(QRect(band.left() + start, band.top(), lastInk + 1 - start, band.height()));
    // Icons or a check box before a label (a file's icon in a list, a box to tick, a button's icon, a tool bar's icons
    // and a drop-down arrow before a box with a font's name): the first runs of columns with ink, each about as wide as
    // it is tall, are pieces of their own where each reaches above and below the rest of the piece's ink and is taller
    // by a seventh or more, or is outlined as a box nearly as tall as the rest (a check box, ticked or not, as tall as
    // its label), or is a small mark (half as tall as the rest and wider than tall, ink filling half of its
    // box: a drop-down arrow), and each stands apart from what follows it by a third of its height (by two pixels where
    // it is of another colour than the rest, as an icon beside a label is and a capital before small letters is not);
    // or where a first run stands apart from the rest by half as much again as the rest is tall (the gap that divides
    // pieces, measured against the label rather than against the icon that makes the band tall). The label is then read
    // alone on its own rows.
    const auto inkRows = [&](int left, int right) {
        int top = band.bottom();
        int bottom = band.top();
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = left; x <= right; ++x) {
                if (inkAt(x, y)) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                    break;
                }
            }
        }
        return std::pair {top, bottom};
    };
    // How far the ink of some columns usually is from the background of its place.
    const auto inkDistance = [&](int left, int right) {
        std::vector<int> distances;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = left; x <= right; ++x) {
                if (inkAt(x, y))
                    distances.push_back(std::abs(int(grey.constScanLine(y)[x]) - backgroundAt(x, y)));
            }
        }
        if (distances.empty())
            return 0;
        std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
        return distances[distances.size() / 2];
    };
    const auto hasInk = [&](int x) { return columnInk[std::size_t(x - band.left())] > 0; };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QRect piece = pieces.at(i);
        // An editor's text cursor just before the first letter, a thin bar from above the tallest letters to below the
        // deepest descenders, touching the letter: a piece of its own, or it is read as a first letter ("J", "l").
        // Such a bar spans the band's rows, from its first column or the next: other pieces are not looked at.
        const auto spansBand
            = [&](int x) { return x <= piece.right() && columnInk[std::size_t(x - band.left())] >= band.height() - 1; };
        bool cursor = false;
        for (int barWidth = 1; barWidth <= widestCursor && barWidth < piece.width() && !cursor
             && (spansBand(piece.left()) || spansBand(piece.left() + 1));
             ++barWidth) {
            const int barRight = piece.left() + barWidth - 1;
            const auto [barTop, barBottom] = inkRows(piece.left(), barRight);
            int barRows = 0;
            for (int y = barTop; y <= barBottom; ++y) {
                for (int x = piece.left(); x <= barRight; ++x) {
                    if (inkAt(x, y)) {
                        ++barRows;
                        break;
                    }
                }
            }
            int restLeft = barRight + 1;
            while (restLeft <= piece.right() && !hasInk(restLeft))
                ++restLeft;
            if (restLeft > piece.right())
                break;
            const auto [restTop, restBottom] = inkRows(restLeft, piece.right());
            cursor = isTextCursor(
                {piece.left(), barRight, barTop, barBottom, barRows}, restLeft - barRight - 1, restTop, restBottom);
            if (cursor) {
                pieces[i] = QRect(QPoint(piece.left(), piece.top()), QPoint(barRight, piece.bottom()));
                pieces.insert(i + 1, QRect(QPoint(restLeft, piece.top()), piece.bottomRight()));
            }
        }
        if (cursor)
            continue;
        // The first runs of columns with ink.
        QList<InkRun> runs;
        for (int x = piece.left(); x <= piece.right() && runs.size() <= mostLeadingIcons;) {
            int right = x;
            while (right < piece.right() && hasInk(right + 1))
                ++right;
            const auto [top, bottom] = inkRows(x, right);
            int ink = 0;
            for (int column = x; column <= right; ++column)
                ink += columnInk[std::size_t(column - band.left())];
            InkRun run {x, right, top, bottom, ink};
            for (int y = top; y <= bottom; ++y) {
                run.leftSide += inkAt(x, y) ? 1 : 0;
                run.rightSide += inkAt(right, y) ? 1 : 0;
            }
            for (int column = x; column <= right; ++column) {
                run.topSide += inkAt(column, top) ? 1 : 0;
                run.bottomSide += inkAt(column, bottom) ? 1 : 0;
            }
            runs.append(run);
            for (x = right + 1; x <= piece.right() && !hasInk(x);)
                ++x;
        }
        qsizetype icons = 0;
        for (qsizetype k = 0; k + 1 < runs.size() && k < mostLeadingIcons && icons == 0; ++k) {
            const std::pair<int, int> rest = inkRows(runs.at(k + 1).left, piece.right());
            const int restTop = rest.first;
            const int restBottom = rest.second;
            const auto isIcon = [&](qsizetype j) {
                const InkRun &run = runs.at(j);
                if (!hasIconShape(run, restTop, restBottom))
                    return false;
                switch (iconGap(run.height(), runs.at(j + 1).left - run.right - 1)) {
                case IconGap::Apart:
                    return true;
                case IconGap::ByColour:
                    return ofOtherColours(
                        inkDistance(run.left, run.right), inkDistance(runs.at(k + 1).left, piece.right()));
                case IconGap::Joined:
                    break;
                }
                return false;
            };
            bool allIcons = true;
            for (qsizetype j = 0; j <= k && allIcons; ++j)
                allIcons = isIcon(j);
            const InkRun &first = runs.at(0);
            const bool farApart
                = k == 0 && standsFarApart(first, runs.at(1).left - first.right - 1, restBottom - restTop + 1);
            if (allIcons || farApart)
                icons = k + 1;
        }
        if (icons == 0)
            continue;
        pieces[i] = QRect(QPoint(runs.at(0).left, piece.top()), QPoint(runs.at(0).right, piece.bottom()));
        for (qsizetype k = 1; k < icons; ++k)
            pieces.insert(++i, QRect(QPoint(runs.at(k).left, piece.top()), QPoint(runs.at(k).right, piece.bottom())));
        pieces.insert(++i, QRect(QPoint(runs.at(icons).left, piece.top()), piece.bottomRight()));
    }
    if (pieces.size() > 1) {
        for (const QRect &piece : pieces) {
            // A sign or two standing apart in a line (a brace, a number in an editor's gutter) is a line of its own,
            // on its own rows where they are clearly fewer than the band's: the band's height is that of the tallest
            // letters of the row beside it, and given to the reader with the blank rows above or below, a figure loses
            // its first stroke. A word whose own rows fill less than half of a band that something else beside it
            // makes tall (a frame's piece, a scroll bar) is cut further, and so is a sign that falls apart in strokes
            // (an equals sign).
            int top = piece.bottom();
            int bottom = piece.top();
            for (int y = piece.top(); y <= piece.bottom(); ++y) {
                for (int x = piece.left(); x <= piece.right(); ++x) {
                    if (inkAt(x, y)) {
                        top = qMin(top, y);
                        bottom = qMax(bottom, y);
                        break;
                    }
                }
            }
            if (!isLineAsItIs(bottom - top + 1, piece.size(), band.height(), lineHeight))
                cutIntoLines(grey, ink, area, piece, lineHeight, lines);
            else if (isCutToItsOwnRows(bottom - top + 1, band.height()))
                lines.append(QRect(piece.left(), top, piece.width(), bottom - top + 1));
            else
                lines.append(piece);
        }
        return;
    }
    lines.append(pieces.first());
}

// Whether the left side of a tile is the border between two backgrounds that goes on above and below it (a gutter
// beside an editor's page, a side panel), no split tile's but the tiles' own.
bool TextStructure::backgroundBorderAt(int column, int row) const
{
    const auto border = [&](int r) {
        const std::size_t tile = std::size_t(r) * m_columns + column;
        return m_split[tile].kind == Split::None && m_split[tile - 1].kind == Split::None
            && std::abs(int(m_background[tile]) - int(m_background[tile - 1])) > backgroundSpread;
    };
    return column > 0 && border(row) && (row == 0 || border(row - 1)) && (row + 1 == m_rows || border(row + 1));
}

QImage TextStructure::lineImage(const QImage &grey, const QRect &line, int padding) const
{
    // Around the glyphs, the faint edges of their strokes, too light to count as ink, belong to them: cut off, the
    // first letter of a line may be lost. Ink there is a neighbour's.
    const QRect edges = line.adjusted(-glyphEdge, -glyphEdge, glyphEdge, glyphEdge) & grey.rect();
    const QRect box = line.adjusted(-padding, -padding, padding, padding);
    const QRect inImage = line & QRect(0, 0, m_width, m_height);
    QImage image(box.size(), QImage::Format_Grayscale8);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        uchar *out = image.scanLine(y - box.top());
        const int clampedY = qBound(0, y, m_height - 1);
        const bool inEdgeRows = y >= edges.top() && y <= edges.bottom();
        const bool inLineRows = y >= line.top() && y <= line.bottom();
        const uchar *in = inEdgeRows ? grey.constScanLine(y) : nullptr;
        for (int x = box.left(); x <= box.right(); ++x) {
            const bool glyphs = inLineRows && x >= line.left() && x <= line.right();
            const int background = backgroundAt(qBound(0, x, m_width - 1), clampedY);
            // Beyond an edge a few pixels from the glyphs (a window's side, the border of a highlighted row) lies
            // another background: the padding is the line's own, as at the nearest pixel of the line, and the edge
            // and what lies beyond it are not given to the reader as a first or last letter.
            const int own = inImage.isEmpty()
                ? background
                : backgroundAt(qBound(inImage.left(), x, inImage.right()), qBound(inImage.top(), y, inImage.bottom()));
            uchar level = uchar(background);
            if (!glyphs && std::abs(background - own) > backgroundSpread)
                level = uchar(own);
            else if (inEdgeRows && x >= edges.left() && x <= edges.right()
                && (glyphs || std::abs(int(in[x]) - background) < inkContrast))
                level = in[x];
            out[x - box.left()] = level;
        }
    }
    return image;
}

bool TextStructure::looksLikePicture(const QImage &grey, const QRect &area) const
{
    const QRect within = area & grey.rect();
    if (within.isEmpty())
        return false;
    // Rows of the inner part of the area with (almost) no ink, as between lines of text; a frame's side or a rule
    // beside the lines may cross them.
    const int innerTop = within.top() + within.height() / 10;
    const int innerBottom = within.bottom() - within.height() / 10;
    const int strayInk = qMax(2, within.width() / 50);
    int blankRows = 0;
    std::array<qint64, 256> histogram {};
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const uchar *in = grey.constScanLine(y);
        int rowInk = 0;
        for (int x = within.left(); x <= within.right(); ++x) {
            ++histogram[in[x]];
            rowInk += std::abs(int(in[x]) - backgroundAt(x, y)) >= inkContrast ? 1 : 0;
        }
        if (y >= innerTop && y <= innerBottom && rowInk <= strayInk)
            ++blankRows;
    }
    // Text, and the panels it stands on, hold a few levels (a background, the ink, the anti-aliased edges between
    // them); a photo holds every level in plenty, beyond its two most common runs of levels.
    qint64 total = 0;
    for (const qint64 count : histogram)
        total += count;
    qint64 outside = total;
    for (int peak = 0; peak < 2; ++peak) {
        qint64 best = 0;
        int centre = 0;
        for (int level = 0; level < 256; ++level) {
            qint64 window = 0;
            for (int l = qMax(0, level - backgroundSpread); l <= qMin(255, level + backgroundSpread); ++l)
                window += histogram[std::size_t(l)];
            if (window > best) {
                best = window;
                centre = level;
            }
        }
        outside -= best;
        for (int l = qMax(0, centre - backgroundSpread); l <= qMin(255, centre + backgroundSpread); ++l)
            histogram[std::size_t(l)] = 0;
    }
    const bool photo = outside * 5 > total * 2;
    return photo || blankRows == 0;
}

TextStructure::Ink TextStructure::inkOf(const QImage &grey, const QRect &line) const
{
    const QRect within = line & grey.rect();
    Ink ink;
    if (within.isEmpty())
        return ink;
    const int width = within.width();
    const int height = within.height();
    std::vector<uchar> isInk(std::size_t(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        const uchar *in = grey.constScanLine(within.top() + y);
        for (int x = 0; x < width; ++x) {
            const int imageX = within.left() + x;
            const int imageY = within.top() + y;
            if (!onEdge(imageX, imageY) && std::abs(int(in[imageX]) - backgroundAt(imageX, imageY)) >= inkContrast) {
                isInk[std::size_t(y) * width + x] = 1;
                ++ink.pixels;
                ink.box |= QRect(imageX, imageY, 1, 1);
            }
        }
    }
    const auto runs = [&](int start, int step, int count) {
        int found = 0;
        bool previous = false;
        for (int i = 0; i < count; ++i) {
            const bool current = isInk[std::size_t(start + i * step)];
            found += current && !previous ? 1 : 0;
            previous = current;
        }
        return found;
    };
    for (int y = 0; y < height && ink.solid; ++y)
        ink.solid = runs(y * width, 1, width) <= 1;
    for (int x = 0; x < width && ink.solid; ++x)
        ink.solid = runs(x, width, height) <= 1;
    // Pieces of ink, joined at sides or corners; regions of background, joined at sides, that reach no side of the
    // box are holes.
    std::vector<bool> seen(isInk.size(), false);
    std::vector<int> pending;
    for (int start = 0; start < width * height; ++start) {
        if (seen[std::size_t(start)])
            continue;
        const bool inkRegion = isInk[std::size_t(start)];
        bool closed = true;
        seen[std::size_t(start)] = true;
        pending.push_back(start);
        while (!pending.empty()) {
            const int at = pending.back();
            pending.pop_back();
            const int x = at % width;
            const int y = at / width;
            closed = closed && x > 0 && y > 0 && x + 1 < width && y + 1 < height;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const bool joined = inkRegion ? (dx != 0 || dy != 0) : (dx == 0) != (dy == 0);
                    const int nextX = x + dx;
                    const int nextY = y + dy;
                    if (!joined || nextX < 0 || nextY < 0 || nextX >= width || nextY >= height)
                        continue;
                    const int next = nextY * width + nextX;
                    if (!seen[std::size_t(next)] && bool(isInk[std::size_t(next)]) == inkRegion) {
                        seen[std::size_t(next)] = true;
                        pending.push_back(next);
                    }
                }
            }
        }
        if (inkRegion)
            ++ink.pieces;
        else if (closed)
            ++ink.holes;
    }
    if (!ink.box.isEmpty()) {
        const QRect box = ink.box.translated(-within.topLeft());
        InkRun outline {box.left(), box.right(), box.top(), box.bottom(), ink.pixels};
        for (int y = box.top(); y <= box.bottom(); ++y) {
            outline.leftSide += isInk[std::size_t(y) * width + box.left()];
            outline.rightSide += isInk[std::size_t(y) * width + box.right()];
        }
        for (int x = box.left(); x <= box.right(); ++x) {
            outline.topSide += isInk[std::size_t(box.top()) * width + x];
            outline.bottomSide += isInk[std::size_t(box.bottom()) * width + x];
        }
        ink.boxed = isBox(outline);
    }
    return ink;
}

bool TextStructure::hasLightText(const QImage &grey, const QRect &line) const
{
    const QRect within = line & grey.rect();
    qint64 lighter = 0;
    qint64 darker = 0;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const uchar *in = grey.constScanLine(y);
        for (int x = within.left(); x <= within.right(); ++x) {
            const int difference = int(in[x]) - backgroundAt(x, y);
            if (difference >= inkContrast)
                ++lighter;
            else if (difference <= -inkContrast)
                ++darker;
        }
    }
    return lighter > darker;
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
                out[x - within.left()] = uchar(backgroundAt(x, y));
        }
    }
    // Each pixel as far from white as it is from the background of its place: dark glyphs on white wherever they
    // stand, light ones on a highlighted row, a dark tool bar or a terminal beside dark ones on a page.
    for (int y = within.top(); y <= within.bottom(); ++y) {
        uchar *out = image.scanLine(y - within.top());
        for (int x = within.left(); x <= within.right(); ++x) {
            const int distance = std::abs(int(out[x - within.left()]) - backgroundAt(x, y));
            out[x - within.left()] = uchar(255 - qMin(255, distance * 3 / 2));
        }
    }
    return image;
}
