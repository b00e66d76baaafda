#include "ItemPreviewToolbar.h"

#include "ItemCommandID.h"

#include "ElidedLabel.h"
#include "FocusRing.h"
#include "ItemPreviewDetailsView.h"
#include "Localization.h"
#include "ShortcutText.h"
#include "Symbols.h"
#include "WindowColors.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace {

using ID = ItemCommandID;

// The object name of an item: "ItemPreviewToolbar" and the command's name ("ItemPreviewToolbarSaveAsFile").
QString itemObjectName(const ItemPreviewToolbar::Item &item)
{
    if (const auto *command = std::get_if<ID>(&item)) {
        QString name = itemCommandName(*command);
        name[0] = name.at(0).toUpper();
        return QStringLiteral("ItemPreviewToolbar") + name;
    }
    switch (std::get<ItemPreviewToolbar::Own>(item)) {
    case ItemPreviewToolbar::flexibleSpace:
        return QStringLiteral("FlexibleSpace");
    case ItemPreviewToolbar::moreActions:
        return QStringLiteral("ItemPreviewToolbarMoreActions");
    case ItemPreviewToolbar::restore:
        return QStringLiteral("ItemPreviewToolbarRestore");
    case ItemPreviewToolbar::save:
        return QStringLiteral("ItemPreviewToolbarSave");
    }
    return {};
}

// The title of a command's button, as its descriptor names it.
QString commandTitle(ID command)
{
    const char *title = itemCommandDescriptor(command).toolbarTitle;
    return title ? localized(QString::fromLatin1(title)) : QString();
}

} // namespace

namespace {

constexpr int smallFontSize = 11;
constexpr int closeButtonSize = 18;
// The accessory's fixed widths: 17 before the button, 12 between button and title, 8 after the title.
constexpr int accessoryChrome = 55;
constexpr int accessoryWithoutTitle = 43;
constexpr int minimumTitleRoom = 120;

// Return and Enter press a focused toolbar button as Space does (and open its menu).
class ReturnPressesButton final : public QObject
{
public:
    explicit ReturnPressesButton(QToolButton *button) : QObject(button) { button->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto *button = static_cast<QToolButton *>(watched);
        if (button->menu())
            button->showMenu();
        else
            button->click();
        return true;
    }
};

// The round close button: a filled circle in the secondary label colour with a cross in the background colour.
class CloseButton final : public QToolButton
{
public:
    explicit CloseButton(QWidget *parent) : QToolButton(parent)
    {
        setFixedSize(closeButtonSize, closeButtonSize);
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor circle = WindowColors::secondaryLabel(palette());
        if (isDown())
            circle = WindowColors::label(palette());
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        QPen cross(WindowColors::textBackground(palette()), 1.8, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(cross);
        const QRectF inner = QRectF(rect()).adjusted(5.8, 5.8, -5.8, -5.8);
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomLeft());
    }
};

QFont titleFont()
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont smallFont(QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(smallFontSize);
    font.setWeight(weight);
    return font;
}

} // namespace

ItemPreviewToolbar::ItemPreviewToolbar(
    const ClipboardItem &item, ItemPreviewToolbarDelegate *delegate, ApplicationLookup applications, QObject *parent)
    : QObject(parent), item(item), m_delegate(delegate), m_applications(std::move(applications))
{ }

ItemPreviewToolbar::~ItemPreviewToolbar()
{
    // The items first: they refer to the menus.
    for (const auto &[identifier, action] : m_items)
        delete action;
}

ItemPreviewToolbar::Items ItemPreviewToolbar::itemIdentifiers(const ClipboardItem &item)
{
    // The commands' buttons as their descriptors place them; a text's More Actions follows its Tags.
    Items identifiers;
    for (const ID command : previewButtons(item)) {
        identifiers.append(command);
        if (command == ID::tags && (item.kind == ClipboardKind::text || item.kind == ClipboardKind::richText))
            identifiers.append(moreActions);
    }
    return identifiers;
}

ItemPreviewToolbar::Items ItemPreviewToolbar::defaultItemIdentifiers() const
{
    if (isEditing)
        return {flexibleSpace, restore, save};
    return Items {flexibleSpace} + itemIdentifiers(item);
}

