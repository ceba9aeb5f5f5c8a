/*
 * Table-driven tests for the settings checks used by the environment, proxy and file-move dialogs,
 * and for the smaller condition and referer checks. Each Apply function takes the texts as typed
 * and returns an empty string on success or the message of the first check that fails. On failure
 * it must leave every stored field as it was, which SameStored compares. On success it may change
 * only the flag bits of its own dialog, so the tests preset bits that belong elsewhere and expect
 * them back unchanged.
 */
#include "dialogs/settings_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dialogs/small_dialog_checks.h"
#include "support/temp_folder.h"

namespace kuren {
namespace {

// Expected range texts for timeout (1 to 300), wait (0 to 60) and port (0 to 65535).
// RangeMessage(1, 300) must build exactly the first one from its bounds.
constexpr const char* kTimeoutRange = "1 から 300 までの整数を入力してください。";
constexpr const char* kWaitRange = "0 から 60 までの整数を入力してください。";
constexpr const char* kPortRange = "0 から 65535 までの整数を入力してください。";

// Covers every field the Apply functions are shown to write, so a refused input can be proved to
// change nothing. Fields left out of this list are not compared.
bool SameStored(const CAppSettings& a, const CAppSettings& b) {
    return a.envFlags == b.envFlags && a.envFlags2 == b.envFlags2 &&
           a.timeoutSeconds == b.timeoutSeconds && a.waitSeconds == b.waitSeconds &&
           a.storageFolder == b.storageFolder && a.moveFolder == b.moveFolder &&
           a.proxyName == b.proxyName && a.proxyPort == b.proxyPort &&
           a.noProxyDomain == b.noProxyDomain && a.userAgentId == b.userAgentId &&
           a.dropDialogMode == b.dropDialogMode && a.acceptLanguage == b.acceptLanguage;
}

TEST(SettingsChecksTest, WholeNumbersAndRangeText) {
    // ParseWholeNumber allows blanks around the number and one leading sign. It refuses empty
    // text, trailing letters, decimals, full-width digits, a blank after the sign, a lone sign,
    // and a value an int cannot hold such as "99999999999".
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"30", 30}, {" 7 ", 7},  {"+5", 5},           {"-3", -3}, {"0", 0},    {"", {}},
        {"1x", {}}, {"3.5", {}}, {"99999999999", {}}, {"２", {}}, {"- 1", {}}, {"+", {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseWholeNumber(text), expected) << text;
    }
    EXPECT_EQ(RangeMessage(1, 300), kTimeoutRange);
}

TEST(SettingsChecksTest, FolderTextLosesTrailingBlanksThenSeparators) {
    // TrimFolderText strips trailing blanks first and then trailing '/' or '\' separators, once
    // each. So "/x/ /" loses its last slash and stops at the blank, leaving "/x/ ". Leading blanks
    // stay, and a lone separator becomes empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/dl", "/home/u/dl"},
        {"/home/u/dl/ \t", "/home/u/dl"},
        {"/home/u/dl//", "/home/u/dl"},
        {"C:\\dl\\\\", "C:\\dl"},
        {"/", ""},
        {"\\", ""},
        {" /x", " /x"},
        {"/x/ /", "/x/ "},
    };
    for (const auto& [typed, stored] : cases) {
        EXPECT_EQ(TrimFolderText(typed), stored) << typed;
    }
}

TEST(SettingsChecksTest, EnvironmentValuesTable) {
    test::TempFolder folder;
    const std::string dir = folder.path();
    const std::string file = folder.Write("plain.txt", "x");
    // Each row gives the typed timeout, wait and storage folder, the expected message and, on
    // success, the folder as stored. Timeout is checked before wait, and wait before the folder.
    struct Case {
        std::string timeout, wait, storage;
        std::string message;
        std::string stored;
    } cases[] = {
        {"30", "1", dir, "", dir},
        {"1", "0", dir + "/\\ \t", "", dir},
        {"300", "60", dir + "//", "", dir},
        {"0", "1", dir, kTimeoutRange, ""},
        {"301", "1", dir, kTimeoutRange, ""},
        {"", "1", dir, kNotWholeNumber, ""},
        {"99999999999", "1", dir, kNotWholeNumber, ""},
        {"30", "61", dir, kWaitRange, ""},
        {"30", "", dir, kNotWholeNumber, ""},
        {"0", "61", "", kTimeoutRange, ""},  // the first failure is told
        {"30", "1", "", kNoStorageFolder, ""},
        {"30", "1", "/", "", ""},  // judged as typed, stored without the separator
        {"30", "1", dir + "/missing", "フォルダ「" + dir + "/missing」が見つかりません。", ""},
        {"30", "1", file, "フォルダ「" + file + "」が見つかりません。", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout + " " + c.wait + " " + c.storage);
        CAppSettings settings;
        // A stored folder that differs from every typed one makes any write by a refused apply
        // show up in SameStored.
        settings.storageFolder = "/before";
        const CAppSettings before = settings;
        // The values start from the current settings, so only the three typed fields differ from
        // what is stored.
        EnvironmentValues values = EnvironmentValuesFrom(settings);
        values.timeoutText = c.timeout;
        values.waitText = c.wait;
        values.storageFolder = c.storage;
        EXPECT_EQ(ApplyEnvironment(values, settings), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(settings.storageFolder, c.stored);
            // Comparing through to_string works because every accepted row types plain digits with
            // no sign or blanks.
            EXPECT_EQ(std::to_string(settings.timeoutSeconds), c.timeout);
            EXPECT_EQ(std::to_string(settings.waitSeconds), c.wait);
        } else {
            EXPECT_TRUE(SameStored(settings, before));
        }
    }
}

