#pragma once

#include "HistoryStore.h"

#include <QRecursiveMutex>

#include <functional>

struct sqlite3;
class SQLiteHistoryStatement;

// The history's database as the parts of the store use it: the file opened (or opened again after it was closed),
// statements on it, transactions, and the lock that every operation on it holds. The store is the connection, and
// hands itself to each of its parts.
class SQLiteHistoryConnection
{
public:
    // Opens the file when it is not open (a failure is the operation's to report).
    virtual HistoryStore::Result<void> open() = 0;
    virtual HistoryStore::Result<SQLiteHistoryStatement> prepare(const char *sql) = 0;
    virtual HistoryStore::Result<void> exec(const char *sql) = 0;
    // Opens the file and runs one statement with one text bound.
    virtual HistoryStore::Result<void> execute(const char *sql, const QString &text) = 0;
    // Runs the body inside one transaction (or inside the one already open). On a failure of the body, what
    // it wrote is kept when `keepOnFailure` is set and rolled back otherwise.
    virtual HistoryStore::Result<void> inTransaction(
        const std::function<HistoryStore::Result<void>()> &body, bool keepOnFailure)
        = 0;
    virtual sqlite3 *handle() const = 0;
    // Counts the openings of the file: a number that stays the same for as long as the same handle is open.
    virtual quint64 handleNumber() const = 0;
    virtual QRecursiveMutex &lock() = 0;
    // The failure SQLite reports for the last statement.
    virtual HistoryStoreError sqliteFailure(HistoryStoreError::Value value) const = 0;
    // Whether the store was interrupted: no statement runs any more.
    virtual bool isInterrupted() const = 0;

protected:
    ~SQLiteHistoryConnection() = default;
};
