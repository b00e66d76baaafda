#pragma once

#include "TextRecognizer.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <memory>

// Text lines with tesseract (the English LSTM model, one engine initialised at the first picture with text and let
// go after a while without any, one core), QR codes with zxing. The model file is read whole and checked before the
// engine is given it; one that does not read whole turns text recognition off rather than the engine's assertion
// ending the program. Images above 16 megapixels are scaled down first; transparent parts count as white. Only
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
    // How long the engine and its model stay loaded after the last picture.
    static constexpr std::chrono::milliseconds defaultEngineIdleTime = std::chrono::seconds(60);
    // How long after a picture what its recognition freed goes back to the system.
    static constexpr std::chrono::milliseconds trimDelay = std::chrono::seconds(1);

    explicit TesseractTextRecognizer(QObject *parent = nullptr, LineReader lineReader = LineReader::NetworkWhereItRuns,
        std::chrono::milliseconds engineIdleTime = defaultEngineIdleTime);
    ~TesseractTextRecognizer() override;

    // Whether the engine has been loaded (or its loading tried): the first image with text-like structure loads it,
    // and it goes again after the idle time without pictures.
    bool hasLoadedEngine() const;

protected:
    // The 8-bit grey image both parts read.
    Expected<QImage, QString> preparedImage(const QImage &image) override;
    Expected<QStringList, QString> recognizeTextLines(const QImage &image) override;
    Expected<QStringList, QString> readQRCodes(const QImage &image) override;

private:
    struct Engine;
    const LineReader m_lineReader;
    // With the engine's mutex held.
    void startEngine();
    // Takes the engine's mutex.
    void releaseIdleEngine();

    mutable QMutex m_engineMutex;
    std::unique_ptr<Engine> m_engine;
    // Since the end of the last recognition (under the engine's mutex).
    QElapsedTimer m_lastUse;
    const std::chrono::milliseconds m_engineIdleTime;
    QTimer m_trimTimer;
    QTimer m_idleTimer;
    // Gives memory back and lets the engine go off the window's thread.
    QThreadPool m_releaseWorker;
};