ItemPreviewToolbar::Items ItemPreviewToolbar::currentItemIdentifiers() const
{
    Items identifiers;
    if (!m_toolbar)
        return identifiers;
    for (const QAction *action : m_toolbar->actions()) {
        for (const auto &[identifier, made] : m_items) {
            if (made == action)
                identifiers.append(identifier);
        }
    }
    return identifiers;
}

int ItemPreviewToolbar::maximumTitleWidth()
{
    static const int width = [] {
        const QFontMetricsF metrics(smallFont(QFont::DemiBold));
        return int(std::ceil(metrics.horizontalAdvance(QString(50, u'n'))));
    }();
    return width;
}

int ItemPreviewToolbar::estimatedToolbarItemsWidth(const ClipboardItem &item)
{
    const Items identifiers = itemIdentifiers(item);
    int width = 40;
    for (const Item &identifier : identifiers) {
        if (identifier == Item(ID::openInDefaultApplication))
            width += 160;
        else if (identifier == Item(ID::tags) || identifier == Item(moreActions))
            width += 55;
        else
            width += 44;
        width += 8;
    }
    return width;
}

QAction *ItemPreviewToolbar::named(QAction *action, Item identifier)
{
    action->setObjectName(itemObjectName(identifier));
    m_items.insert_or_assign(identifier, action);
    return action;
}

QAction *ItemPreviewToolbar::makeAction(
    Item identifier, const QString &text, const QString &symbol, std::function<void()> request)
{
    auto *action = named(new QAction(this), identifier);
    action->setText(text);
    action->setToolTip(text);
    if (!symbol.isEmpty())
        action->setIcon(Symbols::icon(symbol));
    connect(action, &QAction::triggered, this, std::move(request));
    return action;
}

QAction *ItemPreviewToolbar::makeCommandAction(ItemCommandID command, const QString &text)
{
    return makeAction(command, text, itemCommandSymbol(command), [this, command] {
        if (m_delegate)
            m_delegate->itemPreviewToolbarDidRequestCommand(command);
    });
}

QAction *ItemPreviewToolbar::makeMenuAction(
    Item identifier, const QString &text, const QString &symbol, std::unique_ptr<QMenu> &menu)
{
    auto *action = named(new QAction(this), identifier);
    action->setText(text);
    action->setToolTip(text);
    action->setIcon(Symbols::icon(symbol));
    menu = std::make_unique<QMenu>();
    QMenu *raw = menu.get();
    connect(raw, &QMenu::aboutToShow, this, [this, raw] { fillMenu(raw); });
    action->setMenu(raw);
    return action;
}

QAction *ItemPreviewToolbar::itemForIdentifier(Item identifier)
{
    if (const auto made = m_items.find(identifier); made != m_items.end())
        return made->second;
    if (const auto *command = std::get_if<ID>(&identifier)) {
        if (!itemCommandDescriptor(*command).previewButton.shows)
            return nullptr; // no button of the preview
        switch (*command) {
        case ID::favorite: {
            QAction *action = makeCommandAction(ID::favorite, QString());
            updateFavoriteItem();
            return action;
        }
        case ID::tags:
            return makeMenuAction(ID::tags, commandTitle(ID::tags), itemCommandSymbol(ID::tags), m_tagsMenu);
        case ID::openInDefaultApplication: {
            QAction *action = makeCommandAction(ID::openInDefaultApplication, QString());
            updateOpenInApplicationItem();
            return action;
        }
        default:
            return makeCommandAction(*command, commandTitle(*command));
        }
    }
    switch (std::get<Own>(identifier)) {
    case flexibleSpace: {
        auto *spacer = new QWidgetAction(this);
        auto *widget = new QWidget;
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        spacer->setDefaultWidget(widget);
        return named(spacer, flexibleSpace);
    }
    case moreActions:
        return makeMenuAction(moreActions, localized(QStringLiteral("More Actions")), QStringLiteral("ellipsis.circle"),
            m_moreActionsMenu);
    case restore:
        return makeAction(restore, localized(QStringLiteral("Restore")), QString(), [this] {
            if (m_delegate)
                m_delegate->itemPreviewToolbarDidRequestRestore();
        });
    case save: {
        QAction *action = makeAction(save, localized(QStringLiteral("Save")), QString(), [this] {
            if (m_delegate)
                m_delegate->itemPreviewToolbarDidRequestSave();
        });
        action->setToolTip(
            localized(QStringLiteral("Save changes (%@)"), {ShortcutText::displayText(QStringLiteral("cmd+s"))}));
        return action;
    }
    }
    return nullptr;
}

