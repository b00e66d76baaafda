// The item commands' keys in the history window on a real display, pressed through the X server: each key that binds
// an item command asks the window's runner for what the entry of the menu that shows that key asks for, with one and
// with several items selected, and a key no entry shows asks for nothing. The toolbar offers Copy exactly where the
// menu does, and its Copy asks for the same. After a search, Down takes the keys into the list, where they act on
// the items; Tab walks the toolbar's buttons, which show the focus (pictures, light and dark) and take Space and
// Return.

#include "AppDelegate.h"
#include "AppDelegateProbe.h"
#include "FloatingHistoryWindow.h"
#include "History.h"
#include "HistoryContentViewController.h"
#include "HistoryTableView.h"
#include "HistoryToolbarView.h"
#include "ItemCommandRegistry.h"
#include "ItemCommandRunner.h"
#include "KeyboardTestSupport.h"
#include "PreferencesStore.h"
#include "RefusedCopyNotice.h"
#include "SQLiteHistoryStore.h"
#include "TestSupport.h"
#include "WindowColors.h"
#include "WindowProbe.h"
#include "Xclip.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QuietAlerts final : public AlertPresenter
{
public:
    void inform(Style, const QString &, const QString &) override { }
    bool confirm(const QString &, const QString &, const QString &, const QString &) override { return false; }
};

ClipboardItem storedItem(int n, ClipboardKind kind, const std::optional<QString> &text)
{
    ClipboardItem item;
    item.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    item.kind = kind;
    item.text = text;
    item.copiedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * (10 - n));
    item.firstCopiedAt = item.copiedAt;
    item.byteSize = text ? text->size() : 100;
    item.copyCount = 1;
    return item.refreshingSearchText({});
}

// The shortcut text as xdotool names the keys ("shift+cmd+c" is shift+ctrl+c).
QString xdotoolKeys(const QString &shortcut)
{
    QStringList keys;
    for (const QString &part : shortcut.split(QLatin1Char('+'))) {
        if (part == u"cmd")
            keys.append(QStringLiteral("ctrl"));
        else if (part == u"option")
            keys.append(QStringLiteral("alt"));
        else if (part == u"return")
            keys.append(QStringLiteral("Return"));
        else if (part == u"delete")
            keys.append(QStringLiteral("BackSpace"));
        else if (part == u",")
            keys.append(QStringLiteral("comma"));
        else
            keys.append(part);
    }
    return keys.join(QLatin1Char('+'));
}

bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), keys}) == 0;
}

bool type(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}) == 0;
}

// The menu the keys open: whose it is and where it stands. Escape closes it again. A menu may run an event loop of
// its own, in which a timer looks for it.
struct OpenedMenu
{
    QPointer<QMenu> menu;
    QPointer<QWidget> parent;
    QPoint position;
};

std::optional<OpenedMenu> menuOpenedBy(const QString &keys)
{
    std::optional<OpenedMenu> seen;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (seen || !menu || !menu->isVisible())
            return;
        seen = OpenedMenu {menu, menu->parentWidget(), menu->pos()};
        key(QStringLiteral("Escape"));
    });
    watch.start();
    if (!key(keys) || !waitUntil([&] { return seen && !QApplication::activePopupWidget(); }))
        return std::nullopt;
    return seen;
}

// The program on this display with the items stored before it starts, its history window shown and the items of
// the given numbers selected in the list.
struct ShownWindow
{
    explicit ShownWindow(const QList<ClipboardItem> &items, AppAppearance appearance = AppAppearance::system)
    {
        locations = {root.path() + QStringLiteral("/Varnisto2"), root.path() + QStringLiteral("/Varnisto.conf")};
        QDir().mkpath(locations.supportDirectory);
        AppPreferences preferences;
        preferences.hasCompletedOnboarding = true;
        preferences.soundEffectsEnabled = false;
        preferences.appearance = appearance;
        PreferencesStore(locations.settingsFilePath).save(preferences);
        {
            SQLiteHistoryStore store(locations.supportDirectory);
            EXPECT_TRUE(store.upsertItems(items));
        }
        delegate = std::make_unique<AppDelegate>(locations, PlatformServices::x11(), std::make_unique<QuietAlerts>());
        delegate->applicationDidFinishLaunching();
        EXPECT_TRUE(waitUntil([&] { return AppDelegateProbe::coordinator(*delegate).historyWindow() != nullptr; }));
        window = dynamic_cast<FloatingHistoryWindow *>(AppDelegateProbe::coordinator(*delegate).historyWindow());
    }
    ~ShownWindow()
    {
        delegate.reset();
        QCoreApplication::processEvents();
    }

