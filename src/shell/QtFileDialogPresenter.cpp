#include "QtFileDialogPresenter.h"

#include "InterfaceLocale.h"
#include "ScreenFit.h"
#include "WindowActivation.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {

// Qt's save dialog, in which a folder whose name ends in the document suffix is a document: a name that is one is
// chosen as the place to save to (the caller asks before replacing it) instead of being entered, and the button says
// what it does. Qt's own dialog rather than the platform's, which knows of no such folders.
class SaveDialog final : public QFileDialog
{
public:
    explicit SaveDialog(QString folderDocumentSuffix) : m_suffix(std::move(folderDocumentSuffix))
    {
        if (m_suffix.isEmpty())
            return;
        setOption(QFileDialog::DontUseNativeDialog);
        // Qt names the button "Open" for a name that is a folder; once it has, the button is named again here.
        connect(this, &QFileDialog::currentChanged, this, &SaveDialog::nameSaveButton);
        connect(this, &QFileDialog::directoryEntered, this, &SaveDialog::nameSaveButton);
    }

    void accept() override
    {
        if (choosesFolderDocument()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QFileDialog::showEvent(event);
        // The dialog's widgets are there once it is shown.
        if (!m_suffix.isEmpty() && !m_watchesName) {
            if (auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
                connect(field, &QLineEdit::textChanged, this, &SaveDialog::nameSaveButton);
                m_watchesName = true;
            }
        }
        nameSaveButton();
    }

private:
    bool choosesFolderDocument() const
    {
        if (m_suffix.isEmpty())
            return false;
        const QStringList files = selectedFiles();
        if (files.size() != 1)
            return false;
        const QFileInfo chosen(files.first());
        return chosen.isDir() && chosen.fileName().endsWith(m_suffix, Qt::CaseInsensitive)
            && chosen.fileName().size() > m_suffix.size();
    }

    void nameSaveButton()
    {
        auto *buttons = findChild<QDialogButtonBox *>();
        QPushButton *save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (!save || !choosesFolderDocument())
            return;
        if (m_saveText.isEmpty())
            m_saveText = QDialogButtonBox(QDialogButtonBox::Save).button(QDialogButtonBox::Save)->text();
        save->setText(m_saveText);
        save->setEnabled(true);
    }

    const QString m_suffix;
    QString m_saveText;
    bool m_watchesName = false;
};

void configureSave(QFileDialog &dialog, const FileDialogPresenter::SaveRequest &request)
{
    dialog.setWindowTitle(request.title);
    InterfaceLocale::followInFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(request.proposedName);
    if (!request.nameFilter.isEmpty())
        dialog.setNameFilter(request.nameFilter);
    dialog.setDefaultSuffix(request.defaultSuffix);
}

// Qt's dialog at its own size where the screen has the room for it, else made smaller to fit the screen's free area
// with its frame (a small screen, or one at twice the scale), as the program's own windows are.
void fitToScreen(QFileDialog &dialog, const QWindow *over = nullptr)
{
    const QSize wanted = dialog.sizeHint();
    QRect area = ScreenFit::availableArea(dialog);
    if (over && over->screen())
        area = over->screen()->availableGeometry();
    const QSize fitted = ScreenFit::fittedSize(wanted, area, ScreenFit::frameMargins(dialog));
    if (fitted != wanted)
        dialog.resize(fitted);
}

std::optional<QString> selectedPath(const QFileDialog &dialog)
{
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace

std::optional<QString> QtFileDialogPresenter::chooseSaveLocation(const SaveRequest &request)
{
    SaveDialog dialog(request.folderDocumentSuffix);
    configureSave(dialog, request);
    fitToScreen(dialog);
    WindowActivation::bringToFront(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return selectedPath(dialog);
}

std::optional<QString> QtFileDialogPresenter::chooseFolder(const QString &title)
{
    QFileDialog dialog;
    dialog.setWindowTitle(title);
    InterfaceLocale::followInFileDialog(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(QDir::homePath());
    fitToScreen(dialog);
    WindowActivation::bringToFront(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return selectedPath(dialog);
}

void QtFileDialogPresenter::chooseSaveLocation(QWindow *window, const SaveRequest &request, Completion completion)
{
    auto *dialog = new SaveDialog(request.folderDocumentSuffix);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    configureSave(*dialog, request);
    if (window) {
        // A sheet of that window: modal to it alone, and kept above it.
        dialog->setWindowModality(Qt::WindowModal);
        dialog->winId();
        dialog->windowHandle()->setTransientParent(window);
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
    }
    fitToScreen(*dialog, window);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
        completion(result == QDialog::Accepted ? selectedPath(*dialog) : std::nullopt);
    });
    dialog->open();
}
