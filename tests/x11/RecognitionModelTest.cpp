// The real program with the English model damaged as a disk error or an interrupted package update leaves it, or
// altered (TESSDATA_PREFIX pointing at the copy): a damaged model turns text recognition off, and the program runs
// on and keeps the copied picture; an altered one that the engine reads (one weight changed, the network in floating
// point as the "best" models keep it, a word list of a later format) is read by the engine, not the program's own
// line network, and the log says so. A model the program does not know is tried once by the engine in a process of
// its own; the next start remembers the verdict, as long as the engine is of the same version and the check was not
// ended from outside. A model or verdicts file that would keep a reading waiting or flood it never stalls the program.

#include "PreferencesStore.h"
#include "SQLiteHistoryStore.h"
#include "UserSettingsFile.h"

#include "EnglishModelFiles.h"
#include "ProgramActivity.h"
#include "ProgramFiles.h"
#include "RunningVarnisto.h"
#include "TextLineNetwork.h"
#include "Xclip.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Two lines of dark text on white, as a PNG.
QByteArray textPicture()
{
    QImage image(720, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(20, 45, QStringLiteral("Quarterly report for the northern region"));
    painter.drawText(20, 85, QStringLiteral("Invoices paid in full before March"));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The images in the history, newest first, with the text recognised in each.
QList<std::optional<QString>> storedImageTexts()
{
    SQLiteHistoryStore store(supportDirectory());
    QList<std::optional<QString>> texts;
    if (const auto items = store.loadRecentItems(100)) {
        for (const ClipboardItem &item : *items) {
            if (item.kind == ClipboardKind::image)
                texts.append(std::optional<QString>(item.text));
        }
    }
    return texts;
}

// Where the program keeps the engine's verdicts on models it does not know.
QString verdictsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Varnisto/RecognitionModels.conf");
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A FIFO at the path, which keeps whoever opens it for reading waiting until something writes into it.
void makeFifo(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

bool isFifo(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A history without items and the usual preferences, for the next start.
void startAfresh()
{
    QDir(supportDirectory()).removeRecursively();
    AppPreferences preferences;
    preferences.hasCompletedOnboarding = true;
    preferences.soundEffectsEnabled = false;
    PreferencesStore(UserSettingsFile::standardPath()).save(preferences);
}

// The program with its English model in `models`, started and ready.
std::unique_ptr<RunningVarnisto> startedVarnisto(const QString &models)
{
    QProcessEnvironment environment = environmentWithoutSessionBus();
    environment.insert(QStringLiteral("TESSDATA_PREFIX"), models);
    auto varnisto = std::make_unique<RunningVarnisto>(environment);
    EXPECT_TRUE(varnisto->waitForStarted());
    EXPECT_TRUE(varnisto->waitForLog(QStringLiteral("started with 0 items")));
    return varnisto;
}

// The check of a model that the program runs in a process of its own, while it runs.
std::optional<pid_t> runningModelCheck(qint64 program)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isProcess = false;
        const pid_t pid = entry.toInt(&isProcess);
        if (!isProcess)
            continue;
        const QByteArray stat = fileText(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 1).simplified().split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == program
            && fileText(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains("--check-recognition-model"))
            return pid;
    }
    return std::nullopt;
}

// Ends the program as the desktop does and answers whether it ended within a second of its own: it may not sleep
// for a second on the way (waiting for something that never comes), nor work for one, however long a busy machine
// makes it wait for the processor.
bool quitsWithinASecond(RunningVarnisto &varnisto)
{
    QElapsedTimer sinceQuit;
    sinceQuit.start();
    qint64 processorMs = 0;
    const qint64 pid = varnisto.process().processId();
    varnisto.terminate();
    const bool ended = waitWhileProgramWorks(
        pid, [&] { return varnisto.process().state() == QProcess::NotRunning; }, 1000, &processorMs);
    std::cout << (ended ? "ended " : "still running ") << sinceQuit.elapsed() << " ms after the quit, having worked "
              << processorMs << " ms on it" << std::endl;
    return varnisto.waitForFinished(0) && processorMs < 1000;
}

bool readsTheInvoices()
{
    const auto texts = storedImageTexts();
    return texts.size() == 1 && texts.first().value_or(QString()).contains(QStringLiteral("Invoices"));
}

// Recognition is background work at idle priority: on a busy machine it waits for the processor as long as it must.
bool waitForRecognitionFailure(RunningVarnisto &varnisto)
{
    return waitWhileProgramWorks(varnisto.process().processId(), [&] {
        return varnisto.log().contains(
            QStringLiteral("recognition failed: the English text recognition model could not be loaded"));
    });
}

} // namespace

TEST(RecognitionModel, ADamagedModelTurnsRecognitionOffAndAnAlteredOneGoesToTheEngine)
{
    const QByteArray model = EnglishModelFiles::model();
    if (model.isEmpty()) {
        ASSERT_FALSE(EnglishModelFiles::modelPackageInstalled())
            << "tesseract-ocr-eng is installed, but its model is not in " << qPrintable(EnglishModelFiles::folder());
        GTEST_SKIP() << "no English model installed";
    }
    const struct
    {
        const char *name;
        QByteArray bytes;
        // What the log names as the check that refused it; none for a model the engine reads.
        const char *refusedBy;
    } cases[] = {
        {"64 random bytes at the network's start", EnglishModelFiles::withRandomNetworkStart(model),
            "was refused by the engine, which ended abnormally"},
        {"the network's counts set to 0x7fffffff", EnglishModelFiles::withCountsOverwritten(model),
            "was refused by the engine, which ended abnormally"},
        // The network the program knows, with a part that does not read as the program knows it.
        {"a word list of another format", EnglishModelFiles::withWordListOfAnotherFormat(model),
            "was refused by the reading of the models the program knows, at the dictionary's word list"},
        {"one weight changed", EnglishModelFiles::withOneNetworkByteChanged(model), nullptr},
        {"the network in floating point", EnglishModelFiles::withFloatNetwork(model), nullptr},
        {"a word list of another format and one weight changed",
            EnglishModelFiles::withOneNetworkByteChanged(EnglishModelFiles::withWordListOfAnotherFormat(model)),
            nullptr},
    };
    const QByteArray picture = textPicture();
    for (const auto &row : cases) {
        const bool known = TextLineNetwork::isCheckedModel(row.bytes);
        QTemporaryDir models;
        ASSERT_TRUE(models.isValid());
        QFile file(models.filePath(QStringLiteral("eng.traineddata")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(row.bytes), row.bytes.size());
        file.close();
        // The second start finds the verdict of the first.
        for (const bool again : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (again ? ", started again" : ""));
            QDir(supportDirectory()).removeRecursively();
            AppPreferences preferences;
            preferences.hasCompletedOnboarding = true;
            preferences.soundEffectsEnabled = false;
            PreferencesStore(UserSettingsFile::standardPath()).save(preferences);

            QProcessEnvironment environment = environmentWithoutSessionBus();
            environment.insert(QStringLiteral("TESSDATA_PREFIX"), models.path());
            RunningVarnisto varnisto(environment);
            ASSERT_TRUE(varnisto.waitForStarted());
            ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));
            XclipCopy copy(picture, QStringLiteral("image/png"));
            if (row.refusedBy) {
                // The engine is never given the file: recognition fails as for any unreadable model, once per
                // picture.
                EXPECT_TRUE(waitForRecognitionFailure(varnisto));
                EXPECT_TRUE(varnisto.log().contains(QStringLiteral("Text recognition is off")));
                EXPECT_TRUE(varnisto.log().contains(QString::fromUtf8(row.refusedBy)));
                EXPECT_TRUE(waitUntil([] { return storedImageTexts().size() == 1; }, 10000));
            } else {
                EXPECT_TRUE(waitWhileProgramWorks(varnisto.process().processId(), readsTheInvoices));
                EXPECT_TRUE(varnisto.log().contains(QStringLiteral("Text lines are read by the engine")));
            }
            // A model the program does not know is tried with the engine once; its verdict is remembered.
            EXPECT_EQ(varnisto.log().contains(QStringLiteral("it is tried with the engine in a process of its own")),
                !known && !again);
            EXPECT_EQ(
                varnisto.log().contains(QStringLiteral("as a check with the engine found before")), !known && again);
            varnisto.terminate();
            ASSERT_TRUE(varnisto.waitForFinished());
            EXPECT_TRUE(varnisto.exitedWith(0));
            const auto texts = storedImageTexts();
            ASSERT_EQ(texts.size(), 1);
            if (row.refusedBy)
                EXPECT_FALSE(texts.first().has_value());
            else
                EXPECT_TRUE(texts.first().value_or(QString()).contains(QStringLiteral("Quarterly report")));
        }
    }
}

