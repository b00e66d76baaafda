#include "HistoryToolbarView.h"

#include "AccessibleWidgets.h"
#include "ApplicationIcons.h"
#include "BackgroundDrag.h"
#include "HistorySortMenu.h"
#include "KeyboardToolButton.h"
#include "Localization.h"
#include "SearchSuggestionsPopup.h"
#include "Symbols.h"
#include "TagDots.h"
#include "WindowColors.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <limits>

using namespace std::chrono_literals;

const QString HistoryToolbarView::searchIdentifier = QStringLiteral("HistoryToolbarSearch");
const QString HistoryToolbarView::flexibleSpaceIdentifier = QStringLiteral("HistoryToolbarFlexibleSpace");
const QString HistoryToolbarView::sortIdentifier = QStringLiteral("HistoryToolbarSort");
const QString HistoryToolbarView::pinIdentifier = QStringLiteral("HistoryToolbarPin");
const QString HistoryToolbarView::copySequenceIdentifier = QStringLiteral("HistoryToolbarCopySequence");
const QString HistoryToolbarView::commandIdentifier = QStringLiteral("HistoryToolbarCommand");

namespace {

constexpr int symbolSize = 16;
constexpr int pasteTargetIconSize = 22;

const QColor systemGreen(52, 199, 89);

// The container of the search field: a click anywhere in it beside the chips puts the caret into the text.
class SearchFieldContainerView final : public QWidget
{
public:
    SearchFieldContainerView(SearchTokenField &field, QWidget *parent) : QWidget(parent), m_field(field) { }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_field.deselectChip();
            m_field.textField().setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    SearchTokenField &m_field;
};

QImage imageOf(const QIcon &icon, int size)
{
    if (icon.isNull())
        return {};
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QImage image = icon.pixmap(QSize(size, size), ratio).toImage();
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

const QList<ItemCommandID> &HistoryToolbarView::actions()
{
    static const QList<ItemCommandID> actions {ItemCommandID::pasteItems, ItemCommandID::copyItems,
        ItemCommandID::openInBrowser, ItemCommandID::copyTextFromImage, ItemCommandID::copyTextFromQRCode,
        ItemCommandID::mergeItems};
    return actions;
}

QString HistoryToolbarView::identifier(ItemCommandID action)
{
    return QString::fromLatin1(itemCommandDescriptor(action).toolbarItem);
}

QStringList HistoryToolbarView::defaultItemIdentifiers()
{
    return {searchIdentifier, flexibleSpaceIdentifier, identifier(ItemCommandID::pasteItems),
        identifier(ItemCommandID::copyItems), sortIdentifier, copySequenceIdentifier, commandIdentifier, pinIdentifier};
}

HistoryToolbarView::HistoryToolbarView(std::function<std::optional<RunningApplication>()> pasteTarget,
    std::function<QIcon(const HistorySourceApplication &)> applicationIcon, QWidget *parent, Scheduler *scheduler)
    : QWidget(parent)
    , m_pasteTarget(std::move(pasteTarget))
    , m_applicationIcon(std::move(applicationIcon))
    , m_suggestionsPopup(std::make_unique<SearchSuggestionsPopup>())
{
    if (scheduler)
        m_scheduler = scheduler;
    setObjectName(QStringLiteral("historyToolbar"));
    // The window moves when its toolbar is dragged.
    BackgroundDrag::install(*this);

    // The search item: the lens, then the field.
    m_searchField = new SearchTokenField();
    m_searchContainer = new SearchFieldContainerView(*m_searchField, this);
    m_searchContainer->setObjectName(QStringLiteral("historySearchContainer"));
    m_searchField->setParent(m_searchContainer);
    m_searchField->setObjectName(QStringLiteral("historySearchField"));
    m_searchLogo = new QLabel(this);
    m_searchLogo->setFixedSize(20, 20);
    QFont font = m_searchField->textField().font();
    font.setPixelSize(18);
    font.setWeight(QFont::Light);
    m_searchField->textField().setFont(font);
    m_searchField->setFixedHeight(32);
    m_searchField->setDelegate(this);
    m_searchField->onTokensWidthChange = [this] { updateSearchContainerWidth(); };
    // The lens stands before the container, which is the field's alone.
    auto *searchLayout = new QHBoxLayout(m_searchContainer);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(m_searchField, 1, Qt::AlignVCenter);
    m_searchContainer->setFixedHeight(52);
    m_searchContainer->setFixedWidth(collapsedSearchWidth());
    m_suggestionsPopup->onSelect = [this](const SearchSuggestion &suggestion) { acceptSuggestion(suggestion); };

    m_flexibleSpace = new QWidget(this);
    m_flexibleSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    for (const ItemCommandID action : actions()) {
        QToolButton *button = makeButton(identifier(action));
        connect(button, &QToolButton::clicked, this, [this, action] { Q_EMIT m_requests.commandClicked(action); });
    }
    QToolButton *sort = makeButton(sortIdentifier);
    sort->setPopupMode(QToolButton::InstantPopup);
    connect(makeButton(copySequenceIdentifier), &QToolButton::clicked, &m_requests,
        &HistoryToolbarRequests::copySequenceModeToggled);
    connect(makeButton(commandIdentifier), &QToolButton::clicked, &m_requests,
        &HistoryToolbarRequests::commandPaletteRequested);
    QToolButton *pin = makeButton(pinIdentifier);
    // A toggle button: one name, pressed while the window stays up.
    pin->setCheckable(true);
    pin->setProperty(AccessibleWidgets::roleProperty, int(QAccessible::Button));
    connect(pin, &QToolButton::clicked, &m_requests, &HistoryToolbarRequests::pinToggled);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 10, 0);
    layout->setSpacing(4);
    m_itemIdentifiers = defaultItemIdentifiers();
    layOutItems();

    rebuildSortMenu();
    updateAppearanceColors();
    relabel();
}

HistoryToolbarView::~HistoryToolbarView()
{
    m_copySuccessReset.cancel();
    for (ScheduledCall &step : m_copyIconAnimationSteps)
        step.cancel();
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    m_searchField->setDelegate(nullptr);
    m_searchField->onTokensWidthChange = nullptr;
}

QToolButton *HistoryToolbarView::makeButton(const QString &identifier)
{
    auto *button = new KeyboardToolButton(this);
    button->setObjectName(identifier);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(symbolSize, symbolSize));
    button->setFixedHeight(28);
    button->setMinimumWidth(30);
    m_buttons.insert(identifier, button);
    return button;
}

