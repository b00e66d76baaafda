#include "HistoryTableRow.h"

#include "Localization.h"

#include <QAtomicInt>
#include <QHash>

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <algorithm>
#include <memory>
#include <vector>

HistoryTableRowIdentity HistoryTableRow::identity() const
{
    if (const auto *header = asSectionHeader())
        return HistoryTableRowIdentity::sectionHeader(header->title);
    return HistoryTableRowIdentity::item(asItem()->id);
}

struct HistoryTableRow::SharedHeader
{
    SectionHeader header;
    QAtomicInt references = 1;
};

HistoryTableRow HistoryTableRow::sectionHeader(QString title)
{
    static_assert(sizeof(quintptr) <= 8);
    const auto address = quintptr(new SharedHeader {SectionHeader {std::move(title)}});
    Item item;
    item.id.data1 = uint(address);
    item.id.data2 = ushort(quint64(address) >> 32);
    item.id.data3 = ushort(quint64(address) >> 48);
    item.itemIndex = -1;
    return HistoryTableRow(item);
}

const HistoryTableRow::SectionHeader *HistoryTableRow::header() const
{
    return &sharedHeader()->header;
}

void HistoryTableRow::retainHeader() const
{
    const_cast<SharedHeader *>(sharedHeader())->references.ref();
}

void HistoryTableRow::releaseHeader() const
{
    if (!const_cast<SharedHeader *>(sharedHeader())->references.deref())
        delete sharedHeader();
}

HistoryCalendar HistoryCalendar::current()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return {zone, QDateTime::currentDateTimeUtc().toTimeZone(zone).date()};
}

HistorySectionDate historySectionDate(HistorySortOption option, bool copySequenceModeEnabled)
{
    if (copySequenceModeEnabled || option == HistorySortOption::lastCopyTime)
        return &ClipboardItem::copiedAt;
    if (option == HistorySortOption::firstCopyTime)
        return &ClipboardItem::firstCopiedAt;
    return nullptr;
}

namespace {

struct DateFormatCloser
{
    void operator()(UDateFormat *format) const { udat_close(format); }
};
using DateFormat = std::unique_ptr<UDateFormat, DateFormatCloser>;

// The abbreviated month and day in the language's own pattern (the skeleton "MMMd"), formatting instants in UTC.
DateFormat makeDayFormat(const QString &languageCode)
{
    const QByteArray locale = languageCode.toLatin1().replace('-', '_');
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator *generator = udatpg_open(locale.constData(), &status);
    if (U_FAILURE(status))
        return nullptr;
    UChar pattern[64];
    const int32_t length = udatpg_getBestPattern(generator, u"MMMd", -1, pattern, 64, &status);
    udatpg_close(generator);
    if (U_FAILURE(status) || length >= 64)
        return nullptr;
    DateFormat format(udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), u"UTC", -1, pattern, length, &status));
    if (U_FAILURE(status))
        return nullptr;
    return format;
}

// The day pattern of each interface language: the pattern ICU finds best for the skeleton "MMMd". Qt's abbreviated
// month names are the same as ICU's for these languages, so a day is formatted through QLocale: an ICU date format
// reads the calendar, time-zone and number data of ICU, which stays resident (some megabytes) for a day's title.
// Another language is formatted by ICU itself.
QString interfaceDayPattern(const QString &languageCode)
{
    static const QHash<QString, QString> patterns = {
        {QStringLiteral("en"), QStringLiteral("MMM d")},
        {QStringLiteral("en-GB"), QStringLiteral("d MMM")},
        {QStringLiteral("de"), QStringLiteral("d. MMM")},
        {QStringLiteral("it"), QStringLiteral("d MMM")},
        {QStringLiteral("pt-BR"), QStringLiteral("d 'de' MMM")},
        {QStringLiteral("es"), QStringLiteral("d MMM")},
        {QStringLiteral("ja"), QStringLiteral("M月d日")},
        {QStringLiteral("zh-Hans"), QStringLiteral("M月d日")},
    };
    return patterns.value(languageCode);
}

} // namespace

