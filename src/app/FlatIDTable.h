#pragma once

#include <QUuid>
#include <QtGlobal>

#include <bit>
#include <utility>
#include <vector>

// An id with a 32-bit word: an entry of a FlatIDTable.
struct FlatIDSlot
{
    QUuid id;
    quint32 word = 0;

    // The 32-bit hash of an id, and of a wider hash.
    static quint32 hashOf(const QUuid &id) { return fold(qHash(id)); }
    static quint32 fold(size_t hash) { return quint32(hash) ^ quint32(quint64(hash) >> 32); }
};

// A hash table of ids, each with a 32-bit word, in two flat arrays, for indexes as long as a whole history: a node
// per entry would cost more than the entry. `Hash::of(const FlatIDSlot &)` gives an entry's 32-bit hash (of its id or
// of its word), and a search names the entries it wants; several may share an id or a word. Linear probing: a slot
// taken out keeps a mark that probing passes over, until the table grows or is cleared.
template<typename Hash> class FlatIDTable final
{
public:
    using Slot = FlatIDSlot;

    qsizetype size() const { return m_used; }
    void clear()
    {
        m_slots = {};
        m_states = {};
        m_used = 0;
        m_marks = 0;
    }
    // Makes room for `count` entries at once.
    void reserve(qsizetype count)
    {
        if (capacityFor(count) > m_slots.size())
            rehash(capacityFor(count));
    }

    void insert(const Slot &slot)
    {
        if ((m_used + m_marks + 1) * 5 > qsizetype(m_slots.size()) * 4)
            rehash(capacityFor(m_used + 1));
        put(slot);
        ++m_used;
    }
    // The first entry of this hash that `matches(const Slot &)` accepts, or none.
    template<typename Matches> Slot *find(quint32 hash, const Matches &matches)
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = start(hash); m_states[i] != empty; i = (i + 1) & mask) {
            if (m_states[i] == used && matches(m_slots[i]))
                return &m_slots[i];
        }
        return nullptr;
    }
    template<typename Matches> const Slot *find(quint32 hash, const Matches &matches) const
    {
        return const_cast<FlatIDTable<Hash> *>(this)->find(hash, matches);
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
        m_states[size_t(slot - m_slots.data())] = taken;
        --m_used;
        ++m_marks;
    }
    // Calls `visit(Slot &)` for every entry.
    template<typename Visit> void forEach(const Visit &visit)
    {
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_states[i] == used)
                visit(m_slots[i]);
        }
    }

private:
    enum State : quint8 { empty, used, taken };

    // The capacity that holds `count` entries at most four fifths full.
    static size_t capacityFor(qsizetype count) { return std::bit_ceil(qMax(size_t(16), size_t(count) * 5 / 4 + 1)); }
    size_t start(quint32 hash) const
    {
        // The high bits of a multiplied hash: ids and content hashes alike spread over the table.
        return size_t((hash * 0x9E3779B1U) >> (32 - std::countr_zero(m_slots.size())));
    }
    void put(const Slot &slot)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = start(Hash::of(slot));
        while (m_states[i] == used)
            i = (i + 1) & mask;
        if (m_states[i] == taken)
            --m_marks;
        m_states[i] = used;
        m_slots[i] = slot;
    }
    void rehash(size_t capacity)
    {
        std::vector<Slot> slots = std::exchange(m_slots, std::vector<Slot>(capacity));
        const std::vector<quint8> states = std::exchange(m_states, std::vector<quint8>(capacity, empty));
        m_marks = 0;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (states[i] == used)
                put(slots[i]);
        }
    }

    std::vector<Slot> m_slots;
    std::vector<quint8> m_states;
    qsizetype m_used = 0;
    qsizetype m_marks = 0;
};
