// The store's recovery: a history opened for reading only, a damaged one put aside and salvaged, and the check of the
// whole file that finds damage where no operation has read.

#include "SQLiteHistoryStore.h"

#include "SQLiteHistoryInternals.h"
#include "SQLiteHistoryStatement.h"

#include <QScopeGuard>

#include "Localization.h"
#include "SQLiteHistoryRows.h"
#include "SQLiteHistorySalvage.h"
#include "StorageLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <QUrl>
#include <utility>

using namespace SQLiteHistoryRows;
using namespace SQLiteHistoryInternals;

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

bool SQLiteHistoryStore::recoverDamagedDatabase(const std::function<bool()> &stopped)
{
    // Only a copy of the program that may write the history salvages it (another copy may hold its lock); it is
    // tried again once this one may.
    if (m_readOnly || !canWrite() || (m_mayWrite && !m_mayWrite()))
        return false;
    if (std::exchange(m_recoveryTried, true))
        return false;
    // The damaged file is read through connections of the salvage's own; nothing writes through this one meanwhile
    // (the lock is held), and it is closed once the new file is complete.
    const auto copied = SQLiteHistorySalvage::buildRecoveredFile(m_databasePath, stopped);
    if (!copied)
        return false;
    sqlite3 *damaged = m_db;
    setHandle(nullptr);
    SQLiteHistorySalvage::closeWithoutCheckpoint(damaged);
    m_journalModeSettled = false;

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
    ++m_salvages;
    m_notice = HistoryStoreNotice {HistoryStoreNotice::Kind::recoveredFromDamage,
        localized(QStringLiteral("The history file %1$@ is damaged. Varnisto kept it as %2$@ and goes on with the "
                                 "%3$lld items that could still be read from it."),
            {QDir::toNativeSeparators(m_databasePath), QDir::toNativeSeparators(kept), *copied})};
    const bool schemaOnOpen = std::exchange(m_prepareSchemaOnOpen, true);
    const bool opened = open().hasValue();
    m_prepareSchemaOnOpen = schemaOnOpen;
    return opened;
}

// --- The check of the whole file ----------------------------------------------------------------------------

SQLiteHistoryStore::GiveWay::GiveWay(SQLiteHistoryStore &store)
    : m_store(store), m_counted(store.m_checkingThread.load() != QThread::currentThreadId())
{
    if (!m_counted)
        return;
    ++m_store.m_operationsOfOthers;
    m_store.interruptCheck();
}

SQLiteHistoryStore::GiveWay::~GiveWay()
{
    if (m_counted)
        --m_store.m_operationsOfOthers;
}

bool SQLiteHistoryStore::checkMustStop() const
{
    return m_stopChecking.load() || m_interrupted.load() || m_operationsOfOthers.load() > 0;
}

void SQLiteHistoryStore::interruptCheck()
{
    const std::lock_guard handle(m_handleLock);
    if (!m_checkHandle)
        return;
    m_checkGaveWay = true;
    sqlite3_interrupt(m_checkHandle);
}

void SQLiteHistoryStore::stopChecking()
{
    m_stopChecking = true;
    interruptCheck();
}

HistoryStore::WholeCheck SQLiteHistoryStore::checkWholeHistory()
{
    if (!isPrepared())
        return WholeCheck::cutShort;
    m_checkingThread = QThread::currentThreadId();
    const auto ended = qScopeGuard([this] { m_checkingThread = nullptr; });
    if (checkMustStop())
        return WholeCheck::cutShort;
    quint64 salvagesBefore = 0;
    {
        Locker locker(&m_lock);
        // A history that this copy may not write is not salvaged by it: there is nothing for the check to do.
        if (m_readOnly || !QFileInfo::exists(m_databasePath))
            return WholeCheck::checked;
        salvagesBefore = m_salvages;
    }
    const Damage damage = findDamage();
    if (damage == Damage::unknown)
        return WholeCheck::cutShort;
    if (damage == Damage::none)
        return WholeCheck::checked;

    Locker locker(&m_lock);
    // An operation may have met the damage meanwhile, and salvaged the history then.
    if (m_salvages != salvagesBefore)
        return WholeCheck::salvaged;
    if (checkMustStop())
        return WholeCheck::cutShort;
    const bool triedBefore = m_recoveryTried;
    ++m_operationDepth;
    const bool salvaged = recoverDamagedDatabase([this] { return checkMustStop(); });
    --m_operationDepth;
    if (salvaged) {
        ++m_ownWrites;
        return WholeCheck::salvaged;
    }
    if (!triedBefore && checkMustStop()) {
        // Stopped on the way, nothing changed: the salvage is tried again with the next check.
        m_recoveryTried = false;
        return WholeCheck::cutShort;
    }
    return WholeCheck::checked;
}

SQLiteHistoryStore::Damage SQLiteHistoryStore::findDamage()
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m_databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return Damage::unknown;
    }
    m_checkGaveWay = false;
    {
        const std::lock_guard handle(m_handleLock);
        m_checkHandle = db;
    }
    // An operation that began before the connection could be interrupted stops the check here; one that begins
    // later interrupts it. Between the steps of statements the progress handler asks as well.
    sqlite3_progress_handler(
        db, 1000,
        [](void *store) {
            auto *self = static_cast<SQLiteHistoryStore *>(store);
            if (!self->checkMustStop())
                return 0;
            self->m_checkGaveWay = true;
            return 1;
        },
        this);
    Damage damage = Damage::unknown;
    if (!checkMustStop()) {
        QStringList problems;
        // Every row read, or the failure that ended the reading.
        int primary = SQLITE_DONE;
        if (auto statement = SQLiteHistoryStatement::prepare(db, "PRAGMA integrity_check;")) {
            for (;;) {
                const Result<bool> row = statement->next();
                if (!row)
                    primary = row.error().resultCode() & 0xff;
                if (!row || !*row)
                    break;
                problems.append(statement->text(0).value_or(QString()));
            }
        } else {
            primary = statement.error().resultCode() & 0xff;
        }
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            damage = Damage::found;
        else if (primary == SQLITE_DONE)
            damage = problems == QStringList {QStringLiteral("ok")} ? Damage::none : Damage::found;
        // A check that was interrupted inside its reading of the pages may answer with what it had read so far, which
        // says nothing either way.
        if (m_checkGaveWay.load() || checkMustStop())
            damage = Damage::unknown;
        if (damage == Damage::found) {
            const QString what = problems.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db))
                                                    : problems.mid(0, 5).join(QLatin1Char(' '));
            qCWarning(lcStorage).noquote() << "the check of the whole history found it damaged:"
                                           << QString(what).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
    }
    {
        const std::lock_guard handle(m_handleLock);
        m_checkHandle = nullptr;
    }
    SQLiteHistorySalvage::closeWithoutCheckpoint(db);
    return damage;
}

// --- Operations ---------------------------------------------------------------------------------------------
