#pragma once

// Where the real program of the end-to-end suites keeps its history and reads its settings in this test run, and
// the preferences such a suite starts it with.

#include "HistoryWindowPreferences.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <sqlite3.h>

#include <functional>

inline QString supportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnisto2");
}

inline QString historyPath()
{
    return QDir(supportDirectory()).filePath(QStringLiteral("History.sqlite"));
}

// Onboarding done and no sounds, with whatever else the suite changes; every other preference as a new user has it.
inline void storeStartingPreferences(const std::function<void(AppPreferences &)> &change = {})
{
    AppPreferences preferences;
    preferences.hasCompletedOnboarding = true;
    preferences.soundEffectsEnabled = false;
    if (change)
        change(preferences);
    PreferencesStore(varnistoSettingsFile()).save(preferences);
}

// Runs the statement on the history file and answers the first column of its first row (-1 for none).
inline qint64 historyValue(const char *sql)
{
    qint64 value = -1;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(historyPath()).constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}
