#pragma once

#include "ClipboardItem.h"
#include "HistoryItemSummary.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>
#include <vector>

// The items an update changed, asked for row by row over a whole list: a few are compared in turn, which costs less
// than a lookup in the set. The set must outlive it.
class ChangedItemIDs
{
public:
    explicit ChangedItemIDs(const QSet<QUuid> &ids) : m_ids(ids), m_few(ids.size() <= 8 ? ids.values() : QList<QUuid>())
    { }
    bool contains(const QUuid &id) const { return m_few.isEmpty() ? m_ids.contains(id) : m_few.contains(id); }

private:
    const QSet<QUuid> &m_ids;
    QList<QUuid> m_few;
};

// The items a history list shows, in display order, by index. Its window hands over the model's own items in
// place, so that the list neither copies nor frees an item on a change; a caller without a model (a test, a
// benchmark) hands over copies.
class HistoryItems
{
public:
    using Lookup = std::function<const ClipboardItem *(const QUuid &)>;

    HistoryItems() = default;
    explicit HistoryItems(QList<ClipboardItem> copies) : m_copies(std::move(copies)) { }
    // The model's items, valid while `areCurrent` says so; after that each is found again by its id.
    static HistoryItems ofModel(
        std::vector<const ClipboardItem *> items, std::function<bool()> areCurrent, Lookup lookup)
    {
        HistoryItems made;
        made.m_pointers = std::move(items);
        made.m_areCurrent = std::move(areCurrent);
        made.m_lookup = std::move(lookup);
        return made;
    }
    // The same, with the model's summaries of the items in the same order, which the rows are built from while
    // `summariesAreCurrent` says so.
    static HistoryItems ofModel(std::vector<const ClipboardItem *> items, std::function<bool()> areCurrent,
        Lookup lookup, const HistoryItemSummaries &summaries, std::function<bool()> summariesAreCurrent)
    {
        HistoryItems made = ofModel(std::move(items), std::move(areCurrent), std::move(lookup));
        made.m_summaries = &summaries;
        made.m_summariesAreCurrent = std::move(summariesAreCurrent);
        return made;
    }

    qsizetype size() const { return isOfModel() ? qsizetype(m_pointers.size()) : m_copies.size(); }
    bool isEmpty() const { return size() == 0; }
    // Whether the items are the model's, which tells the list which of them changed.
    bool isOfModel() const { return bool(m_lookup); }

    // The item at the index; none out of range, or once the model's items have changed.
    const ClipboardItem *at(qsizetype index) const
    {
        if (index < 0 || index >= size())
            return nullptr;
        if (!isOfModel())
            return &m_copies.at(index);
        return m_areCurrent() ? m_pointers.at(size_t(index)) : nullptr;
    }
    // Whether the items handed over are still those of the model; copies always are.
    bool areCurrent() const { return !isOfModel() || m_areCurrent(); }
    // The item at an index in range, for a caller that has asked areCurrent().
    const ClipboardItem *currentAt(qsizetype index) const
    {
        return isOfModel() ? m_pointers[size_t(index)] : &m_copies.at(index);
    }
    // The item at the index, which has this id; once the model's items have changed, the model's item of the id,
    // none when it has let go of it (a list that still shows rows of items just removed).
    const ClipboardItem *at(qsizetype index, const QUuid &id) const
    {
        if (index < 0 || index >= size())
            return nullptr;
        if (!isOfModel())
            return &m_copies.at(index);
        return m_areCurrent() ? m_pointers.at(size_t(index)) : m_lookup(id);
    }

    // Whether both are the model's items, still current, and the same ones in the same order.
    bool holdsSameModelItems(const HistoryItems &other) const
    {
        return isOfModel() && other.isOfModel() && m_areCurrent() && other.m_areCurrent()
            && m_pointers == other.m_pointers;
    }

    // The summaries of the items, in the same order, while the model keeps them as they were handed over; none
    // for copies.
    const HistoryItemSummaries *currentSummaries() const
    {
        if (!m_summaries || !m_summariesAreCurrent() || !m_areCurrent() || m_summaries->size() != m_pointers.size())
            return nullptr;
        return m_summaries;
    }

private:
    QList<ClipboardItem> m_copies;
    std::vector<const ClipboardItem *> m_pointers;
    std::function<bool()> m_areCurrent;
    Lookup m_lookup;
    const HistoryItemSummaries *m_summaries = nullptr;
    std::function<bool()> m_summariesAreCurrent;
};
