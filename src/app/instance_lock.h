#pragma once

#include <QObject>
#include <string>

class QLocalServer;

namespace kuren {

// The name of the lock of a working folder in the abstract socket namespace: per user and per
// folder, short enough for any folder length.
QString InstanceLockName(const std::string& workingFolder);

// One instance per working folder. The first start listens on a local socket named after the
// folder: listening is the lock, and the socket is the channel through which later starts send
// their commands. The kernel drops the name with the process, so no stale lock outlives a crash.
class CInstanceLock : public QObject {
    Q_OBJECT
  public:
    explicit CInstanceLock(QObject* parent = nullptr);
    ~CInstanceLock() override;

    // True for the first instance (the lock is now held), false when another process holds it.
    bool Acquire(const std::string& workingFolder);
    void Release();
    bool IsHeld() const;

  signals:
    // A command id sent by a later start of the same user.
    void commandReceived(int id);

  private:
    void OnNewConnection();

    QLocalServer* server_ = nullptr;
};

// Later start: sends `id` to the first instance of the folder. False when there is none.
bool SendInstanceCommand(const std::string& workingFolder, int id, int timeoutMs = 3000);

// The command a second start sends to the running one: take the hand-over files. It crosses
// processes, so its number is fixed.
constexpr int ID_TAKE_HANDOVER = 32972;

}  // namespace kuren