QToolButton *HistoryToolbarView::button(const QString &identifier) const
{
    return m_buttons.value(identifier);
}

void HistoryToolbarView::layOutItems()
{
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    while (layout->count() > 0)
        delete layout->takeAt(0);
    for (QToolButton *button : std::as_const(m_buttons))
        button->hide();
    for (const QString &identifier : std::as_const(m_itemIdentifiers)) {
        if (identifier == searchIdentifier) {
            layout->addSpacing(1);
            layout->addWidget(m_searchLogo, 0, Qt::AlignVCenter);
            layout->addSpacing(11 - layout->spacing());
            layout->addWidget(m_searchContainer, m_isSearchExpanded ? 1 : 0);
        } else if (identifier == flexibleSpaceIdentifier) {
            layout->addWidget(m_flexibleSpace, m_isSearchExpanded ? 0 : 1);
        } else if (QToolButton *button = m_buttons.value(identifier)) {
            layout->addWidget(button);
            button->show();
        }
    }
    layout->invalidate();
}

// --- Texts and pictures ----------------------------------------------------------------------------------------------

QPixmap HistoryToolbarView::symbol(const QString &name, const QColor &color) const
{
    return Symbols::tintedPixmap(name, symbolSize, color, devicePixelRatioF());
}

QString HistoryToolbarView::actionTitle(ItemCommandID action, const std::optional<RunningApplication> &target) const
{
    const bool named = target && !target->name.isEmpty();
    switch (action) {
    case ItemCommandID::pasteItems:
        if (m_state.pasteItemCount) {
            return named ? localized(QStringLiteral("Paste %d Items to %@"), {*m_state.pasteItemCount, target->name})
                         : localized(QStringLiteral("Paste %d Items to Active App"), {*m_state.pasteItemCount});
        }
        return named ? localized(QStringLiteral("Paste to %@"), {target->name})
                     : localized(QStringLiteral("Paste to Active App"));
    case ItemCommandID::copyItems:
        if (m_state.copyItemCount)
            return localized(QStringLiteral("Copy %d Items to Clipboard"), {*m_state.copyItemCount});
        break;
    default:
        break;
    }
    return localized(QString::fromLatin1(itemCommandDescriptor(action).toolbarTitle));
}

QPixmap HistoryToolbarView::actionImage(ItemCommandID action, const std::optional<RunningApplication> &target) const
{
    if (action == ItemCommandID::pasteItems) {
        return ApplicationIcons::pasteTargetIcon(target, pasteTargetIconSize)
            .pixmap(QSize(pasteTargetIconSize, pasteTargetIconSize), devicePixelRatioF());
    }
    if (action == ItemCommandID::copyItems && m_isShowingCopySuccess)
        return symbol(QStringLiteral("checkmark"), systemGreen);
    return symbol(itemCommandSymbol(action), WindowColors::label(palette()));
}

