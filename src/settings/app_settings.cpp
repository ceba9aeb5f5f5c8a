/*
 * Maps CAppSettings to section ENV of the settings file. Load reads every key, then replaces
 * out-of-range values; Save gathers the values as key/value pairs and writes them in a single
 * IniWriteStrings call, so the file is replaced once for the whole record.
 */
#include "settings/app_settings.h"

#include <utility>

#include "platform/ini_file.h"
#include "settings/ini_section.h"

namespace kuren {
namespace {

// Out-of-range values are not moved to the nearest bound; they take the fallback, so Clamp(9, 1,
// 5, 3) gives 3.
int Clamp(int value, int low, int high, int fallback) {
    return (value < low || value > high) ? fallback : value;
}

}  // namespace

void CAppSettings::Load(const std::string& settingsPath) {
    CIniSection ini(settingsPath, "APPLICATION");
    // An empty VERSION also counts as missing, and it is written before ENV is read.
    if (ini.GetString("VERSION", "").empty()) {
        ini.WriteString("VERSION", "1.7");
    }

    ini.SetSection("ENV");
    connectionCount = ini.GetInt("CONNUM", 3);
    // The cast keeps a negative value's bits: "-1" sets all 32 bits.
    envFlags = static_cast<uint32_t>(ini.GetInt("ENVFLAG", 0));
    envFlags2 = static_cast<uint32_t>(ini.GetInt("ENVFLAG2", 0));
    proxyName = ini.GetString("PROXYNAME", "");
    proxyPort = ini.GetInt("PROXYPORTNO", 0);
    noProxyDomain = ini.GetString("NOPROXYDOMAIN", "");
    storageFolder = ini.GetString("LOCALDIR", "");
    timeoutSeconds = ini.GetInt("TMOSEC", 30);
    konjouCount = ini.GetInt("KONJOU", 1);
    userAgentId = ini.GetInt("UAID", 0);
    dropDialogMode = ini.GetInt("DANDDDLG", 0);
    moveFolder = ini.GetString("MOVEDIR", "");
    acceptLanguage = ini.GetString("ACCLANG", "");
    waitSeconds = ini.GetInt("WAITSEC", 1);
    caFile = ini.GetString("CAFILE", "");
    // KEEPALIVE=2 reads as on through the fallback, not because it is nonzero.
    keepAlive = Clamp(ini.GetInt("KEEPALIVE", 1), 0, 1, 1) != 0;
    notifyRunEnd = ini.GetInt("NOTIFY", 1) != 0;
    cdName = ini.GetInt("CDNAME", 1) != 0;
    cookieFile = ini.GetString("COOKIEFILE", "");

    // Out-of-range values fall back each on its own value; nothing is written back.
    connectionCount = Clamp(connectionCount, kMinConnections, kMaxConnections, 3);
    // Some fallbacks differ from the defaults: TMOSEC 0 or 301 becomes 300, not 30, and KONJOU out
    // of range becomes 0, not 1.
    timeoutSeconds = Clamp(timeoutSeconds, 1, 300, 300);
    konjouCount = Clamp(konjouCount, 0, 5, 0);
    userAgentId = Clamp(userAgentId, 0, 2, 0);
    dropDialogMode = Clamp(dropDialogMode, 0, 2, 0);
    waitSeconds = Clamp(waitSeconds, 0, kMaxWaitSeconds, 1);
}

FileWriteResult CAppSettings::Save(const std::string& settingsPath) const {
    // The cast to int writes flags above 0x7FFFFFFF as negative text; 0x80000000 becomes
    // "-2147483648", which ParseProfileInt reads back to the same bits.
    auto number = [](auto value) { return std::to_string(static_cast<int>(value)); };
    std::vector<std::pair<std::string, std::string>> values{
        {"CONNUM", number(connectionCount)},  {"ENVFLAG", number(envFlags)},
        {"ENVFLAG2", number(envFlags2)},      {"PROXYNAME", proxyName},
        {"PROXYPORTNO", number(proxyPort)},   {"NOPROXYDOMAIN", noProxyDomain},
        {"LOCALDIR", storageFolder},          {"TMOSEC", number(timeoutSeconds)},
        {"KONJOU", number(konjouCount)},      {"UAID", number(userAgentId)},
        {"DANDDDLG", number(dropDialogMode)}, {"MOVEDIR", moveFolder},
        {"ACCLANG", acceptLanguage},          {"WAITSEC", number(waitSeconds)},
    };
    // Kept out of files that never had it: only a private set-up needs it.
    if (!caFile.empty()) {
        values.emplace_back("CAFILE", caFile);
    }
    // Keys added later stay out of files that keep their defaults, so such files read as before;
    // one that is there already is kept up to date.
    auto later = [&values, &settingsPath](const char* key, int value, int byDefault) {
        // The file is read again for each later key, before IniWriteStrings takes its lock, and an
        // empty value counts as absent here.
        if (value != byDefault || !IniGetString(settingsPath, "ENV", key, "").empty()) {
            values.emplace_back(key, std::to_string(value));
        }
    };
    later("KEEPALIVE", keepAlive ? 1 : 0, 1);
    later("NOTIFY", notifyRunEnd ? 1 : 0, 1);
    later("CDNAME", cdName ? 1 : 0, 1);
    // has_value counts even "COOKIEFILE=", so a key already in the file is always written, and
    // emptying the setting replaces an old path.
    if (!cookieFile.empty() ||
        CIniDocument::LoadFile(settingsPath).Get("ENV", "COOKIEFILE").has_value()) {
        values.emplace_back("COOKIEFILE", cookieFile);
    }
    return IniWriteStrings(settingsPath, "ENV", values);
}

int ReadKonjouCount(const std::string& settingsPath) {
    // The default is 1 and no range check applies, so any integer the file holds comes back.
    return CIniSection(settingsPath, "ENV").GetInt("KONJOU", 1);
}

}  // namespace kuren
