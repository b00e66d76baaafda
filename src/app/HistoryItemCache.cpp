#include "HistoryItemCache.h"

#include "FileTypes.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Equal texts; the common case of one shared buffer is answered without reading it.
bool same(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

bool same(const HeldText &a, const HeldText &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

bool same(const std::optional<HeldText> &a, const std::optional<HeldText> &b)
{
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

bool same(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

bool same(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

bool sameDate(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() == b.isValid() && a == b;
}

bool sameDate(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    return a.has_value() == b.has_value() && (!a || sameDate(*a, *b));
}

} // namespace

void HistoryItemCache::keepWhatHolds(
    Entry &entry, SearchSlot *slot, const ClipboardItem &before, const ClipboardItem &after)
{
    if (before.id != after.id) {
        entry = Entry();
        if (slot)
            *slot = SearchSlot();
        return;
    }
    if (!same(before.searchText, after.searchText) || before.isTextBounded() != after.isTextBounded()) {
        if (slot)
            *slot = SearchSlot(); // its text is left in the arena until the arena is compacted; one of its own goes
    }
    if (before.kind != after.kind || !same(before.text, after.text) || !same(before.extras().html, after.extras().html)
        || !same(before.extras().filePaths, after.extras().filePaths) || !same(before.searchText, after.searchText))
        entry.ready &= ~Key;
    if (!same(before.extras().sourceAppName, after.extras().sourceAppName)
        || !same(before.extras().sourceBundleIdentifier, after.extras().sourceBundleIdentifier))
        entry.ready &= ~Application;
    if (!same(before.extras().filePaths, after.extras().filePaths))
        entry.ready &= ~Images;
    if (!sameDate(before.copiedAt, after.copiedAt) || !sameDate(before.firstCopiedAt, after.firstCopiedAt)
        || !sameDate(before.extras().copySequenceID, after.extras().copySequenceID))
        entry.ready &= ~DatesReady;
}

void HistoryItemCache::listReplaced(const QList<ClipboardItem> &before, const QList<ClipboardItem> &after)
{
    if (qsizetype(m_entries.size()) != before.size()) {
        m_entries.clear();
        m_entries.resize(after.size());
        m_search.clear();
        m_copySequences.clear();
        return;
    }
    if (before.constData() == after.constData() && before.size() == after.size())
        return;
    // Items that kept their places, the usual case, need no search by id.
    const bool samePlaces = before.size() == after.size()
        && std::equal(before.cbegin(), before.cend(), after.cbegin(),
            [](const ClipboardItem &a, const ClipboardItem &b) { return a.id == b.id; });
    if (samePlaces) {
        for (qsizetype i = 0; i < after.size(); ++i)
            keepWhatHolds(m_entries[i], searchSlot(i), before.at(i), after.at(i));
        return;
    }
    // Each item finds the entry of the first unused item with its id in the old list.
    QMultiHash<QUuid, qsizetype> oldPositions;
    oldPositions.reserve(before.size());
    for (qsizetype i = before.size() - 1; i >= 0; --i)
        oldPositions.insert(before.at(i).id, i);
    std::deque<Entry> entries(after.size());
    std::deque<SearchSlot> search(m_search.empty() ? 0 : after.size());
    std::deque<qint64> copySequences(m_copySequences.empty() ? 0 : after.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        const auto found = oldPositions.find(after.at(i).id);
        if (found == oldPositions.end())
            continue;
        const qsizetype old = found.value();
        oldPositions.erase(found);
        entries[i] = std::move(m_entries[old]);
        if (!search.empty())
            search[i] = std::move(m_search[old]);
        if (!copySequences.empty())
            copySequences[i] = m_copySequences[old];
        keepWhatHolds(entries[i], search.empty() ? nullptr : &search[i], before.at(old), after.at(i));
    }
    m_entries = std::move(entries);
    m_search = std::move(search);
    m_copySequences = std::move(copySequences);
}

void HistoryItemCache::itemReplaced(qsizetype position, const ClipboardItem &before, const ClipboardItem &after)
{
    keepWhatHolds(m_entries[position], searchSlot(position), before, after);
}

namespace {

// The elements at these positions (ascending) leave the deque; the others move up.
template<typename T> void removeFrom(std::deque<T> &elements, const std::vector<qsizetype> &positions)
{
    if (positions.size() == 1) {
        elements.erase(elements.begin() + positions.front()); // moves the shorter side
        return;
    }
    qsizetype write = positions.front();
    size_t next = 0;
    for (qsizetype read = positions.front(); read < qsizetype(elements.size()); ++read) {
        if (next < positions.size() && positions[next] == read) {
            ++next;
            continue;
        }
        elements[write++] = std::move(elements[read]);
    }
    elements.resize(write);
}

} // namespace

void HistoryItemCache::removePositions(const std::vector<qsizetype> &positions)
{
    if (positions.empty())
        return;
    removeFrom(m_entries, positions);
    if (!m_search.empty())
        removeFrom(m_search, positions);
    if (!m_copySequences.empty())
        removeFrom(m_copySequences, positions);
}

void HistoryItemCache::prependOne()
{
    m_entries.emplace_front();
    if (!m_search.empty())
        m_search.emplace_front();
    if (!m_copySequences.empty())
        m_copySequences.emplace_front();
}

void HistoryItemCache::appendEntries(qsizetype count)
{
    m_entries.resize(m_entries.size() + size_t(count));
    if (!m_search.empty())
        m_search.resize(m_search.size() + size_t(count));
    if (!m_copySequences.empty())
        m_copySequences.resize(m_copySequences.size() + size_t(count));
}

void HistoryItemCache::truncate(qsizetype count)
{
    if (count < qsizetype(m_entries.size())) {
        m_entries.resize(count);
        m_search.resize(std::min(count, qsizetype(m_search.size())));
        m_copySequences.resize(std::min(count, qsizetype(m_copySequences.size())));
    }
}

namespace {

// For an item that holds the start of its text, laid out as ClipboardItem::boundedForMemory lays it out (the title
// and a space, the start of the text, then what follows the whole text): how many of the folded search text's units
// are the folded front of the whole search text, the title and the text's start. None when the layout is not that
// one, or the front too long to note: a held text that is only the start, with nothing after it, is not known to be
// laid out so.
quint16 foldedWholeFront(const ClipboardItem &item, const CaseFoldedText &folded)
{
    if (!item.text)
        return 0;
    const HeldText &search = item.searchText;
    const qsizetype front = (item.extras().title ? item.extras().title->size() + 1 : 0) + item.text->size();
    if (search.size() <= front || !search.holdsAt(front - item.text->size(), *item.text))
        return 0;
    // Folding works character by character, so the front's folding is the folded text's front. It has as many units
    // as the front when the whole folds unit for unit (as long as it was); no character folds into fewer units.
    const qsizetype foldedSize
        = folded.units() == CaseFoldedText::Units::latin1 ? folded.latin1Units().size() : folded.utf16Units().size();
    const qsizetype foldedFront = foldedSize == search.size()
        ? front
        : CaseFoldedText::needle(search.sharedPart(0, front).toString()).needleLength();
    return foldedFront <= std::numeric_limits<quint16>::max() ? quint16(foldedFront) : 0;
}

} // namespace

void HistoryItemCache::foldSearchText(qsizetype position, const ClipboardItem &item)
{
    // A text up to this long goes into the arena; a longer one keeps its own folded form, which for a very long
    // text is no copy at all.
    constexpr qsizetype arenaTextLimit = 64 * 1024;
    SearchSlot &slot = m_search[position];
    slot = SearchSlot();
    slot.ready = true;
    slot.bounded = item.isTextBounded();
    auto folded = std::make_unique<const CaseFoldedText>(item.searchText);
    if (slot.bounded)
        slot.wholeFront = foldedWholeFront(item, *folded);
    const QByteArrayView latin1 = folded->latin1Units();
    const QStringView utf16 = folded->utf16Units();
    if (folded->units() == CaseFoldedText::Units::latin1 && latin1.size() <= arenaTextLimit) {
        char *to = static_cast<char *>(m_searchTexts.allocate(latin1.size(), 1));
        std::copy(latin1.cbegin(), latin1.cend(), to);
        slot.units = SearchUnits::latin1;
        slot.size = quint32(latin1.size());
        slot.data = to;
        return;
    }
    if (folded->units() == CaseFoldedText::Units::utf16 && utf16.size() <= arenaTextLimit
        && (folded->fitsLatin1() || utf16.utf16() != item.searchText.constData())) {
        if (folded->fitsLatin1()) {
            // The text itself, which folding leaves as it is: one byte a character is enough.
            char *to = static_cast<char *>(m_searchTexts.allocate(utf16.size(), 1));
            std::transform(utf16.cbegin(), utf16.cend(), to, [](QChar c) { return char(uchar(c.unicode())); });
            slot.units = SearchUnits::latin1;
            slot.data = to;
        } else {
            auto *to = static_cast<char16_t *>(m_searchTexts.allocate(utf16.size() * 2, 2));
            std::copy(utf16.utf16(), utf16.utf16() + utf16.size(), to);
            slot.units = SearchUnits::utf16;
            slot.data = to;
        }
        slot.size = quint32(utf16.size());
        return;
    }
    // A text beyond Latin-1 that folding leaves as it is shares the item's buffer rather than being copied.
    slot.takeOwn(std::move(folded));
}

qsizetype HistoryItemCache::arenaBytes(const SearchSlot &slot)
{
    if (!inArena(slot))
        return 0;
    return qsizetype(slot.size) * (slot.units == SearchUnits::utf16 ? 2 : 1);
}

HistoryItemCache::SearchSlot *HistoryItemCache::searchSlot(qsizetype position)
{
    return m_search.empty() ? nullptr : &m_search[position];
}

void HistoryItemCache::makeSearchSlots()
{
    if (m_search.empty())
        m_search.resize(m_entries.size());
}

bool HistoryItemCache::searchTextContains(qsizetype position, const ClipboardItem &item, const CaseFoldedText &needle)
{
    makeSearchSlots();
    if (!m_search[position].ready)
        foldSearchText(position, item);
    const SearchSlot &slot = m_search[position];
    switch (slot.units) {
    case SearchUnits::latin1:
        return CaseFoldedText::indexIn(static_cast<const char *>(slot.data), slot.size, needle) >= 0;
    case SearchUnits::utf16:
        return CaseFoldedText::indexIn(static_cast<const char16_t *>(slot.data), slot.size, needle) >= 0;
    case SearchUnits::own:
        break;
    }
    return slot.own().contains(needle);
}

bool HistoryItemCache::heldStartShowsMatch(const SearchSlot &slot, const CaseFoldedText &needle) const
{
    if (slot.wholeFront == 0 || !inArena(slot))
        return false;
    const qsizetype front = slot.wholeFront;
    const qsizetype needleSize = needle.needleLength();
    const auto find = [&](const auto *units) {
        // The first match: one that ends within the front is the whole's; else one wholly after the front.
        const qsizetype at = CaseFoldedText::indexIn(units, slot.size, needle);
        if (at < 0)
            return false;
        if (at + needleSize <= front)
            return true;
        return CaseFoldedText::indexIn(units + front, qsizetype(slot.size) - front, needle) >= 0;
    };
    if (slot.units == SearchUnits::utf16)
        return find(static_cast<const char16_t *>(slot.data));
    return find(static_cast<const char *>(slot.data));
}

bool HistoryItemCache::wholeSearchTextSurelyContains(
    qsizetype position, const ClipboardItem &item, const CaseFoldedText &needle)
{
    makeSearchSlots();
    if (!m_search[position].ready)
        foldSearchText(position, item);
    return heldStartShowsMatch(m_search[position], needle);
}

void HistoryItemCache::compactSearchTexts()
{
    qsizetype live = 0;
    for (const SearchSlot &slot : m_search)
        live += arenaBytes(slot);
    if (m_searchTexts.used() > 2 * live) {
        SearchTextArena compacted;
        compacted.expect(live);
        for (SearchSlot &slot : m_search) {
            if (inArena(slot)) {
                const qsizetype bytes = arenaBytes(slot);
                void *to = compacted.allocate(bytes, slot.units == SearchUnits::utf16 ? 2 : 1);
                std::memcpy(to, slot.data, size_t(bytes));
                slot.data = to;
            }
        }
        m_searchTexts = std::move(compacted);
    }
    m_searchTextsCheckAbove = 2 * live + 1024 * 1024;
}

// The items positions[from, to) hold their texts one right after the other in the arena, in `Unit`s: they are
// searched as one text, and a match is the item's where it lies, when it ends within the item.
template<typename Unit>
void HistoryItemCache::findInRun(std::span<const qsizetype> positions, size_t from, size_t to,
    const CaseFoldedText &needle, std::vector<char> &found) const
{
    const auto start = [&](size_t k) { return static_cast<const Unit *>(m_search[positions[k]].data); };
    const auto end = [&](size_t k) { return start(k) + m_search[positions[k]].size; };
    const Unit *const runEnd = end(to - 1);
    const qsizetype needleSize = needle.needleLength();
    for (size_t k = from; k < to;) {
        const Unit *const searchFrom = start(k);
        const qsizetype at = CaseFoldedText::indexIn(searchFrom, runEnd - searchFrom, needle);
        if (at < 0)
            return;
        const Unit *const match = searchFrom + at;
        while (end(k) <= match) // these items have none
            ++k;
        // No match starts earlier in this item, and one that starts later would end past it as this one does.
        found[k] = match + needleSize <= end(k);
        ++k;
    }
}

void HistoryItemCache::findInSearchTexts(const QList<ClipboardItem> &items, std::span<const qsizetype> positions,
    const CaseFoldedText &needle, const std::function<bool(qsizetype)> &bounded, std::vector<char> &found)
{
    found.assign(positions.size(), 0);
    makeSearchSlots();
    // Runs of items whose texts lie one after the other, of a few hundred items at most so that their slots are
    // still at hand when the matches are given out.
    constexpr size_t longestRun = 256;
    for (size_t k = 0; k < positions.size();) {
        if (!m_search[positions[k]].ready) {
            // Fold what no search has read yet, in the order of this search, so that its texts lie in that order.
            qsizetype expected = 0;
            for (size_t rest = k; rest < positions.size(); ++rest) {
                if (!m_search[positions[rest]].ready)
                    expected += items.at(positions[rest]).searchText.size();
            }
            m_searchTexts.expect(expected);
            for (size_t rest = k; rest < positions.size(); ++rest) {
                if (!m_search[positions[rest]].ready)
                    foldSearchText(positions[rest], items.at(positions[rest]));
            }
        }
        const SearchSlot &slot = m_search[positions[k]];
        if (slot.bounded && bounded) {
            found[k] = heldStartShowsMatch(slot, needle) || bounded(positions[k]);
            ++k;
            continue;
        }
        if (slot.units == SearchUnits::own) {
            found[k] = slot.own().contains(needle);
            ++k;
            continue;
        }
        const qsizetype unit = slot.units == SearchUnits::utf16 ? 2 : 1;
        const char *next = static_cast<const char *>(slot.data) + qsizetype(slot.size) * unit;
        size_t to = k + 1;
        for (; to < positions.size() && to - k < longestRun; ++to) {
            const SearchSlot &following = m_search[positions[to]];
            if (!following.ready || (following.bounded && bounded) || following.units != slot.units
                || following.data != next)
                break;
            next += qsizetype(following.size) * unit;
        }
        if (slot.units == SearchUnits::utf16)
            findInRun<char16_t>(positions, k, to, needle, found);
        else
            findInRun<char>(positions, k, to, needle, found);
        k = to;
    }
    if (m_searchTexts.used() > m_searchTextsCheckAbove)
        compactSearchTexts();
}

size_t HistoryItemCache::contentKeyHash(const QString &key)
{
    constexpr qsizetype endLength = 32 * 1024;
    const QStringView view(key);
    const size_t hash = key.size() <= 2 * endLength
        ? qHash(key)
        : qHashMulti(0, key.size(), view.first(endLength), view.last(endLength));
    // Folded to the 32 bits an entry keeps.
    return size_t(quint32(hash) ^ quint32(quint64(hash) >> 32));
}

size_t HistoryItemCache::contentKeyHashOf(qsizetype position, const ClipboardItem &item)
{
    Entry &entry = m_entries[position];
    if (!(entry.ready & Key)) {
        const QString own = item.contentKey();
        entry.keyHash = quint32(contentKeyHash(own));
        entry.ready |= Key;
    }
    return entry.keyHash;
}

bool HistoryItemCache::hasContentKey(qsizetype position, const ClipboardItem &item, const QString &key, size_t keyHash)
{
    return contentKeyHashOf(position, item) == keyHash && item.contentKey() == key;
}

const HistorySourceApplication *HistoryItemCache::sourceApplication(qsizetype position, const ClipboardItem &item)
{
    Entry &entry = m_entries[position];
    if (entry.ready & Application)
        return entry.application == 0 ? nullptr : m_applications[entry.application - 1].get();
    entry.application = 0;
    if (!item.extras().sourceAppName) {
        entry.ready |= Application;
        return nullptr;
    }
    const QString key = *item.extras().sourceAppName + QChar(0)
        + (item.extras().sourceBundleIdentifier ? QChar(1) + *item.extras().sourceBundleIdentifier : QString());
    auto found = m_applicationIndexes.constFind(key);
    if (found == m_applicationIndexes.cend()) {
        const auto application = HistorySourceApplication::forItem(item);
        m_applications.push_back(
            application ? std::make_unique<const HistorySourceApplication>(*application) : nullptr);
        found = m_applicationIndexes.insert(key, qsizetype(m_applications.size()) - 1);
    }
    if (found.value() < std::numeric_limits<quint16>::max()) {
        entry.application = quint16(found.value() + 1);
        entry.ready |= Application;
    }
    return m_applications[size_t(found.value())].get();
}

bool HistoryItemCache::hasOnlyImageFiles(qsizetype position, const ClipboardItem &item)
{
    Entry &entry = m_entries[position];
    if (!(entry.ready & Images)) {
        entry.onlyImages = !item.extras().filePaths.isEmpty()
            && std::all_of(item.extras().filePaths.cbegin(), item.extras().filePaths.cend(), isImageFilePath);
        entry.ready |= Images;
    }
    return entry.onlyImages;
}

qint64 HistoryItemCache::msecsOf(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

HistoryItemCache::Dates HistoryItemCache::dates(qsizetype position, const ClipboardItem &item)
{
    // Turning a local time into an instant takes a time-zone lookup: once per item, not once per sort.
    Entry &entry = m_entries[position];
    if (!(entry.ready & DatesReady)) {
        entry.copiedAt = msecsOf(item.copiedAt);
        entry.firstCopiedAt = msecsOf(item.firstCopiedAt);
        if (item.extras().copySequenceID) {
            if (m_copySequences.empty())
                m_copySequences.resize(m_entries.size());
            m_copySequences[size_t(position)] = msecsOf(*item.extras().copySequenceID);
        }
        entry.ready
            = quint8(item.extras().copySequenceID ? entry.ready | HasCopySequence : entry.ready & ~HasCopySequence);
        entry.ready |= DatesReady;
    }
    Dates dates;
    dates.copiedAt = entry.copiedAt;
    dates.firstCopiedAt = entry.firstCopiedAt;
    if (entry.ready & HasCopySequence)
        dates.copySequence = m_copySequences[size_t(position)];
    return dates;
}
