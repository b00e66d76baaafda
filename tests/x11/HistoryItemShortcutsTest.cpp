// The item commands' keys in the history window on a real display, pressed through the X server: each key that binds
// an item command asks the window's runner for what the entry of the menu that shows that key asks for, with one and
// with several items selected, and a key no entry shows asks for nothing. The toolbar offers Copy exactly where the
// menu does, and its Copy asks for the same.

#include "AppDelegate.h"
#include "FloatingHistoryWindow.h"
#include "History.h"
#include "HistoryContentViewController.h"
#include "HistoryTableView.h"
#include "HistoryToolbarView.h"
#include "ItemCommandRegistry.h"
#include "ItemCommandRunner.h"
#include "KeyboardTestSupport.h"
#include "PreferencesStore.h"
#include "SQLiteHistoryStore.h"
#include "TestSupport.h"
#include "WindowProbe.h"
#include "Xclip.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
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

// The program on this display with the items stored before it starts, its history window shown and the items of
// the given numbers selected in the list.
struct ShownWindow
{
    explicit ShownWindow(const QList<ClipboardItem> &items)
    {
        locations = {root.path() + QStringLiteral("/Varnisto2"), root.path() + QStringLiteral("/Varnisto.conf")};
        QDir().mkpath(locations.supportDirectory);
        AppPreferences preferences;
        preferences.hasCompletedOnboarding = true;
        preferences.soundEffectsEnabled = false;
        PreferencesStore(locations.settingsFilePath).save(preferences);
        {
            SQLiteHistoryStore store(locations.supportDirectory);
            EXPECT_TRUE(store.upsertItems(items));
        }
        delegate = std::make_unique<AppDelegate>(locations, PlatformServices::x11(), std::make_unique<QuietAlerts>());
        delegate->applicationDidFinishLaunching();
        EXPECT_TRUE(waitUntil([&] { return delegate->coordinator().historyWindow() != nullptr; }));
        window = dynamic_cast<FloatingHistoryWindow *>(delegate->coordinator().historyWindow());
    }
    ~ShownWindow()
    {
        delegate.reset();
        QCoreApplication::processEvents();
    }

    bool showWithSelection(const QList<QUuid> &ids)
    {
        delegate->coordinator().showHistoryWindow(false, true);
        if (!QTest::qWaitForWindowExposed(&window->panel()) || !QTest::qWaitForWindowActive(&window->panel()))
            return false;
        AppModel &model = delegate->model();
        if (!waitUntil([&] { return qsizetype(model.visibleItems().size()) >= ids.size(); }))
            return false;
        model.setSelectedItemID(ids.first());
        model.setSelectedItemIDs(QSet<QUuid>(ids.cbegin(), ids.cend()));
        model.setSelectedItemIDsInSelectionOrder(ids);
        HistoryContentViewController &controller = window->contentViewController();
        return waitUntil([&] {
            return controller.list().tableView().selectedRows().size() == ids.size()
                && controller.currentKeyFocus() == HistoryKeyFocus::list;
        });
    }
    ItemCommandRunner &runner() const { return WindowProbe::runner(window->contentViewController()); }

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
                = menuRequest(s.delegate->model().visibleSelectedItems(), s.delegate->model().preferences(), shortcut);

            QList<ItemCommandRequest> asked;
            QObject::connect(&s.runner(), &ItemCommandRunner::runAsked,
                [&](const ItemCommandRequest &request) { asked.append(request); });
            ASSERT_TRUE(key(xdotoolKeys(shortcut)));
            if (expected) {
                ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); })) << "nothing asked";
                EXPECT_EQ(asked.first(), *expected) << itemCommandName(asked.first().id).toStdString();
            } else {
                // Down after the key: once the list has moved, the key before it has been handled.
                const std::optional<QUuid> before = s.delegate->model().selectedItemID();
                ASSERT_TRUE(key(QStringLiteral("Down")));
                ASSERT_TRUE(waitUntil([&] { return s.delegate->model().selectedItemID() != before; }));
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
        AppModel &model = s.delegate->model();
        const std::optional<ItemCommandRequest> menu
            = menuRequest(model.visibleSelectedItems(), model.preferences(), model.preferences().copySelectedShortcut);
        HistoryToolbarView &toolbar = s.window->toolbar();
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
