/*
 * Writes and takes the hand-over files through which a later start passes its text and URLs to the
 * running instance. A writer formats the items with FormatHandoverContent, writes them into a
 * hidden ".part" file and then moves that file, without replacing anything, onto a free "DLPR"
 * name, so a reader only ever sees whole files. The reader lists the matching names, sorts them by
 * modification time, reads each regular file without following links, parses it with
 * ParseHandoverContent and deletes it. Both sides share one format: "TEXT=" or "URL=" starts an
 * item and a TAB line continues it.
 */
#include "app/handover_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/clock.h"
#include "platform/file_util.h"
#include "platform/text_encoding.h"

namespace kuren {
namespace {

// Text with every line break turned into CR LF TAB.
std::string ContinueLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // A CR LF pair counts as one break, and a lone CR or LF gets the same three bytes;
            // "a\r\nb" becomes "a\r\n\tb", not two continuation lines.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            out += "\r\n\t";
        } else {
            out += c;
        }
    }
    return out;
}

// Moves `from` to `to` unless `to` exists.
bool MoveNoReplace(const std::string& from, const std::string& to, bool& exists) {
    exists = false;
    // With RENAME_NOREPLACE, the test for an existing target and the move are one step, so two
    // writers that pick the same name cannot overwrite each other.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        exists = true;
        return false;
    }
    // Only a file system that lacks the flag (EINVAL or ENOSYS) reaches the hard-link path; any
    // other error fails the move at once, with `exists` false.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // File systems without RENAME_NOREPLACE: a hard link fails as well when `to` exists.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    // A true `exists` tells the caller to try the next name; any other link error ends the
    // attempts.
    exists = errno == EEXIST;
    return false;
}

bool IsHandoverName(std::string_view name) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    };
    // Case is ignored at both ends, and requiring 8 bytes keeps the prefix and suffix apart, so
    // "dlpr.tmp" matches but "dlpr.tm" does not.
    return name.size() >= 8 && lower(name.substr(0, 4)) == "dlpr" &&
           lower(name.substr(name.size() - 4)) == ".tmp";
}

// The bytes of a regular file, never through a symbolic link and never blocking on a pipe.
std::optional<std::string> ReadRegularFile(int dirFd, const char* name) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that carries a hand-over name; the fstat
    // below then rejects anything that is not a regular file.
    int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> data;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        data.emplace();
        char buffer[16384];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A read error discards the whole file, so a partly read file is never parsed.
            if (n < 0) {
                data.reset();
                break;
            }
            if (n == 0) {
                break;
            }
            data->append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return data;
}

}  // namespace

std::string FormatHandoverContent(std::string_view text, const std::vector<std::string>& urls) {
    std::string out;
    if (!text.empty()) {
        out += "TEXT=" + ContinueLines(text) + "\r\n";
    }
    for (const auto& url : urls) {
        out += "URL=" + ContinueLines(url) + "\r\n";
    }
    return out;
}

void ParseHandoverContent(std::string_view content, std::vector<std::string>& texts,
                          std::vector<std::string>& urls) {
    std::string item;
    bool isText = false;
    // An empty item is dropped, so a bare "URL=" adds nothing. An item is stored only when the
    // next non-continuation line or the end of the content arrives.
    auto finish = [&] {
        if (!item.empty()) {
            (isText ? texts : urls).push_back(item);
        }
        item.clear();
    };
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string_view::npos) {
            end = content.size();
        }
        std::string_view raw = content.substr(start, end - start);
        start = end + 1;
        // The CR before each LF is stripped here; the CR LF that joins continuation lines is added
        // back explicitly below.
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        std::string line = DecodeTextLine(raw);
        // Example: the lines "TEXT=a" and "\tb" give the text "a\r\nb".
        if (!line.empty() && line.front() == '\t') {
            item += "\r\n";
            item.append(line, 1);
            continue;
        }
        finish();
        // A line with any other prefix starts no item and is skipped; the item before it has
        // already been stored by finish().
        if (line.compare(0, 5, "TEXT=") == 0) {
            isText = true;
            item = line.substr(5);
        } else if (line.compare(0, 4, "URL=") == 0) {
            isText = false;
            item = line.substr(4);
        }
    }
    finish();
}

