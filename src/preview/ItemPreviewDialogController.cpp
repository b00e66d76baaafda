#include "ItemPreviewDialogController.h"

#include "ElidedLabel.h"
#include "ItemCommandRegistry.h"
#include "ItemPreviewDetailsView.h"
#include "Localization.h"
#include "WindowColors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

constexpr Qt::KeyboardModifiers chordModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool focusHasSelectedText()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return plain->textCursor().hasSelection();
    if (auto *rich = qobject_cast<QTextEdit *>(focus))
        return rich->textCursor().hasSelection();
    return false;
}

} // namespace

// --- Root view ---------------------------------------------------------------------------------------------------

ItemPreviewKeyHandlingView::ItemPreviewKeyHandlingView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

bool ItemPreviewKeyHandlingView::handleKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & chordModifiers;
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return false; // a modifier alone is no key of ours, nor the window's
    default:
        break;
    }
    if (event->key() == Qt::Key_Escape) {
        if (onEscape)
            onEscape();
        return true;
    }
    if (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Space) {
            if (onCancel)
                onCancel();
            return true;
        }
        return onKeyDown && onKeyDown(event);
    }
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_S)
        return onSaveKeyEquivalent && onSaveKeyEquivalent();
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_C && focusHasSelectedText())
        return false; // the text view copies its selection
    return onKeyDown && onKeyDown(event);
}

void ItemPreviewKeyHandlingView::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event))
        event->accept();
    else
        event->ignore();
}

void ItemPreviewKeyHandlingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), WindowColors::textBackground(palette()));
}

void ItemPreviewKeyHandlingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (onLayout)
        onLayout();
}

// The preview shows and edits the whole text, which the history in memory may hold only in part.
ClipboardItem ItemPreviewDialogController::wholeOf(const ClipboardItem &item, const PreviewEnvironment &environment)
{
    if (!item.isTextBounded() || !environment.wholeItem)
        return item;
    std::optional<ClipboardItem> whole = environment.wholeItem(item);
    return whole ? *std::move(whole) : item;
}

// --- Controller --------------------------------------------------------------------------------------------------

ItemPreviewDialogController::ItemPreviewDialogController(const ClipboardItem &item, QSizeF maximumContentSize,
    PreviewEnvironment environment, ItemPreviewToolbar::ApplicationLookup applications, ItemPreviewHost *host,
    QObject *parent)
    : QObject(parent)
    , m_item(wholeOf(item, environment))
    , m_maximumContentSize(maximumContentSize)
    , m_host(host)
    , m_environment(std::move(environment))
    , m_toolbar(m_item, this, std::move(applications))
{ }

ItemPreviewDialogController::~ItemPreviewDialogController()
{
    m_toolbar.forgetDelegate();
    removeContent();
    // The views are the controller's until a window takes them.
    if (m_root && !m_root->parent())
        delete m_root;
    if (m_details && !m_details->parent())
        delete m_details;
}

ItemPreviewDetailsView *ItemPreviewDialogController::detailsView()
{
    if (!m_details)
        m_details = new ItemPreviewDetailsView(m_item, m_root);
    return m_details;
}

QSizeF ItemPreviewDialogController::contentSize(const PreviewContent &content)
{
    const double detailsHeight = detailsView()->layoutFields(int(m_maximumContentSize.width()), false);
    return content.size(m_item, m_maximumContentSize, detailsHeight);
}

QSize ItemPreviewDialogController::fittedContentSize(const PreviewContent &content)
{
    const QSizeF size = contentSize(content);
    const double W = m_maximumContentSize.width(), H = m_maximumContentSize.height();
    double width = std::min(std::max(size.width(), double(detailsView()->preferredWidth())), W);
    if (m_item.kind == ClipboardKind::file && m_item.extras().filePaths.size() <= 1
        && content.kind == PreviewContent::Kind::image) {
        const double minimum = ItemPreviewToolbar::maximumTitleWidth() + 55 + 440;
        width = std::min(std::max(width, minimum), W);
    }
    const int wholeWidth = int(std::ceil(width));
    const double height = std::min(std::max(size.height() + detailsView()->layoutFields(wholeWidth, false), 300.0), H);
    return {wholeWidth, int(std::ceil(height))};
}

QRect ItemPreviewDialogController::contentFrame(QSize rootSize)
{
    const int detailsHeight = detailsView()->layoutFields(rootSize.width(), false);
    return {contentInset, contentInset, std::max(rootSize.width() - 2 * contentInset, 0),
        std::max(rootSize.height() - detailsHeight - contentInset, 0)};
}

