#pragma once

#include <QUuid>
#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <vector>

// What the history list's rows read of an item: its id, whether it is a favourite and the moments of its day
// sections. Kept by the model beside its visible order, one after another, so that building the rows of a long
// history reads a few bytes an item in order instead of each item's record.
struct HistoryItemSummary
{
    // A moment that stands for an invalid date.
    static constexpr qint64 noDate = std::numeric_limits<qint64>::min();

    QUuid id;
    qint64 copiedAt = noDate; // milliseconds since 1970
    qint64 firstCopiedAt = noDate;
    bool isFavorite = false;
};

// The summaries of a visible order, in that order. One put in the front half moves the elements before it towards
// room kept ahead of the first, so that a capture into a long history (its summary goes first) moves none of the
// others; one taken out moves the shorter side too.
class HistoryItemSummaries
{
public:
    size_t size() const { return m_elements.size() - m_first; }
    bool empty() const { return size() == 0; }
    const HistoryItemSummary &operator[](size_t index) const { return m_elements[m_first + index]; }
    HistoryItemSummary &operator[](size_t index) { return m_elements[m_first + index]; }

    void reserve(size_t count) { m_elements.reserve(m_first + count); }
    void push_back(const HistoryItemSummary &summary) { m_elements.push_back(summary); }
    // Keeps the first `count` (no more than there are).
    void truncate(size_t count) { m_elements.resize(m_first + std::min(count, size())); }

    void insert(size_t index, const HistoryItemSummary &summary)
    {
        if (index > size() / 2) {
            m_elements.insert(m_elements.begin() + qsizetype(m_first + index), summary);
            return;
        }
        if (m_first == 0)
            makeRoomAhead();
        const auto first = m_elements.begin() + qsizetype(m_first);
        std::move(first, first + qsizetype(index), first - 1);
        --m_first;
        m_elements[m_first + index] = summary;
    }
    void erase(size_t index)
    {
        const auto first = m_elements.begin() + qsizetype(m_first);
        if (index > size() / 2) {
            m_elements.erase(first + qsizetype(index));
            return;
        }
        std::move_backward(first, first + qsizetype(index), first + qsizetype(index) + 1);
        ++m_first;
    }

private:
    // Room for a sixteenth more ahead of the first: copying all of them again is paid for by as many captures.
    void makeRoomAhead()
    {
        const size_t room = size() / 16 + 16;
        std::vector<HistoryItemSummary> grown;
        grown.reserve(room + size());
        grown.resize(room);
        grown.insert(grown.end(), m_elements.cbegin() + qsizetype(m_first), m_elements.cend());
        m_elements = std::move(grown);
        m_first = room;
    }

    std::vector<HistoryItemSummary> m_elements;
    size_t m_first = 0; // the elements before it are room
};
