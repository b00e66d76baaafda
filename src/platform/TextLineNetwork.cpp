#include "TextLineNetwork.h"

#include "TextLineKernels.h"

#include <QList>
#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#if !defined(VARNISTO_LINE_NETWORK_KERNELS)
// No vector code of ours for this processor: fromModel() makes no network, and none of these is called.
namespace TextLineKernels {
Level available()
{
    return Level::None;
}
void sumRowsAvx2(const Rows &, const int8_t *, int32_t *) { }
void sumRowsVnni(const Rows &, const int8_t *, int32_t *) { }
void lstmCellsAvx2(const int32_t *, const float *, int, float *, int8_t *) { }
void tanhQuantizedAvx2(const float *, int, int8_t *) { }
void convolutionSumsAvx2(const float *, int, int, const int8_t *, float *) { }
} // namespace TextLineKernels
#endif

namespace TextLineKernels {
void interleave(const Rows &rows, int8_t *interleaved, int32_t *shiftedSums)
{
    const int stride = rows.stride;
    for (int r = 0; r < rows.paddedRows; ++r) {
        const int8_t *line = rows.weights + qsizetype(r) * stride;
        int32_t sum = 0;
        for (int i = 0; i < stride; ++i) {
            sum += line[i];
            interleaved[qsizetype(r / 16) * 16 * stride + qsizetype(i / 4) * 64 + (r % 16) * 4 + i % 4] = line[i];
        }
        shiftedSums[r] = 128 * sum;
    }
}
} // namespace TextLineKernels

namespace {

// What the model file holds, in the engine's own serialisation: little-endian integers, strings and arrays behind
// a 32-bit length.
class ModelReader
{
public:
    explicit ModelReader(const char *data, qsizetype size) : m_data(data), m_size(size) { }

    template<typename T> bool read(T &value)
    {
        if (m_size - m_position < qsizetype(sizeof(T)))
            return false;
        // Little-endian whatever the processor: the files are the same on every architecture.
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, m_data + m_position, sizeof(T));
        if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            std::reverse(std::begin(bytes), std::end(bytes));
        std::memcpy(&value, bytes, sizeof(T));
        m_position += sizeof(T);
        return true;
    }
    bool readString(QByteArray &text)
    {
        quint32 length = 0;
        if (!read(length) || m_size - m_position < qsizetype(length))
            return false;
        text = QByteArray(m_data + m_position, qsizetype(length));
        m_position += length;
        return true;
    }
    bool skip(qsizetype bytes)
    {
        if (bytes < 0 || m_size - m_position < bytes)
            return false;
        m_position += bytes;
        return true;
    }
    const char *current() const { return m_data + m_position; }
    qsizetype left() const { return m_size - m_position; }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_position = 0;
};

// The parts of a model file this reads or checks, by their number in the file's table of contents.
enum Part {
    NetworkPart = 17,
    PunctuationDawgPart = 18,
    WordDawgPart = 19,
    NumberDawgPart = 20,
    CharacterSetPart = 21,
    RecoderPart = 22,
    VersionPart = 23
};

// Where each part of a model file lies: its start and length, nothing for a part the file lacks.
using ModelParts = std::vector<std::optional<std::pair<qint64, qint64>>>;

// The table of contents: the number of parts, then each one's offset (-1 for a part the file lacks). The engine
// reads the parts one after another behind the table, each up to the next present one, so they must follow it in
// order without a gap.
std::optional<ModelParts> modelParts(const QByteArray &model)
{
    ModelReader contents(model.constData(), model.size());
    quint32 count = 0;
    if (!contents.read(count) || count <= VersionPart || count > 1000)
        return std::nullopt;
    std::vector<qint64> offsets(count);
    for (qint64 &offset : offsets) {
        if (!contents.read(offset) || offset < -1)
            return std::nullopt;
    }
    ModelParts parts(count);
    qint64 position = 4 + 8 * qint64(count);
    for (quint32 i = 0; i < count; ++i) {
        if (offsets[i] < 0)
            continue;
        if (offsets[i] != position)
            return std::nullopt;
        qint64 end = model.size();
        for (quint32 next = i + 1; next < count; ++next) {
            if (offsets[next] >= 0) {
                end = offsets[next];
                break;
            }
        }
        if (end < position || end > model.size())
            return std::nullopt;
        parts[i] = std::pair {position, end - position};
        position = end;
    }
    return parts;
}

ModelReader partReader(const QByteArray &model, const std::pair<qint64, qint64> &part)
{
    return ModelReader(model.constData() + part.first, part.second);
}

// The layer kinds by the numbers the model file gives them, or by their names where the number is 0.
enum LayerType : qint8 {
    InvalidType = 0,
    InputType = 1,
    ConvolveType = 2,
    MaxpoolType = 3,
    ParallelType = 4,
    LastParallelType = 8,
    SeriesType = 9,
    ReconfigType = 10,
    ReversedType = 11,
    LastReversedType = 13,
    LstmType = 14,
    SummaryLstmType = 15,
    FirstFullyConnectedType = 16,
    LastFullyConnectedType = 23,
    LstmSoftmaxType = 24,
    LstmEncodedSoftmaxType = 25,
    TypeCount = 27
};
const char *const layerTypeNames[TypeCount] = {"Invalid", "Input", "Convolve", "Maxpool", "Parallel", "Replicated",
    "ParBidiLSTM", "DepParUDLSTM", "Par2dLSTM", "Series", "Reconfig", "RTLReversed", "TTBReversed", "XYTranspose",
    "LSTM", "SummLSTM", "Logistic", "LinLogistic", "LinTanh", "Tanh", "Relu", "Linear", "Softmax", "SoftmaxNoCTC",
    "LSTMSoftmax", "LSTMBinarySoftmax", "TensorFlow"};

// An array of the engine's serialisation: its two sizes, its empty value, then its values; each size at most what
// the engine accepts, and all of it within the bytes left.
std::optional<std::pair<qint32, qint32>> checkArray(ModelReader &reader, int elementSize)
{
    qint32 rows = 0;
    qint32 columns = 0;
    if (!reader.read(rows) || !reader.read(columns) || rows <= 0 || columns <= 0 || rows > 65535 || columns > 65535)
        return std::nullopt;
    if (!reader.skip(elementSize) || !reader.skip(qsizetype(rows) * columns * elementSize))
        return std::nullopt;
    return std::pair {rows, columns};
}

// A weight matrix as the engine reads it, in whole numbers or floating point, with what training adds to it;
// answers its rows (outputs) and columns (inputs and the bias).
std::optional<std::pair<qint32, qint32>> checkWeights(ModelReader &reader, bool training)
{
    constexpr quint8 integerFlag = 1;
    constexpr quint8 adamFlag = 4;
    constexpr quint8 doubleFlag = 128;
    quint8 mode = 0;
    if (!reader.read(mode))
        return std::nullopt;
    const bool integer = mode & integerFlag;
    const bool doubles = mode & doubleFlag;
    const auto shape = checkArray(reader, integer ? 1 : doubles ? 8 : 4);
    if (!shape)
        return std::nullopt;
    const auto sameShape = [&](int elementSize) { return checkArray(reader, elementSize) == shape; };
    if (integer) {
        quint32 scaleCount = 0;
        if (!reader.read(scaleCount) || scaleCount != quint32(shape->first)
            || !reader.skip(qsizetype(scaleCount) * (doubles ? 8 : 4)))
            return std::nullopt;
    }
    if (training) {
        // The changes of the last training steps: newer files keep them for floating-point weights alone.
        const bool kept = doubles ? integer || (sameShape(8) && (!(mode & adamFlag) || sameShape(8)))
                                  : sameShape(4) && sameShape(4);
        if (!kept)
            return std::nullopt;
    }
    return shape;
}

