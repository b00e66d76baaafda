#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

// Reads one line of text with the LSTM network of a tesseract language model ("eng.traineddata"), run here rather
// than inside the engine. The engine spends most of a page's time on bookkeeping around its network for each step
// along a line; this runs the same integer network (the same weights, the same 8-bit values between its layers)
// directly, and takes each step's most likely character rather than searching with the dictionary.
//
// Only the layer kinds of the usual "fast" models are run: a convolution with a tanh layer, max-pooling, an LSTM
// that sums up each column, LSTMs along the line in either direction and a softmax output, each character one
// output class. A model of any other build is refused, and its lines are left to the engine.
class TextLineNetwork
{
public:
    // Why a model's lines are left to the engine.
    enum class Refusal {
        None,
        DamagedModel, // the file does not read whole (see isWholeModel())
        OtherProcessor, // no vector code of ours for this architecture
        NoVectorUnits, // an x86-64 processor without AVX2 and FMA
        UnknownModel, // not one of the model files this has been checked against
    };

    // Whether a model file's contents read whole as the engine reads the parts it loads for its LSTM recogniser
    // (the table of contents, the network, its character set and recoder, the dictionary's word lists), every count
    // within the file and every layer's sizes agreeing with its neighbours'. The engine asserts, and ends the
    // process, on a file that does not; a floating-point model reads whole as well as an integer one.
    static bool isWholeModel(const QByteArray &model);

    // The network of a model file's contents; none when they are not a whole model, this processor has no vector
    // code for it, or it is not one of the models this has been checked against (`refusal` says which).
    static std::unique_ptr<TextLineNetwork> fromModel(const QByteArray &model, Refusal *refusal = nullptr);
    ~TextLineNetwork();

    // The pixel height every line is scaled to before it is read.
    int inputHeight() const;

    // The text of one line: an 8-bit grey image of dark glyphs on a light background, some blank space around
    // them. Runs of spaces come out as one space, none at the ends.
    QString readLine(const QImage &line);

private:
    struct Network;
    explicit TextLineNetwork(std::unique_ptr<Network> network);
    std::unique_ptr<Network> m_network;
};
