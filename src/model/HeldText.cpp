#include "HeldText.h"

#include "SharedText.h"

#include <QHashFunctions>

#include <algorithm>
#include <utility>

namespace {

bool fitsLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

HeldText::HeldText(QByteArray &&latin1, int) noexcept
{
    QByteArray::DataPointer &units = latin1.data_ptr();
    m_header = units.d;
    m_begin = units.ptr;
    m_sizeAndWidth = units.size << 1;
    units.d = nullptr;
    units.ptr = nullptr;
    units.size = 0;
}

HeldText::HeldText(QString &&utf16, int) noexcept
{
    QString::DataPointer &units = utf16.data_ptr();
    m_header = units.d;
    m_begin = units.ptr;
    m_sizeAndWidth = (units.size << 1) | 1;
    units.d = nullptr;
    units.ptr = nullptr;
    units.size = 0;
}

HeldText::HeldText(const HeldText &other) noexcept
    : m_header(other.m_header), m_begin(other.m_begin), m_sizeAndWidth(other.m_sizeAndWidth)
{
    if (m_header)
        m_header->ref();
}

HeldText::HeldText(HeldText &&other) noexcept
    : m_header(std::exchange(other.m_header, nullptr))
    , m_begin(std::exchange(other.m_begin, nullptr))
    , m_sizeAndWidth(std::exchange(other.m_sizeAndWidth, 0))
{ }

HeldText &HeldText::operator=(const HeldText &other) noexcept
{
    if (this != &other)
        *this = HeldText(other);
    return *this;
}

HeldText &HeldText::operator=(HeldText &&other) noexcept
{
    if (this != &other) {
        release();
        m_header = std::exchange(other.m_header, nullptr);
        m_begin = std::exchange(other.m_begin, nullptr);
        m_sizeAndWidth = std::exchange(other.m_sizeAndWidth, 0);
    }
    return *this;
}

void HeldText::release() noexcept
{
    // The string the buffer came from takes the reference back, and frees the buffer when it was the last.
    if (!m_header)
        return;
    if (isLatin1()) {
        const QByteArray::DataPointer owner(
            static_cast<QTypedArrayData<char> *>(m_header), static_cast<char *>(m_begin));
    } else {
        const QString::DataPointer owner(
            static_cast<QTypedArrayData<char16_t> *>(m_header), static_cast<char16_t *>(m_begin));
    }
    m_header = nullptr;
}

QByteArray HeldText::latin1Bytes() const
{
    Q_ASSERT(isLatin1());
    if (m_header)
        m_header->ref();
    return QByteArray(
        QByteArray::DataPointer(static_cast<QTypedArrayData<char> *>(m_header), static_cast<char *>(m_begin), size()));
}

QString HeldText::utf16String() const
{
    Q_ASSERT(!isLatin1());
    if (m_header)
        m_header->ref();
    return QString(QString::DataPointer(
        static_cast<QTypedArrayData<char16_t> *>(m_header), static_cast<char16_t *>(m_begin), size()));
}

HeldText::HeldText(const QString &text)
    : HeldText(fitsLatin1(text) ? HeldText(text.toLatin1(), 0) : HeldText(QString(text), 0))
{ }

HeldText::HeldText(QString &&text)
    : HeldText(fitsLatin1(text) ? HeldText(text.toLatin1(), 0) : HeldText(std::move(text), 0))
{ }

HeldText::HeldText(QStringView text)
    : HeldText(fitsLatin1(text) ? HeldText(text.toLatin1(), 0) : HeldText(text.toString(), 0))
{ }

HeldText::HeldText(QLatin1StringView text) : HeldText(QByteArray(text.data(), text.size()), 0) { }

HeldText HeldText::fromUtf8(QByteArrayView utf8)
{
    if (isAscii(utf8))
        return HeldText(QLatin1StringView(utf8.data(), utf8.size()));
    return HeldText(QString::fromUtf8(utf8));
}

QString HeldText::toString() const
{
    if (isLatin1())
        return QString::fromLatin1(latin1Bytes());
    return utf16String();
}

QByteArray HeldText::toUtf8() const
{
    if (isLatin1()) {
        QByteArray latin1 = latin1Bytes();
        return isAscii(latin1) ? latin1 : QString::fromLatin1(latin1).toUtf8();
    }
    return utf16String().toUtf8();
}

bool HeldText::contains(QStringView needle, Qt::CaseSensitivity cs) const
{
    return visit([&](auto text) { return text.contains(needle, cs); });
}

bool HeldText::startsWith(QStringView start, Qt::CaseSensitivity cs) const
{
    return visit([&](auto text) { return text.startsWith(start, cs); });
}

const void *HeldText::constData() const
{
    // A string without a buffer gives the address of its empty text, as QByteArray::constData() does.
    static const QByteArray none;
    return m_begin ? m_begin : static_cast<const void *>(none.constData());
}

HeldText HeldText::sharedPart(qsizetype position, qsizetype length) const
{
    Q_ASSERT(position >= 0 && length >= 0 && position + length <= size());
    if (position == 0 && length == size())
        return *this;
    // The part is held as wide as the text, whatever its characters.
    if (!m_header) {
        // Characters that are not a buffer's own (a literal's) are copied.
        if (isLatin1())
            return HeldText(QByteArray(static_cast<const char *>(m_begin) + position, length), 0);
        return HeldText(QString(static_cast<const QChar *>(m_begin) + position, length), 0);
    }
    // One more reference to the buffer, narrowed to the part.
    HeldText part(*this);
    part.m_begin = static_cast<char *>(m_begin) + position * (isLatin1() ? 1 : 2);
    part.m_sizeAndWidth = (length << 1) | (m_sizeAndWidth & 1);
    return part;
}

bool HeldText::holdsAt(qsizetype position, const HeldText &part) const
{
    if (position < 0 || position + part.size() > size())
        return false;
    if (isLatin1() == part.isLatin1()) {
        // A part of this text's own buffer, as loading and capturing make them: no need to read it.
        const qsizetype unit = isLatin1() ? 1 : 2;
        if (static_cast<const char *>(constData()) + position * unit == part.constData())
            return true;
    }
    return visit([&](auto whole) {
        return part.visit([&](auto characters) { return whole.sliced(position, characters.size()) == characters; });
    });
}

bool operator==(const HeldText &a, const HeldText &b)
{
    if (a.size() != b.size())
        return false;
    return a.visit([&](auto left) { return b.visit([&](auto right) { return left == right; }); });
}

bool operator==(const HeldText &a, const QString &b)
{
    return a.size() == b.size() && a.visit([&](auto left) { return left == QStringView(b); });
}

bool operator==(const HeldText &a, QStringView b)
{
    return a.size() == b.size() && a.visit([&](auto left) { return left == b; });
}

bool operator==(const HeldText &a, QLatin1StringView b)
{
    return a.size() == b.size() && a.visit([&](auto left) { return left == b; });
}

size_t qHash(const HeldText &text, size_t seed)
{
    return qHash(text.toString(), seed);
}
