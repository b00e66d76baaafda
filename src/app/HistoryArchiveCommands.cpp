#include "HistoryArchiveCommands.h"

#include "AlertPresenter.h"
#include "AppModel.h"
#include "FileDialogPresenter.h"
#include "Localization.h"
#include "PasteboardMonitor.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

HistoryArchiveCommands::HistoryArchiveCommands(AppModel &model, HistoryStore &store,
    PasteboardMonitor &clipboardMonitor, FileDialogPresenter &fileDialogs, AlertPresenter &alerts,
    QString supportDirectory, std::function<void()> reloadHistory)
    : m_model(model)
    , m_store(store)
    , m_clipboardMonitor(clipboardMonitor)
    , m_fileDialogs(fileDialogs)
    , m_alerts(alerts)
    , m_supportDirectory(std::move(supportDirectory))
    , m_reloadHistory(std::move(reloadHistory))
{ }

HistoryArchiveCommands::~HistoryArchiveCommands()
{
    m_work.waitForFinished();
}

QString HistoryArchiveCommands::archiveDestination(const QString &chosenPath)
{
    if (chosenPath.endsWith(archiveSuffix, Qt::CaseInsensitive))
        return chosenPath;
    return chosenPath + archiveSuffix;
}

QString HistoryArchiveCommands::importMessage(const HistoryArchiveImport &import, qint64 listLimit)
{
    // Each count carries its own noun so that "1 tag" and "10 items" both read right.
    QString message = localized(QStringLiteral("Imported %@ and %@."),
        {localized(QStringLiteral("%d items"), {import.itemCount}),
            localized(QStringLiteral("%d tags"), {import.tagCount})});
    // The list holds every favourite, and the newest of the others up to its limit.
    const qint64 others = import.storedItemCount - import.storedFavoriteCount;
    if (others > listLimit) {
        message += QLatin1Char(' ');
        if (import.storedFavoriteCount > 0) {
            message += localized(QStringLiteral("The list shows every favorite and the newest %d of the other %d items "
                                                "in the history; the rest are kept but not listed."),
                {listLimit, others});
        } else {
            message += localized(
                QStringLiteral(
                    "The list shows the newest %d of the %d items in the history; the rest are kept but not listed."),
                {listLimit, import.storedItemCount});
        }
    }
    return message;
}

bool HistoryArchiveCommands::mayReplace(const QString &destination)
{
    const QFileInfo there(destination);
    if (!there.exists() && !there.isSymLink())
        return true;
    return m_alerts.confirm(
        localized(QStringLiteral("“%@” already exists. Do you want to replace it?"), {there.fileName()}),
        localized(QStringLiteral("What is there now is replaced by the new archive once the export has finished.")),
        localized(QStringLiteral("Replace")), localized(QStringLiteral("Cancel")));
}

VarnistoArchiveProgress HistoryArchiveCommands::forwardedProgress(ArchiveProgress progress)
{
    if (!progress)
        return {};
    // The reports are queued to this object: once it is gone, none is delivered.
    return [this, progress = std::move(progress)](qint64 completed, qint64 total) {
        QMetaObject::invokeMethod(
            this, [progress, completed, total] { progress(completed, total); }, Qt::QueuedConnection);
    };
}

bool HistoryArchiveCommands::exportHistoryArchive(ArchiveProgress progress, ExportCompletion completion)
{
    if (m_running)
        return false;
    const std::optional<QString> chosen = m_fileDialogs.chooseSaveLocation(
        {localized(QStringLiteral("Export History and Tags")), QStringLiteral("Varnisto Export") + archiveSuffix,
            localized(QStringLiteral("Varnisto Archive")) + QStringLiteral(" (*") + archiveSuffix + QLatin1Char(')'),
            archiveSuffix.mid(1), archiveSuffix});
    if (!chosen || chosen->isEmpty())
        return false;
    const QString destination = archiveDestination(*chosen);
    if (!mayReplace(destination))
        return false;

    m_running = true;
    HistoryStore &store = m_store;
    const QString support = m_supportDirectory;
    const VarnistoArchiveProgress report = forwardedProgress(std::move(progress));
    // Every stored item goes into the archive, not only the ones the list holds.
    m_work = QtConcurrent::run([this, &store, support, destination, report, completion = std::move(completion)] {
        const VarnistoArchiveService service(m_fileManager, support);
        auto result = service.exportArchive(store, destination, report);
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result), completion] {
                m_running = false;
                if (completion)
                    completion(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool HistoryArchiveCommands::importHistoryArchive(ArchiveProgress progress, ImportCompletion completion)
{
    if (m_running)
        return false;
    const std::optional<QString> chosen
        = m_fileDialogs.chooseFolder(localized(QStringLiteral("Import History and Tags")));
    if (!chosen || chosen->isEmpty())
        return false;

    m_running = true;
    // No capture while the import writes the store; a capture held for merging is dropped.
    m_clipboardMonitor.stop();
    HistoryStore &store = m_store;
    const QString support = m_supportDirectory;
    const QString archive = *chosen;
    const VarnistoArchiveProgress report = forwardedProgress(std::move(progress));
    m_work = QtConcurrent::run([this, &store, support, archive, report, completion = std::move(completion)] {
        const VarnistoArchiveService service(m_fileManager, support);
        const auto imported = service.importArchive(archive, store, report);
        auto result = imported ? Expected<HistoryArchiveImport, VarnistoArchiveError>(HistoryArchiveImport {*imported})
                               : Expected<HistoryArchiveImport, VarnistoArchiveError>::failure(imported.error());
        if (result) {
            // The list holds only the newest items: the user is told when the history has grown past them.
            if (const auto ids = store.loadItemIDs())
                result->storedItemCount = ids->size();
            if (const auto favorites = store.loadRecentItemOrder(1, HistoryStore::OrderKeys::favorites))
                result->storedFavoriteCount = favorites->size();
        }
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result), completion]() mutable {
                m_clipboardMonitor.start(m_model.preferences());
                // Also after a failure: what the import stored before it is in the history and the list shows it.
                m_reloadHistory();
                m_running = false;
                if (result)
                    result->message = importMessage(*result, m_model.preferences().historyItemLimit());
                if (completion)
                    completion(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}
