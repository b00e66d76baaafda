#include "CompactHolding.h"

#include "FrontRoomVector.h"

bool CompactHolding::holds(const ClipboardItem &item) const
{
    if (item.isTooLongToHoldWhole())
        return false;
    const auto shared
        = [this](const SharedOptional<QString> &name) { return !name || m_names.value(*name).sharesValueWith(name); };
    return shared(item.sourceAppName) && shared(item.sourceBundleIdentifier);
}

void CompactHolding::hold(ClipboardItem &item)
{
    if (item.isTooLongToHoldWhole())
        item = item.boundedForMemory();
    shareNames(item);
}

void CompactHolding::shareNames(ClipboardItem &item)
{
    const auto share = [this](SharedOptional<QString> &name) {
        if (!name)
            return;
        SharedOptional<QString> &held = m_names[*name];
        if (!held)
            held = name;
        else if (!held.sharesValueWith(name)) // assigning the same would still write to the item
            name = held;
    };
    share(item.sourceAppName);
    share(item.sourceBundleIdentifier);
}

QList<ClipboardItem> CompactHolding::listWithRoomAhead(QList<ClipboardItem> items)
{
    const qsizetype room = qsizetype(roomAheadFor(size_t(items.size())));
    QList<ClipboardItem> held;
    held.reserve(room + items.size());
    held.resize(room);
    for (ClipboardItem &item : items)
        held.append(std::move(item));
    // Items taken from the front leave their place as room ahead of the others.
    held.remove(0, room);
    return held;
}
