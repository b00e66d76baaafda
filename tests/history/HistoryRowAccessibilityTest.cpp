#include "History.h"
#include "HistoryRowPictures.h"
#include "HistoryTableView.h"
#include "IconProvider.h"
#include "KeyNameTranslator.h"
#include "Localization.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A copy made on 14 March 2025 at 09:05 in the system's time zone: long enough ago to be told by its date.
const QDateTime copyTime(QDate(2025, 3, 14), QTime(9, 5));

ClipboardItem item(int n, ClipboardKind kind)
{
    ClipboardItem made;
    made.id = QUuid::createUuidV5(QUuid(), QString::number(n));
    made.kind = kind;
    made.copiedAt = copyTime;
    made.firstCopiedAt = copyTime;
    return made;
}

// The interface language, with the key names the program gives Qt's key texts in it.
struct Language
{
    explicit Language(const QString &code)
    {
        setCurrentInterfaceLanguage(code);
        QCoreApplication::installTranslator(&keyNames);
    }
    ~Language()
    {
        QCoreApplication::removeTranslator(&keyNames);
        setCurrentInterfaceLanguage(QStringLiteral("en"));
    }
    KeyNameTranslator keyNames;
};

// What assistive technology reads of each item row, through the list view's own accessible interface: name and
// description.
struct ReadRow
{
    QString name;
    QString description;
    QAccessible::Role role = QAccessible::NoRole;
};

QList<ReadRow> readRows(History &list)
{
    QList<ReadRow> rows;
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&list.tableView());
    if (!view)
        return rows;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface *cell = view->child(i);
        if (!cell)
            continue;
        rows.append({cell->text(QAccessible::Name), cell->text(QAccessible::Description), cell->role()});
    }
    return rows;
}

} // namespace

