/*
 * Qt-backed message and power services: a modal warning box, and a logind PowerOff call on the
 * system bus.
 */
#include "app/qt_services.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QMessageBox>

#include "dialogs/core_texts.h"
#include "dialogs/window_texts.h"

namespace kuren {

void CMessageBoxSink::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, CoreText(kAppTitle), CoreText(text), QMessageBox::Ok);
    box.exec();
}

bool CLogindPowerControl::PowerOff() {
    QDBusInterface logind("org.freedesktop.login1", "/org/freedesktop/login1",
                          "org.freedesktop.login1.Manager", QDBusConnection::systemBus());
    if (!logind.isValid()) {
        // No reachable logind gives false without calling.
        return false;
    }
    QDBusReply<void> reply = logind.call("PowerOff", false);
    // An error reply, such as a refused call, also gives false.
    return reply.isValid();
}

}  // namespace kuren
