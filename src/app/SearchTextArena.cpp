#include "SearchTextArena.h"

#include <algorithm>

void SearchTextArena::expect(qsizetype bytes)
{
    m_expected = bytes;
}

void *SearchTextArena::allocate(qsizetype bytes, qsizetype alignment)
{
    if (bytes == 0) {
        static const char16_t none = 0;
        return m_next ? static_cast<void *>(m_next) : const_cast<char16_t *>(&none);
    }
    const qsizetype padding = qsizetype(quintptr(m_next) % quintptr(alignment));
    if (m_next && bytes + padding <= m_free) {
        void *at = m_next + padding;
        m_next += padding + bytes;
        m_free -= padding + bytes;
        m_used += padding + bytes;
        m_expected = std::max<qsizetype>(0, m_expected - bytes);
        return at;
    }
    // A new block: what is expected still, or this text alone when it is larger. The rest of the last block stays
    // unused; it is small beside a block.
    const qsizetype size = std::max(bytes, std::clamp(m_expected, smallestBlock, largestBlock));
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(size)));
    m_capacity += size;
    m_next = m_blocks.back().get() + bytes; // new[] is aligned for any unit
    m_free = size - bytes;
    m_used += bytes;
    m_expected = std::max<qsizetype>(0, m_expected - bytes);
    return m_blocks.back().get();
}