HandoverWriteResult WriteHandoverFile(const std::string& workingFolder, std::string_view text,
                                      const std::vector<std::string>& urls) {
    HandoverWriteResult result;
    // With nothing to pass, no file is written and the status stays NothingToWrite.
    if (text.empty() && urls.empty()) {
        return result;
    }
    result.status = HandoverWriteStatus::Failed;
    // The counter and the process id keep part-file names apart, for writers in this process and
    // in others, even within one millisecond.
    static std::atomic<unsigned> counter{0};
    ClockSample now = SampleClock();
    char name[128];
    // The part file's name does not match "DLPR*.tmp", so no intake picks it up early.
    std::snprintf(name, sizeof name, ".DLPR%lld%d.%d.%u.part", static_cast<long long>(now.seconds),
                  now.milliseconds, static_cast<int>(::getpid()), counter.fetch_add(1));
    std::string partPath = JoinPath(workingFolder, name);
    // O_EXCL refuses an existing part file instead of reusing it; on any open failure the result
    // is Failed and nothing has been created.
    int fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return result;
    }
    bool ok = WriteAll(fd, FormatHandoverContent(text, urls));
    // A failing close may mean the data never reached the file, so it counts as a failed write.
    if (::close(fd) != 0) {
        ok = false;
    }
    // Two second starts within one millisecond would pick the same name: the later one takes
    // the next free "-n" suffix instead of replacing the earlier file.
    for (int attempt = 0; ok && attempt < 1000; ++attempt) {
        // Example: seconds 100 and milliseconds 5 give "DLPR1005.tmp", then "DLPR1005-1.tmp" after
        // a clash.
        if (attempt == 0) {
            std::snprintf(name, sizeof name, "DLPR%lld%d.tmp", static_cast<long long>(now.seconds),
                          now.milliseconds);
        } else {
            std::snprintf(name, sizeof name, "DLPR%lld%d-%d.tmp",
                          static_cast<long long>(now.seconds), now.milliseconds, attempt);
        }
        std::string finalPath = JoinPath(workingFolder, name);
        bool exists = false;
        if (MoveNoReplace(partPath, finalPath, exists)) {
            result.status = HandoverWriteStatus::Written;
            result.path = finalPath;
            return result;
        }
        // Only a name clash tries the next suffix. Any other failure, or 1000 clashes, ends the
        // loop, and the part file is removed.
        if (!exists) {
            break;
        }
    }
    ::unlink(partPath.c_str());
    return result;
}

int TakeHandoverFiles(const std::string& workingFolder, std::vector<std::string>& texts,
                      std::vector<std::string>& urls) {
    int dirFd = ::open(workingFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return 0;
    }
    struct Entry {
        std::string name;
        struct timespec mtime;
    };
    std::vector<Entry> entries;
    // dup gives the directory stream its own descriptor, which closedir closes, while dirFd stays
    // open for the fstatat, reads and deletes below.
    if (DIR* dir = ::fdopendir(::dup(dirFd))) {
        while (struct dirent* e = ::readdir(dir)) {
            struct stat st {};
            // A symbolic link with a hand-over name is not a folder, so it is listed;
            // ReadRegularFile refuses to follow it, and the link is then deleted unread.
            if (!IsHandoverName(e->d_name) ||
                ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
                continue;
            }
            entries.push_back({e->d_name, st.st_mtim});
        }
        ::closedir(dir);
    }
    // Oldest first, so that URLs arrive in the order the starts happened.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.mtime.tv_sec != b.mtime.tv_sec) {
            return a.mtime.tv_sec < b.mtime.tv_sec;
        }
        if (a.mtime.tv_nsec != b.mtime.tv_nsec) {
            return a.mtime.tv_nsec < b.mtime.tv_nsec;
        }
        // Equal times fall back to the name, so the order does not depend on the directory
        // listing.
        return a.name < b.name;
    });
    int taken = 0;
    for (const auto& entry : entries) {
        if (auto content = ReadRegularFile(dirFd, entry.name.c_str())) {
            ParseHandoverContent(*content, texts, urls);
        }
        // Each file is deleted whether or not it could be read, so a bad file is not met again at
        // the next intake; only successful deletions are counted.
        if (::unlinkat(dirFd, entry.name.c_str(), 0) == 0) {
            ++taken;
        }
    }
    ::close(dirFd);
    return taken;
}

}  // namespace kuren
