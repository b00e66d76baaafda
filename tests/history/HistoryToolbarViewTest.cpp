#include "HistoryToolbarView.h"

#include "AccessibleWidgets.h"
#include "HistoryKeyEvent.h"
#include "Localization.h"
#include "ManualScheduler.h"
#include "SearchSuggestionsPopup.h"
#include "WindowProbe.h"

#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Action = ItemCommandID;

namespace {

void setShown(HistoryToolbarState &state, ItemCommandID id, bool shown)
{
    state.shownActions.removeAll(id);
    if (shown)
        state.shownActions.append(id);
}

// Every request of the toolbar, written down as text.
struct RequestLog
{
    void listenTo(HistoryToolbarRequests &requests)
    {
        using R = HistoryToolbarRequests;
        const auto write = [this, &requests](auto signal, auto text) {
            QObject::connect(
                &requests, signal, &requests, [this, text](auto... values) { log.append(text(values...)); });
        };
        write(&R::searchQueryChanged, [](const QString &query) -> QString { return u"query "_qs + query; });
        write(&R::contentTypeFilterSwitched, [](HistoryFilterContentType type, bool isSelected) -> QString {
            return u"type %1 %2"_qs.arg(type.rawValue()).arg(isSelected);
        });
        write(&R::tagFilterSwitched,
            [](qint64 tagID, bool isSelected) -> QString { return u"tag %1 %2"_qs.arg(tagID).arg(isSelected); });
        write(&R::sourceApplicationFilterSwitched,
            [](const QString &id, bool isSelected) -> QString { return u"app %1 %2"_qs.arg(id).arg(isSelected); });
        write(&R::tagFilterCleared, [] { return u"clearTags"_qs; });
        write(&R::sourceApplicationFilterCleared, [] { return u"clearApps"_qs; });
        write(&R::filtersCleared, [] { return u"clearFilters"_qs; });
        write(&R::sortOptionSelected,
            [](HistorySortOption option) -> QString { return u"sort "_qs + option.rawValue(); });
        write(&R::sortOrderToggled, [] { return u"reverse"_qs; });
        write(&R::commandClicked, [](ItemCommandID command) -> QString { return itemCommandName(command); });
        write(&R::pinToggled, [] { return u"pin"_qs; });
        write(&R::copySequenceModeToggled, [] { return u"sequence"_qs; });
        write(&R::commandPaletteRequested, [] { return u"palette"_qs; });
        write(&R::listSelectionMoveRequested, [](HistorySelectionDirection direction) -> QString {
            return direction == HistorySelectionDirection::up ? u"list up"_qs : u"list down"_qs;
        });
        write(&R::listSelectionExtendRequested, [](HistorySelectionDirection direction) -> QString {
            return direction == HistorySelectionDirection::up ? u"list extend up"_qs : u"list extend down"_qs;
        });
    }
    QStringList take() { return std::exchange(log, {}); }

    QStringList log;
};

const QList<Tag> tags = {Tag {1, u"Work"_qs, u"#3B85ED"_qs}, Tag {2, u"Texas"_qs, u"not a colour"_qs}};
const QList<HistorySourceApplication> applications
    = {HistorySourceApplication {u"name:text editor"_qs, u"Text Editor"_qs, std::nullopt},
        HistorySourceApplication {u"org.example.Terminal"_qs, u"Terminal"_qs, std::nullopt}};

// A toolbar across the top of a window that has the focus, typing into the search.
struct ToolbarHarness
{
    explicit ToolbarHarness(std::optional<RunningApplication> target = std::nullopt)
        : ToolbarHarness(std::function<std::optional<RunningApplication>()>([target] { return target; }))
    { }
    explicit ToolbarHarness(std::function<std::optional<RunningApplication>()> pasteTarget)
        : toolbar(std::move(pasteTarget), {}, &window, &scheduler)
    {
        requests.listenTo(toolbar.requests());
        HistoryToolbarFilters filters;
        filters.tags = tags;
        filters.sourceApplications = applications;
        toolbar.setFilters(filters);
        window.resize(640, 60);
        toolbar.setGeometry(0, 0, 640, 60);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        toolbar.focusSearchField();
    }
    QStringList titles() const
    {
        QStringList result;
        for (const SearchToken &token : toolbar.searchField().tokens())
            result.append(token.title);
        return result;
    }
    void type(const QString &text) { QTest::keyClicks(&toolbar.searchField().textField(), text); }
    bool key(const QString &shortcut) { return toolbar.handleKeyDown(HistoryKeyEvent::fromShortcutText(shortcut)); }
    QString actionID(Action action) const { return HistoryToolbarView::identifier(action); }