    bool showWithSelection(const QList<QUuid> &ids)
    {
        AppDelegateProbe::coordinator(*delegate).showHistoryWindow(false, true);
        if (!QTest::qWaitForWindowExposed(&WindowProbe::panel(*window))
            || !QTest::qWaitForWindowActive(&WindowProbe::panel(*window)))
            return false;
        AppModel &model = AppDelegateProbe::model(*delegate);
        if (!waitUntil([&] { return qsizetype(model.visibleItems().size()) >= ids.size(); }))
            return false;
        model.setSelectedItemID(ids.first());
        model.setSelectedItemIDs(QSet<QUuid>(ids.cbegin(), ids.cend()));
        model.setSelectedItemIDsInSelectionOrder(ids);
        HistoryContentViewController &controller = WindowProbe::contentViewController(*window);
        return waitUntil([&] {
            return controller.list().tableView().selectedRows().size() == ids.size()
                && controller.currentKeyFocus() == HistoryKeyFocus::list;
        });
    }
    ItemCommandRunner &runner() const { return WindowProbe::runner(WindowProbe::contentViewController(*window)); }

    QTemporaryDir root;
    AppDelegate::Locations locations;
    std::unique_ptr<AppDelegate> delegate;
    FloatingHistoryWindow *window = nullptr;
};

// What the menu of the selection asks for beside this key: the one-item menu for one item, the selection's menu for
// several; the type filter and the settings, which concern no item, are the palette's entries.
std::optional<ItemCommandRequest> menuRequest(
    const QList<ClipboardItem> &selection, const AppPreferences &preferences, const QString &shortcut)
{
    ItemCommandContext context;
    context.preferences = preferences;
    const QList<ItemCommandEntry> menu = selection.size() == 1
        ? ItemCommandRegistry::itemMenu(selection.first(), context)
        : ItemCommandRegistry::selectionMenu(selection, context);
    for (const ItemCommandEntry &entry : menu) {
        if (entry.shortcut == shortcut)
            return entry.request;
    }
    for (const ItemCommandEntry &entry : ItemCommandRegistry::paletteCommands(selection, context)) {
        if (entry.shortcut == shortcut && entry.request.itemIDs.isEmpty())
            return entry.request;
    }
    return std::nullopt;
}

} // namespace

TEST(HistoryItemShortcuts, EveryItemKeyAsksWhatItsMenuEntryAsks)
{
    const QList<ClipboardItem> items {storedItem(1, ClipboardKind::text, QStringLiteral("alpha")),
        storedItem(2, ClipboardKind::text, QStringLiteral("beta\ngamma")),
        storedItem(3, ClipboardKind::text, QStringLiteral("delta"))};
    const AppPreferences defaults;
    int pressed = 0;
    for (const ShortcutField field : itemCommandShortcutFields()) {
        for (const QList<ClipboardItem> &selection : {items.mid(2, 1), items.mid(1, 2)}) {
            const QString shortcut = defaults.*field;
            SCOPED_TRACE(QStringLiteral("%1 with %2 selected").arg(shortcut).arg(selection.size()).toStdString());
            ShownWindow s(items);
            ASSERT_NE(s.window, nullptr);
            QList<QUuid> ids;
            for (const ClipboardItem &item : selection)
                ids.append(item.id);
            ASSERT_TRUE(s.showWithSelection(ids));
            const std::optional<ItemCommandRequest> expected
                = menuRequest(AppDelegateProbe::model(*s.delegate).visibleSelectedItems(),
                    AppDelegateProbe::model(*s.delegate).preferences(), shortcut);

            QList<ItemCommandRequest> asked;
            QObject::connect(&s.runner(), &ItemCommandRunner::runAsked,
                [&](const ItemCommandRequest &request) { asked.append(request); });
            ASSERT_TRUE(key(xdotoolKeys(shortcut)));
            if (expected) {
                ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); })) << "nothing asked";
                EXPECT_EQ(asked.first(), *expected) << itemCommandName(asked.first().id).toStdString();
            } else {
                // Down after the key: once the list has moved, the key before it has been handled.
                const std::optional<QUuid> before = AppDelegateProbe::model(*s.delegate).selectedItemID();
                ASSERT_TRUE(key(QStringLiteral("Down")));
                ASSERT_TRUE(waitUntil([&] { return AppDelegateProbe::model(*s.delegate).selectedItemID() != before; }));
                EXPECT_TRUE(asked.isEmpty()) << itemCommandName(asked.first().id).toStdString();
            }
            ++pressed;
        }
    }
    EXPECT_EQ(pressed, 26);
}

