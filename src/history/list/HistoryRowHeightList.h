#pragma once

#include "HistoryRowHeights.h"

#include <QtGlobal>

#include <vector>

// What a row knows of its height: the height at the table's width (-1 until asked), and what it depends on at any
// width (guessed while the row was not measured).
struct HistoryRowHeight
{
    HistoryRowHeightInputs inputs;
    float atTableWidth = -1; // exact, as the inputs' figures are
};

// The heights of a list's rows, one for each row of a long list, so held in eight bytes a row: the height at the
// table's width and a word that stands for what it depends on. Most rows of a long list are text rows whose lines
// were guessed from their characters, and these keep no inputs at all: a guess is made again from the item, as
// cheaply as it was made, when the width changes (HistoryRowHeights::guessedInputs; the row's inputs tell only that
// they are such a guess). A row as high at every width keeps its height in the word; the few rows measured otherwise
// keep their inputs apart.
class HistoryRowHeightList
{
public:
    HistoryRowHeightList() = default;
    // `count` rows not measured.
    explicit HistoryRowHeightList(qsizetype count) : m_rows(size_t(count)) { }

    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    HistoryRowHeight at(qsizetype row) const;
    float atTableWidth(qsizetype row) const { return m_rows[size_t(row)].atTableWidth; }
    // at(row).inputs.isMeasured(), read in place.
    bool isMeasured(qsizetype row) const { return m_rows[size_t(row)].word != unmeasured; }
    // at(row).inputs.isGuess, read in place.
    bool isGuess(qsizetype row) const
    {
        const quint32 word = m_rows[size_t(row)].word;
        if (word & fixedFlag)
            return word & fixedGuessFlag;
        return word == guessedText || (word >= firstKept && m_inputs[word - firstKept].isGuess);
    }
    void set(qsizetype row, const HistoryRowHeight &height);
    void append(const HistoryRowHeight &height);
    // The same as set(row, other.at(otherRow)) and append(other.at(otherRow)), without making the height of the
    // words that stand for it where they need no inputs kept apart (most rows of a long list).
    void setFrom(qsizetype row, const HistoryRowHeightList &other, qsizetype otherRow);
    void appendFrom(const HistoryRowHeightList &other, qsizetype otherRow);
    void reserve(qsizetype count) { m_rows.reserve(size_t(count)); }
    void clear();
    // Rows put in are not measured.
    void resize(qsizetype count);
    void insert(qsizetype row, qsizetype count);
    void remove(qsizetype row, qsizetype count);
    // Every row's height at the table's width is asked again; what the heights depend on stays.
    void forgetAtTableWidth();
    // The rows measured before their pictures' sizes were known are not measured.
    void forgetAwaitingPictures();

    // Whether inputs are a guess of a text row's lines, which the list does not keep: they must be guessed again.
    static bool isGuessedText(const HistoryRowHeightInputs &inputs)
    {
        return inputs.isGuess && inputs.shape == HistoryRowHeightInputs::Shape::text;
    }

private:
    // The word: none, a guessed text row, a row as high at every width (its height in 1/64 pixels), or the index of
    // its inputs in m_inputs.
    static constexpr quint32 unmeasured = 0;
    static constexpr quint32 guessedText = 1;
    static constexpr quint32 firstKept = 2;
    static constexpr quint32 fixedFlag = 0x80000000U;
    static constexpr quint32 fixedGuessFlag = 0x40000000U;
    static constexpr quint32 fixedHeightMask = 0x00FFFFFFU;
    struct Row
    {
        float atTableWidth = -1;
        quint32 word = unmeasured;
    };
    static_assert(sizeof(Row) == 8);

    quint32 wordOf(const HistoryRowHeightInputs &inputs);
    // The word of the other list's row in this list.
    quint32 wordFrom(const HistoryRowHeightList &other, qsizetype otherRow);
    void release(quint32 word);

    std::vector<Row> m_rows;
    std::vector<HistoryRowHeightInputs> m_inputs; // of the rows measured otherwise
    std::vector<quint32> m_freeInputs; // indexes in m_inputs no row uses
};
