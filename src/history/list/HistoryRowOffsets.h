#pragma once

#include <cstddef>
#include <vector>

// The heights of a list's rows and where each row starts, kept so that a row's top, the row at a height and a
// changed height each cost a few steps (a binary indexed tree over the heights), and putting rows in or taking them
// out one pass of plain arithmetic. Heights are whole pixels; a row's top is the sum of the heights above it.
class HistoryRowOffsets
{
public:
    int count() const { return int(m_heights.size()); }
    int height(int row) const { return m_heights[std::size_t(row)]; }
    // The sum of the heights of the rows above the row; the total for row == count().
    int top(int row) const;
    int total() const
    {
        ensureTree();
        return m_total;
    }
    // The row that covers the height y in the list (0 <= y < total()); the first row above 0, the last at or below
    // the total, -1 when there are no rows.
    int rowAt(int y) const;

    // Rows of these heights, replacing all.
    void assign(std::vector<int> heights);
    void setHeight(int row, int height);
    // Puts `count` rows of the height in before the row. Rows put in or taken out are summed again at the next
    // question, once for several changes.
    void insert(int row, int count, int height);
    // Takes out `count` rows from the row on; taking out the last rows costs a few steps.
    void remove(int row, int count);
    // The heap the offsets hold, in bytes.
    std::size_t bytes() const { return (m_heights.capacity() + m_tree.capacity()) * sizeof(int); }

private:
    void rebuildTree() const;
    void updateHighestStep() const;
    void ensureTree() const
    {
        if (!m_treeIsCurrent)
            rebuildTree();
    }

    std::vector<int> m_heights;
    mutable std::vector<int> m_tree; // 1-based: m_tree[i] sums the heights of rows i - lowbit(i) to i - 1
    mutable int m_total = 0;
    mutable int m_highestStep = 0; // the largest power of two not above count()
    mutable bool m_treeIsCurrent = true;
};
