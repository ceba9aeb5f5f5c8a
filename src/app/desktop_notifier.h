// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace kuren {

// The notice of a run that ended while the user looked elsewhere: a freedesktop notification
// over D-Bus. Sent without asking whether a service runs (one starts on demand) and without
// waiting for any answer; a missing service costs nothing. Choosing the notification raises the
// main window through `raise`.
class CDesktopNotifier final : public QObject {
    Q_OBJECT

  public:
    CDesktopNotifier(std::function<void()> raise, QDBusConnection bus, QObject* parent = nullptr);

    void NotifyRunEnded(int succeeded, int failed);

    // The texts of a notice, for its tests.
    static QString Summary();
    static QString Body(int succeeded, int failed);

  private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnActivationToken(uint id, const QString& token);

  private:
    std::function<void()> raise_;
    QDBusConnection bus_;
    uint shownId_ = 0;  // the server's id of the last notice, once it has answered
};

}  // namespace kuren
