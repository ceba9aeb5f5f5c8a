#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sys/stat.h>

#include "engine/files/pending_sync.h"
#include "engine/transfer_outcome.h"
#include "platform/clock.h"
#include "urllist/url_parts.h"

namespace kuren {

// The files the rows of one run have taken: one file is written by one row only.
class IFileClaims {
  public:
    // Takes the file `key` for `row` for the rest of the run. False when another row has it.
    virtual bool ClaimFile(const std::string& key, int row) = 0;
    // True the first time the run writes into the folder `folderKey` (a FileClaimKey with no
    // name): the part files that dead processes left there are then removed.
    virtual bool FirstWriteInto(const std::string& folderKey) = 0;

  protected:
    ~IFileClaims() = default;
};

// The claim key of `name` in the folder `folder` describes: the folder's identity, so that two
// spellings of one folder meet.
std::string FileClaimKey(const struct stat& folder, std::string_view name);
// The claim key of a file's path; empty when its folder cannot be read. `folderKeys` keeps the
// folders already looked at, since most rows share a few folders.
std::string FileClaimKeyOfPath(const std::string& path,
                               std::unordered_map<std::string, std::string>& folderKeys);

// What an opening respects besides its folders.
struct SaveGuard {
    std::string workingFolder;      // holds the program's own files; empty when unknown
    IFileClaims* claims = nullptr;  // null: no other row can collide
    int row = -1;
};

// Thrown by WriteChunk when the bytes sent again at the start of a resumed range differ from
// the end of the partial file: the resource is no longer the one the file holds.
class ResumeMismatch final : public std::exception {
  public:
    const char* what() const noexcept override { return "resume overlap differs"; }
};

// The file one connection writes, reused for every URL of that connection. Never shared
// between threads. Failures are thrown as TransferError ("engine/transfer_error.h").
//
// Nothing is written before the answer head is accepted (BeginWrite). A file that was there
// before is either continued (after its last bytes were received again unchanged) or replaced
// by renaming a complete download over it; a failed URL removes only what it created.
class CSavedFile {
  public:
    // Bytes of a partial file asked for again, to check that the resource still continues it.
    static constexpr int64_t kResumeOverlap = 4096;

    std::string path;          // full path of the current URL's file; empty when none remains
    std::string specialName;   // generated name when one was needed; emptied per URL
    int64_t existingSize = 0;  // bytes found in the file when it was opened for continuing
    bool isOpen = false;
    // The current URL's file met a full disk (or quota); its writing failed for want of room.
    bool diskFull = false;

    CSavedFile() = default;
    ~CSavedFile();
    CSavedFile(const CSavedFile&) = delete;
    CSavedFile& operator=(const CSavedFile&) = delete;

    // Places the file of one URL. `htmlFetch` puts a page of an HTML fetch run into
    // `tempFolder` under a generated name; otherwise the file goes below `storageFolder` in
    // host and directory folders. Returns true when an earlier partial file (at least 4096
    // bytes) is open to be continued, false when the download starts from nothing. Throws
    // TransferError(FileOpenError) for a place that cannot or must not be written, and the
    // same-file status when another row of the run has the file; `path` is then empty.
    bool OpenForJob(const CUrlParts& urlParts, bool htmlFetch, const std::string& storageFolder,
                    const std::string& tempFolder, const SaveGuard& guard = {});

    // First byte to ask for: the end of a partial file less the overlap, else 0.
    int64_t RangeStart() const { return existingSize - overlap_; }

    // The URL's own name gives no file name, so a name the server gives in its answer head
    // would be taken instead of a generated one (a page of an HTML fetch run never takes one).
    bool TakesServerName() const { return plan_ == Plan::Generated && !htmlFetch_; }

    // The answer head was accepted: makes the folders still missing, then creates the new
    // file, or the part file beside the one it is to replace; a partial file is already open.
    // Where TakesServerName(), a non-empty `serverName` (as the server wrote it) is made safe
    // and used in place of the generated name, unless that name is on disk already or claimed
    // by another row. Throws TransferError(FileOpenError), the same-file status when the file's
    // folder was made now and another row of the run has the file, or ResumeMismatch when a
    // resumed range of `contentLength` (-1: unknown) cannot even hold the overlap.
    void BeginWrite(int64_t contentLength = -1, std::string_view serverName = {});