ItemPreviewKeyHandlingView *ItemPreviewDialogController::view()
{
    if (m_root)
        return m_root;
    m_content = PreviewContent::make(m_item);
    const QSize size = fittedContentSize(m_content);

    auto *root = new ItemPreviewKeyHandlingView;
    root->resize(size);
    m_root = root;
    QPointer<ItemPreviewDialogController> self(this);
    root->onCancel = [self] {
        if (self && !self->isEditing())
            Q_EMIT self->cancelAsked();
    };
    root->onEscape = [self] {
        if (self)
            self->handleCancel();
    };
    root->onKeyDown = [self](QKeyEvent *event) {
        return self && !self->isEditing() && self->m_host && self->m_host->previewKeyDown(event);
    };
    root->onSaveKeyEquivalent = [self] { return self && self->handleSaveKeyEquivalent(); };
    root->onLayout = [self] {
        if (self)
            self->layoutRoot();
    };

    detailsView()->setParent(root);
    m_details->show();
    m_windowContentSize = size;
    installContentView();
    layoutRoot();
    return root;
}

void ItemPreviewDialogController::layoutRoot()
{
    if (!m_root)
        return;
    const QSize size = m_root->size();
    const int detailsHeight = detailsView()->layoutFields(size.width(), false);
    m_details->setGeometry(0, size.height() - detailsHeight, size.width(), detailsHeight);
    if (m_contentView)
        m_contentView->setGeometry(contentFrame(size));
    m_toolbar.updateAccessoryWidth();
}

