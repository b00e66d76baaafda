// The store's recovery: a history opened for reading only, and a damaged one put aside and salvaged.

#include "SQLiteHistoryStore.h"

#include "SQLiteHistoryStoreParts.h"

using namespace SQLiteHistoryRows;
using namespace SQLiteHistoryParts;

Result<void> SQLiteHistoryStore::openReadOnly()
{
    // A database in write-ahead-log mode is read through the index of its log, which SQLite cannot create in a
    // folder that cannot be written to. Where a copy that did not end cleanly left the log and its index behind,
    // they are read as they are; otherwise the file is read alone, as one that nothing changes meanwhile (no other
    // copy of the program can write where this one cannot, and the lock file keeps the others away).
    const QByteArray path = QFile::encodeName(m_databasePath);
    const QByteArray immutable = QUrl::fromLocalFile(m_databasePath).toEncoded() + "?immutable=1";
    Result<void> outcome = Result<void>::failure(HistoryStoreError::openFailed);
    for (const bool asImmutable : {false, true}) {
        const int flags = SQLITE_OPEN_READONLY | (asImmutable ? SQLITE_OPEN_URI : 0);
        sqlite3 *opened = nullptr;
        const int rc = sqlite3_open_v2((asImmutable ? immutable : path).constData(), &opened, flags, nullptr);
        setHandle(opened);
        if (rc != SQLITE_OK) {
            closeHandle();
            continue;
        }
        sqlite3_busy_timeout(m_db, busyTimeoutMilliseconds);
        interruptWhenStopped(m_db);
        outcome = checkOwnTables();
        if (outcome)
            break;
        closeHandle();
        if (outcome.error().value() == HistoryStoreError::foreignDatabase)
            return outcome;
    }
    if (!outcome)
        return outcome;
    m_readOnly = true;
    m_journalModeSettled = true;
    if (!std::exchange(m_toldReadOnly, true)) {
        m_notice = HistoryStoreNotice {HistoryStoreNotice::Kind::readOnly,
            HistoryStoreError(
                HistoryStoreError::readOnly, QDir::toNativeSeparators(QFileInfo(m_databasePath).absolutePath()))
                .description()};
    }
    return {};
}

Result<void> SQLiteHistoryStore::checkWritable()
{
    if (!m_db)
        (void)open(); // a failure is the operation's own to report
    if (!m_readOnly)
        return {};
    if (canWrite()) {
        closeHandle();
        m_readOnly = false;
        if (auto opened = open(); !opened)
            return opened;
        if (!m_readOnly)
            return {};
    }
    return Result<void>::failure(HistoryStoreError(
        HistoryStoreError::readOnly, QDir::toNativeSeparators(QFileInfo(m_databasePath).absolutePath())));
}

void SQLiteHistoryStore::adoptFinishedRecovery()
{
    const QString recovered = SQLiteHistorySalvage::recoveredFilePath(m_databasePath);
    if (!QFileInfo::exists(m_databasePath) && QFileInfo::exists(recovered))
        QFile::rename(recovered, m_databasePath);
}

bool SQLiteHistoryStore::recoverDamagedDatabase()
{
    // Only a copy of the program that may write the history salvages it (another copy may hold its lock); it is
    // tried again once this one may.
    if (m_readOnly || !canWrite() || (m_mayWrite && !m_mayWrite()))
        return false;
    if (std::exchange(m_recoveryTried, true))
        return false;
    sqlite3 *damaged = m_db;
    setHandle(nullptr);
    SQLiteHistorySalvage::closeWithoutCheckpoint(damaged);
    m_journalModeSettled = false;

    const auto copied
        = SQLiteHistorySalvage::buildRecoveredFile(m_databasePath, [this] { return preparationStopped(); });
    if (!copied)
        return false;

    // The damaged file goes aside with its log, so that it can still be opened as it was; nothing removes it.
    const QString kept = SQLiteHistorySalvage::damagedFilePath(m_databasePath);
    if (!QFile::rename(m_databasePath, kept)) {
        QFile::remove(SQLiteHistorySalvage::recoveredFilePath(m_databasePath));
        return false;
    }
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString companion = m_databasePath + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, kept + QLatin1String(suffix));
    }
    adoptFinishedRecovery();
    m_notice = HistoryStoreNotice {HistoryStoreNotice::Kind::recoveredFromDamage,
        localized(QStringLiteral("The history file %1$@ is damaged. Varnisto kept it as %2$@ and goes on with the "
                                 "%3$lld items that could still be read from it."),
            {QDir::toNativeSeparators(m_databasePath), QDir::toNativeSeparators(kept), *copied})};
    const bool schemaOnOpen = std::exchange(m_prepareSchemaOnOpen, true);
    const bool opened = open().hasValue();
    m_prepareSchemaOnOpen = schemaOnOpen;
    return opened;
}

// --- Operations ---------------------------------------------------------------------------------------------
