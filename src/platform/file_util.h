#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kuren {

// Reads a whole file as bytes; nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes every byte, going on after partial writes and interruptions; false on an error.
bool WriteAll(int fd, std::string_view data);

// How far a replacement is made durable before WriteThenReplace returns.
enum class ReplaceDurability {
    FileData,  // the new file's data is on disk before the rename
    // Also the folder, before and after the rename: a power cut leaves the old or the new file
    // under the name, never an empty one, and the rename itself is on disk on return.
    FileAndFolder,
};

// How the write of a whole file ended: the file meant and the errno of the step that failed,
// 0 when the file was written.
struct FileWriteResult {
    std::string path;
    int error = 0;

    bool Written() const { return error == 0; }
    explicit operator bool() const { return Written(); }
};

// Writes `content` to `tempPath`, flushes it to disk and renames it over `target`, so that
// `target` is either the old file or the complete new one, never a partial one. On failure the
// temporary file is removed and `target` is untouched.
FileWriteResult WriteThenReplace(const std::string& tempPath, std::string_view content,
                                 const std::string& target,
                                 ReplaceDurability durability = ReplaceDurability::FileData);

// Makes the entries of a folder (files made, renamed or removed in it) durable; false on an
// error.
bool SyncFolder(const std::string& folder);
// The folder part of a path ("." when it has none).
std::string FolderOfPath(const std::string& path);

// WriteThenReplace through a temporary file beside `target`.
FileWriteResult WriteFileAtomically(const std::string& target, std::string_view content);

// Joins a folder and a name with exactly one "/" between them.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace kuren
