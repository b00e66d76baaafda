#pragma once

#include "AssociatedApplication.h"
#include "ClipboardItem.h"
#include "ItemCommandID.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "ElidedLabel.h"
class QAction;
class QMenu;
#include <QToolBar>
#include <QToolButton>
class QWidget;

// What the preview's toolbar reports to the dialog that owns it. Each acts on the dialog's own current item.
class ItemPreviewToolbarDelegate
{
public:
    virtual ~ItemPreviewToolbarDelegate() = default;
    virtual void itemPreviewToolbarDidRequestClose() = 0;
    // A command's button was pressed.
    virtual void itemPreviewToolbarDidRequestCommand(ItemCommandID command) = 0;
    // The editor's two buttons.
    virtual void itemPreviewToolbarDidRequestRestore() = 0;
    virtual void itemPreviewToolbarDidRequestSave() = 0;
    // The menus are asked for each time they open; their entries are moved into the toolbar's menu.
    virtual QMenu *itemPreviewToolbarMoreActionsMenu() = 0;
    virtual QMenu *itemPreviewToolbarTagsMenu() = 0;
};

// The preview's toolbar and its title accessory (close button, title and subtitle). It picks the items for the
// item and for editing (item commands' buttons, where and in the order their descriptors place them, with the
// command's title and symbol, besides its own items), builds each item once, keeps Favorite and "Open in" current,
// fills the Tags and More Actions menus when they open, and sizes the title from the room the items leave.
class ItemPreviewToolbar final : public QObject
{
    Q_OBJECT

public:
    // The application that opens an address or file by default, for "Open in".
    using ApplicationLookup = std::function<std::optional<AssociatedApplication>(const QUrl &)>;

    // The toolbar's own items, which run no item command: the room before the buttons, the More Actions menu, and
    // the editor's Restore and Save.
    enum Own { flexibleSpace, moreActions, restore, save };
    // An item of the toolbar: the button of an item command (its title and symbol are the command's), or one of the
    // toolbar's own.
    using Item = std::variant<Own, ItemCommandID>;
    using Items = QList<Item>;

    // The delegate is asked for the menus and told of the requests; it may be none.
    ItemPreviewToolbar(const ClipboardItem &item, ItemPreviewToolbarDelegate *delegate = nullptr,
        ApplicationLookup applications = {}, QObject *parent = nullptr);
    ~ItemPreviewToolbar() override;

    // From now on the toolbar tells nobody: its delegate is going.
    void forgetDelegate() { m_delegate = nullptr; }

    ClipboardItem item;
    bool isEditing = false;

    // The toolbar widget, made once by the window that shows the preview (which owns it).
    QToolBar *makeToolbar();
    // The close button with the title and subtitle, made once (the window owns it).
    QWidget *makeTitleAccessory();

    void updateFavoriteItem();
    void updateOpenInApplicationItem();
    void updateTitle();
    void updateAccessoryWidth();
    void updateToolbarItems();

    // The items of an item (without the leading flexible space).
    static Items itemIdentifiers(const ClipboardItem &item);
    // What the toolbar shows now: the flexible space, then Restore and Save while editing, else the item's items.
    Items defaultItemIdentifiers() const;
    // The identifiers the toolbar shows, in order.
    Items currentItemIdentifiers() const;
    // The action of an item, made on first use.
    QAction *itemForIdentifier(Item identifier);
    // The widest a title may be: fifty "n" in the small semibold font.
    static int maximumTitleWidth();
    // The room the toolbar items of an item take, by estimate.
    static int estimatedToolbarItemsWidth(const ClipboardItem &item);

    QToolBar *toolbar() const { return m_toolbar; }
    QWidget *titleStack() const { return m_titleStack; }
    ElidedLabel *titleField() const { return m_titleField; }
    ElidedLabel *subtitleField() const { return m_subtitleField; }
    QToolButton *closeButton() const { return m_closeButton; }
    QMenu *tagsMenu() const { return m_tagsMenu.get(); }
    QMenu *moreActionsMenu() const { return m_moreActionsMenu.get(); }

    // Fills one of the two menus from the delegate, as when it opens.
    void fillMenu(QMenu *menu);

private:
    QAction *makeAction(Item identifier, const QString &text, const QString &symbol, std::function<void()> request);
    QAction *makeCommandAction(ItemCommandID command, const QString &text);
    QAction *makeMenuAction(Item identifier, const QString &text, const QString &symbol, std::unique_ptr<QMenu> &menu);
    // The action's object name names its item.
    QAction *named(QAction *action, Item identifier);
    void insertItem(QAction *action);

    ItemPreviewToolbarDelegate *m_delegate;
    ApplicationLookup m_applications;
    QPointer<QToolBar> m_toolbar;
    QPointer<QToolButton> m_closeButton;
    QPointer<QWidget> m_accessoryContainerView;
    QPointer<QWidget> m_titleStack;
    QPointer<ElidedLabel> m_titleField;
    QPointer<ElidedLabel> m_subtitleField;
    std::map<Item, QAction *> m_items;
    std::unique_ptr<QMenu> m_tagsMenu;
    std::unique_ptr<QMenu> m_moreActionsMenu;
};