    ManualClock clock;
    ManualScheduler scheduler {clock};
    RequestLog requests;
    QWidget window;
    HistoryToolbarView toolbar;
};

} // namespace

TEST(HistoryToolbarView, OptionalActionItemsStandInTheirOrderBeforeTheSortItem)
{
    ToolbarHarness h;
    const QString search = HistoryToolbarView::searchIdentifier, space = HistoryToolbarView::flexibleSpaceIdentifier,
                  sort = HistoryToolbarView::sortIdentifier, sequence = HistoryToolbarView::copySequenceIdentifier,
                  command = HistoryToolbarView::commandIdentifier, pin = HistoryToolbarView::pinIdentifier;
    const QString paste = h.actionID(Action::pasteItems), copy = h.actionID(Action::copyItems),
                  browser = h.actionID(Action::openInBrowser), merge = h.actionID(Action::mergeItems);
    EXPECT_EQ(h.toolbar.itemIdentifiers(), QStringList({search, space, paste, copy, sort, sequence, command, pin}));
    EXPECT_FALSE(h.toolbar.button(paste)->isEnabled());
    EXPECT_FALSE(h.toolbar.button(copy)->isEnabled());
    EXPECT_EQ(h.toolbar.button(paste)->toolTip(), u"Paste to Active App"_qs);

    HistoryToolbarState state = h.toolbar.state();
    setShown(state, Action::copyItems, true);
    setShown(state, Action::mergeItems, true);
    setShown(state, Action::openInBrowser, true);
    h.toolbar.setState(state);
    EXPECT_EQ(h.toolbar.itemIdentifiers(),
        QStringList({search, space, paste, copy, browser, merge, sort, sequence, command, pin}));
    setShown(state, Action::copyItems, false);
    h.toolbar.setState(state);
    EXPECT_EQ(
        h.toolbar.itemIdentifiers(), QStringList({search, space, paste, browser, merge, sort, sequence, command, pin}));
    setShown(state, Action::copyItems, true);
    h.toolbar.setState(state);
    EXPECT_EQ(h.toolbar.itemIdentifiers().mid(2, 4), QStringList({paste, copy, browser, merge}));

    // Each item reports its click.
    state.canPaste = state.canCopy = true;
    setShown(state, Action::copyTextFromImage, true);
    setShown(state, Action::copyTextFromQRCode, true);
    h.toolbar.setState(state);
    for (const Action action : HistoryToolbarView::actions())
        h.toolbar.button(h.actionID(action))->click();
    h.toolbar.button(sequence)->click();
    h.toolbar.button(command)->click();
    h.toolbar.button(pin)->click();
    EXPECT_EQ(h.requests.take(),
        QStringList({u"pasteItems"_qs, u"copyItems"_qs, u"openInBrowser"_qs, u"copyTextFromImage"_qs,
            u"copyTextFromQRCode"_qs, u"mergeItems"_qs, u"sequence"_qs, u"palette"_qs, u"pin"_qs}));
}

