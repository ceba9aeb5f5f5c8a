#pragma once

#include <cstdint>
#include <string>

#include "platform/file_util.h"

namespace kuren {

// Bits of envFlags. Bits not named here are kept as read and written back unchanged.
enum EnvFlag : uint32_t {
    EnvUseProxy = 0x1,
    EnvNoLocation = 0x10,
    EnvNoAutoShuffle = 0x20,
    EnvTopMost = 0x100,
    EnvNoCompletionDialog = 0x200,
    EnvMoveFiles = 0x800,
    EnvPrefixParentDir = 0x1000,
    EnvNoUrlDecode = 0x2000,
    EnvRemoveEmptyFolders = 0x4000,
};

// Bits of envFlags2.
enum EnvFlag2 : uint32_t {
    Env2DropRemovesDone = 0x1,
};

// Connections of a pass (CONNUM): the connection menu's range and the most workers a run has.
inline constexpr int kMinConnections = 1;
inline constexpr int kMaxConnections = 5;

// The settings record: the keys of section ENV of KUREN.INI, read and written here, and
// DLMANAGER/SHOW, which the download window reads and writes itself. What lasts only while the
// program runs is the session state (session_state.h). One per process, owned by the
// application object; dialogs edit a copy.
struct CAppSettings {
    uint32_t envFlags = 0;       // ENVFLAG
    uint32_t envFlags2 = 0;      // ENVFLAG2
    int connectionCount = 3;     // CONNUM, kMinConnections-kMaxConnections
    int timeoutSeconds = 30;     // TMOSEC, 1-300
    int proxyPort = 0;           // PROXYPORTNO
    int konjouCount = 1;         // KONJOU, 0-5; the further passes of a run count it down
    int userAgentId = 0;         // UAID, 0-2
    int dropDialogMode = 0;      // DANDDDLG, 0-2
    std::string proxyName;       // PROXYNAME
    std::string noProxyDomain;   // NOPROXYDOMAIN
    std::string storageFolder;   // LOCALDIR
    std::string moveFolder;      // MOVEDIR
    std::string acceptLanguage;  // ACCLANG
    int waitSeconds = 1;         // WAITSEC, 0-60: start stagger and pause between URLs
    std::string caFile;          // CAFILE, optional: more trusted certificates (PEM) for https
    bool notifyRunEnd = true;    // NOTIFY: a desktop notification when a run ends unwatched
    bool keepAlive = true;       // KEEPALIVE, 0-1: connections kept for the next URL of a host
    // CDNAME: a URL without a file name of its own is saved under the name Content-Disposition
    // gives, when there is one and it is free; 0 keeps the generated names.
    bool cdName = true;
    std::string cookieFile;    // COOKIEFILE: a Netscape cookies file read as a run starts
    bool managerShown = true;  // DLMANAGER / SHOW

    bool Has(EnvFlag flag) const { return (envFlags & flag) != 0; }
    bool Has(EnvFlag2 flag) const { return (envFlags2 & flag) != 0; }

    // Reads APPLICATION/VERSION (writing "1.7" when missing) and section ENV, then clamps.
    void Load(const std::string& settingsPath);
    // Writes the fourteen ENV keys in their fixed order, then CAFILE when it is set, then the
    // later keys (KEEPALIVE, NOTIFY, CDNAME, COOKIEFILE) when they differ from their default or
    // the file already has them, so that turning one back on (or emptying it) sticks. A failed
    // write leaves the file as it was and says why.
    FileWriteResult Save(const std::string& settingsPath) const;
};

// KONJOU as the file holds it at this moment, taken as written (Load's range check does not
// apply): a run re-reads it after taking in a hand-over that arrived while it was on.
int ReadKonjouCount(const std::string& settingsPath);

inline constexpr int kMaxWaitSeconds = 60;

// The runs' delay unit: the stagger between connection starts and the pause before each later
// URL of a connection.
inline int DelayUnitMilliseconds(const CAppSettings& settings) {
    return settings.waitSeconds * 1000;
}

}  // namespace kuren
