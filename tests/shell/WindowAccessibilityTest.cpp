// What a screen reader meets in the history window and its command palette, asked in-process through Qt's
// accessibility interfaces (the tree the desktop's accessibility bus is built from): a top-level window of a
// window's role with its title as name, a name and a role on every control that takes the focus, and the rows
// read as they show, in English and German.

#include "AccessibleWidgets.h"
#include "CoordinatorTestSupport.h"
#include "WindowProbe.h"

#include "BackgroundWorkHold.h"
#include "CaretLocator.h"
#include "CommandPalette.h"
#include "FloatingHistoryWindow.h"
#include "History.h"
#include "HistoryContentViewController.h"
#include "HistoryTableView.h"
#include "KeyInput.h"
#include "KeyNameTranslator.h"
#include "OnboardingView.h"
#include "OnboardingWindowController.h"
#include "QtWindowFactory.h"
#include "SettingsBlocks.h"
#include "SettingsView.h"
#include "SettingsWindowController.h"
#include "StatusItemController.h"
#include "WindowFrames.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<ClipboardItem> itemsOfEachKind(const QString &folder, qint64 tagID)
{
    const QString picture = folder + QStringLiteral("/scan.png");
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.save(picture);

    ClipboardItem text = testItem(1, QStringLiteral("Meeting notes"));
    ClipboardItem rich = testItem(2, QString());
    rich.kind = ClipboardKind::richText;
    rich.text.reset();
    rich.mutableExtras().html = QStringLiteral("<p><b>Bold</b> words</p>");
    ClipboardItem link = testItem(3, QStringLiteral("https://example.org/page"));
    link.kind = ClipboardKind::link;
    ClipboardItem scan = testItem(4, QStringLiteral("Invoice 42"));
    scan.kind = ClipboardKind::image;
    scan.mutableExtras().assetPath = picture;
    ClipboardItem files = testItem(5, QString());
    files.kind = ClipboardKind::file;
    files.text.reset();
    files.mutableExtras().filePaths
        = {folder + QStringLiteral("/a.txt"), folder + QStringLiteral("/b.pdf"), folder + QStringLiteral("/c.png")};
    ClipboardItem colour = testItem(6, QStringLiteral("#FF8800"));
    colour.kind = ClipboardKind::color;
    ClipboardItem favourite = testItem(7, QStringLiteral("kept safe"));
    favourite.isFavorite = true;
    favourite.mutableExtras().tags = {tagID};
    QList<ClipboardItem> items {text, rich, link, scan, files, colour, favourite};
    for (ClipboardItem &item : items)
        item = item.refreshingSearchText({});
    return items;
}

// A coordinator whose history window is the real one, on the offscreen display.
struct Harness
{
    explicit Harness(const QString &language)
    {
        h.storeOnboardedPreferences([&](AppPreferences &p) {
            p.language = language;
            p.pinFavoritesToTop = false;
        });
        const auto tag = h.store.ensureTag(QStringLiteral("Work"), QStringLiteral("#3B85ED"));
        EXPECT_TRUE(tag.hasValue());
        h.storeItems(itemsOfEachKind(h.supportDirectory, tag.hasValue() ? tag->id : 0));
        HistoryWindowDesktop desktop {&h.keyPoster, &frames, &caret, {}, {}};
        desktop.backgroundWork = &backgroundWork;
        desktop.content.pictureSources = {&h.filePreviews, &h.icons, &h.capturedPictures};
        factory = std::make_unique<QtWindowFactory>(nullptr, std::function<bool()>(), desktop);
        coordinator = std::make_unique<AppCoordinator>(h.dependencies(h.store, h.supportDirectory, *factory));
        coordinator->start();
        waitUntil([this] { return coordinator->historyWindow() != nullptr; });
        window = dynamic_cast<FloatingHistoryWindow *>(coordinator->historyWindow());
    }
    ~Harness() { coordinator.reset(); }

    CoordinatorHarness h;
    MemoryWindowFrames frames;
    MemoryCaretLocator caret;
    BackgroundWorkHold backgroundWork;
    std::unique_ptr<QtWindowFactory> factory;
    std::unique_ptr<AppCoordinator> coordinator;
    FloatingHistoryWindow *window = nullptr;
};