// A fresh toolbar shows Copy and says so: turning on other items keeps it, turning it off takes it away.
TEST(HistoryToolbarView, AFreshToolbarShowsCopyUntilToldOtherwise)
{
    ToolbarHarness h;
    const QString copy = h.actionID(Action::copyItems);
    EXPECT_TRUE(h.toolbar.state().shows(Action::copyItems));
    HistoryToolbarState state = h.toolbar.state();
    setShown(state, Action::mergeItems, true);
    setShown(state, Action::openInBrowser, true);
    h.toolbar.setState(state);
    EXPECT_EQ(h.toolbar.itemIdentifiers().mid(2, 4),
        QStringList(
            {h.actionID(Action::pasteItems), copy, h.actionID(Action::openInBrowser), h.actionID(Action::mergeItems)}));

    ToolbarHarness empty;
    HistoryToolbarState nothingSelected = empty.toolbar.state();
    setShown(nothingSelected, Action::copyItems, false); // what the controller pushes for an empty history
    empty.toolbar.setState(nothingSelected);
    EXPECT_FALSE(empty.toolbar.itemIdentifiers().contains(copy));
}

TEST(HistoryToolbarView, ItemTitlesNameThePasteTargetAndTheCount)
{
    ToolbarHarness h(RunningApplication {u"Text Editor"_qs, u"org.example.Editor"_qs, {}, 0, {}});
    const auto title = [&](Action action) { return h.toolbar.button(h.actionID(action))->toolTip(); };
    EXPECT_EQ(title(Action::pasteItems), u"Paste to Text Editor"_qs);
    // A screen reader hears the application its icon shows.
    EXPECT_EQ(
        h.toolbar.button(h.actionID(Action::pasteItems))->accessibleDescription(), u"Paste target: Text Editor"_qs);
    HistoryToolbarState state = h.toolbar.state();
    state.pasteItemCount = 3;
    state.copyItemCount = 3;
    state.isPinned = true;
    state.isCopySequenceModeEnabled = true;
    h.toolbar.setState(state);
    EXPECT_EQ(title(Action::pasteItems), u"Paste 3 Items to Text Editor"_qs);
    EXPECT_EQ(title(Action::copyItems), u"Copy 3 Items to Clipboard"_qs);
    EXPECT_EQ(h.toolbar.button(HistoryToolbarView::pinIdentifier)->toolTip(), u"Stop always displaying"_qs);
    EXPECT_EQ(h.toolbar.button(HistoryToolbarView::copySequenceIdentifier)->toolTip(), u"Disable Copy Sequence"_qs);
    // In copy-sequence mode the menu only filters.
    ASSERT_NE(WindowProbe::sortMenu(h.toolbar), nullptr);
    EXPECT_EQ(WindowProbe::sortMenu(h.toolbar)->actions().size(), 1);

    ToolbarHarness nameless(RunningApplication {});
    HistoryToolbarState counted = nameless.toolbar.state();
    counted.pasteItemCount = 2;
    nameless.toolbar.setState(counted);
    EXPECT_EQ(
        nameless.toolbar.button(nameless.actionID(Action::pasteItems))->toolTip(), u"Paste 2 Items to Active App"_qs);
    EXPECT_TRUE(nameless.toolbar.button(nameless.actionID(Action::pasteItems))->accessibleDescription().isEmpty());
}

// Each copy pushes the state again, mostly as it was, and the items are labelled again only for a change; the
// application a paste goes to can change under an unchanged state, and the paste item follows it.
TEST(HistoryToolbarView, ThePasteItemFollowsItsTargetWhileTheStateStaysTheSame)
{
    std::optional<RunningApplication> target;
    ToolbarHarness h([&target] { return target; });
    const QToolButton *paste = h.toolbar.button(h.actionID(Action::pasteItems));
    EXPECT_EQ(paste->toolTip(), u"Paste to Active App"_qs);
    target = RunningApplication {u"Terminal"_qs, u"org.example.Terminal"_qs, {}, 0, {}};
    h.toolbar.setState(h.toolbar.state());
    EXPECT_EQ(paste->toolTip(), u"Paste to Terminal"_qs);
    target.reset();
    h.toolbar.setState(h.toolbar.state());
    EXPECT_EQ(paste->toolTip(), u"Paste to Active App"_qs);
}