// A verdict holds only when the engine gave it: a check ended from outside (the memory's guard kills it, the end of
// the session ends it together with the program, it hangs until the program quits) leaves none, and a verdict of
// another version of the engine, or of an earlier run that named none, is not taken. The next start checks again, and
// the engine reads the model.
TEST(RecognitionModel, OnlyTheEnginesOwnVerdictOfItsVersionIsKept)
{
    const QByteArray model = EnglishModelFiles::model();
    if (model.isEmpty())
        GTEST_SKIP() << "no English model installed";
    const QByteArray altered = EnglishModelFiles::withOneNetworkByteChanged(model);
    ASSERT_FALSE(TextLineNetwork::isCheckedModel(altered));
    const QByteArray fingerprint = QCryptographicHash::hash(altered, QCryptographicHash::Sha256).toHex();
    QTemporaryDir models;
    ASSERT_TRUE(models.isValid());
    writeFile(models.filePath(QStringLiteral("eng.traineddata")), altered);
    const QByteArray picture = textPicture();

    enum class Before {
        checkKilled,
        checkAndProgramTerminated,
        checkStoppedAndProgramQuit,
        verdictWithoutVersion,
        verdictOfAnotherVersion
    };
    const struct
    {
        const char *name;
        Before before;
    } cases[] = {
        {"the check killed", Before::checkKilled},
        {"the check and the program terminated together", Before::checkAndProgramTerminated},
        {"the check stopped and the program quit", Before::checkStoppedAndProgramQuit},
        {"a refusal without the engine's version", Before::verdictWithoutVersion},
        {"a refusal by another version of the engine", Before::verdictOfAnotherVersion},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        QFile::remove(verdictsPath());
        startAfresh();
        if (row.before == Before::verdictWithoutVersion) {
            writeFile(verdictsPath(),
                "[models]\n" + fingerprint
                    + "=\"refused by the engine, which ended abnormally while it loaded the model "
                      "or read a picture with it\"\n");
        } else if (row.before == Before::verdictOfAnotherVersion) {
            writeFile(verdictsPath(), "[verdicts]\n" + fingerprint + "%200.1.0=ended-abnormally\n");
        } else {
            const auto varnisto = startedVarnisto(models.path());
            const qint64 program = varnisto->process().processId();
            XclipCopy copy(picture, QStringLiteral("image/png"));
            std::optional<pid_t> check;
            ASSERT_TRUE(
                waitWhileProgramWorks(program, [&] { return (check = runningModelCheck(program)).has_value(); }));
            if (row.before == Before::checkKilled) {
                ::kill(*check, SIGKILL);
                EXPECT_TRUE(waitForRecognitionFailure(*varnisto));
                EXPECT_TRUE(varnisto->log().contains(QStringLiteral("no check: the check was ended from outside")));
                EXPECT_TRUE(quitsWithinASecond(*varnisto));
            } else {
                if (row.before == Before::checkStoppedAndProgramQuit)
                    ::kill(*check, SIGSTOP);
                else
                    ::kill(*check, SIGTERM);
                EXPECT_TRUE(quitsWithinASecond(*varnisto));
                EXPECT_TRUE(varnisto->exitedWith(0));
                // The stopped check is gone with the program.
                EXPECT_TRUE(waitUntil([&] { return ::kill(*check, 0) != 0; }, 10000));
            }
            EXPECT_FALSE(fileText(verdictsPath()).contains(fingerprint)) << fileText(verdictsPath()).constData();
        }

        startAfresh();
        const auto varnisto = startedVarnisto(models.path());
        XclipCopy copy(picture, QStringLiteral("image/png"));
        EXPECT_TRUE(waitWhileProgramWorks(varnisto->process().processId(), readsTheInvoices));
        EXPECT_TRUE(varnisto->log().contains(QStringLiteral("it is tried with the engine in a process of its own")));
        EXPECT_FALSE(varnisto->log().contains(QStringLiteral("as a check with the engine found before")));
        EXPECT_TRUE(quitsWithinASecond(*varnisto));
        // The engine's verdict is kept, beside what the file held.
        const QByteArray verdicts = fileText(verdictsPath());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\[verdicts\\]\n(.*\n)*") + QString::fromLatin1(fingerprint)
            + QStringLiteral("%20[0-9][^=]*=readable\n"))
                        .match(QString::fromUtf8(verdicts))
                        .hasMatch())
            << verdicts.constData();
        if (row.before == Before::verdictWithoutVersion) {
            EXPECT_TRUE(verdicts.startsWith(QByteArray("[models]\n" + fingerprint + "="))) << verdicts.constData();
        } else if (row.before == Before::verdictOfAnotherVersion) {
            EXPECT_TRUE(verdicts.contains(QByteArray(fingerprint + "%200.1.0=ended-abnormally\n")))
                << verdicts.constData();
        }
    }
}