// Every visible interface below the root that takes the focus, as "role: name", and each that has no name or no
// role; the children of lists (the rows) are read apart.
struct Walk
{
    QStringList unnamed;
    int focusable = 0;
    int grips = 0; // of a role the desktop's accessibility bus cannot tell
};

void walk(QAccessibleInterface *node, Walk &found, int depth = 0)
{
    if (!node || depth > 40)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    if (node->role() == QAccessible::Grip)
        ++found.grips;
    if (state.focusable && !state.disabled) {
        ++found.focusable;
        const QString name = node->text(QAccessible::Name).trimmed();
        const QAccessible::Role role = node->role();
        if (name.isEmpty() || role == QAccessible::NoRole || role == QAccessible::Client)
            found.unnamed.append(QStringLiteral("%1 (role %2, class %3)")
                                     .arg(name, QString::number(int(role), 16),
                                         node->object() ? QString::fromLatin1(node->object()->metaObject()->className())
                                                        : QStringLiteral("item")));
    }
    if (node->role() == QAccessible::List)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), found, depth + 1);
}

QStringList rowNames(QAbstractItemView &view)
{
    QStringList names;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    for (int i = 0; list && i < list->childCount(); ++i) {
        if (QAccessibleInterface *row = list->child(i))
            names.append(row->text(QAccessible::Name));
    }
    return names;
}

bool isWindowRole(QAccessible::Role role)
{
    return role == QAccessible::Window || role == QAccessible::Dialog;
}

} // namespace

// The history window is announced as a window by its title, and every control in it that takes the focus has a
// name and a role, in English and German; nothing in it is of a role a screen reader cannot tell (the corner that
// resizes it is the pointer's alone).
TEST(WindowAccessibility, TheHistoryWindowIsAWindowAndNamesEveryControlThatTakesTheFocus)
{
    // As the program does before its first window.
    AccessibleWidgets::install();
    for (const char *language : {"en", "de"}) {
        SCOPED_TRACE(language);
        Harness s(QString::fromLatin1(language));
        ASSERT_NE(s.window, nullptr);
        s.coordinator->showHistoryWindow(false, false);
        QWidget &panel = WindowProbe::panel(*s.window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&panel);
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(isWindowRole(root->role())) << "role " << std::hex << int(root->role());
        EXPECT_FALSE(panel.windowTitle().isEmpty());
        EXPECT_EQ(root->text(QAccessible::Name).toStdString(), panel.windowTitle().toStdString());

        Walk found;
        walk(root, found);
        EXPECT_GT(found.focusable, 2);
        EXPECT_TRUE(found.unnamed.isEmpty()) << found.unnamed.join(u"; "_qs).toStdString();
        EXPECT_EQ(found.grips, 0);
    }
}

