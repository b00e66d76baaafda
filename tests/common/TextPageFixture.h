#pragma once

// A 1920x1080 picture full of text, as a screenshot of a long document or a terminal gives: lines of ordinary
// English prose in an interface font, dark on a light gradient, one under the other. The words are drawn from a
// fixed seed, so every run paints the same picture; the lines are listed so that a benchmark can count how many of
// their words recognition found.

#include "ScreenshotFixture.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace TextPageFixture {

// 55 lines fill the picture from top to bottom.
constexpr int fullPageLineCount = 55;

// `count` lines of about twenty words each, sentences of a few words to twenty, the same for every call.
inline QStringList lines(int count)
{
    static const QStringList vocabulary = QStringLiteral(
        "the report shows that most of our stores sold more than last year while costs grew less quickly "
        "because transport became cheaper and the new warehouse opened early in spring please send comments "
        "about staffing before Friday so hiring can start meeting notes include budget review delivery "
        "schedule summer campaign action items are listed under planning contact finance team with questions "
        "about figures customer service answered every call within minutes during busy weeks online orders "
        "doubled since March when we changed suppliers several products arrived late which caused complaints "
        "from customers in northern regions management decided to open two further shops next autumn office "
        "moves to larger rooms near station parking remains free for staff training sessions start on Monday "
        "morning at nine everyone should bring laptops passwords must change every quarter security updates "
        "install automatically overnight backup copies stay safe in another building printer on second floor "
        "needs paper")
                                              .split(QLatin1Char(' '));
    QRandomGenerator random(20240614);
    QStringList list;
    int sentenceLeft = 0;
    for (int line = 0; line < count; ++line) {
        QStringList words;
        const int wordCount = 18 + random.bounded(5);
        for (int i = 0; i < wordCount; ++i) {
            QString word = vocabulary.at(random.bounded(qsizetype(vocabulary.size())));
            if (sentenceLeft == 0) {
                word[0] = word.at(0).toUpper();
                sentenceLeft = 4 + random.bounded(16);
            }
            if (--sentenceLeft == 0)
                word += random.bounded(4) == 0 ? QStringLiteral(",") : QStringLiteral(".");
            words.append(word);
        }
        list.append(words.join(QLatin1Char(' ')));
    }
    return list;
}

// The picture of `count` lines, from the top, each `spacing` pixels below the one before, in a 15-pixel face of
// `family`.
inline QImage image(
    int count, const QString &family = QStringLiteral("DejaVu Sans"), QSize size = {1920, 1080}, int spacing = 19)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(250, 250, 252));
    gradient.setColorAt(0.5, QColor(214, 226, 240));
    gradient.setColorAt(1, QColor(186, 200, 222));
    painter.fillRect(image.rect(), gradient);
    QFont font(family);
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(28, 28, 34));
    int baseline = 24;
    for (const QString &line : lines(count)) {
        painter.drawText(24, baseline, line);
        baseline += spacing;
    }
    painter.end();
    return image;
}

// The share of the words of `count` lines that are among the words of `recognised`, each found word counted as
// often as it was read, at most. Without regard to case, `recognised` may be a search text.
// A long document copied whole: 520 lines on a page 1500 pixels wide and 11,600 high, more than the recogniser
// reads unscaled.
constexpr int tallPageLineCount = 520;

inline QImage tallPage()
{
    return image(tallPageLineCount, QStringLiteral("DejaVu Sans"), QSize(1500, 11600), 22);
}

inline double wordRecall(int count, const QString &recognised, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive)
{
    const auto key
        = [sensitivity](const QString &word) { return sensitivity == Qt::CaseSensitive ? word : word.toCaseFolded(); };
    QHash<QString, int> read;
    for (const QString &word : ScreenshotFixture::wordsOf(recognised))
        ++read[key(word)];
    qsizetype total = 0;
    qsizetype found = 0;
    for (const QString &line : lines(count)) {
        for (const QString &word : ScreenshotFixture::wordsOf(line)) {
            ++total;
            int &left = read[key(word)];
            if (left > 0) {
                --left;
                ++found;
            }
        }
    }
    return total > 0 ? double(found) / double(total) : 1.0;
}

inline qsizetype wordCount(int count)
{
    qsizetype total = 0;
    for (const QString &line : lines(count))
        total += ScreenshotFixture::wordsOf(line).size();
    return total;
}

} // namespace TextPageFixture
