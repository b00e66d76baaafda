#pragma once

// A 1920x1080 screenshot of a window as a desktop shows one: a wallpaper graded from dark to mid blue, a light panel
// with a blue title band and a 36-pixel white label, lines of text on the panel up to 160 characters long, a
// photo-like fractal picture on the panel beside the text, and the last lines of text running below the panel onto
// the wallpaper. The words are drawn from a fixed seed; the lines that show are listed so that a test or a benchmark
// can count how many of their words recognition found.

#include "ScreenshotFixture.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

namespace PanelScreenshotFixture {

inline const QRect &panel()
{
    static const QRect rect(80, 60, 1760, 960);
    return rect;
}

inline const QRect &photoArea()
{
    static const QRect rect(1250, 500, 520, 420);
    return rect;
}

inline QString label()
{
    return QStringLiteral("Quarterly Report");
}

constexpr int lineCount = 55;
constexpr int firstBaseline = 140;
constexpr int lineSpacing = 19;

inline QFont textFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    return font;
}

// The lines of text that show, top to bottom: up to 160 characters, shorter beside the photo.
inline QStringList lines()
{
    static const QStringList vocabulary = QStringLiteral(
        "the report shows that most of our stores sold more than last year while costs grew less quickly "
        "because transport became cheaper and the new warehouse opened early in spring please send comments "
        "about staffing before Friday so hiring can start meeting notes include budget review delivery "
        "schedule summer campaign action items are listed under planning contact finance team with questions "
        "about figures customer service answered every call within minutes during busy weeks online orders "
        "doubled since March when we changed suppliers several products arrived late")
                                              .split(QLatin1Char(' '));
    const QFontMetrics metrics(textFont());
    QRandomGenerator random(20241214);
    QStringList list;
    for (int i = 0; i < lineCount; ++i) {
        const int baseline = firstBaseline + i * lineSpacing;
        if (baseline + metrics.descent() >= 1080)
            break;
        const bool besidePhoto
            = baseline + metrics.descent() >= photoArea().top() && baseline - metrics.ascent() <= photoArea().bottom();
        const int widest = besidePhoto ? photoArea().left() - 40 - 100 : 1700;
        const int length = 60 + random.bounded(101);
        QString line;
        while (true) {
            QString word = vocabulary.at(random.bounded(qsizetype(vocabulary.size())));
            if (line.isEmpty())
                word[0] = word.at(0).toUpper();
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (longer.size() > length || metrics.horizontalAdvance(longer) > widest)
                break;
            line = longer;
        }
        list.append(line);
    }
    return list;
}

// A photo-like picture: a fractal of value noise in sky and earth colours, fine detail on coarse shapes.
inline QImage fractal(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<double> sum(std::size_t(size.width()) * size.height(), 0.0);
    double amplitude = 1.0;
    for (int cell = 128; cell >= 2; cell /= 2) {
        const int columns = size.width() / cell + 2;
        const int rows = size.height() / cell + 2;
        std::vector<double> grid(std::size_t(columns) * rows);
        for (double &value : grid)
            value = random.generateDouble();
        for (int y = 0; y < size.height(); ++y) {
            const double fy = double(y) / cell;
            const int gy = int(fy);
            const double ty = fy - gy;
            for (int x = 0; x < size.width(); ++x) {
                const double fx = double(x) / cell;
                const int gx = int(fx);
                const double tx = fx - gx;
                const auto at = [&](int c, int r) { return grid[std::size_t(r) * columns + c]; };
                const double top = at(gx, gy) * (1 - tx) + at(gx + 1, gy) * tx;
                const double bottom = at(gx, gy + 1) * (1 - tx) + at(gx + 1, gy + 1) * tx;
                sum[std::size_t(y) * size.width() + x] += amplitude * (top * (1 - ty) + bottom * ty);
            }
        }
        amplitude *= 0.55;
    }
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double value = std::clamp(sum[std::size_t(y) * size.width() + x] / 2.2, 0.0, 1.0);
            const double height = value + double(y) / size.height() * 0.4 - 0.2;
            if (height < 0.45)
                line[x] = qRgb(int(40 + 120 * height), int(90 + 150 * height), int(200 - 60 * height));
            else if (height < 0.6)
                line[x] = qRgb(int(200 * height), int(180 * height), int(120 * height));
            else
                line[x] = qRgb(int(60 * height), int(140 * height), int(50 * height));
        }
    }
    return image;
}

inline QImage image()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wallpaper(0, 0, 0, 1080);
    wallpaper.setColorAt(0, QColor(0x1d, 0x2b, 0x3a));
    wallpaper.setColorAt(1, QColor(0x6f, 0x8f, 0xb0));
    painter.fillRect(image.rect(), wallpaper);
    painter.fillRect(panel(), QColor(0xf4, 0xf4, 0xf4));
    const QRect title(panel().left(), panel().top(), panel().width(), 110 - panel().top());
    painter.fillRect(title, QColor(0x2f, 0x5f, 0x9a));
    QFont large(QStringLiteral("DejaVu Sans"));
    large.setPixelSize(36);
    painter.setFont(large);
    painter.setPen(Qt::white);
    painter.drawText(title.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label());
    painter.drawImage(photoArea().topLeft(), fractal(photoArea().size(), 5));
    painter.setFont(textFont());
    painter.setPen(Qt::black);
    const QStringList shown = lines();
    for (qsizetype i = 0; i < shown.size(); ++i)
        painter.drawText(100, firstBaseline + int(i) * lineSpacing, shown.at(i));
    painter.end();
    return image;
}

// The words of the lines, and of the label.
inline QStringList words()
{
    QStringList list = ScreenshotFixture::wordsOf(label());
    for (const QString &line : lines())
        list += ScreenshotFixture::wordsOf(line);
    return list;
}

// The share of the words that are among the words of `recognised`, each found word counted as often as it was read,
// at most. Without regard to case, `recognised` may be a search text.
inline double wordRecall(const QString &recognised, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive)
{
    const auto key
        = [sensitivity](const QString &word) { return sensitivity == Qt::CaseSensitive ? word : word.toCaseFolded(); };
    QHash<QString, int> read;
    for (const QString &word : ScreenshotFixture::wordsOf(recognised))
        ++read[key(word)];
    const QStringList expected = words();
    qsizetype found = 0;
    for (const QString &word : expected) {
        int &left = read[key(word)];
        if (left > 0) {
            --left;
            ++found;
        }
    }
    return expected.isEmpty() ? 1.0 : double(found) / double(expected.size());
}

} // namespace PanelScreenshotFixture