TEST(SettingsChecksTest, UnwritableFolderIsReported) {
    // File mode bits do not stop the superuser from writing, so the unwritable case cannot be made
    // there.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    test::TempFolder folder;
    // Mode 0500 leaves the folder readable and searchable for its owner but not writable, so
    // CheckFolder finds it yet reports that files cannot be written.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0500), 0);
    EXPECT_EQ(CheckFolder(folder.path()),
              "フォルダ「" + folder.path() + "」にファイルを書き込めません。");
}

TEST(SettingsChecksTest, EnvironmentChangesOnlyItsOwnBits) {
    test::TempFolder folder;
    CAppSettings settings;
    // 0x80000000u, EnvUseProxy, EnvTopMost and EnvMoveFiles are expected back unchanged after the
    // apply, along with Env2DropRemovesDone in envFlags2.
    settings.envFlags = 0x80000000u | EnvUseProxy | EnvTopMost | EnvNoLocation | EnvMoveFiles;
    settings.envFlags2 = Env2DropRemovesDone;
    EnvironmentValues values = EnvironmentValuesFrom(settings);
    // EnvironmentValuesFrom reads the booleans out of the flags. EnvNoLocation is set, so
    // noLocation starts true, and the shuffle bit is clear.
    EXPECT_TRUE(values.noLocation);
    EXPECT_FALSE(values.noAutoShuffle);
    values.storageFolder = folder.path();
    values.noLocation = false;
    values.noAutoShuffle = true;
    values.noCompletionDialog = true;
    values.noUrlDecode = true;
    values.userAgentId = 2;
    values.dropDialogMode = 1;
    values.acceptLanguage = "ja,en";
    ASSERT_EQ(ApplyEnvironment(values, settings), "");
    // Only EnvNoLocation is cleared and the three newly ticked options are added.
    EXPECT_EQ(settings.envFlags, 0x80000000u | EnvUseProxy | EnvTopMost | EnvMoveFiles |
                                     EnvNoAutoShuffle | EnvNoCompletionDialog | EnvNoUrlDecode);
    EXPECT_EQ(settings.envFlags2, static_cast<uint32_t>(Env2DropRemovesDone));
    EXPECT_EQ(settings.userAgentId, 2);
    EXPECT_EQ(settings.dropDialogMode, 1);
    EXPECT_EQ(settings.acceptLanguage, "ja,en");
}

