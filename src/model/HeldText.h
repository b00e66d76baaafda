#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringBuilder>
#include <QStringView>

// A text as the history holds it in memory: one byte a character where every character is in Latin-1 (most texts
// copied in Western languages), else UTF-16. The history holds thousands of texts for as long as it runs, and reads
// each one only now and then: for a row, a search's first pass or a paste. Reading it as a QString makes a string of
// a Latin-1 text and shares the buffer of a UTF-16 one.
class HeldText
{
public:
    HeldText() = default;
    HeldText(const HeldText &other) noexcept;
    HeldText(HeldText &&other) noexcept;
    HeldText &operator=(const HeldText &other) noexcept;
    HeldText &operator=(HeldText &&other) noexcept;
    ~HeldText() { release(); }
    HeldText(const QString &text); // NOLINT(google-explicit-constructor): stands in for a QString
    HeldText(QString &&text); // NOLINT(google-explicit-constructor)
    HeldText(QStringView text); // NOLINT(google-explicit-constructor)
    HeldText(QLatin1StringView text); // NOLINT(google-explicit-constructor)
    // A string built with operator+, as a QString takes it (explicit, so that comparing one with a held text reads it
    // as a QString).
    template<typename A, typename B> explicit HeldText(const QStringBuilder<A, B> &text) : HeldText(QString(text)) { }
    template<typename A, typename B> HeldText &operator=(const QStringBuilder<A, B> &text)
    {
        return *this = HeldText(QString(text));
    }

    // The text of UTF-8 bytes, without a UTF-16 copy on the way where the bytes are ASCII.
    static HeldText fromUtf8(QByteArrayView utf8);

    QString toString() const;
    operator QString() const { return toString(); } // NOLINT(google-explicit-constructor)

    qsizetype size() const { return m_sizeAndWidth >> 1; }
    bool isEmpty() const { return size() == 0; }
    bool isLatin1() const { return (m_sizeAndWidth & 1) == 0; }
    // The characters as they are held: a QLatin1StringView or a QStringView.
    template<typename Function> decltype(auto) visit(Function &&function) const
    {
        if (isLatin1())
            return function(QLatin1StringView(static_cast<const char *>(constData()), size()));
        return function(QStringView(static_cast<const QChar *>(m_begin), size()));
    }
    QByteArray toUtf8() const;
    bool contains(QStringView needle, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool startsWith(QStringView start, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // The address of the characters: two texts with the same address and size hold the same characters.
    const void *constData() const;
    // The characters from `position` on, `length` of them, sharing this text's buffer as sharedPart does.
    HeldText sharedPart(qsizetype position, qsizetype length) const;
    // Whether the characters from `position` on are those of `part`.
    bool holdsAt(qsizetype position, const HeldText &part) const;
    void clear() { *this = HeldText(); }

    friend bool operator==(const HeldText &a, const HeldText &b);
    friend bool operator==(const HeldText &a, const QString &b);
    friend bool operator==(const HeldText &a, QLatin1StringView b);
    friend bool operator==(const HeldText &a, QStringView b);

private:
    // The buffer is taken from the string, which is left empty.
    explicit HeldText(QByteArray &&latin1, int) noexcept;
    explicit HeldText(QString &&utf16, int) noexcept;
    // The held buffer as the string it came from, one more reference to it.
    QByteArray latin1Bytes() const;
    QString utf16String() const;
    void release() noexcept;

    // The buffer as the QByteArray (Latin-1) or QString (UTF-16) it came from holds it, one reference to it: its
    // header (none for characters that are not a buffer's own, such as a literal's), its first character, and the
    // count of characters with the width in the lowest bit (set for UTF-16). Three words, where a variant of the two
    // strings takes four: the history holds two texts an item. Latin-1 when every character fits, else UTF-16; an
    // empty text is Latin-1.
    QArrayData *m_header = nullptr;
    void *m_begin = nullptr;
    qsizetype m_sizeAndWidth = 0;
};

// Equal texts hash alike whichever way each is held.
size_t qHash(const HeldText &text, size_t seed = 0);

// A held text joins a string built with operator+ as a QString does.
template<> struct QConcatenable<HeldText> : private QAbstractConcatenable
{
    using type = HeldText;
    using ConvertTo = QString;
    enum { ExactSize = true };
    static qsizetype size(const HeldText &text) { return text.size(); }
    static void appendTo(const HeldText &text, QChar *&out)
    {
        text.visit([&out](auto characters) {
            if constexpr (std::is_same_v<decltype(characters), QLatin1StringView>)
                appendLatin1To(characters, out);
            else if (!characters.isEmpty())
                memcpy(static_cast<void *>(out), characters.data(), sizeof(QChar) * characters.size());
        });
        out += text.size();
    }
};
