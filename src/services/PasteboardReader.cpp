#include "PasteboardReader.h"

#include "CapturedPictures.h"
#include "Coding.h"
#include "FileTypes.h"
#include "RichTextConversion.h"
#include "SharedText.h"
#include "TextKey.h"
#include "TextUtilities.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

QString imageFileName(const QUuid &id)
{
    return Coding::uuidString(id) + QStringLiteral(".png");
}

// The last component of a path, as a file URL names it: a trailing slash (a folder) does not count.
QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    if (slash < 0 || end == 1)
        return path.left(end);
    return path.mid(slash + 1, end - slash - 1);
}

QString fileNames(const QStringList &paths)
{
    QStringList names;
    names.reserve(paths.size());
    for (const QString &path : paths)
        names.append(lastPathComponent(path));
    return names.join(u' ');
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

qint64 utf8Length(const QString &text)
{
    // The UTF-8 length without building the bytes: 1 to 3 bytes per UTF-16 unit, 4 for a surrogate pair.
    qint64 length = 0;
    const qsizetype size = text.size();
    const QChar *data = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1].unicode())) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

// The image on the pasteboard with its PNG encoding. PNG data that the owner offers is kept as it came (it is
// the same picture, and encoding a screenshot again costs more than everything else in a capture); any other
// format is encoded as PNG.
struct PasteboardImage
{
    QImage image;
    QByteArray png;
};

std::optional<PasteboardImage> pasteboardImage(const Pasteboard &pasteboard)
{
    if (const auto png = pasteboard.data(PasteboardType::png()); png && !png->isEmpty()) {
        QImage image;
        if (image.loadFromData(*png, "PNG") && !image.isNull())
            return PasteboardImage {image, *png};
    }
    const auto image = pasteboard.image();
    if (!image || image->isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "PNG");
    if (!writer.write(*image) || png.isEmpty())
        return std::nullopt;
    return PasteboardImage {*image, png};
}

// Whether a plain text offered beside an image only names it: a web address, a file URL or path, or the file
// name of an image. Browsers and image viewers offer such a text with a copied picture.
bool namesTheImage(const QString &plain)
{
    const QString text = TextUtilities::trimmedWhitespaceAndNewlines(plain);
    if (text.contains(u'\n') || text.contains(u'\r'))
        return false;
    if (ClipboardItem::linkURL(text))
        return true;
    if (text.startsWith(u'/') || text.startsWith(QLatin1StringView("~/"))
        || text.startsWith(QLatin1StringView("file:/"), Qt::CaseInsensitive))
        return true;
    // Only a name with an extension: the file's content is never looked at for a text.
    return !QFileInfo(text).suffix().isEmpty() && isImageFilePath(text);
}

// Whether a text is an SVG document: XML whose root element is <svg>. Only as far as the root element is read.
bool isSvgDocument(const QString &text)
{
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.name() == QLatin1StringView("svg");
    }
    return false;
}