TEST(SettingsChecksTest, ProxyValuesTable) {
    // Checks run in this order: port text, port value, proxy name, then a one-character exclusion.
    // The value, name and exclusion checks apply only while the proxy is used. The port text must
    // be a whole number even with the proxy off, as the row with empty port shows. The
    // one-character rule counts characters, not bytes, since "あ" is refused like "a".
    struct Case {
        bool use;
        const char* name;
        const char* port;
        const char* exclusion;
        std::string message;
    } cases[] = {
        {false, "", "0", "", ""},
        {false, "", "0", "a", ""},  // one character is refused only while the proxy is used
        {true, "proxy.example.jp", "8080", "", ""},
        {true, "proxy.example.jp", "8080", "ab", ""},
        {true, "proxy.example.jp", "8080", ".jp", ""},
        {true, "proxy.example.jp", "0", "", kNoProxyPort},
        {true, "", "8080", "", kNoProxyName},
        {true, "proxy.example.jp", "8080", "a", kOneCharExclusion},
        {true, "proxy.example.jp", "8080", "あ", kOneCharExclusion},
        {true, "", "0", "a", kNoProxyPort},  // checked in order, the first failure told
        {true, "", "8080", "a", kNoProxyName},
        {true, "p", "80x", "", kNotWholeNumber},
        {false, "p", "", "", kNotWholeNumber},
        {true, "p", "70000", "", kPortRange},
        {true, "p", "-1", "", kPortRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.port + " " + c.exclusion);
        CAppSettings settings;
        // EnvUseProxy starts opposite to c.use, so every accepted row must flip it. 0x40u and
        // EnvNoLocation must survive as they are.
        settings.envFlags = 0x40u | EnvNoLocation | (c.use ? 0u : EnvUseProxy);
        const CAppSettings before = settings;
        ProxyValues values{c.use, c.name, c.port, c.exclusion};
        EXPECT_EQ(ApplyProxy(values, settings), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(settings.Has(EnvUseProxy), c.use);
            EXPECT_EQ(settings.envFlags & ~static_cast<uint32_t>(EnvUseProxy),
                      0x40u | EnvNoLocation);
            EXPECT_EQ(settings.proxyName, c.name);
            EXPECT_EQ(std::to_string(settings.proxyPort), c.port);
            EXPECT_EQ(settings.noProxyDomain, c.exclusion);
        } else {
            EXPECT_TRUE(SameStored(settings, before));
        }
    }
}

TEST(SettingsChecksTest, FileMoveValuesTable) {
    test::TempFolder folder;
    const std::string dir = folder.path();
    // The move folder is checked only while moving is on, and empty text is accepted even then.
    // With moving off, the text is trimmed and stored without any check.
    struct Case {
        bool move;
        std::string typed;
        std::string message;
        std::string stored;
    } cases[] = {
        {true, dir + "/ ", "", dir},
        {true, "", "", ""},  // moving may be switched on before a folder is chosen
        {true, dir + "/gone", "フォルダ「" + dir + "/gone」が見つかりません。", ""},
        {false, dir + "/gone/", "", dir + "/gone"},  // kept while moving is off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CAppSettings settings;
        // 0x20000u, EnvNoLocation and 0x10u must come through untouched. The three trues in the
        // values add the three option bits the expected flags show.
        settings.envFlags = 0x20000u | EnvNoLocation;
        settings.envFlags2 = 0x10u;
        const CAppSettings before = settings;
        FileMoveValues values{c.move, c.typed, true, true, true};
        EXPECT_EQ(ApplyFileMove(values, settings), c.message);
        if (!c.message.empty()) {
            EXPECT_TRUE(SameStored(settings, before));
            continue;
        }
        EXPECT_EQ(settings.moveFolder, c.stored);
        EXPECT_EQ(settings.envFlags, 0x20000u | EnvNoLocation | EnvPrefixParentDir |
                                         EnvRemoveEmptyFolders | (c.move ? EnvMoveFiles : 0u));
        EXPECT_EQ(settings.envFlags2, 0x10u | Env2DropRemovesDone);
    }
}

TEST(SmallDialogChecksTest, ConditionAndReferer) {
    // Empty condition text is refused with kNoConditionText, and a filled one with nonzero fields
    // passes.
    EXPECT_EQ(CheckCondition({"", 0, 0}), kNoConditionText);
    EXPECT_EQ(CheckCondition({"jpg", 1, 1}), "");

    const std::pair<const char*, const char*> clipboard[] = {
        {"http://example.jp/a/b.html\r\nhttp://other/", "http://example.jp/a/b.html"},
        {"http://example.jp\nx", "http://example.jp/"},
        {"http://example.jp/p#top", "http://example.jp/p"},
        {"https://example.jp/", "https://example.jp/"},
        {"ftp://example.jp/", ""},
        {"some words", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : clipboard) {
        EXPECT_EQ(RefererFromClipboard(text), expected) << text;
    }
    // CheckReferer passes empty text and any http or https URL, with or without a path. It refuses
    // any other scheme and text with no scheme at all.
    const std::pair<const char*, std::string> referers[] = {
        {"", ""},
        {"http://example.jp/", ""},
        {"http://example.jp", ""},
        {"https://example.jp/", ""},
        {"ftp://example.jp/", kBadReferer},
        {"example.jp/", kBadReferer},
    };
    for (const auto& [text, expected] : referers) {
        EXPECT_EQ(CheckReferer(text), expected) << text;
    }
}

}  // namespace
}  // namespace kuren