void ItemPreviewToolbar::updateFavoriteItem()
{
    const auto made = m_items.find(ID::favorite);
    if (made == m_items.end()) {
        itemForIdentifier(ID::favorite);
        return;
    }
    QAction *action = made->second;
    const QString text = item.isFavorite ? localized(QStringLiteral("Remove from Favorites"))
                                         : localized(QStringLiteral("Add to Favorites"));
    action->setText(text);
    action->setToolTip(text);
    action->setIcon(
        item.isFavorite ? Symbols::accentIcon(QStringLiteral("star.fill")) : Symbols::icon(QStringLiteral("star")));
    action->setProperty("accentColoured", item.isFavorite);
}

void ItemPreviewToolbar::updateOpenInApplicationItem()
{
    const auto made = m_items.find(ID::openInDefaultApplication);
    if (made == m_items.end()) {
        itemForIdentifier(ID::openInDefaultApplication);
        return;
    }
    QAction *action = made->second;
    std::optional<QUrl> url = item.contentFileURL();
    if (!url && item.kind == ClipboardKind::link && item.text) {
        if (const auto link = ClipboardItem::linkURL(*item.text))
            url = link->toQUrl();
    }
    std::optional<AssociatedApplication> application;
    if (url && m_applications)
        application = m_applications(*url);
    const QString text = application ? localized(QStringLiteral("Open in %@"), {application->name})
                                     : localized(QStringLiteral("Open"));
    action->setText(text);
    action->setToolTip(text);
    action->setIcon(
        application && !application->icon.isNull() ? application->icon : Symbols::icon(QStringLiteral("app")));
}

QToolBar *ItemPreviewToolbar::makeToolbar()
{
    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ItemPreviewToolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar = bar;
    updateToolbarItems();
    return bar;
}

void ItemPreviewToolbar::insertItem(QAction *action)
{
    m_toolbar->addAction(action);
    auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action));
    if (!button)
        return;
    // Tab reaches every button of the toolbar, and the one with the focus shows it.
    if (button->focusPolicy() == Qt::NoFocus) {
        button->setFocusPolicy(Qt::TabFocus);
        FocusRing::attach(*button);
        new ReturnPressesButton(button);
    }
    if (action->menu()) {
        button->setPopupMode(QToolButton::InstantPopup);
        // No arrow under the symbols: beside the Tags ring it reads as a magnifier's handle.
        button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    }
    // Restore and Save are words, not symbols; "Open in" names its application beside its icon.
    const auto is = [&](const Item &identifier) {
        const auto made = m_items.find(identifier);
        return made != m_items.end() && made->second == action;
    };
    if (is(restore) || is(save))
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else if (is(ID::openInDefaultApplication))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void ItemPreviewToolbar::updateToolbarItems()
{
    if (!m_toolbar)
        return;
    const Items wanted = defaultItemIdentifiers();
    if (currentItemIdentifiers() == wanted)
        return;
    const QList<QAction *> current = m_toolbar->actions();
    for (auto it = current.crbegin(); it != current.crend(); ++it)
        m_toolbar->removeAction(*it);
    for (const Item &identifier : wanted) {
        if (QAction *action = itemForIdentifier(identifier))
            insertItem(action);
    }
    updateAccessoryWidth();
}

void ItemPreviewToolbar::fillMenu(QMenu *menu)
{
    menu->clear();
    if (!m_delegate)
        return;
    QMenu *given = menu == m_tagsMenu.get() ? m_delegate->itemPreviewToolbarTagsMenu()
                                            : m_delegate->itemPreviewToolbarMoreActionsMenu();
    if (!given)
        return;
    const QList<QAction *> entries = given->actions();
    for (QAction *entry : entries) {
        given->removeAction(entry);
        // The entry outlives the menu it came from.
        if (entry->parent() == given)
            entry->setParent(menu);
        if (QMenu *submenu = entry->menu(); submenu && submenu->parent() == given)
            submenu->setParent(menu, submenu->windowFlags());
        menu->addAction(entry);
    }
    given->deleteLater();
}

