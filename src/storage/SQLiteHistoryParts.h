#pragma once

// What the store and its parts share: the result type and the small helpers of its rows (its prepared statements
// are SQLiteHistoryStatement's). Included by their files only.

#include "SQLiteHistoryConnection.h"
#include "SQLiteHistoryStore.h"

#include "Coding.h"
#include "LegacyClipboardItem.h"
#include "Localization.h"
#include "SQLiteHistoryRows.h"
#include "SQLiteHistorySalvage.h"
#include "SharedText.h"
#include "StorageLogging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QSet>
#include <QStringEncoder>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

template<typename T> using Result = HistoryStore::Result<T>;

namespace SQLiteHistoryParts {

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

// The content key as the row keeps it: a short key as its text, a longer one as the SHA-256 digest of the kind and
// the key, bound as a blob. SQLite never takes a blob for equal to a text, so the two forms cannot meet.
struct StoredKey
{
    QByteArray bytes;
    bool isDigest = false;
};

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

inline QStringList assetPathsOf(const ClipboardItem &item)
{
    QStringList paths;
    auto add = [&paths](const std::optional<QString> &path) {
        if (path && !path->isEmpty())
            paths.append(*path);
    };
    add(item.extras().assetPath);
    if (item.extras().linkPreviewDetails) {
        add(item.extras().linkPreviewDetails->imagePath);
        add(item.extras().linkPreviewDetails->faviconPath);
    }
    return paths;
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

// An operation that was interrupted, or not begun because the store was interrupted.
inline HistoryStoreError interruptedFailure()
{
    return HistoryStoreError(
        HistoryStoreError::stepFailed, QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)), SQLITE_INTERRUPT);
}

} // namespace SQLiteHistoryParts
