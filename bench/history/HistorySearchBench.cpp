// What searching the history costs on the GUI thread: the suggestions for "e", "te" and "é" among 200 source
// applications and 200 tags; one keystroke in the toolbar's search field (the text reported, the suggestions
// built and shown under the field, the field's width), with the history of 5,000 items behind it but without the
// search itself, which waits for a pause in typing; and that debounced search, the model filtering the history and
// the list rebuilt from the result, at 5,000 and 100,000 items, also with the search and the list's rows worked out
// ahead while the wait runs, and the model's share alone, also while typing on.

#include "AppModel.h"
#include "History.h"
#include "HistoryContentViewController.h"
#include "HistoryToolbarView.h"
#include "SearchSuggestionsPopup.h"
#include "SyntheticHistory.h"
#include "WindowProbe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

QList<HistorySourceApplication> manyApplications()
{
    QList<HistorySourceApplication> applications;
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("%1 Édition %2").arg(i % 3 == 0 ? u"Text"_qs : u"Viewer"_qs).arg(i);
        applications.append(HistorySourceApplication {QStringLiteral("org.example.app%1").arg(i), name, std::nullopt});
    }
    return applications;
}

QList<Tag> manyTags()
{
    QList<Tag> tags;
    for (int i = 0; i < 200; ++i)
        tags.append(Tag {i + 1, QStringLiteral("%1 %2").arg(i % 2 ? u"Projet"_qs : u"Team"_qs).arg(i), u"#3B85ED"_qs});
    return tags;
}

