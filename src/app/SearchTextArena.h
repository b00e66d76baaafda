#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

// Texts written one after another into a few large blocks, so that a pass over many of them reads memory in order
// instead of following one allocation per text. What is written stays where it is for the arena's life; a text
// no longer needed is left in place, and the owner moves the live ones into a new arena when enough are dead.
class SearchTextArena
{
public:
    // About this many bytes are to be written soon: the next block is made that large, within bounds, so that
    // a few texts do not take a large block and many do not take many small ones.
    void expect(qsizetype bytes);
    // Room for `bytes` at an address that is a multiple of `alignment` (1 or 2), good for the arena's life.
    void *allocate(qsizetype bytes, qsizetype alignment);
    // The bytes written so far, live or not, and those the blocks hold.
    qsizetype used() const { return m_used; }
    qsizetype capacity() const { return m_capacity; }

private:
    static constexpr qsizetype smallestBlock = 4 * 1024;
    static constexpr qsizetype largestBlock = 4 * 1024 * 1024;

    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_next = nullptr; // the free room of the last block
    qsizetype m_free = 0;
    qsizetype m_expected = 0;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
};