struct LayerCheck
{
    qint8 type = InvalidType;
    qint32 inputs = 0;
    qint32 outputs = 0;
};

// A layer of the network part and the layers inside it, read as the engine reads them, with each count checked
// against the bytes left and each layer's sizes against its neighbours' where the engine asserts that they agree.
std::optional<LayerCheck> checkLayer(ModelReader &reader, int depth)
{
    constexpr qint32 layerRatesFlag = 64;
    if (depth > 8)
        return std::nullopt;
    LayerCheck layer;
    if (!reader.read(layer.type))
        return std::nullopt;
    if (layer.type == InvalidType) {
        QByteArray name;
        if (!reader.readString(name))
            return std::nullopt;
        const auto named = std::find(std::begin(layerTypeNames), std::end(layerTypeNames), name);
        if (named == std::end(layerTypeNames))
            return std::nullopt;
        layer.type = qint8(named - std::begin(layerTypeNames));
    }
    qint8 training = 0;
    qint8 backpropagates = 0;
    qint32 flags = 0;
    qint32 weightCount = 0;
    QByteArray name;
    if (!reader.read(training) || !reader.read(backpropagates) || !reader.read(flags) || !reader.read(layer.inputs)
        || !reader.read(layer.outputs) || !reader.read(weightCount) || !reader.readString(name))
        return std::nullopt;
    if (layer.inputs < 0 || layer.outputs < 0 || layer.inputs > 65535 || layer.outputs > 65535)
        return std::nullopt;
    const bool isTraining = training == 1;
    const auto scales = [&](qint32 &x, qint32 &y, int least) {
        return reader.read(x) && reader.read(y) && x >= least && y >= least && x <= 16 && y <= 16;
    };
    switch (layer.type) {
    case InputType:
        return reader.skip(5 * sizeof(qint32)) ? std::optional(layer) : std::nullopt;
    case ConvolveType: {
        qint32 halfX = 0;
        qint32 halfY = 0;
        if (!scales(halfX, halfY, 0))
            return std::nullopt;
        layer.outputs = layer.inputs * (2 * halfX + 1) * (2 * halfY + 1);
        return layer;
    }
    case MaxpoolType:
    case ReconfigType: {
        qint32 x = 0;
        qint32 y = 0;
        if (!scales(x, y, 1))
            return std::nullopt;
        // Pooling keeps the depth; a reconfiguration stacks each block of pixels into one.
        layer.outputs = layer.type == MaxpoolType ? layer.inputs : layer.inputs * x * y;
        return layer;
    }
    case LstmType:
    case SummaryLstmType:
    case LstmSoftmaxType:
    case LstmEncodedSoftmaxType: {
        qint32 allInputs = 0;
        if (!reader.read(allInputs) || allInputs <= 0 || allInputs > 65535)
            return std::nullopt;
        qint32 softmaxInputs = 0;
        if (layer.type == LstmSoftmaxType)
            softmaxInputs = layer.outputs;
        else if (layer.type == LstmEncodedSoftmaxType)
            softmaxInputs = qint32(std::ceil(std::log2(std::max(1, layer.outputs))));
        // The cell input's weights give the cell count, which every other gate shares; a two-dimensional LSTM has
        // a fifth gate.
        const auto cellInput = checkWeights(reader, isTraining);
        if (!cellInput || cellInput->second != allInputs + 1)
            return std::nullopt;
        const qint32 cells = cellInput->first;
        const bool twoDimensional = allInputs - softmaxInputs == layer.inputs + 2 * cells;
        if (!twoDimensional && allInputs - softmaxInputs != layer.inputs + cells)
            return std::nullopt;
        for (int gate = 0; gate < (twoDimensional ? 4 : 3); ++gate) {
            if (checkWeights(reader, isTraining) != cellInput)
                return std::nullopt;
        }
        if (layer.type == LstmType || layer.type == SummaryLstmType)
            return cells == layer.outputs ? std::optional(layer) : std::nullopt;
        const auto softmax = checkLayer(reader, depth + 1);
        if (!softmax || softmax->type < FirstFullyConnectedType || softmax->type > LastFullyConnectedType
            || softmax->inputs != cells || softmax->outputs != layer.outputs)
            return std::nullopt;
        return layer;
    }
    default:
        break;
    }
    if (layer.type >= FirstFullyConnectedType && layer.type <= LastFullyConnectedType) {
        const auto weights = checkWeights(reader, isTraining);
        if (!weights || weights->first != layer.outputs || weights->second != layer.inputs + 1)
            return std::nullopt;
        return layer;
    }
    const bool series = layer.type == SeriesType;
    const bool reversed = layer.type >= ReversedType && layer.type <= LastReversedType;
    if (!series && !reversed && !(layer.type >= ParallelType && layer.type <= LastParallelType))
        return std::nullopt;
    // Layers in a series each take what the one before gives; parallel ones all take the same inputs and give
    // their outputs side by side.
    quint32 count = 0;
    if (!reader.read(count) || count == 0 || count > 64 || (reversed && count != 1))
        return std::nullopt;
    for (quint32 i = 0; i < count; ++i) {
        const auto inner = checkLayer(reader, depth + 1);
        if (!inner)
            return std::nullopt;
        if (i == 0) {
            layer.inputs = inner->inputs;
            layer.outputs = inner->outputs;
        } else if (series) {
            if (inner->inputs != layer.outputs)
                return std::nullopt;
            layer.outputs = inner->outputs;
        } else {
            if (inner->inputs != layer.inputs || layer.outputs + inner->outputs > 65535)
                return std::nullopt;
            layer.outputs += inner->outputs;
        }
    }
    if (flags & layerRatesFlag) {
        quint32 rates = 0;
        if (!reader.read(rates) || !reader.skip(qsizetype(rates) * qsizetype(sizeof(float))))
            return std::nullopt;
    }
    return layer;
}

// A word list of the dictionary: a mark, the size of its character set and its edges, 8 bytes each.
bool checkDawg(ModelReader reader)
{
    constexpr qint16 dawgMark = 42;
    qint16 mark = 0;
    qint32 characterCount = 0;
    qint32 edgeCount = 0;
    return reader.read(mark) && mark == dawgMark && reader.read(characterCount) && characterCount > 0
        && reader.read(edgeCount) && edgeCount > 0 && reader.skip(qsizetype(edgeCount) * 8);
}

