/*
 * Checks the values typed into the environment, proxy and file-move dialogs and copies them into
 * CAppSettings. Each *ValuesFrom function turns the settings into editable texts and flags. The
 * matching Apply function parses and checks those values in order and returns the first failure's
 * message before touching the settings. Numbers go through ParseWholeNumber and a range check,
 * folders go through TrimFolderText and a file-system check, and flags are set or cleared one bit
 * at a time.
 */
#include "dialogs/settings_checks.h"

#include "dialogs/core_texts.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

namespace kuren {
namespace {

// Sets or clears the bits of bit in word and leaves the others alone; for example, word 0b101 with
// bit 0b100 and on false gives 0b001.
template <typename Flag>
void SetBit(uint32_t& word, Flag bit, bool on) {
    word = on ? (word | bit) : (word & ~static_cast<uint32_t>(bit));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Only the six ASCII white-space characters of IsBlank are trimmed; any other byte, including part
// of a multi-byte space, is kept.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Characters of a UTF-8 text: a lone multi-byte character is one character, as it is to the user.
size_t CharacterCount(std::string_view text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "aé", which is three
    // bytes, counts as two.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A number within [low, high]; the message of the first failure otherwise.
std::string CheckNumber(const std::string& text, int low, int high, int& number) {
    // number is written only after both checks pass, so on a message the caller's value stays as
    // it was.
    std::optional<int> value = ParseWholeNumber(text);
    if (!value) {
        return kNotWholeNumber;
    }
    if (*value < low || *value > high) {
        return RangeMessage(low, high);
    }
    number = *value;
    return {};
}

}  // namespace

std::optional<int> ParseWholeNumber(std::string_view text) {
    text = TrimBlanks(text);
    // A leading '+' is dropped here because from_chars accepts only '-'; a minus stays and gives a
    // negative number.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Refuses empty text, text with no digits, values too large for int and anything left after
    // the digits; " 12" trims to 12, while "12a" fails.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

std::string RangeMessage(int low, int high) {
    return TrArgs(KUREN_TRANSLATE_NOOP("kuren", "%1 から %2 までの整数を入力してください。"),
                  {std::to_string(low), std::to_string(high)});
}

// Only trailing blanks are removed, and leading blanks stay; "/tmp/x/ " becomes "/tmp/x", and "/"
// becomes empty.
std::string TrimFolderText(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    // Folders typed the Windows way lose their trailing backslashes as well.
    while (!text.empty() && (text.back() == '/' || text.back() == '\\')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string CheckFolder(const std::string& folder) {
    std::error_code error;
    // The error_code overload does not throw, so a missing path and a failed lookup both give the
    // not-found message.
    if (!std::filesystem::is_directory(folder, error)) {
        return TrArgs(KUREN_TRANSLATE_NOOP("kuren", "フォルダ「%1」が見つかりません。"), {folder});
    }
    // Creating a file in a folder needs both write and search permission, hence W_OK | X_OK;
    // access checks them for the real user.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return TrArgs(KUREN_TRANSLATE_NOOP("kuren", "フォルダ「%1」にファイルを書き込めません。"),
                      {folder});
    }
    return {};
}

EnvironmentValues EnvironmentValuesFrom(const CAppSettings& settings) {
    EnvironmentValues values;
    values.timeoutText = std::to_string(settings.timeoutSeconds);
    values.waitText = std::to_string(settings.waitSeconds);
    values.storageFolder = settings.storageFolder;
    values.dropDialogMode = settings.dropDialogMode;
    values.noCompletionDialog = settings.Has(EnvNoCompletionDialog);
    values.noAutoShuffle = settings.Has(EnvNoAutoShuffle);
    values.noLocation = settings.Has(EnvNoLocation);
    values.noUrlDecode = settings.Has(EnvNoUrlDecode);
    values.userAgentId = settings.userAgentId;
    values.acceptLanguage = settings.acceptLanguage;
    values.keepAlive = settings.keepAlive;
    values.notifyRunEnd = settings.notifyRunEnd;
    values.cdName = settings.cdName;
    values.cookieFile = settings.cookieFile;
    return values;
}

std::string ApplyEnvironment(const EnvironmentValues& values, CAppSettings& settings) {
    int timeout = 0;
    int wait = 0;
    // The timeout is checked before the wait, so only the first failing number's message is
    // returned.
    std::string message =
        CheckNumber(values.timeoutText, kMinTimeoutSeconds, kMaxTimeoutSeconds, timeout);
    if (message.empty()) {
        message = CheckNumber(values.waitText, 0, kMaxWaitSeconds, wait);
    }
    if (!message.empty()) {
        return message;
    }
    // Emptiness is judged on the text as typed: a lone separator passes and is stored empty.
    if (values.storageFolder.empty()) {
        return kNoStorageFolder;
    }
    std::string folder = TrimFolderText(values.storageFolder);
    // Only a non-empty trimmed folder is checked, and it is the trimmed text that is checked and
    // then stored.
    if (!folder.empty() && !(message = CheckFolder(folder)).empty()) {
        return message;
    }
    // Storing starts only after every check has passed, which keeps the settings unchanged
    // whenever a message is returned.
    SetBit(settings.envFlags, EnvNoLocation, values.noLocation);
    SetBit(settings.envFlags, EnvNoAutoShuffle, values.noAutoShuffle);
    SetBit(settings.envFlags, EnvNoCompletionDialog, values.noCompletionDialog);
    SetBit(settings.envFlags, EnvNoUrlDecode, values.noUrlDecode);
    settings.storageFolder = std::move(folder);
    settings.timeoutSeconds = timeout;
    settings.waitSeconds = wait;
    settings.userAgentId = values.userAgentId;
    settings.dropDialogMode = values.dropDialogMode;
    settings.acceptLanguage = values.acceptLanguage;
    settings.keepAlive = values.keepAlive;
    settings.notifyRunEnd = values.notifyRunEnd;
    settings.cdName = values.cdName;
    // Not checked here: a run that starts says when it cannot read the file.
    settings.cookieFile = std::string(TrimBlanks(values.cookieFile));
    return {};
}

ProxyValues ProxyValuesFrom(const CAppSettings& settings) {
    ProxyValues values;
    values.useProxy = settings.Has(EnvUseProxy);
    values.proxyName = settings.proxyName;
    values.portText = std::to_string(settings.proxyPort);
    values.noProxyDomain = settings.noProxyDomain;
    return values;
}

std::string ApplyProxy(const ProxyValues& values, CAppSettings& settings) {
    int port = 0;
    // The port is range-checked even with the proxy off, so a bad port text refuses the entry
    // either way; 0 passes at this point.
    std::string message = CheckNumber(values.portText, 0, kMaxPort, port);
    if (!message.empty()) {
        return message;
    }
    if (values.useProxy) {
        // These three checks run only with the proxy on, so a disabled proxy may keep an empty
        // name and port 0.
        if (port == 0) {
            return kNoProxyPort;
        }
        if (values.proxyName.empty()) {
            return kNoProxyName;
        }
        // Counted in characters, so "." and a single kana are both refused, while an empty
        // exclusion passes.
        if (CharacterCount(values.noProxyDomain) == 1) {
            return kOneCharExclusion;
        }
    }
    // The name and the exclusion are stored as typed, without trimming.
    SetBit(settings.envFlags, EnvUseProxy, values.useProxy);
    settings.proxyPort = port;
    settings.proxyName = values.proxyName;
    settings.noProxyDomain = values.noProxyDomain;
    return {};
}

FileMoveValues FileMoveValuesFrom(const CAppSettings& settings) {
    FileMoveValues values;
    values.moveFiles = settings.Has(EnvMoveFiles);
    values.moveFolder = settings.moveFolder;
    values.prefixParentDir = settings.Has(EnvPrefixParentDir);
    values.dropRemovesDone = settings.Has(Env2DropRemovesDone);
    values.removeEmptyFolders = settings.Has(EnvRemoveEmptyFolders);
    return values;
}

std::string ApplyFileMove(const FileMoveValues& values, CAppSettings& settings) {
    // The folder is trimmed before the check and is stored trimmed even when moving is off.
    std::string folder = TrimFolderText(values.moveFolder);
    // Moving may be switched on before a folder is chosen; a folder that is named must exist.
    if (values.moveFiles && !folder.empty()) {
        std::string message = CheckFolder(folder);
        if (!message.empty()) {
            return message;
        }
    }
    // Env2DropRemovesDone lives in the second flag word, envFlags2, unlike the other three bits.
    SetBit(settings.envFlags, EnvMoveFiles, values.moveFiles);
    SetBit(settings.envFlags, EnvPrefixParentDir, values.prefixParentDir);
    SetBit(settings.envFlags, EnvRemoveEmptyFolders, values.removeEmptyFolders);
    SetBit(settings.envFlags2, Env2DropRemovesDone, values.dropRemovesDone);
    settings.moveFolder = std::move(folder);
    return {};
}

}  // namespace kuren
