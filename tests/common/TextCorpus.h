#pragma once

// The screenshots of real programs in tests/fixtures/text-corpus (made by scripts/make-text-corpus), the words visible
// in each, and the engine reading a whole picture as `tesseract picture.png - -l eng` does: one engine, the English
// model, the default page segmentation, the picture as the file holds it. The program that includes this links
// tesseract and leptonica (tests/platform/CMakeLists.txt).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <memory>
#include <optional>

#include <ctime>

namespace TextCorpus {

struct Picture
{
    QString name;
    QString path;
    // The words visible in it (words()).
    QStringList truth;
};

inline QString folder()
{
    return QStringLiteral(VARNISTO_TEXT_CORPUS_FOLDER);
}

// The words of a text as they are compared: split at white space, the signs around each stripped (those inside
// kept, as in an address or a time), in lower case.
inline QStringList words(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression around(QStringLiteral("^[^\\p{L}\\p{N}]+|[^\\p{L}\\p{N}]+$"));
    QStringList list;
    for (QString word : text.split(space, Qt::SkipEmptyParts)) {
        word.remove(around);
        if (!word.isEmpty())
            list.append(word.toLower());
    }
    return list;
}

// The truth's words that a reading did not find, in the truth's order (each word of the reading counted once).
inline QStringList missedWords(const QStringList &truth, const QString &read)
{
    QHash<QString, int> left;
    for (const QString &word : words(read))
        ++left[word];
    QStringList missed;
    for (const QString &word : truth) {
        auto it = left.find(word);
        if (it != left.end() && it.value() > 0)
            --it.value();
        else
            missed.append(word);
    }
    return missed;
}

// How many of the truth's words a reading found, each word of the reading counted once.
inline qsizetype foundWords(const QStringList &truth, const QString &read)
{
    return truth.size() - missedWords(truth, read).size();
}

// Every picture of the corpus with its truth, by name.
inline QList<Picture> pictures()
{
    QList<Picture> list;
    const QDir dir(folder());
    for (const QString &png : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        Picture picture;
        picture.name = png.chopped(4);
        picture.path = dir.filePath(png);
        QFile truth(dir.filePath(picture.name + QStringLiteral(".txt")));
        if (truth.open(QIODevice::ReadOnly | QIODevice::Text))
            picture.truth = words(QString::fromUtf8(truth.readAll()));
        list.append(picture);
    }
    return list;
}

inline double threadCpuSeconds()
{
    timespec time {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// The engine reading whole pictures.
class WholePictureEngine
{
public:
    // The models' folder: the engine's own unless TESSDATA_PREFIX names another.
    explicit WholePictureEngine(const QString &modelFolder)
    {
        m_started = m_api.Init(modelFolder.toLocal8Bit().constData(), "eng") == 0;
        m_api.SetVariable("debug_file", "/dev/null");
    }
    ~WholePictureEngine() { m_api.End(); }

    bool started() const { return m_started; }

    // The text of the picture in the file, and the processor time the reading took on this thread (the file's
    // decoding not counted); nothing when the file cannot be read.
    std::optional<std::pair<QString, double>> read(const QString &path)
    {
        Pix *pix = pixRead(path.toLocal8Bit().constData());
        if (!pix)
            return std::nullopt;
        const double started = threadCpuSeconds();
        m_api.SetPageSegMode(tesseract::PSM_AUTO);
        m_api.SetImage(pix);
        QString text;
        if (m_api.Recognize(nullptr) == 0) {
            const std::unique_ptr<char[]> utf8(m_api.GetUTF8Text());
            text = utf8 ? QString::fromUtf8(utf8.get()) : QString();
        }
        const double cpu = threadCpuSeconds() - started;
        m_api.Clear();
        pixDestroy(&pix);
        return std::pair {text, cpu};
    }

private:
    tesseract::TessBaseAPI m_api;
    bool m_started = false;
};

} // namespace TextCorpus