// 64-bit FNV-1a, continued from `hash`.
quint64 fnv1a(const char *data, qsizetype size, quint64 hash = 0xcbf29ce484222325ULL)
{
    for (qsizetype i = 0; i < size; ++i) {
        hash ^= quint8(data[i]);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The models the network has been checked against, by their version and a hash of every part it reads (the
// network, the character set and the recoder): it gives the engine's own results on them. Another model, even one
// of the same shape, may hold something this does not do, and is left to the engine; so is the judgement whether
// it is whole (TesseractTextRecognizer tries it with the engine in a process of its own). A model listed here is
// judged by isWholeModel() before the engine is given it, and its lines are read by this network.
//
// A row is added for a model (its version part, and the 64-bit FNV-1a hash of its network, character set and recoder
// parts in that order, as hasCheckedParts() makes it) only once, with TESSDATA_PREFIX naming a folder that holds that
// model as eng.traineddata, these pass on it:
// - platform_tests: TextLineNetwork.* (isWholeModel() reads it whole, the network reads the lines as drawn) and
//   TesseractTextRecognizer.TheLineNetworkReadsNoWorseThanTheEngine (its character errors against the engine's);
// - platform_TextCorpusTest (the corpus of real screenshots, read at least as well as the engine reads them);
// - x11_RecognitionModelTest (damaged copies of it still turn recognition off).
struct CheckedModel
{
    const char *version;
    quint64 hash;
};
constexpr CheckedModel checkedModels[] = {
    // Debian 12's tesseract-ocr-eng (1:4.1.0-2), the "fast" English model of 4,113,088 bytes.
    {"4.00.00alpha:eng:synth20170629", 0xa7835502e6fdcd5bULL},
};

bool hasCheckedParts(const QByteArray &model, const ModelParts &parts)
{
    const QByteArray version = parts[VersionPart]
        ? QByteArray(model.constData() + parts[VersionPart]->first, parts[VersionPart]->second)
        : QByteArray();
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const Part part : {NetworkPart, CharacterSetPart, RecoderPart}) {
        if (!parts[part])
            return false;
        hash = fnv1a(model.constData() + parts[part]->first, parts[part]->second, hash);
    }
    return std::any_of(std::begin(checkedModels), std::end(checkedModels),
        [&](const CheckedModel &checked) { return version == checked.version && hash == checked.hash; });
}

// Integer weights of a layer, a row for each output: the inputs' weights, then the bias (applied to an input fixed at
// 127), zeros after, each row a multiple of 32 bytes long and the rows a multiple of 16, as the vector code reads them.
struct WeightRows
{
    int rows = 0;
    int inputs = 0;
    int stride = 0;
    int paddedRows = 0;
    std::vector<int8_t> weights;
    // From an output's integer sum to its value.
    std::vector<float> scales;
    // For processors with 8-bit dot products (AVX-512 VNNI): the weights of 16 rows for 4 inputs at a time, and
    // each row's sum times 128, as those products take the inputs shifted into unsigned bytes.
    std::vector<int8_t> interleaved;
    std::vector<int32_t> shiftedSums;

    const int8_t *row(int r) const { return weights.data() + qsizetype(r) * stride; }
    void prepare();
};

constexpr int8_t biasInput = 127;

int roundedUp(int value, int step)
{
    return (value + step - 1) / step * step;
}

// One weight matrix of the engine's integer mode.
std::optional<WeightRows> readWeights(ModelReader &reader)
{
    constexpr quint8 integerFlag = 1;
    constexpr quint8 doubleScalesFlag = 128;
    quint8 mode = 0;
    qint32 rows = 0;
    qint32 columns = 0;
    qint8 empty = 0;
    if (!reader.read(mode) || !(mode & integerFlag) || !reader.read(rows) || !reader.read(columns)
        || !reader.read(empty))
        return std::nullopt;
    if (rows <= 0 || columns <= 1 || rows > 65535 || columns > 65535)
        return std::nullopt;
    const char *values = reader.current();
    if (!reader.skip(qsizetype(rows) * columns))
        return std::nullopt;
    WeightRows weights;
    weights.rows = rows;
    weights.inputs = columns - 1;
    weights.stride = roundedUp(columns, 32);
    weights.paddedRows = roundedUp(rows, 16);
    weights.weights.assign(qsizetype(weights.paddedRows) * weights.stride, 0);
    for (int r = 0; r < rows; ++r)
        std::memcpy(weights.weights.data() + qsizetype(r) * weights.stride, values + qsizetype(r) * columns, columns);
    quint32 scaleCount = 0;
    if (!reader.read(scaleCount) || scaleCount != quint32(rows))
        return std::nullopt;
    weights.scales.resize(rows);
    for (int r = 0; r < rows; ++r) {
        // Newer files keep the scales of whole weights as doubles; older ones keep them for products of two
        // integer values, already divided by the input's 127.
        if (mode & doubleScalesFlag) {
            double scale = 0;
            if (!reader.read(scale))
                return std::nullopt;
            weights.scales[r] = float(scale / 127.0);
        } else {
            float scale = 0;
            if (!reader.read(scale))
                return std::nullopt;
            weights.scales[r] = scale;
        }
    }
    return weights;
}

void WeightRows::prepare()
{
    if (TextLineKernels::available() != TextLineKernels::Level::Vnni || stride > TextLineKernels::vnniMaximumStride)
        return;
    interleaved.assign(weights.size(), 0);
    shiftedSums.assign(paddedRows, 0);
    TextLineKernels::interleave(
        {weights.data(), nullptr, nullptr, stride, paddedRows}, interleaved.data(), shiftedSums.data());
}

TextLineKernels::Rows kernelRows(const WeightRows &weights)
{
    return {weights.weights.data(), weights.interleaved.empty() ? nullptr : weights.interleaved.data(),
        weights.shiftedSums.empty() ? nullptr : weights.shiftedSums.data(), weights.stride, weights.paddedRows};
}

void sumRows(const WeightRows &weights, const int8_t *input, int32_t *out)
{
    if (!weights.interleaved.empty())
        TextLineKernels::sumRowsVnni(kernelRows(weights), input, out);
    else
        TextLineKernels::sumRowsAvx2(kernelRows(weights), input, out);
}

struct Lstm
{
    int inputs = 0;
    int cells = 0;
    // The four gates' rows one after another: cell input, input gate, forget gate, output gate. Their inputs are
    // the layer's input, the previous step's output, then the bias.
    WeightRows gates;
};

// One step of an LSTM: `source` holds the step's input and the previous output; the new output goes to `output`
// (and into `source` for the next step) and the state moves on.
void lstmStep(const Lstm &lstm, int8_t *source, int32_t *sums, float *state, int8_t *output)
{
    const int n = lstm.cells;
    sumRows(lstm.gates, source, sums);
    TextLineKernels::lstmCellsAvx2(sums, lstm.gates.scales.data(), n, state, output);
    std::memcpy(source + lstm.inputs, output, n);
}

// The weights of a convolution's units input by input, a line of the units' weights each, then their biases; all
// scaled, as TextLineKernels::convolutionSumsAvx2() reads them.
std::vector<float> convolutionWeights(const WeightRows &units)
{
    const int outputs = units.rows;
    const int windowInputs = units.inputs;
    std::vector<float> weights(qsizetype(windowInputs + 1) * outputs);
    for (int o = 0; o < outputs; ++o) {
        for (int i = 0; i < windowInputs; ++i)
            weights[qsizetype(i) * outputs + o] = float(units.row(o)[i]) * units.scales[o];
        weights[qsizetype(windowInputs) * outputs + o]
            = float(units.row(o)[windowInputs]) * biasInput * units.scales[o];
    }
    return weights;
}

// A convolution's window of every position of the plane, through one layer of tanh units (`weights` as
// convolutionWeights() gives them). Most windows hold one grey level alone (the blank around and between the glyphs):
// each level's outputs are worked out once.
void convolve(const int8_t *plane, int height, int width, int halfX, int halfY, int windowInputs, int outputs,
    const std::vector<float> &weights, std::vector<float> &room, int8_t *out)
{
    std::vector<int8_t> uniform(256 * qsizetype(outputs));
    std::vector<bool> uniformKnown(256, false);
    std::vector<int8_t> window(windowInputs);
    std::vector<int> pending;
    room.resize(qsizetype(width) * outputs);
    for (int y = 0; y < height; ++y) {
        pending.clear();
        for (int x = 0; x < width; ++x) {
            // The window column by column, each column top to bottom; outside the plane, the middle value.
            int w = 0;
            for (int dx = -halfX; dx <= halfX; ++dx) {
                for (int dy = -halfY; dy <= halfY; ++dy) {
                    const int sx = x + dx;
                    const int sy = y + dy;
                    const bool inside = sx >= 0 && sx < width && sy >= 0 && sy < height;
                    window[w++] = inside ? plane[qsizetype(sy) * width + sx] : 0;
                }
            }
            int8_t *target = out + (qsizetype(y) * width + x) * outputs;
            if (std::all_of(window.begin(), window.end(), [&](int8_t value) { return value == window.front(); })) {
                const int level = window.front() + 128;
                int8_t *known = uniform.data() + qsizetype(level) * outputs;
                if (!uniformKnown[level]) {
                    std::vector<float> values(outputs);
                    TextLineKernels::convolutionSumsAvx2(
                        weights.data(), windowInputs, outputs, window.data(), values.data());
                    TextLineKernels::tanhQuantizedAvx2(values.data(), outputs, known);
                    uniformKnown[level] = true;
                }
                std::memcpy(target, known, outputs);
                continue;
            }
            TextLineKernels::convolutionSumsAvx2(weights.data(), windowInputs, outputs, window.data(),
                room.data() + qsizetype(pending.size()) * outputs);
            pending.push_back(x);
        }
        for (std::size_t k = 0; k < pending.size(); ++k)
            TextLineKernels::tanhQuantizedAvx2(
                room.data() + k * outputs, outputs, out + (qsizetype(y) * width + pending[k]) * outputs);
    }
}

enum class StepKind { Convolve, Maxpool, ColumnSummary, Forward, Backward, Output };

struct Step
{
    StepKind kind = StepKind::Output;
    int x = 0;
    int y = 0;
    WeightRows units;
    // A convolution's units, as convolve() reads them.
    std::vector<float> convolution;
    Lstm lstm;
};

// The layer kinds, by the names the model file gives them.
enum class Layer { Unknown, Input, Convolve, Maxpool, Series, Reversed, Transposed, Lstm, SummaryLstm, Tanh, Softmax };

Layer layerOf(const QByteArray &name)
{
    static const std::pair<const char *, Layer> names[] = {{"Input", Layer::Input}, {"Convolve", Layer::Convolve},
        {"Maxpool", Layer::Maxpool}, {"Series", Layer::Series}, {"RTLReversed", Layer::Reversed},
        {"XYTranspose", Layer::Transposed}, {"LSTM", Layer::Lstm}, {"SummLSTM", Layer::SummaryLstm},
        {"Tanh", Layer::Tanh}, {"Softmax", Layer::Softmax}};
    for (const auto &[text, layer] : names) {
        if (name == text)
            return layer;
    }
    return Layer::Unknown;
}

// The older files name a layer by its number.
Layer layerOf(qint8 number)
{
    switch (number) {
    case 1:
        return Layer::Input;
    case 2:
        return Layer::Convolve;
    case 3:
        return Layer::Maxpool;
    case 9:
        return Layer::Series;
    case 11:
        return Layer::Reversed;
    case 13:
        return Layer::Transposed;
    case 14:
        return Layer::Lstm;
    case 15:
        return Layer::SummaryLstm;
    case 19:
        return Layer::Tanh;
    case 22:
        return Layer::Softmax;
    default:
        return Layer::Unknown;
    }
}

} // namespace

struct TextLineNetwork::Network
{
    int inputHeight = 0;
    std::vector<Step> steps;
    qint32 nullClass = -1;
    // What each output class writes; empty for the classes that write nothing.
    std::vector<QString> classTexts;
    // The class that writes a space; -1 for none.
    int spaceClass = -1;

    // Room reused from line to line.
    std::vector<int8_t> plane;
    std::vector<int8_t> next;
    std::vector<float> convolutionRoom;
    std::vector<int8_t> source;
    std::vector<int32_t> sums;
    std::vector<float> state;

    int nesting = 0;
    bool readLayer(ModelReader &reader, std::vector<Step> &into, const Layer *expected = nullptr);
    bool readChildren(ModelReader &reader, qint32 flags, std::vector<Step> &into);
    bool readLstm(ModelReader &reader, qint32 inputs, qint32 outputs, Lstm &lstm);
};

bool TextLineNetwork::Network::readLstm(ModelReader &reader, qint32 inputs, qint32 outputs, Lstm &lstm)
{
    qint32 allInputs = 0;
    if (!reader.read(allInputs) || allInputs != inputs + outputs)
        return false;
    lstm.inputs = inputs;
    lstm.cells = outputs;
    std::vector<WeightRows> gates;
    for (int gate = 0; gate < 4; ++gate) {
        auto weights = readWeights(reader);
        if (!weights || weights->rows != outputs || weights->inputs != allInputs)
            return false;
        gates.push_back(std::move(*weights));
    }
    WeightRows &all = lstm.gates;
    all.rows = 4 * outputs;
    all.inputs = allInputs;
    all.stride = gates.front().stride;
    all.paddedRows = roundedUp(all.rows, 16);
    all.weights.assign(qsizetype(all.paddedRows) * all.stride, 0);
    for (int gate = 0; gate < 4; ++gate) {
        std::memcpy(all.weights.data() + qsizetype(gate) * outputs * all.stride, gates[gate].weights.data(),
            qsizetype(outputs) * all.stride);
        all.scales.insert(all.scales.end(), gates[gate].scales.begin(), gates[gate].scales.end());
    }
    return true;
}

bool TextLineNetwork::Network::readChildren(ModelReader &reader, qint32 flags, std::vector<Step> &into)
{
    constexpr qint32 layerRatesFlag = 64;
    // The usual models nest layers three deep; a garbled file could nest them as deep as it is long.
    if (++nesting > 8)
        return false;
    quint32 count = 0;
    if (!reader.read(count) || count > 64)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        if (!readLayer(reader, into))
            return false;
    }
    if (flags & layerRatesFlag) {
        quint32 rates = 0;
        if (!reader.read(rates) || !reader.skip(qsizetype(rates) * qsizetype(sizeof(float))))
            return false;
    }
    --nesting;
    return true;
}

