/*
 * Keeps a finished file and its folder open until a later sync, and counts the open holders
 * program-wide. Open takes both descriptors and raises the count; Close releases both and lowers
 * it, so the count matches the holders that are not empty. Moves hand the descriptors over and
 * leave the source empty.
 */
#include "engine/files/pending_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace kuren {

namespace {

std::atomic<int> waitingCount{0};

}  // namespace

bool IsNoRoom(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

CPendingSync::~CPendingSync() {
    Close();
}

CPendingSync::CPendingSync(CPendingSync&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      folderFd_(std::exchange(other.folderFd_, -1)),
      name_(std::move(other.name_)),
      withEntry_(other.withEntry_),
      created_(other.created_) {}

CPendingSync& CPendingSync::operator=(CPendingSync&& other) noexcept {
    // Self-move is skipped, since Close would otherwise shut the descriptors that are about to be
    // kept.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        folderFd_ = std::exchange(other.folderFd_, -1);
        name_ = std::move(other.name_);
        withEntry_ = other.withEntry_;
        created_ = other.created_;
    }
    return *this;
}

bool CPendingSync::Open(int folderFd, const std::string& name, bool withEntry, bool created) {
    Close();
    // Never waits for a writer, should the name have become a pipe since.
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The folder gets its own descriptor, so the holder does not depend on the caller keeping
    // folderFd open.
    const int folder = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    folderFd_ = folder;
    name_ = name;
    withEntry_ = withEntry;
    created_ = created;
    waitingCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

int CPendingSync::Waiting() {
    return waitingCount.load(std::memory_order_relaxed);
}

SyncOutcome CPendingSync::Sync() {
    if (fd_ < 0) {
        return SyncOutcome::Durable;
    }
    // The folder is synced only once the data sync succeeds, and only for a new or renamed entry.
    bool durable = ::fdatasync(fd_) == 0;
    if (durable && withEntry_) {
        durable = ::fsync(folderFd_) == 0;
    }
    if (durable) {
        return SyncOutcome::Durable;
    }
    // errno comes from whichever call failed, fdatasync or the folder's fsync.
    return IsNoRoom(errno) ? SyncOutcome::DiskFull : SyncOutcome::Failed;
}

bool CPendingSync::RemoveCreated() {
    if (fd_ < 0 || !created_) {
        return false;
    }
    // Moved or replaced since: the name is no longer this file's.
    struct stat open {};
    struct stat named {};
    if (::fstat(fd_, &open) != 0 ||
        ::fstatat(folderFd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        open.st_dev != named.st_dev || open.st_ino != named.st_ino) {
        return false;
    }
    return ::unlinkat(folderFd_, name_.c_str(), 0) == 0;
}

void CPendingSync::Close() {
    if (fd_ < 0) {
        return;
    }
    ::close(fd_);
    ::close(folderFd_);
    // Set to -1 so that a later Close or the destructor neither closes twice nor lowers the count
    // twice.
    fd_ = -1;
    folderFd_ = -1;
    waitingCount.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace kuren
