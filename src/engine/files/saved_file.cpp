#include "engine/files/saved_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/files/name_counter.h"
#include "engine/files/storage_path.h"
#include "engine/transfer_error.h"
#include "engine/transfer_text.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/file_util.h"

namespace kuren {

namespace {

constexpr int64_t kResumeMinimum = 4096;
// Generated names can repeat (the hexadecimal parts run together, and the counter restarts
// with every start of the program); a taken name is skipped rather than emptied.
constexpr int kNameAttempts = 64;

[[noreturn]] void ThrowOpenError() {
    throw TransferError(TransferOutcome::FileOpenError);
}
int CreateExclusive(int folder, const std::string& name) {
    return ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0644);
}

// True when `folder` is the folder at `otherPath` (links and other spellings included).
bool IsFolder(const struct stat& folder, const std::string& otherPath) {
    struct stat other {};
    return !otherPath.empty() && ::stat(otherPath.c_str(), &other) == 0 &&
           other.st_dev == folder.st_dev && other.st_ino == folder.st_ino;
}

}  // namespace

std::string_view TypeExtension(std::string_view contentType) {
    if (EqualsNoCase(contentType, "image/jpeg") || EqualsNoCase(contentType, "image/")) {
        return ".jpg";
    }
    if (EqualsNoCase(contentType, "image/gif")) {
        return ".gif";
    }
    if (EqualsNoCase(contentType, "text/html")) {
        return ".htm";
    }
    if (EqualsNoCase(contentType, "text/plain")) {
        return ".txt";
    }
    return {};
}

std::string FileClaimKey(const struct stat& folder, std::string_view name) {
    std::string key = std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + "/";
    key += name;
    return key;
}

std::string FileClaimKeyOfPath(const std::string& path,
                               std::unordered_map<std::string, std::string>& folderKeys) {
    const size_t slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    auto [it, added] = folderKeys.try_emplace(folderPath);
    if (added) {
        struct stat folder {};
        if (::stat(folderPath.c_str(), &folder) == 0) {
            it->second = FileClaimKey(folder, "");
        }
    }
    if (it->second.empty()) {
        return {};
    }
    return it->second + (slash == std::string::npos ? path : path.substr(slash + 1));
}

CSavedFile::~CSavedFile() {
    CloseIfOpen();
    RemovePartFile();
    CloseFolder();
}

