#include "HistoryRowAccessibleText.h"

#include "HistoryTableRow.h"
#include "Localization.h"
#include "QuickPasteLabel.h"

#include <QFileInfo>
#include <QLocale>

namespace {

const QString partSeparator = QStringLiteral(", ");

// The text on one line, runs of white space as one space, cut after `limit` characters with an ellipsis.
QString spokenText(const QString &text, int limit = HistoryRowAccessibleText::textStartLimit)
{
    QString start = text.left(limit * 4).simplified();
    if (start.size() > limit) {
        qsizetype cut = limit;
        if (start.at(cut - 1).isHighSurrogate())
            --cut;
        start = start.left(cut) + QChar(0x2026);
    }
    return start;
}

QString fileName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

// The kind and the content the row shows, as parts of the name.
QStringList contentParts(const ClipboardItem &item, const HistoryRowAccessibleText::RowFacts &facts)
{
    QStringList parts;
    const std::optional<QString> title = item.customTitle();
    switch (item.kind) {
    case ClipboardKind::file: {
        const qsizetype count = item.extras().filePaths.size();
        if (count >= 2) {
            parts.append(localized(QStringLiteral("Files")));
            if (title)
                parts.append(spokenText(*title));
            // The first files by name, as the row shows the first ones, and how many more there are.
            QStringList names;
            const qsizetype named = qMin(count, qsizetype(HistoryRowAccessibleText::namedFileLimit));
            for (qsizetype n = 0; n < named; ++n)
                names.append(fileName(item.extras().filePaths.at(n)));
            if (count > named) {
                names.append(localized(QStringLiteral("and %@ more"),
                    {QLocale(currentInterfaceLanguage()).toString(qint64(count - named))}));
            }
            parts.append(localized(QStringLiteral("%d items: %@"), {count, names.join(partSeparator)}));
        } else {
            parts.append(item.kind.title());
            if (title)
                parts.append(spokenText(*title));
            if (count == 1) {
                parts.append(fileName(item.extras().filePaths.first()));
                parts.append(localized(QStringLiteral("in folder %@"), {folderOf(item.extras().filePaths.first())}));
            }
        }
        return parts;
    }
    case ClipboardKind::image: {
        parts.append(item.kind.title());
        if (title)
            parts.append(spokenText(*title));
        if (item.extras().assetPath) {
            if (const std::optional<QSize> &size = facts.picturePixels; size && !size->isEmpty())
                parts.append(QStringLiteral("%1 \u00D7 %2").arg(size->width()).arg(size->height()));
        }
        if (item.hasImageText())
            parts.append(localized(QStringLiteral("Recognized text: %@"), {spokenText(item.text->toString())}));
        return parts;
    }
    case ClipboardKind::link:
        parts.append(item.kind.title());
        if (title)
            parts.append(spokenText(*title));
        parts.append(spokenText(item.defaultTitle()));
        if (facts.showsLinkPreview && item.extras().linkPreviewDetails) {
            if (const auto &page = item.extras().linkPreviewDetails->title; page && !page->trimmed().isEmpty())
                parts.append(spokenText(*page));
        }
        return parts;
    case ClipboardKind::color:
    case ClipboardKind::email:
        parts.append(item.kind.title());
        if (title)
            parts.append(spokenText(*title));
        parts.append(spokenText(item.defaultTitle()));
        return parts;
    case ClipboardKind::text:
    case ClipboardKind::richText:
        break;
    }
    parts.append(item.kind.title());
    if (title)
        parts.append(spokenText(*title));
    if (const std::optional<QString> text = item.visibleText(); text && !text->trimmed().isEmpty())
        parts.append(spokenText(*text));
    return parts;
}

QString copyTime(const QDateTime &copiedAt, QDate today)
{
    const QString language = currentInterfaceLanguage();
    const QLocale locale(language);
    const QDateTime local = copiedAt.toLocalTime();
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    const QDate day = local.date();
    if (day == today)
        return localized(QStringLiteral("Today")) + QLatin1Char(' ') + time;
    if (day == today.addDays(-1))
        return localized(QStringLiteral("Yesterday")) + QLatin1Char(' ') + time;
    return historyDayTitle(day, language) + QLatin1Char(' ') + time;
}

} // namespace

QString HistoryRowAccessibleText::description(const ClipboardItem &item, const RowFacts &facts)
{
    QStringList parts;
    if (const auto &application = item.extras().sourceAppName; application && !application->trimmed().isEmpty())
        parts.append(localized(QStringLiteral("from %@"), {application->trimmed()}));
    if (item.copiedAt.isValid())
        parts.append(localized(QStringLiteral("copied %@"),
            {copyTime(item.copiedAt, facts.today.isValid() ? facts.today : QDate::currentDate())}));
    if (item.isFavorite)
        parts.append(localized(QStringLiteral("Favorite")));
    if (!facts.tagNames.isEmpty())
        parts.append(localized(QStringLiteral("Tags: %@"), {facts.tagNames.join(partSeparator)}));
    if (facts.quickPasteNumber)
        parts.append(QuickPasteLabel::shortcutText(*facts.quickPasteNumber));
    return parts.join(partSeparator);
}

QString HistoryRowAccessibleText::content(const ClipboardItem &item, const RowFacts &facts)
{
    return contentParts(item, facts).join(partSeparator);
}

QString HistoryRowAccessibleText::name(const ClipboardItem &item, const RowFacts &facts)
{
    QStringList parts = contentParts(item, facts);
    if (const QString details = description(item, facts); !details.isEmpty())
        parts.append(details);
    return parts.join(partSeparator);
}
