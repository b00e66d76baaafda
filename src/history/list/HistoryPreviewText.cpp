#include "HistoryPreviewText.h"

#include "TextUtilities.h"
#include "TransformSupport.h"

#include <algorithm>

namespace {

constexpr char16_t middleDot = u'\u00B7';
constexpr char16_t rightwardsArrow = u'\u2192';
const QString lineSeparator = QStringLiteral(" \u23CE ");

// Whether the line holds a character outside space, tab and the other space separators.
bool hasVisibleCharacter(QStringView line)
{
    // Every white-space character lies in the Basic Multilingual Plane, and a surrogate is never one of them.
    for (const QChar c : line) {
        if (!TextUtilities::isWhitespace(c.unicode()))
            return true;
    }
    return false;
}

void appendLine(QString &result, QStringView line)
{
    if (hasVisibleCharacter(line))
        result += visibleWhitespaceLine(line);
}

} // namespace

qsizetype endOfCharacters(QStringView text, qsizetype count)
{
    if (count <= 0)
        return 0;
    if (text.size() < count) // a character takes at least one code unit
        return -1;
    TransformSupport::GraphemeCursor cursor(text);
    qsizetype position = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (position >= text.size())
            return -1;
        position = cursor.nextBoundary(position);
    }
    return position;
}

qsizetype characterEndAtOrAfter(QStringView text, qsizetype position)
{
    if (position <= 0)
        return 0;
    if (position >= text.size())
        return text.size();
    TransformSupport::GraphemeCursor cursor(text);
    qsizetype end = 0;
    while (end < position)
        end = cursor.nextBoundary(end);
    return end;
}

namespace {

// Whether the code point is shown as a picture without a selector (Unicode's Emoji_Presentation): the pictographs
// beyond the Basic Multilingual Plane (taken whole: a symbol among them that the emoji font lacks falls back to
// another font), and these of it.
bool isPictureByDefault(char32_t c)
{
    if (c >= 0x1F000)
        return c <= 0x1FAFF;
    static constexpr char32_t ranges[][2] = {{0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
        {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
        {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA},
        {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B},
        {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
        {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}};
    for (const auto &[first, last] : ranges) {
        if (c >= first && c <= last)
            return true;
    }
    return false;
}

bool isEmojiCharacter(QStringView character)
{
    bool first = true;
    for (const char32_t c : character.toUcs4()) {
        // The presentation selector, the keycap, the joiner, skin tones and the letters of flags.
        if (c == 0xFE0F || c == 0x20E3 || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF)
            || (c >= 0x1F1E6 && c <= 0x1F1FF))
            return true;
        if (first && isPictureByDefault(c))
            return true;
        first = false;
    }
    return false;
}

} // namespace

QList<std::pair<qsizetype, qsizetype>> emojiCharacters(QStringView text)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    // Every emoji holds a code point from U+203C on: a text without one is passed over at once.
    const bool mayHaveEmoji = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x203C; });
    if (!mayHaveEmoji)
        return found;
    TransformSupport::GraphemeCursor cursor(text);
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = cursor.nextBoundary(start);
        const QStringView character = text.sliced(start, end - start);
        const bool candidate
            = std::any_of(character.cbegin(), character.cend(), [](QChar c) { return c.unicode() >= 0x203C; });
        if (candidate && isEmojiCharacter(character)) {
            if (!found.isEmpty() && found.last().first + found.last().second == start)
                found.last().second += end - start; // neighbours are one run
            else
                found.append({start, end - start});
        }
        start = end;
    }
    return found;
}

QString truncatedPreviewText(const QString &text, std::optional<int> limit)
{
    if (!limit || *limit < 1 || text.size() <= *limit)
        return text;
    const qsizetype end = endOfCharacters(text, *limit);
    if (end < 0 || end >= text.size())
        return text;
    return text.left(end) + QStringLiteral("...");
}

QString visibleWhitespaceLine(QStringView line)
{
    QString result;
    result.reserve(line.size());
    qsizetype i = 0;
    for (; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u' ')
            result += middleDot;
        else if (c == u'\t')
            result += rightwardsArrow;
        else
            break;
    }
    for (; i < line.size(); ++i) {
        const QChar c = line.at(i);
        result += c == u'\t' ? QChar(rightwardsArrow) : c;
    }
    return result;
}

QString historyPreviewText(const QString &text, std::optional<int> limit)
{
    const QString truncated = truncatedPreviewText(text, limit);
    const QStringView view(truncated);
    QString result;
    result.reserve(truncated.size() + 16);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        const char16_t c = view.at(i).unicode();
        if (!TextUtilities::isNewline(c))
            continue;
        appendLine(result, view.mid(lineStart, i - lineStart));
        result += lineSeparator;
        if (c == u'\r' && i + 1 < view.size() && view.at(i + 1) == u'\n')
            ++i;
        lineStart = i + 1;
    }
    appendLine(result, view.mid(lineStart));
    return result;
}
