// The history window of the real program as a screen reader meets it on the desktop's accessibility bus (AT-SPI):
// the test starts a session bus and the accessibility bus of its own (at-spi2-core's launcher and registry), runs
// the program on them, opens the window with the hot key and asks the registry for the program's windows.

#include "PreferencesStore.h"

#include "DesktopQueries.h"
#include "HistoryWindowSession.h"
#include "KeyboardTestSupport.h"
#include "RunningVarnisto.h"
#include "Xclip.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

const QString launcherProgram = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// An object on the accessibility bus: the connection name of its application and its path.
struct AccessibleRef
{
    QString service;
    QString path;
};

QList<AccessibleRef> readRefs(const QDBusArgument &argument)
{
    QList<AccessibleRef> refs;
    argument.beginArray();
    while (!argument.atEnd()) {
        AccessibleRef ref;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> ref.service >> path;
        argument.endStructure();
        ref.path = path.path();
        refs.append(ref);
    }
    argument.endArray();
    return refs;
}

QDBusMessage call(QDBusConnection &bus, const AccessibleRef &ref, const QString &interface, const QString &method,
    const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(ref.service, ref.path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

QList<AccessibleRef> children(QDBusConnection &bus, const AccessibleRef &ref)
{
    const QDBusMessage reply
        = call(bus, ref, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return readRefs(reply.arguments().first().value<QDBusArgument>());
}

QString roleName(QDBusConnection &bus, const AccessibleRef &ref)
{
    const QDBusMessage reply
        = call(bus, ref, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().toString()
        : QString();
}

QString name(QDBusConnection &bus, const AccessibleRef &ref)
{
    const QDBusMessage reply = call(bus, ref, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// The accessibility bus of a session bus: the launcher's address, once it has started it.
std::optional<QString> accessibilityBusAddress(QDBusConnection &session)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), u"GetAddress"_qs);
    const QDBusReply<QString> reply = session.call(message, QDBus::Block, 5000);
    if (!reply.isValid() || reply.value().isEmpty())
        return std::nullopt;
    return reply.value();
}

} // namespace

TEST(HistoryAccessibilityBus, TheHistoryWindowIsAnnouncedAsAWindowByItsTitle)
{
    if (!QFileInfo(launcherProgram).isExecutable())
        GTEST_SKIP() << "at-spi2-core is not installed";
    {
        PreferencesStore store(QSettings(
            QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Varnisto"), QStringLiteral("Varnisto"))
                                   .fileName());
        AppPreferences preferences = store.load();
        preferences.hasCompletedOnboarding = true;
        preferences.soundEffectsEnabled = false;
        store.save(preferences);
    }
    PrivateSessionBus sessionBus;
    ASSERT_TRUE(sessionBus.isRunning());
    QProcess launcher;
    launcher.setProcessEnvironment(sessionBus.environment());
    launcher.start(launcherProgram, {QStringLiteral("--launch-immediately")});
    ASSERT_TRUE(launcher.waitForStarted(5000));
    const auto endLauncher = qScopeGuard([&] {
        launcher.terminate();
        if (!launcher.waitForFinished(5000)) {
            launcher.kill();
            launcher.waitForFinished(5000);
        }
    });

    QProcessEnvironment environment = sessionBus.environment();
    const QString sessionAddress = environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, QStringLiteral("test-session"));
    const auto disconnectSession
        = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("test-session")); });
    ASSERT_TRUE(session.isConnected());
    std::optional<QString> address;
    ASSERT_TRUE(waitUntil([&] { return (address = accessibilityBusAddress(session)).has_value(); }, 10000));
    QDBusConnection bus = QDBusConnection::connectToBus(*address, QStringLiteral("test-a11y"));
    const auto disconnectBus = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("test-a11y")); });
    ASSERT_TRUE(bus.isConnected());

    // The program talks to the bus as with a screen reader running.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    RunningVarnisto varnisto(environment);
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with")));
    QLineEdit receiver;
    receiver.setWindowTitle(QStringLiteral("Receiver"));
    receiver.setGeometry(60, 60, 420, 40);
    ASSERT_TRUE(bringToFront(receiver));
    const XclipCopy copy("read me aloud");
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item")));
    ASSERT_TRUE(openHistoryWindow(varnisto, receiver));

    // The registry's applications, their windows; the history window among them, by its title.
    std::optional<AccessibleRef> historyWindow;
    const AccessibleRef registry {
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    QStringList seen;
    std::optional<QString> role;
    waitUntil(
        [&] {
            seen.clear();
            for (const AccessibleRef &application : children(bus, registry)) {
                for (const AccessibleRef &window : children(bus, application)) {
                    const QString windowName = name(bus, window);
                    const QString windowRole = roleName(bus, window);
                    seen.append(windowRole + u": "_qs + windowName);
                    if (windowName == historyWindowTitle()) {
                        role = windowRole;
                        historyWindow = window;
                    }
                }
            }
            return role.has_value();
        },
        10000);
    ASSERT_TRUE(role) << seen.join(u"; "_qs).toStdString();
    EXPECT_TRUE(*role == u"frame"_qs || *role == u"dialog"_qs) << role->toStdString();

    // Down the window to its list: the row reads as it shows.
    QList<AccessibleRef> level {*historyWindow};
    QStringList rows;
    for (int depth = 0; depth < 12 && rows.isEmpty() && !level.isEmpty(); ++depth) {
        QList<AccessibleRef> next;
        for (const AccessibleRef &node : std::as_const(level)) {
            if (roleName(bus, node) == u"list"_qs && name(bus, node) == u"History"_qs) {
                for (const AccessibleRef &row : children(bus, node))
                    rows.append(roleName(bus, row) + u": "_qs + name(bus, row));
            }
            next.append(children(bus, node));
        }
        level = next;
    }
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.last().startsWith(u"list item: Text, read me aloud, from "_qs))
        << rows.join(u"; "_qs).toStdString();
    EXPECT_TRUE(rows.last().endsWith(u", Ctrl+1"_qs)) << rows.last().toStdString();
}
