#pragma once

// The English recognition model for tests, and copies of it as a disk error, an interrupted update or another build
// would leave it.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace EnglishModelFiles {

// Where the engine keeps its models: TESSDATA_PREFIX, or Debian's folder.
inline QString folder()
{
    return qEnvironmentVariableIsSet("TESSDATA_PREFIX") ? qEnvironmentVariable("TESSDATA_PREFIX")
                                                        : QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

// Whether the package that brings the model (listed in scripts/packages.txt, installed by scripts/install-deps) is
// installed here: then the model must be found, and a test that needs it fails rather than skips without it.
inline bool modelPackageInstalled()
{
    QProcess query;
    query.start(QStringLiteral("dpkg-query"),
        {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Status}"), QStringLiteral("tesseract-ocr-eng")});
    return query.waitForFinished(10000) && query.exitCode() == 0 && query.readAllStandardOutput() == "installed";
}

// The model's contents; empty when it is not there.
inline QByteArray model()
{
    QFile file(folder() + QStringLiteral("/eng.traineddata"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the network part (the LSTM) lies in a model: its start and length, from the table of contents.
inline std::optional<std::pair<qsizetype, qsizetype>> networkPart(const QByteArray &model)
{
    constexpr int networkIndex = 17;
    qint32 count = 0;
    if (model.size() < 4)
        return std::nullopt;
    std::memcpy(&count, model.constData(), 4);
    if (count <= networkIndex || model.size() < 4 + 8 * qsizetype(count))
        return std::nullopt;
    qint64 offsets[64] = {};
    std::memcpy(offsets, model.constData() + 4, 8 * std::min<qsizetype>(count, 64));
    const qint64 start = offsets[networkIndex];
    qint64 end = model.size();
    for (int next = networkIndex + 1; next < std::min<qint32>(count, 64); ++next) {
        if (offsets[next] >= 0) {
            end = offsets[next];
            break;
        }
    }
    if (start < 0 || end <= start)
        return std::nullopt;
    return std::pair {qsizetype(start), qsizetype(end - start)};
}

// The network part starting with 64 random bytes.
inline QByteArray withRandomNetworkStart(QByteArray model)
{
    const auto part = networkPart(model);
    QRandomGenerator random(74);
    for (qsizetype i = 0; i < 64 && part; ++i)
        model[part->first + i] = char(random.bounded(256));
    return model;
}

// The counts of the network's outermost layer set to 0x7fffffff: its inputs, outputs, weights and the layers in it.
inline QByteArray withCountsOverwritten(QByteArray model)
{
    const auto part = networkPart(model);
    if (!part)
        return model;
    qsizetype at = part->first;
    const auto skipString = [&] {
        quint32 length = 0;
        std::memcpy(&length, model.constData() + at, 4);
        at += 4 + length;
    };
    const auto overwrite = [&] {
        constexpr qint32 most = 0x7fffffff;
        std::memcpy(model.data() + at, &most, 4);
        at += 4;
    };
    // The layer's kind (0, then its name), training and back-propagation flags, its flags.
    if (model.at(at++) == 0)
        skipString();
    at += 1 + 1 + 4;
    overwrite(); // inputs
    overwrite(); // outputs
    overwrite(); // weights
    skipString(); // its name
    overwrite(); // the layers in it
    return model;
}

// One weight of the network changed by one: a model that reads whole and runs, but not the one the line network was
// checked against.
inline QByteArray withOneNetworkByteChanged(QByteArray model)
{
    if (const auto part = networkPart(model)) {
        const qsizetype at = part->first + part->second / 2;
        model[at] = char(model.at(at) == 127 ? 126 : model.at(at) + 1);
    }
    return model;
}

// The dictionary's word list in a format of another version (its mark changed): the engine reads such a model and
// goes without that list; the program's own reading of the models it knows refuses it.
inline QByteArray withWordListOfAnotherFormat(QByteArray model)
{
    constexpr int wordListIndex = 19;
    qint64 offset = -1;
    if (model.size() > 4 + 8 * (wordListIndex + 1))
        std::memcpy(&offset, model.constData() + 4 + 8 * wordListIndex, 8);
    if (offset > 0 && offset + 2 <= model.size())
        model[offset] = char(43);
    return model;
}

// The model with its network in floating point, as the "best" models keep it: each weight the integer one times its
// row's scale, in doubles. It reads whole and the engine runs it; the line network does not.
inline QByteArray withFloatNetwork(const QByteArray &model)
{
    const auto part = networkPart(model);
    if (!part)
        return {};
    const QByteArray network = model.mid(part->first, part->second);
    qsizetype at = 0;
    QByteArray out;
    const auto take = [&](qsizetype count) {
        out.append(network.mid(at, count));
        at += count;
        return network.mid(at - count, count);
    };
    const auto value = [](const QByteArray &bytes, auto zero) {
        std::memcpy(&zero, bytes.constData(), sizeof(zero));
        return zero;
    };
    const auto append = [&](auto number) { out.append(reinterpret_cast<const char *>(&number), sizeof(number)); };
    const auto weights = [&] {
        at += 1; // the mode: whole numbers, scales in doubles
        const qint32 rows = value(network.mid(at, 4), qint32());
        const qint32 columns = value(network.mid(at + 4, 4), qint32());
        at += 8 + 1;
        const QByteArray integers = network.mid(at, qsizetype(rows) * columns);
        at += qsizetype(rows) * columns + 4;
        out.append(char(128));
        append(rows);
        append(columns);
        append(0.0);
        for (qint32 r = 0; r < rows; ++r) {
            const double scale = value(network.mid(at + 8 * r, 8), 0.0);
            for (qint32 c = 0; c < columns; ++c)
                append(double(qint8(integers.at(qsizetype(r) * columns + c))) * scale);
        }
        at += 8 * qsizetype(rows);
    };
    // Each layer by its kind's name (as the files of tesseract 4 and later give it).
    bool named = true;
    std::function<void()> layer = [&] {
        QByteArray kind;
        if (take(1).at(0) == 0)
            kind = take(value(take(4), quint32()));
        else
            named = false;
        take(2);
        const qint32 flags = value(take(4), qint32());
        take(12);
        take(value(take(4), quint32()));
        if (kind == "Input")
            take(20);
        else if (kind == "Convolve" || kind == "Maxpool")
            take(8);
        else if (kind == "LSTM" || kind == "SummLSTM") {
            take(4);
            for (int gate = 0; gate < 4; ++gate)
                weights();
        } else if (kind == "Tanh" || kind == "Softmax")
            weights();
        else {
            const quint32 count = value(take(4), quint32());
            for (quint32 i = 0; i < count; ++i)
                layer();
            if (flags & 64)
                take(4 * qsizetype(value(take(4), quint32())));
        }
    };
    layer();
    if (!named)
        return {};
    // Behind the network its description, then the training flags, of which the lowest says "whole numbers".
    take(value(take(4), quint32()));
    append(value(network.mid(at, 4), qint32()) & ~1);
    at += 4;
    out.append(network.mid(at));
    // The parts behind the network move by the difference.
    QByteArray result = model.left(part->first) + out + model.mid(part->first + part->second);
    const qint64 moved = out.size() - part->second;
    qint32 count = 0;
    std::memcpy(&count, result.constData(), 4);
    for (qint32 i = 0; i < count; ++i) {
        qint64 offset = 0;
        std::memcpy(&offset, result.constData() + 4 + 8 * i, 8);
        if (offset > part->first) {
            offset += moved;
            std::memcpy(result.data() + 4 + 8 * i, &offset, 8);
        }
    }
    return result;
}

} // namespace EnglishModelFiles