bool TextLineNetwork::Network::readLayer(ModelReader &reader, std::vector<Step> &into, const Layer *expected)
{
    qint8 number = 0;
    if (!reader.read(number))
        return false;
    Layer layer = layerOf(number);
    if (number == 0) {
        QByteArray name;
        if (!reader.readString(name))
            return false;
        layer = layerOf(name);
    }
    qint8 training = 0;
    qint8 backpropagates = 0;
    qint32 flags = 0;
    qint32 inputs = 0;
    qint32 outputs = 0;
    qint32 weightCount = 0;
    QByteArray name;
    if (!reader.read(training) || !reader.read(backpropagates) || !reader.read(flags) || !reader.read(inputs)
        || !reader.read(outputs) || !reader.read(weightCount) || !reader.readString(name))
        return false;
    if (expected && layer != *expected)
        return false;
    switch (layer) {
    case Layer::Input: {
        qint32 shape[5] = {};
        for (qint32 &size : shape) {
            if (!reader.read(size))
                return false;
        }
        // One grey channel, a fixed height.
        if (shape[3] != 1 || shape[1] <= 0 || shape[1] > 256 || inputHeight != 0)
            return false;
        inputHeight = shape[1];
        return true;
    }
    case Layer::Series:
        return readChildren(reader, flags, into);
    case Layer::Convolve: {
        Step step;
        step.kind = StepKind::Convolve;
        if (!reader.read(step.x) || !reader.read(step.y) || step.x < 0 || step.y < 0 || step.x > 8 || step.y > 8)
            return false;
        // The layer of units that reads its windows comes next.
        into.push_back(std::move(step));
        return true;
    }
    case Layer::Maxpool: {
        Step step;
        step.kind = StepKind::Maxpool;
        if (!reader.read(step.x) || !reader.read(step.y) || step.x <= 0 || step.y <= 0 || step.x > 8 || step.y > 8)
            return false;
        into.push_back(std::move(step));
        return true;
    }
    case Layer::Tanh:
    case Layer::Softmax: {
        auto weights = readWeights(reader);
        if (!weights || weights->inputs != inputs || weights->rows != outputs)
            return false;
        if (layer == Layer::Softmax) {
            Step step;
            step.kind = StepKind::Output;
            step.units = std::move(*weights);
            into.push_back(std::move(step));
            return true;
        }
        // Tanh units only as the convolution's.
        if (into.empty() || into.back().kind != StepKind::Convolve || into.back().units.rows != 0)
            return false;
        const Step &convolution = into.back();
        if (inputs % ((2 * convolution.x + 1) * (2 * convolution.y + 1)) != 0)
            return false;
        into.back().units = std::move(*weights);
        return true;
    }
    case Layer::Lstm:
    case Layer::SummaryLstm: {
        Step step;
        step.kind = layer == Layer::Lstm ? StepKind::Forward : StepKind::ColumnSummary;
        if (!readLstm(reader, inputs, outputs, step.lstm))
            return false;
        into.push_back(std::move(step));
        return true;
    }
    case Layer::Reversed:
    case Layer::Transposed: {
        // Right to left: an LSTM along the line backwards. Transposed: an LSTM summing up each column.
        std::vector<Step> inner;
        if (!readChildren(reader, flags, inner) || inner.size() != 1)
            return false;
        Step &step = inner.front();
        if (layer == Layer::Reversed && step.kind == StepKind::Forward)
            step.kind = StepKind::Backward;
        else if (!(layer == Layer::Transposed && step.kind == StepKind::ColumnSummary))
            return false;
        into.push_back(std::move(step));
        return true;
    }
    case Layer::Unknown:
        break;
    }
    return false;
}

