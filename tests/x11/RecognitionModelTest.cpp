// The real program with the English model damaged as a disk error or an interrupted package update leaves it, or
// altered (TESSDATA_PREFIX pointing at the copy): a damaged model turns text recognition off, and the program runs
// on and keeps the copied picture; an altered one that the engine reads (one weight changed, the network in floating
// point as the "best" models keep it, a word list of a later format) is read by the engine, not the program's own
// line network, and the log says so. A model the program does not know is tried once by the engine in a process of
// its own; the next start remembers the verdict.

#include "PreferencesStore.h"
#include "SQLiteHistoryStore.h"
#include "UserSettingsFile.h"

#include "EnglishModelFiles.h"
#include "ProgramFiles.h"
#include "RunningVarnisto.h"
#include "TextLineNetwork.h"
#include "Xclip.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
                EXPECT_TRUE(varnisto.waitForLog(
                    QStringLiteral("recognition failed: the English text recognition model could not be loaded"), 1,
                    60000));
                EXPECT_TRUE(varnisto.log().contains(QStringLiteral("Text recognition is off")));
                EXPECT_TRUE(varnisto.log().contains(QString::fromUtf8(row.refusedBy)));
                EXPECT_TRUE(waitUntil([] { return storedImageTexts().size() == 1; }, 10000));
            } else {
                EXPECT_TRUE(waitUntil(
                    [] {
                        const auto texts = storedImageTexts();
                        return texts.size() == 1
                            && texts.first().value_or(QString()).contains(QStringLiteral("Invoices"));
                    },
                    60000));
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
