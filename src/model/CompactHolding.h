#pragma once

#include "ClipboardItem.h"
#include "SharedOptional.h"
#include "SharedValue.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// Items held as compactly as the history in memory holds them: a very long text only by its start
// (ClipboardItem::boundedForMemory(); the store has the whole), and the extras that many items hold alike (the same
// source application, the same tags and nothing else) as one block, shared by every item held here that holds the
// same. An item whose extras are its own (a title, rich text, files) keeps its block, and only the names of source
// applications in it, which many items repeat, are shared.
class CompactHolding
{
public:
    // Whether the item is held so already: its text needs no cut and its extras are the ones held here.
    bool holds(const ClipboardItem &item) const;
    // Cuts the item's text where it is too long to hold whole, and shares its extras.
    void hold(ClipboardItem &item);
    // The extras alone, for an item whose text is kept whole.
    void shareNames(ClipboardItem &item);

    // A history read whole, with no room behind its last item, where nothing is added, but with room ahead of its
    // first for the captures that go first: without it the first capture after a start would copy a long history's
    // whole list.
    static QList<ClipboardItem> listWithRoomAhead(QList<ClipboardItem> items);

private:
    using Extras = ClipboardItem::Extras;

    // A block of extras, found by what it holds.
    struct HeldExtras
    {
        SharedValue<Extras> block;

        friend bool operator==(const HeldExtras &a, const HeldExtras &b) { return a.block == b.block; }
        // Of the members that a held block may hold (isRepeated): equal blocks hash alike.
        static size_t hashOf(const Extras &extras, size_t seed);
        friend size_t qHash(const HeldExtras &extras, size_t seed = 0) { return hashOf(extras.block.value(), seed); }
    };

    // Whether the extras hold nothing but what many items repeat.
    static bool isRepeated(const Extras &extras);
    bool holdsNames(const Extras &extras) const;
    void shareNames(Extras &extras);

    QHash<QString, SharedOptional<QString>> m_names;
    QSet<HeldExtras> m_blocks;
};