bool HistoryToolbarView::isActionEnabled(ItemCommandID action) const
{
    switch (action) {
    case ItemCommandID::pasteItems:
        return m_state.canPaste;
    case ItemCommandID::copyItems:
        return m_state.canCopy;
    default:
        return m_state.shows(action);
    }
}

void HistoryToolbarView::updateActionItems()
{
    updateActionItems(m_pasteTarget ? m_pasteTarget() : std::nullopt);
}

void HistoryToolbarView::updateActionItems(const std::optional<RunningApplication> &target)
{
    m_actionItemsTarget = target;
    for (const ItemCommandID action : actions()) {
        QToolButton *item = m_buttons.value(identifier(action));
        const QString title = actionTitle(action, target);
        item->setText(title);
        item->setToolTip(title);
        item->setAccessibleName(title);
        item->setEnabled(isActionEnabled(action));
        if (action == ItemCommandID::pasteItems) {
            item->setIconSize(QSize(pasteTargetIconSize, pasteTargetIconSize));
            // The icon shows the application a paste goes to; a screen reader hears it named.
            item->setAccessibleDescription(target && !target->name.isEmpty()
                    ? localized(QStringLiteral("Paste target: %@"), {target->name})
                    : QString());
        }
        if (action == ItemCommandID::copyItems)
            setCopyImage(actionImage(action, target));
        else
            item->setIcon(QIcon(actionImage(action, target)));
    }
}

void HistoryToolbarView::updateActionItemsVisibility()
{
    // The wanted action items stand in their order between the flexible space and the sort item; paste stays.
    for (const ItemCommandID action : actions()) {
        if (!m_state.shows(action))
            m_itemIdentifiers.removeOne(identifier(action));
    }
    for (const ItemCommandID action : actions()) {
        const QString id = identifier(action);
        if (!m_state.shows(action) || m_itemIdentifiers.contains(id))
            continue;
        qsizetype index = -1;
        for (qsizetype before = actions().indexOf(action) - 1; before >= 0 && index < 0; --before) {
            const qsizetype found = m_itemIdentifiers.indexOf(identifier(actions().at(before)));
            if (found >= 0)
                index = found + 1;
        }
        if (index < 0)
            index = m_itemIdentifiers.contains(sortIdentifier) ? m_itemIdentifiers.indexOf(sortIdentifier)
                                                               : m_itemIdentifiers.size();
        m_itemIdentifiers.insert(index, id);
    }
    layOutItems();
}

void HistoryToolbarView::updatePinItem()
{
    const QString title = m_state.isPinned ? localized(QStringLiteral("Stop always displaying"))
                                           : localized(QStringLiteral("Always display"));
    QToolButton *item = m_buttons.value(pinIdentifier);
    item->setText(title);
    item->setToolTip(title);
    // The name stays; the pressed state tells whether the window is pinned.
    item->setAccessibleName(localized(QStringLiteral("Always display")));
    item->setChecked(m_state.isPinned);
    QAccessible::State pressed;
    pressed.pressed = true;
    QAccessibleStateChangeEvent event(item, pressed);
    QAccessible::updateAccessibility(&event);
    item->setIcon(QIcon(symbol(m_state.isPinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"),
        m_state.isPinned ? palette().color(QPalette::Highlight) : WindowColors::label(palette()))));
}

void HistoryToolbarView::updateCopySequenceItem()
{
    const bool enabled = m_state.isCopySequenceModeEnabled;
    const QString title = enabled ? localized(QStringLiteral("Disable Copy Sequence"))
                                  : localized(QStringLiteral("Enable Copy Sequence"));
    QToolButton *item = m_buttons.value(copySequenceIdentifier);
    item->setText(title);
    item->setToolTip(title);
    item->setAccessibleName(title);
    item->setIcon(
        QIcon(enabled ? symbol(QStringLiteral("square.stack.3d.up.fill"), palette().color(QPalette::Highlight))
                      : symbol(QStringLiteral("square.stack.3d.up"), WindowColors::label(palette()))));
}

void HistoryToolbarView::updateSearchPlaceholder()
{
    m_searchField->setPlaceholderText(localized(QStringLiteral("Type to search...")));
    // The empty field is as wide as its placeholder in this language, so that it is never cut short.
    if (!m_searchContainer)
        return;
    if (!m_isSearchExpanded)
        m_searchContainer->setFixedWidth(collapsedSearchWidth());
    else
        m_searchContainer->setMinimumWidth(collapsedSearchWidth());
}

