#pragma once

#include "TextStructureRules.h"

#include <QImage>
#include <QLine>
#include <QList>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

// Where an 8-bit grey image holds text-like structure: square tiles with a mostly flat background and some pixels
// far from it, as glyphs on a window or a page give. Smooth photos, gradients and fine grain have none; the text
// recogniser spends most of its time on such parts, reading nothing or noise there.
class TextStructure
{
public:
    // Long edges that cross tiles (see crossingEdges()) are erased from `grey` on the way. `stopping` is asked
    // between rows of tiles; once it answers true the structure is left unfinished (stopped()), without text.
    explicit TextStructure(QImage &grey, std::function<bool()> stopping = {});

    bool hasText() const { return m_any; }
    bool stopped() const { return m_stopped; }

    // Lays every tile without text-like structure flat in its background level, and so every tile of the margins
    // that holds nothing far from its background: no glyph reaches into it, and the grain of a photo or a gradient
    // beside the text is not read as a line of noise.
    void flattenTextless(QImage &grey) const;

    // The bounding rectangles of the connected groups of text-like tiles, top to bottom, then left to right.
    QList<QRect> regions() const;

    // Whether a line (one of textLines()) stands on one plain background of its own, as on a page, a terminal or an
    // editor: the background under it changes only gently from tile to tile (a gradient, not a panel, a highlighted
    // row or a picture, nor the side of a window it lies across), and no edge crosses it (a frame, a rule, a grid).
    // An edge beside it (a window's side a few pixels before its first letter, a button's frame around its label)
    // does not count. Where the levels of two neighbouring tiles differ more than gently, the pixels of the flattened
    // `grey` on either side of the border between them tell a gradient that goes on across it from a step.
    bool isPlain(const QImage &grey, const QRect &line) const;

    // The text lines of `area` of the flattened image, each the bounding box of its glyphs, each glyph told from
    // the background of its own place (and none on the edges that cross tiles): bands of rows with glyphs between
    // rows without any, cut further where a wide gap without glyphs divides a band (columns, a
    // label beside a value, text beside a picture), and so on until nothing divides. Top to bottom, and left to right
    // within a band. Nothing once `stopping` answers true.
    QList<QRect> textLines(const QImage &grey, const QRect &area) const;

    // The line `line` (one of textLines()) of the flattened image alone, on its background: `padding` pixels of
    // background on every side, and nothing of its neighbours.
    QImage lineImage(const QImage &grey, const QRect &line, int padding) const;

    // `area` of the flattened image with the `leftOut` lines laid flat in their background, each pixel as far from
    // white as it is from the background of its place: glyphs dark on white, whether they stood dark on a page or
    // light on a highlighted row, a tool bar or a terminal beside it.
    QImage areaImage(const QImage &grey, const QRect &area, const QList<QRect> &leftOut) const;

    // Whether `area` of the image looks like a picture rather than text by its content: a photo (most of its pixels
    // far from the background of their place) or a pattern without the blank rows between lines of text (a QR code,
    // an icon). Of the flattened image, where the tiles of a photo without text-like structure hold nothing to read.
    bool looksLikePicture(const QImage &grey, const QRect &area) const;

    // Whether the glyphs of `line` (one of textLines()) are lighter than the background around them, as on a dark
    // terminal. Told against the background of each glyph's own place, not the line's most common grey: without
    // anti-aliasing a glyph is one shade, and on a gradient it outnumbers every single shade of the background.
    bool hasLightText(const QImage &grey, const QRect &line) const;

    // The ink of a line (one of textLines()), told from the background of each pixel's place as the lines are: its
    // bounding box, how many pixels, in how many pieces joined at their sides or corners, how many closed holes of
    // background they hold (the counters of an o, an a or an 8), and whether every row and every column of the line
    // crosses one unbroken run of ink at most (a dot, a triangle, a bar, an L; not an H, an x or a v), and whether it
    // is outlined as a box is, along all four sides of its bounding box (TextStructureRules::isBox(): a check box).
    struct Ink
    {
        QRect box;
        int pixels = 0;
        int pieces = 0;
        int holes = 0;
        bool solid = true;
        bool boxed = false;
    };
    Ink inkOf(const QImage &grey, const QRect &line) const;