// Whether HTML holds more than a picture: any visible text, a table (of cells, empty ones too), or more than one
// image element. A copied picture comes with HTML of one <img> element, and nothing else.
bool htmlHoldsMoreThanAnImage(const QString &html)
{
    int images = 0;
    const qsizetype size = html.size();
    for (qsizetype at = html.indexOf(u'<'); at >= 0 && at + 1 < size; at = html.indexOf(u'<', at + 1)) {
        if (QStringView(html).sliced(at).startsWith(QLatin1StringView("<!--"))) {
            at = html.indexOf(QLatin1StringView("-->"), at + 4);
            if (at < 0)
                break;
            continue;
        }
        qsizetype end = at + 1;
        while (end < size && html.at(end).isLetterOrNumber())
            ++end;
        const QStringView name = QStringView(html).sliced(at + 1, end - at - 1);
        if (name.compare(QLatin1StringView("img"), Qt::CaseInsensitive) == 0 && ++images > 1)
            return true;
        if (name.compare(QLatin1StringView("table"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return !TextUtilities::isBlank(RichTextConversion::plainTextFromHtml(html));
}

bool isBreak(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The character of valid UTF-8 that starts at `at`, and the position after it.
char32_t characterAt(QByteArrayView utf8, qsizetype &at)
{
    const auto lead = uchar(utf8.at(at++));
    const int more = lead < 0x80 ? 0 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
    char32_t c = more == 0 ? lead : lead & (0x3f >> more);
    for (int i = 0; i < more; ++i)
        c = (c << 6) | (uchar(utf8.at(at++)) & 0x3f);
    return c;
}

// Valid UTF-8 without the white space and line breaks at both ends (TextUtilities::trimmedWhitespaceAndNewlines).
QByteArrayView trimmedUtf8(QByteArrayView utf8)
{
    qsizetype begin = 0;
    for (qsizetype next = 0; next < utf8.size(); begin = next) {
        if (!TextUtilities::isWhitespaceOrNewline(characterAt(utf8, next)))
            break;
    }
    qsizetype end = utf8.size();
    while (end > begin) {
        qsizetype start = end - 1;
        while (start > begin && (uchar(utf8.at(start)) & 0xc0) == 0x80)
            --start;
        qsizetype after = start;
        if (!TextUtilities::isWhitespaceOrNewline(characterAt(utf8, after)))
            break;
        end = start;
    }
    return utf8.sliced(begin, end - begin);
}

bool offersImage(const Pasteboard &pasteboard)
{
    const QStringList types = pasteboard.types();
    return std::any_of(types.cbegin(), types.cend(),
        [](const QString &type) { return type.startsWith(QLatin1StringView("image/"), Qt::CaseInsensitive); });
}

} // namespace

PasteboardReader::PasteboardReader(const Pasteboard &pasteboard, QString supportDirectory, const Clock &clock)
    : m_pasteboard(pasteboard), m_supportDirectory(std::move(supportDirectory)), m_clock(clock)
{ }

QString PasteboardReader::imagesDirectory() const
{
    return QDir(m_supportDirectory).filePath(QStringLiteral("Images"));
}

std::optional<PasteboardCapture> PasteboardReader::readItem(
    const std::optional<RunningApplication> &source, bool treatDigitNumbersAsColor) const
{
    if (auto capture = readFiles(source))
        return capture;
    if (!imageRendersText()) {
        if (auto capture = readImage(source))
            return capture;
    }
    if (isStopped())
        return std::nullopt;
    if (auto capture = readRichText(source, treatDigitNumbersAsColor))
        return capture;
    if (isStopped())
        return std::nullopt;
    return readPlainText(source, treatDigitNumbersAsColor);
}

ClipboardItem PasteboardReader::newItem(ClipboardKind kind, const std::optional<RunningApplication> &source) const
{
    ClipboardItem item;
    item.id = Coding::timeOrderedUuid();
    item.kind = kind;
    if (source && !source->name.isEmpty())
        item.mutableExtras().sourceAppName = source->name;
    if (source && !source->bundleIdentifier.isEmpty())
        item.mutableExtras().sourceBundleIdentifier = source->bundleIdentifier;
    return item;
}

std::optional<QString> PasteboardReader::plainString() const
{
    if (auto text = m_pasteboard.string(PasteboardType::plainText()))
        return text;
    return m_pasteboard.string(PasteboardType::plainTextUtf8());
}

std::optional<QByteArray> PasteboardReader::plainUtf8() const
{
    auto bytes = m_pasteboard.data(PasteboardType::plainText());
    if (!bytes)
        bytes = m_pasteboard.data(PasteboardType::plainTextUtf8());
    // Pasteboard::string() drops a byte-order mark and trailing NULs, and replaces what is not UTF-8.
    if (!bytes || bytes->startsWith("\xef\xbb\xbf") || bytes->endsWith('\0') || !bytes->isValidUtf8())
        return std::nullopt;
    return bytes;
}

bool PasteboardReader::imageRendersText() const
{
    if (!offersImage(m_pasteboard))
        return false;
    if (const auto plain = plainString(); plain && !TextUtilities::isBlank(*plain) && !namesTheImage(*plain)) {
        // A drawing program offers its shape's SVG document as the text, beside the SVG and the picture: the picture
        // shows that source, not a text.
        if (!m_pasteboard.types().contains(PasteboardType::svg()) || !isSvgDocument(*plain))
            return true;
    }
    if (const auto html = m_pasteboard.string(PasteboardType::html()); html && htmlHoldsMoreThanAnImage(*html))
        return true;
    auto rtf = m_pasteboard.data(PasteboardType::rtf());
    if (!rtf)
        rtf = m_pasteboard.data(PasteboardType::rtfAlternative());
    return rtf && !TextUtilities::isBlank(RichTextConversion::plainTextFromRtf(*rtf));
}

std::optional<PasteboardCapture> PasteboardReader::readFiles(const std::optional<RunningApplication> &source) const
{
    const auto urls = m_pasteboard.fileURLs();
    if (!urls || urls->isEmpty())
        return std::nullopt;

    PasteboardCapture capture;
    ClipboardItem &item = capture.item;
    item = newItem(ClipboardKind::file, source);
    for (const QUrl &url : *urls)
        item.mutableExtras().filePaths.append(url.toLocalFile());
    for (const QString &path : std::as_const(item.extras().filePaths))
        item.byteSize += fileSize(path);
    // Only the first file is looked into, however many there are.
    if (isImageFilePath(item.extras().filePaths.first()))
        capture.recognition = RecognitionSource {QImage(), item.extras().filePaths.first()};
    item.copiedAt = m_clock.now();
    item.firstCopiedAt = item.copiedAt;
    item = refreshingCaptureSearchText(item, {});
    return capture;
}

std::optional<PasteboardCapture> PasteboardReader::readImage(const std::optional<RunningApplication> &source) const
{
    auto image = pasteboardImage(m_pasteboard);
    if (!image)
        return std::nullopt;

    const QString directory = imagesDirectory();
    QDir().mkpath(directory);
    PasteboardCapture capture;
    ClipboardItem &item = capture.item;
    item = newItem(ClipboardKind::image, source);
    const QString path = QDir(directory).filePath(imageFileName(item.id));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image->png) != image->png.size() || !file.commit())
        return std::nullopt; // the next readers still get the change

    item.mutableExtras().assetPath = path;
    item.byteSize = image->png.size();
    // The history rows show the new picture from a small copy of what was decoded here, not from its file.
    capture.pictureCopy = CapturedPictures::copyOf(path, image->image);
    capture.recognition = RecognitionSource {image->image, QString()};
    item.copiedAt = m_clock.now();
    item.firstCopiedAt = item.copiedAt;
    item = refreshingCaptureSearchText(item, {});
    return capture;
}

std::optional<PasteboardCapture> PasteboardReader::readRichText(
    const std::optional<RunningApplication> &source, bool treatDigitNumbersAsColor) const
{
    auto rtf = m_pasteboard.data(PasteboardType::rtf());
    if (!rtf)
        rtf = m_pasteboard.data(PasteboardType::rtfAlternative());
    const auto html = m_pasteboard.string(PasteboardType::html());
    if (!rtf && !html)
        return std::nullopt;
    const auto plain = plainString();
    if (isStopped())
        return std::nullopt;

    ClipboardKind kind = ClipboardKind::richText;
    if (plain) {
        const ClipboardKind detected = ClipboardKind::detect(*plain, treatDigitNumbersAsColor);
        if (detected == ClipboardKind::link || detected == ClipboardKind::email || detected == ClipboardKind::color)
            kind = detected;
    }
    PasteboardCapture capture;
    ClipboardItem &item = capture.item;
    item = newItem(kind, source);
    item.text = plain;
    item.mutableExtras().rtfData = rtf;
    item.mutableExtras().html = html;
    item.byteSize = (rtf ? rtf->size() : 0) + (html ? utf8Length(*html) : 0) + (plain ? utf8Length(*plain) : 0);
    item.copiedAt = m_clock.now();
    item.firstCopiedAt = item.copiedAt;
    if (isStopped())
        return std::nullopt;
    item = item.refreshingSearchText({});
    return capture;
}

std::optional<PasteboardCapture> PasteboardReader::readPlainText(
    const std::optional<RunningApplication> &source, bool treatDigitNumbersAsColor) const
{
    const auto utf8 = plainUtf8();
    if (utf8) {
        if (auto capture = readLongText(*utf8, source))
            return capture;
    }
    if (isStopped())
        return std::nullopt;
    auto plain = plainString();
    if (!plain || TextUtilities::isBlank(*plain) || isStopped())
        return std::nullopt;
    PasteboardCapture capture;
    ClipboardItem &item = capture.item;
    item = newItem(ClipboardKind::detect(*plain, treatDigitNumbersAsColor), source);
    if (isStopped())
        return std::nullopt;
    item.byteSize = utf8Length(*plain);
    item.copiedAt = m_clock.now();
    item.firstCopiedAt = item.copiedAt;
    holdTextInSearchText(item, *std::move(plain));
    if (utf8 && item.isTooLongToHoldWhole() && !item.extras().title)
        holdStartOnly(capture, *utf8);
    return capture;
}

std::optional<PasteboardCapture> PasteboardReader::readLongText(
    const QByteArray &textUtf8, const std::optional<RunningApplication> &source) const
{
    // At most three bytes a UTF-16 code unit: a text of more bytes than this is longer than the texts held whole, and
    // than those whose kind ClipboardKind::detect tells by looking at all of them (as long as these).
    if (textUtf8.size() <= 3 * ClipboardItem::textBoundAbove)
        return std::nullopt;
    // Such a text with a break inside (once trimmed) is a text, or a colour of the rgb form.
    const QByteArrayView trimmed = trimmedUtf8(textUtf8);
    if (trimmed.isEmpty() || std::none_of(trimmed.begin(), trimmed.end(), isBreak))
        return std::nullopt;
    const bool rgb = trimmed.startsWith("rgb(") || trimmed.startsWith("rgba(");
    PasteboardCapture capture;
    ClipboardItem &item = capture.item;
    item = newItem(rgb ? ClipboardKind::color : ClipboardKind::text, source);
    item.byteSize = textUtf8.size();
    item.copiedAt = m_clock.now();
    item.firstCopiedAt = item.copiedAt;
    if (isStopped())
        return std::nullopt;

    // What boundedForMemory() makes of the whole item, whose search text is the text and then what the general rule
    // puts after it.
    ClipboardItem empty = item;
    empty.text = QString();
    const QString rest = empty.refreshingSearchText({}).searchText;
    WholeCapturedText whole;
    const QByteArray restUtf8 = rest.toUtf8();
    whole.searchTextUtf8.reserve(textUtf8.size() + restUtf8.size());
    whole.searchTextUtf8.append(QByteArrayView(textUtf8)).append(restUtf8);
    whole.textUtf8Size = textUtf8.size();
    const QString key = shortTextKeyOfUtf8(whole.searchTextUtf8, &whole.searchTextLength);
    whole.textLength = whole.searchTextLength - rest.size();
    if (isStopped())
        return std::nullopt;

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString decoded = decoder.decode(QByteArrayView(textUtf8).first(3 * ClipboardItem::textBoundKept + 3));
    qsizetype kept = ClipboardItem::textBoundKept;
    if (decoded.at(kept - 1).isHighSurrogate())
        --kept; // a character is never cut in two
    QString searchText;
    searchText.reserve(kept + rest.size());
    searchText.append(QStringView(decoded).first(kept)).append(rest);
    item.searchText = std::move(searchText);
    item.text = item.searchText.sharedPart(0, kept);
    item.mutableExtras().textBound = ClipboardItem::TextBound {whole.textLength, key};
    capture.wholeText = std::move(whole);
    capture.textBuffer = textUtf8.constData();
    return capture;
}

void PasteboardReader::holdStartOnly(PasteboardCapture &capture, const QByteArray &textUtf8)
{
    // From here on the text is held whole only in UTF-8: its bytes as they came, with the rest of the search text after
    // them, which the store writes as they are. The UTF-16 text goes before they are copied, so that the two are never
    // held together.
    const ClipboardItem &whole = capture.item;
    WholeCapturedText text;
    text.textUtf8Size = textUtf8.size();
    text.textLength = whole.text->size();
    text.searchTextLength = whole.searchText.size();
    const QByteArray rest
        = whole.searchText.sharedPart(text.textLength, text.searchTextLength - text.textLength).toUtf8();
    capture.item = whole.boundedForMemory();
    text.searchTextUtf8.reserve(textUtf8.size() + rest.size());
    text.searchTextUtf8.append(QByteArrayView(textUtf8)).append(rest);
    capture.wholeText = std::move(text);
    capture.textBuffer = textUtf8.constData();
}

void PasteboardReader::holdTextInSearchText(ClipboardItem &item, QString &&text)
{
    // An item without a title has its text at the start of its search text, and what follows it is what the
    // search text of the same item with an empty text holds. The search text grows from the text's own buffer
    // (which a large buffer does in place), so that a long text is never held twice in UTF-16, not even for a moment.
    if (item.extras().title || text.isEmpty()) {
        item.text = std::move(text);
        item.searchText = item.refreshingSearchText({}).searchText;
        item.shareTextWithSearchText();
        return;
    }
    ClipboardItem empty = item;
    empty.text = QString();
    const QString rest = empty.refreshingSearchText({}).searchText.toString();
    QString searchText = std::move(text);
    const qsizetype length = searchText.size();
    searchText.reserve(length + rest.size());
    searchText.append(rest);
    item.searchText = std::move(searchText);
    item.text = item.searchText.sharedPart(0, length);
}

ClipboardItem PasteboardReader::refreshingCaptureSearchText(const ClipboardItem &item, const QStringList &tagNames)
{
    if (item.kind == ClipboardKind::file) {
        QStringList parts {fileNames(item.extras().filePaths)};
        if (!tagNames.isEmpty())
            parts.append(tagNames.join(u' '));
        if (item.text)
            parts.append(*item.text);
        if (item.extras().qrCodeText)
            parts.append(*item.extras().qrCodeText);
        ClipboardItem result = item;
        result.searchText = parts.join(u' ');
        return result;
    }
    if (item.kind == ClipboardKind::image && item.extras().assetPath && item.extras().filePaths.isEmpty()) {
        // The general rule, with the asset file's name where the file paths go.
        ClipboardItem named = item;
        named.mutableExtras().filePaths = {QFileInfo(*item.extras().assetPath).fileName()};
        ClipboardItem result = item;
        result.searchText = named.refreshingSearchText(tagNames).searchText;
        return result;
    }
    return item.refreshingSearchText(tagNames);
}