int HistoryToolbarView::collapsedSearchWidth() const
{
    const SearchTokenTextField &text = m_searchField->textField();
    const QMargins margins = text.textMargins();
    // The line edit keeps two pixels beside its text on either side; one more for the rounding of the advance.
    const int placeholder = QFontMetrics(text.font()).horizontalAdvance(localized(QStringLiteral("Type to search...")))
        + margins.left() + margins.right() + 2 * 2 + 1;
    return qMax(searchBaseWidth, placeholder);
}

void HistoryToolbarView::relabel()
{
    updateSearchPlaceholder();
    m_searchContainer->setToolTip(localized(QStringLiteral("Search history")));
    m_searchContainer->setAccessibleName(localized(QStringLiteral("Search")));
    m_searchField->setAccessibleName(localized(QStringLiteral("Search")));
    m_searchField->textField().setAccessibleName(localized(QStringLiteral("Search")));
    m_searchLogo->setAccessibleName(localized(QStringLiteral("Search history")));
    QToolButton *sort = m_buttons.value(sortIdentifier);
    sort->setText(localized(QStringLiteral("Sort")));
    sort->setToolTip(localized(QStringLiteral("Sort history")));
    sort->setAccessibleName(localized(QStringLiteral("Sort")));
    QToolButton *command = m_buttons.value(commandIdentifier);
    command->setText(localized(QStringLiteral("Command")));
    command->setToolTip(localized(QStringLiteral("Command")));
    command->setAccessibleName(localized(QStringLiteral("Command")));
    updateActionItems();
    updatePinItem();
    updateCopySequenceItem();
    rebuildSortMenu();
    syncSearchTokensWithFilters(); // the content types' titles
    m_suggestionsPopup->relabel();
}

void HistoryToolbarView::updateAppearanceColors()
{
    const QColor placeholder = palette().color(QPalette::PlaceholderText);
    m_searchLogo->setPixmap(
        Symbols::tintedPixmap(QStringLiteral("magnifyingglass"), 20, placeholder, devicePixelRatioF()));
    QPalette textColors = m_searchField->textField().palette();
    textColors.setColor(QPalette::PlaceholderText, placeholder);
    textColors.setColor(QPalette::Base, Qt::transparent);
    m_searchField->textField().setPalette(textColors);
    m_buttons.value(sortIdentifier)
        ->setIcon(QIcon(symbol(QStringLiteral("line.3.horizontal.decrease"), WindowColors::label(palette()))));
    m_buttons.value(commandIdentifier)
        ->setIcon(QIcon(symbol(QStringLiteral("command"), WindowColors::label(palette()))));
    updateActionItems();
    updatePinItem();
    updateCopySequenceItem();
    m_searchLogo->update();
    m_searchField->update();
}

// --- State from the controller ---------------------------------------------------------------------------------------

void HistoryToolbarView::setState(const HistoryToolbarState &state)
{
    const HistoryToolbarState previous = std::exchange(m_state, state);
    if (!previous.sameVisibility(state))
        updateActionItemsVisibility();
    // Each copy sets the state again, mostly unchanged: the items are labelled again only when their state or the
    // application a paste goes to changed. A hidden toolbar does not ask for that application (the X server and the
    // process behind the focused window, at every copy): its items keep the one they name, which is asked for
    // again when the toolbar shows.
    if (!isVisible()) {
        if (previous != state)
            updateActionItems(m_actionItemsTarget.value_or(std::nullopt));
        m_actionItemsTarget.reset();
    } else if (const std::optional<RunningApplication> target = m_pasteTarget ? m_pasteTarget() : std::nullopt;
               previous != state || !m_actionItemsTarget || *m_actionItemsTarget != target) {
        updateActionItems(target);
    }
    if (previous.isPinned != state.isPinned)
        updatePinItem();
    if (previous.isCopySequenceModeEnabled != state.isCopySequenceModeEnabled)
        updateCopySequenceItem();
    if (previous.sortOption != state.sortOption || previous.isSortReversed != state.isSortReversed
        || previous.isCopySequenceModeEnabled != state.isCopySequenceModeEnabled)
        rebuildSortMenu();
}

void HistoryToolbarView::setFilters(const HistoryToolbarFilters &filters)
{
    m_filters = filters;
    syncSearchTokensWithFilters();
    rebuildSortMenu();
}

QMenu *HistoryToolbarView::sortMenu() const
{
    return m_sortMenu.get();
}

