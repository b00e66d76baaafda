#pragma once

// The English recognition model for tests, and copies of it as a disk error, an interrupted update or another build
// would leave it.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>

#include <cstring>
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

} // namespace EnglishModelFiles
