#pragma once

#include "FrontRoomVector.h"

#include <QUuid>
#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <vector>

// Which of an item's moments the summaries of an order hold: the one the day sections follow in that order.
enum class HistorySummaryMoment : quint8 { none, copiedAt, firstCopiedAt };

// What the history list's rows read of an item: its id, whether it is a favourite and the moment of its day section.
// Kept by the model beside its visible order, one after another, so that building the rows of a long history reads a
// few bytes an item in order instead of each item's record.
struct HistoryItemSummary
{
    // A moment that stands for an invalid date.
    static constexpr qint64 noDate = std::numeric_limits<qint64>::min();

    QUuid id;
    qint64 moment = noDate; // milliseconds since 1970: the one the summaries name
    bool isFavorite = false;
};
static_assert(sizeof(HistoryItemSummary) <= 32, "one for every item of a long history");

// The summaries of a visible order, in that order, and the moment they hold.
struct HistoryItemSummaries : FrontRoomVector<HistoryItemSummary>
{
    HistorySummaryMoment moment = HistorySummaryMoment::none;
};