TextLineNetwork::TextLineNetwork(std::unique_ptr<Network> network) : m_network(std::move(network)) { }

TextLineNetwork::~TextLineNetwork() = default;

bool TextLineNetwork::isWholeModel(const QByteArray &model, QString *refusedCheck)
{
    const auto refuse = [&](const char *check) {
        if (refusedCheck)
            *refusedCheck = QString::fromLatin1(check);
        return false;
    };
    const auto parts = modelParts(model);
    if (!parts || !(*parts)[NetworkPart] || !(*parts)[CharacterSetPart] || !(*parts)[RecoderPart])
        return refuse("its table of contents");
    ModelReader reader = partReader(model, *(*parts)[NetworkPart]);
    const auto network = checkLayer(reader, 0);
    if (!network)
        return refuse("the network's layers");
    QByteArray networkSpec;
    qint32 trainingFlags = 0;
    qint32 iterations[2] = {};
    qint32 nullClass = -1;
    float rates[3] = {};
    if (!reader.readString(networkSpec) || !reader.read(trainingFlags) || !reader.read(iterations[0])
        || !reader.read(iterations[1]) || !reader.read(nullClass) || !reader.read(rates[0]) || !reader.read(rates[1])
        || !reader.read(rates[2]))
        return refuse("the fields after the network's layers");
    if (network->outputs <= 0 || nullClass < 0 || nullClass >= network->outputs)
        return refuse("the network's outputs");

    // The character set: a count, then at least as many lines.
    const std::pair<qint64, qint64> characterPart = *(*parts)[CharacterSetPart];
    const QList<QByteArray> characterLines
        = QByteArray(model.constData() + characterPart.first, characterPart.second).split('\n');
    bool countRead = false;
    const int characterCount = characterLines.first().trimmed().toInt(&countRead);
    if (!countRead || characterCount <= 0 || characterLines.size() <= characterCount)
        return refuse("the character set");

    // The recoder, where the network's outputs are codes of the characters: up to nine codes each, every one an
    // output of the network.
    constexpr qint32 recodingFlag = 64;
    if (trainingFlags & recodingFlag) {
        ModelReader recoder = partReader(model, *(*parts)[RecoderPart]);
        quint32 codedCount = 0;
        if (!recoder.read(codedCount) || codedCount == 0 || codedCount > 50'000'000)
            return refuse("the recoder");
        for (quint32 character = 0; character < codedCount; ++character) {
            qint8 normalised = 0;
            qint32 length = 0;
            if (!recoder.read(normalised) || !recoder.read(length) || length < 0 || length > 9)
                return refuse("the recoder");
            for (qint32 k = 0; k < length; ++k) {
                qint32 code = 0;
                if (!recoder.read(code) || code < 0 || code >= network->outputs)
                    return refuse("the recoder");
            }
        }
    }

    // The dictionary's word lists, where the file has them.
    const std::pair<Part, const char *> wordLists[] = {{PunctuationDawgPart, "the dictionary's punctuation list"},
        {WordDawgPart, "the dictionary's word list"}, {NumberDawgPart, "the dictionary's number list"}};
    for (const auto &[dawg, name] : wordLists) {
        if ((*parts)[dawg] && !checkDawg(partReader(model, *(*parts)[dawg])))
            return refuse(name);
    }
    return true;
}

bool TextLineNetwork::isCheckedModel(const QByteArray &model)
{
    const auto parts = modelParts(model);
    return parts && hasCheckedParts(model, *parts);
}