void HistoryToolbarView::rebuildSortMenu()
{
    // An open menu is a snapshot: it is replaced once it closed.
    if (m_sortMenu && m_sortMenu->isVisible()) {
        m_isSortMenuStale = true;
        return;
    }
    m_isSortMenuStale = false;
    HistorySortMenuState state;
    state.isCopySequenceModeEnabled = m_state.isCopySequenceModeEnabled;
    state.sortOption = m_state.sortOption;
    state.isSortReversed = m_state.isSortReversed;
    state.selectedFilterContentTypes = m_filters.contentTypes;
    state.filterTags = m_filters.tags;
    state.selectedFilterTagIDs = m_filters.tagIDs;
    state.filterSourceApplications = m_filters.sourceApplications;
    state.selectedFilterSourceApplicationIDs = m_filters.sourceApplicationIDs;
    // Each choice is reported while the toolbar is there to report it.
    const QPointer<HistoryToolbarRequests> requests(&m_requests);
    HistorySortMenuActions actions;
    actions.selectSortOption = [requests](HistorySortOption option) {
        if (requests)
            Q_EMIT requests->sortOptionSelected(option);
    };
    actions.toggleSortOrder = [requests] {
        if (requests)
            Q_EMIT requests->sortOrderToggled();
    };
    actions.setContentTypeFilter = [requests](HistoryFilterContentType type, bool isSelected) {
        if (requests)
            Q_EMIT requests->contentTypeFilterSwitched(type, isSelected);
    };
    actions.setTagFilter = [requests](qint64 id, bool isSelected) {
        if (requests)
            Q_EMIT requests->tagFilterSwitched(id, isSelected);
    };
    actions.clearTagFilter = [requests] {
        if (requests)
            Q_EMIT requests->tagFilterCleared();
    };
    actions.setSourceApplicationFilter = [requests](const QString &id, bool isSelected) {
        if (requests)
            Q_EMIT requests->sourceApplicationFilterSwitched(id, isSelected);
    };
    actions.clearSourceApplicationFilter = [requests] {
        if (requests)
            Q_EMIT requests->sourceApplicationFilterCleared();
    };
    actions.clearFilters = [requests] {
        if (requests)
            Q_EMIT requests->filtersCleared();
    };
    std::unique_ptr<QMenu> menu = makeHistorySortMenu(state, actions, m_applicationIcon);
    menu->setObjectName(QStringLiteral("historySortMenu"));
    connect(menu.get(), &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                releaseSortButton();
                if (m_isSortMenuStale)
                    rebuildSortMenu();
            },
            Qt::QueuedConnection);
    });
    m_buttons.value(sortIdentifier)->setMenu(menu.get());
    // The old menu may be the one whose choice is being reported right now: it goes once that is over.
    if (m_sortMenu)
        m_sortMenu.release()->deleteLater();
    m_sortMenu = std::move(menu);
}

void HistoryToolbarView::releaseSortButton()
{
    // While the menu was open it had the pointer: the button saw it leave for a click elsewhere neither then nor
    // at the next move, and went on being drawn under the pointer, as if pressed.
    QToolButton *sort = m_buttons.value(sortIdentifier);
    if (!sort || sort->rect().contains(sort->mapFromGlobal(QCursor::pos())))
        return;
    if (sort->isDown())
        sort->setDown(false);
    if (sort->testAttribute(Qt::WA_UnderMouse)) {
        sort->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(sort, &leave);
    }
    sort->update();
}

// --- Search field ----------------------------------------------------------------------------------------------------

QString HistoryToolbarView::searchText() const
{
    return m_searchField->textField().text();
}

void HistoryToolbarView::setSearchText(const QString &text)
{
    if (m_searchField->textField().text() == text)
        return;
    m_searchField->textField().setText(text);
    updateSearchContainerWidth();
}

bool HistoryToolbarView::hasSelectedSearchText() const
{
    return m_searchField->textField().hasSelectedText();
}

bool HistoryToolbarView::isSearchFieldFocused() const
{
    return m_searchField->textField().hasFocus() || m_searchField->hasFocus();
}

void HistoryToolbarView::focusSearchField()
{
    m_searchField->deselectChip();
    SearchTokenTextField &text = m_searchField->textField();
    text.setFocus(Qt::ShortcutFocusReason);
    text.deselect();
    text.end(false);
}

void HistoryToolbarView::selectSearchText()
{
    m_searchField->deselectChip();
    SearchTokenTextField &text = m_searchField->textField();
    text.setFocus(Qt::ShortcutFocusReason);
    text.selectAll();
}

