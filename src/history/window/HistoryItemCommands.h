#pragma once

#include "HistoryDelegate.h"
#include "HistoryItemContextMenu.h"
#include "HistoryKeyEvent.h"
#include "HistoryWindowCommands.h"
#include "ItemPreviewContentViews.h"
#include "ItemPreviewDialogController.h"
#include "PasteVariant.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>

class AppCoordinator;
class AppModel;
class HistoryCommandPalettes;
class HistoryToolbar;
class ItemPreviewDialogPresenter;
class QKeyEvent;
class TagDialogPresenter;

// The history window's item commands: the preview of an item (and editing in it), renaming, transforming, copying an
// image's text or QR code, saving an image, opening a link or a file, the second way of pasting and copying, copying
// the selection, filtering by type, the new-tag dialog and the right-click menu of one item. Each command checks what
// it needs of the item; a refusal becomes the model's last error, and the coordinator does the work. Commands that
// first close a palette or the preview finish on the next turn of the event loop, and only while this object lives.
// What the open preview asks of the window's list (moving its selection, the focus once it closed) goes out as signals.
// GUI thread only.
class HistoryItemCommands final : public QObject, public HistoryWindowCommands, public ItemPreviewHost
{
    Q_OBJECT

public:
    // The desktop as the menus and the preview see it; the tag dialog is the shared sheet unless one is given.
    struct Desktop
    {
        HistoryItemMenuDesktop menus;
        PreviewEnvironment preview;
        TagDialogPresenter *tagDialogs = nullptr;
    };

    // What of the window the commands work with, each of which may be none: its panel (the dialogs' parent; without
    // it nothing that shows a dialog runs), its toolbar (the copy's check mark) and its palettes (the pickers). Made
    // with braces, so that what is left out is none.
    struct Window
    {
        QWidget *panel;
        HistoryToolbar *toolbar;
        HistoryCommandPalettes *palettes;
    };

    HistoryItemCommands(
        AppModel &model, AppCoordinator &coordinator, Desktop desktop, Window window = {}, QObject *parent = nullptr);
    ~HistoryItemCommands() override;

    // HistoryWindowCommands
    bool isCommandPaletteOpen() const override;
    bool isOverlayOpen() const override;
    bool hasJustClosedOverlay() const override;
    bool isModalSheetPresentationPending() const override { return m_isModalSheetPresentationPending; }
    void closeCommandPalette() override;
    void presentCommandPalette() override;
    void presentPreview(const ClipboardItem &item, bool beginEditing) override;
    void retargetPreview(const std::optional<ClipboardItem> &item) override;
    void refreshPreviewSheetItem() override;
    QWidget *attachedWindow() const override;

    ItemCommandRunner &runner() override { return *m_runner; }
    void openInBrowser(const ClipboardItem &item) override;
    void editItem(const ClipboardItem &item) override;
    void renameItem(const ClipboardItem &item) override;
    void transformItem(const ClipboardItem &item) override;
    void filterHistoryByType() override;
    void copyTextFromImage(const ClipboardItem &item) override;
    void copyTextFromQRCode(const ClipboardItem &item) override;
    void saveImageAsFile(const ClipboardItem &item) override;
    void openWith(const ClipboardItem &item) override;
    void presentNewTagSheet(const QList<QUuid> &itemIDs) override;
    void showSeparatorPicker(const QList<QUuid> &itemIDs) override;
    void showCopySuccess() override;
    QMenu *makeItemContextMenu(const ClipboardItem &item, QWidget *parent) override;
    void fillContextMenu(QMenu &menu, const QList<ClipboardItem> &items) override;

    // ItemPreviewHost: the preview's More Actions and Tags menus, made from the registry's list for the item, and
    // the keys it leaves.
    QMenu *previewActionsMenu(const ClipboardItem &item) override;
    QMenu *previewTagsMenu(const ClipboardItem &item) override;
    bool previewKeyDown(QKeyEvent *event) override;

Q_SIGNALS:
    // The open preview moves the list's selection (its keys for the next and the previous item).
    void selectionMoveAsked(HistorySelectionDirection direction);
    // The preview closed over the visible window: the window's keys go to the list again.
    void listFocusAsked();

private:
    friend class WindowProbe;

    // Keys the open preview does not use: moving the list, editing, and the paste, copy and open-in-browser
    // shortcuts on the previewed item (handlePreviewItemShortcut). True when the key was used.
    bool handlePreviewKeyDown(const HistoryKeyEvent &event);
    bool handlePreviewItemShortcut(const HistoryKeyEvent &event);
    HistoryItemContextMenu makeContextMenu() const;
    // The item's list as it is now; an empty one once this object is gone.
    std::function<ItemCommandMenuContent(const ClipboardItem &)> previewItemEntries();
    void connectPreview();
    // Runs a command the preview asked for, on the item it shows: at once where the command leaves the preview open,
    // else once the preview has closed, on the next turn.
    void runFromPreview(const ItemCommandRequest &request);
    // Runs the work with the item as the model has it now, on the next turn, unless this object or the item is
    // gone by then.
    void later(const QUuid &id, std::function<void(const ClipboardItem &)> work);
    std::optional<ClipboardItem> freshItem(const QUuid &id) const;
    void copyRecognisedText(const ClipboardItem &item, bool available, const std::optional<QString> &text,
        const QString &missing, const QString &empty);
    bool hasOpenDialog() const;

    AppModel &m_model;
    AppCoordinator &m_coordinator;
    Desktop m_desktop;
    QPointer<QWidget> m_panel;
    HistoryToolbar *m_toolbar = nullptr;
    HistoryCommandPalettes *m_palettes = nullptr;
    std::unique_ptr<ItemCommandRunner> m_runner;
    std::unique_ptr<ItemPreviewDialogPresenter> m_preview;
    QPointer<QDialog> m_renameDialog;
    QPointer<QDialog> m_newTagSheet;
    bool m_isNewTagSheetPresented = false;
    bool m_isModalSheetPresentationPending = false;
};