// While the window is hidden, copies go on setting the state: the toolbar follows it without asking where a paste
// would go (a look at the X server and the focused window's process each time), and asks once when it shows.
TEST(HistoryToolbarView, AHiddenToolbarAsksForThePasteTargetOnlyWhenItShows)
{
    std::optional<RunningApplication> target;
    int asked = 0;
    ToolbarHarness h([&] {
        ++asked;
        return target;
    });
    const QToolButton *paste = h.toolbar.button(h.actionID(Action::pasteItems));
    h.window.hide();
    asked = 0;
    target = RunningApplication {u"Terminal"_qs, u"org.example.Terminal"_qs, {}, 0, {}};
    HistoryToolbarState state = h.toolbar.state();
    for (const int count : {2, 3, 3}) {
        state.pasteItemCount = count;
        h.toolbar.setState(state);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(paste->toolTip(), u"Paste 3 Items to Active App"_qs) << "the state is followed while hidden";
    h.window.show();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(paste->toolTip(), u"Paste 3 Items to Terminal"_qs);
}

// With no application to paste into (the window was opened from one of this program's own windows) or one whose
// icon the theme lacks, the paste item shows the generic application icon, not an empty outline.
TEST(HistoryToolbarView, ThePasteItemShowsTheGenericApplicationIconWithoutATarget)
{
    for (const std::optional<RunningApplication> &target : {std::optional<RunningApplication>(),
             std::optional(RunningApplication {u"Tool"_qs, u"tool"_qs, {}, 0, u"no-such-icon-anywhere"_qs})}) {
        SCOPED_TRACE(target ? "unknown icon" : "no target");
        ToolbarHarness h(target);
        const QToolButton *paste = h.toolbar.button(h.actionID(Action::pasteItems));
        const QImage icon = paste->icon().pixmap(22, 22).toImage();
        ASSERT_FALSE(icon.isNull());
        // An outline leaves its middle empty; the application icon is filled there.
        EXPECT_GT(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)), 200);
    }
}

TEST(HistoryToolbarView, TheCopyCheckMarkLastsASecondAfterTheLastCopyAndFadesInEightSteps)
{
    ToolbarHarness h;
    const int changes = WindowProbe::copyImageChangeCount(h.toolbar);
    h.toolbar.showCopySuccess();
    EXPECT_TRUE(WindowProbe::isShowingCopySuccess(h.toolbar));
    h.scheduler.advance(160ms);
    EXPECT_EQ(WindowProbe::copyImageChangeCount(h.toolbar), changes + 8);
    h.scheduler.advance(340ms);
    h.toolbar.showCopySuccess(); // half a second later: the second starts again
    h.scheduler.advance(900ms);
    EXPECT_TRUE(WindowProbe::isShowingCopySuccess(h.toolbar));
    h.scheduler.advance(100ms);
    EXPECT_FALSE(WindowProbe::isShowingCopySuccess(h.toolbar));
    h.scheduler.advance(160ms);
    EXPECT_EQ(WindowProbe::copyImageChangeCount(h.toolbar), changes + 8 + 8 + 8);
    EXPECT_EQ(h.scheduler.pendingCount(), 0);

    // Halfway, both pictures show at half strength, centred on the larger canvas.
    QPixmap black(4, 4), white(8, 8);
    black.fill(Qt::black);
    white.fill(Qt::white);
    const QImage half = WindowProbe::crossFade(black, white, 0.5).toImage();
    EXPECT_EQ(half.size(), QSize(8, 8));
    EXPECT_NEAR(qAlpha(half.pixel(0, 0)), 128, 1);
    EXPECT_NEAR(qGray(half.pixel(4, 4)), 128, 2);
    EXPECT_EQ(WindowProbe::crossFade(QPixmap(), white, 0.3).size(), QSize(8, 8));
}