void HistoryToolbarView::showSearchFieldMenu()
{
    SearchTokenTextField &text = m_searchField->textField();
    const QPoint at = text.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, text.mapToGlobal(at));
    QCoreApplication::sendEvent(&text, &event);
}

void HistoryToolbarView::insertKeyEvent(const QKeyEvent &event)
{
    m_searchField->insertKeyEvent(event);
}

void HistoryToolbarView::searchTokenFieldDidChangeText(SearchTokenField &field)
{
    // The search is one line.
    SearchTokenTextField &text = field.textField();
    QString cleaned = text.text();
    cleaned.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &character : cleaned) {
        if (character == u'\n' || character == u'\r' || character == QChar(0x2028) || character == QChar(0x2029)
            || character == QChar(0x0B) || character == QChar(0x0C) || character == QChar(0x85))
            character = u' ';
    }
    if (cleaned != text.text()) {
        const int position = text.cursorPosition();
        text.setText(cleaned);
        text.setCursorPosition(qMin(position, int(cleaned.size())));
    }
    Q_EMIT m_requests.searchQueryChanged(text.text());
    updateSearchContainerWidth();
    updateSuggestions();
}

void HistoryToolbarView::searchTokenFieldDidRemoveToken(SearchTokenField &, const SearchToken &token)
{
    applyTokenFilter(token.kind, false);
    updateSearchContainerWidth();
    updateSuggestions();
}

void HistoryToolbarView::searchTokenFieldMoveSelection(
    SearchTokenField &, HistorySelectionDirection direction, bool extendsSelection)
{
    if (!m_suggestionsPopup->isVisible()) {
        if (extendsSelection)
            Q_EMIT m_requests.listSelectionExtendRequested(direction);
        else
            Q_EMIT m_requests.listSelectionMoveRequested(direction);
        return;
    }
    moveHighlight(direction);
}

bool HistoryToolbarView::searchTokenFieldPerform(SearchTokenField &, SearchTokenFieldCommand command)
{
    if (command == SearchTokenFieldCommand::accept)
        return m_suggestionsPopup->isVisible() && acceptHighlightedSuggestion();
    if (m_suggestionsPopup->isVisible()) {
        m_suggestionsPopup->hide();
        return true;
    }
    if (searchText().isEmpty() && !hasSearchTokens())
        return false;
    clearSearch();
    return true;
}

void HistoryToolbarView::moveHighlight(HistorySelectionDirection direction)
{
    m_suggestionsPopup->moveHighlight(direction);
}

bool HistoryToolbarView::acceptHighlightedSuggestion()
{
    const int index = m_suggestionsPopup->selectedIndex();
    const QList<SearchSuggestion> &suggestions = m_suggestionsPopup->suggestions();
    if (index < 0 || index >= suggestions.size())
        return false;
    acceptSuggestion(suggestions.at(index));
    return true;
}

bool HistoryToolbarView::handleKeyDown(const HistoryKeyEvent &event)
{
    if (!m_suggestionsPopup->isVisible() || !m_searchField->isEditing() || event.modifiers() != 0)
        return false;
    switch (event.keyCode) {
    case 125: // Down
    case 126: // Up
        moveHighlight(event.keyCode == 125 ? HistorySelectionDirection::down : HistorySelectionDirection::up);
        return true;
    case 36: // Return
    case 76: // Enter
    case 48: // Tab
        return acceptHighlightedSuggestion();
    case 53: // Escape
        m_suggestionsPopup->hide();
        return true;
    default:
        return false;
    }
}

void HistoryToolbarView::applyTokenFilter(const SearchTokenKind &kind, bool isSelected)
{
    if (kind.isContentType())
        Q_EMIT m_requests.contentTypeFilterSwitched(kind.contentTypeValue(), isSelected);
    else if (kind.isTag())
        Q_EMIT m_requests.tagFilterSwitched(kind.tagID(), isSelected);
    else
        Q_EMIT m_requests.sourceApplicationFilterSwitched(kind.sourceApplicationID(), isSelected);
}

