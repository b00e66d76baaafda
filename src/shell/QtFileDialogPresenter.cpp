#include "QtFileDialogPresenter.h"

#include "InterfaceLocale.h"
#include "ScreenFit.h"
#include "WindowActivation.h"

#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QWindow>

namespace {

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
    QFileDialog dialog;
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
    auto *dialog = new QFileDialog;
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
