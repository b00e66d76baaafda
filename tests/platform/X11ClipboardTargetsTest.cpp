#include "x11/X11ClipboardTargets.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {
QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *name : list)
        result.append(QString::fromUtf8(name));
    return result;
}
} // namespace

TEST(X11ClipboardTargets, FetchesOneTargetOfEachKindAndTheMarkers)
{
    const struct
    {
        QStringList offered;
        QStringList fetched;
    } cases[] = {
        // What a Qt application offers for rich text: four names of the text, the meta targets.
        {names({"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "text/html", "text/plain", "UTF8_STRING", "STRING",
             "TEXT", "COMPOUND_TEXT", "text/plain;charset=utf-8"}),
            names({"UTF8_STRING", "text/html"})},
        // An image in every format the owner can encode: only the first of PNG, TIFF, JPEG.
        {names({"TARGETS", "image/bmp", "image/jpeg", "image/tiff", "image/png", "image/x-icon"}),
            names({"image/png"})},
        {names({"image/bmp", "image/jpeg", "image/tiff"}), names({"image/tiff"})},
        // A drawing program's shape: its SVG too, which tells what the text beside the picture is; without a picture
        // to keep, not.
        {names({"image/x-inkscape-svg", "image/svg+xml", "image/svg+xml-compressed", "application/pdf", "image/png",
             "text/plain"}),
            names({"text/plain", "image/png", "image/svg+xml"})},
        {names({"image/svg+xml", "text/plain"}), names({"text/plain"})},
        // Old owners: Latin-1 text only; RTF under its other name; GNOME's own file list.
        {names({"STRING", "application/rtf", "x-special/gnome-copied-files"}),
            names({"STRING", "application/rtf", "x-special/gnome-copied-files"})},
        {names({"text/uri-list", "x-special/gnome-copied-files", "text/rtf", "application/rtf"}),
            names({"text/rtf", "text/uri-list"})},
        // Markers come first, so that a skipped change costs little.
        {names({"UTF8_STRING", "x-kde-passwordManagerHint", "com.dolmerat.varnisto.v2.ghost",
             "org.nspasteboard.TransientType"}),
            names({"com.dolmerat.varnisto.v2.ghost", "org.nspasteboard.TransientType", "x-kde-passwordManagerHint",
                "UTF8_STRING"})},
        {names({"TARGETS", "application/x-qt-windows-mime;value=\"Foo\""}), {}},
    };
    for (const auto &row : cases)
        EXPECT_EQ(X11ClipboardTargets::targetsToRead(row.offered), row.fetched) << qPrintable(row.offered.join(u' '));
}

TEST(X11ClipboardTargets, NamesFetchedDataByOurTypes)
{
    using X11ClipboardTargets::contentFromTargets;
    const struct
    {
        const char *what;
        QList<std::pair<QString, QByteArray>> fetched;
        QList<std::pair<QString, QByteArray>> content;
    } cases[] = {
        {"UTF-8 text", {{QStringLiteral("UTF8_STRING"), "caf\xc3\xa9"}},
            {{PasteboardType::plainText(), "caf\xc3\xa9"}}},
        {"Latin-1 text becomes UTF-8", {{QStringLiteral("STRING"), "caf\xe9"}},
            {{PasteboardType::plainText(), "caf\xc3\xa9"}}},
        {"RTF under its other name", {{QStringLiteral("application/rtf"), "{\\rtf1 x}"}},
            {{PasteboardType::rtf(), "{\\rtf1 x}"}}},
        {"GNOME file list", {{QStringLiteral("x-special/gnome-copied-files"), "copy\nfile:///a\nfile:///b%20c"}},
            {{PasteboardType::fileURLs(), "file:///a\r\nfile:///b%20c\r\n"}}},
        {"GNOME file list without its operation", {{QStringLiteral("x-special/gnome-copied-files"), "file:///a"}}, {}},
        {"password hint",
            {{QStringLiteral("x-kde-passwordManagerHint"), QByteArray("secret\0", 7)},
                {QStringLiteral("UTF8_STRING"), "pw"}},
            {{PasteboardType::passwordManagerHint(), QByteArray("secret\0", 7)}, {PasteboardType::plainText(), "pw"},
                {PasteboardType::concealed(), "secret"}}},
        {"other hint", {{QStringLiteral("x-kde-passwordManagerHint"), "public"}},
            {{PasteboardType::passwordManagerHint(), "public"}}},
        {"own marker and image", {{PasteboardType::varnistoMarker(), "1"}, {QStringLiteral("image/png"), "\x89PNG"}},
            {{PasteboardType::varnistoMarker(), "1"}, {PasteboardType::png(), "\x89PNG"}}},
    };
    for (const auto &row : cases)
        EXPECT_EQ(contentFromTargets(row.fetched).representations(), row.content) << row.what;
}

