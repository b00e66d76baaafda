#pragma once

#include "HeldText.h"
#include "HistoryStore.h"
#include "SQLiteHistoryConnection.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <utility>

template<typename T> using Result = HistoryStore::Result<T>;

namespace SQLiteHistoryInternals {

// The content key as the row keeps it: a short key as its text, a longer one as the SHA-256 digest of the kind and
// the key, bound as a blob. SQLite never takes a blob for equal to a text, so the two forms cannot meet.
struct StoredKey
{
    QByteArray bytes;
    bool isDigest = false;
};

// An operation that was interrupted, or not begun because the store was interrupted.
inline HistoryStoreError interruptedFailure()
{
    return HistoryStoreError(
        HistoryStoreError::stepFailed, QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)), SQLITE_INTERRUPT);
}

} // namespace SQLiteHistoryInternals

// One prepared statement, finalized when it goes out of scope, whatever path the operation takes. Made by the
// store's connection, which can interrupt it; or on a database handle of its own (the salvage's, the check of the
// whole file's), which only SQLite's progress handler stops. Either way a failure is the one SQLite reports for the
// statement's own handle.
class SQLiteHistoryStatement
{
public:
    SQLiteHistoryStatement(sqlite3_stmt *statement, const SQLiteHistoryConnection &connection)
        : m_statement(statement), m_connection(&connection)
    { }
    // A statement on a handle that is not the store's connection.
    static Result<SQLiteHistoryStatement> prepare(sqlite3 *db, const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return Result<SQLiteHistoryStatement>::failure(failureOf(db, HistoryStoreError::prepareFailed));
        }
        return SQLiteHistoryStatement(statement, nullptr);
    }
    SQLiteHistoryStatement(SQLiteHistoryStatement &&other) noexcept
        : m_statement(std::exchange(other.m_statement, nullptr))
        , m_connection(other.m_connection)
        , m_boundTexts(std::move(other.m_boundTexts))
    { }
    SQLiteHistoryStatement &operator=(SQLiteHistoryStatement &&) = delete;
    ~SQLiteHistoryStatement() { sqlite3_finalize(m_statement); }

    Result<void> bindText(int index, const QString &text) { return bindTextOfUtf8(index, text.toUtf8()); }
    Result<void> bindText(int index, const HeldText &text) { return bindTextOfUtf8(index, text.toUtf8()); }
    Result<void> bindTextOfUtf8(int index, const QByteArray &utf8)
    {
        // SQLite copies what it is given unless the bytes stay as long as the binding; a long text (the search text
        // of a very large item) is not held twice for it.
        constexpr qsizetype keptAbove = 1024 * 1024;
        const bool keep = utf8.size() > keptAbove;
        if (keep)
            m_boundTexts.append(utf8);
        if (sqlite3_bind_text(
                m_statement, index, utf8.constData(), int(utf8.size()), keep ? SQLITE_STATIC : SQLITE_TRANSIENT)
            != SQLITE_OK)
            return Result<void>::failure(HistoryStoreError::bindFailed);
        return {};
    }
    Result<void> bindOptionalText(int index, const std::optional<QString> &text)
    {
        if (!text) {
            sqlite3_bind_null(m_statement, index);
            return {};
        }
        return bindText(index, *text);
    }
    Result<void> bindKey(int index, const SQLiteHistoryInternals::StoredKey &key)
    {
        const int rc = key.isDigest
            ? sqlite3_bind_blob(m_statement, index, key.bytes.constData(), int(key.bytes.size()), SQLITE_TRANSIENT)
            : sqlite3_bind_text(m_statement, index, key.bytes.constData(), int(key.bytes.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            return Result<void>::failure(HistoryStoreError::bindFailed);
        return {};
    }
    void bindInt64(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    // Text already in UTF-8, bound without a copy: the bytes must stay as they are until the statement is reset or
    // goes.
    Result<void> bindUtf8(int index, const QByteArray &utf8)
    {
        if (sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC) != SQLITE_OK)
            return Result<void>::failure(HistoryStoreError::bindFailed);
        return {};
    }
    void bindDouble(int index, double value) { sqlite3_bind_double(m_statement, index, value); }
    void bindBlob(int index, const QByteArray &bytes)
    {
        sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    // The value of a column of another statement's current row, as it is (its type kept).
    void bindColumn(int index, const SQLiteHistoryStatement &row, int column)
    {
        sqlite3_bind_value(m_statement, index, sqlite3_column_value(row.m_statement, column));
    }

    // One step of a read: true for a row, false when the rows are done. Anything else is a failure, never a
    // short result.
    Result<bool> next()
    {
        if (m_connection && m_connection->isInterrupted())
            return Result<bool>::failure(SQLiteHistoryInternals::interruptedFailure());
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        return Result<bool>::failure(failure(HistoryStoreError::readFailed));
    }
    // Steps through every row, calling the function on each. Fails as next() does: never a short result.
    Result<void> forEachRow(const std::function<void()> &onRow)
    {
        while (true) {
            auto row = next();
            if (!row)
                return Result<void>::failure(row.error());
            if (!*row)
                return {};
            onRow();
        }
    }
    // The one step of a write, which must finish it.
    Result<void> run()
    {
        if (m_connection && m_connection->isInterrupted())
            return Result<void>::failure(SQLiteHistoryInternals::interruptedFailure());
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            return Result<void>::failure(failure(HistoryStoreError::stepFailed));
        return {};
    }
    // The rows that the last write on the statement's handle changed.
    int changes() const { return sqlite3_changes(sqlite3_db_handle(m_statement)); }
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_boundTexts.clear();
    }

    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::optional<QString> text(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        if (!bytes)
            return std::nullopt;
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
    }
    // The UTF-8 bytes of a text column, or nothing for NULL.
    std::optional<QByteArray> utf8(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        if (!bytes)
            return std::nullopt;
        return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
    }
    // A text column as the history holds it in memory.
    std::optional<HeldText> heldText(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        if (!bytes)
            return std::nullopt;
        return HeldText::fromUtf8(QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column)));
    }
    // The bytes of a blob column, or nothing for NULL (and for an empty blob, which SQLite reports alike).
    std::optional<QByteArray> blob(int column) const
    {
        const void *bytes = sqlite3_column_blob(m_statement, column);
        if (!bytes)
            return std::nullopt;
        return QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(m_statement, column));
    }
    qint64 int64(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }

private:
    SQLiteHistoryStatement(sqlite3_stmt *statement, const SQLiteHistoryConnection *connection)
        : m_statement(statement), m_connection(connection)
    { }
    static HistoryStoreError failureOf(sqlite3 *db, HistoryStoreError::Value value)
    {
        const char *message = db ? sqlite3_errmsg(db) : nullptr;
        return HistoryStoreError(value, message ? QString::fromUtf8(message) : QStringLiteral("Unknown SQLite error"),
            db ? sqlite3_extended_errcode(db) : 0);
    }
    HistoryStoreError failure(HistoryStoreError::Value value) const
    {
        return m_connection ? m_connection->sqliteFailure(value) : failureOf(sqlite3_db_handle(m_statement), value);
    }

    sqlite3_stmt *m_statement;
    const SQLiteHistoryConnection *m_connection; // none for a handle of its own
    QList<QByteArray> m_boundTexts; // the long texts bound without a copy, until the statement is reset or goes
};