std::unique_ptr<TextLineNetwork> TextLineNetwork::fromModel(const QByteArray &model, Refusal *refusal)
{
    const auto refuse = [&](Refusal why) {
        if (refusal)
            *refusal = why;
        return nullptr;
    };
    if (refusal)
        *refusal = Refusal::None;
    // A model it was not checked against is the engine's to judge and read, whole or not as read here.
    const auto parts = modelParts(model);
    if (!parts || !hasCheckedParts(model, *parts))
        return refuse(Refusal::UnknownModel);
    if (!isWholeModel(model))
        return refuse(Refusal::DamagedModel);
#if !defined(VARNISTO_LINE_NETWORK_KERNELS)
    return refuse(Refusal::OtherProcessor);
#endif
    // The network runs on the vector units of x86-64 processors from about 2013 on; older ones leave lines to the
    // engine.
    if (TextLineKernels::available() == TextLineKernels::Level::None)
        return refuse(Refusal::NoVectorUnits);
    const auto networkPart = (*parts)[NetworkPart];
    const auto characterPart = (*parts)[CharacterSetPart];
    const auto recoderPart = (*parts)[RecoderPart];

    auto network = std::make_unique<Network>();
    ModelReader reader(model.constData() + networkPart->first, networkPart->second);
    std::vector<Step> steps;
    const Layer series = Layer::Series;
    if (!network->readLayer(reader, steps, &series) || network->inputHeight == 0 || steps.empty())
        return refuse(Refusal::UnknownModel);
    // The only shape this runs: a plane of pixels, convolved and pooled, each column summed up into one step,
    // LSTMs along the steps, a softmax output last.
    bool alongLine = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const StepKind kind = steps[i].kind;
        // The vector code takes units and cells eight at a time.
        if (kind == StepKind::Convolve && (steps[i].units.rows == 0 || steps[i].units.rows % 8 != 0))
            return refuse(Refusal::UnknownModel);
        if (steps[i].lstm.cells % 8 != 0)
            return refuse(Refusal::UnknownModel);
        const bool last = i + 1 == steps.size();
        if (last != (kind == StepKind::Output))
            return refuse(Refusal::UnknownModel);
        if ((kind == StepKind::Convolve || kind == StepKind::Maxpool || kind == StepKind::ColumnSummary) && alongLine)
            return refuse(Refusal::UnknownModel);
        alongLine = alongLine || kind == StepKind::ColumnSummary;
        if ((kind == StepKind::Forward || kind == StepKind::Backward || kind == StepKind::Output) && !alongLine)
            return refuse(Refusal::UnknownModel);
    }
    QByteArray networkSpec;
    qint32 trainingFlags = 0;
    qint32 iterations[2] = {};
    if (!reader.readString(networkSpec) || !reader.read(trainingFlags) || !reader.read(iterations[0])
        || !reader.read(iterations[1]) || !reader.read(network->nullClass))
        return refuse(Refusal::UnknownModel);
    const int classes = steps.back().units.rows;
    if (network->nullClass < 0 || network->nullClass >= classes)
        return refuse(Refusal::UnknownModel);
    // Each layer's weights laid out for the vector code.
    for (Step &step : steps) {
        if (step.kind == StepKind::Convolve)
            step.convolution = convolutionWeights(step.units);
        else if (step.kind == StepKind::Output)
            step.units.prepare();
        else if (step.kind != StepKind::Maxpool)
            step.lstm.gates.prepare();
    }
    network->steps = std::move(steps);

    // The character set: a count, then a line for each character that starts with it ("NULL" for the space).
    const QList<QByteArray> characterLines = model.mid(characterPart->first, characterPart->second).split('\n');
    if (characterLines.isEmpty())
        return refuse(Refusal::UnknownModel);
    bool countRead = false;
    const int characterCount = characterLines.first().trimmed().toInt(&countRead);
    if (!countRead || characterCount <= 0 || characterLines.size() <= characterCount)
        return refuse(Refusal::UnknownModel);
    std::vector<QString> characters;
    for (int i = 1; i <= characterCount; ++i) {
        const QByteArray text = characterLines.at(i).split(' ').first();
        characters.push_back(text == "NULL" ? QStringLiteral(" ") : QString::fromUtf8(text));
    }

    // The recoder: the output code of each character. Characters written by more than one code (as in Chinese)
    // would need a search this does not make.
    network->classTexts.assign(classes, QString());
    ModelReader recoder(model.constData() + recoderPart->first, recoderPart->second);
    quint32 codedCount = 0;
    if (!recoder.read(codedCount) || codedCount != quint32(characterCount))
        return refuse(Refusal::UnknownModel);
    for (quint32 character = 0; character < codedCount; ++character) {
        qint8 normalised = 0;
        qint32 length = 0;
        qint32 code = 0;
        if (!recoder.read(normalised) || !recoder.read(length) || length != 1 || !recoder.read(code))
            return refuse(Refusal::UnknownModel);
        if (code < 0 || code >= classes)
            return refuse(Refusal::UnknownModel);
        if (code != network->nullClass && network->classTexts[code].isEmpty())
            network->classTexts[code] = characters[character];
    }
    const auto space = std::find(network->classTexts.cbegin(), network->classTexts.cend(), QStringLiteral(" "));
    network->spaceClass = space == network->classTexts.cend() ? -1 : int(space - network->classTexts.cbegin());
    return std::unique_ptr<TextLineNetwork>(new TextLineNetwork(std::move(network)));
}

