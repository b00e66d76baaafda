#pragma once

// What the store's files share besides their prepared statements (SQLiteHistoryStatement): the small helpers of
// its rows. Included by those files only.

#include "SQLiteHistoryStatement.h"
#include "SQLiteHistoryStore.h"

#include "ClipboardItem.h"
#include "HistoryStoreError.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringEncoder>
#include <QStringList>

#include <sqlite3.h>

namespace SQLiteHistoryInternals {

using Locker = QMutexLocker<QRecursiveMutex>;

inline double secondsSince1970(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

// The columns by which a database is known as a history: those of the first schema. The content key is not
// among them, since older histories lack it and the schema set-up adds it.
inline constexpr const char *ownClipsColumns[]
    = {"id", "kind", "copiedAt", "favorite", "sourceApp", "searchText", "payload"};
inline constexpr const char *ownTagsColumns[] = {"id", "name", "color"};

inline void startKeyDigest(QCryptographicHash &hash, ClipboardKind kind)
{
    hash.addData(kind.rawValue().toUtf8());
    hash.addData(QByteArrayView("\n"));
}

inline StoredKey storedKey(ClipboardKind kind, const QString &key)
{
    if (key.size() <= SQLiteHistoryStore::longestContentKeyKeptAsText)
        return {key.toUtf8(), false};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    startKeyDigest(hash, kind);
    // The UTF-8 of the key, a part at a time: a long text is not copied whole for it. The encoder carries a
    // surrogate pair that a part boundary splits over to the next part.
    QStringEncoder encoder(QStringEncoder::Utf8);
    constexpr qsizetype partLength = 64 * 1024;
    for (qsizetype at = 0; at < key.size(); at += partLength) {
        const QByteArray part = encoder.encode(QStringView(key).sliced(at, qMin(partLength, key.size() - at)));
        hash.addData(part);
    }
    return {hash.result(), true};
}

// storedKey() of a key given in UTF-8, `length` UTF-16 code units long.
inline StoredKey storedKey(ClipboardKind kind, QByteArrayView utf8, qsizetype length)
{
    if (length <= SQLiteHistoryStore::longestContentKeyKeptAsText)
        return {utf8.toByteArray(), false};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    startKeyDigest(hash, kind);
    hash.addData(utf8);
    return {hash.result(), true};
}

inline bool isExpirable(const ClipboardItem &item)
{
    return !item.isFavorite && item.extras().tags.isEmpty();
}

inline QStringList tagNamesOf(const QList<qint64> &ids, const QHash<qint64, QString> &names)
{
    QStringList result;
    for (const qint64 id : ids) {
        const auto it = names.constFind(id);
        if (it != names.constEnd())
            result.append(*it);
    }
    return result;
}

} // namespace SQLiteHistoryInternals
