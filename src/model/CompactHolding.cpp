#include "CompactHolding.h"

#include "FrontRoomVector.h"

#include <QHashFunctions>

size_t CompactHolding::HeldExtras::hashOf(const Extras &held, size_t seed)
{
    const auto hashName = [](const SharedOptional<QString> &name, size_t seed) {
        return name ? qHashMulti(seed, true, *name) : qHash(false, seed);
    };
    seed = hashName(held.sourceAppName, seed);
    seed = hashName(held.sourceBundleIdentifier, seed);
    return qHash(held.tags, seed);
}

bool CompactHolding::isRepeated(const Extras &extras)
{
    Extras repeated;
    repeated.sourceAppName = extras.sourceAppName;
    repeated.sourceBundleIdentifier = extras.sourceBundleIdentifier;
    repeated.tags = extras.tags;
    return repeated == extras;
}

bool CompactHolding::holdsNames(const Extras &extras) const
{
    const auto held
        = [this](const SharedOptional<QString> &name) { return !name || m_names.value(*name).sharesValueWith(name); };
    return held(extras.sourceAppName) && held(extras.sourceBundleIdentifier);
}

void CompactHolding::shareNames(Extras &extras)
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
    share(extras.sourceAppName);
    share(extras.sourceBundleIdentifier);
}

bool CompactHolding::holds(const ClipboardItem &item) const
{
    if (item.isTooLongToHoldWhole())
        return false;
    const SharedValue<Extras> &extras = item.m_extras;
    if (extras.isDefault())
        return extras.sharesValueWith(SharedValue<Extras>());
    if (!isRepeated(extras.value()))
        return holdsNames(extras.value());
    const auto held = m_blocks.constFind(HeldExtras {extras});
    return held != m_blocks.cend() && held->block.sharesValueWith(extras);
}

void CompactHolding::hold(ClipboardItem &item)
{
    if (item.isTooLongToHoldWhole())
        item = item.boundedForMemory();
    shareNames(item);
}

void CompactHolding::shareNames(ClipboardItem &item)
{
    SharedValue<Extras> &extras = item.m_extras;
    if (extras.isDefault()) {
        extras.reset();
        return;
    }
    // Names are shared in place only where they are not yet: changing a block would copy it where it is shared.
    if (!isRepeated(extras.value())) {
        if (!holdsNames(extras.value()))
            shareNames(extras.mutableValue());
        return;
    }
    const auto held = m_blocks.constFind(HeldExtras {extras});
    if (held == m_blocks.cend()) {
        if (!holdsNames(extras.value()))
            shareNames(extras.mutableValue());
        m_blocks.insert(HeldExtras {extras});
    } else if (!held->block.sharesValueWith(extras)) {
        extras = held->block;
    }
}

QList<ClipboardItem> CompactHolding::listWithRoomAhead(QList<ClipboardItem> items)
{
    const qsizetype room = qsizetype(roomAheadFor(size_t(items.size())));
    // The room is only allocated, not written: its pages take no memory until captures fill them.
    auto [header, elements] = QTypedArrayData<ClipboardItem>::allocate(room + items.size());
    Q_CHECK_PTR(header);
    QArrayDataPointer<ClipboardItem> held(header, elements + room, 0);
    held->moveAppend(items.data(), items.data() + items.size());
    return QList<ClipboardItem>(std::move(held));
}