namespace {

// The line scaled to `height` rows: each pixel the average of the area it covers, or between its neighbours where
// the line is enlarged.
QImage scaledLine(const QImage &line, int height)
{
    const double factor = double(height) / line.height();
    const int width = qMax(1, int(line.width() * factor + 0.5));
    QImage scaled(width, height, QImage::Format_Grayscale8);
    const auto axis = [](int from, int to) {
        // For each target position, its source range in source pixels.
        std::vector<std::pair<double, double>> ranges(to);
        const double step = double(from) / to;
        for (int i = 0; i < to; ++i)
            ranges[i] = {i * step, (i + 1) * step};
        return ranges;
    };
    if (factor >= 1) {
        for (int y = 0; y < height; ++y) {
            const double sy = qBound(0.0, (y + 0.5) / factor - 0.5, double(line.height() - 1));
            const int y0 = int(sy);
            const int y1 = qMin(y0 + 1, line.height() - 1);
            const double fy = sy - y0;
            const uchar *top = line.constScanLine(y0);
            const uchar *bottom = line.constScanLine(y1);
            uchar *out = scaled.scanLine(y);
            for (int x = 0; x < width; ++x) {
                const double sx = qBound(0.0, (x + 0.5) / factor - 0.5, double(line.width() - 1));
                const int x0 = int(sx);
                const int x1 = qMin(x0 + 1, line.width() - 1);
                const double fx = sx - x0;
                const double value
                    = (top[x0] * (1 - fx) + top[x1] * fx) * (1 - fy) + (bottom[x0] * (1 - fx) + bottom[x1] * fx) * fy;
                out[x] = uchar(qBound(0, int(value + 0.5), 255));
            }
        }
        return scaled;
    }
    const auto rows = axis(line.height(), height);
    const auto columns = axis(line.width(), width);
    // Each source column's share of each target column, as a list of (source, weight) per target.
    std::vector<std::vector<std::pair<int, float>>> columnShares(width);
    for (int x = 0; x < width; ++x) {
        const auto [from, to] = columns[x];
        for (int sx = int(from); sx < qMin(line.width(), int(std::ceil(to))); ++sx) {
            const double share = qMin(to, sx + 1.0) - qMax(from, double(sx));
            if (share > 0)
                columnShares[x].emplace_back(sx, float(share / (to - from)));
        }
    }
    std::vector<float> rowSum(line.width());
    for (int y = 0; y < height; ++y) {
        const auto [from, to] = rows[y];
        std::fill(rowSum.begin(), rowSum.end(), 0.0f);
        for (int sy = int(from); sy < qMin(line.height(), int(std::ceil(to))); ++sy) {
            const float share = float((qMin(to, sy + 1.0) - qMax(from, double(sy))) / (to - from));
            if (share <= 0)
                continue;
            const uchar *in = line.constScanLine(sy);
            for (int sx = 0; sx < line.width(); ++sx)
                rowSum[sx] += share * in[sx];
        }
        uchar *out = scaled.scanLine(y);
        for (int x = 0; x < width; ++x) {
            float value = 0;
            for (const auto &[sx, share] : columnShares[x])
                value += share * rowSum[sx];
            out[x] = uchar(qBound(0, int(value + 0.5f), 255));
        }
    }
    return scaled;
}

// A grey level below which a quarter of the local minima of the middle row lie, and one above which a quarter of
// its local maxima lie: the ink and the paper, from a row that crosses the glyphs.
std::pair<float, float> blackAndWhite(const QImage &line)
{
    int minima[256] = {};
    int maxima[256] = {};
    int minimumCount = 0;
    int maximumCount = 0;
    if (line.width() >= 3) {
        const uchar *row = line.constScanLine(line.height() / 2);
        for (int x = 1; x + 1 < line.width(); ++x) {
            const int previous = row[x - 1];
            const int current = row[x];
            const int next = row[x + 1];
            if ((current < previous && current <= next) || (current <= previous && current < next)) {
                ++minima[current];
                ++minimumCount;
            }
            if ((current > previous && current >= next) || (current >= previous && current > next)) {
                ++maxima[current];
                ++maximumCount;
            }
        }
    }
    if (minimumCount == 0) {
        minima[0] = 1;
        minimumCount = 1;
    }
    if (maximumCount == 0) {
        maxima[255] = 1;
        maximumCount = 1;
    }
    // The level at a fraction of the counts, the last bucket taken in part.
    const auto level = [](const int *counts, int total, double fraction) {
        const double target = std::clamp(fraction * total, 1.0, double(total));
        int sum = 0;
        int index = 0;
        while (index < 256 && sum < target)
            sum += counts[index++];
        return index > 0 ? float(index - (sum - target) / counts[index - 1]) : 0.0f;
    };
    return {level(minima, minimumCount, 0.25), level(maxima, maximumCount, 0.75)};
}

// A character of the most likely path through a line: what it writes and the first and last steps it spans.
struct PathCharacter
{
    QString text;
    int first;
    int last;
};

// Where a line image holds ink, column by column, as it tells where the network's characters are apart.
class LineInk
{
public:
    // `columnsPerStep`: how many columns of the image each step of the network's output spans.
    LineInk(const QImage &line, double columnsPerStep) : m_columnsPerStep(columnsPerStep), m_ink(line.width(), false)
    {
        // Ink is darker than halfway between the line's ink and its paper.
        const auto [black, white] = blackAndWhite(line);
        const float middle = (black + white) / 2;
        std::vector<int> rowInk(std::size_t(line.height()), 0);
        for (int y = 0; y < line.height(); ++y) {
            const uchar *row = line.constScanLine(y);
            for (int x = 0; x < line.width(); ++x) {
                if (row[x] < middle) {
                    m_ink[std::size_t(x)] = true;
                    ++rowInk[std::size_t(y)];
                }
            }
        }
        // The body of the glyphs: the rows with at least two fifths of the inkiest row's ink (the height of the
        // small letters, or of the capitals and figures of a line without them).
        const int inkiest = rowInk.empty() ? 0 : *std::max_element(rowInk.cbegin(), rowInk.cend());
        m_body = int(std::count_if(rowInk.cbegin(), rowInk.cend(), [&](int ink) { return ink * 5 >= inkiest * 2; }));
    }

    // Whether a space belongs between two characters of the path that the network read without one: it gives a
    // space a fair chance at a step between them, and the image shows a gap as wide as a word's between their
    // glyphs. Small text on a screen leaves a narrower space between words than the text the network learnt from,
    // and the network, without the engine's dictionary to tell "2.0 kB" from "2.0kB", gives the space second place.
    // Only a word (a letter or a figure) starts after such a space, and only a word or a colon or comma ends before
    // it: a monospaced face sets narrow signs (a full stop in a file's name, a bracket in code) far apart from their
    // neighbours.
    bool spaceBetween(const PathCharacter &before, const PathCharacter &after, const std::vector<float> &chances) const
    {
        constexpr float fairChance = 0.03f;
        const auto word = [](const QString &text) { return text.size() == 1 && text.at(0).isLetterOrNumber(); };
        const bool endsAWord
            = word(before.text) || before.text == QLatin1String(":") || before.text == QLatin1String(",");
        if (!endsAWord || !word(after.text) || m_body == 0)
            return false;
        // The widest run of columns without ink from the middle of one character to the middle of the other.
        const int from = qMax(0, int((before.first + before.last + 1) * m_columnsPerStep / 2));
        const int to = qMin(int(m_ink.size()) - 1, int((after.first + after.last + 1) * m_columnsPerStep / 2));
        int widest = 0;
        int run = 0;
        for (int x = from; x <= to; ++x) {
            run = m_ink[std::size_t(x)] ? 0 : run + 1;
            widest = qMax(widest, run);
        }
        // A unit after a number ("640 kB", "1.3 MB") or a number after a word ("Col 1", "Page 7") the network reads as
        // one word whatever the gap, where a figure glued to a letter leaves hardly any: a gap of half the glyphs' body
        // is a space. Not before a narrow letter, which a monospaced face sets in the middle of a cell as wide as a
        // figure's ("3rd", "1st", "5th").
        static const QString narrowLetters = QStringLiteral("fijlrt");
        const QChar first = before.text.at(0);
        const QChar second = after.text.at(0);
        if ((first.isDigit() && second.isLetter() && !narrowLetters.contains(second))
            || (first.isLetter() && second.isDigit()))
            return widest * 2 >= m_body;
        float chance = 0;
        for (int step = before.last + 1; step < after.first; ++step)
            chance = std::max(chance, chances[std::size_t(step)]);
        return chance >= fairChance && widest * 5 >= m_body * 2;
    }

private:
    double m_columnsPerStep;
    std::vector<bool> m_ink;
    int m_body = 0;
};

} // namespace

