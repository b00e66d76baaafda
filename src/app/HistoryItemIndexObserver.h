#pragma once

#include <QtGlobal>

#include <vector>

// What follows the list of a HistoryItemIndex by position (the visible order): told of each change of the list as
// it happens, at the moment each call names, so that it can move its own positions along instead of working them out
// again.
class HistoryItemIndexObserver
{
public:
    virtual ~HistoryItemIndexObserver() = default;

    // The list was replaced as a whole: nothing of the old one holds. Told after the change.
    virtual void listReplaced() = 0;
    // Older items went to the end of the list, from `first` on. Told after the change.
    virtual void itemsAppended(qsizetype first) = 0;
    // The elements at these positions (ascending) are about to leave the list; the others move up past them. Told
    // while the list still holds them.
    virtual void positionsRemoved(const std::vector<qsizetype> &positions) = 0;
    // A new element went to the front of the list, and every other moved down one. Told after the change.
    virtual void prependedOne() = 0;
    // The list is about to keep only its first `count` elements. Told while it still holds the others.
    virtual void truncated(qsizetype count) = 0;
    // The element at this position was replaced by one of the same id. Told after the change.
    virtual void itemReplaced(qsizetype position) = 0;

protected:
    HistoryItemIndexObserver() = default;
    HistoryItemIndexObserver(const HistoryItemIndexObserver &) = default;
    HistoryItemIndexObserver &operator=(const HistoryItemIndexObserver &) = default;
};
