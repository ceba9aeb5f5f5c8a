/*
 * Table-driven tests of the start-up command line. Each case parses arguments into a fresh session
 * and folder, then checks the flags, the handover URLs and text, and the requested folder. Other
 * tests check FindStartRequest's recognition of --help and --version, the version text taken from
 * the changelog's first line, and FindLanguageOption's reading of --lang. The last test checks
 * that PreparePaths enters the requested folder and derives the settings and list file paths from
 * it.
 */
#include "app/command_line_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/app_paths.h"
#include "app_test_util.h"

namespace kuren {
namespace {

TEST(CommandLineTest, OptionTable) {
    struct Case {
        std::vector<std::string> args;
        bool autoStart;
        bool exitWhenDone;
        std::vector<std::string> urls;
        std::string text;
        std::string folder;
    } cases[] = {
        {{}, 0, 0, {}, "", ""},
        {{"/DL"}, 1, 0, {}, "", ""},
        {{"-DE"}, 0, 1, {}, "", ""},
        {{"-dl", "/De", "DL", "-DLX", "--DL"}, 0, 0, {}, "", ""},
        {{"-URL:http://a/1.jpg", "/URL:http://a/2.jpg"},
         0,
         0,
         {"http://a/1.jpg", "http://a/2.jpg"},
         "",
         ""},
        {{"-URL:", "URL:http://a/x", "-url:http://a/y"}, 0, 0, {}, "", ""},
        {{"-TEXT:first", "-TEXT:second", "-TEXT:"}, 0, 0, {}, "second", ""},
        {{"-CD:/tmp/a", "/CD:/tmp/b", "-CD:"}, 0, 0, {}, "", "/tmp/b"},
        {{"-TEXT:ｸﾚﾝ URL:x", "/DL", "-URL:http://h/a b"}, 1, 0, {"http://h/a b"}, "ｸﾚﾝ URL:x", ""},
        {{"/", "-", ""}, 0, 0, {}, "", ""},
        // A bare link is taken like -URL:, in order with the others; other bare words are not.
        {{"http://a/1.jpg", "-URL:http://a/2.jpg", "HTTPS://A/3.jpg"},
         0,
         0,
         {"http://a/1.jpg", "http://a/2.jpg", "HTTPS://A/3.jpg"},
         "",
         ""},
        {{"hTtP://h/x", "/DL", "-CD:/tmp/c"}, 1, 0, {"hTtP://h/x"}, "", "/tmp/c"},
        {{"http:/a", "ftp://h/x", "www.h/x", "http:", "file:///x", " http://h/x"},
         0,
         0,
         {},
         "",
         ""},
        {{"http://", "https://"}, 0, 0, {"http://", "https://"}, "", ""},
        // The GNU options are not kuren's own and change nothing here.
        {{"--help", "--version", "-help"}, 0, 0, {}, "", ""},
    };
    for (const auto& c : cases) {
        CSessionState session;
        std::string folder;
        CAppCommandLineInfo info(session, folder);
        info.ParseCommandLine(c.args);
        // The first argument labels each failure, since the rows carry no names of their own.
        std::string label = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(session.autoStart, c.autoStart) << label;
        EXPECT_EQ(session.exitWhenDone, c.exitWhenDone) << label;
        EXPECT_EQ(session.handoverUrls, c.urls) << label;
        EXPECT_EQ(session.handoverText, c.text) << label;
        EXPECT_EQ(folder, c.folder) << label;
    }
}

TEST(CommandLineTest, HelpAndVersionAnswerBeforeAnythingElse) {
    struct Case {
        std::vector<std::string> args;
        // These rows show that the first of --help and --version wins, and that only those exact
        // double-dash spellings without a value count; everything else means Run.
        StartRequest request;
    } cases[] = {
        {{}, StartRequest::Run},
        {{"-DL", "http://h/a"}, StartRequest::Run},
        {{"--help"}, StartRequest::Help},
        {{"-CD:/x", "--version"}, StartRequest::Version},
        {{"--version", "--help"}, StartRequest::Version},
        {{"-help", "/help", "--HELP", "-version", "--help=x", "-URL:--help"}, StartRequest::Run},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindStartRequest(c.args), c.request) << testing::PrintToString(c.args);
    }
    EXPECT_EQ(StartRequestText(StartRequest::Run), "");
    // The version is the changelog's newest entry.
    std::ifstream changelog(std::string(KUREN_SOURCE_DIR) + "/CHANGELOG");
    std::string head;
    std::getline(changelog, head);
    // The line must start with "kuren (", so the version is the text from index 7 up to the first
    // ")". For example, "kuren (X) ..." gives "kuren X\n".
    ASSERT_EQ(head.rfind("kuren (", 0), 0u) << head;
    EXPECT_EQ(StartRequestText(StartRequest::Version),
              "kuren " + head.substr(7, head.find(')') - 7) + "\n");
    std::string help = StartRequestText(StartRequest::Help);
    // The help text is checked only for mentioning each option and both file names, not for its
    // wording.
    for (const char* word : {"Usage: kuren", "-DL", "-DE", "-URL:", "-TEXT:", "-CD:", "--lang",
                             "--help", "--version", "KUREN.INI", "KURENURL.INI"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

TEST(CommandLineTest, LanguageOptionNamesJapaneseOrEnglish) {
    using L = UiLanguage;
    struct Case {
        std::vector<std::string> args;
        std::optional<UiLanguage> language;
    } cases[] = {
        {{}, std::nullopt},
        {{"--lang", "en"}, L::English},
        {{"-DL", "--lang=ja", "http://h/a"}, L::Japanese},
        {{"--lang", "ja", "--lang", "en"}, L::English},
        {{"--lang=en", "--lang", "fr"}, L::English},
        {{"--lang"}, std::nullopt},
        {{"--lang", "EN"}, std::nullopt},
        {{"-lang", "en", "--language=en", "/lang", "en"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindLanguageOption(c.args), c.language) << testing::PrintToString(c.args);
    }
    // The program's own options pass over it.
    CSessionState session;
    std::string folder;
    CAppCommandLineInfo info(session, folder);
    // Parsing must step over --lang and its value: only the URL is handed over and no other flag
    // is set.
    info.ParseCommandLine({"--lang", "en", "http://h/a"});
    EXPECT_EQ(session.handoverUrls, std::vector<std::string>{"http://h/a"});
    EXPECT_FALSE(session.autoStart);
}

TEST(AppPathsTest, WorkingFolderAndFilePaths) {
    // PreparePaths changes the process's current folder, so the guard restores it when the test
    // ends.
    test::KeepCurrentFolder keep;
    test::TempFolder dir;
    // The working folder is expected in canonical form, so the expected value is resolved the same
    // way.
    std::string real = std::filesystem::canonical(dir.path()).string();

    // A trailing slash is passed in; the results expect it gone from the working folder and the
    // file paths.
    AppPaths paths = PreparePaths(dir.path() + "/");
    EXPECT_FALSE(paths.requestedFolderFailed);
    EXPECT_EQ(paths.workingFolder, real);
    EXPECT_EQ(paths.settingsPath, real + "/KUREN.INI");
    EXPECT_EQ(paths.listPath, real + "/KURENURL.INI");
    EXPECT_EQ(std::filesystem::current_path().string(), real);
    ASSERT_FALSE(paths.tempFolder.empty());
    EXPECT_NE(paths.tempFolder.back(), '/');

    // A folder that cannot be entered leaves the current one in place.
    AppPaths bad = PreparePaths(dir.path() + "/missing");
    EXPECT_TRUE(bad.requestedFolderFailed);
    // The folder stays real because the first call already moved into it, and the failed request
    // leaves it unchanged.
    EXPECT_EQ(bad.workingFolder, real);

    // An empty request keeps the current folder without reporting a failure.
    AppPaths none = PreparePaths("");
    EXPECT_FALSE(none.requestedFolderFailed);
    EXPECT_EQ(none.workingFolder, real);
}

}  // namespace
}  // namespace kuren