QString TextLineNetwork::readLine(const QImage &line, float *certainty)
{
    if (certainty)
        *certainty = 0;
    Network &network = *m_network;
    if (line.isNull() || line.width() < 1 || line.height() < 1)
        return QString();
    const QImage grey
        = line.format() == QImage::Format_Grayscale8 ? line : line.convertToFormat(QImage::Format_Grayscale8);
    const QImage scaled = grey.height() == network.inputHeight ? grey : scaledLine(grey, network.inputHeight);
    int height = scaled.height();
    int width = scaled.width();
    int depth = 1;

    // The pixels stretched so that the ink is -1 and the paper 1, then as 8-bit values.
    const auto [black, white] = blackAndWhite(scaled);
    float contrast = (white - black) / 2.0f;
    if (contrast <= 0)
        contrast = 1;
    network.plane.resize(qsizetype(height) * width);
    for (int y = 0; y < height; ++y) {
        const uchar *row = scaled.constScanLine(y);
        int8_t *out = network.plane.data() + qsizetype(y) * width;
        for (int x = 0; x < width; ++x) {
            const float value = (row[x] - black) / contrast - 1.0f;
            out[x] = int8_t(qBound(-127, int(std::lround(128.0f * value)), 127));
        }
    }

    std::vector<int> labels;
    std::vector<float> chances;
    std::vector<float> spaceChances;
    for (const Step &step : network.steps) {
        switch (step.kind) {
        case StepKind::Convolve: {
            const int outputs = step.units.rows;
            network.next.resize(qsizetype(height) * width * outputs);
            if (depth != 1)
                return QString();
            convolve(network.plane.data(), height, width, step.x, step.y, step.units.inputs, outputs, step.convolution,
                network.convolutionRoom, network.next.data());
            depth = outputs;
            break;
        }
        case StepKind::Maxpool: {
            const int pooledHeight = height / step.y;
            const int pooledWidth = width / step.x;
            if (pooledHeight <= 0 || pooledWidth <= 0)
                return QString();
            network.next.resize(qsizetype(pooledHeight) * pooledWidth * depth);
            for (int y = 0; y < pooledHeight; ++y) {
                for (int x = 0; x < pooledWidth; ++x) {
                    int8_t *out = network.next.data() + (qsizetype(y) * pooledWidth + x) * depth;
                    std::fill(out, out + depth, int8_t(-128));
                    for (int sy = y * step.y; sy < qMin(height, (y + 1) * step.y); ++sy) {
                        for (int sx = x * step.x; sx < qMin(width, (x + 1) * step.x); ++sx) {
                            const int8_t *in = network.plane.data() + (qsizetype(sy) * width + sx) * depth;
                            for (int d = 0; d < depth; ++d)
                                out[d] = std::max(out[d], in[d]);
                        }
                    }
                }
            }
            height = pooledHeight;
            width = pooledWidth;
            break;
        }
        case StepKind::ColumnSummary:
        case StepKind::Forward:
        case StepKind::Backward: {
            const Lstm &lstm = step.lstm;
            if (depth != lstm.inputs || (step.kind != StepKind::ColumnSummary && height != 1))
                return QString();
            network.source.assign(lstm.gates.stride, 0);
            network.source[lstm.inputs + lstm.cells] = biasInput;
            network.sums.resize(lstm.gates.paddedRows);
            network.state.resize(lstm.cells);
            std::vector<int8_t> output(lstm.cells);
            if (step.kind == StepKind::ColumnSummary) {
                // Each column top to bottom; its last output stands for it.
                network.next.resize(qsizetype(width) * lstm.cells);
                for (int x = 0; x < width; ++x) {
                    std::fill(network.source.begin() + lstm.inputs, network.source.begin() + lstm.inputs + lstm.cells,
                        int8_t(0));
                    std::fill(network.state.begin(), network.state.end(), 0.0f);
                    for (int y = 0; y < height; ++y) {
                        std::memcpy(
                            network.source.data(), network.plane.data() + (qsizetype(y) * width + x) * depth, depth);
                        lstmStep(lstm, network.source.data(), network.sums.data(), network.state.data(), output.data());
                    }
                    std::memcpy(network.next.data() + qsizetype(x) * lstm.cells, output.data(), lstm.cells);
                }
                height = 1;
            } else {
                network.next.resize(qsizetype(width) * lstm.cells);
                std::fill(network.state.begin(), network.state.end(), 0.0f);
                for (int i = 0; i < width; ++i) {
                    const int x = step.kind == StepKind::Forward ? i : width - 1 - i;
                    std::memcpy(network.source.data(), network.plane.data() + qsizetype(x) * depth, depth);
                    lstmStep(lstm, network.source.data(), network.sums.data(), network.state.data(),
                        network.next.data() + qsizetype(x) * lstm.cells);
                }
            }
            depth = lstm.cells;
            break;
        }
        case StepKind::Output: {
            const WeightRows &units = step.units;
            if (depth != units.inputs)
                return QString();
            network.source.assign(units.stride, 0);
            network.source[units.inputs] = biasInput;
            std::vector<int32_t> &sums = network.sums;
            sums.resize(units.paddedRows);
            labels.resize(width);
            chances.assign(width, 0.0f);
            spaceChances.assign(width, 0.0f);
            for (int x = 0; x < width; ++x) {
                std::memcpy(network.source.data(), network.plane.data() + qsizetype(x) * depth, depth);
                sumRows(units, network.source.data(), sums.data());
                int best = 0;
                float bestValue = float(sums[0]) * units.scales[0];
                for (int c = 1; c < units.rows; ++c) {
                    const float value = float(sums[c]) * units.scales[c];
                    if (value > bestValue) {
                        bestValue = value;
                        best = c;
                    }
                }
                labels[x] = best;
                // How likely the most likely class is, and at a step between characters a space, as the network's
                // softmax gives them.
                float total = 0;
                for (int c = 0; c < units.rows; ++c)
                    total += std::exp(float(sums[c]) * units.scales[c] - bestValue);
                chances[x] = 1.0f / total;
                if (network.spaceClass >= 0 && best == network.nullClass) {
                    spaceChances[x]
                        = std::exp(float(sums[network.spaceClass]) * units.scales[network.spaceClass] - bestValue)
                        / total;
                }
            }
            break;
        }
        }
        if (step.kind != StepKind::Output)
            network.plane.swap(network.next);
    }

    // The most likely class of each step; a class repeated over neighbouring steps is one character.
    std::vector<PathCharacter> path;
    int previous = -1;
    for (int x = 0; x < int(labels.size()); ++x) {
        const int label = labels[x];
        if (label != previous && label != network.nullClass)
            path.push_back({network.classTexts[label], x, x});
        else if (label == previous && label != network.nullClass)
            path.back().last = x;
        previous = label;
    }
    const LineInk ink(grey, double(grey.width()) / qMax<qsizetype>(1, qsizetype(labels.size())));
    QString text;
    float lowest = 1;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const QString &character = path[i].text;
        if (character == QLatin1String(" ")) {
            if (!text.isEmpty() && !text.endsWith(QLatin1Char(' ')))
                text += character;
            continue;
        }
        lowest = std::min(
            lowest, *std::max_element(chances.cbegin() + path[i].first, chances.cbegin() + path[i].last + 1));
        if (i > 0 && !text.isEmpty() && !text.endsWith(QLatin1Char(' '))
            && ink.spaceBetween(path[i - 1], path[i], spaceChances))
            text += QLatin1Char(' ');
        text += character;
    }
    text = text.trimmed();
    if (certainty)
        *certainty = text.isEmpty() ? 0 : lowest;
    return text;
}
