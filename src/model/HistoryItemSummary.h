#pragma once

#include "FrontRoomVector.h"

#include <QUuid>
#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <vector>

// What the history list's rows read of an item: its id, whether it is a favourite and the moments of its day
// sections. Kept by the model beside its visible order, one after another, so that building the rows of a long
// history reads a few bytes an item in order instead of each item's record.
struct HistoryItemSummary
{
    // A moment that stands for an invalid date.
    static constexpr qint64 noDate = std::numeric_limits<qint64>::min();

    QUuid id;
    qint64 copiedAt = noDate; // milliseconds since 1970
    qint64 firstCopiedAt = noDate;
    bool isFavorite = false;
};

// The summaries of a visible order, in that order.
using HistoryItemSummaries = FrontRoomVector<HistoryItemSummary>;
