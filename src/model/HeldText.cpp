#include "HeldText.h"

#include "SharedText.h"

#include <QHashFunctions>

#include <algorithm>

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

HeldText::HeldText(const QString &text)
{
    if (fitsLatin1(text))
        m_units = text.toLatin1();
    else
        m_units = text;
}

HeldText::HeldText(QString &&text)
{
    if (fitsLatin1(text))
        m_units = text.toLatin1();
    else
        m_units = std::move(text);
}

HeldText::HeldText(QStringView text)
{
    if (fitsLatin1(text))
        m_units = text.toLatin1();
    else
        m_units = text.toString();
}

HeldText::HeldText(QLatin1StringView text) : m_units(QByteArray(text.data(), text.size())) { }

HeldText HeldText::fromUtf8(QByteArrayView utf8)
{
    if (isAscii(utf8))
        return HeldText(QLatin1StringView(utf8.data(), utf8.size()));
    return HeldText(QString::fromUtf8(utf8));
}

QString HeldText::toString() const
{
    if (const auto *latin1 = std::get_if<QByteArray>(&m_units))
        return QString::fromLatin1(*latin1);
    return std::get<QString>(m_units);
}

qsizetype HeldText::size() const
{
    return std::visit([](const auto &units) { return units.size(); }, m_units);
}

QByteArray HeldText::toUtf8() const
{
    if (const auto *latin1 = std::get_if<QByteArray>(&m_units))
        return isAscii(*latin1) ? *latin1 : QString::fromLatin1(*latin1).toUtf8();
    return std::get<QString>(m_units).toUtf8();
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
    return std::visit([](const auto &units) -> const void * { return units.constData(); }, m_units);
}

HeldText HeldText::sharedPart(qsizetype position, qsizetype length) const
{
    Q_ASSERT(position >= 0 && length >= 0 && position + length <= size());
    HeldText part;
    if (const auto *latin1 = std::get_if<QByteArray>(&m_units)) {
        // As sharedPart does for a QString: one more reference to the buffer, narrowed to the part.
        QByteArray shared = *latin1;
        if (position == 0 && length == latin1->size())
            part.m_units = std::move(shared);
        else if (!shared.data_ptr().isMutable())
            part.m_units = latin1->sliced(position, length);
        else {
            QByteArray::DataPointer narrowed = shared.data_ptr();
            narrowed.setBegin(narrowed.data() + position);
            narrowed.size = length;
            part.m_units = QByteArray(std::move(narrowed));
        }
    } else {
        part.m_units = ::sharedPart(std::get<QString>(m_units), position, length);
    }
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
