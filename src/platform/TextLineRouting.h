#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

// Which reader reads each piece of a region with text, decided from the lines found in it and what is known of the
// background around them: a line on a plain background of its own alone (the model's network run here, or the
// engine in its single-line mode), lines that touch one another (a band) as one block, and everything else (text on a
// picture, across an edge or a change of background) with its close neighbours by the engine's own layout analysis,
// in parts. Only what looks like a picture by its content (a photo, a QR code) and an editor's text cursor are left
// unread; nothing else with ink is dropped.
namespace TextLineRouting {

enum class Road {
    // The line alone, by the model's network run here.
    Network,
    // The line alone, by the engine in single-line mode.
    EngineLine,
    // Lines that touch one another, by the engine in single-block mode.
    EngineBlock,
};

// One line read alone (or a band of lines read as a block).
struct LineReading
{
    // The line's glyphs, as found.
    QRect line;
    // What is given to the reader: the line, or, for a sign standing alone (an equals sign, a dash), the line with
    // the blank space above and below it up to the usual height of a line, never reaching into another line.
    QRect place;
    Road road = Road::Network;

    bool operator==(const LineReading &) const = default;
};

// Lines and tiles read together by the engine's layout analysis.
struct PartReading
{
    QRect box;
    // The lines of the region read elsewhere that reach into the box: laid flat in it, so that nothing is read twice.
    QList<QRect> leftOut;

    bool operator==(const PartReading &) const = default;
};

struct RegionPlan
{
    QList<LineReading> lines;
    QList<PartReading> parts;
    // Pieces that look like pictures by their content: not read, and laid flat nowhere.
    QList<QRect> pictures;

    bool operator==(const RegionPlan &) const = default;
};

// What is known of a region: its box, its lines (TextStructure::textLines()), and whether a line stands on a plain
// background of its own (TextStructure::isPlain()) or a piece looks like a picture by its content
// (TextStructure::looksLikePicture()).
struct Region
{
    QRect area;
    QList<QRect> lines;
    std::function<bool(const QRect &)> isPlain;
    std::function<bool(const QRect &)> isPicture;
};

// The tallest part given to the engine's layout analysis at once: it cannot be stopped, and its time grows faster
// than the part's size.
constexpr int maximumPartHeight = 480;

// The usual height of a line among `heights` (of all the lines of a picture): their median, the lower of the two
// middle ones where their number is even, so that one tall block among few lines (a frame, a picture) does not pass
// for a line. 0 for none.
int usualHeight(QList<int> heights);

// The heights that tell the usual height of a line, of lines of these sizes: those of all but the specks (isSpeck())
// that are no shorter than the shortest line of text's shape, at least twice as wide as tall (a word, a sentence) and
// tall enough for letters.
// The small pieces of a picture beside the text (a program's logo) take no part; a figure or a sign as tall as the
// text does.
QList<int> heightsOfText(const QList<QSize> &sizes);

// Whether a line is lines that touch one another: taller than a line by well over half.
bool isBand(const QRect &line, int usualHeight);

// How each line of `region` is read; `networkRuns` says whether the model's network reads lines here.
RegionPlan plan(const Region &region, int usualHeight, bool networkRuns);

// Whether a picture whose lines have been read is to be read again whole by the engine, as it would read it: when
// what was read is far less than the lines found promise (`found` the lines of every region, `charactersRead` the
// characters read of them), as when a structure that is not text (a frame, a rule) has joined the text around it
// into one block that then went unread.
bool readsTooLittle(const QList<QRect> &found, int usualHeight, qsizetype charactersRead);

// What is known of a line read alone: what was read, and the shape of its ink, to tell a line of text from a piece of
// a frame, a bullet or an icon read as one.
struct ReadLine
{
    QString text;
    // How likely the reader found the least likely of the characters it read, from 0 to 1.
    float certainty = 1;
    // The bounding box of the line's ink, and the ink (TextStructure::inkOf()).
    QSize size;
    int inkPixels = 0;
    int inkPieces = 0;
    int holes = 0;
    bool solidInk = false;
    // The usual height of a line of the picture (usualHeight()).
    int usualHeight = 0;
    // Whether the ink is outlined as a box is, along all four sides (TextStructure::Ink::boxed).
    bool boxed = false;
};

// Whether a line is a text cursor cut from the line it stood in (TextStructure::textLines()): a bar no more than two
// pixels across, taller than a line by a fifth (from above its tallest letters to below its descenders), where a
// figure one or a letter l standing alone is no taller than a line. It is not read, and laid flat in the parts read
// around it.
bool isCursorBar(const QSize &size, int usualHeight);

// Whether a line is too thin or too small to hold a legible glyph: no more than two pixels across (a piece of a frame
// or a grid, a dash of a dashed rule, a text cursor) or five either way (a bullet, a dot). Such lines take no part in
// the usual height of a line.
bool isSpeck(const QSize &size);

// Whether a line read alone is noise rather than text: a speck (isSpeck()) or letters read from less than a legible
// glyph's height, signs alone that the reader was unsure of, a solid blot of ink
// (one piece without a hole, each row and column crossing it once) about as wide as it is tall and filling half of
// its box or more (a bullet, a drop-down arrow, a filled icon), a few signs read from a box about as wide as it is tall
// (a check box, ticked or not, beside its label), or a few letters the reader was unsure of, read from
// something half as tall again as a line (an icon of a tool bar). An equals sign, a brace, a figure, a capital or a
// word of two letters stays.
bool isNoise(const ReadLine &line);

} // namespace TextLineRouting
