#pragma once

// Histories the end-to-end suites start the real program with: text items written by the store, a history file kept
// as bytes and put back, and the two ways such a history takes long to open (the older form, which every start
// rewrites, and a table that lost its root page, which is salvaged).

#include "SQLiteHistoryStore.h"

#include "ProgramFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

// Text items copied one a second from a month ago on; the n-th reads "stored item n" `repeats` times.
inline QList<ClipboardItem> storedTextItems(int count, int repeats = 24)
{
    QList<ClipboardItem> items;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 0; i < count; ++i) {
        ClipboardItem item;
        item.id = QUuid::createUuid();
        item.kind = ClipboardKind::text;
        item.text = QStringLiteral("stored item %1 ").arg(i).repeated(repeats).trimmed();
        item.copiedAt = item.firstCopiedAt = start.addSecs(i);
        item.byteSize = item.text->toUtf8().size();
        item.copyCount = 1;
        items.append(item.refreshingSearchText({}));
    }
    return items;
}

// A folder with a history of these items alone.
inline void storeHistory(const QList<ClipboardItem> &items)
{
    QDir(supportDirectory()).removeRecursively();
    QDir().mkpath(supportDirectory());
    SQLiteHistoryStore store(supportDirectory());
    ASSERT_TRUE(store.upsertItems(items).hasValue());
}

// The bytes of the history file, to be put back with restoreHistory.
inline void readHistoryFile(QByteArray &bytes)
{
    QFile file(historyPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    bytes = file.readAll();
}

// A folder with the history file alone, as it was read.
inline void restoreHistory(const QByteArray &bytes)
{
    QDir(supportDirectory()).removeRecursively();
    QDir().mkpath(supportDirectory());
    QFile file(historyPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline qsizetype storedCount()
{
    SQLiteHistoryStore store(supportDirectory());
    return store.loadItemIDs().valueOr({}).size();
}

// Marks the history as one of the older form: the next start rewrites every row into the current form (a row already
// in it comes out the same).
inline void markHistoryAsOlderForm()
{
    EXPECT_EQ(historyValue("PRAGMA user_version = 1;"), -1);
    EXPECT_EQ(historyValue("PRAGMA user_version;"), 1);
}

// Writes the page that `page` makes for the page size over the root page of the table of items: the table has lost
// its root, and the next start salvages the history, reading every row from the leaves.
inline void overwriteItemTableRoot(const std::function<QByteArray(qint64 pageSize)> &page)
{
    const qint64 pageSize = historyValue("PRAGMA page_size;");
    const qint64 root = historyValue("SELECT rootpage FROM sqlite_schema WHERE name = 'clips';");
    ASSERT_GT(root, 1);
    QFile file(historyPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek((root - 1) * pageSize);
    file.write(page(pageSize));
}