// The empty field shows its whole placeholder in every language (German's is longer than the base width).
TEST(HistoryToolbarView, TheEmptySearchFieldShowsItsWholePlaceholder)
{
    ToolbarHarness h;
    for (const QString &language : supportedInterfaceLanguages()) {
        setCurrentInterfaceLanguage(language);
        h.toolbar.relabel();
        h.toolbar.layout()->activate();
        const SearchTokenTextField &text = h.toolbar.searchField().textField();
        const QString placeholder = text.placeholderText();
        EXPECT_EQ(placeholder, localized(u"Type to search..."_qs)) << language.toStdString();
        const QMargins margins = text.textMargins();
        EXPECT_LE(QFontMetrics(text.font()).horizontalAdvance(placeholder) + margins.left() + margins.right() + 4,
            text.width())
            << language.toStdString();
    }
    setCurrentInterfaceLanguage(u"en"_qs);
    h.toolbar.relabel();
    h.toolbar.layout()->activate();
    EXPECT_EQ(WindowProbe::searchContainer(h.toolbar).width(), HistoryToolbarView::searchBaseWidth);
}

TEST(HistoryToolbarView, TheSearchWidensWithTextOrTokensAndNarrowsWhenEmpty)
{
    ToolbarHarness h;
    EXPECT_EQ(WindowProbe::searchContainer(h.toolbar).width(), HistoryToolbarView::searchBaseWidth);
    h.type(u"a"_qs);
    const int wide = WindowProbe::searchContainer(h.toolbar).width();
    const QWidget *paste = h.toolbar.button(h.actionID(Action::pasteItems));
    EXPECT_GT(wide, HistoryToolbarView::searchBaseWidth);
    EXPECT_EQ(paste->x() - WindowProbe::searchContainer(h.toolbar).geometry().right() - 1,
        HistoryToolbarView::searchTrailingGap + 2 * h.toolbar.layout()->spacing());
    h.toolbar.setSearchText(QString());
    EXPECT_EQ(WindowProbe::searchContainer(h.toolbar).width(), HistoryToolbarView::searchBaseWidth);
    h.toolbar.setFilters([&] {
        HistoryToolbarFilters filters = h.toolbar.filters();
        filters.tagIDs = {1};
        return filters;
    }());
    EXPECT_EQ(WindowProbe::searchContainer(h.toolbar).width(), wide);
}

