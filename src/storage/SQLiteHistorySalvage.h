#pragma once

#include <QString>

#include <functional>
#include <optional>

struct sqlite3;

// The salvage of a damaged history file: a new file made of every tag and item that can still be read from it,
// first through SQLite and then straight from the file's table leaves (SQLiteLeafScanner), so that a damaged interior
// page, schema page or header hides no row that lies on an intact leaf.
namespace SQLiteHistorySalvage {

// "<history>.recovering" while it is built, "<history>.recovered" once it is complete.
QString recoveringFilePath(const QString &databasePath);
QString recoveredFilePath(const QString &databasePath);
// The damaged file's new name: the time it was put aside, and a number when that name is taken already.
QString damagedFilePath(const QString &databasePath);

// Closes a connection without copying its write-ahead log into the file: a damaged file is not written.
void closeWithoutCheckpoint(sqlite3 *db);

// Builds the recovered file beside the damaged one (which it only reads), from any earlier attempt's leftovers;
// the number of items it holds. Nothing, and nothing left behind, when it could not be built or `stopped` answered
// true on the way (asked between rows and pages, and by SQLite during long statements).
std::optional<qint64> buildRecoveredFile(const QString &databasePath, const std::function<bool()> &stopped);

} // namespace SQLiteHistorySalvage