    // The side of the square tiles the structure is measured in.
    static constexpr int tileSide = TextStructureRules::tileSide;

private:
    struct TileLevels
    {
        int background = 255;
        bool textLike = false;
        // No pixel far from the background.
        bool blank = true;
        // Another level, far from the background, that holds nearly as much of the tile (a stroke of a large bold
        // glyph, the side of a panel); -1 for none.
        int rival = -1;
        // How much of the tile the background holds, in hundredths.
        int share = 100;
    };

    // A tile that holds two backgrounds, one on either side of an edge across it.
    struct Split
    {
        enum Kind : uchar { None, Vertical, Horizontal };
        Kind kind = None;
        // The last column (row) of the tile on the first background and the first on the second; between them, the
        // edge.
        uchar lastBefore = 0;
        uchar firstAfter = 0;
        uchar before = 0;
        uchar after = 0;
    };

    // The background level behind a pixel: its tile's, or, in a split tile, that of its side of the edge.
    int backgroundAt(int x, int y) const
    {
        const std::size_t tile = tileIndex(x, y);
        const Split &split = m_split[tile];
        if (split.kind == Split::None)
            return m_background[tile];
        const int offset = (split.kind == Split::Vertical ? x : y) % tileSide;
        return offset <= split.lastBefore ? split.before
            : offset >= split.firstAfter  ? split.after
                                          : m_background[tile];
    }
    // Whether a pixel lies on an edge that crosses its tile (crossingEdges()), or between the two backgrounds of a
    // split tile.
    bool onEdge(int x, int y) const
    {
        const std::size_t tile = tileIndex(x, y);
        return ((m_edgeRows[tile] >> (y % tileSide)) & 1) || ((m_edgeColumns[tile] >> (x % tileSide)) & 1)
            || onFrameSide(x, y);
    }
    // Whether a pixel lies on the side of a frame (crossingEdges()).
    bool onFrameSide(int x, int y) const { return !m_frameSides.empty() && m_frameSides[std::size_t(y) * m_width + x]; }

    static TileLevels measure(const QImage &grey, const QRect &tile, std::optional<int> background = std::nullopt);
    static void eraseEdges(QImage &grey, const QRect &tile, int background);
    static QRect withinSideStrips(const QImage &grey, const QRect &tile, int level);
    int flowsOn(
        const QImage &grey, int column, int row, int level, const std::vector<uchar> &share, const QRect &within) const;
    bool escapes(const QImage &grey, int column, int row, int level, const std::vector<uchar> &share,
        const std::function<bool(std::size_t)> *witness) const;
    void findSplit(const QImage &grey, int column, int row);
    void markFrameSides(const QList<QLine> &sides);
    // The rows and the columns of a tile that an edge crosses, one bit for each.
    struct Crossing
    {
        quint16 rows = 0;
        quint16 columns = 0;
        // A row or column of ink all across that is no edge, but no longer than a stroke (of a large glyph, an icon,
        // a checkbox, a cursor block).
        bool stroked = false;
        // The sides of frames that reach into the tile, each from its first pixel to its last.
        QList<QLine> sides;
        bool any() const { return rows != 0 || columns != 0; }
    };
    Crossing crossingEdges(const QImage &grey, const QRect &tile) const;

    QRect tileRect(int column, int row) const;
    bool backgroundBorderAt(int column, int row) const;
    std::size_t tileIndex(int x, int y) const { return std::size_t(y / tileSide) * m_columns + x / tileSide; }
    void dropCornerSpecks(const QImage &grey, const QRect &area, std::vector<bool> &ink) const;
    void cutIntoLines(const QImage &grey, const std::vector<bool> &ink, const QRect &area, const QRect &part,
        int lineHeight, QList<QRect> &lines) const;

    int m_width;
    int m_height;
    int m_columns;
    int m_rows;
    std::vector<uchar> m_background;
    std::vector<bool> m_kept;
    std::vector<bool> m_blank;
    std::vector<Split> m_split;
    // The rows and columns of each tile that a short edge crosses (or that lie between the backgrounds of a split
    // tile).
    std::vector<quint16> m_edgeRows;
    std::vector<quint16> m_edgeColumns;
    // The pixels of the sides of frames, by their place in the image; empty where there are none.
    std::vector<bool> m_frameSides;
    // Tiles crossed by a stroke (Crossing::stroked).
    std::vector<bool> m_stroked;
    bool m_any = false;
    bool m_stopped = false;
    std::function<bool()> m_stopping;
};
