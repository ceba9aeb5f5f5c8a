/*
 * POSIX file helpers: reading a whole file, writing in full, and replacing a file through a
 * temporary beside it that is synced and then renamed over the target. WriteFileAtomically names
 * the temporary from the clock and the process id and hands it to WriteThenReplace. That function
 * records the errno of the first failing step in the FileWriteResult and removes the temporary
 * whenever the replacement did not happen.
 */
#include "platform/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/clock.h"

namespace kuren {

std::optional<std::string> ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string data;
    struct stat st {};
    // The size only reserves memory; reading goes on until end of file, so a file that reports
    // size 0 or grows meanwhile is still read in full.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        data.reserve(static_cast<size_t>(st.st_size));
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            int error = errno;  // kept for the caller to tell why
            ::close(fd);
            // close may change errno, so the read error is put back for the caller.
            errno = error;
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // Partial writes continue from where they stopped; a return of 0 counts as failure, so the
        // loop cannot spin forever.
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

FileWriteResult WriteThenReplace(const std::string& tempPath, std::string_view content,
                                 const std::string& target, ReplaceDurability durability) {
    FileWriteResult result{target, 0};
    // O_NOFOLLOW refuses a symbolic link at the temporary path, and O_TRUNC empties any leftover
    // file there.
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    // The first step that fails gives the reason.
    auto fail = [&result] {
        if (result.error == 0) {
            // errno is cleared just below, so a step that fails without setting it, such as write
            // returning 0, is reported as EIO.
            result.error = errno != 0 ? errno : EIO;
        }
    };
    errno = 0;
    if (!WriteAll(fd, content)) {
        fail();
    }
    if (result.Written() && ::fsync(fd) != 0) {
        fail();
    }
    // close is attempted even after a failed write, so the descriptor is never leaked.
    if (::close(fd) != 0) {
        fail();
    }
    const bool syncFolder = durability == ReplaceDurability::FileAndFolder;
    const std::string folder = syncFolder ? FolderOfPath(target) : std::string();
    // The new file's entry first, so the rename never points the name at a file the folder
    // has not got yet; then the rename itself.
    if (result.Written() && syncFolder && !SyncFolder(folder)) {
        fail();
    }
    if (result.Written() && ::rename(tempPath.c_str(), target.c_str()) != 0) {
        fail();
    }
    if (result.Written() && syncFolder) {
        // The rename is done and cannot be undone: a failure here changes nothing to report.
        SyncFolder(folder);
    }
    if (!result.Written()) {
        ::unlink(tempPath.c_str());
    }
    return result;
}

FileWriteResult WriteFileAtomically(const std::string& target, std::string_view content) {
    ClockSample now = SampleClock();
    char suffix[64];
    // Seconds 12, milliseconds 5 and process 300 give the suffix ".125.300.tmp", in the same
    // folder as the target.
    std::snprintf(suffix, sizeof suffix, ".%lld%d.%d.tmp", static_cast<long long>(now.seconds),
                  now.milliseconds, static_cast<int>(::getpid()));
    return WriteThenReplace(target + suffix, content, target);
}

// Slashes at the join collapse to one: ("a//", "/b") gives "a/b", ("/", "b") gives "/b", and an
// empty folder gives "/b".
std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    while (!out.empty() && out.back() == '/') {
        out.pop_back();
    }
    out += '/';
    size_t start = 0;
    while (start < name.size() && name[start] == '/') {
        ++start;
    }
    out.append(name.substr(start));
    return out;
}

}  // namespace kuren