// What a program asks the clipboard manager to keep: its content in every target, but no request about the selection
// itself or with side effects, and its text once (Qt serves the text's other names from it).
TEST(X11ClipboardTargets, KeepsEveryContentTargetOfASaveAndItsTextOnce)
{
    const QStringList named = names({"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION",
        "INSERT_PROPERTY", "PIXMAP", "STRING", "TEXT", "UTF8_STRING", "text/plain", "text/plain;charset=utf-8",
        "COMPOUND_TEXT", "text/html", "image/png", "image/bmp", "x-kde-passwordManagerHint"});
    EXPECT_EQ(X11ClipboardTargets::targetsToKeep(named),
        names({"UTF8_STRING", "text/plain;charset=utf-8", "COMPOUND_TEXT", "text/html", "image/png",
            "x-kde-passwordManagerHint"}))
        << "the picture in PNG alone";
    EXPECT_EQ(
        X11ClipboardTargets::targetsToKeep(names({"TEXT", "STRING", "image/png"})), names({"STRING", "image/png"}));
    // A picture without PNG keeps what it has; a drawing keeps its source beside its picture.
    EXPECT_EQ(
        X11ClipboardTargets::targetsToKeep(names({"image/bmp", "image/jpeg"})), names({"image/bmp", "image/jpeg"}));
    EXPECT_EQ(X11ClipboardTargets::targetsToKeep(names({"image/svg+xml", "image/png", "image/jpeg", "image/x-xcf"})),
        names({"image/svg+xml", "image/png", "image/x-xcf"}));

    // Kept as it came, but the text, which is served again as UTF-8.
    const QList<std::pair<QString, QByteArray>> latin1 = {{QStringLiteral("STRING"), "caf\xe9"},
        {QStringLiteral("image/bmp"), "BM"}, {QStringLiteral("text/plain;charset=utf-8"), "caf\xc3\xa9"}};
    const QList<std::pair<QString, QByteArray>> kept = {{PasteboardType::plainText(), "caf\xc3\xa9"},
        {QStringLiteral("image/bmp"), "BM"}, {QStringLiteral("text/plain;charset=utf-8"), "caf\xc3\xa9"}};
    EXPECT_EQ(X11ClipboardTargets::contentToKeep(latin1).representations(), kept);
}

