#include "AccessibleInterfaces.h"
#include "AppDelegate.h"
#include "AppLogging.h"
#include "CrashLog.h"
#include "KeyNameTranslator.h"
#include "Localization.h"
#include "MemoryTuning.h"
#include "MessageBoxAlertPresenter.h"
#include "PreferencesStore.h"
#include "QtTranslations.h"
#include "SingleInstance.h"
#include "Symbols.h"
#include "TerminationSignals.h"
#include "TesseractTextRecognizer.h"
#include "UserSettingsFile.h"
#include "WebPagePreviews.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QImageReader>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A line for the user on the error output, where a program started from a terminal or a session log speaks.
void tellUser(const QString &message)
{
    std::fprintf(stderr, "varnisto: %s\n", qUtf8Printable(message));
}

} // namespace

// The program, from its start to the end of its event loop and the destruction of all it made.
int run(int argc, char **argv)
{
    // Until the event loop runs, a termination signal has its default action and ends the process at once.
    traceStartup("main");
    tuneMemoryAllocatorForLargeLists();
    prepareWebPagePreviews();
    QApplication app(argc, argv);
    traceStartup("application");
    QCoreApplication::setOrganizationName(QStringLiteral("Varnisto"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnisto"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNISTO_VERSION));
    // Varnisto lives in the background: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt refuses images above 128 MB by default, which an 8K screenshot passes; keep a limit against
    // decompression bombs, but one that real screenshots stay under.
    QImageReader::setAllocationLimit(1024);
    // Before the first icon is looked up: the windows' symbols come from the installed theme where the desktop
    // has none, and an icon looked up once is not looked up again.
    Symbols::useInstalledThemeAsFallback();
    // Screen readers are told what each window and control is, before the first window is asked.
    installAccessibleInterfaces();
    QGuiApplication::setDesktopFileName(QStringLiteral("varnisto"));
    // Every window, dialogs included, carries the program's icon rather than the window manager's generic one.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/varnisto.svg")));
    // Keys that Qt writes itself (menus, key sequence fields) follow the interface language like ours do, and so do
    // Qt's own menus and dialogs (a text field's edit menu, the file dialogs), from the system's translations of Qt.
    KeyNameTranslator keyNames;
    QCoreApplication::installTranslator(&keyNames);
    QtTranslations qtTexts;
    QCoreApplication::installTranslator(&qtTexts);

    const UserSettingsFile settingsFile;
    if (settingsFile.isStandIn())
        tellUser(settingsFile.problem());
    else // what this start has to say comes in the user's language
        setCurrentInterfaceLanguage(supportedLanguageCode(PreferencesStore(settingsFile.filePath()).load().language));

    traceStartup("language");
    // One copy per history, settled before the history is opened.
    const QString supportDirectory = AppDelegate::makeSupportDirectory();
#ifndef VARNISTO_SANITIZED_BUILD
    // A fault from here on leaves its stack in the support directory; the next start says where. (Under the
    // sanitizers their own report says more.)
    CrashLog::install(supportDirectory, QCoreApplication::applicationVersion());
#endif
    SingleInstance instance(supportDirectory);
    switch (instance.claim(QDBusConnection::sessionBus())) {
    case SingleInstance::Role::primary:
        break;
    case SingleInstance::Role::handedOver:
        return 0;
    case SingleInstance::Role::refused:
        // Said on the error output, and in a window: started from the desktop's menu, nobody reads the output.
        tellUser(instance.refusal());
        MessageBoxAlertPresenter().inform(AlertPresenter::Style::warning, instance.refusal(), QString());
        return 1;
    }

    traceStartup("single instance");
    // A termination request, the end of the desktop session and Quit all leave the event loop the same way, and
    // the delegate prepares for termination on the way out. A history that could not be written at the claim is
    // locked as soon as it can be, before its first write.
    AppDelegate delegate(
        {supportDirectory, settingsFile.filePath(), [&instance] { return instance.holdLockForWriting(); }},
        PlatformServices::forCurrentPlatform(), std::make_unique<MessageBoxAlertPresenter>());
    QObject::connect(
        &instance, &SingleInstance::showHistoryRequested, &delegate, &AppDelegate::showHistoryWindowOnRequest);
    traceStartup("services");
    TerminationSignals terminationSignals;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &terminationSignals, &TerminationSignals::install);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}

int main(int argc, char **argv)
{
    // Started again by itself to try a text recognition model with the engine: a process that may end on the model,
    // and does nothing else.
    if (argc == 3 && std::strcmp(argv[1], TesseractTextRecognizer::modelCheckArgument) == 0)
        return TesseractTextRecognizer::checkModel(QString::fromLocal8Bit(argv[2]));
    const int code = run(argc, argv);
    // Everything the program made is gone but a recognition that did not stop in time: the process ends without the
    // destruction of the static objects that it may still use.
    if (TextRecognizer::isWorkLeftRunning()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
