#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/translatable.h"
#include "settings/app_settings.h"

namespace kuren {

// The checks and stores of the settings dialogs, without a window: each Apply function checks
// the values as typed and returns the message to show, or stores them into `settings` and
// returns an empty text. On a message nothing has been stored.

inline constexpr const char* kNotWholeNumber =
    KUREN_TRANSLATE_NOOP("kuren", "整数を入力してください。");
inline constexpr const char* kNoStorageFolder =
    KUREN_TRANSLATE_NOOP("kuren", "格納フォルダを設定してください。");
inline constexpr const char* kNoProxyPort =
    KUREN_TRANSLATE_NOOP("kuren", "ポート番号を指定してください。");
inline constexpr const char* kNoProxyName =
    KUREN_TRANSLATE_NOOP("kuren", "Proxyサーバ名を指定してください。");
inline constexpr const char* kOneCharExclusion =
    KUREN_TRANSLATE_NOOP("kuren", "除外するアドレスが１文字しかありません。");

inline constexpr int kMinTimeoutSeconds = 1;
inline constexpr int kMaxTimeoutSeconds = 300;
inline constexpr int kMaxPort = 65535;

// A whole decimal number with an optional sign; nothing when the text is not one or does not
// fit an int.
std::optional<int> ParseWholeNumber(std::string_view text);
// "%1 から %2 までの整数を入力してください。" with the two ends.
std::string RangeMessage(int low, int high);
// The folder text without trailing white space and then without trailing separators.
std::string TrimFolderText(std::string_view text);
// Empty when `folder` is a folder the program can write into; otherwise the message to show.
std::string CheckFolder(const std::string& folder);

struct EnvironmentValues {
    std::string timeoutText;
    std::string waitText;
    std::string storageFolder;
    int dropDialogMode = 0;
    bool noCompletionDialog = false;
    bool noAutoShuffle = false;
    bool noLocation = false;
    bool noUrlDecode = false;
    int userAgentId = 0;
    std::string acceptLanguage;
    bool keepAlive = true;
    bool notifyRunEnd = true;
    bool cdName = true;
    std::string cookieFile;
};
EnvironmentValues EnvironmentValuesFrom(const CAppSettings& settings);
std::string ApplyEnvironment(const EnvironmentValues& values, CAppSettings& settings);

struct ProxyValues {
    bool useProxy = false;
    std::string proxyName;
    std::string portText;
    std::string noProxyDomain;
};
ProxyValues ProxyValuesFrom(const CAppSettings& settings);
std::string ApplyProxy(const ProxyValues& values, CAppSettings& settings);

struct FileMoveValues {
    bool moveFiles = false;
    std::string moveFolder;
    bool prefixParentDir = false;
    bool dropRemovesDone = false;
    bool removeEmptyFolders = false;
};
FileMoveValues FileMoveValuesFrom(const CAppSettings& settings);
std::string ApplyFileMove(const FileMoveValues& values, CAppSettings& settings);

}  // namespace kuren