// A list of targets as a client gives it, however long or repeated, becomes its distinct targets in their order, no
// more than the cap, and the concealment marks wherever they stand.
TEST(X11ClipboardTargets, TakesTheDistinctTargetsOfAListUpToTheCap)
{
    const auto sequence = [](quint32 first, qsizetype count) {
        QList<quint32> values;
        for (qsizetype i = 0; i < count; ++i)
            values.append(first + quint32(i));
        return values;
    };
    // 100,000 values of which most repeat the few an owner offers, with None between them.
    QList<quint32> repeated;
    for (int i = 0; i < 100'000; ++i)
        repeated.append(i % 10 == 9 ? 0 : quint32(500 + i % 7));
    // 100,000 distinct values with a mark near their end.
    QList<quint32> distinctWithMark = sequence(1000, 100'000);
    distinctWithMark[99'000] = 77;
    // More distinct values than the cap before the first repeat of a taken one.
    QList<quint32> longThenRepeat = sequence(1000, 300);
    longThenRepeat += sequence(1000, 300);

    const struct
    {
        const char *what;
        QList<quint32> values;
        QList<quint32> alwaysTaken;
        qsizetype cap;
        QList<quint32> taken;
        bool cut;
    } cases[] = {
        {"a few, one repeated, None left out", {5, 0, 6, 5, 7}, {}, 256, {5, 6, 7}, false},
        {"exactly the cap", sequence(1, 4), {}, 4, sequence(1, 4), false},
        {"one more than the cap", sequence(1, 5), {}, 4, sequence(1, 4), true},
        {"100,000, most repeated", repeated, {}, 256, sequence(500, 7), false},
        {"100,000 distinct", sequence(1, 100'000), {}, 256, sequence(1, 256), true},
        {"100,000 distinct, a mark past the cap", distinctWithMark, {77, 78}, 256, sequence(1000, 256) + QList {77u},
            true},
        {"a mark within the cap counts against nothing", {77, 1, 2, 3}, {77}, 2, {77, 1, 2}, true},
        {"repeats past the cap", longThenRepeat, {}, 256, sequence(1000, 256), true},
        {"nothing", {}, {77}, 256, {}, false},
    };
    for (const auto &row : cases) {
        const auto distinct
            = X11ClipboardTargets::distinctTargets(row.values.constData(), row.values.size(), row.alwaysTaken, row.cap);
        EXPECT_EQ(distinct.targets, row.taken) << row.what;
        EXPECT_EQ(distinct.cut, row.cut) << row.what;
    }

    // A stop asked for ends the look for a mark that is not there.
    int asked = 0;
    const QList<quint32> many = sequence(1, 1'000'000);
    const auto stopped = X11ClipboardTargets::distinctTargets(
        many.constData(), many.size(), {2'000'000}, 256, [&] { return ++asked == 1; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stopped.targets, sequence(1, 256));
}

// However often a save names its targets, each is kept once, in the place it was first named.
TEST(X11ClipboardTargets, KeepsEachTargetOfALongRepeatedSaveOnce)
{
    const QStringList offered = names({"TARGETS", "UTF8_STRING", "text/plain", "text/html", "image/png", "image/BMP",
        "application/x-own-format", "STRING"});
    const QStringList keptOfOffered = names({"UTF8_STRING", "text/html", "image/png", "application/x-own-format"});
    // 100,000 names: the offered ones over and over, and then as many again with 10,000 names of their own among them.
    QStringList allRepeats;
    while (allRepeats.size() < 100'000)
        allRepeats += offered;
    QStringList mostRepeats;
    QStringList ownNames;
    for (int i = 0; mostRepeats.size() < 100'000; ++i) {
        if (i % 10 == 0) {
            ownNames.append(QStringLiteral("application/x-extra-%1").arg(i / 10));
            mostRepeats.append(ownNames.last());
        } else {
            mostRepeats += offered.at(i % offered.size());
        }
    }
    const struct
    {
        const char *what;
        QStringList named;
        QStringList kept;
    } cases[] = {
        {"100,000 names, all repeats", allRepeats, keptOfOffered},
        {"100,000 names, most repeats", mostRepeats,
            // The first names come in this order: extra-0, then the offered ones from the second on.
            QStringList {ownNames.first()} + keptOfOffered + ownNames.mid(1)},
    };
    for (const auto &row : cases)
        EXPECT_EQ(X11ClipboardTargets::targetsToKeep(row.named), row.kept) << row.what;
}

// What a clipboard manager serves again once a program has quit is that program's copy when it holds the same data, or
// part of it, a picture counting as the same when its pixels are (the manager may encode it anew).
TEST(X11ClipboardTargets, TellsTheCopyThatAManagerServesAgainFromANewOne)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const auto encoded = [](const QImage &image, const char *format, int quality = -1) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format, quality);
        return bytes;
    };
    const QByteArray png = encoded(picture, "PNG");
    const QByteArray reencoded = encoded(picture, "PNG", 0); // other bytes, the same pixels
    QImage other = picture;
    other.setPixel(3, 4, qRgb(255, 0, 0));
    ASSERT_NE(png, reencoded);

    const auto content = [](std::initializer_list<std::pair<QString, QByteArray>> representations) {
        PasteboardContent made;
        for (const auto &[type, data] : representations)
            made.setData(type, data);
        return made;
    };
    const PasteboardContent text = content(
        {{PasteboardType::plainText(), "copied in gedit"}, {PasteboardType::html(), "<b>copied</b> in gedit"}});
    const PasteboardContent image = content({{PasteboardType::png(), png}});
    const struct
    {
        const char *what;
        PasteboardContent copy;
        PasteboardContent servedAgain;
        bool same;
    } cases[] = {
        {"the same text", text, content({{PasteboardType::plainText(), "copied in gedit"}}), true},
        {"all of it", text, text, true},
        {"another text", text, content({{PasteboardType::plainText(), "copied in gedit "}}), false},
        {"more than the copy", content({{PasteboardType::plainText(), "copied in gedit"}}), text, false},
        {"nothing", text, PasteboardContent(), false},
        {"the picture encoded anew", image, content({{PasteboardType::png(), reencoded}}), true},
        {"the picture as TIFF", image, content({{PasteboardType::tiff(), encoded(picture, "TIFF")}}), true},
        {"another picture", image, content({{PasteboardType::png(), encoded(other, "PNG")}}), false},
        {"a picture that does not decode", image, content({{PasteboardType::png(), "not a picture"}}), false},
        {"a picture for a text", text, image, false},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(X11ClipboardTargets::sameCopy(row.copy, row.servedAgain), row.same);
    }
}
