#pragma once

#include "Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// How the targets an X11 selection owner offers become the types and data of a pasteboard snapshot. Owners
// offer many conversions of one content (Qt and GTK each offer the text under four names, the image in every
// format they can encode); a snapshot fetches only what the history reads and names it by our type names.
namespace X11ClipboardTargets {

// The most targets taken from one list that a client gives (an owner's TARGETS answer, the targets a request to keep
// the clipboard names): a real program offers a few dozen.
constexpr qsizetype maximumTargets = 256;

// The targets whose presence in an owner's list marks its content concealed, whatever else it offers.
const QStringList &concealmentTargets();

struct DistinctTargets
{
    QList<quint32> targets; // in the order of their first place in the list
    bool cut = false; // the list holds more distinct targets than were taken
};

// The distinct targets (atoms) of a list as a client gave it, in their order, leaving out None: every one of
// `alwaysTaken` that the list holds, wherever it stands, and at most `cap` others. In time linear in the list;
// `stopRequested`, when given, is asked every so many values and ends the look with what was taken so far.
DistinctTargets distinctTargets(const quint32 *values, qsizetype count, const QList<quint32> &alwaysTaken = {},
    qsizetype cap = maximumTargets, const std::function<bool()> &stopRequested = {});

// The offered targets worth fetching, in the order to fetch them: the marker types and the password-manager
// hint, one text target (UTF8_STRING before the other text names), one RTF, the HTML, one file list and one
// image (PNG before TIFF before JPEG), and with an image its SVG.
QStringList targetsToRead(const QStringList &offered);

// The targets worth reading of those a program asks the clipboard manager to keep, in their order: all but those
// that are no content (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS, DELETE, INSERT_*, server resources and the like),
// and of UTF8_STRING, text/plain, STRING and TEXT only the first offered in that order (the others are served from
// that text).
QStringList targetsToKeep(const QStringList &named);

// The content that serves the kept targets again: their text as "text/plain" in UTF-8, every other target under its
// own name.
PasteboardContent contentToKeep(const QList<std::pair<QString, QByteArray>> &fetched);

// The snapshot made of fetched targets: text under "text/plain" as UTF-8, RTF under "text/rtf", a GNOME file
// list as a "text/uri-list", and the concealed marker added when the password-manager hint says "secret".
PasteboardContent contentFromTargets(const QList<std::pair<QString, QByteArray>> &fetched);

// Whether `servedAgain` (as a clipboard manager serves a copy again once its program has quit) is that copy: it is not
// empty, and each of its types the copy has with the same data, a picture being the same picture in whatever encoding
// of the copy (a manager may encode it anew).
bool sameCopy(const PasteboardContent &copy, const PasteboardContent &servedAgain);

} // namespace X11ClipboardTargets
