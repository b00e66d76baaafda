#pragma once

#include <QSize>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// The rules by which TextStructure tells text from what lies around it, each with the thresholds it weighs, as pure
// functions of what was measured: which tile looks like text, which background a tile takes, where a tile splits
// between two backgrounds, which run of ink is an edge and which the side of a frame, where the background steps,
// which bands of rows join, which gap divides a line, which first runs of a line are icons and which piece keeps its
// line's height. TextStructure measures the picture and asks them.
namespace TextStructureRules {

// The side of the square tiles the structure is measured in.
constexpr int tileSide = 16;
// Grey levels on either side of the background's that still count as background (noise, grain).
constexpr int backgroundSpread = 12;
// How far from the background a pixel of a glyph is at least, and how many of them a tile with text has.
constexpr int inkContrast = 48;
constexpr int minimumInk = 4;
// The share of a tile, in fifths, that its background holds at least where the tile looks like text.
constexpr int textBackgroundFifths = 2;
// A level far from the background is the tile's rival where it holds this many 32nds of the tile at least.
constexpr int rivalThirtySeconds = 1;
// An edge at least this many tiles long is no part of text.
constexpr int longEdgeTiles = 32;
// How far around a line's glyphs the faint edges of their strokes reach.
constexpr int glyphEdge = 2;
// The shortest side of a frame, how thin it is, and how far its corner reaches.
constexpr int shortestFrameSide = 12;
constexpr int thinFrame = 2;
constexpr int cornerReach = 5;
// The longest run of ink that is a glyph's stroke (the stem of a large letter, a bracket, a cursor block) whatever its
// thickness; a longer one is an edge (a rule, a frame, a panel's side).
constexpr int longestStroke = 2 * tileSide;
// The longest stem of a large letter (a slide's title), which is thicker than any frame or rule, at least
// `shortestStemProportion` times as long as it is thick (not a block of a fill) and at most `longestStemProportion`
// times (not a scroll bar).
constexpr int longestStem = 4 * tileSide;
constexpr int thinnestStem = thinFrame + 1;
constexpr int shortestStemProportion = 3;
constexpr int longestStemProportion = 12;
constexpr int stemContrast = 3 * inkContrast;
// The thickest stroke of a sign that stands alone, as the bars of an equals sign.
constexpr int thinStroke = 3;
// The share of its tile, in hundredths, that a background must hold to bear witness for its neighbours'.
constexpr int clearShare = 60;
// The largest step of the background between neighbouring tiles of a plain area.
constexpr int plainStep = 8;
// The fewest pairs of background pixels across a border between tiles that tell whether the background steps there.
constexpr std::size_t fewestStepWitnesses = 2;
// The fewest leading runs of a line that may be icons, and the narrowest gap that sets an icon apart.
constexpr int mostLeadingIcons = 4;
constexpr int narrowestIconGap = 4;
// The narrowest gap that divides the pieces of a line, whatever its height.
constexpr int narrowestDividingGap = 8;

// The upper of the middle values of `values` (the middle one where their number is odd); 0 for none.
int upperMedian(std::vector<int> values);

// Whether a tile looks like text: its background (`backgroundPixels` of its `area`) holds two fifths of it at least,
// and `inkPixels` lie far from it, a few at least.
bool looksTextLike(int backgroundPixels, int area, int inkPixels);

// Whether a level far from the background, `rivalPixels` of the tile's `area` near it, is a rival to its background
// (a stroke of a large bold glyph, the side of a panel).
bool isRival(int rivalPixels, int area);

// The background a tile whose strokes fill all but a closed counter (the top of a bold A) takes from the four tiles
// beside it: theirs where they agree within the background's spread and it is far from the tile's own level `own`;
// nothing otherwise.
std::optional<int> backgroundAround(int own, const std::array<int, 4> &around);

// How near to one of two backgrounds a pixel of a split tile is to count as on it: a third of the difference where the
// backgrounds differ only gently (a gutter beside an editor's page), as near as ink is far otherwise.
int splitNearness(int before, int after);

// How many pixels of one line (a column or a row) of a tile lie near the background before an edge and how many
// near the one after it.
struct SplitLine
{
    int nearBefore = 0;
    int nearAfter = 0;
};

// Where a tile whose lines are `lines` (each `across` pixels long) splits between the background before it and the one
// after it: the last line on the first background and the first line on the second, the lines between them the edge.
// A line counts on a background where more than half of its pixels are near it and fewer than a quarter near the other
// (a glyph across it holds both); the lines on the first come before those on the second. Backgrounds that differ only
// gently (`gentle`) meet at a sharp border, two pixels apart at most; a gradient passes from one to the other over the
// whole tile and splits nothing.
std::optional<std::pair<int, int>> splitBetween(const std::vector<SplitLine> &lines, int across, bool gentle);

// Whether a run of ink `length` pixels long, `thickness` pixels across at its middle and `contrast` from its background
// there, is an edge (a rule, a frame, a panel's side, a scroll bar) rather than a glyph's stroke: longer than a stroke,
// unless it is the stem of a large letter (a slide's title, a heading): as thick as such a stem is against its length,
// and as far from its page as text is, where the sides of frames and panels and the thumbs of scroll bars are shades.
bool isEdgeRun(int length, int thickness, int contrast);

// Whether a run of ink `length` pixels long, `thick` of whose pixels (its two ends aside) lie on runs across it
// thicker than a frame, is too thick to be the side of a frame. Thin for three quarters of its length at least.
bool tooThickForFrameSide(int length, int thick);

// How the side of a frame meets an edge of its own colour at one of its ends.
enum class Meeting { None, Corner, Rule };

// The meeting of a side's end with a run across it, `aside` pixels to one side of the side's line, that goes on
// `back` pixels to the one side and `on` to the other: a corner where the run goes on to one side only, else a rule
// that the side stands on or crosses (a divider between two boxes) or a stroke.
Meeting meetingAt(int aside, int back, int on);

// Whether a thin run with the meetings `before` and `after` at its ends is the side of a frame: a corner at one end at
// least, or a rule at both (a divider between two boxes).
bool isFrameSide(Meeting before, Meeting after);

// Whether a piece of a line `size` is narrow: a few signs' width, which a stroke as tall as a tile makes an icon or a
// check box as often as a glyph.
bool isNarrowPiece(QSize size);

// Whether the background steps at the border between two tiles of a line whose levels are `level` and `next`: where
// the levels differ more than gently, the pairs of background pixels nearest to the border on either side
// (`pixelDifferences`, how much each pair differs) tell a gradient that goes on across it from a step, by their
// median; where too few pairs tell, it steps.
bool backgroundSteps(int level, int next, std::vector<int> pixelDifferences);

// Whether a band of rows `aboveHeight` tall joins the band `bodyHeight` tall `gap` rows below it: marks above the body
// of a line (the dots of i and j, accents over capitals), thin, close above a body no taller than two lines, or the
// strokes of a sign standing alone (an equals sign), thin bands close together. `lineHeight` is the usual height of the
// bands around, once known (0 before), `usualBand` that of the bands of the part being cut.
bool joinsBandBelow(int aboveHeight, int bodyHeight, int gap, int lineHeight, int usualBand);

// The widest space between words of a band `bandHeight` tall: a wider gap divides its pieces (columns, a label beside
// a value, text beside a picture). A band much taller than the lines around it (`lineHeight`, 0 when not known) holds
// several, and the gap is measured against a line.
int widestSpace(int bandHeight, int lineHeight);

// One run of columns with ink at the start of a piece of a line: its first and last columns, its ink's top and bottom
// rows, how many pixels of ink it holds, and how many of them lie along each side of its box (its first and last
// columns, its top and bottom rows).
struct InkRun
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int ink = 0;
    int leftSide = 0;
    int rightSide = 0;
    int topSide = 0;
    int bottomSide = 0;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The share of each side of a box, in quarters, that its outline covers at least: the rest are its rounded corners.
constexpr int boxSideQuarters = 3;

// Whether a run is outlined as a box is (a check box, ticked or not, hollow or filled): ink along each of its four
// sides, all but the corners. No letter is closed by four straight sides.
bool isBox(const InkRun &run);

// Whether a leading run of a line has the shape of an icon beside the rest of the line's ink (its rows `restTop` to
// `restBottom`): about as wide as it is tall, and either reaching above and below the rest, taller by a seventh or
// more (a file's icon, a check box), or a box nearly as tall as the rest at least (a check box beside its label), or a
// small mark (half as tall as the rest, wider than tall, its ink filling half of its box: a drop-down arrow).
bool hasIconShape(const InkRun &run, int restTop, int restBottom);

// How a leading run with an icon's shape, `height` tall, stands apart from what follows it, `gap` columns further.
enum class IconGap {
    // Too close: a part of the label.
    Joined,
    // Apart only where it is of another colour than the rest (an icon beside a label, not a capital before small
    // letters).
    ByColour,
    // Apart by a third of its height.
    Apart,
};
IconGap iconGap(int height, int gap);

// The widest text cursor, in columns.
constexpr int widestCursor = 2;
// How far a text cursor's bar reaches above and below the rest of its line's ink at least, in rows.
constexpr int cursorReach = 1;

// Whether the first columns of a piece, `bar` (its rows with ink counted in `ink`), are an editor's text cursor before
// the rest of the piece's ink (its rows `restTop` to `restBottom`), `gap` columns further: a solid bar no wider than
// a cursor, reaching above and below the rest (past its tallest letters and its deepest descenders), and touching the
// first letter or a column from it. A first l or I stands on the line's baseline, and a bar or a bracket keeps a space
// of its own before the next sign.
bool isTextCursor(const InkRun &bar, int gap, int restTop, int restBottom);

// Whether the ink of two parts of a line, usually `distance` and `otherDistance` from their background, is of two
// colours.
bool ofOtherColours(int distance, int otherDistance);

// Whether the first run of a piece stands far apart from the rest, `gap` columns before it: about as wide as it is
// tall, and apart by half as much again as the rest (`restHeight`) is tall, the gap that divides pieces measured
// against the label rather than the icon that makes the band tall.
bool standsFarApart(const InkRun &first, int gap, int restHeight);

// Whether a piece (`piece`, of a band `bandHeight` tall among lines `lineHeight` tall, 0 when not known) whose own ink
// spans `ownHeight` rows is a line as it is, with no further cutting: a sign or two standing apart in a line (a brace,
// an equals sign) whose own rows fill half of the band at least, in a band no taller than two lines. A word whose own
// rows fill less (beside a frame's piece or a scroll bar that makes the band tall) is cut further.
bool isLineAsItIs(int ownHeight, QSize piece, int bandHeight, int lineHeight);

// Whether such a piece, whose own ink spans `ownHeight` of the band's `bandHeight` rows, is a line on its own rows
// rather than on the band's: where they are fewer than four fifths of the band's (a line number beside a line with
// tall letters and descenders). A pixel or two less changes nothing for a reader.
bool isCutToItsOwnRows(int ownHeight, int bandHeight);

} // namespace TextStructureRules
