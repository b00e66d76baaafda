#include "HistoryRowHeightList.h"

#include <cmath>
#include <cstring>

namespace {

bool sameInputs(const HistoryRowHeightInputs &a, const HistoryRowHeightInputs &b)
{
    return std::memcmp(&a.content, &b.content, sizeof(a.content)) == 0 && a.inner == b.inner && a.outer == b.outer
        && a.shape == b.shape && a.lineCount == b.lineCount && a.awaitsPicture == b.awaitsPicture
        && a.isGuess == b.isGuess;
}

HistoryRowHeightInputs fixedInputs(float height, bool isGuess)
{
    HistoryRowHeightInputs inputs;
    inputs.shape = HistoryRowHeightInputs::Shape::fixed;
    inputs.inner = height;
    inputs.isGuess = isGuess;
    return inputs;
}

} // namespace

HistoryRowHeight HistoryRowHeightList::at(qsizetype row) const
{
    const Row &held = m_rows[size_t(row)];
    HistoryRowHeight height;
    height.atTableWidth = held.atTableWidth;
    if (held.word & fixedFlag) {
        height.inputs = fixedInputs(float(held.word & fixedHeightMask) / 64, held.word & fixedGuessFlag);
    } else if (held.word == guessedText) {
        height.inputs.shape = HistoryRowHeightInputs::Shape::text;
        height.inputs.isGuess = true;
    } else if (held.word >= firstKept) {
        height.inputs = m_inputs[held.word - firstKept];
    }
    return height;
}

quint32 HistoryRowHeightList::wordOf(const HistoryRowHeightInputs &inputs)
{
    if (!inputs.isMeasured())
        return unmeasured;
    if (isGuessedText(inputs))
        return guessedText;
    if (inputs.shape == HistoryRowHeightInputs::Shape::fixed) {
        const float sixtyFourths = inputs.inner * 64;
        if (sixtyFourths >= 0 && sixtyFourths <= float(fixedHeightMask) && std::floor(sixtyFourths) == sixtyFourths
            && sameInputs(inputs, fixedInputs(inputs.inner, inputs.isGuess)))
            return fixedFlag | (inputs.isGuess ? fixedGuessFlag : 0) | quint32(sixtyFourths);
    }
    quint32 index = 0;
    if (!m_freeInputs.empty()) {
        index = m_freeInputs.back();
        m_freeInputs.pop_back();
        m_inputs[index] = inputs;
    } else {
        index = quint32(m_inputs.size());
        m_inputs.push_back(inputs);
    }
    return index + firstKept;
}

quint32 HistoryRowHeightList::wordFrom(const HistoryRowHeightList &other, qsizetype otherRow)
{
    const quint32 word = other.m_rows[size_t(otherRow)].word;
    if ((word & fixedFlag) || word < firstKept)
        return word;
    return wordOf(other.m_inputs[word - firstKept]);
}

void HistoryRowHeightList::setFrom(qsizetype row, const HistoryRowHeightList &other, qsizetype otherRow)
{
    const quint32 word = wordFrom(other, otherRow);
    Row &held = m_rows[size_t(row)];
    release(held.word);
    held.word = word;
    held.atTableWidth = other.m_rows[size_t(otherRow)].atTableWidth;
}

void HistoryRowHeightList::appendFrom(const HistoryRowHeightList &other, qsizetype otherRow)
{
    m_rows.push_back(Row {other.m_rows[size_t(otherRow)].atTableWidth, wordFrom(other, otherRow)});
}

void HistoryRowHeightList::release(quint32 word)
{
    if (!(word & fixedFlag) && word >= firstKept)
        m_freeInputs.push_back(word - firstKept);
}

void HistoryRowHeightList::set(qsizetype row, const HistoryRowHeight &height)
{
    Row &held = m_rows[size_t(row)];
    release(held.word);
    held.word = wordOf(height.inputs);
    held.atTableWidth = height.atTableWidth;
}

void HistoryRowHeightList::append(const HistoryRowHeight &height)
{
    m_rows.push_back(Row {height.atTableWidth, wordOf(height.inputs)});
}

void HistoryRowHeightList::clear()
{
    m_rows = {};
    m_inputs = {};
    m_freeInputs = {};
}

void HistoryRowHeightList::resize(qsizetype count)
{
    for (size_t row = size_t(count); row < m_rows.size(); ++row)
        release(m_rows[row].word);
    m_rows.resize(size_t(count));
}

void HistoryRowHeightList::insert(qsizetype row, qsizetype count)
{
    m_rows.insert(m_rows.begin() + row, size_t(count), Row());
}

void HistoryRowHeightList::remove(qsizetype row, qsizetype count)
{
    for (qsizetype r = row; r < row + count; ++r)
        release(m_rows[size_t(r)].word);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
}

void HistoryRowHeightList::forgetAtTableWidth()
{
    for (Row &row : m_rows)
        row.atTableWidth = -1;
}

void HistoryRowHeightList::forgetAwaitingPictures()
{
    // Only rows whose inputs are kept apart can await a picture: thumbnails are measured otherwise.
    if (m_inputs.empty())
        return;
    for (Row &row : m_rows) {
        if (!(row.word & fixedFlag) && row.word >= firstKept && m_inputs[row.word - firstKept].awaitsPicture) {
            release(row.word);
            row = Row();
        }
    }
}