// Two items of which one is text cannot be copied together: neither the toolbar nor the menu offers Copy, and the
// copy key asks for nothing. Two texts can: both offer it and the toolbar's Copy asks for the menu's copy.
TEST(HistoryItemShortcuts, TheToolbarOffersCopyWhereTheMenuDoes)
{
    const QList<ClipboardItem> items {storedItem(1, ClipboardKind::image, std::nullopt),
        storedItem(2, ClipboardKind::text, QStringLiteral("beta")),
        storedItem(3, ClipboardKind::text, QStringLiteral("gamma"))};
    for (const bool withImage : {true, false}) {
        SCOPED_TRACE(withImage ? "text and image" : "two texts");
        ShownWindow s(items);
        ASSERT_NE(s.window, nullptr);
        const QList<QUuid> ids
            = withImage ? QList<QUuid> {items.at(1).id, items.at(0).id} : QList<QUuid> {items.at(2).id, items.at(1).id};
        ASSERT_TRUE(s.showWithSelection(ids));
        AppModel &model = AppDelegateProbe::model(*s.delegate);
        const std::optional<ItemCommandRequest> menu
            = menuRequest(model.visibleSelectedItems(), model.preferences(), model.preferences().copySelectedShortcut);
        HistoryToolbarView &toolbar = WindowProbe::toolbar(*s.window);
        ASSERT_TRUE(waitUntil([&] { return toolbar.state().shows(ItemCommandID::copyItems) == bool(menu); }));
        EXPECT_EQ(
            toolbar.itemIdentifiers().contains(HistoryToolbarView::identifier(ItemCommandID::copyItems)), !withImage);
        if (withImage) {
            EXPECT_FALSE(menu);
            continue;
        }
        QList<ItemCommandRequest> asked;
        QObject::connect(&s.runner(), &ItemCommandRunner::runAsked,
            [&](const ItemCommandRequest &request) { asked.append(request); });
        QToolButton *copy = toolbar.button(HistoryToolbarView::identifier(ItemCommandID::copyItems));
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->isEnabled());
        copy->click();
        ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
        EXPECT_EQ(asked.first(), *menu);
        EXPECT_EQ(asked.first().id, ItemCommandID::copyItems);
    }
}

