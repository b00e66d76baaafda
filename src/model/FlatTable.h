#pragma once

#include <QtGlobal>

#include <bit>
#include <utility>
#include <vector>

// A hash table of small entries in two flat arrays, for indexes as long as a whole history: a node per entry would
// cost more than the entry. The table keeps no hash of its own: an entry may be no more than a number that names what
// it stands for, so every call that may move entries is given `hashOf(const Slot &)`, which works out an entry's
// 32-bit hash. A search names the entries it wants by a hash and `matches(const Slot &)`; several may share a hash. A
// byte per slot tells an empty slot, one taken out and seven bits of a used one's hash, so that probing passes over
// most entries of other hashes without reading them. Linear probing: a slot taken out keeps a mark that probing passes
// over, until the table grows or is cleared.
template<typename Slot> class FlatTable final
{
    struct NoMoves
    {
        void operator()(size_t, size_t) const { }
    };

public:
    qsizetype size() const { return m_used; }
    void clear()
    {
        m_slots = {};
        m_states = {};
        m_used = 0;
        m_marks = 0;
    }
    // Makes room for `count` entries at once.
    template<typename HashOf> void reserve(qsizetype count, const HashOf &hashOf)
    {
        if (capacityFor(count) > m_slots.size())
            rehash(capacityFor(count), hashOf, NoMoves());
    }

    // Gives whether the table was made again (it grew, or dropped the marks of entries taken out), which moves every
    // entry: `moved(from, to)` is told of each entry's old and new place.
    template<typename HashOf, typename Moved = NoMoves>
    bool insert(const Slot &slot, quint32 hash, const HashOf &hashOf, const Moved &moved = Moved())
    {
        bool grew = false;
        if ((m_used + m_marks + 1) * 5 > qsizetype(m_slots.size()) * 4) {
            rehash(capacityFor(m_used + 1), hashOf, moved);
            grew = true;
        }
        put(slot, hash);
        ++m_used;
        return grew;
    }
    // The first entry of this hash that `matches` accepts, or none.
    template<typename Matches> Slot *find(quint32 hash, const Matches &matches)
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        const quint8 state = usedState(hash);
        for (size_t i = start(hash); m_states[i] != empty; i = (i + 1) & mask) {
            if (m_states[i] == state && matches(std::as_const(m_slots[i])))
                return &m_slots[i];
        }
        return nullptr;
    }
    template<typename Matches> const Slot *find(quint32 hash, const Matches &matches) const
    {
        return const_cast<FlatTable<Slot> *>(this)->find(hash, matches);
    }
    // Calls `visit(const Slot &)` for every entry of this hash (and perhaps a few of others).
    template<typename Visit> void forEachOf(quint32 hash, const Visit &visit) const
    {
        find(hash, [&](const Slot &slot) {
            visit(slot);
            return false;
        });
    }
    // Takes out an entry that find() gave.
    void erase(Slot *slot)
    {
        m_states[place(slot)] = taken;
        --m_used;
        ++m_marks;
    }
    // Calls `visit(Slot &)` for every entry.
    template<typename Visit> void forEach(const Visit &visit)
    {
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_states[i] >= used)
                visit(m_slots[i]);
        }
    }
    // Where an entry lies, good until the table grows or is cleared; and the entry there.
    size_t place(const Slot *slot) const { return size_t(slot - m_slots.data()); }
    size_t capacity() const { return m_slots.size(); }
    Slot &at(size_t place) { return m_slots[place]; }
    const Slot &at(size_t place) const { return m_slots[place]; }

private:
    // A used slot's state is `used` and seven bits of its hash.
    enum State : quint8 { empty = 0, taken = 1, used = 0x80 };
    static quint8 usedState(quint32 hash) { return quint8(used | (hash & 0x7F)); }

    // The capacity that holds `count` entries at most four fifths full.
    static size_t capacityFor(qsizetype count) { return std::bit_ceil(qMax(size_t(16), size_t(count) * 5 / 4 + 1)); }
    size_t start(quint32 hash) const
    {
        // The high bits of a multiplied hash: ids and content hashes alike spread over the table.
        return size_t((hash * 0x9E3779B1U) >> (32 - std::countr_zero(m_slots.size())));
    }
    size_t put(const Slot &slot, quint32 hash)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = start(hash);
        while (m_states[i] >= used)
            i = (i + 1) & mask;
        if (m_states[i] == taken)
            --m_marks;
        m_states[i] = usedState(hash);
        m_slots[i] = slot;
        return i;
    }
    template<typename HashOf, typename Moved> void rehash(size_t capacity, const HashOf &hashOf, const Moved &moved)
    {
        std::vector<Slot> slots = std::exchange(m_slots, std::vector<Slot>(capacity));
        const std::vector<quint8> states = std::exchange(m_states, std::vector<quint8>(capacity, empty));
        m_marks = 0;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (states[i] >= used)
                moved(i, put(slots[i], hashOf(slots[i])));
        }
    }

    std::vector<Slot> m_slots;
    std::vector<quint8> m_states;
    qsizetype m_used = 0;
    qsizetype m_marks = 0;
};