// The rows read as they show, one of each kind, in the interface language; the list and the command palette are
// named, and the palette is a named dialog whose list is its headings and commands, none nameless.
TEST(WindowAccessibility, TheRowsAndThePaletteReadAsTheyShow)
{
    struct Case
    {
        const char *language;
        QStringList rowStarts;
        const char *favouriteDetails;
    };
    // The program gives Qt's key texts the interface language's names ("Strg+1").
    KeyNameTranslator keyNames;
    QCoreApplication::installTranslator(&keyNames);
    const QList<Case> cases {
        {"en",
            {u"Text, kept safe"_qs, u"Color, #FF8800"_qs, u"Files, 3 items: a.txt, b.pdf, c.png"_qs,
                u"Image, 64 \u00D7 40, Recognized text: Invoice 42"_qs, u"Link, https://example.org/page"_qs,
                u"Rich Text, Bold words"_qs, u"Text, Meeting notes"_qs},
            "Favorite, Tags: Work, Ctrl+1"},
        {"de",
            {u"Text, kept safe"_qs, u"Farbe, #FF8800"_qs, u"Dateien, 3 Elemente: a.txt, b.pdf, c.png"_qs,
                u"Bild, 64 \u00D7 40, Erkannter Text: Invoice 42"_qs, u"Link, https://example.org/page"_qs,
                u"Formatierter Text, Bold words"_qs, u"Text, Meeting notes"_qs},
            "Favorit, Tags: Work, Strg+1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        Harness s(QString::fromLatin1(c.language));
        ASSERT_NE(s.window, nullptr);
        s.coordinator->showHistoryWindow(false, false);
        QWidget &panel = WindowProbe::panel(*s.window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

        // The rows, newest first, each starting with what it shows and going on with its details.
        History &list = WindowProbe::contentViewController(*s.window).list();
        QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(&list.tableView());
        ASSERT_NE(listInterface, nullptr);
        EXPECT_EQ(listInterface->role(), QAccessible::List);
        EXPECT_FALSE(listInterface->text(QAccessible::Name).isEmpty());
        // The image's size is read on the list's worker once its row has been laid out.
        QStringList all;
        QStringList names;
        (void)QTest::qWaitFor(
            [&] {
                all = rowNames(list.tableView());
                names = all;
                names.removeIf([&](const QString &name) {
                    return std::none_of(c.rowStarts.begin(), c.rowStarts.end(),
                        [&](const QString &start) { return name.startsWith(start + u", "_qs); });
                });
                return names.size() == c.rowStarts.size();
            },
            20000);
        EXPECT_EQ(names.size(), c.rowStarts.size()) << all.join(u"\n"_qs).toStdString();
        if (!names.isEmpty()) {
            EXPECT_TRUE(names.first().endsWith(QString::fromUtf8(c.favouriteDetails))) << names.first().toStdString();
        }

        // The palette: a named dialog with a named field; its rows are its headings and commands, none nameless.
        pressKey(panel, Qt::Key_K, Qt::ControlModifier);
        CommandPalette *palette = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (palette = panel.findChild<CommandPalette *>()) && palette->isVisible(); }));
        QAccessibleInterface *paletteInterface = QAccessible::queryAccessibleInterface(palette);
        ASSERT_NE(paletteInterface, nullptr);
        EXPECT_EQ(paletteInterface->role(), QAccessible::Dialog);
        Walk inPalette;
        walk(paletteInterface, inPalette);
        EXPECT_GT(inPalette.focusable, 0);
        EXPECT_TRUE(inPalette.unnamed.isEmpty()) << inPalette.unnamed.join(u"; "_qs).toStdString();
        const QStringList commands = rowNames(palette->listView());
        EXPECT_GT(commands.size(), 3);
        EXPECT_FALSE(commands.contains(QString())) << commands.join(u" | "_qs).toStdString();
        QTest::keyClick(&palette->searchField(), Qt::Key_Escape);
    }
    QCoreApplication::removeTranslator(&keyNames);
}

// The settings window that opens after the welcome has its "Varnisto" menu in its menu bar for a screen reader, as the
// welcome had it, with its commands named.
TEST(WindowAccessibility, TheSettingsWindowsMenuIsThereAfterTheWelcome)
{
    AccessibleWidgets::install();
    CoordinatorHarness h;
    StatusItemController *menus = nullptr;
    QtWindowFactory factory([&](QWidget &window) { return menus->makeApplicationMenu(window); }, [] { return true; });
    AppCoordinator coordinator(h.dependencies(h.store, h.supportDirectory, factory));
    StatusItemController statusItems(h.model, coordinator);
    menus = &statusItems;
    // The menu bar's one child, the menu, with the names of its commands.
    const auto menuOf = [](QWidget &window) {
        QStringList read;
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(window.findChild<QMenuBar *>());
        QAccessibleInterface *menu = bar && bar->childCount() == 1 ? bar->child(0) : nullptr;
        if (!menu || !menu->isValid())
            return read;
        read.append(menu->text(QAccessible::Name));
        // Under the menu's title, the menu that it opens.
        QAccessibleInterface *entries = menu->childCount() == 1 ? menu->child(0) : nullptr;
        for (int i = 0; entries && i < entries->childCount(); ++i) {
            if (QAccessibleInterface *entry = entries->child(i); entry && entry->role() != QAccessible::Separator)
                read.append(entry->text(QAccessible::Name));
        }
        return read;
    };

    coordinator.start();
    auto *welcome = dynamic_cast<OnboardingWindowController *>(AppCoordinatorProbe(coordinator).onboardingWindow());
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&welcome->window()));
    const QStringList read = menuOf(welcome->window());
    ASSERT_GT(read.size(), 3);
    EXPECT_EQ(read.first(), u"Varnisto"_qs);
    EXPECT_EQ(read.last(), u"Quit Varnisto"_qs);
    while (welcome->view().currentStep() != OnboardingStep::finish)
        welcome->view().advance();
    welcome->view().advance();
    ASSERT_EQ(AppCoordinatorProbe(coordinator).onboardingWindow(), nullptr);

    coordinator.openSettings(SettingsSection::general);
    auto *settings = dynamic_cast<SettingsWindowController *>(AppCoordinatorProbe(coordinator).settingsWindow());
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings->window()));
    EXPECT_EQ(menuOf(settings->window()), read);
    settings->window().close();
}

