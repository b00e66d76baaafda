#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringBuilder>
#include <QStringView>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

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
    friend class OptionalHeldText;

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

// A text that may be absent, which is not the same as empty, in the room of one HeldText where std::optional would take
// a word more: absence is a size that no text has. It reads, compares and is assigned as std::optional<HeldText> does,
// and converts to it.
class OptionalHeldText
{
public:
    using value_type = HeldText;

    OptionalHeldText() noexcept { m_text.m_sizeAndWidth = absent; }
    OptionalHeldText(std::nullopt_t) noexcept : OptionalHeldText() { }
    OptionalHeldText(const HeldText &text) : m_text(text) { }
    OptionalHeldText(HeldText &&text) noexcept : m_text(std::move(text)) { }
    // Whatever makes a held text (a QString, a string view, a string built with operator+).
    template<typename U>
    requires(
        std::is_constructible_v<HeldText,
            U &&> && !std::is_same_v<std::remove_cvref_t<U>, HeldText> && !std::is_same_v<std::remove_cvref_t<U>, OptionalHeldText>)
        OptionalHeldText(U &&text)
        : m_text(std::forward<U>(text))
    { }
    template<typename T>
    requires std::is_constructible_v<HeldText, const T &> OptionalHeldText(const std::optional<T> &text)
        : OptionalHeldText()
    {
        if (text)
            m_text = HeldText(*text);
    }

    bool has_value() const { return m_text.m_sizeAndWidth != absent; }
    explicit operator bool() const { return has_value(); }
    const HeldText &operator*() const { return m_text; }
    HeldText &operator*() { return m_text; }
    const HeldText *operator->() const { return &m_text; }
    HeldText *operator->() { return &m_text; }
    const HeldText &value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return m_text;
    }
    template<typename U> HeldText value_or(U &&fallback) const
    {
        return has_value() ? m_text : HeldText(std::forward<U>(fallback));
    }
    void reset() { *this = OptionalHeldText(); }
    template<typename... Arguments> HeldText &emplace(Arguments &&...arguments)
    {
        m_text = HeldText(std::forward<Arguments>(arguments)...);
        return m_text;
    }

    operator std::optional<HeldText>() const { return has_value() ? std::optional<HeldText>(m_text) : std::nullopt; }
    // Explicit, so that a call overloaded for optional strings and optional held texts takes the held text.
    explicit operator std::optional<QString>() const
    {
        return has_value() ? std::optional<QString>(m_text.toString()) : std::nullopt;
    }

    friend bool operator==(const OptionalHeldText &a, const OptionalHeldText &b)
    {
        return a.has_value() == b.has_value() && (!a || a.m_text == b.m_text);
    }
    friend bool operator==(const OptionalHeldText &a, std::nullopt_t) { return !a; }
    template<typename T>
    requires requires(const HeldText &text, const T &value) { bool(text == value); }
    friend bool operator==(const OptionalHeldText &a, const std::optional<T> &b)
    {
        return a.has_value() == b.has_value() && (!a || a.m_text == *b);
    }
    // Compared with a text, as std::optional is: equal when it holds an equal text.
    template<typename U>
    requires(!std::is_same_v<U, OptionalHeldText> && !std::is_same_v<U, std::nullopt_t>
        && requires(const HeldText &text, const U &value) { bool(text == value); })
    friend bool operator==(const OptionalHeldText &a, const U &b)
    {
        return a && a.m_text == b;
    }

private:
    static constexpr qsizetype absent = -1;

    HeldText m_text;
};
