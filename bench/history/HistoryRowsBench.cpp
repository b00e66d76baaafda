// How long the history list takes to turn the visible items into table rows and to size every row, at the default
// history size and at twenty times that: building the rows with favourites pinned and day sections, measuring what
// every row's height depends on (every text measured, every image sized: the first showing), measuring it again with
// the preview lines known, and the heights at a new width from what was measured (what a width change costs).
// Before timing, the heights from the kept inputs are checked against fresh ones; a difference fails the run.

#include "HistoryPreviewText.h"
#include "HistoryRowHeights.h"
#include "HistoryTableRow.h"
#include "SyntheticHistory.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qreal tableWidth = 480;

QList<HistoryTableRow> rowsOf(int count)
{
    return buildTableRows(
        historyOf(count), true, historySectionDate(HistorySortOption::lastCopyTime, false), HistoryCalendar::current());
}

HistoryRowHeightContext context()
{
    HistoryRowHeightContext context;
    context.availableTagIDs = {1, 2, 3, 4, 5};
    return context;
}

qreal sizeEveryRow(const HistoryRowHeights &heights, const QList<HistoryTableRow> &rows,
    const QList<ClipboardItem> &items, const HistoryRowHeightContext &c)
{
    qreal total = 0;
    for (qsizetype row = 0; row < rows.size(); ++row)
        total += heights.rowHeight(rows, items, row, tableWidth, c);
    return total;
}

void BM_BuildTableRows(benchmark::State &state)
{
    const QList<ClipboardItem> &items = historyOf(int(state.range(0)));
    const HistorySectionDate sectionDate = historySectionDate(HistorySortOption::lastCopyTime, false);
    const HistoryCalendar calendar = HistoryCalendar::current();
    qsizetype rows = 0;
    for (auto _ : state) {
        QList<HistoryTableRow> built = buildTableRows(items, true, sectionDate, calendar);
        rows = built.size();
        benchmark::DoNotOptimize(built);
    }
    state.counters["rows"] = double(rows);
}

void BM_RowHeightsMeasured(benchmark::State &state)
{
    const QList<ClipboardItem> &items = historyOf(int(state.range(0)));
    const QList<HistoryTableRow> rows = rowsOf(int(state.range(0)));
    const HistoryRowHeightContext c = context();
    for (auto _ : state) {
        HistoryRowHeights heights;
        benchmark::DoNotOptimize(sizeEveryRow(heights, rows, items, c));
    }
    state.counters["rows"] = double(rows.size());
}

// Measured again with the preview lines the history keeps.
void BM_RowHeightsWithKnownLines(benchmark::State &state)
{
    const QList<ClipboardItem> &items = historyOf(int(state.range(0)));
    const QList<HistoryTableRow> rows = rowsOf(int(state.range(0)));
    HistoryRowHeightContext c = context();
    QHash<QUuid, HistoryTextPreviewLineMetrics> lines;
    for (const ClipboardItem &item : items) {
        if (item.kind == ClipboardKind::text || item.kind == ClipboardKind::richText)
            lines.insert(item.id, HistoryRowMetrics::shared().measureLines(historyPreviewText(item.primaryText())));
    }
    c.textPreviewLineMetrics = [&](const ClipboardItem &item) -> std::optional<HistoryTextPreviewLineMetrics> {
        const auto found = lines.constFind(item.id);
        if (found == lines.constEnd())
            return std::nullopt;
        return *found;
    };
    const HistoryRowHeights heights;
    for (auto _ : state)
        benchmark::DoNotOptimize(sizeEveryRow(heights, rows, items, c));
    state.counters["rows"] = double(rows.size());
}

// After a change of the table width: every row's height from the inputs measured before.
void BM_RowHeightsAfterWidthChange(benchmark::State &state)
{
    const QList<ClipboardItem> &items = historyOf(int(state.range(0)));
    const QList<HistoryTableRow> rows = rowsOf(int(state.range(0)));
    const HistoryRowHeightContext c = context();
    const HistoryRowHeights heights;
    QList<HistoryRowHeightInputs> inputs(rows.size());
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (const auto *itemRow = rows.at(row).asItem())
            inputs[row] = heights.inputs(items.at(itemRow->itemIndex), itemRow->itemIndex, c);
    }
    // Every height from the kept inputs is the one measured afresh.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.at(row).isItem()
            && heights.heightAt(inputs.at(row), tableWidth + 1)
                != heights.rowHeight(rows, items, row, tableWidth + 1, c)) {
            state.SkipWithError("a height from kept inputs differs from a fresh one");
            return;
        }
    }
    qreal width = tableWidth;
    for (auto _ : state) {
        width = width == tableWidth ? tableWidth + 1 : tableWidth;
        qreal total = 0;
        for (qsizetype row = 0; row < rows.size(); ++row)
            total += rows.at(row).isItem() ? heights.heightAt(inputs.at(row), width)
                                           : HistoryRowHeights::sectionHeaderHeight(row);
        benchmark::DoNotOptimize(total);
    }
    state.counters["rows"] = double(rows.size());
}

} // namespace

// The first build of a large list also pays for fresh pages; the longer run shows the steady state.
BENCHMARK(BM_BuildTableRows)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RowHeightsMeasured)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowHeightsWithKnownLines)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowHeightsAfterWidthChange)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
