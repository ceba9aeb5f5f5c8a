#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_util.h"
#include "urllist/list_files.h"
#include "urllist/url_list.h"

namespace kuren {

// What became of an autosave file that was not read completely.
enum class ListBackup {
    NotNeeded,  // read completely, or there was none
    Copied,     // copied aside; the file itself stays where it is
    Moved,      // it could not be read at all and was moved aside whole
    Pending,    // copying or moving failed; the next save tries again before it replaces the file
};

struct AutosaveLoadResult {
    ListReadResult read;
    int readError = 0;  // errno when the file is there but could not be read
    ListBackup backup = ListBackup::NotNeeded;
    FileWriteResult aside;  // the copy's path, and why it could not be made
};

// Copies of a list file are named after the time it was last written: the same file copied
// again gets the same name, so an unchanged file is copied once.
std::string ListBackupName(const std::string& fileName, int64_t modifiedSeconds);

// The list autosave file (KURENURL.INI) of one working folder. A file that was not read
// completely is set aside before anything replaces it, so the records that could not be read
// stay on disk, as "KURENURL.INI.bak-YYYYMMDD-HHMMSS".
class CListAutosave {
  public:
    explicit CListAutosave(std::string folder) : folder_(std::move(folder)) {}

    // Reads the file after the rows of the list. A file that is read only in part is copied
    // aside at once; one that is there but cannot be read is moved aside.
    AutosaveLoadResult Load(CUrlList& list);

    // Rewrites the file. When setting the old file aside failed at Load, that is tried again
    // first, and the file is left alone while it still fails.
    FileWriteResult Save(const CUrlList& list);
    // The same save in two steps: the list's text is taken now, on the thread that owns the
    // list; the returned call writes it, on any thread, so the disk is not waited for here.
    std::function<FileWriteResult()> SaveLater(const CUrlList& list);

    // Whether the file already holds exactly this list (no readable file: whether the list is
    // empty), so that a save that failed loses nothing.
    bool Holds(const CUrlList& list) const;

  private:
    FileWriteResult SetAside();

    std::string folder_;
    ListBackup pending_ = ListBackup::NotNeeded;  // Copied or Moved while still to be done
    std::string bytes_;                           // what a pending copy holds
    int64_t modified_ = 0;                        // names the copy
};

}  // namespace kuren
