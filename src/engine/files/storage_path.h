#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/translatable.h"
#include "urllist/url_parts.h"

namespace kuren {

struct CAppSettings;

// Folder steps below the storage folder for a URL, joined by "/": host with port, then the
// directories of the path (query cut off), e.g. "h_8080/_x" for "h:8080" and "//x/y.gif".
// Bytes * " : , ; ? | and control characters become "_", the second and later "/" of a run
// begin the next step with "_", and a step "." or ".." becomes "_" or "__", so the steps never
// leave the storage folder.
std::string FolderStepsFor(const CUrlParts& urlParts);

// A file name made safe to create inside a folder: control characters become "_", and "." or
// ".." become "_" or "__".
std::string SafeFileName(std::string_view name);

// Longest file name the program gives a file, in bytes (the limit of the usual file systems).
inline constexpr size_t kMaxFileNameBytes = 255;
// An extension longer than this is no type a long name must keep.
inline constexpr size_t kMaxKeptExtensionBytes = 16;

// A file name a server gave (UTF-8) made fit to replace a generated name: its last path
// segment ("/" or "\"), control bytes and the bytes folders never hold (see FolderStepsFor)
// as "_", a leading dot as "_", and at most kMaxFileNameBytes bytes, cut inside the stem so
// that the extension stays. Empty when nothing usable is left or the name is one of the
// program's own.
std::string ServerFileName(std::string_view name);

// Whether a walk down folder levels creates the levels that are missing.
enum class LevelMaking { Make, OpenOnly };

// Where a walk down folder levels ended.
struct FolderLevels {
    int fd = -1;            // the deepest folder reached: the starting one or a new descriptor
    std::string path;       // its path
    std::string pending;    // OpenOnly: the steps from the first missing level on, else empty
    bool fellBack = false;  // a level is a link, not a folder, or cannot be made: fd is the start
};

// Walks `steps` below the open folder `from` (whose path is `fromPath`), never following a link.
// A level that cannot be opened or made ends the walk at `from` with `fellBack`; with OpenOnly a
// missing level ends it at the level above, the rest left in `pending`. The caller closes `fd`
// when it differs from `from`.
FolderLevels WalkFolderLevels(int from, const std::string& fromPath, std::string_view steps,
                              LevelMaking making);

// Opens (creating level by level) the folder `steps` below `base`, which itself is not created.
// A level that is a symbolic link or cannot be created sends the file straight into `base`
// (`fellBack` then becomes true). Returns a descriptor of the folder reached (close it) or -1
// when `base` cannot be opened; `reached` receives that folder's path.
int OpenFolderLevels(const std::string& base, std::string_view steps, std::string* reached,
                     bool* fellBack = nullptr);
// The same from `base` with the result whole; with OpenOnly nothing is created. `fd` is -1 when
// `base` cannot be opened.
FolderLevels OpenFolderLevels(const std::string& base, std::string_view steps, LevelMaking making);

// Files a download writes before it replaces an existing file begin with this. The process
// writing one holds an exclusive flock on it for as long as it lives.
inline constexpr std::string_view kPartFilePrefix = ".kuren-part-";

// Removes the part files in `folder` that no process holds locked any more (their writer died);
// returns how many went. Never touches a part file whose writer lives, nor anything else.
int RemoveDeadPartFiles(int folder);

// Names of the program's own files in its working folder (settings, list autosave, run journal,
// hand-over files; any letter case): never a download's name there, never a moved file's name.
bool IsOwnFileName(std::string_view name);

// A part file's name: never a download's name anywhere.
bool IsPartFileName(std::string_view name);

// Renames `from` in folder `fromFolder` to `to` in folder `toFolder` (descriptors, or AT_FDCWD
// for paths) only when nothing is called `to` yet. False when that fails.
bool RenameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// What CheckStorageFolder decided before a download run.
// The notice when no storage folder was set (the working folder is taken), and the message
// when the storage folder cannot take a file.
inline constexpr const char kStorageFolderChosenFormat[] =
    KUREN_TRANSLATE_NOOP("kuren",
                         "ﾀﾞｳﾝﾛｰﾄﾞされたファイルは %s "
                         "に格納されます。\r\n次回から変更したい場合はﾒﾆｭｰ「設定」→「動作環境」で"
                         "行ってください。");
inline constexpr const char kStorageFolderUnwritable[] = KUREN_TRANSLATE_NOOP(
    "kuren",
    "格納フォルダへのファイル書きこみに失敗しました。\r\n格納フォルダの設定を確認してください"
    "。");

struct StorageFolderCheck {
    std::string folder;   // where the run stores its files
    bool chosen = false;  // LOCALDIR was empty, so `folder` is the working folder
    std::string notice;   // shown with an OK button when the folder was chosen
    std::string message;  // empty when a probe file could be written there; else refuses the run
};

// Before a download run: the storage folder is `storageFolder`, or `workingFolder` when that is
// empty. Stores nothing: whoever owns the settings keeps a chosen folder as its LOCALDIR.
StorageFolderCheck CheckStorageFolder(const std::string& storageFolder,
                                      const std::string& workingFolder);

// Moves a finished file into the move folder (with EnvPrefixParentDir, the name of its folder
// in front of the file name). Never replaces an existing file, never leaves the move folder and
// never takes the name of one of the program's own files.
// Returns true when moved (`movedTo` then receives the new path); false, touching nothing, when
// EnvMoveFiles is clear or the move folder is empty or missing.
bool MoveFinishedFile(const CAppSettings& settings, const std::string& savedPath,
                      std::string* movedTo = nullptr);

}  // namespace kuren
