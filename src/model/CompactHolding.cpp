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
    // The room is only allocated, not written: its pages take no memory until captures fill them.
    auto [header, elements] = QTypedArrayData<ClipboardItem>::allocate(room + items.size());
    Q_CHECK_PTR(header);
    QArrayDataPointer<ClipboardItem> held(header, elements + room, 0);
    held->moveAppend(items.begin(), items.end());
    return QList<ClipboardItem>(std::move(held));
}