void BM_Suggestions(benchmark::State &state)
{
    static const QStringList queries = {u"e"_qs, u"te"_qs, u"é"_qs};
    const QString query = queries.at(state.range(0));
    state.SetLabel(query.toStdString());
    const QList<HistorySourceApplication> applications = manyApplications();
    const QList<Tag> tags = manyTags();
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::gray);
    qint64 lookups = 0;
    qint64 builds = 0;
    for (auto _ : state) {
        const QList<SearchSuggestion> suggestions = buildSearchSuggestions(
            query, tags, applications, {}, HistoryToolbarView::suggestionLimit, [&](const HistorySourceApplication &) {
                ++lookups;
                return icon;
            });
        benchmark::DoNotOptimize(suggestions);
        ++builds;
    }
    // Icons are looked up only for the applications offered: at most 8 a build.
    state.counters["icon lookups per build"] = double(lookups) / double(qMax<qint64>(builds, 1));
}
BENCHMARK(BM_Suggestions)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Keystroke(benchmark::State &state)
{
    QWidget window;
    window.resize(620, 700);
    HistoryToolbarView toolbar({}, {}, &window);
    toolbar.setGeometry(0, 0, 620, 52);
    History list(nullptr, &window);
    list.setGeometry(0, 52, 620, 648);
    HistoryUpdate update;
    update.items = historyOf(5000);
    update.sectionDate = historySectionDate(HistorySortOption::lastCopyTime, false);
    list.update(std::move(update));
    // The toolbar's reports taken as the window's controller takes a keystroke: the text is kept for later.
    QString pending;
    QObject::connect(&toolbar.requests(), &HistoryToolbarRequests::searchQueryChanged, &toolbar,
        [&pending](const QString &query) { pending = query; });
    HistoryToolbarFilters filters;
    filters.sourceApplications = manyApplications();
    filters.tags = manyTags();
    toolbar.setFilters(filters);
    window.show();
    QCoreApplication::processEvents();
    toolbar.focusSearchField();
    SearchTokenTextField &text = toolbar.searchField().textField();
    text.insert(u"t"_qs);
    QCoreApplication::processEvents();
    // Each keystroke types "e" after the "t" or takes it away again: both are edits the field reports.
    for (auto _ : state) {
        if (text.text().endsWith(u'e'))
            text.backspace();
        else
            text.insert(u"e"_qs);
    }
    state.counters["popup shown"] = WindowProbe::suggestionsPopup(toolbar).isVisible() ? 1 : 0;
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

// A history of `count` items with the window's list showing all of it, as before the user types; the queries are
// new each time, as typing gives them, so each search filters and rebuilds for real.
struct ShownHistory
{
    explicit ShownHistory(int count)
    {
        model.setItems(historyOf(count));
        list.resize(620, 648);
        list.show();
        list.update(updateOfModel());
        QCoreApplication::processEvents();
    }
    // The list's update for the model's search now.
    HistoryUpdate updateOfModel() const
    {
        HistoryUpdate update;
        update.modelItems = historyItemsOf(model);
        update.searchQuery = model.searchQuery();
        update.sectionDate = historySectionDate(HistorySortOption::lastCopyTime, false);
        update.calendar = calendar;
        return update;
    }
    // The list rebuilt for the model's search now; the number of items it shows.
    qsizetype showSearch()
    {
        HistoryUpdate update = updateOfModel();
        const qsizetype shown = update.modelItems.size();
        list.update(std::move(update));
        return shown;
    }
    QString nextQuery()
    {
        static const QStringList queries = {u"ka"_qs, u"ver lo"_qs, u"mi"_qs, u"ta"_qs, u"su ne"_qs, u"bel"_qs,
            u"go"_qs, u"ri"_qs, u"or"_qs, u"ix"_qs, u"ja"_qs, u"ph"_qs, u"dré"_qs, u"Sch"_qs, u"Qu"_qs, u"lo"_qs};
        return queries.at(n++ % queries.size());
    }

    AppModel model;
    History list;
    const HistoryCalendar calendar = HistoryCalendar::current();
    int n = 0;
};

void BM_DebouncedSearch(benchmark::State &state)
{
    ShownHistory history(int(state.range(0)));
    qsizetype shown = 0;
    for (auto _ : state) {
        history.model.setSearchQuery(history.nextQuery());
        shown = history.showSearch();
    }
    state.counters["items shown"] = double(shown);
}
BENCHMARK(BM_DebouncedSearch)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same as the window does it: the model works out the search while the wait runs (not timed), and the wait's end
// hands the query over and the list is rebuilt.
void BM_DebouncedSearchWorkedOutAhead(benchmark::State &state)
{
    ShownHistory history(int(state.range(0)));
    for (auto _ : state) {
        const QString query = history.nextQuery();
        state.PauseTiming();
        history.model.prepareSearch(query);
        state.ResumeTiming();
        history.model.setSearchQuery(query);
        history.showSearch();
    }
}
BENCHMARK(BM_DebouncedSearchWorkedOutAhead)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The benchmark's search text, by its second argument: one that many items hold, and one that few hold. It labels the
// figures.
QString labelledQuery(benchmark::State &state)
{
    static const QStringList queries = {u"ka"_qs, u"ka lo mi"_qs};
    const QString query = queries.at(state.range(1));
    state.SetLabel(query.toStdString());
    return query;
}

// The search as the window takes it from a list that shows the whole history: worked out ahead while the wait
// runs, then handed over and the list rebuilt from it (timed); then the search emptied again, as the user does
// before the next search (not timed). A text many items hold, and one that few hold. Worked out ahead by the model
// alone, or by the model and the list, which then takes the rows and heights it worked out for the search.
void searchFromWholeHistory(benchmark::State &state, bool rowsAhead)
{
    const QString query = labelledQuery(state);
    ShownHistory history(int(state.range(0)));
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        history.model.prepareSearch(query);
        if (rowsAhead) {
            std::optional<HistoryItems> items = preparedSearchItemsOf(history.model, query);
            if (!items) {
                state.SkipWithError("the search was not worked out ahead");
                return;
            }
            HistoryUpdate ahead = history.updateOfModel();
            ahead.modelItems = std::move(*items);
            ahead.searchQuery = query;
            history.list.prepareUpdate(std::move(ahead));
        }
        state.ResumeTiming();
        history.model.setSearchQuery(query);
        shown = history.showSearch();
        state.PauseTiming();
        history.model.setSearchQuery(QString());
        history.showSearch();
        state.ResumeTiming();
    }
    state.counters["items shown"] = double(shown);
}
void BM_SearchFromWholeHistory(benchmark::State &state)
{
    searchFromWholeHistory(state, false);
}
BENCHMARK(BM_SearchFromWholeHistory)->ArgsProduct({{5000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
void BM_SearchFromWholeHistoryRowsWorkedOutAhead(benchmark::State &state)
{
    searchFromWholeHistory(state, true);
}
BENCHMARK(BM_SearchFromWholeHistoryRowsWorkedOutAhead)
    ->ArgsProduct({{5000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A search emptied again (Escape), from a list that shows its results (not timed): the model's order without the
// search given back, and the list widened to the whole history and laid out, as before it paints.
void BM_SearchClearedToWholeHistory(benchmark::State &state)
{
    const QString query = labelledQuery(state);
    ShownHistory history(int(state.range(0)));
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        history.model.setSearchQuery(query);
        history.showSearch();
        state.ResumeTiming();
        history.model.setSearchQuery(QString());
        shown = history.showSearch();
    }
    state.counters["items shown"] = double(shown);
}
BENCHMARK(BM_SearchClearedToWholeHistory)->ArgsProduct({{5000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The model's share of it: the history narrowed by the search text, typed over the whole history shown.
void BM_SearchFilter(benchmark::State &state)
{
    AppModel model;
    model.setItems(historyOf(int(state.range(0))));
    benchmark::DoNotOptimize(model.visibleItems());
    // What the first search keeps on the heap: the folded search texts (and the order it gives).
    const size_t heapBefore = mallinfo2().uordblks;
    QElapsedTimer first;
    first.start();
    model.setSearchQuery(u"xq"_qs);
    benchmark::DoNotOptimize(model.visibleItems());
    state.counters["first search ms"] = double(first.nsecsElapsed()) / 1e6;
    state.counters["MiB kept by the first search"] = double(mallinfo2().uordblks - heapBefore) / (1024.0 * 1024.0);
    model.setSearchQuery(QString());
    benchmark::DoNotOptimize(model.visibleItems());
    static const QStringList queries = {u"ka"_qs, u"ver lo"_qs};
    int n = 0;
    for (auto _ : state) {
        model.setSearchQuery(queries.at(n++ % 2));
        benchmark::DoNotOptimize(model.visibleItems());
    }
}
BENCHMARK(BM_SearchFilter)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same while the user types a word letter by letter and starts again: each keystroke but the first narrows the
// last one's result.
void BM_SearchTypingOn(benchmark::State &state)
{
    AppModel model;
    model.setItems(historyOf(int(state.range(0))));
    benchmark::DoNotOptimize(model.visibleItems());
    model.setSearchQuery(u"xq"_qs); // the texts folded, as after the first search
    benchmark::DoNotOptimize(model.visibleItems());
    static const QStringList queries = {u"v"_qs, u"ve"_qs, u"ver"_qs, u"ver "_qs, u"ver l"_qs, u"ver lo"_qs};
    int n = 0;
    for (auto _ : state) {
        model.setSearchQuery(queries.at(n++ % queries.size()));
        benchmark::DoNotOptimize(model.visibleItems());
    }
}
BENCHMARK(BM_SearchTypingOn)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
