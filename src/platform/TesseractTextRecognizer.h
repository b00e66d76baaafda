#pragma once

#include "TextRecognizer.h"

#include <QMutex>

#include <memory>

// Text lines with tesseract (the English LSTM model, one engine kept initialised from its first use, one core),
// QR codes with zxing. Images above 16 megapixels are scaled down first; transparent parts count as white. Only
// the regions with text-like structure are read (light text on dark turned dark on light first), so an image
// without any, such as a photo, costs only the look for it. The lines of each region are found here, each on the
// background of its own place; a line that stands on a plain background of its own (a page, a panel, a terminal, a
// band of a gradient) is read alone by the model's network run here (TextLineNetwork), or by the engine where that
// cannot run. The rest (text on a picture, beside an edge or a button's frame, across a change of background) goes
// through the engine's own layout analysis in small parts.
class TesseractTextRecognizer final : public TextRecognizer
{
    Q_OBJECT

public:
    static constexpr qint64 maximumPixelCount = 16'000'000;

    // What reads the lines found on a plain background: the model's network where it runs, or the engine alone, as
    // where it does not (a measure of one against the other).
    enum class LineReader { NetworkWhereItRuns, Engine };

    explicit TesseractTextRecognizer(QObject *parent = nullptr, LineReader lineReader = LineReader::NetworkWhereItRuns);
    ~TesseractTextRecognizer() override;

    // Whether the engine has been loaded (or its loading tried): the first image with text-like structure loads it.
    bool hasLoadedEngine() const;

protected:
    // The 8-bit grey image both parts read.
    Expected<QImage, QString> preparedImage(const QImage &image) override;
    Expected<QStringList, QString> recognizeTextLines(const QImage &image) override;
    Expected<QStringList, QString> readQRCodes(const QImage &image) override;

private:
    struct Engine;
    const LineReader m_lineReader;
    mutable QMutex m_engineMutex;
    std::unique_ptr<Engine> m_engine;
};
