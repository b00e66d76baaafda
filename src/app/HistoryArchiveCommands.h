#pragma once

#include "ArchiveFileManager.h"
#include "Expected.h"
#include "VarnistoArchiveService.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

class AlertPresenter;
class AppModel;
class FileDialogPresenter;
class HistoryStore;
class PasteboardMonitor;

// What an import brought, and what the user is told of it.
struct HistoryArchiveImport : VarnistoArchiveImportResult
{
    // The items in the history after the import; -1 when they could not be counted.
    qint64 storedItemCount = -1;
    // The favourites among them, which the list shows whatever their age.
    qint64 storedFavoriteCount = 0;
    // "Imported 3 items and 2 tags.", and when the history holds more items than the list shows, that only the
    // newest are listed (beside every favourite) and the others are kept.
    QString message;
};

// Export of the whole history to an archive folder, and import of one, each in the background: the dialogs run on
// the main thread, the archive work on a worker, and progress and the result come back on the main thread. One
// archive operation runs at a time; while it runs the history window stays closed, and during an import capture
// pauses. Main thread only.
class HistoryArchiveCommands final : public QObject
{
    Q_OBJECT

public:
    using ArchiveProgress = std::function<void(qint64 completed, qint64 total)>;
    using ExportCompletion = std::function<void(const Expected<VarnistoArchiveExportResult, VarnistoArchiveError> &)>;
    using ImportCompletion = std::function<void(const Expected<HistoryArchiveImport, VarnistoArchiveError> &)>;

    // The name an archive folder ends in, dot included.
    static inline const QString archiveSuffix = VarnistoArchiveService::archiveSuffix;

    // `reloadHistory` loads the history into the model afresh (after an import).
    HistoryArchiveCommands(AppModel &model, HistoryStore &store, PasteboardMonitor &clipboardMonitor,
        FileDialogPresenter &fileDialogs, AlertPresenter &alerts, QString supportDirectory,
        std::function<void()> reloadHistory);
    // Waits for the operation still running: it works on the store, which must outlive it.
    ~HistoryArchiveCommands() override;

    // Asks where to export; something already there under the chosen name is replaced only when the user says so.
    bool exportHistoryArchive(ArchiveProgress progress, ExportCompletion completion);
    bool importHistoryArchive(ArchiveProgress progress, ImportCompletion completion);

    // The windows stay closed while it is set.
    bool isRunning() const { return m_running; }

private:
    // The chosen export path, with the archive suffix added when it lacks it.
    static QString archiveDestination(const QString &chosenPath);
    // The message of a finished import, for the list's limit of items.
    static QString importMessage(const HistoryArchiveImport &import, qint64 listLimit);
    // Whether the export may go to the destination: nothing stands there, or the user chose to replace it.
    bool mayReplace(const QString &destination);
    // A progress function for the worker that hands each report to the main thread.
    VarnistoArchiveProgress forwardedProgress(ArchiveProgress progress);

    AppModel &m_model;
    HistoryStore &m_store;
    PasteboardMonitor &m_clipboardMonitor;
    FileDialogPresenter &m_fileDialogs;
    AlertPresenter &m_alerts;
    const QString m_supportDirectory;
    const std::function<void()> m_reloadHistory;
    bool m_running = false;
    ArchiveFileManager m_fileManager;
    QFuture<void> m_work;
};