QString historyDayTitle(QDate date, const QString &languageCode)
{
    if (const QString pattern = interfaceDayPattern(languageCode); !pattern.isEmpty())
        return QLocale(languageCode).toString(date, pattern);
    // One formatter per language and thread: making one reads the locale data.
    thread_local QHash<QString, std::shared_ptr<UDateFormat>> formats;
    auto found = formats.find(languageCode);
    if (found == formats.end())
        found = formats.insert(languageCode, std::shared_ptr<UDateFormat>(makeDayFormat(languageCode)));
    if (*found) {
        const UDate noon = UDate(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        UChar text[64];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = udat_format(found->get(), noon, text, 64, nullptr, &status);
        if (U_SUCCESS(status) && length < 64)
            return QString::fromUtf16(text, length);
    }
    return QLocale(languageCode).toString(date, QStringLiteral("MMM d"));
}

namespace {

// The days of a calendar, remembering the instants that the last day spans so that the many items of one day are
// placed without a time-zone conversion each. The list is built again with each change of the history, and a long
// history spans many days: the days placed are kept for the next build on this thread, while the zone stays.
class DayFinder
{
public:
    explicit DayFinder(const QTimeZone &zone) : m_zone(zone)
    {
        if (known().zone != m_zone)
            known() = {m_zone, {}};
    }

    QDate dayOf(const QDateTime &moment) { return dayOf(moment.toMSecsSinceEpoch()); }
    // The same for a valid moment given in milliseconds since 1970.
    QDate dayOf(qint64 msecs)
    {
        if (msecs >= m_start && msecs < m_end)
            return m_day;
        return dayOfAnother(msecs);
    }

private:
    Q_NEVER_INLINE QDate dayOfAnother(qint64 msecs)
    {
        std::vector<Span> &spans = known().spans;
        auto after = std::upper_bound(
            spans.begin(), spans.end(), msecs, [](qint64 moment, const Span &span) { return moment < span.start; });
        if (after != spans.begin() && msecs < std::prev(after)->end) {
            const Span &span = *std::prev(after);
            m_day = span.day;
            m_start = span.start;
            m_end = span.end;
            return m_day;
        }
        dayStarting(QDateTime::fromMSecsSinceEpoch(msecs, m_zone).date(), msecs);
        if (m_start < m_end) {
            // As many days as a long history spans, and no more.
            constexpr size_t mostDaysKept = 8192;
            if (spans.size() >= mostDaysKept) {
                spans.clear();
                after = spans.begin();
            }
            // No day kept starts between this one's start and the moment: this one goes where the moment would.
            spans.insert(after, {m_start, m_end, m_day});
        }
        return m_day;
    }

    struct Span
    {
        qint64 start = 0;
        qint64 end = 0;
        QDate day;
    };
    struct KnownDays
    {
        QTimeZone zone;
        std::vector<Span> spans; // in order, none overlapping
    };
    static KnownDays &known()
    {
        thread_local KnownDays days;
        return days;
    }

    // Remembers the day of the moment and the instants it spans.
    QDate dayStarting(QDate day, qint64 msecs)
    {
        m_day = day;
        const QDateTime start(m_day, QTime(0, 0), m_zone);
        const QDateTime end(m_day.addDays(1), QTime(0, 0), m_zone);
        m_start = start.isValid() && end.isValid() ? start.toMSecsSinceEpoch() : 0;
        m_end = start.isValid() && end.isValid() ? end.toMSecsSinceEpoch() : 0;
        if (!(msecs >= m_start && msecs < m_end)) // a midnight that the zone skips: no shortcut for this day
            m_start = m_end = 0;
        return m_day;
    }

    QTimeZone m_zone;
    QDate m_day;
    qint64 m_start = 0;
    qint64 m_end = 0;
};

// The rows made one item at a time, in display order.
class TableRowsBuilder
{
public:
    TableRowsBuilder(qsizetype itemCount, bool pinFavoritesToTop, const HistoryCalendar &calendar)
        : m_pinFavoritesToTop(pinFavoritesToTop)
        , m_languageCode(currentInterfaceLanguage())
        , m_today(calendar.today)
        , m_yesterday(calendar.today.addDays(-1))
        , m_days(calendar.timeZone)
    {
        grow(itemCount + itemCount / 16 + 16); // headers: a day holds many items, as a rule
    }

    // The rows of the next item; `dayOf(finder, day)` sets its section's day from the finder, false without one.
    template<typename DayOf> void append(const QUuid &id, int itemIndex, bool isFavorite, DayOf dayOf)
    {
        if (m_pinFavoritesToTop && isFavorite) {
            if (!m_emittedFavorites) {
                put(HistoryTableRow::sectionHeader(localized(QStringLiteral("Favorites"))));
                m_emittedFavorites = true;
            }
            put(HistoryTableRow::item(id, itemIndex));
            return;
        }
        QDate day;
        if (dayOf(m_days, day) && (!m_hasLastDay || m_lastDay != day)) {
            m_hasLastDay = true;
            m_lastDay = day;
            QString title;
            if (day == m_today)
                title = localized(QStringLiteral("Today"));
            else if (day == m_yesterday)
                title = localized(QStringLiteral("Yesterday"));
            else
                title = historyDayTitle(day, m_languageCode);
            put(HistoryTableRow::sectionHeader(std::move(title)));
        }
        put(HistoryTableRow::item(id, itemIndex));
    }

    QList<HistoryTableRow> take()
    {
        m_rows.remove(m_count, m_rows.size() - m_count);
        return std::move(m_rows);
    }

private:
    // The list is made at its likely length, of rows that hold nothing, and the rows are put in place: a list of a
    // long history is built in a plain loop, not an append each.
    void grow(qsizetype size)
    {
        // Reserved first, to the row: putting in many rows would otherwise round the room up to a power of two.
        m_rows.reserve(size);
        m_rows.insert(m_rows.size(), size - m_rows.size(), HistoryTableRow::item(QUuid(), 0));
        m_end = m_rows.data() + m_rows.size();
        m_next = m_rows.data() + m_count;
    }
    void put(HistoryTableRow row)
    {
        if (m_next == m_end)
            grow(m_rows.size() * 2);
        *m_next++ = std::move(row);
        ++m_count;
    }

    QList<HistoryTableRow> m_rows;
    HistoryTableRow *m_next = nullptr;
    HistoryTableRow *m_end = nullptr;
    qsizetype m_count = 0;
    bool m_pinFavoritesToTop;
    QString m_languageCode;
    QDate m_today;
    QDate m_yesterday;
    DayFinder m_days;
    bool m_emittedFavorites = false;
    bool m_hasLastDay = false;
    QDate m_lastDay;
};

// The rows from the model's summaries of the items: the same as from the items, reading a few bytes an item in
// order. Nothing when the section date is not one the summaries hold.
std::optional<QList<HistoryTableRow>> tableRowsOfSummaries(const HistoryItemSummaries &summaries,
    bool pinFavoritesToTop, const HistorySectionDate &sectionDate, const HistoryCalendar &calendar)
{
    HistorySummaryMoment moment = HistorySummaryMoment::none;
    if (sectionDate == &ClipboardItem::copiedAt)
        moment = HistorySummaryMoment::copiedAt;
    else if (sectionDate == &ClipboardItem::firstCopiedAt)
        moment = HistorySummaryMoment::firstCopiedAt;
    else if (sectionDate)
        return std::nullopt;
    if (moment != HistorySummaryMoment::none && moment != summaries.moment)
        return std::nullopt;
    TableRowsBuilder rows(qsizetype(summaries.size()), pinFavoritesToTop, calendar);
    for (size_t i = 0; i < summaries.size(); ++i) {
        const HistoryItemSummary &summary = summaries[i];
        rows.append(summary.id, int(i), summary.isFavorite, [&](DayFinder &days, QDate &day) {
            if (moment == HistorySummaryMoment::none || summary.moment == HistoryItemSummary::noDate)
                return false;
            day = days.dayOf(summary.moment);
            return true;
        });
    }
    return rows.take();
}

} // namespace

QList<HistoryTableRow> buildTableRows(const HistoryItems &items, bool pinFavoritesToTop,
    const HistorySectionDate &sectionDate, const HistoryCalendar &calendar)
{
    // Model items that changed before they were handed over have no rows.
    if (!items.areCurrent())
        return {};
    if (const HistoryItemSummaries *summaries = items.currentSummaries()) {
        if (auto rows = tableRowsOfSummaries(*summaries, pinFavoritesToTop, sectionDate, calendar))
            return std::move(*rows);
    }
    TableRowsBuilder rows(items.size(), pinFavoritesToTop, calendar);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ClipboardItem &item = *items.currentAt(i);
        rows.append(item.id, int(i), item.isFavorite, [&](DayFinder &days, QDate &day) {
            if (!sectionDate || !(item.*sectionDate).isValid())
                return false;
            day = days.dayOf(item.*sectionDate);
            return true;
        });
    }
    return rows.take();
}

QList<HistoryTableRow> buildTableRows(const QList<ClipboardItem> &items, bool pinFavoritesToTop,
    const HistorySectionDate &sectionDate, const HistoryCalendar &calendar)
{
    return buildTableRows(HistoryItems(items), pinFavoritesToTop, sectionDate, calendar);
}