// A model file or a verdicts file that is a FIFO (whose opening waits for a writer) or far too large is not read: a
// model that cannot be read turns recognition off, as a missing one does; without the verdicts the model is checked,
// and the verdict is not kept. The program quits as quickly as without any of it, and what stood at the paths stays.
TEST(RecognitionModel, AFileThatWouldKeepTheReadingWaitingOrFloodItNeverStallsTheProgram)
{
    const QByteArray model = EnglishModelFiles::model();
    if (model.isEmpty())
        GTEST_SKIP() << "no English model installed";
    const QByteArray altered = EnglishModelFiles::withOneNetworkByteChanged(model);
    const QByteArray picture = textPicture();
    enum class Trouble { none, modelFifo, modelTooLarge, verdictsFifo, verdictsTooLarge };
    const struct
    {
        const char *name;
        Trouble trouble;
        // The words of the log that tell what was refused.
        const char *refusal;
    } cases[] = {
        {"nothing wrong", Trouble::none, nullptr},
        {"the model a FIFO", Trouble::modelFifo, "was refused by the look for the file: it is not a regular file"},
        {"the model of 300 MB", Trouble::modelTooLarge, "was refused by the look for the file: it is too large"},
        {"the verdicts a FIFO", Trouble::verdictsFifo, "are neither read nor kept: it is not a regular file"},
        {"the verdicts of 185 MB", Trouble::verdictsTooLarge, "are neither read nor kept: it is too large"},
    };
    constexpr qint64 largeVerdicts = 185'000'000;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        QTemporaryDir models;
        ASSERT_TRUE(models.isValid());
        const QString modelPath = models.filePath(QStringLiteral("eng.traineddata"));
        QFile::remove(verdictsPath());
        startAfresh();
        switch (row.trouble) {
        case Trouble::none:
            writeFile(modelPath, altered);
            break;
        case Trouble::modelFifo:
            makeFifo(modelPath);
            break;
        case Trouble::modelTooLarge: {
            QFile file(modelPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(300'000'000)); // a sparse file: no disk is filled
            break;
        }
        case Trouble::verdictsFifo:
            writeFile(modelPath, altered);
            makeFifo(verdictsPath());
            break;
        case Trouble::verdictsTooLarge: {
            writeFile(modelPath, altered);
            QFile file(verdictsPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.write("[verdicts]\n") > 0);
            ASSERT_TRUE(file.resize(largeVerdicts));
            break;
        }
        }
        const auto varnisto = startedVarnisto(models.path());
        XclipCopy copy(picture, QStringLiteral("image/png"));
        if (row.trouble == Trouble::modelFifo || row.trouble == Trouble::modelTooLarge) {
            EXPECT_TRUE(waitForRecognitionFailure(*varnisto));
            EXPECT_TRUE(varnisto->log().contains(QStringLiteral("Text recognition is off")));
            EXPECT_TRUE(waitUntil([] { return storedImageTexts().size() == 1; }, 10000));
        } else {
            EXPECT_TRUE(waitWhileProgramWorks(varnisto->process().processId(), readsTheInvoices));
        }
        if (row.refusal) {
            EXPECT_TRUE(varnisto->log().contains(QString::fromUtf8(row.refusal))) << row.refusal;
        }
        ASSERT_TRUE(quitsWithinASecond(*varnisto));
        EXPECT_TRUE(varnisto->exitedWith(0));
        if (row.trouble == Trouble::modelFifo) {
            EXPECT_TRUE(isFifo(modelPath));
        } else if (row.trouble == Trouble::verdictsFifo) {
            EXPECT_TRUE(isFifo(verdictsPath()));
        } else if (row.trouble == Trouble::verdictsTooLarge) {
            EXPECT_EQ(QFileInfo(verdictsPath()).size(), largeVerdicts);
        }
        QFile::remove(verdictsPath());
    }
}
