#include "TextKey.h"

#include <QHash>
#include <QStringDecoder>

namespace {

// In UTF-16 code units.
constexpr qsizetype blockLength = 64 * 1024;

class BlockHash
{
public:
    void add(QStringView block)
    {
        m_first = qHash(block, m_first);
        m_second = qHash(block, m_second);
        m_length += block.size();
    }
    qsizetype length() const { return m_length; }
    QString key() const
    {
        return QLatin1Char('\x01')
            + QStringLiteral("%1:%2:%3")
                  .arg(m_length)
                  .arg(quint64(m_first), 16, 16, QLatin1Char('0'))
                  .arg(quint64(m_second), 16, 16, QLatin1Char('0'));
    }

private:
    size_t m_first = size_t(0x9e3779b97f4a7c15ULL);
    size_t m_second = size_t(0xc2b2ae3d27d4eb4fULL);
    qsizetype m_length = 0;
};

} // namespace

QString shortTextKey(QStringView key)
{
    BlockHash hash;
    for (qsizetype at = 0; at < key.size(); at += blockLength)
        hash.add(key.sliced(at, qMin(blockLength, key.size() - at)));
    return hash.key();
}

QString shortTextKey(QLatin1StringView key)
{
    BlockHash hash;
    for (qsizetype at = 0; at < key.size(); at += blockLength)
        hash.add(QString::fromLatin1(key.sliced(at, qMin(blockLength, key.size() - at))));
    return hash.key();
}

QString shortTextKeyOfUtf8(QByteArrayView key, qsizetype *length)
{
    BlockHash hash;
    // A byte-order mark at the start is a character of the key, as QString::fromUtf8 keeps it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString decoded;
    constexpr qsizetype partSize = 64 * 1024;
    for (qsizetype at = 0; at < key.size(); at += partSize) {
        decoded += QString(decoder.decode(key.sliced(at, qMin(partSize, key.size() - at))));
        qsizetype hashed = 0;
        for (; decoded.size() - hashed >= blockLength; hashed += blockLength)
            hash.add(QStringView(decoded).sliced(hashed, blockLength));
        decoded.remove(0, hashed);
    }
    if (!decoded.isEmpty())
        hash.add(decoded);
    if (length)
        *length = hash.length();
    return hash.key();
}
