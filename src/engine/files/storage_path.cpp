#include "engine/files/storage_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "engine/transfer_text.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/file_util.h"
#include "platform/text_encoding.h"
#include "settings/app_settings.h"

namespace kuren {

namespace {

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Bytes that name no folder on the system the stored trees come from; kept for compatibility.
bool IsReserved(char c) {
    switch (c) {
        case '*':
        case '"':
        case ':':
        case ',':
        case ';':
        case '?':
        case '|':
            return true;
        default:
            return false;
    }
}

bool IsShiftJisLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool IsShiftJisTrail(unsigned char c) {
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

// "." and ".." would climb out of the folder; every dot becomes "_" so the content stays visible.
void NeutraliseDots(std::string& step) {
    if (step == "." || step == "..") {
        step.assign(step.size(), '_');
    }
}

int OpenFolder(int at, const char* name, bool followLink) {
    int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    int fd = ::openat(at, name, flags);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Across file systems a rename is impossible: copy into a new file that must not exist yet, then
// remove the source. A failed copy removes what it created.
bool CopyThenRemove(const std::string& source, int toFolder, const std::string& to) {
    int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    int out =
        ::openat(toFolder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        if (!WriteAll(out, std::string_view(buffer.data(), static_cast<size_t>(n)))) {
            ok = false;
            break;
        }
    }
    if (ok && ::fsync(out) != 0) {
        ok = false;
    }
    if (::close(out) != 0) {
        ok = false;
    }
    ::close(in);
    if (!ok) {
        ::unlinkat(toFolder, to.c_str(), 0);
        return false;
    }
    ::unlink(source.c_str());
    return true;
}

}  // namespace

std::string FolderStepsFor(const CUrlParts& urlParts) {
    std::string text = urlParts.host + urlParts.path;
    text.resize(text.find('?') == std::string::npos ? text.size() : text.find('?'));
    size_t lastSlash = text.rfind('/');
    text.resize(lastSlash == std::string::npos ? 0 : lastSlash);

    // UTF-8 bytes of a multi-byte character are all >= 0x80, so only ASCII is touched. A URL
    // still in raw Shift-JIS keeps its double-byte characters whole, "|" as a trail byte included.
    const bool shiftJis = !IsValidUtf8(text);
    std::string sanitised;
    sanitised.reserve(text.size());
    bool afterSlash = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (shiftJis && IsShiftJisLead(static_cast<unsigned char>(c)) && i + 1 < text.size() &&
            IsShiftJisTrail(static_cast<unsigned char>(text[i + 1]))) {
            sanitised += c;
            sanitised += text[++i];
            afterSlash = false;
            continue;
        }
        if (c == '/') {
            sanitised += afterSlash ? '_' : '/';
            afterSlash = true;
            continue;
        }
        afterSlash = false;
        sanitised += (IsReserved(c) || IsControl(static_cast<unsigned char>(c))) ? '_' : c;
    }

    std::string steps;
    size_t start = 0;
    while (start <= sanitised.size()) {
        size_t end = sanitised.find('/', start);
        if (end == std::string::npos) {
            end = sanitised.size();
        }
        std::string step = sanitised.substr(start, end - start);
        // Only a trailing separator leaves an empty step; it names no folder.
        if (!step.empty()) {
            NeutraliseDots(step);
            if (!steps.empty()) {
                steps += '/';
            }
            steps += step;
        }
        start = end + 1;
    }
    return steps;
}

std::string SafeFileName(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        if (IsControl(static_cast<unsigned char>(c)) || c == '/') {
            c = '_';
        }
    }
    NeutraliseDots(safe);
    return safe;
}

std::string ServerFileName(std::string_view name) {
    if (!IsValidUtf8(name)) {
        return {};
    }
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    std::string safe(name);
    for (char& c : safe) {
        if (IsReserved(c) || IsControl(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    // A hidden file would be lost to the user, and part files begin with a dot.
    if (!safe.empty() && safe.front() == '.') {
        safe.front() = '_';
    }
    if (safe.size() > kMaxFileNameBytes) {
        const size_t dot = safe.rfind('.');
        const size_t extensionSize =
            dot != std::string::npos && dot > 0 && safe.size() - dot <= kMaxKeptExtensionBytes
                ? safe.size() - dot
                : 0;
        size_t stemEnd = kMaxFileNameBytes - extensionSize;
        // Never between the bytes of one character.
        while (stemEnd > 0 && (static_cast<unsigned char>(safe[stemEnd]) & 0xC0) == 0x80) {
            --stemEnd;
        }
        safe.erase(stemEnd, safe.size() - extensionSize - stemEnd);
    }
    if (IsOwnFileName(safe) || IsPartFileName(safe)) {
        return {};
    }
    return safe;
}

bool IsOwnFileName(std::string_view name) {
    auto endsWithNoCase = [name](std::string_view suffix) {
        return name.size() >= suffix.size() &&
               EqualsNoCase(name.substr(name.size() - suffix.size()), suffix);
    };
    return EqualsNoCase(name, "KUREN.INI") || EqualsNoCase(name, "KURENURL.INI") ||
           EqualsNoCase(name, "KURENURL.JNL") ||
           (StartsWithNoCase(name, "DLPR") && endsWithNoCase(".tmp")) ||
           StartsWithNoCase(name, ".DLPR");
}

int RemoveDeadPartFiles(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return 0;
    }
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsPartFileName(entry->d_name)) {
            continue;
        }
        const int fd =
            ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        // The lock is free only once its writer has gone; holding it, nobody can take it over.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlinkat(folder, entry->d_name, 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

bool IsPartFileName(std::string_view name) {
    return name.substr(0, kPartFilePrefix.size()) == kPartFilePrefix;
}

namespace {

// False when a level of `steps` is too long a name for the folder system below `folder`: such
// a level can never be made, which is known before anything is asked of the server.
bool NamesFit(int folder, std::string_view steps) {
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    if (longest <= 0) {
        return true;
    }
    size_t start = 0;
    while (start < steps.size()) {
        size_t end = std::min(steps.find('/', start), steps.size());
        if (end - start > static_cast<size_t>(longest)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

FolderLevels WalkFolderLevels(int from, const std::string& fromPath, std::string_view steps,
                              LevelMaking making) {
    FolderLevels levels;
    if (from < 0) {
        return levels;
    }
    int current = from;
    levels.path = fromPath;
    size_t start = 0;
    while (start < steps.size()) {
        size_t end = steps.find('/', start);
        if (end == std::string_view::npos) {
            end = steps.size();
        }
        std::string step(steps.substr(start, end - start));
        if (step.empty()) {
            start = end + 1;
            continue;
        }
        int next = -1;
        if (making == LevelMaking::Make) {
            // An existing folder counts as success; two workers may race here.
            bool made = ::mkdirat(current, step.c_str(), 0777) == 0 || errno == EEXIST;
            next = made ? OpenFolder(current, step.c_str(), false) : -1;
        } else {
            next = OpenFolder(current, step.c_str(), false);
            if (next < 0 && errno == ENOENT && NamesFit(current, steps.substr(start))) {
                // Nothing below a missing level exists either: the rest is made when needed.
                levels.fd = current;
                levels.pending = std::string(steps.substr(start));
                return levels;
            }
        }
        if (current != from) {
            ::close(current);
        }
        if (next < 0) {
            levels.fd = from;
            levels.path = fromPath;
            levels.fellBack = true;
            return levels;
        }
        current = next;
        levels.path = JoinPath(levels.path, step);
        start = end + 1;
    }
    levels.fd = current;
    return levels;
}

FolderLevels OpenFolderLevels(const std::string& base, std::string_view steps, LevelMaking making) {
    if (base.empty()) {
        return {};
    }
    // The storage folder itself is the user's choice and may be a link; nothing below it is.
    const int baseFd = OpenFolder(AT_FDCWD, base.c_str(), true);
    FolderLevels levels = WalkFolderLevels(baseFd, base, steps, making);
    if (levels.fd != baseFd && baseFd >= 0) {
        ::close(baseFd);
    }
    return levels;
}

int OpenFolderLevels(const std::string& base, std::string_view steps, std::string* reached,
                     bool* fellBack) {
    FolderLevels levels = OpenFolderLevels(base, steps, LevelMaking::Make);
    if (fellBack) {
        *fellBack = levels.fellBack;
    }
    if (levels.fd >= 0 && reached) {
        *reached = levels.path;
    }
    return levels.fd;
}

bool RenameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // File systems without the flag: a hard link also refuses an existing name.
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) {
        return false;
    }
    ::unlinkat(fromFolder, from.c_str(), 0);
    return true;
}

StorageFolderCheck CheckStorageFolder(const std::string& storageFolder,
                                      const std::string& workingFolder) {
    StorageFolderCheck check;
    check.folder = storageFolder;
    if (check.folder.empty()) {
        check.folder = workingFolder;
        check.chosen = true;
        check.notice = FormatText(kStorageFolderChosenFormat, workingFolder.c_str());
    }
    const std::string failure = kStorageFolderUnwritable;
    if (check.folder.empty()) {
        check.message = failure;
        return check;
    }
    ClockSample now = SampleClock();
    char name[64];
    std::snprintf(name, sizeof name, "_KRNCF%" PRIX64 "%X", static_cast<uint64_t>(now.seconds),
                  static_cast<unsigned>(now.milliseconds));
    std::string probe = JoinPath(check.folder, name);
    // Exclusive creation: the probe never truncates or removes a file it did not make.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        check.message = failure;
        return check;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return check;
}

bool MoveFinishedFile(const CAppSettings& settings, const std::string& savedPath,
                      std::string* movedTo) {
    // An empty move folder would put files at the root of the file system.
    if (!settings.Has(EnvMoveFiles) || settings.moveFolder.empty() || savedPath.empty()) {
        return false;
    }
    size_t b = savedPath.rfind('/');
    if (b == std::string::npos) {
        return false;
    }
    std::string fileName = savedPath.substr(b + 1);
    std::string target = fileName;
    if (settings.Has(EnvPrefixParentDir)) {
        size_t a = b == 0 ? std::string::npos : savedPath.rfind('/', b - 1);
        std::string parent = savedPath.substr(a == std::string::npos ? 0 : a + 1,
                                              a == std::string::npos ? b : b - a - 1);
        target = parent + fileName;
    }
    if (fileName.empty() || target == "." || target == ".." || IsOwnFileName(target) ||
        IsPartFileName(target)) {
        return false;
    }
    struct stat st {};
    if (::lstat(savedPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    int folder = OpenFolder(AT_FDCWD, settings.moveFolder.c_str(), true);
    if (folder < 0) {
        return false;
    }
    bool moved = RenameNoReplace(AT_FDCWD, savedPath, folder, target);
    if (!moved && errno == EXDEV) {
        moved = CopyThenRemove(savedPath, folder, target);
    }
    ::close(folder);
    if (moved && movedTo) {
        *movedTo = JoinPath(settings.moveFolder, target);
    }
    return moved;
}

}  // namespace kuren
