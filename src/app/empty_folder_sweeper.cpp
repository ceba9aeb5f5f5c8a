#include "app/empty_folder_sweeper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace kuren {
namespace {

// A folder itself, not a symbolic link to one.
bool IsFolder(int dirFd, const struct dirent* e) {
    if (e->d_type != DT_UNKNOWN) {
        return e->d_type == DT_DIR;
    }
    struct stat st {};
    return ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

int CEmptyFolderSweeper::Run() {
    removed_ = 0;
    int rootFd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        return 0;
    }
    if (DIR* dir = ::fdopendir(rootFd)) {
        while (struct dirent* e = ::readdir(dir)) {
            if (e->d_name[0] != '.' && std::string_view(e->d_name).find('.') != std::string::npos &&
                IsFolder(::dirfd(dir), e)) {
                Descend(::dirfd(dir), e->d_name);
            }
        }
        ::closedir(dir);
    } else {
        ::close(rootFd);
    }
    return removed_;
}

bool CEmptyFolderSweeper::Descend(int parentFd, const char* name) {
    // O_NOFOLLOW: a symbolic link is never entered, wherever it points.
    int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) {
            ::close(fd);
        }
        // Nothing could be listed: a file (left alone, the removal refuses it) or a folder we
        // may not read, removed only when it is empty.
        if (::unlinkat(parentFd, name, AT_REMOVEDIR) == 0) {
            ++removed_;
        }
        return true;
    }
    bool empty = true;
    while (struct dirent* e = ::readdir(dir)) {
        if (IsDotOrDotDot(e->d_name)) {
            continue;
        }
        bool folder = IsFolder(::dirfd(dir), e);
        if (!folder) {
            empty = false;
        }
        // Only folders can change anything below; a file's walk would find nothing.
        if (folder && e->d_name[0] != '.' && !Descend(::dirfd(dir), e->d_name)) {
            empty = false;
        }
    }
    ::closedir(dir);
    if (empty && ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0) {
        ++removed_;
    }
    return empty;
}

int RemoveEmptyFolders(const std::string& root) {
    return CEmptyFolderSweeper(root).Run();
}

}  // namespace kuren