TEST(HistoryToolbarView, TokensFollowTheFiltersAndReportTheirChanges)
{
    ToolbarHarness h;
    HistoryToolbarFilters filters = h.toolbar.filters();
    filters.contentTypes = {HistoryFilterContentType::text, HistoryFilterContentType::favorites};
    filters.tagIDs = {2, 1, 99}; // 99 is offered nowhere: no token
    filters.sourceApplicationIDs = {u"org.example.Terminal"_qs};
    h.toolbar.setFilters(filters);
    EXPECT_EQ(h.titles(), QStringList({u"Favorites"_qs, u"Text"_qs, u"Terminal"_qs, u"Work"_qs, u"Texas"_qs}));

    // Backspace at the start of the text selects the last chip, a second removes it: the filter is told.
    h.requests.take();
    QTest::keyClick(&h.toolbar.searchField().textField(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(h.requests.take(), QStringList({u"tag 2 0"_qs}));
    EXPECT_EQ(h.titles().size(), 4);

    // Clearing empties text and tokens and clears the filters.
    h.type(u"x"_qs);
    h.requests.take();
    h.toolbar.clearSearch();
    EXPECT_TRUE(h.titles().isEmpty());
    EXPECT_TRUE(h.toolbar.searchText().isEmpty());
    EXPECT_EQ(h.requests.take(), QStringList({u"query "_qs, u"clearFilters"_qs}));
}

TEST(HistoryToolbarView, AcceptingASuggestionAddsItsTokenInOrderAndSelectsItsFilter)
{
    ToolbarHarness h;
    HistoryToolbarFilters filters = h.toolbar.filters();
    filters.contentTypes = {HistoryFilterContentType::text};
    filters.tagIDs = {1};
    h.toolbar.setFilters(filters);
    h.type(u"term"_qs);
    ASSERT_TRUE(WindowProbe::suggestionsPopup(h.toolbar).isVisible());
    ASSERT_EQ(WindowProbe::suggestionsPopup(h.toolbar).suggestions().first().token.title, u"Terminal"_qs);
    h.requests.take();
    EXPECT_TRUE(h.key(u"return"_qs));
    EXPECT_EQ(h.titles(), QStringList({u"Text"_qs, u"Terminal"_qs, u"Work"_qs}));
    // The typed text goes first, then the filter.
    EXPECT_EQ(h.requests.take(), QStringList({u"query "_qs, u"app org.example.Terminal 1"_qs}));
    EXPECT_FALSE(WindowProbe::suggestionsPopup(h.toolbar).isVisible());
    EXPECT_TRUE(h.toolbar.searchField().isEditing());

    // A tag that is a token already: no second chip, but reported as selected.
    WindowProbe::suggestionsPopup(h.toolbar).onSelect(
        SearchSuggestion {SearchToken {SearchTokenKind::tag(1), u"Work"_qs, {}}, {}});
    EXPECT_EQ(h.titles().size(), 3);
    EXPECT_EQ(h.requests.take(), QStringList({u"tag 1 1"_qs}));
}

TEST(HistoryToolbarView, KeysWhileTheSuggestionsShow)
{
    ToolbarHarness h;
    h.type(u"te"_qs); // Text, Favorites, Text Editor, Terminal, Texas
    ASSERT_TRUE(WindowProbe::suggestionsPopup(h.toolbar).isVisible());
    const int count = int(WindowProbe::suggestionsPopup(h.toolbar).suggestions().size());
    ASSERT_EQ(count, 5);
    // Held modifiers leave the keys to the window.
    EXPECT_FALSE(h.key(u"shift+down"_qs));
    EXPECT_FALSE(h.key(u"cmd+up"_qs));
    EXPECT_TRUE(h.key(u"up"_qs)); // from the first row round to the last
    EXPECT_EQ(WindowProbe::suggestionsPopup(h.toolbar).selectedIndex(), count - 1);
    EXPECT_TRUE(h.key(u"down"_qs));
    EXPECT_EQ(WindowProbe::suggestionsPopup(h.toolbar).selectedIndex(), 0);
    EXPECT_FALSE(h.key(u"a"_qs));

    // Escape: first hides the popup, then clears the search, then is the window's.
    h.requests.take();
    EXPECT_TRUE(h.key(u"escape"_qs));
    EXPECT_FALSE(WindowProbe::suggestionsPopup(h.toolbar).isVisible());
    EXPECT_EQ(h.toolbar.searchText(), u"te"_qs);
    EXPECT_FALSE(h.key(u"escape"_qs)); // the hook only acts while the popup shows
    QTest::keyClick(&h.toolbar.searchField().textField(), Qt::Key_Escape);
    EXPECT_TRUE(h.toolbar.searchText().isEmpty());
    EXPECT_EQ(h.requests.take(), QStringList({u"query "_qs}));

    // Return with the popup hidden is not the toolbar's; Up and Down then move the list, and with Shift they extend
    // its selection.
    EXPECT_FALSE(h.key(u"return"_qs));
    QTest::keyClick(&h.toolbar.searchField().textField(), Qt::Key_Down);
    QTest::keyClick(&h.toolbar.searchField().textField(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(h.requests.take(), QStringList({u"list down"_qs, u"list extend up"_qs}));

    // Two lines pasted in become one, reported as such.
    h.toolbar.searchField().textField().insert(u"two\nlines"_qs);
    EXPECT_EQ(h.toolbar.searchText(), u"two lines"_qs);
    EXPECT_EQ(h.requests.take(), QStringList({u"query two lines"_qs}));
}

// A screen reader meets the suggestions as a list named for what it is, its entries named by their titles and the
// highlighted one selected; a chip is named by its text; the pin is a toggle button with one name, pressed while
// the window is pinned. In English and German.
TEST(HistoryToolbarView, SuggestionsChipsAndThePinTellAScreenReaderWhatTheyAre)
{
    AccessibleWidgets::install();
    const struct
    {
        const char *language;
        QList<std::pair<QString, QString>> firstSuggestions; // typed, then the first suggestion
        QString list;
        QString pin;
    } cases[] = {
        {"en", {{u"ima"_qs, u"Image"_qs}, {u"mouse"_qs, u"Mousepad"_qs}, {u"urg"_qs, u"Urgent"_qs}},
            u"Search suggestions"_qs, u"Always display"_qs},
        {"de", {{u"bil"_qs, u"Bild"_qs}, {u"mouse"_qs, u"Mousepad"_qs}, {u"urg"_qs, u"Urgent"_qs}},
            u"Suchvorschläge"_qs, u"Immer anzeigen"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        setCurrentInterfaceLanguage(QString::fromLatin1(c.language));
        ToolbarHarness h;
        HistoryToolbarFilters filters = h.toolbar.filters();
        filters.tags = {Tag {7, u"Urgent"_qs, u"#ED2626"_qs}};
        filters.sourceApplications = {HistorySourceApplication {u"name:mousepad"_qs, u"Mousepad"_qs, std::nullopt}};
        h.toolbar.setFilters(filters);
        SearchSuggestionsPopup &popup = WindowProbe::suggestionsPopup(h.toolbar);
        const auto read = [&](QAccessibleInterface *list) {
            QStringList entries;
            for (int i = 0; i < list->childCount(); ++i) {
                QAccessibleInterface *entry = list->child(i);
                EXPECT_TRUE(entry && entry->role() == QAccessible::ListItem && entry->parent() == list) << i;
                EXPECT_EQ(list->indexOfChild(entry), i);
                entries.append(entry->text(QAccessible::Name) + (entry->state().selected ? u" *"_qs : QString()));
            }
            return entries;
        };

        for (const auto &[typed, first] : c.firstSuggestions) {
            SCOPED_TRACE(typed.toStdString());
            h.toolbar.searchField().textField().clear();
            h.type(typed);
            ASSERT_TRUE(popup.isVisible());
            QAccessibleInterface *list = QAccessible::queryAccessibleInterface(popup.panel());
            ASSERT_TRUE(list);
            EXPECT_EQ(list->role(), QAccessible::List);
            EXPECT_EQ(list->text(QAccessible::Name), c.list);
            QStringList shown;
            for (const SearchSuggestion &suggestion : popup.suggestions())
                shown.append(suggestion.token.title);
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown.first(), first);
            shown.first() += u" *"_qs;
            EXPECT_EQ(read(list), shown);
        }

        // The highlight is the selected entry; accepted, the suggestion is a chip that reads as its title.
        h.toolbar.searchField().textField().clear();
        h.type(c.firstSuggestions.first().first.left(1));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(popup.panel());
        ASSERT_GE(list->childCount(), 2);
        EXPECT_TRUE(h.key(u"down"_qs));
        EXPECT_EQ(read(list).filter(u" *"_qs), QStringList({popup.suggestions().at(1).token.title + u" *"_qs}));
        EXPECT_EQ(list->focusChild(), list->child(1));
        const QString accepted = popup.suggestions().at(1).token.title;
        EXPECT_TRUE(h.key(u"return"_qs));
        ASSERT_EQ(h.toolbar.searchField().chipViews().size(), 1);
        QAccessibleInterface *chip = QAccessible::queryAccessibleInterface(h.toolbar.searchField().chipViews().first());
        EXPECT_EQ(chip->text(QAccessible::Name), accepted);
        EXPECT_EQ(chip->role(), QAccessible::StaticText);

        // The pin: one name, pressed while pinned, and pressed by its action.
        QToolButton *pinButton = h.toolbar.button(HistoryToolbarView::pinIdentifier);
        QAccessibleInterface *pin = QAccessible::queryAccessibleInterface(pinButton);
        for (const bool pinned : {false, true, false}) {
            HistoryToolbarState state = h.toolbar.state();
            state.isPinned = pinned;
            h.toolbar.setState(state);
            EXPECT_EQ(pin->role(), QAccessible::Button);
            EXPECT_EQ(pin->text(QAccessible::Name), c.pin);
            EXPECT_TRUE(pin->state().checkable);
            EXPECT_EQ(pin->state().pressed, pinned);
            EXPECT_EQ(pin->state().checked, pinned);
        }
        h.requests.take();
        pin->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(h.requests.take(), QStringList({u"pin"_qs}));
    }
    setCurrentInterfaceLanguage(u"en"_qs);
}

// After the interface language changed, the search and its suggestions are named in the new language, as their texts
// show it.
TEST(HistoryToolbarView, TheNamesFollowTheInterfaceLanguage)
{
    AccessibleWidgets::install();
    ToolbarHarness h;
    SearchSuggestionsPopup &popup = WindowProbe::suggestionsPopup(h.toolbar);
    h.type(u"ima"_qs);
    ASSERT_TRUE(popup.isVisible());
    const auto nameOf = [](QObject *object) {
        return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name).toStdString();
    };
    EXPECT_EQ(nameOf(popup.panel()), "Search suggestions");
    h.toolbar.searchField().textField().clear();

    setCurrentInterfaceLanguage(u"de"_qs);
    h.toolbar.relabel();
    h.type(u"bil"_qs);
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(nameOf(popup.panel()), "Suchvorschläge");
    EXPECT_EQ(nameOf(&h.toolbar.searchField().textField()), "Suchen");
    setCurrentInterfaceLanguage(u"en"_qs);
}

TEST(HistoryToolbarView, TheSortMenuReportsChoicesAndIsRebuiltWithTheState)
{
    ToolbarHarness h;
    const auto find = [&](const QString &title) -> QAction * {
        QList<QMenu *> menus = {WindowProbe::sortMenu(h.toolbar)};
        while (!menus.isEmpty()) {
            QMenu *menu = menus.takeFirst();
            for (QAction *action : menu->actions()) {
                if (action->text() == title)
                    return action;
                if (action->menu())
                    menus.append(action->menu());
            }
        }
        return nullptr;
    };
    ASSERT_NE(find(u"Number of Copies"_qs), nullptr);
    find(u"Number of Copies"_qs)->trigger();
    find(u"Images"_qs)->trigger();
    EXPECT_EQ(h.requests.take(), QStringList({u"sort Number of Copies"_qs, u"type images 1"_qs}));

    HistoryToolbarState state = h.toolbar.state();
    state.sortOption = HistorySortOption::numberOfCopies;
    h.toolbar.setState(state);
    HistoryToolbarFilters filters = h.toolbar.filters();
    filters.contentTypes = {HistoryFilterContentType::images};
    h.toolbar.setFilters(filters);
    EXPECT_TRUE(find(u"Number of Copies"_qs)->isChecked());
    find(u"Images"_qs)->trigger(); // checked now: unselects
    EXPECT_EQ(h.requests.take(), QStringList({u"type images 0"_qs}));
}
