#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

// Reads one line of text with the LSTM network of a tesseract language model ("eng.traineddata"), run here rather
// than inside the engine. The engine spends most of a page's time on bookkeeping around its network for each step
// along a line; this runs the same integer network (the same weights, the same 8-bit values between its layers)
// directly, and takes each step's most likely character rather than searching with the dictionary; where the network
// ranks a space second between two words that the image shows apart, the space is kept.
//
// Why this exists rather than the engine's own modes for single lines, measured in one thread on the 1920x1080 pages
// of 8 and 55 lines of tests/common/TextPageFixture.h (lines of about 1,850 pixels):
//
//   | lines read by                                   | 8 lines | 55 lines | a line of the 55 | words found |
//   |-------------------------------------------------|---------|----------|------------------|-------------|
//   | the engine, raw-line mode (PSM_RAW_LINE)        | 0.25 s  | 1.59 s   | about 29 ms      | 98.9 %      |
//   | the engine, each found line in single-line mode | 0.30 s  | 1.91 s   | about 35 ms      | all         |
//   | this network, each found line                   | 0.117 s | 0.545 s  | about 10 ms      | all         |
//
// On the whole program the 55-line page went from 1.96-2.21 s of processor time to 0.58-0.63 s, and the 8 lines from
// 0.32-0.37 s to 0.13 s (with the engine's own page layout, before lines were found here: 2.44 s and 0.45 s). In the
// engine's modes about 85 % of the time is its network and the plumbing around each step (NetworkIO, StrideMap), of
// which its 8-bit matrix products are only an eighth: no mode or variable of the engine comes near, and the raw-line
// mode also loses words. On 261 line images from 220 pictures nobody here drew, this and the engine with its
// dictionary each read 153 lines exactly (character errors 3.58 % against 3.59 %), at 1.52 against 5.34 ms of
// processor time a word.
//
// Only the layer kinds of the usual "fast" models are run: a convolution with a tanh layer, max-pooling, an LSTM
// that sums up each column, LSTMs along the line in either direction and a softmax output, each character one
// output class. It runs only on the model files it has been checked against (their version and a hash of the parts
// it reads), on x86-64 processors with AVX2 (TextLineKernels); everywhere else the engine reads the lines.
class TextLineNetwork
{
public:
    // Why a model's lines are left to the engine.
    enum class Refusal {
        None,
        DamagedModel, // a checked model whose file does not read whole (see isWholeModel())
        OtherProcessor, // no vector code of ours for this architecture
        NoVectorUnits, // an x86-64 processor without AVX2 and FMA
        UnknownModel, // not one of the model files this has been checked against
    };

    // Whether a model file's contents read whole as the engine reads the parts it loads for its LSTM recogniser
    // (the table of contents, the network, its character set and recoder, the dictionary's word lists), every count
    // within the file and every layer's sizes agreeing with its neighbours'. The engine asserts, and ends the
    // process, on a file that does not; a floating-point model reads whole as well as an integer one. This knows the
    // layer kinds and fields of the models of its day: it judges only the models this has been checked against
    // (isCheckedModel()). `refusedCheck` names the part that does not read whole.
    static bool isWholeModel(const QByteArray &model, QString *refusedCheck = nullptr);

    // Whether the model is one of those the network has been checked against (by its version and a hash of the
    // parts the network reads), whole or not in its other parts.
    static bool isCheckedModel(const QByteArray &model);

    // The network of a model file's contents; none when it is not one of the models this has been checked against,
    // does not read whole, or this processor has no vector code for it (`refusal` says which).
    static std::unique_ptr<TextLineNetwork> fromModel(const QByteArray &model, Refusal *refusal = nullptr);
    ~TextLineNetwork();

    // The text of one line: an 8-bit grey image of dark glyphs on a light background, some blank space around
    // them. Runs of spaces come out as one space, none at the ends. `certainty`, where given, is how likely the
    // network found the least likely of the characters it read (0 for none read).
    QString readLine(const QImage &line, float *certainty = nullptr);

private:
    struct Network;
    explicit TextLineNetwork(std::unique_ptr<Network> network);
    std::unique_ptr<Network> m_network;
};
