#pragma once

#include "ClipboardItem.h"
#include "SharedOptional.h"

#include <QHash>
#include <QList>
#include <QString>

// Items held as compactly as the history in memory holds them: a very long text only by its start
// (ClipboardItem::boundedForMemory(); the store has the whole), and the names of source applications, which many
// items repeat, as one string each, shared by every item held here.
class CompactHolding
{
public:
    // Whether the item is held so already: its text needs no cut and its names are the ones held here.
    bool holds(const ClipboardItem &item) const;
    // Cuts the item's text where it is too long to hold whole, and shares its names.
    void hold(ClipboardItem &item);
    // The names alone, for an item whose text is kept whole.
    void shareNames(ClipboardItem &item);

    // A history read whole, with no room behind its last item, where nothing is added, but with room ahead of its
    // first for the captures that go first: without it the first capture after a start would copy a long history's
    // whole list.
    static QList<ClipboardItem> listWithRoomAhead(QList<ClipboardItem> items);

private:
    QHash<QString, SharedOptional<QString>> m_names;
};
