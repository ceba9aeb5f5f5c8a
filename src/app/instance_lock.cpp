/*
 * Holds the per-folder single-instance lock as a listening socket in the abstract namespace and
 * carries numeric commands from later starts to the first one. Both sides derive the same name
 * from the user id and a hash of the working folder. The holder accepts only peers of its own
 * user, reads newline-ended decimal ids and emits each one. A sender connects, checks the
 * listener's user in turn, writes one line and waits for it to leave.
 */
#include "app/instance_lock.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace kuren {
namespace {

// Abstract names carry no permissions: only a peer of our own user is listened to.
bool PeerIsSameUser(qintptr fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // If the credentials cannot be read, the peer is treated as foreign.
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return false;
    }
    return cred.uid == ::getuid();
}

}  // namespace

QString InstanceLockName(const std::string& workingFolder) {
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(workingFolder),
                                               QCryptographicHash::Sha256)
                          .toHex();
    // The hash keeps the name short whatever the folder's length; the same folder string always
    // gives the same name, while two spellings of one folder give two locks.
    return QStringLiteral("KUREN:%1:%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

CInstanceLock::CInstanceLock(QObject* parent) : QObject(parent) {}

CInstanceLock::~CInstanceLock() {
    Release();
}

bool CInstanceLock::Acquire(const std::string& workingFolder) {
    // Acquiring again first drops any name already held, so one object holds at most one.
    Release();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    // listen fails when another process already holds the name, and that failure is how a second
    // start is detected.
    if (!server_->listen(InstanceLockName(workingFolder))) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &CInstanceLock::OnNewConnection);
    return true;
}

void CInstanceLock::Release() {
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
}

bool CInstanceLock::IsHeld() const {
    return server_ && server_->isListening();
}

void CInstanceLock::OnNewConnection() {
    // Takes every queued connection, since one signal can stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto readCommands = [this, socket] {
            while (socket->canReadLine()) {
                bool ok = false;
                // readLine(32) caps each read; a trimmed line that is not a decimal number, such
                // as "abc", emits nothing.
                int id = socket->readLine(32).trimmed().toInt(&ok);
                if (ok) {
                    emit commandReceived(id);
                }
            }
            // A peer that sends no line end within the limit is not one of ours.
            if (socket->bytesAvailable() > 64) {
                socket->abort();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, readCommands);
        // A quick sender may be gone before its line was looked at.
        connect(socket, &QLocalSocket::disconnected, this, [socket, readCommands] {
            readCommands();
            socket->deleteLater();
        });
    }
}

bool SendInstanceCommand(const std::string& workingFolder, int id, int timeoutMs) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(InstanceLockName(workingFolder));
    // The sender checks the listener's user too, so a name held by another user's process gets no
    // command.
    if (!socket.waitForConnected(timeoutMs) || !PeerIsSameUser(socket.socketDescriptor())) {
        return false;
    }
    socket.write(QByteArray::number(id) + '\n');
    // A line that has already left counts as sent even when waitForBytesWritten returns false.
    bool sent = socket.waitForBytesWritten(timeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    // Waits only when the disconnect did not finish at once.
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return sent;
}

}  // namespace kuren
