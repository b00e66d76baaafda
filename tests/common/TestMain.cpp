#include "TestApplication.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test starts the program as a new user does, whatever the tests before it left: no history and no settings.
// Only in the private folders of scripts/with-temp-home, never in a user's own.
class FreshProgramFolders final : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        const QString home = qEnvironmentVariable("VARNISTO_TEST_HOME");
        if (home.isEmpty())
            return;
        const auto empty = [&](const char *variable, const QString &folder) {
            const QString base = qEnvironmentVariable(variable);
            if (!base.isEmpty() && QDir::cleanPath(base).startsWith(QDir::cleanPath(home) + QLatin1Char('/')))
                QDir(base + QLatin1Char('/') + folder).removeRecursively();
        };
        empty("XDG_DATA_HOME", QStringLiteral("Varnisto2"));
        empty("XDG_CONFIG_HOME", QStringLiteral("Varnisto"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    // A text recogniser that meets a recognition model the program does not know starts its program again to try the
    // model (TesseractTextRecognizer::modelCheckArgument): a test program cannot, and says so at once, rather than
    // run its tests again; recognition is then off for that run.
    if (argc == 3 && std::strcmp(argv[1], "--check-recognition-model") == 0)
        return 3;
    // Tests never see the user's own data or settings: scripts/with-temp-home gives each program fresh XDG folders.
    QApplication app(argc, argv);
    prepareTestApplication();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramFolders);
    return RUN_ALL_TESTS();
}
