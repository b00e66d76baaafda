#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include <functional>
#include <vector>

// Where an 8-bit grey image holds text-like structure: square tiles with a mostly flat background and some pixels
// far from it, as glyphs on a window or a page give. Smooth photos, gradients and fine grain have none; the text
// recogniser spends most of its time on such parts, reading nothing or noise there.
class TextStructure
{
public:
    // Long edges that cross tiles (see crossedByEdge) are erased from `grey` on the way. `stopping` is asked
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

    // Whether the text of `area` lies on one plain background, as on a page, a terminal or an editor: the
    // background of its text tiles changes only gently from tile to tile (a gradient, not a panel, a highlighted
    // row or a picture), and no edge crosses them (a frame, a button; also the stems of glyphs taller than a tile,
    // in text above about 20 pixels). Asked of a line and the tiles around it: whether it stands on a plain
    // background of its own.
    bool isPlain(const QRect &area) const;

    // The text lines of `area` of the flattened image, each the bounding box of its glyphs, each glyph told from
    // the background of its own place (and none in tiles that a short edge crosses, see edgedTiles()): bands of rows
    // with glyphs between rows without any, cut further where a wide gap without glyphs divides a band (columns, a
    // label beside a value, text beside a picture), and so on until nothing divides. Top to bottom, and left to right
    // within a band. Nothing once `stopping` answers true.
    QList<QRect> textLines(const QImage &grey, const QRect &area) const;

    // The line `line` (one of textLines()) of the flattened image alone, on its background: `padding` pixels of
    // background on every side, and nothing of its neighbours.
    QImage lineImage(const QImage &grey, const QRect &line, int padding) const;

    // The tiles of `area` with text that a short edge crosses (a highlighted row, a button, the stems of large
    // glyphs, the side of a picture): their lines are not found here, and they are left to the engine.
    QList<QRect> edgedTiles(const QRect &area) const;

    // `area` of the flattened image with the `leftOut` lines laid flat in their background, each pixel as far from
    // white as it is from the background of its place: glyphs dark on white, whether they stood dark on a page or
    // light on a highlighted row, a tool bar or a terminal beside it.
    QImage areaImage(const QImage &grey, const QRect &area, const QList<QRect> &leftOut) const;

    // Whether the glyphs of `line` (one of textLines()) are lighter than the background around them, as on a dark
    // terminal. Told against the background of each glyph's own place, not the line's most common grey: without
    // anti-aliasing a glyph is one shade, and on a gradient it outnumbers every single shade of the background.
    bool hasLightText(const QImage &grey, const QRect &line) const;

    // The side of the square tiles the structure is measured in.
    static constexpr int tileSide = 16;

private:
    // Grey levels on either side of the background's that still count as background (noise, grain).
    static constexpr int backgroundSpread = 12;
    // How far from the background a pixel of a glyph is at least, and how many of them a tile with text has.
    static constexpr int inkContrast = 48;
    static constexpr int minimumInk = 4;
    // An edge at least this many tiles long is no part of text.
    static constexpr int longEdgeTiles = 32;
    // How far around a line's glyphs the faint edges of their strokes reach.
    static constexpr int glyphEdge = 2;
    // The thickest stroke of a sign that stands alone, as the bars of an equals sign.
    static constexpr int thinStroke = 3;
    // The largest step of the background between neighbouring tiles of a plain area.
    static constexpr int plainStep = 8;

    struct TileLevels
    {
        int background = 255;
        bool textLike = false;
        // No pixel far from the background.
        bool blank = true;
    };

    static TileLevels measure(const QImage &grey, const QRect &tile);
    static void eraseEdges(QImage &grey, const QRect &tile, int background);
    static bool crossedByEdge(const QImage &grey, const QRect &tile, int background);

    QRect tileRect(int column, int row) const;
    std::size_t tileIndex(int x, int y) const { return std::size_t(y / tileSide) * m_columns + x / tileSide; }
    void cutIntoLines(
        const std::vector<bool> &ink, const QRect &area, const QRect &part, int lineHeight, QList<QRect> &lines) const;

    int m_width;
    int m_height;
    int m_columns;
    int m_rows;
    std::vector<uchar> m_background;
    std::vector<bool> m_kept;
    std::vector<bool> m_blank;
    // Tiles with text that a short edge crosses.
    std::vector<bool> m_edged;
    bool m_any = false;
    bool m_stopped = false;
    std::function<bool()> m_stopping;
};