// Typed into the list, a search takes the keys, and there Ctrl+Backspace erases the word, as in any text field. Down
// then takes them into the list with the query kept: Ctrl+Backspace deletes the item, Space previews it, the Menu key
// and Shift+F10 open its menu at its row, a letter goes back to the search, and Up at the top returns to the field,
// where the two keys open the highlighted row's menu still, and the field's own menu once no row is highlighted.
TEST(HistoryItemShortcuts, AfterASearchDownTakesTheItemKeysIntoTheList)
{
    const QList<ClipboardItem> items {storedItem(1, ClipboardKind::text, QStringLiteral("trigger words")),
        storedItem(2, ClipboardKind::text, QStringLiteral("applebanana")),
        storedItem(3, ClipboardKind::text, QStringLiteral("cherry"))};
    ShownWindow s(items);
    ASSERT_NE(s.window, nullptr);
    ASSERT_TRUE(s.showWithSelection({items.at(2).id}));
    AppModel &model = AppDelegateProbe::model(*s.delegate);
    HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
    HistoryTableView &table = controller.list().tableView();
    HistoryToolbarView &toolbar = WindowProbe::toolbar(*s.window);
    const auto focusIs
        = [&](HistoryKeyFocus focus) { return waitUntil([&] { return controller.currentKeyFocus() == focus; }); };
    const auto listed = [&] {
        QStringList texts;
        for (const ClipboardItem *item : model.visibleItems())
            texts.append(item->text.value_or(QString()));
        return texts;
    };
    QList<ItemCommandRequest> asked;
    QObject::connect(
        &s.runner(), &ItemCommandRunner::runAsked, [&](const ItemCommandRequest &request) { asked.append(request); });

    ASSERT_TRUE(type(QStringLiteral("applebanana")));
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList {QStringLiteral("applebanana")}; }));
    ASSERT_TRUE(focusIs(HistoryKeyFocus::searchField));
    ASSERT_TRUE(key(QStringLiteral("ctrl+BackSpace")));
    ASSERT_TRUE(waitUntil([&] { return toolbar.searchText().isEmpty(); }));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_NE(model.item(items.at(1).id), nullptr);

    ASSERT_TRUE(type(QStringLiteral("applebanana")));
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList {QStringLiteral("applebanana")}; }));
    ASSERT_TRUE(key(QStringLiteral("Down")));
    ASSERT_TRUE(focusIs(HistoryKeyFocus::list));
    EXPECT_EQ(toolbar.searchText(), QStringLiteral("applebanana"));
    ASSERT_TRUE(key(QStringLiteral("ctrl+BackSpace")));
    ASSERT_TRUE(waitUntil([&] { return model.item(items.at(1).id) == nullptr; }));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().itemIDs, QList<QUuid> {items.at(1).id});
    EXPECT_EQ(toolbar.searchText(), QStringLiteral("applebanana"));

    // Escape empties the search; the letters typed in the list go to the field.
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([&] { return toolbar.searchText().isEmpty() && listed().size() == 2; }));
    ASSERT_TRUE(type(QStringLiteral("trigger")));
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList {QStringLiteral("trigger words")}; }));
    ASSERT_TRUE(focusIs(HistoryKeyFocus::searchField));
    ASSERT_TRUE(key(QStringLiteral("Down")));
    ASSERT_TRUE(focusIs(HistoryKeyFocus::list));
    ASSERT_TRUE(key(QStringLiteral("space")));
    ASSERT_TRUE(waitUntil([&] { return controller.keyDispatchState(HistoryKeyFocus::list).isOverlayOpen; }));
    EXPECT_EQ(toolbar.searchText(), QStringLiteral("trigger"));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([&] { return !controller.keyDispatchState(HistoryKeyFocus::list).isOverlayOpen; }));
    ASSERT_TRUE(focusIs(HistoryKeyFocus::list));

    for (const QString &keys : {QStringLiteral("Menu"), QStringLiteral("shift+F10")}) {
        SCOPED_TRACE(keys.toStdString());
        const std::optional<OpenedMenu> menu = menuOpenedBy(keys);
        ASSERT_TRUE(menu);
        // The item's menu, with its top left corner on the row.
        EXPECT_EQ(menu->parent, &table);
        const QRect row = table.visualRect(table.model()->index(table.selectedRow(), 0));
        EXPECT_TRUE(QRect(table.viewport()->mapToGlobal(row.topLeft()), row.size()).contains(menu->position))
            << menu->position.x() << "," << menu->position.y();
        EXPECT_TRUE(focusIs(HistoryKeyFocus::list));
        EXPECT_TRUE(s.window->isVisible());
    }

    // Back in the field, the row stays highlighted: the keys open its menu there too, and then go on in the list.
    for (const QString &keys : {QStringLiteral("Menu"), QStringLiteral("shift+F10")}) {
        SCOPED_TRACE(keys.toStdString());
        ASSERT_TRUE(key(QStringLiteral("Up")));
        ASSERT_TRUE(focusIs(HistoryKeyFocus::searchField));
        const std::optional<OpenedMenu> menu = menuOpenedBy(keys);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->parent, &table);
        EXPECT_TRUE(focusIs(HistoryKeyFocus::list));
    }
    EXPECT_EQ(toolbar.searchText(), QStringLiteral("trigger"));

    // A search that finds nothing highlights no row: the field's own menu.
    ASSERT_TRUE(type(QStringLiteral("zq")));
    ASSERT_TRUE(waitUntil([&] { return listed().isEmpty(); }));
    ASSERT_TRUE(focusIs(HistoryKeyFocus::searchField));
    for (const QString &keys : {QStringLiteral("Menu"), QStringLiteral("shift+F10")}) {
        SCOPED_TRACE(keys.toStdString());
        const std::optional<OpenedMenu> menu = menuOpenedBy(keys);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->parent, &toolbar.searchField().textField());
        EXPECT_TRUE(focusIs(HistoryKeyFocus::searchField));
    }
    EXPECT_EQ(toolbar.searchText(), QStringLiteral("triggerzq"));
    EXPECT_EQ(model.item(items.at(0).id) != nullptr, true);
}

