#pragma once

// The history list alone on a real display, for the suites that picture its rows: shown at a size, given items as the
// history window lists them, its pictures saved in the build's screenshots folder.

#include "History.h"
#include "HistoryTableRow.h"

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QTest>
#include <QUuid>

#include <optional>
#include <utility>

// An item of the kind, copied at the time in the text editor; its id comes from the number, the same in every run.
inline ClipboardItem listItem(
    int n, ClipboardKind kind, const QDateTime &copiedAt, const std::optional<QString> &text = std::nullopt)
{
    ClipboardItem made;
    made.id = QUuid::createUuidV5(QUuid(), QString::number(n));
    made.kind = kind;
    made.text = text;
    made.copiedAt = copiedAt;
    made.firstCopiedAt = copiedAt;
    made.mutableExtras().sourceAppName = QStringLiteral("Text Editor");
    return made;
}

// The list shown at the size, once the server has exposed it.
inline bool showList(History &list, int width, int height)
{
    list.resize(width, height);
    list.show();
    return QTest::qWaitForWindowExposed(&list);
}

// The items as the history window lists them at first: the newest first, in sections by day, favourites pinned above.
inline HistoryUpdate listedByDay(QList<ClipboardItem> items)
{
    HistoryUpdate update;
    update.items = std::move(items);
    update.pinFavoritesToTop = true;
    update.sectionDate = historySectionDate(HistorySortOption::lastCopyTime, false);
    return update;
}

// Where the picture of that name goes in the screenshots folder, which is made when missing.
inline QString screenshotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    return QDir(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY)).filePath(name);
}