void ItemPreviewDialogController::removeContent()
{
    if (!m_contentView)
        return;
    PreviewContentView *old = m_contentView;
    m_contentView = nullptr;
    old->teardown();
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

void ItemPreviewDialogController::installContentView()
{
    removeContent();
    PreviewContentView *view = makePreviewContentView(m_content, m_item, m_environment);
    view->setParent(m_root);
    view->setGeometry(contentFrame(m_root->size()));
    view->show();
    // Keys pressed in a text view reach the preview too: Ctrl+C without a selection is the host's copy.
    for (QWidget *child : view->findChildren<QWidget *>()) {
        if (qobject_cast<QPlainTextEdit *>(child) || qobject_cast<QTextEdit *>(child))
            child->installEventFilter(this);
    }
    // The content's named part has the keyboard, and hands the preview's keys on; the root, nameless, takes it only
    // where the content has no such part.
    if (QWidget *target = view->focusTarget())
        target->installEventFilter(this);
    m_root->setFocusPolicy(view->focusTarget() ? Qt::NoFocus : Qt::StrongFocus);
    m_contentView = view;
}

bool ItemPreviewDialogController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_root) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The preview's keys first, as the root view takes them (the arrows move through the history, Space
        // closes); the others stay the content's own (scrolling, selecting text, Tab).
        if (!isEditing() && m_contentView && watched == m_contentView->focusTarget())
            return m_root->handleKey(key);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & chordModifiers;
        const bool copy = modifiers == Qt::ControlModifier && key->key() == Qt::Key_C;
        const bool save = modifiers == Qt::ControlModifier && key->key() == Qt::Key_S;
        if ((copy && !focusHasSelectedText()) || save || key->key() == Qt::Key_Escape) {
            if (m_root->handleKey(key))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ItemPreviewDialogController::focusContent()
{
    if (!m_root)
        return;
    if (QWidget *target = m_contentView && !isEditing() ? m_contentView->focusTarget() : nullptr)
        target->setFocus(Qt::OtherFocusReason);
    else
        m_root->setFocus(Qt::OtherFocusReason);
}

void ItemPreviewDialogController::updateItem(const ClipboardItem &given)
{
    if (isEditing()) {
        m_pendingItem = given;
        return;
    }
    const ClipboardItem item = wholeOf(given, m_environment);
    const ClipboardItem old = m_item;
    m_item = item;
    m_toolbar.item = item;
    m_toolbar.updateFavoriteItem();
    m_toolbar.updateOpenInApplicationItem();
    m_toolbar.updateTitle();
    m_toolbar.updateToolbarItems();
    if (m_root && m_root->window() != m_root.data()) {
        m_root->window()->setWindowTitle(windowTitle());
    }
    detailsView()->update(item);

    if (hasSamePreviewContent(old, item) || !m_root) {
        layoutRoot();
        return;
    }
    m_content = PreviewContent::make(item);
    m_windowContentSize = fittedContentSize(m_content);
    if (!m_hasUserResizedWindow) {
        // The window that holds the view takes the size; a view that is a window of its own takes it itself.
        if (isSignalConnected(QMetaMethod::fromSignal(&ItemPreviewDialogController::windowContentSizeChangeAsked)))
            Q_EMIT windowContentSizeChangeAsked(m_windowContentSize);
        else if (m_root->window() == m_root.data())
            m_root->resize(m_windowContentSize);
    }
    installContentView();
    layoutRoot();
    focusContent();
}

QString ItemPreviewDialogController::windowTitle()
{
    if (const ElidedLabel *title = m_toolbar.titleField(); title && !title->text().isEmpty())
        return title->text();
    return ItemPreviewDetailsView::typeTitle(m_item);
}

void ItemPreviewDialogController::windowDidEndLiveResize(QSize contentSize)
{
    m_hasUserResizedWindow = true;
    m_windowContentSize = contentSize;
}

void ItemPreviewDialogController::handleCancel()
{
    if (!isEditing()) {
        Q_EMIT cancelAsked();
        return;
    }
    if (m_editingTextView && hasUnsavedText())
        showUnsavedChangesAlert();
    else
        endEditing();
}

void ItemPreviewDialogController::beginEditing(bool closesWhenEditingEnds)
{
    // Only the whole text is edited: a save writes what the editor holds as the item's text.
    if (isEditing() || !m_item.kind.isTextLike() || m_item.isTextBounded())
        return;
    m_closesWhenEditingEnds = closesWhenEditingEnds;
    m_toolbar.isEditing = true;
    m_toolbar.itemForIdentifier(ItemPreviewToolbar::restore)->setEnabled(false);
    m_toolbar.updateToolbarItems();

    const QString startingText = m_item.text ? m_item.text->toString() : m_item.primaryText();
    m_originalEditingText = startingText;
    if (!m_root)
        return;
    removeContent();
    auto *editor = new PreviewEditingView(startingText, m_root);
    QPlainTextEdit *text = editor->textView();
    // What the view holds is what a save without a change compares with (line ends as the view keeps them).
    m_originalEditingText = editor->text();
    text->installEventFilter(this);
    connect(text, &QPlainTextEdit::textChanged, this, &ItemPreviewDialogController::refreshEditingState);
    m_editingView = editor;
    m_editingTextView = text;
    if (m_itemRemoved)
        editor->showRemovedNotice();
    editor->setGeometry(contentFrame(m_root->size()));
    editor->show();
    m_contentView = editor;
    refreshEditingState();
    text->setFocus(Qt::OtherFocusReason);
}

QString ItemPreviewDialogController::editingText() const
{
    return m_editingView ? m_editingView->text() : QString();
}

bool ItemPreviewDialogController::isEditingTextChanged() const
{
    return m_editingView && !m_editingView->holds(m_originalEditingText);
}

bool ItemPreviewDialogController::hasUnsavedText() const
{
    return isEditing() && m_editingTextView && (m_itemRemoved || isEditingTextChanged());
}

void ItemPreviewDialogController::refreshEditingState()
{
    if (!m_editingView)
        return;
    detailsView()->updateEditingCounts(m_editingView->characterCount(), m_editingView->utf8Size());
    m_toolbar.itemForIdentifier(ItemPreviewToolbar::restore)->setEnabled(isEditingTextChanged());
}

void ItemPreviewDialogController::restoreStartingText()
{
    if (!isEditing() || !m_editingTextView || !isEditingTextChanged())
        return;
    QPlainTextEdit *text = m_editingTextView;
    m_editingView->setText(m_originalEditingText);
    text->moveCursor(QTextCursor::End);
    refreshEditingState();
    text->setFocus(Qt::OtherFocusReason);
}

void ItemPreviewDialogController::storeEditingText()
{
    // The item as it was when editing began: items handed in meanwhile wait in pendingItem.
    Q_EMIT saveAsked(m_item, editingText());
}

void ItemPreviewDialogController::saveEditing()
{
    if (!isEditing() || !m_editingTextView)
        return;
    if (hasUnsavedText())
        storeEditingText();
    endEditing();
}

void ItemPreviewDialogController::markItemRemoved()
{
    if (!isEditing()) {
        Q_EMIT cancelAsked();
        return;
    }
    m_itemRemoved = true;
    if (m_editingView)
        m_editingView->showRemovedNotice();
}

void ItemPreviewDialogController::showUnsavedChangesAlert()
{
    if (m_unsavedChangesAlert || !m_root)
        return;
    auto *alert = new QMessageBox(m_root->window());
    alert->setObjectName(QStringLiteral("ItemPreviewUnsavedChangesAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(localized(QStringLiteral("Save changes?")));
    alert->setInformativeText(
        localized(QStringLiteral("The text has unsaved changes. You can save them or discard them.")));
    QPushButton *save = alert->addButton(localized(QStringLiteral("Save")), QMessageBox::AcceptRole);
    QPushButton *discard = alert->addButton(localized(QStringLiteral("Don't Save")), QMessageBox::DestructiveRole);
    QPushButton *cancel = alert->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    // Return saves and Escape cancels, while the focus starts on Cancel: no button takes Return for itself.
    for (QPushButton *button : {save, discard, cancel})
        button->setAutoDefault(false);
    alert->setDefaultButton(save);
    alert->setEscapeButton(cancel);
    m_unsavedChangesAlert = alert;
    m_alertSave = save;
    m_alertDiscard = discard;
    QPointer<ItemPreviewDialogController> self(this);
    connect(alert, &QMessageBox::finished, this, [self, alert] {
        if (self && self->m_unsavedChangesAlert == alert)
            self->unsavedChangesAlertDidEnd(alert->clickedButton());
    });
    alert->open();
    cancel->setFocus(Qt::OtherFocusReason);
}

void ItemPreviewDialogController::unsavedChangesAlertDidEnd(QAbstractButton *clicked)
{
    const bool save = clicked && clicked == m_alertSave;
    const bool discard = clicked && clicked == m_alertDiscard;
    m_unsavedChangesAlert = nullptr;
    if (save) {
        if (isEditing() && m_editingTextView) {
            storeEditingText();
            endEditing();
        }
    } else if (discard) {
        if (isEditing())
            endEditing();
    } else if (m_editingTextView) {
        m_editingTextView->setFocus(Qt::OtherFocusReason);
    }
}

void ItemPreviewDialogController::endEditing()
{
    if (isEditing()) {
        m_toolbar.isEditing = false;
        m_toolbar.itemForIdentifier(ItemPreviewToolbar::restore)->setEnabled(false);
        m_toolbar.updateToolbarItems();
    }
    if (QMessageBox *alert = m_unsavedChangesAlert) {
        m_unsavedChangesAlert = nullptr;
        alert->close();
    }
    m_editingView = nullptr;
    m_editingTextView = nullptr;
    detailsView()->update(m_item);
    // Opened for editing, or the item is gone from the history (nothing left to show): the preview closes.
    const bool openedForEditing = std::exchange(m_closesWhenEditingEnds, false);
    const bool removed = std::exchange(m_itemRemoved, false);
    if (openedForEditing || removed) {
        m_pendingItem.reset();
        Q_EMIT cancelAsked();
        return;
    }
    if (m_root) {
        m_content = PreviewContent::make(m_item);
        installContentView();
        layoutRoot();
        focusContent();
    }
    if (std::optional<ClipboardItem> pending = std::exchange(m_pendingItem, std::nullopt))
        updateItem(*pending);
}

bool ItemPreviewDialogController::handleSaveKeyEquivalent()
{
    if (!isEditing())
        return false;
    saveEditing();
    return true;
}

void ItemPreviewDialogController::itemPreviewToolbarDidRequestClose()
{
    handleCancel();
}

void ItemPreviewDialogController::itemPreviewToolbarDidRequestCommand(ItemCommandID command)
{
    if (command == ItemCommandID::edit) {
        beginEditing(false);
        return;
    }
    Q_EMIT commandAsked(command, m_item);
    // A command that leaves the preview open hands the keys back to it.
    if (ItemCommandRegistry::runsWithPreviewOpen(command))
        focusContent();
}

void ItemPreviewDialogController::itemPreviewToolbarDidRequestSave()
{
    saveEditing();
}

void ItemPreviewDialogController::itemPreviewToolbarDidRequestRestore()
{
    restoreStartingText();
}

QMenu *ItemPreviewDialogController::itemPreviewToolbarMoreActionsMenu()
{
    return m_host ? m_host->previewActionsMenu(m_item) : nullptr;
}

QMenu *ItemPreviewDialogController::itemPreviewToolbarTagsMenu()
{
    return m_host ? m_host->previewTagsMenu(m_item) : nullptr;
}