// Tab goes from the search field through the toolbar's buttons to the list, Shift+Tab back; each button draws its
// focus (pictures of the toolbar, light and dark) and is named for a screen reader, as the window and its field are;
// the list draws its focus too, with a ring that the search field's focus leaves out.
// Space and Return press the focused button, open the sort menu, and neither paste nor preview.
TEST(HistoryItemShortcuts, TabWalksTheToolbarWhoseButtonsShowTheFocusAndTakeSpaceAndReturn)
{
    const QList<ClipboardItem> items {storedItem(1, ClipboardKind::text, QStringLiteral("alpha")),
        storedItem(2, ClipboardKind::text, QStringLiteral("beta"))};
    QDir().mkpath(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    const QDir folder(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        const QString suffix = appearance == AppAppearance::light ? u"light"_qs : u"dark"_qs;
        SCOPED_TRACE(suffix.toStdString());
        ShownWindow s(items, appearance);
        ASSERT_NE(s.window, nullptr);
        ASSERT_TRUE(s.showWithSelection({items.at(1).id}));
        AppModel &model = AppDelegateProbe::model(*s.delegate);
        HistoryContentViewController &controller = WindowProbe::contentViewController(*s.window);
        HistoryToolbarView &toolbar = WindowProbe::toolbar(*s.window);
        QList<ItemCommandRequest> asked;
        QObject::connect(&s.runner(), &ItemCommandRunner::runAsked,
            [&](const ItemCommandRequest &request) { asked.append(request); });

        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&WindowProbe::panel(*s.window));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), QAccessible::Window);
        EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Clipboard History"));
        QAccessibleInterface *search = QAccessible::queryAccessibleInterface(&toolbar.searchField().textField());
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->text(QAccessible::Name), QStringLiteral("Search"));

        // Everything the toolbar shows that a screen reader reads out has a name.
        QAccessibleInterface *items = QAccessible::queryAccessibleInterface(&toolbar);
        ASSERT_NE(items, nullptr);
        const std::function<void(QAccessibleInterface *)> expectNamed = [&](QAccessibleInterface *node) {
            for (int n = 0; n < node->childCount(); ++n) {
                QAccessibleInterface *child = node->child(n);
                if (!child || child->state().invisible)
                    continue;
                if (child->role() != QAccessible::Client) {
                    EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << child->role();
                }
                expectNamed(child);
            }
        };
        expectNamed(items);
        ASSERT_TRUE(key(QStringLiteral("ctrl+f")));
        ASSERT_TRUE(waitUntil([&] { return controller.currentKeyFocus() == HistoryKeyFocus::searchField; }));
        const QStringList walk {HistoryToolbarView::identifier(ItemCommandID::pasteItems),
            HistoryToolbarView::identifier(ItemCommandID::copyItems), HistoryToolbarView::sortIdentifier,
            HistoryToolbarView::copySequenceIdentifier, HistoryToolbarView::commandIdentifier,
            HistoryToolbarView::pinIdentifier};
        QList<QImage> focused;
        for (const QString &identifier : walk) {
            SCOPED_TRACE(identifier.toStdString());
            QToolButton *button = toolbar.button(identifier);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(key(QStringLiteral("Tab")));
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == button; }))
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
            EXPECT_EQ(controller.currentKeyFocus(), HistoryKeyFocus::button);
            QAccessibleInterface *named = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(named, nullptr);
            EXPECT_FALSE(named->text(QAccessible::Name).isEmpty());
            EXPECT_TRUE(named->state().focused);
            focused.append(button->grab().toImage());
            EXPECT_TRUE(toolbar.grab().save(
                folder.filePath(u"history-toolbar-focus-%1-%2.png"_qs.arg(walk.indexOf(identifier)).arg(suffix))));
        }
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(waitUntil([&] { return controller.currentKeyFocus() == HistoryKeyFocus::list; }));
        // The list shows that it has the keys with a ring along its edge, in the colour of the buttons' focus; the
        // search field's focus leaves the edge as it is (below).
        QWidget &panel = WindowProbe::panel(*s.window);
        const HistoryTableView &table = controller.list().tableView();
        const QPoint listEdge = table.mapTo(&panel, QPoint(1, table.height() / 2));
        const auto edgeIsRing = [&] {
            const QImage shown = panel.grab().toImage();
            const QColor edge = shown.pixelColor(listEdge * shown.devicePixelRatio());
            const QColor ring = WindowColors::blue(table.palette());
            return std::abs(edge.red() - ring.red()) + std::abs(edge.green() - ring.green())
                + std::abs(edge.blue() - ring.blue())
                < 40;
        };
        EXPECT_TRUE(waitUntil(edgeIsRing));
        EXPECT_TRUE(panel.grab().save(folder.filePath(u"history-list-focus-%1.png"_qs.arg(suffix))));
        // Each button was drawn otherwise while it had the focus.
        for (qsizetype n = 0; n < walk.size(); ++n)
            EXPECT_NE(toolbar.button(walk.at(n))->grab().toImage(), focused.at(n)) << walk.at(n).toStdString();
        for (qsizetype n = walk.size() - 1; n >= 0; --n) {
            ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toolbar.button(walk.at(n)); }))
                << walk.at(n).toStdString();
        }
        ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
        ASSERT_TRUE(waitUntil([&] { return controller.currentKeyFocus() == HistoryKeyFocus::searchField; }));
        EXPECT_TRUE(waitUntil([&] { return !edgeIsRing(); }));
        EXPECT_TRUE(panel.grab().save(folder.filePath(u"history-search-focus-%1.png"_qs.arg(suffix))));

        // Copy by Return, from the search field by Tab twice; the sort menu by Space and by Return.
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toolbar.button(walk.at(1)); }));
        ASSERT_TRUE(key(QStringLiteral("Return")));
        ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
        EXPECT_EQ(asked.first().id, ItemCommandID::copyItems);
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        for (const QString &press : {QStringLiteral("space"), QStringLiteral("Return")}) {
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toolbar.button(walk.at(2)); }));
            const std::optional<OpenedMenu> menu = menuOpenedBy(press);
            ASSERT_TRUE(menu) << press.toStdString();
            EXPECT_EQ(menu->menu, WindowProbe::sortMenu(toolbar));
        }
        // The pin by Space, and by Return again.
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toolbar.button(walk.at(5)); }));
        const bool hides = model.preferences().hideOnFocusLoss;
        ASSERT_TRUE(key(QStringLiteral("space")));
        ASSERT_TRUE(waitUntil([&] { return model.preferences().hideOnFocusLoss != hides; }));
        ASSERT_TRUE(key(QStringLiteral("Return")));
        ASSERT_TRUE(waitUntil([&] { return model.preferences().hideOnFocusLoss == hides; }));
        EXPECT_EQ(asked.size(), 1); // neither a paste nor anything else
        EXPECT_FALSE(controller.keyDispatchState(HistoryKeyFocus::list).isOverlayOpen);
        EXPECT_TRUE(s.window->isVisible());

        // The notice above the list: Tab goes from the toolbar to its Dismiss, then to the list; Space dismisses it.
        RefusedCopyNotice &notice = s.window->refusedCopyNotice();
        model.setRefusedCopyLimit(64 * 1024 * 1024);
        ASSERT_TRUE(waitUntil([&] { return notice.isVisible(); }));
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &notice.closeButton(); }));
        EXPECT_TRUE(notice.grab().save(folder.filePath(u"history-refused-copy-focus-%1.png"_qs.arg(suffix))));
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(waitUntil([&] { return controller.currentKeyFocus() == HistoryKeyFocus::list; }));
        ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &notice.closeButton(); }));
        ASSERT_TRUE(key(QStringLiteral("space")));
        ASSERT_TRUE(waitUntil([&] { return !model.refusedCopyLimit() && !notice.isVisible(); }));
    }
}
