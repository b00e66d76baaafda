#pragma once

#include "CapturedPictures.h"
#include "ClipboardItem.h"
#include "Clock.h"
#include "HistoryStore.h"
#include "Pasteboard.h"
#include "Workspace.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What a capture still has to have recognised once it is stored: the copied image, or the copied image file
// (loaded only when its turn comes, off the GUI thread).
struct RecognitionSource
{
    QImage image;
    QString imageFilePath;
};

// One pasteboard change read into a new history item.
struct PasteboardCapture
{
    // A plain text too long to be held whole (ClipboardItem::isTooLongToHoldWhole) that came as valid UTF-8 is held
    // by its start here, and whole in `wholeText`.
    ClipboardItem item;
    std::optional<RecognitionSource> recognition;
    std::optional<WholeCapturedText> wholeText;
    // A picture's small copy, made from the image decoded here, which the history rows show the new item from.
    std::optional<CapturedPictures::Copy> pictureCopy;
    // Which of the pasteboard's buffers the text was read from (never read through: it only tells that buffer from
    // others); nothing when the item holds its whole text.
    const void *textBuffer = nullptr;

    // The item with all of its text.
    ClipboardItem wholeItem() const { return wholeText ? wholeText->wholeItem(item) : item; }
};

// Turns the pasteboard's current content into a new history item. Four readers are tried in order of
// preference (file URLs, an image, rich text, plain text); the first that finds its kind of content makes the
// item. An image that is the rendering of a text offered with it (a spreadsheet's cells, a document's table) is
// passed over for that text: it comes with a plain text that is more than the picture's address or file name, or
// with rich text that holds more than a picture. The image reader also writes the image as a PNG file named by the
// item's id into the "Images" folder of the support directory. Text and QR codes in images are not read here: the item
// says what to recognise.
class PasteboardReader
{
public:
    PasteboardReader(const Pasteboard &pasteboard, QString supportDirectory, const Clock &clock);

    // Asked between the steps of a read (they take long for a very large copy): once it answers true, the read
    // ends without an item.
    void stopWhen(std::function<bool()> stopped) { m_stopped = std::move(stopped); }

    // "Images" in the support directory.
    QString imagesDirectory() const;

    // The item of the first reader that makes one; nothing when no reader can (yet) read the content. `source`
    // is the application in front, recorded as the item's source.
    std::optional<PasteboardCapture> readItem(
        const std::optional<RunningApplication> &source, bool treatDigitNumbersAsColor) const;

    std::optional<PasteboardCapture> readFiles(const std::optional<RunningApplication> &source) const;
    std::optional<PasteboardCapture> readImage(const std::optional<RunningApplication> &source) const;
    std::optional<PasteboardCapture> readRichText(
        const std::optional<RunningApplication> &source, bool treatDigitNumbersAsColor) const;
    std::optional<PasteboardCapture> readPlainText(
        const std::optional<RunningApplication> &source, bool treatDigitNumbersAsColor) const;

    // The item with its search text rebuilt the way the capture builds it for its kind: for a file item the
    // file names, the recognised text and the QR text; for an image item the general rule with the asset
    // file's name in the place of file paths; for every other kind the general rule. Tag names go in where the
    // general rule puts them (after the file names for a file item).
    static ClipboardItem refreshingCaptureSearchText(const ClipboardItem &item, const QStringList &tagNames);
    // Gives the item this captured plain text and its search text, as refreshingSearchText builds it, grown from the
    // text's own buffer; the item's text becomes a part of it.
    static void holdTextInSearchText(ClipboardItem &item, QString &&text);

private:
    // Whether the image on offer is a picture of the text beside it, which is then the content.
    bool imageRendersText() const;
    ClipboardItem newItem(ClipboardKind kind, const std::optional<RunningApplication> &source) const;
    // Makes a capture of a long plain text hold its start, and the whole as `textUtf8` (the text's UTF-8) and the
    // rest of its search text.
    static void holdStartOnly(PasteboardCapture &capture, const QByteArray &textUtf8);
    // The capture of a plain text that is surely too long to hold whole, from its UTF-8 without decoding it whole
    // (what the text reader would make of it); nothing for a text that needs to be looked at whole to know its kind.
    std::optional<PasteboardCapture> readLongText(
        const QByteArray &textUtf8, const std::optional<RunningApplication> &source) const;
    std::optional<QString> plainString() const;
    // The bytes that plainString() decodes, when they are the UTF-8 of its text as they are.
    std::optional<QByteArray> plainUtf8() const;

    const Pasteboard &m_pasteboard;
    const QString m_supportDirectory;
    const Clock &m_clock;
    bool isStopped() const { return m_stopped && m_stopped(); }
    std::function<bool()> m_stopped;
};
