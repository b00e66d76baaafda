#include "HistoryRowOffsets.h"

#include <algorithm>

int HistoryRowOffsets::top(int row) const
{
    ensureTree();
    if (row >= count())
        return m_total;
    int sum = 0;
    for (int i = row; i > 0; i &= i - 1)
        sum += m_tree[size_t(i)];
    return sum;
}

int HistoryRowOffsets::rowAt(int y) const
{
    if (m_heights.empty())
        return -1;
    ensureTree();
    if (y < 0)
        return 0;
    if (y >= m_total)
        return count() - 1;
    // The number of rows that end at or above y: the largest prefix whose sum is at most y.
    int position = 0;
    int remaining = y;
    for (int step = m_highestStep; step > 0; step >>= 1) {
        const int next = position + step;
        if (next <= count() && m_tree[size_t(next)] <= remaining) {
            position = next;
            remaining -= m_tree[size_t(next)];
        }
    }
    return std::min(position, count() - 1);
}

void HistoryRowOffsets::assign(std::vector<int> heights)
{
    m_heights = std::move(heights);
    rebuildTree();
}

void HistoryRowOffsets::setHeight(int row, int height)
{
    const int delta = height - m_heights[size_t(row)];
    if (delta == 0)
        return;
    m_heights[size_t(row)] = height;
    if (!m_treeIsCurrent)
        return;
    m_total += delta;
    for (size_t i = size_t(row) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

void HistoryRowOffsets::insert(int row, int count, int height)
{
    m_heights.insert(m_heights.begin() + row, size_t(count), height);
    m_treeIsCurrent = false;
}

void HistoryRowOffsets::remove(int row, int count)
{
    m_heights.erase(m_heights.begin() + row, m_heights.begin() + row + count);
    // The last rows taken out (the oldest item's, when a copy fills the history) leave the sums of the rows above
    // as they are: the tree is cut short, not summed again.
    if (!m_treeIsCurrent || size_t(row) != m_heights.size()) {
        m_treeIsCurrent = false;
        return;
    }
    m_tree.resize(m_heights.size() + 1);
    m_total = 0;
    for (size_t i = m_heights.size(); i > 0; i &= i - 1)
        m_total += m_tree[i];
    updateHighestStep();
}

void HistoryRowOffsets::rebuildTree() const
{
    m_treeIsCurrent = true;
    // In one pass: each node adds itself to its parent once it is complete.
    const size_t n = m_heights.size();
    m_tree.assign(n + 1, 0);
    m_total = 0;
    for (size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_heights[i - 1];
        m_total += m_heights[i - 1];
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
    updateHighestStep();
}

void HistoryRowOffsets::updateHighestStep() const
{
    const int n = count();
    m_highestStep = n == 0 ? 0 : 1;
    while (m_highestStep > 0 && m_highestStep * 2 <= n)
        m_highestStep *= 2;
}
