// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace kuren {

namespace {

// Name, object path and interface of the freedesktop notification service; both the Notify call
// and the signal subscriptions use them.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Key of the notice's default action; OnActionInvoked raises the window only for this key.
const QString kDefaultAction = QStringLiteral("default");
// The server's own time-out.
constexpr int kServerTimeout = -1;

}  // namespace

CDesktopNotifier::CDesktopNotifier(std::function<void()> raise, QDBusConnection bus,
                                   QObject* parent)
    : QObject(parent), raise_(std::move(raise)), bus_(std::move(bus)) {
    // Without a bus no signal is subscribed, and NotifyRunEnded returns at once as well, so the
    // notifier stays idle.
    if (!bus_.isConnected()) {
        return;
    }
    // The server sends these signals for every notice it shows, so both slots filter on shownId_.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                 SLOT(OnActivationToken(uint, QString)));
}

QString CDesktopNotifier::Summary() {
    return tr("ﾀﾞｳﾝﾛｰﾄﾞが終わりました - ｸﾚﾝ");
}

QString CDesktopNotifier::Body(int succeeded, int failed) {
    return tr("成功: %1 件  失敗: %2 件").arg(succeeded).arg(failed);
}

void CDesktopNotifier::NotifyRunEnded(int succeeded, int failed) {
    if (!bus_.isConnected()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    // Lets the server show the program's name and icon and group its notices.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kuren"));
    // In Notify's order: app name, replaces-id 0 for a new notice, icon, summary, body, action
    // key/label pairs, hints, time-out.
    call << QStringLiteral("kuren") << 0u << QStringLiteral("kuren") << Summary()
         << Body(succeeded, failed) << QStringList{kDefaultAction, tr("表示")} << hints
         << kServerTimeout;
    // Asynchronous, so the thread never waits on the server; the watcher is a child of this
    // notifier and deletes itself after the reply.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                QDBusPendingReply<uint> reply = *done;
                // An error (no service, none that starts) is no business of the user's.
                if (!reply.isError()) {
                    // Each new notice replaces shownId_, so only the latest one can raise the
                    // window.
                    shownId_ = reply.value();
                }
                done->deleteLater();
            });
}

void CDesktopNotifier::OnActivationToken(uint id, const QString& token) {
    // Sent before ActionInvoked: lets a Wayland compositor give the raised window the focus.
    if (id == shownId_ && shownId_ != 0 && !token.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }
}

void CDesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    // An empty raise_ is never called.
    if (id == shownId_ && shownId_ != 0 && action == kDefaultAction && raise_) {
        raise_();
    }
}

}  // namespace kuren
