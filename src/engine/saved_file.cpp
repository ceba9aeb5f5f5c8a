/*
 * Chooses, opens and later renames or removes the file a URL's body is written into, always
 * working relative to a folder descriptor held in folderFd_. OpenForJob must come first: it opens
 * the folder and then either creates a generated name, retrying while names collide, or uses the
 * URL's own file name. With the URL's name, an existing writable regular file is kept for
 * resuming, or emptied if it is short. WriteChunk appends through fd_. RemoveFile and
 * ApplyTypeExtension act on name_ inside that same folder until Reset, RemoveFile or the
 * destructor closes it.
 */
#include "engine/saved_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "engine/name_counter.h"
#include "engine/storage_path.h"
#include "engine/transfer_error.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/file_util.h"

namespace kuren {

namespace {

// An existing file shorter than this is emptied and fetched whole. For example, a 4095-byte file
// is truncated to zero, while a 4096-byte one is continued from byte 4096.
constexpr int64_t kResumeMinimum = 4096;
// Generated names can repeat (the hexadecimal parts run together, and the counter restarts
// with every start of the program); a taken name is skipped rather than emptied.
constexpr int kNameAttempts = 64;

// Marked noreturn so callers can end a failing branch with the call alone.
[[noreturn]] void ThrowOpenError() {
    throw TransferError("ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
}
[[noreturn]] void ThrowWriteError() {
    throw TransferError("ﾃﾞｨｽｸﾗｲﾄｴﾗｰ");
}

// O_EXCL makes a taken name fail with EEXIST, which OpenForJob treats as a collision. O_NOFOLLOW
// refuses a symbolic link at that name.
int CreateExclusive(int folder, const std::string& name) {
    return ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0644);
}

}  // namespace

// Any type not listed gives an empty extension, and ApplyTypeExtension then renames nothing.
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

CSavedFile::~CSavedFile() {
    CloseIfOpen();
    CloseFolder();
}

// Moves both descriptors and sets the source's to -1, so the source's destructor closes neither of
// them a second time.
CSavedFile::CSavedFile(CSavedFile&& other) noexcept
    : path(std::move(other.path)),
      specialName(std::move(other.specialName)),
      existingSize(other.existingSize),
      isOpen(other.isOpen),
      fd_(std::exchange(other.fd_, -1)),
      folderFd_(std::exchange(other.folderFd_, -1)),
      name_(std::move(other.name_)) {
    other.isOpen = false;
    other.path.clear();
}

CSavedFile& CSavedFile::operator=(CSavedFile&& other) noexcept {
    if (this != &other) {
        // Closes this object's own descriptors before taking the other's, so neither of them
        // leaks.
        CloseIfOpen();
        CloseFolder();
        path = std::move(other.path);
        specialName = std::move(other.specialName);
        existingSize = other.existingSize;
        isOpen = std::exchange(other.isOpen, false);
        fd_ = std::exchange(other.fd_, -1);
        folderFd_ = std::exchange(other.folderFd_, -1);
        name_ = std::move(other.name_);
        other.path.clear();
    }
    return *this;
}

void CSavedFile::CloseFolder() {
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

void CSavedFile::Reset() {
    CloseIfOpen();
    CloseFolder();
    path.clear();
    name_.clear();
    specialName.clear();
    existingSize = 0;
}

// Returns true only when an existing file is to be continued; existingSize then holds its length
// and fd_ sits at its end. Every failure closes the folder and throws.
bool CSavedFile::OpenForJob(const CUrlParts& urlParts, bool htmlFetch,
                            const std::string& storageFolder, const std::string& tempFolder) {
    // Clears the previous job's file, folder and sizes, so nothing of them carries over to this
    // URL.
    Reset();
    if (!htmlFetch && !urlParts.ok()) {
        ThrowOpenError();
    }
    // The clock is sampled once for all attempts; only the number changes on a retry.
    uint32_t number = NextNameNumber();
    ClockSample now = SampleClock();

    std::string folderPath;
    if (htmlFetch) {
        folderFd_ = OpenFolderLevels(tempFolder, {}, &folderPath);
    } else {
        folderFd_ = OpenFolderLevels(storageFolder, FolderStepsFor(urlParts), &folderPath);
    }
    if (folderFd_ < 0) {
        ThrowOpenError();
    }

    bool resume = false;
    int fd = -1;
    bool generated =
        htmlFetch || urlParts.fileName.empty() || urlParts.path.find('?') != std::string::npos;
    if (generated) {
        std::string fileName = SafeFileName(urlParts.fileName);
        // Up to kNameAttempts names are tried. The loop stops at the first created file or at any
        // error other than EEXIST.
        for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
            if (attempt > 0) {
                number = NextNameNumber();
            }
            name_ = (htmlFetch || fileName.empty()) ? GeneratedPageName(now, number)
                                                    : GeneratedQueryName(fileName, now, number);
            fd = CreateExclusive(folderFd_, name_);
            if (fd < 0 && errno != EEXIST) {
                break;
            }
        }
        if (fd < 0) {
            CloseFolder();
            ThrowOpenError();
        }
        // A non-empty specialName marks a generated name; only such names get a type extension
        // later.
        specialName = name_;
    } else {
        name_ = SafeFileName(urlParts.fileName);
        fd = CreateExclusive(folderFd_, name_);
        if (fd < 0 && errno == EEXIST) {
            // Only a plain file we may write is continued or emptied: never a link, a folder, a
            // device, or a read-only file (checked by mode, so running as root changes nothing).
            fd = ::openat(folderFd_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat st {};
            bool usable = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          (st.st_mode & S_IWUSR) != 0;
            // A 10000-byte file seeks to 10000 and resumes there; a 100-byte file is truncated
            // instead.
            if (usable && st.st_size >= kResumeMinimum) {
                usable = ::lseek(fd, 0, SEEK_END) == st.st_size;
                existingSize = st.st_size;
                resume = true;
            } else if (usable) {
                usable = ::ftruncate(fd, 0) == 0;
            }
            if (!usable) {
                if (fd >= 0) {
                    ::close(fd);
                }
                fd = -1;
                existingSize = 0;
                errno = EACCES;
            }
        }
        if (fd < 0) {
            CloseFolder();
            name_.clear();
            ThrowOpenError();
        }
    }
    fd_ = fd;
    isOpen = true;
    // The path is for reporting. Removal and rename use name_ against folderFd_.
    path = JoinPath(folderPath, name_);
    return resume;
}

void CSavedFile::WriteChunk(const char* bytes, size_t count) {
    if (fd_ < 0) {
        ThrowWriteError();
    }
    if (!WriteAll(fd_, std::string_view(bytes, count))) {
        ThrowWriteError();
    }
}

void CSavedFile::CloseIfOpen() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    isOpen = false;
}

// After this the object holds no file or folder, so a second call unlinks nothing.
void CSavedFile::RemoveFile() {
    CloseIfOpen();
    if (!path.empty() && folderFd_ >= 0 && !name_.empty()) {
        ::unlinkat(folderFd_, name_.c_str(), 0);
    }
    path.clear();
    name_.clear();
    CloseFolder();
}

// For example, a generated name "abc" with image/gif becomes "abc.gif". A generated name gets the
// file-name note even when no rename happens.
void CSavedFile::ApplyTypeExtension(std::string& statusText, std::string_view contentType) {
    if (specialName.empty()) {
        return;
    }
    std::string_view extension = TypeExtension(contentType);
    // An empty extension always counts as present.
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
    statusText += "*(ﾌｧｲﾙ名:";
    statusText += specialName;
    statusText += ")";
}

}  // namespace kuren