namespace {

// Every object under the root (itself included) that says it has the keyboard focus, as "role: name".
QStringList claimingFocus(QAccessibleInterface *node, int depth = 0)
{
    QStringList found;
    if (!node || depth > 40)
        return found;
    if (node->state().focused)
        found.append(QString::number(int(node->role()), 16) + u": "_qs + node->text(QAccessible::Name));
    for (int i = 0; i < node->childCount(); ++i)
        found.append(claimingFocus(node->child(i), depth + 1));
    return found;
}

} // namespace

// Only the control that has the keys says so (with, in a list, its current row): not the selected row of the hidden
// history window, nor the settings window's current section while a switch in the pane has the keys.
TEST(WindowAccessibility, OnlyTheControlWithTheKeysSaysItHasTheFocus)
{
    AccessibleWidgets::install();
    Harness s(u"en"_qs);
    ASSERT_NE(s.window, nullptr);
    s.coordinator->showHistoryWindow(false, false);
    QWidget &panel = WindowProbe::panel(*s.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    HistoryTableView &list = WindowProbe::contentViewController(*s.window).list().tableView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasFocus(); }));
    const QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(&list);
    const QString row = listInterface->child(list.currentIndex().row())->text(QAccessible::Name);
    const auto claim = [](QAccessible::Role role, const QString &name) -> QString {
        return QString::number(int(role), 16) + u": "_qs + name;
    };
    EXPECT_EQ(claimingFocus(QAccessible::queryAccessibleInterface(&panel)),
        QStringList({claim(QAccessible::List, u"History"_qs), claim(QAccessible::ListItem, row)}));

    pressKey(panel, Qt::Key_Escape);
    ASSERT_FALSE(panel.isVisible());
    s.coordinator->openSettings(SettingsSection::general);
    auto *settings = dynamic_cast<SettingsWindowController *>(AppCoordinatorProbe(*s.coordinator).settingsWindow());
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings->window()));
    ASSERT_EQ(settings->view().sidebar().currentRow(), int(SettingsSection::general));
    ToggleSwitch *toggle = nullptr;
    for (ToggleSwitch *candidate : settings->window().findChildren<ToggleSwitch *>()) {
        if (!toggle && candidate->isVisible())
            toggle = candidate;
    }
    ASSERT_NE(toggle, nullptr);
    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(toggle->hasFocus());
    EXPECT_TRUE(claimingFocus(QAccessible::queryAccessibleInterface(&panel)).isEmpty());
    const QStringList claims = claimingFocus(QAccessible::queryAccessibleInterface(&settings->window()));
    ASSERT_EQ(claims.size(), 1) << claims.join(u"; "_qs).toStdString();
    EXPECT_TRUE(claims.first().endsWith(toggle->accessibleName()));

    // The sidebar with the keys: the list and its current section.
    settings->view().sidebar().setFocus(Qt::TabFocusReason);
    EXPECT_EQ(claimingFocus(QAccessible::queryAccessibleInterface(&settings->window())).size(), 2);
    settings->window().close();
}
