#pragma once

#include "ClipboardKind.h"
#include "Expected.h"
#include "HeldText.h"
#include "LinkPreviewDetails.h"
#include "SharedList.h"
#include "SharedOptional.h"
#include "SharedValue.h"
#include "Url.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// One entry of the clipboard history, passed by value everywhere. Stored as its JSON form.
struct ClipboardItem
{
    // What the list reads of every item on every change comes first, beside the id, in the record's first cache lines.
    QUuid id; // kept when a repeated copy merges into the entry
    ClipboardKind kind;
    bool isFavorite = false;
    QDateTime copiedAt; // latest copy
    QDateTime firstCopiedAt; // first copy
    // Plain text; colour text; text recognised in an image. Held in Latin-1 where it fits (as the search text is).
    OptionalHeldText text;
    qint64 byteSize = 0; // size of the copied content in bytes
    HeldText searchText; // rebuilt by refreshingSearchText
    qint64 copyCount = 0;

    // A text too long to be kept in memory whole: the item holds its start (in `text` and `searchText`), and what
    // stands for the rest. Only the history in memory holds such items; the store always has the whole.
    struct TextBound
    {
        qint64 wholeLength = 0; // of the whole text, in UTF-16 code units
        QString contentKey; // the whole item's duplicate key, in a short form

        bool operator==(const TextBound &) const = default;
    };

    // What most items leave out, or hold alike with many other items: one block in a pointer's room, which the copies
    // of an item share, and which the history shares between the items that hold the same (CompactHolding). An item
    // that has none of it holds no block. Each member takes a pointer's room in the block (SharedOptional, SharedList),
    // so that a change to one member copies none of the others' values.
    struct Extras
    {
        SharedOptional<QString> title; // given by the user (rename)
        SharedOptional<QString> qrCodeText; // payload of QR codes found in an image
        SharedOptional<QByteArray> rtfData; // RTF of rich text
        SharedOptional<QString> html; // HTML of rich text
        SharedOptional<QString> assetPath; // absolute path of the item's image file
        SharedList<QString> filePaths; // absolute paths of copied files
        SharedOptional<QString> sourceAppName; // application in front when the content was copied
        SharedOptional<QString> sourceBundleIdentifier;
        SharedList<qint64> tags; // tag ids, in the order assigned
        SharedOptional<LinkPreviewDetails> linkPreviewDetails; // shared by the item's copies: most items have none
        SharedOptional<QDateTime> copySequenceID; // copy time of the sequence's first item
        SharedOptional<qint64> copySequenceOrder; // position within the sequence, from 0
        SharedOptional<TextBound> textBound;

        bool operator==(const Extras &) const = default;
    };
    // The item's extras: for an item that has none, an empty block shared by all.
    const Extras &extras() const { return m_extras.value(); }
    // The extras to change: the item's own block from now on, made where it has none.
    Extras &mutableExtras() { return m_extras.mutableValue(); }

    bool operator==(const ClipboardItem &) const = default;

    // --- Display and plain-text rendering -------------------------------------------------------------

    // The plain-text rendering: the text; else the text of the HTML or RTF (never the markup itself);
    // else the file paths, one a line; else the title; else the kind's title.
    QString primaryText() const;
    // The text that the item shows of its content: the text when it is not empty, else the text of the HTML,
    // else of the RTF; nothing when none of them has any.
    std::optional<QString> visibleText() const;
    // A title is shown on one line, and no window is wide enough to show more characters than this: the titles below
    // are cut to it rather than built from a whole first line that may run to megabytes.
    static constexpr qsizetype titleLengthLimit = 2000;

    // The user's title trimmed; nothing when absent or blank.
    std::optional<QString> customTitle() const;
    // By kind: the colour text, the first file's name, the image's pixel size, else the first line of the
    // plain-text rendering; at most titleLengthLimit characters.
    QString defaultTitle() const;
    // The custom title, else the default title; at most titleLengthLimit characters.
    QString displayTitle() const;
    // The item's image file, else its first file, as a file URL.
    std::optional<QUrl> contentFileURL() const;
    // Pixel size of an image item's asset, read from the file's header once and again only when the file changes.
    std::optional<QSize> imagePixelSize() const;
    bool hasImageText() const;
    bool hasQRCodeText() const;

    // --- A long text in memory ----------------------------------------------------------------------

    // Texts longer than this (in UTF-16 code units) are held in memory only in part.
    static constexpr qsizetype textBoundAbove = 4 * 1024;
    // How much of such a text is held: what a row shows (its title and its preview lines are cut at 2,000).
    static constexpr qsizetype textBoundKept = 2 * 1024;
    // Whether the item holds only the start of its text; the whole is read from the store where it is needed.
    bool isTextBounded() const { return extras().textBound.has_value(); }
    // Whether boundedForMemory() cuts the item's text: a text longer than textBoundAbove, not cut yet. A link is
    // never cut: its address is what opening it, its preview and its card read.
    bool isTooLongToHoldWhole() const;
    // The item as the history in memory holds it: a text that isTooLongToHoldWhole() is cut to its first
    // textBoundKept code units, in the text and in the search text, and its duplicate key is kept in a short form,
    // so that two items of the same content still compare alike. Any other item is given back as it is.
    ClipboardItem boundedForMemory() const;
    // The duplicate key that the history in memory compares: contentKey() of boundedForMemory(), worked out
    // without building that item.
    QString keyInMemory() const;

    // --- Keys and search text ------------------------------------------------------------------------

    // The address of a text that is a link (scheme and host, no white space or controls), else nothing.
    static std::optional<Url> linkURL(const QString &text);
    // The duplicate key: the same kind and key make two captures the same content. For an item that holds only the
    // start of its text, the short form of the whole item's key.
    QString contentKey() const;
    // Scheme and host lower-cased, fragment dropped, nothing else touched.
    static QString normalizedURLKey(const Url &url);
    // Each path standardised ("." and ".." resolved, links not followed), joined with "\n", order kept.
    static QString filePathsKey(const QStringList &paths);
    // A copy with searchText rebuilt from the title, text, QR text, preview title and description,
    // file paths, the given tag names and the source application name. Where the text is absent or empty, the
    // text of the HTML or RTF stands in its place, so that rich text copied without a plain string is found by
    // what it shows.
    ClipboardItem refreshingSearchText(const QStringList &tagNames) const;
    // Makes the text a part of the search text's buffer when the search text holds it where the rule above puts
    // it, so that the two are one buffer in memory. Loading and refreshingSearchText do this.
    void shareTextWithSearchText();

    // --- JSON --------------------------------------------------------------------------------------------

    QJsonObject toJson() const;
    // Fails (with a description of the first fault) on a missing required member, a wrong type or an
    // unknown kind; a "tags" member that is not an array of integers gives an empty tag list. A search text given
    // here is the item's own, and the object then needs no "searchText" member (the history store keeps it apart).
    static Expected<ClipboardItem, QString> fromJson(
        const QJsonObject &object, const std::optional<QString> &searchText = std::nullopt);

private:
    friend class CompactHolding; // shares equal blocks between items

    SharedValue<Extras> m_extras;
};

// A long history holds one record per item: what the list reads first, and one pointer to the extras block.
static_assert(sizeof(void *) != 8 || sizeof(ClipboardItem) == 112, "a member added outside the extras block");

size_t qHash(const ClipboardItem &item, size_t seed = 0);