QWidget *ItemPreviewToolbar::makeTitleAccessory()
{
    auto *container = new QWidget;
    container->setObjectName(QStringLiteral("ItemPreviewTitleAccessory"));
    container->setFixedHeight(52);
    auto *row = new QHBoxLayout(container);
    row->setContentsMargins(17, 0, 8, 0);
    row->setSpacing(12);

    auto *close = new CloseButton(container);
    close->setToolTip(localized(QStringLiteral("Close")));
    close->setAccessibleName(localized(QStringLiteral("Close")));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->itemPreviewToolbarDidRequestClose();
    });
    row->addWidget(close, 0, Qt::AlignVCenter);

    auto *stack = new QWidget(container);
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto *title = new ElidedLabel(stack);
    title->setFont(titleFont());
    auto *subtitle = new ElidedLabel(stack);
    subtitle->setFont(smallFont(QFont::Normal));
    subtitle->setElideMode(Qt::ElideMiddle);
    QPalette secondary = subtitle->palette();
    secondary.setColor(QPalette::WindowText, WindowColors::secondaryLabel(secondary));
    subtitle->setPalette(secondary);
    column->addWidget(title);
    column->addWidget(subtitle);
    stack->setMaximumWidth(maximumTitleWidth());
    row->addWidget(stack, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_closeButton = close;
    m_accessoryContainerView = container;
    m_titleStack = stack;
    m_titleField = title;
    m_subtitleField = subtitle;
    updateTitle();
    return container;
}

void ItemPreviewToolbar::updateTitle()
{
    if (!m_titleStack || !m_titleField || !m_subtitleField)
        return;
    std::optional<Url> link;
    if (item.kind == ClipboardKind::link && item.text)
        link = ClipboardItem::linkURL(*item.text);
    if (item.kind == ClipboardKind::file && item.extras().filePaths.size() == 1) {
        const QFileInfo file(item.extras().filePaths.first());
        m_titleField->setElideMode(Qt::ElideRight);
        m_titleField->setText(file.fileName());
        m_subtitleField->setText(file.path());
        m_titleField->setToolTip(item.extras().filePaths.first());
        m_subtitleField->setToolTip(item.extras().filePaths.first());
        m_subtitleField->show();
    } else if (link) {
        const QString address = link->toString();
        m_titleField->setElideMode(Qt::ElideMiddle);
        m_titleField->setText(address);
        m_titleField->setToolTip(address);
        m_subtitleField->hide();
    } else {
        m_titleField->setElideMode(Qt::ElideRight);
        m_titleField->setText(item.kind == ClipboardKind::file && item.extras().filePaths.size() >= 2
                ? localized(QStringLiteral("Files: %d items"), {qint64(item.extras().filePaths.size())})
                : ItemPreviewDetailsView::typeTitle(item));
        m_titleField->setToolTip(QString());
        m_subtitleField->hide();
    }
    m_titleStack->show();
    updateAccessoryWidth();
}

void ItemPreviewToolbar::updateAccessoryWidth()
{
    if (!m_accessoryContainerView)
        return;
    if (!m_titleStack || m_titleStack->isHidden()) {
        m_accessoryContainerView->setFixedWidth(accessoryWithoutTitle);
        return;
    }
    const int T = maximumTitleWidth();
    int available = T;
    QWidget *window = m_accessoryContainerView->window();
    if (window != m_accessoryContainerView && window->width() > 0)
        available = window->width() - accessoryChrome - estimatedToolbarItemsWidth(item);
    int fitting = m_titleField->sizeHint().width();
    if (m_subtitleField->isVisibleTo(m_titleStack))
        fitting = std::max(fitting, m_subtitleField->sizeHint().width());
    const int width = std::min({std::max(available, minimumTitleRoom), T, fitting});
    m_titleStack->setFixedWidth(width);
    m_accessoryContainerView->setFixedWidth(width + accessoryChrome);
}
