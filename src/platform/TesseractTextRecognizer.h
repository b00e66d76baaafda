#pragma once

#include "TextRecognizer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// Text lines with tesseract (the English LSTM model, one engine initialised at the first picture with text and let
// go after a while without any, one core), QR codes with zxing. The model file is read and judged before the engine
// is given it, so that a damaged one turns text recognition off rather than the engine's assertion ending the
// program: a model the line network was checked against is read whole here (TextLineNetwork::isWholeModel()); any
// other is tried once by the engine in a short-lived process of its own (the program started again with
// modelCheckArgument), and the verdict is remembered by the file's fingerprint. Images above 16 megapixels are scaled
// down first; transparent parts count as white. Only the regions with text-like structure are read (light text on dark
// turned dark on light first), so an image without any, such as a photo, costs only the look for it. The lines of each
// region are found here, each on the background of its own place; a line that stands on a plain background of its own
// (a page, a panel, a terminal, a band of a gradient) is read alone by the model's network run here (TextLineNetwork),
// or by the engine where that cannot run (TextLineRouting). The rest (text on a picture, across an edge or a change of
// background, a block the structure cannot divide into lines) goes through the engine's own layout analysis in small
// parts; only what looks like a picture by its content is left unread, and what is read from an icon, a bullet or a
// sliver of a frame is left out (TextLineRouting::isNoise()). Where far less was read than the lines found
// promise, the engine reads the whole picture, and the reading with more text is kept. The lines come in the order of
// reading, each by its own place (TextReadingOrder).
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

    // The argument that starts the program as the check of a model file: the program then only runs
    // checkModel() on the path that follows.
    static constexpr const char *modelCheckArgument = "--check-recognition-model";
    // The check of a model file, in a process of its own: loads it with the engine and reads a small picture with it,
    // writes the file's fingerprint on the standard output and answers 0 when all went well, 1 when the engine did
    // not load the model, 2 when it could not read the picture, 3 when the file or the engine could not be read. A
    // model that makes the engine fail its assertions ends the process.
    static int checkModel(const QString &path);

    // `modelCheckProgram`: the program that checks models (the running one when empty); `modelVerdictsFile`: where
    // the verdicts are remembered (in the program's settings folder when empty).
    explicit TesseractTextRecognizer(QObject *parent = nullptr, LineReader lineReader = LineReader::NetworkWhereItRuns,
        std::chrono::milliseconds engineIdleTime = defaultEngineIdleTime, QString modelCheckProgram = {},
        QString modelVerdictsFile = {});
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
    // Why the engine may not be given the model read from `path`, by the verdict remembered for its fingerprint or by
    // a check in a process of its own; nothing when the engine reads it.
    std::optional<QString> engineRefusal(const QByteArray &model, const QString &path);
    // Takes the engine's mutex.
    void releaseIdleEngine();

    mutable QMutex m_engineMutex;
    std::unique_ptr<Engine> m_engine;
    // Since the end of the last recognition (under the engine's mutex).
    QElapsedTimer m_lastUse;
    const std::chrono::milliseconds m_engineIdleTime;
    const QString m_modelCheckProgram;
    const QString m_modelVerdictsFile;
    // The verdicts of the checks of this run, by model and engine version (the refusal; none for a readable model),
    // under the engine's mutex: the engine is loaded again after a rest, and a verdicts file that cannot be used does
    // not keep them.
    QHash<QByteArray, std::optional<QString>> m_verdictsOfThisRun;
    QTimer m_trimTimer;
    QTimer m_idleTimer;
    // Gives memory back and lets the engine go off the window's thread.
    QThreadPool m_releaseWorker;
};
