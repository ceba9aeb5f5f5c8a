/*
 * Loads and saves the list autosave file of a folder, and sets aside a file that was not read
 * completely before anything replaces it. Load reads the records into the list. On a partial read
 * it keeps the bytes for a copy; on a failed open it plans to move the file aside. It then calls
 * SetAside. A failed SetAside leaves pending_ set, so Save and SaveLater retry it first and write
 * nothing while it still fails. The file's modification time names the copy, so repeated attempts
 * look for the same name.
 */
#include "urllist/list_autosave.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/clock.h"

namespace kuren {

namespace {

// Names tried after the first one ("-2", "-3", ...) before setting aside gives up.
constexpr int kMaxBackupNames = 100;

}  // namespace

std::string ListBackupName(const std::string& fileName, int64_t modifiedSeconds) {
    std::time_t when = static_cast<std::time_t>(modifiedSeconds);
    std::tm local{};
    ::localtime_r(&when, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return fileName + ".bak-" + stamp;
}

AutosaveLoadResult CListAutosave::Load(CUrlList& list) {
    AutosaveLoadResult result;
    const std::string path = JoinPath(folder_, kAutosaveName);
    CListFileReader reader;
    struct stat st {};
    if (!reader.Open(path)) {
        // A missing file is not an error, and the list keeps only the rows it already had.
        if (reader.OpenError() == ENOENT) {
            return result;
        }
        result.readError = reader.OpenError();
        // Never replaced unseen: a file kuren cannot read is moved aside whole (which needs no
        // right to read it). Anything else in its place makes the saves fail by themselves.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            // A path that cannot be examined, or is not a regular file, is left alone, and backup
            // stays NotNeeded.
            return result;
        }
        pending_ = ListBackup::Moved;
    } else {
        // Records are appended after the rows the list already holds.
        result.read = ReadRecords(reader, list, list.RowCount());
        if (result.read.Complete()) {
            return result;
        }
        pending_ = ListBackup::Copied;
        bytes_ = reader.Bytes();
        if (::stat(path.c_str(), &st) != 0) {
            // If stat fails, the current time names the copy instead.
            st.st_mtime = static_cast<std::time_t>(SampleClock().seconds);
        }
    }
    modified_ = static_cast<int64_t>(st.st_mtime);
    // The kind is taken before SetAside, which resets pending_ on success, so the result can still
    // report which kind was done.
    const ListBackup kind = pending_;
    result.aside = SetAside();
    result.backup = result.aside ? kind : ListBackup::Pending;
    return result;
}

FileWriteResult CListAutosave::Save(const CUrlList& list) {
    if (pending_ != ListBackup::NotNeeded) {
        FileWriteResult aside = SetAside();
        if (!aside) {
            return aside;
        }
    }
    return SaveAutosave(list, folder_);
}

std::function<FileWriteResult()> CListAutosave::SaveLater(const CUrlList& list) {
    if (pending_ != ListBackup::NotNeeded) {
        FileWriteResult aside = SetAside();
        if (!aside) {
            // The failure is handed back through the deferred call, so the caller sees it when it
            // runs that call.
            return [aside] { return aside; };
        }
    }
    // The text and the folder are captured by value, so the call never touches the list or this
    // object.
    return [text = AutosaveText(list), folder = folder_] { return WriteAutosave(text, folder); };
}

bool CListAutosave::Holds(const CUrlList& list) const {
    std::optional<std::string> bytes = ReadWholeFile(JoinPath(folder_, kAutosaveName));
    if (!bytes) {
        // When no file can be read, only an empty list counts as already held.
        return list.RowCount() == 0;
    }
    return *bytes == AutosaveText(list);
}

FileWriteResult CListAutosave::SetAside() {
    const std::string path = JoinPath(folder_, kAutosaveName);
    const std::string base = ListBackupName(path, modified_);
    for (int n = 1; n <= kMaxBackupNames; ++n) {
        std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        struct stat st {};
        // lstat does not follow a link, so any entry at this name counts as taken.
        if (::lstat(aside.c_str(), &st) == 0) {
            // An earlier start that could not save copied these same bytes already.
            if (pending_ == ListBackup::Copied && S_ISREG(st.st_mode) &&
                static_cast<size_t>(st.st_size) == bytes_.size() &&
                ReadWholeFile(aside) == bytes_) {
                pending_ = ListBackup::NotNeeded;
                bytes_.clear();
                return {aside, 0};
            }
            continue;
        }
        // Any error other than a missing name ends the search.
        if (errno != ENOENT) {
            return {aside, errno};
        }
        FileWriteResult result{aside, 0};
        if (pending_ == ListBackup::Moved) {
            // A file gone meanwhile needs no setting aside.
            if (::rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
                result.error = errno;
            }
        } else {
            // The copy is written with the bytes kept at Load, which leaves the original file in
            // place.
            result = WriteFileAtomically(aside, bytes_);
        }
        // pending_ is cleared only on success; after a failure, the next save tries again.
        if (result) {
            pending_ = ListBackup::NotNeeded;
            bytes_.clear();
        }
        return result;
    }
    // When every name is taken, EEXIST is reported and pending_ stays set.
    return {base, EEXIST};
}

}  // namespace kuren