    // Appends `count` bytes; bytes of the overlap are compared instead. Returns the number
    // appended. Throws TransferError(DiskWriteError), or ResumeMismatch.
    size_t WriteChunk(const char* bytes, size_t count);

    // After ResumeMismatch: the URL is downloaded again from its start, and the partial file
    // stays as it is unless a complete download replaces it.
    void StartAfresh();

    // True when 0 < length <= existingSize: the partial file is already complete.
    bool CoversLength(int64_t length) const { return length > 0 && length <= existingSize; }

    void CloseIfOpen();

    // The transfer of the current URL is over: the file is closed, but a part file stays open,
    // and so locked, until Settle renames or removes it.
    void EndTransfer();

    // At the end of a URL: a complete download takes the place of the file it replaces; an
    // incomplete one is dropped and leaves that file alone. False when a complete download
    // could not be put in place (nothing of it remains then).
    bool Settle(bool complete);

    // Deletes the file at `path` when this URL created it, and empties `path`.
    void RemoveFile();
    // This URL created the file at `path` (or is writing its part file).
    bool Created() const { return created_; }

    // A finished file is handed to `sync`, which makes its data, and its name in its folder,
    // durable later, so that a record of the success written afterwards never outlives the
    // file in a power cut. Leaves `sync` empty when no file remains. False when the file cannot
    // be opened for it (then `diskFull` tells whether for want of room).
    bool PrepareSync(CPendingSync& sync);

    // After a URL that used a generated name: adds the extension for `contentType` to the file
    // (when the rename succeeds; never to a name the server gave) and appends the note
    // "*(ﾌｧｲﾙ名:NAME)" to `notes`. Does nothing when no generated name was used.
    void ApplyTypeExtension(std::string& notes, std::string_view contentType);

  private:
    // How the file of the current URL is written.
    enum class Plan {
        None,
        Create,     // nothing is there: create the file itself
        Generated,  // a generated name, created under the first free name
        Continue,   // append to the partial file, after the overlap was checked
        Replace,    // write a part file beside, rename it over the old file when complete
    };

    void Reset();
    [[noreturn]] void FailOpen(TransferOutcome outcome, std::string detail = {});
    // A write failed: ends the URL with "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ", noting a full disk.
    [[noreturn]] void FailWrite();
    // Creating the file failed: a full disk ends the URL as a failed write, else as a failed
    // opening.
    [[noreturn]] void FailCreate();
    void CloseFolder();
    void RemovePartFile();
    void CreateGenerated();
    // Creates the file under the server's name; false, creating nothing, when that name is
    // unusable, on disk already or another row's.
    bool CreateServerNamed(std::string_view serverName);
    void CreatePartFile();
    void MakePendingFolders();
    bool Claim(const std::string& name);

    Plan plan_ = Plan::None;
    bool created_ = false;  // this URL created the file named by name_ (or the part file)
    int fd_ = -1;           // the open file
    int folderFd_ = -1;     // folder holding `path`, kept so that remove and rename act on it
    std::string folderPath_;
    std::string folderKey_;     // identity of that folder, for the claims of the run
    std::string rootKey_;       // the claim key of the file's steps below the storage folder
    std::string pendingSteps_;  // folder levels below folderPath_ still to be made
    std::string storageFolder_;
    std::string tempFolder_;
    std::string workingFolder_;
    std::string name_;      // file name inside that folder
    std::string partName_;  // the part file of a replacing download
    IFileClaims* claims_ = nullptr;
    int row_ = -1;
    std::string queryBaseName_;  // the URL's file name, for generated query names
    bool pageName_ = false;      // a generated name of the "KRN" form
    bool htmlFetch_ = false;     // a page of an HTML fetch run, in the temporary folder
    bool serverNamed_ = false;   // the file has the name the server gave
    ClockSample nameClock_{};
    int64_t overlap_ = 0;  // overlap bytes asked for again
    int64_t overlapChecked_ = 0;
    std::array<char, kResumeOverlap> tail_{};  // the partial file's last bytes
};

// Extension for a Content-Type value (whole value, any letter case): ".jpg", ".gif", ".htm",
// ".txt", or empty.
std::string_view TypeExtension(std::string_view contentType);

}  // namespace kuren
