// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "support/qt/wait_until.h"

namespace kuren {
namespace {

// The fake server answers every Notify with this id, and the signals below are matched against it.
constexpr uint kShownId = 7;

// A notification server of the test's own, answering Notify with one id.
class FakeNotificationServer final : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    // Only Notify calls are recorded and answered; any other member is reported as unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Notify")) {
            return false;
        }
        {
            // The lock lets Calls() copy the list while handleMessage appends to it, whichever
            // threads they run on.
            std::lock_guard<std::mutex> lock(lock_);
            calls_.push_back(message.arguments());
        }
        // The reply carries kShownId as an unsigned int, the id type that Notify returns.
        connection.send(message.createReply(QVariant::fromValue(kShownId)));
        return true;
    }
    std::vector<QList<QVariant>> Calls() const {
        std::lock_guard<std::mutex> lock(lock_);
        return calls_;
    }

  private:
    mutable std::mutex lock_;
    std::vector<QList<QVariant>> calls_;
};

// A session bus of the test's own, so that no desktop's notifications are touched.
class PrivateBus {
  public:
    // With --print-address=1 the daemon writes its bus address on standard output, and the first
    // line read is taken as that address. If the daemon does not start, the address stays empty,
    // which each test checks first.
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted()) {
            return;
        }
        test::WaitUntil(
            [this] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; });
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Killing the daemon ends the private bus, so nothing on it outlives the test.
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    const QString& address() const { return address_; }

  private:
    QProcess daemon_;
    QString address_;
};

// The signal carries an id and a text argument, the shape that both ActionInvoked and
// ActivationToken use here.
void SendSignal(QDBusConnection& bus, const char* name, uint id, const QString& text) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QString::fromLatin1(name));
    signal << id << text;
    bus.send(signal);
}

TEST(DesktopNotifierTest, NoticeCarriesTheCountsAndItsChoiceRaisesTheWindow) {
    PrivateBus daemon;
    ASSERT_FALSE(daemon.address().isEmpty()) << "dbus-daemon did not start";
    // Two separately named connections are used: the server side holds the virtual object and the
    // well-known name, and the client is the notifier's own.
    QDBusConnection server = QDBusConnection::connectToBus(daemon.address(), "fake-server");
    ASSERT_TRUE(server.isConnected());
    FakeNotificationServer fake;
    ASSERT_TRUE(
        server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

    QDBusConnection client = QDBusConnection::connectToBus(daemon.address(), "notifier");
    int raised = 0;
    {
        CDesktopNotifier notifier([&raised] { ++raised; }, client);
        notifier.NotifyRunEnded(12, 3);
        ASSERT_TRUE(test::WaitUntil([&] { return fake.Calls().size() == 1; }));
        const QList<QVariant> call = fake.Calls().front();
        // Notify takes eight arguments in the notification spec's order: app name, replaces id,
        // icon, summary, body, actions, hints and timeout. Only those at 0 and 3 to 6 are checked.
        ASSERT_EQ(call.size(), 8);
        EXPECT_EQ(call[0].toString(), QStringLiteral("kuren"));
        EXPECT_EQ(call[3].toString(), CDesktopNotifier::Summary());
        EXPECT_EQ(call[4].toString(), CDesktopNotifier::Body(12, 3));
        EXPECT_TRUE(call[4].toString().contains(QStringLiteral("12")));
        EXPECT_TRUE(call[5].toStringList().contains(QStringLiteral("default")));
        const QVariantMap hints = qdbus_cast<QVariantMap>(call[6]);
        EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("kuren"));

        // Another notice's action, or another action, raises nothing; ours does, once the
        // server's answer has told its id.
        ASSERT_TRUE(test::WaitUntil([&] {
            // All four signals are sent again on each poll, because the notifier knows its id only
            // once the reply has been handled. The token signal comes before the matching action.
            SendSignal(server, "ActionInvoked", kShownId + 1, QStringLiteral("default"));
            SendSignal(server, "ActionInvoked", kShownId, QStringLiteral("other"));
            SendSignal(server, "ActivationToken", kShownId, QStringLiteral("token-1"));
            SendSignal(server, "ActionInvoked", kShownId, QStringLiteral("default"));
            return raised > 0;
        }));
        // The activation token from the signal is expected in the environment by the time the
        // window is raised.
        EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("token-1"));
        // The variable is unset so it does not carry over into later tests in the same process.
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
    // The named connections are dropped only after the notifier has been destroyed at the end of
    // the block.
    QDBusConnection::disconnectFromBus("notifier");
    QDBusConnection::disconnectFromBus("fake-server");
}

// Without any server the call fails quietly and nothing waits for it.
TEST(DesktopNotifierTest, WithoutAServerNothingHappens) {
    PrivateBus daemon;
    ASSERT_FALSE(daemon.address().isEmpty());
    QDBusConnection client = QDBusConnection::connectToBus(daemon.address(), "lonely");
    int raised = 0;
    {
        CDesktopNotifier notifier([&raised] { ++raised; }, client);
        // The call must return without blocking; the error reply is handled later.
        notifier.NotifyRunEnded(1, 0);
        // The answer (an error) arrives as an event; the watcher is gone once it has.
        ASSERT_TRUE(test::WaitUntil([&] { return notifier.findChildren<QObject*>().isEmpty(); }));
    }
    EXPECT_EQ(raised, 0);
    // No connection named "none" was opened, so this one is not connected and the call must simply
    // do nothing.
    CDesktopNotifier disconnected([&raised] { ++raised; }, QDBusConnection(QStringLiteral("none")));
    disconnected.NotifyRunEnded(1, 0);
    QDBusConnection::disconnectFromBus("lonely");
}

}  // namespace
}  // namespace kuren
