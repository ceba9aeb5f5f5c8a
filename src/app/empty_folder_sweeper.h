#pragma once

#include <string>

namespace kuren {

// Removes empty folders below the storage folder. At the top level only folders whose name
// holds a "." and does not begin with one are walked (the per-host folders); below them every
// folder that holds no file, however deep, is removed. Symbolic links are never followed and
// only empty folders are ever removed: the system refuses to remove a folder that holds
// anything, so a file that appears during the walk is safe.
class CEmptyFolderSweeper {
  public:
    explicit CEmptyFolderSweeper(std::string root) : root_(std::move(root)) {}

    // Walks once; returns the number of folders removed.
    int Run();

  private:
    // Walks the entry `name` of the open folder `parentFd`; true when it counted as empty.
    bool Descend(int parentFd, const char* name);

    std::string root_;
    int removed_ = 0;
};

// Returns the number of folders removed.
int RemoveEmptyFolders(const std::string& root);

}  // namespace kuren