QList<SearchToken> HistoryToolbarView::sortedTokens(
    QList<SearchToken> tokens, const QList<Tag> &tags, const QList<HistorySourceApplication> &applications)
{
    constexpr int missing = std::numeric_limits<int>::max();
    const auto key = [&](const SearchToken &token) -> std::pair<int, int> {
        if (token.kind.isContentType())
            return {0, int(token.kind.contentTypeValue())};
        if (token.kind.isSourceApplication()) {
            const auto found = std::find_if(applications.cbegin(), applications.cend(),
                [&](const HistorySourceApplication &a) { return a.id == token.kind.sourceApplicationID(); });
            return {1, found == applications.cend() ? missing : int(found - applications.cbegin())};
        }
        const auto found
            = std::find_if(tags.cbegin(), tags.cend(), [&](const Tag &t) { return t.id == token.kind.tagID(); });
        return {2, found == tags.cend() ? missing : int(found - tags.cbegin())};
    };
    std::stable_sort(
        tokens.begin(), tokens.end(), [&](const SearchToken &a, const SearchToken &b) { return key(a) < key(b); });
    return tokens;
}

void HistoryToolbarView::acceptSuggestion(const SearchSuggestion &suggestion)
{
    m_suggestionsPopup->hide();
    QList<SearchToken> tokens = m_searchField->tokens();
    const bool present = std::any_of(
        tokens.cbegin(), tokens.cend(), [&](const SearchToken &token) { return token.kind == suggestion.token.kind; });
    if (!present) {
        tokens.append(suggestion.token);
        tokens = sortedTokens(tokens, m_filters.tags, m_filters.sourceApplications);
    }
    m_searchField->setTokens(tokens);
    updateSearchContainerWidth();
    if (!searchText().isEmpty()) {
        m_searchField->textField().setText(QString());
        Q_EMIT m_requests.searchQueryChanged(QString());
    }
    applyTokenFilter(suggestion.token.kind, true);
    m_searchField->textField().setFocus(Qt::OtherFocusReason);
}

QImage HistoryToolbarView::cachedApplicationIcon(const HistorySourceApplication &application)
{
    const auto found = m_applicationIcons.constFind(application.id);
    if (found != m_applicationIcons.constEnd())
        return *found;
    const QImage image = m_applicationIcon ? imageOf(m_applicationIcon(application), 16) : QImage();
    m_applicationIcons.insert(application.id, image);
    return image;
}

void HistoryToolbarView::updateSuggestions()
{
    QWidget *window = this->window();
    if (!m_searchField->isEditing() || !window || !window->isVisible()) {
        m_suggestionsPopup->hide();
        return;
    }
    QSet<SearchTokenKind> excluded;
    for (const SearchToken &token : m_searchField->tokens())
        excluded.insert(token.kind);
    const QList<SearchSuggestion> suggestions
        = buildSearchSuggestions(searchText(), m_filters.tags, m_filters.sourceApplications, excluded, suggestionLimit,
            [this](const HistorySourceApplication &application) { return cachedApplicationIcon(application); });
    if (suggestions.isEmpty()) {
        m_suggestionsPopup->hide();
        return;
    }
    const SearchTokenTextField &text = m_searchField->textField();
    const QRect anchor(text.mapToGlobal(QPoint(0, 0)), text.size());
    m_suggestionsPopup->show(suggestions, anchor, window);
}

void HistoryToolbarView::syncSearchTokensWithFilters()
{
    QList<SearchToken> tokens;
    for (const auto value : HistoryFilterContentType::allCases) {
        const HistoryFilterContentType type(value);
        if (m_filters.contentTypes.contains(type))
            tokens.append(
                SearchToken {SearchTokenKind::contentType(type), searchTokenTitle(type), searchTokenImage(type)});
    }
    for (const HistorySourceApplication &application : std::as_const(m_filters.sourceApplications)) {
        if (m_filters.sourceApplicationIDs.contains(application.id))
            tokens.append(SearchToken {SearchTokenKind::sourceApplication(application.id), application.name,
                cachedApplicationIcon(application)});
    }
    for (const Tag &tag : std::as_const(m_filters.tags)) {
        if (m_filters.tagIDs.contains(tag.id))
            tokens.append(
                SearchToken {SearchTokenKind::tag(tag.id), tag.name, imageOf(TagDots::colorDot(tag.color), 12)});
    }
    m_searchField->setTokens(tokens);
    updateSearchContainerWidth();
    updateSuggestions();
}

void HistoryToolbarView::clearSearch()
{
    m_suggestionsPopup->hide();
    if (!searchText().isEmpty())
        m_searchField->textField().setText(QString());
    Q_EMIT m_requests.searchQueryChanged(QString());
    if (!m_searchField->tokens().isEmpty()) {
        m_searchField->setTokens({});
        updateSearchContainerWidth();
        Q_EMIT m_requests.filtersCleared();
    }
    updateSearchContainerWidth();
    if (window())
        m_searchField->textField().setFocus(Qt::OtherFocusReason);
}

