#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

// The short form of a key as long as a text of many megabytes (the duplicate key of a text held in memory by its
// start): the same for equal keys, given in UTF-16 or in UTF-8. It is worked out block by block of the UTF-16 form, so
// that a key in UTF-8 is never decoded whole. Two hashes with different seeds and the length make a false match as good
// as impossible; the form cannot be a real key, which never starts with a control character.
QString shortTextKey(QStringView key);
// Of a key held in Latin-1: the same as of its UTF-16 form.
QString shortTextKey(QLatin1StringView key);
// Of a key in valid UTF-8; `length`, when given, is set to its length in UTF-16 code units.
QString shortTextKeyOfUtf8(QByteArrayView key, qsizetype *length = nullptr);
