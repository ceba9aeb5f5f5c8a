#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "urllist/url_parts.h"

namespace kuren {

// The file one connection writes, reused for every URL of that connection. Never shared
// between threads. Failures are thrown as TransferError ("engine/transfer_error.h").
class CSavedFile {
  public:
    std::string path;          // full path of the current URL's file; empty when none remains
    std::string specialName;   // generated name when one was needed; emptied per URL
    int64_t existingSize = 0;  // bytes found in the file when it was opened for continuing
    bool isOpen = false;

    CSavedFile() = default;
    ~CSavedFile();
    CSavedFile(const CSavedFile&) = delete;
    CSavedFile& operator=(const CSavedFile&) = delete;
    CSavedFile(CSavedFile&& other) noexcept;
    CSavedFile& operator=(CSavedFile&& other) noexcept;

    // Places and opens the file of one URL. `htmlFetch` puts a page of an HTML fetch run into
    // `tempFolder` under a generated name; otherwise the file goes below `storageFolder` in
    // host and directory folders. Empties `specialName` first. Returns true when an earlier
    // partial file (at least 4096 bytes) is open and positioned at its end, false when the file
    // is new or was emptied. Throws TransferError("ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ"); `path` is then empty.
    bool OpenForJob(const CUrlParts& urlParts, bool htmlFetch, const std::string& storageFolder,
                    const std::string& tempFolder);

    // Appends `count` bytes. Throws TransferError("ﾃﾞｨｽｸﾗｲﾄｴﾗｰ").
    void WriteChunk(const char* bytes, size_t count);

    // True when 0 < length <= existingSize: the partial file is already complete.
    bool CoversLength(int64_t length) const { return length > 0 && length <= existingSize; }

    void CloseIfOpen();

    // Deletes the file at `path` (nothing when `path` is empty) and empties `path`.
    void RemoveFile();

    // After a URL that used a generated name: adds the extension for `contentType` to the file
    // (when the rename succeeds) and appends "*(ﾌｧｲﾙ名:NAME)" to `statusText`. Does nothing
    // when no generated name was used.
    void ApplyTypeExtension(std::string& statusText, std::string_view contentType);

  private:
    void Reset();
    void CloseFolder();

    int fd_ = -1;        // the open file
    int folderFd_ = -1;  // folder holding `path`, kept so that remove and rename act on it
    std::string name_;   // file name inside that folder
};

// Extension for a Content-Type value (whole value, any letter case): ".jpg", ".gif", ".htm",
// ".txt", or empty.
std::string_view TypeExtension(std::string_view contentType);

}  // namespace kuren