// Every kind of row tells what it shows, in the interface language: a row of three files every file, an image its
// recognised text, a titled text its text as well, a tagged favourite its tags, and each its application, copy
// time and quick-paste key.
TEST(HistoryRowAccessibility, EachRowKindReadsWhatItShowsInTheInterfaceLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("shot.png"));
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(picture));
    // The list's pictures, with the picture's size read, as it is once its row has been shown.
    const DesktopIconProvider icons;
    HistoryRowPictures pictures(icons);
    pictures.sizes().size(picture);
    pictures.sizes().finishPending();

    ClipboardItem text = item(1, ClipboardKind::text);
    text.text = QStringLiteral("Meeting notes\n  second   line");
    text.mutableExtras().title = QStringLiteral("Notes");
    text.mutableExtras().sourceAppName = QStringLiteral("Mousepad");
    ClipboardItem rich = item(2, ClipboardKind::richText);
    rich.mutableExtras().html = QStringLiteral("<p><b>Bold</b> words</p>");
    ClipboardItem link = item(3, ClipboardKind::link);
    link.text = QStringLiteral("https://example.org/page");
    ClipboardItem shot = item(4, ClipboardKind::image);
    shot.mutableExtras().assetPath = picture;
    shot.text = QStringLiteral("Invoice 42");
    ClipboardItem files = item(5, ClipboardKind::file);
    files.mutableExtras().filePaths
        = {QStringLiteral("/home/u/a.txt"), QStringLiteral("/home/u/b.pdf"), QStringLiteral("/tmp/c.png")};
    ClipboardItem colour = item(6, ClipboardKind::color);
    colour.text = QStringLiteral("#FF8800");
    ClipboardItem favourite = item(7, ClipboardKind::text);
    favourite.text = QStringLiteral("kept");
    favourite.isFavorite = true;
    favourite.mutableExtras().tags = {1, 2};
    ClipboardItem single = item(8, ClipboardKind::file);
    single.mutableExtras().filePaths = {QStringLiteral("/home/u/report.odt")};
    ClipboardItem tenth = item(10, ClipboardKind::text);
    tenth.text = QStringLiteral("tenth");
    QList<ClipboardItem> items {text, rich, link, shot, files, colour, favourite, single};
    items.append(item(9, ClipboardKind::email));
    items.last().text = QStringLiteral("ann@example.org");
    items.append(tenth);

    struct Case
    {
        const char *language;
        QStringList names;
        QStringList descriptions;
    };
    const QList<Case> cases {
        {"en",
            {
                u"Text, Notes, Meeting notes second line, from Mousepad, copied Mar 14 9:05 AM, Ctrl+1"_qs,
                u"Rich Text, Bold words, copied Mar 14 9:05 AM, Ctrl+2"_qs,
                u"Link, https://example.org/page, copied Mar 14 9:05 AM, Ctrl+3"_qs,
                u"Image, 64 \u00D7 40, Recognized text: Invoice 42, copied Mar 14 9:05 AM, Ctrl+4"_qs,
                u"Files, 3 items: a.txt, b.pdf, c.png, copied Mar 14 9:05 AM, Ctrl+5"_qs,
                u"Color, #FF8800, copied Mar 14 9:05 AM, Ctrl+6"_qs,
                u"Text, kept, copied Mar 14 9:05 AM, Favorite, Tags: Work, Home, Ctrl+7"_qs,
                u"File, report.odt, in folder /home/u, copied Mar 14 9:05 AM, Ctrl+8"_qs,
                u"Email, ann@example.org, copied Mar 14 9:05 AM, Ctrl+9"_qs,
                u"Text, tenth, copied Mar 14 9:05 AM"_qs,
            },
            {u"from Mousepad, copied Mar 14 9:05 AM, Ctrl+1"_qs,
                u"copied Mar 14 9:05 AM, Favorite, Tags: Work, Home, Ctrl+7"_qs}},
        {"de",
            {
                u"Text, Notes, Meeting notes second line, aus Mousepad, kopiert 14. März 09:05, Strg+1"_qs,
                u"Formatierter Text, Bold words, kopiert 14. März 09:05, Strg+2"_qs,
                u"Link, https://example.org/page, kopiert 14. März 09:05, Strg+3"_qs,
                u"Bild, 64 \u00D7 40, Erkannter Text: Invoice 42, kopiert 14. März 09:05, Strg+4"_qs,
                u"Dateien, 3 Elemente: a.txt, b.pdf, c.png, kopiert 14. März 09:05, Strg+5"_qs,
                u"Farbe, #FF8800, kopiert 14. März 09:05, Strg+6"_qs,
                u"Text, kept, kopiert 14. März 09:05, Favorit, Tags: Work, Home, Strg+7"_qs,
                u"Datei, report.odt, im Ordner /home/u, kopiert 14. März 09:05, Strg+8"_qs,
                u"E-Mail, ann@example.org, kopiert 14. März 09:05, Strg+9"_qs,
                u"Text, tenth, kopiert 14. März 09:05"_qs,
            },
            {u"aus Mousepad, kopiert 14. März 09:05, Strg+1"_qs,
                u"kopiert 14. März 09:05, Favorit, Tags: Work, Home, Strg+7"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        const Language language(QString::fromLatin1(c.language));
        History list(nullptr, nullptr, {.pictures = &pictures});
        list.resize(420, 600);
        list.update(HistoryUpdate {
            .items = items, .availableTags = {Tag {1, u"Work"_qs, u"#3B85ED"_qs}, Tag {2, u"Home"_qs, u"#ED2626"_qs}}});
        const QList<ReadRow> rows = readRows(list);
        QStringList names;
        QStringList descriptions;
        for (const ReadRow &row : rows) {
            EXPECT_EQ(row.role, QAccessible::ListItem) << row.name.toStdString();
            names.append(row.name);
            if (row.name.contains(u"Mousepad"_qs) || row.name.contains(u"Work"_qs))
                descriptions.append(row.description);
        }
        EXPECT_EQ(names.join(u'\n').toStdString(), c.names.join(u'\n').toStdString());
        EXPECT_EQ(descriptions.join(u'\n').toStdString(), c.descriptions.join(u'\n').toStdString());
    }
}

// A row of many files names the first ten and counts the rest, as the row shows the first ones: a row of 2,000 files
// reads in a breath, not as every one of its 2,000 names.
TEST(HistoryRowAccessibility, ARowOfManyFilesNamesTheFirstAndCountsTheRest)
{
    const struct
    {
        const char *language;
        int files;
        QString counted; // what follows the tenth name, if anything
    } cases[] = {
        {"en", 10, QString()},
        {"en", 11, u", and 1 more, "_qs},
        {"en", 2000, u", and 1,990 more, "_qs},
        {"de", 2000, u", und 1.990 weitere, "_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.files));
        const Language language(QString::fromLatin1(c.language));
        ClipboardItem files = item(1, ClipboardKind::file);
        QStringList names;
        for (int n = 0; n < c.files; ++n) {
            names.append(u"document-%1-with-a-longer-name.txt"_qs.arg(n, 4, 10, QLatin1Char('0')));
            files.mutableExtras().filePaths.append(u"/home/u/"_qs + names.last());
        }
        History list(nullptr, nullptr, {});
        list.resize(420, 600);
        list.update(HistoryUpdate {.items = {files}});
        const QList<ReadRow> rows = readRows(list);
        ASSERT_FALSE(rows.isEmpty());
        const QString &name = rows.last().name;
        const QString prefix
            = (QString::fromLatin1(c.language) == u"de"_qs ? u"Dateien, %1 Elemente: "_qs : u"Files, %1 items: "_qs)
                  .arg(QLocale(QString::fromLatin1(c.language)).toString(c.files));
        EXPECT_TRUE(
            name.startsWith(prefix + names.mid(0, 10).join(u", "_qs) + (c.counted.isEmpty() ? u", "_qs : c.counted)))
            << name.left(600).toStdString();
        if (c.files > 10) {
            EXPECT_FALSE(name.contains(names.at(10)));
        }
        EXPECT_LT(name.size(), 700);
    }
}