void CSavedFile::CloseFolder() {
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

void CSavedFile::RemovePartFile() {
    if (!partName_.empty() && folderFd_ >= 0) {
        CloseIfOpen();
        ::unlinkat(folderFd_, partName_.c_str(), 0);
    }
    partName_.clear();
}

void CSavedFile::Reset() {
    CloseIfOpen();
    RemovePartFile();
    CloseFolder();
    path.clear();
    name_.clear();
    folderPath_.clear();
    folderKey_.clear();
    rootKey_.clear();
    pendingSteps_.clear();
    storageFolder_.clear();
    tempFolder_.clear();
    workingFolder_.clear();
    specialName.clear();
    existingSize = 0;
    overlap_ = 0;
    overlapChecked_ = 0;
    plan_ = Plan::None;
    htmlFetch_ = false;
    serverNamed_ = false;
    created_ = false;
    claims_ = nullptr;
    row_ = -1;
}

void CSavedFile::FailOpen(TransferOutcome outcome, std::string detail) {
    Reset();
    throw TransferError(outcome, std::move(detail));
}

void CSavedFile::FailWrite() {
    diskFull = diskFull || IsNoRoom(errno);
    throw TransferError(TransferOutcome::DiskWriteError);
}

void CSavedFile::FailCreate() {
    // No room for even the file's name is a full disk as well, not a place that cannot be used.
    if (IsNoRoom(errno)) {
        Reset();
        diskFull = true;
        throw TransferError(TransferOutcome::DiskWriteError);
    }
    FailOpen(TransferOutcome::FileOpenError);
}

bool CSavedFile::Claim(const std::string& name) {
    return claims_ == nullptr || claims_->ClaimFile(folderKey_ + name, row_);
}

bool CSavedFile::OpenForJob(const CUrlParts& urlParts, bool htmlFetch,
                            const std::string& storageFolder, const std::string& tempFolder,
                            const SaveGuard& guard) {
    Reset();
    diskFull = false;
    if (!htmlFetch && !urlParts.ok()) {
        ThrowOpenError();
    }
    claims_ = guard.claims;
    row_ = guard.row;
    htmlFetch_ = htmlFetch;
    const uint32_t number = NextNameNumber();
    nameClock_ = SampleClock();

    bool fellBack = false;
    std::string steps;
    if (htmlFetch) {
        folderFd_ = OpenFolderLevels(tempFolder, {}, &folderPath_);
    } else {
        // Folders are made only once an answer is accepted: a refused URL leaves none behind.
        steps = FolderStepsFor(urlParts);
        FolderLevels levels = OpenFolderLevels(storageFolder, steps, LevelMaking::OpenOnly);
        folderFd_ = levels.fd;
        folderPath_ = std::move(levels.path);
        pendingSteps_ = std::move(levels.pending);
        fellBack = levels.fellBack;
        storageFolder_ = storageFolder;
        tempFolder_ = tempFolder;
        workingFolder_ = guard.workingFolder;
        // Rows meet on the path below the storage folder whether or not its levels exist yet,
        // so that a row never starts on a file another row's folders are being made for.
        struct stat root {};
        if (claims_ != nullptr && ::stat(storageFolder.c_str(), &root) == 0) {
            rootKey_ = FileClaimKey(root, steps + "/");
        }
    }
    struct stat folder {};
    if (folderFd_ < 0 || ::fstat(folderFd_, &folder) != 0) {
        FailOpen(TransferOutcome::FileOpenError);
    }
    folderKey_ = FileClaimKey(folder, "");
    // The temporary folder holds the pages of HTML fetch runs, the working folder the
    // program's own files: whatever way a URL reaches them. A folder still to be made is
    // neither.
    if (!htmlFetch && pendingSteps_.empty() && IsFolder(folder, tempFolder)) {
        FailOpen(TransferOutcome::FileOpenError);
    }

    if (htmlFetch || urlParts.fileName.empty() || urlParts.path.find('?') != std::string::npos) {
        plan_ = Plan::Generated;
        pageName_ = htmlFetch || urlParts.fileName.empty();
        queryBaseName_ = SafeFileName(urlParts.fileName);
        name_ = pageName_ ? GeneratedPageName(nameClock_, number)
                          : GeneratedQueryName(queryBaseName_, nameClock_, number);
        specialName = name_;
        return false;
    }

    name_ = SafeFileName(urlParts.fileName);
    if (IsPartFileName(name_) ||
        (pendingSteps_.empty() && IsOwnFileName(name_) && IsFolder(folder, guard.workingFolder))) {
        FailOpen(TransferOutcome::FileOpenError);
    }
    if (!rootKey_.empty() && !claims_->ClaimFile(rootKey_ + name_, row_)) {
        FailOpen(TransferOutcome::SameFile, name_);
    }
    if (!pendingSteps_.empty()) {
        // Nothing can be there yet; the folder's own identity is claimed once it is made.
        plan_ = Plan::Create;
        return false;
    }
    if (!Claim(name_)) {
        FailOpen(TransferOutcome::SameFile, name_);
    }
    // Only a plain file we may write is continued or replaced: never a link, a folder, a
    // device, or a read-only file (checked by mode, so running as root changes nothing).
    struct stat st {};
    if (::fstatat(folderFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        plan_ = Plan::Create;
        return false;
    }
    // Anything but a plain file is not even opened (a device or a pipe could answer to that).
    const int fd = S_ISREG(st.st_mode) ? ::openat(folderFd_, name_.c_str(),
                                                  O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                                       : -1;
    const bool usable =
        fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0;
    // A folder level that could not be made sends the file into the storage folder, where a
    // file of that name belongs to something else.
    if (!usable || fellBack) {
        if (fd >= 0) {
            ::close(fd);
        }
        FailOpen(TransferOutcome::FileOpenError);
    }
    if (st.st_size < kResumeMinimum) {
        ::close(fd);
        plan_ = Plan::Replace;
        return false;
    }
    // The end of the file is asked for again and compared before anything is appended.
    const int64_t overlap = std::min<int64_t>(kResumeOverlap, st.st_size);
    const bool ready =
        ::pread(fd, tail_.data(), static_cast<size_t>(overlap), st.st_size - overlap) == overlap &&
        ::lseek(fd, 0, SEEK_END) == st.st_size;
    if (!ready) {
        ::close(fd);
        FailOpen(TransferOutcome::FileOpenError);
    }
    plan_ = Plan::Continue;
    fd_ = fd;
    isOpen = true;
    existingSize = st.st_size;
    overlap_ = overlap;
    path = JoinPath(folderPath_, name_);
    return true;
}

void CSavedFile::CreateGenerated() {
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        if (attempt > 0) {
            const uint32_t number = NextNameNumber();
            name_ = pageName_ ? GeneratedPageName(nameClock_, number)
                              : GeneratedQueryName(queryBaseName_, nameClock_, number);
        }
        if (!Claim(name_)) {
            continue;
        }
        fd = CreateExclusive(folderFd_, name_);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        FailCreate();
    }
    specialName = name_;
    created_ = true;
    fd_ = fd;
    isOpen = true;
    path = JoinPath(folderPath_, name_);
}

bool CSavedFile::CreateServerNamed(std::string_view serverName) {
    const std::string name = ServerFileName(serverName);
    if (name.empty()) {
        return false;
    }
    // A file already there is someone's: it is neither claimed nor touched.
    struct stat st {};
    if (::fstatat(folderFd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
        return false;
    }
    if ((!rootKey_.empty() && !claims_->ClaimFile(rootKey_ + name, row_)) || !Claim(name)) {
        return false;
    }
    const int fd = CreateExclusive(folderFd_, name);
    if (fd < 0) {
        return false;
    }
    name_ = name;
    specialName = name_;
    serverNamed_ = true;
    created_ = true;
    fd_ = fd;
    isOpen = true;
    path = JoinPath(folderPath_, name_);
    return true;
}

void CSavedFile::CreatePartFile() {
    static std::atomic<uint32_t> partCounter{0};
    const std::string prefix = std::string(kPartFilePrefix) + std::to_string(::getpid()) + "-";
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        partName_ = prefix + std::to_string(partCounter.fetch_add(1));
        fd = CreateExclusive(folderFd_, partName_);
        if (fd < 0 && errno != EEXIST) {
            partName_.clear();
            FailCreate();
        }
        // Locked for this process's life, so that a later run can tell it from a dead one's.
        // Between the creation and the lock another process's sweep may take it: then it is
        // that sweep's to remove, and another name is tried.
        struct stat st {};
        if (fd >= 0 &&
            (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        partName_.clear();
        FailOpen(TransferOutcome::FileOpenError);
    }
    created_ = true;
    fd_ = fd;
    isOpen = true;
}

void CSavedFile::MakePendingFolders() {
    FolderLevels levels =
        WalkFolderLevels(folderFd_, folderPath_, pendingSteps_, LevelMaking::Make);
    pendingSteps_.clear();
    if (levels.fellBack) {
        // As at opening: a level that cannot be made sends the file into the storage folder.
        CloseFolder();
        levels = OpenFolderLevels(storageFolder_, {}, LevelMaking::OpenOnly);
    } else if (levels.fd != folderFd_) {
        CloseFolder();
    }
    folderFd_ = levels.fd;
    folderPath_ = std::move(levels.path);
    struct stat folder {};
    if (folderFd_ < 0 || ::fstat(folderFd_, &folder) != 0 || IsFolder(folder, tempFolder_) ||
        (IsOwnFileName(name_) && IsFolder(folder, workingFolder_))) {
        FailOpen(TransferOutcome::FileOpenError);
    }
    folderKey_ = FileClaimKey(folder, "");
    if (plan_ == Plan::Create && !Claim(name_)) {
        FailOpen(TransferOutcome::SameFile, name_);
    }
}

void CSavedFile::BeginWrite(int64_t contentLength, std::string_view serverName) {
    if (!pendingSteps_.empty()) {
        MakePendingFolders();
    } else if (claims_ != nullptr && claims_->FirstWriteInto(folderKey_)) {
        // Also before continuing a partial file: a run that only continues files in a folder
        // still clears the part files a dead run left there.
        RemoveDeadPartFiles(folderFd_);
    }
    if (fd_ >= 0) {
        // A partial file, open since OpenForJob.
        if (contentLength >= 0 && contentLength < overlap_ - overlapChecked_) {
            throw ResumeMismatch();
        }
        return;
    }
    switch (plan_) {
        case Plan::Create: {
            const int fd = CreateExclusive(folderFd_, name_);
            if (fd < 0) {
                FailCreate();
            }
            created_ = true;
            fd_ = fd;
            isOpen = true;
            path = JoinPath(folderPath_, name_);
            return;
        }
        case Plan::Generated:
            if (!TakesServerName() || serverName.empty() || !CreateServerNamed(serverName)) {
                CreateGenerated();
            }
            return;
        case Plan::Replace:
            CreatePartFile();
            return;
        case Plan::Continue:
        case Plan::None:
            break;
    }
    FailOpen(TransferOutcome::FileOpenError);
}

size_t CSavedFile::WriteChunk(const char* bytes, size_t count) {
    if (fd_ < 0) {
        throw TransferError(TransferOutcome::DiskWriteError);
    }
    size_t compared = 0;
    if (overlapChecked_ < overlap_) {
        compared = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(count), overlap_ - overlapChecked_));
        if (std::memcmp(bytes, tail_.data() + overlapChecked_, compared) != 0) {
            throw ResumeMismatch();
        }
        overlapChecked_ += static_cast<int64_t>(compared);
    }
    if (compared < count && !WriteAll(fd_, std::string_view(bytes + compared, count - compared))) {
        FailWrite();
    }
    return count - compared;
}

void CSavedFile::StartAfresh() {
    CloseIfOpen();
    plan_ = Plan::Replace;
    existingSize = 0;
    overlap_ = 0;
    overlapChecked_ = 0;
    path.clear();
}

void CSavedFile::EndTransfer() {
    if (plan_ == Plan::Replace && !partName_.empty() && fd_ >= 0) {
        isOpen = false;  // kept, and locked, until Settle
        return;
    }
    CloseIfOpen();
}

void CSavedFile::CloseIfOpen() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    isOpen = false;
}

bool CSavedFile::Settle(bool complete) {
    if (plan_ != Plan::Replace || partName_.empty()) {
        return true;
    }
    if (!complete) {
        RemovePartFile();
        return true;
    }
    // On disk before it takes the old file's place, so a crash leaves one or the other. The
    // part file is still open from the transfer, and so still locked: no sweep can take it
    // before it has its name.
    const int fd = fd_ >= 0 ? fd_
                            : ::openat(folderFd_, partName_.c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_CLOEXEC);  // closed by its caller
    bool placed = fd >= 0 && ::fdatasync(fd) == 0;
    diskFull = diskFull || (!placed && IsNoRoom(errno));
    placed = placed && ::renameat(folderFd_, partName_.c_str(), folderFd_, name_.c_str()) == 0;
    if (fd >= 0 && fd != fd_) {
        ::close(fd);
    }
    CloseIfOpen();
    if (!placed) {
        RemovePartFile();
        return false;
    }
    partName_.clear();
    path = JoinPath(folderPath_, name_);
    return true;
}

bool CSavedFile::PrepareSync(CPendingSync& sync) {
    if (path.empty() || name_.empty() || folderFd_ < 0) {
        return true;
    }
    // A continued file kept its name; a new or renamed one has its entry made durable too.
    if (sync.Open(folderFd_, name_, plan_ != Plan::Continue, created_)) {
        return true;
    }
    diskFull = diskFull || IsNoRoom(errno);
    return false;
}

void CSavedFile::RemoveFile() {
    CloseIfOpen();
    RemovePartFile();
    if (created_ && !path.empty() && folderFd_ >= 0 && !name_.empty()) {
        ::unlinkat(folderFd_, name_.c_str(), 0);
    }
    created_ = false;
    path.clear();
    name_.clear();
    CloseFolder();
}

void CSavedFile::ApplyTypeExtension(std::string& notes, std::string_view contentType) {
    if (specialName.empty()) {
        return;
    }
    // The server's name is the file's name; its type is the server's business too.
    std::string_view extension = serverNamed_ ? std::string_view() : TypeExtension(contentType);
    bool hasIt = specialName.size() >= extension.size() &&
                 specialName.compare(specialName.size() - extension.size(), extension.size(),
                                     extension) == 0;
    if (!extension.empty() && !hasIt && !path.empty() && folderFd_ >= 0) {
        std::string renamed = name_ + std::string(extension);
        // Path and name follow only a rename that happened, so later steps act on the real file.
        if (RenameNoReplace(folderFd_, name_, folderFd_, renamed)) {
            name_ = renamed;
            path += extension;
            specialName += extension;
        }
    }
    notes += FormatText(kNoteFileNameFormat, specialName.c_str());
}

}  // namespace kuren