void HistoryToolbarView::updateSearchContainerWidth()
{
    const bool expanded = !searchText().isEmpty() || !m_searchField->tokens().isEmpty();
    if (expanded == m_isSearchExpanded)
        return;
    m_isSearchExpanded = expanded;
    if (expanded) {
        m_searchContainer->setMinimumWidth(collapsedSearchWidth());
        m_searchContainer->setMaximumWidth(QWIDGETSIZE_MAX);
        m_flexibleSpace->setFixedWidth(searchTrailingGap);
    } else {
        m_searchContainer->setFixedWidth(collapsedSearchWidth());
        m_flexibleSpace->setMinimumWidth(0);
        m_flexibleSpace->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    layOutItems();
    layout()->activate();
}

void HistoryToolbarView::scheduleSearchContainerWidthUpdate()
{
    if (std::exchange(m_isSearchContainerWidthUpdateScheduled, true))
        return;
    m_scheduler->schedule(0ms, this, [this] {
        m_isSearchContainerWidthUpdateScheduled = false;
        updateSearchContainerWidth();
    });
}

// --- Item actions and the copy notice --------------------------------------------------------------------------------

void HistoryToolbarView::setCopyImage(const QPixmap &pixmap)
{
    m_copyImage = pixmap;
    ++m_copyImageChangeCount;
    m_buttons.value(identifier(ItemCommandID::copyItems))->setIcon(QIcon(pixmap));
}

void HistoryToolbarView::showCopySuccess()
{
    m_copySuccessReset.cancel();
    m_isShowingCopySuccess = true;
    const std::optional<RunningApplication> target = m_pasteTarget ? m_pasteTarget() : std::nullopt;
    animateCopyImage(actionImage(ItemCommandID::copyItems, target));
    m_copySuccessReset = m_scheduler->schedule(std::chrono::milliseconds(copySuccessMs), this, [this] {
        m_isShowingCopySuccess = false;
        animateCopyImage(actionImage(ItemCommandID::copyItems, std::nullopt));
    });
}

void HistoryToolbarView::animateCopyImage(const QPixmap &to)
{
    ++m_copyIconAnimationID;
    for (ScheduledCall &step : m_copyIconAnimationSteps)
        step.cancel();
    m_copyIconAnimationSteps.clear();
    const int id = m_copyIconAnimationID;
    const QPixmap from = m_copyImage;
    if (from.isNull() || to.isNull()) {
        setCopyImage(to);
        return;
    }
    for (int k = 1; k <= copyIconAnimationSteps; ++k) {
        m_copyIconAnimationSteps.append(m_scheduler->schedule(
            std::chrono::milliseconds(k * copyIconAnimationStepMs), this, [this, id, k, from, to] {
                if (id != m_copyIconAnimationID)
                    return;
                setCopyImage(
                    k == copyIconAnimationSteps ? to : crossFade(from, to, k / double(copyIconAnimationSteps)));
            }));
    }
}

QPixmap HistoryToolbarView::crossFade(const QPixmap &from, const QPixmap &to, qreal progress)
{
    if (from.isNull())
        return to;
    if (to.isNull())
        return from;
    const qreal ratio = qMax(from.devicePixelRatio(), to.devicePixelRatio());
    const QSize size(qMax(from.width(), to.width()), qMax(from.height(), to.height()));
    QPixmap canvas(size);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const auto drawCentred = [&](const QPixmap &pixmap, qreal opacity) {
        painter.setOpacity(opacity);
        painter.drawPixmap((size.width() - pixmap.width()) / 2, (size.height() - pixmap.height()) / 2, pixmap);
    };
    drawCentred(from, 1.0 - progress);
    drawCentred(to, progress);
    painter.end();
    canvas.setDevicePixelRatio(ratio);
    return canvas;
}

// --- Widget ----------------------------------------------------------------------------------------------------------

void HistoryToolbarView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(WindowColors::edge(palette()));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void HistoryToolbarView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateAppearanceColors();
}

void HistoryToolbarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_actionItemsTarget)
        updateActionItems();
    // The window's own events: the suggestions go when it loses the focus or hides, and follow it when it moves.
    QWidget *window = this->window();
    if (window != this && window != m_observedWindow) {
        if (m_observedWindow)
            m_observedWindow->removeEventFilter(this);
        m_observedWindow = window;
        window->installEventFilter(this);
    }
}

bool HistoryToolbarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_observedWindow) {
        switch (event->type()) {
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            m_suggestionsPopup->hide();
            break;
        case QEvent::Resize:
            scheduleSearchContainerWidthUpdate();
            break;
        case QEvent::Move:
            if (m_suggestionsPopup->isVisible())
                updateSuggestions();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
