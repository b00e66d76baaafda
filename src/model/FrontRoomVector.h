#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

// The room kept ahead of a list of `count` elements that captures put first: a sixteenth more, so that copying all of
// them again is paid for by as many captures.
constexpr size_t roomAheadFor(size_t count)
{
    return count / 16 + 16;
}

// Elements in order, kept with room ahead of the first. One put in the front half moves the elements before it
// towards that room, so that putting one first into a long list (a capture into a long history) moves none of the
// others; one taken out moves the shorter side too.
template<typename T> class FrontRoomVector
{
public:
    size_t size() const { return m_elements.size() - m_first; }
    bool empty() const { return size() == 0; }
    const T &operator[](size_t index) const { return m_elements[m_first + index]; }
    T &operator[](size_t index) { return m_elements[m_first + index]; }
    const T *begin() const { return m_elements.data() + m_first; }
    const T *end() const { return m_elements.data() + m_elements.size(); }
    T *begin() { return m_elements.data() + m_first; }
    T *end() { return m_elements.data() + m_elements.size(); }
    std::span<const T> view() const { return {begin(), size()}; }

    void reserve(size_t count) { m_elements.reserve(m_first + count); }
    // For a vector about to be filled with `count` elements from the back: with the room ahead in place, the first
    // element put first does not copy them all.
    void reserveWithRoomAhead(size_t count)
    {
        if (!empty())
            return;
        const size_t room = roomAheadFor(count);
        m_elements.clear();
        m_elements.reserve(room + count);
        m_elements.resize(room);
        m_first = room;
    }
    void push_back(const T &element) { m_elements.push_back(element); }
    // Keeps the first `count` (no more than there are).
    void truncate(size_t count) { m_elements.resize(m_first + std::min(count, size())); }

    void insert(size_t index, const T &element)
    {
        if (index > size() / 2) {
            m_elements.insert(m_elements.begin() + std::ptrdiff_t(m_first + index), element);
            return;
        }
        if (m_first == 0)
            makeRoomAhead();
        const auto first = m_elements.begin() + std::ptrdiff_t(m_first);
        std::move(first, first + std::ptrdiff_t(index), first - 1);
        --m_first;
        m_elements[m_first + index] = element;
    }
    void erase(size_t index)
    {
        const auto first = m_elements.begin() + std::ptrdiff_t(m_first);
        if (index > size() / 2) {
            m_elements.erase(first + std::ptrdiff_t(index));
            return;
        }
        std::move_backward(first, first + std::ptrdiff_t(index), first + std::ptrdiff_t(index) + 1);
        ++m_first;
    }

private:
    void makeRoomAhead()
    {
        const size_t room = roomAheadFor(size());
        std::vector<T> grown;
        grown.reserve(room + size());
        grown.resize(room);
        grown.insert(grown.end(), m_elements.cbegin() + std::ptrdiff_t(m_first), m_elements.cend());
        m_elements = std::move(grown);
        m_first = room;
    }

    std::vector<T> m_elements;
    size_t m_first = 0; // the elements before it are room
};
