#pragma once

#include <string>

namespace kuren {

// The error of a write or sync that found no room: a full disk, a quota, or a file that may
// grow no further (a file-size limit, or the file system's own).
bool IsNoRoom(int error);

// How a finished file's sync ended.
enum class SyncOutcome {
    Durable,   // its data (and its entry in the folder, where asked) is on the disk
    Failed,    // the disk refused it
    DiskFull,  // the disk had no room for what was still in memory
};

// A finished file whose data is still to be made durable, held open so that the sync reaches
// that file even when it is renamed or moved in the meantime. Syncing is left to a thread that
// may wait on the disk; the one that finished the file goes on at once.
class CPendingSync {
  public:
    // So many may wait at once (each holds two descriptors); beyond that a file is synced where
    // it finished, and the disk sets the pace.
    static constexpr int kMaximumWaiting = 64;

    CPendingSync() = default;
    ~CPendingSync();
    CPendingSync(CPendingSync&& other) noexcept;
    CPendingSync& operator=(CPendingSync&& other) noexcept;
    CPendingSync(const CPendingSync&) = delete;
    CPendingSync& operator=(const CPendingSync&) = delete;

    // The file `name` in the folder open as `folderFd`; its folder is synced too when
    // `withEntry` (a new or renamed file). `created`: its URL created the file. False when the
    // file or its folder cannot be opened.
    bool Open(int folderFd, const std::string& name, bool withEntry, bool created);

    bool Empty() const { return fd_ < 0; }
    // How many wait in the whole program now.
    static int Waiting();

    // Syncs once; an empty one is durable.
    SyncOutcome Sync();
    // After a failed sync of a file that its URL created: removes the file, when the name still
    // leads to it. True when it was removed.
    bool RemoveCreated();

  private:
    void Close();

    int fd_ = -1;
    int folderFd_ = -1;  // the file's folder, opened so that it can be synced
    std::string name_;
    bool withEntry_ = false;
    bool created_ = false;
};

}  // namespace kuren
