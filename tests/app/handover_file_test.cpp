/*
 * Handover files are tested here. The format must turn a text and URLs into TEXT= and URL= lines
 * with CRLF breaks, and the parser must read them back. Writing must create one uniquely named
 * DLPR<digits>.tmp file per call, and taking must read those files, append to the caller's lists
 * and remove them. The tests also cover nothing to write, many writes in quick succession, a
 * missing folder, and folders holding links, directories and files under other names.
 */
#include "app/handover_file.h"

#include <unistd.h>

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "app_test_util.h"
#include "platform/file_util.h"
#include "support/line_breaks.h"

namespace kuren {
namespace {

using Strings = std::vector<std::string>;

// A valid name is "DLPR", then at least ten digits, then ".tmp", so at least 18 characters.
// "DLPR0123456789.tmp" passes; "DLPR123.tmp" is too short and "dlpr0123456789.tmp" fails on case.
bool IsHandoverFileName(const std::string& name) {
    if (name.size() < 4 + 10 + 4 || name.compare(0, 4, "DLPR") != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0) {
        return false;
    }
    for (size_t i = 4; i < name.size() - 4; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

// Each case gives the text and URLs, and the exact file content they must format to. Later lines
// of the text continue with a leading tab, every line ends in CRLF, and empty text with no URLs
// formats to nothing.
TEST(HandoverFileTest, ContentFormatAndParse) {
    struct Case {
        std::string text;
        Strings urls;
        std::string content;
    } cases[] = {
        {"", {}, ""},
        {"line1\r\nline2",
         {"http://a/1.jpg", "http://a/2.jpg"},
         "TEXT=line1\r\n\tline2\r\nURL=http://a/1.jpg\r\nURL=http://a/2.jpg\r\n"},
        {"", {"http://a/ｸﾚﾝ.jpg"}, "URL=http://a/ｸﾚﾝ.jpg\r\n"},
        // Line breaks written the Linux way continue the text as well.
        {"a\nb\rc\r\n\r\nd", {}, "TEXT=a\r\n\tb\r\n\tc\r\n\t\r\n\td\r\n"},
    };
    // Parsing the expected content back must give the same URLs. The text comes back with CRLF
    // breaks, and no entry at all when the text was empty.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHandoverContent(c.text, c.urls), c.content) << c.text;
        Strings texts;
        Strings urls;
        ParseHandoverContent(c.content, texts, urls);
        EXPECT_EQ(urls, c.urls);
        Strings expectedTexts;
        if (!c.text.empty()) {
            expectedTexts.push_back(test::WithCrLf(c.text));
        }
        EXPECT_EQ(texts, expectedTexts) << c.text;
    }
}

// Lines with no known key are ignored, and so is lowercase "url=". An empty URL is dropped. An
// empty TEXT= line followed by a tab line still makes one text, starting with the break. The last
// URL needs no line break after it.
TEST(HandoverFileTest, ParseSkipsOtherLinesAndEmptyItems) {
    Strings texts;
    Strings urls;
    ParseHandoverContent(
        "junk\nURL=\nTEXT=\n\tsecond\nURL=http://a/1\nurl=http://a/2\n"
        "TEXT=\x83\x4e\x83\x8c\x83\x93\r\nURL=http://a/3",
        texts, urls);
    EXPECT_EQ(texts, (Strings{"\r\nsecond", "クレン"}));
    EXPECT_EQ(urls, (Strings{"http://a/1", "http://a/3"}));
}

// Without text or URLs nothing is written, and no file appears.
TEST(HandoverFileTest, WriteThenTakeRoundTrip) {
    test::TempFolder dir;
    Strings none;
    EXPECT_EQ(WriteHandoverFile(dir.path(), "", none).status, HandoverWriteStatus::NothingToWrite);
    EXPECT_TRUE(test::HandoverFilesIn(dir.path()).empty());

    HandoverWriteResult r = WriteHandoverFile(dir.path(), "one\r\ntwo", {"http://h/a.jpg"});
    ASSERT_EQ(r.status, HandoverWriteStatus::Written);
    // The file name is the path after the folder and its separator.
    std::string name = r.path.substr(dir.path().size() + 1);
    EXPECT_TRUE(IsHandoverFileName(name)) << name;
    EXPECT_EQ(ReadWholeFile(r.path), "TEXT=one\r\n\ttwo\r\nURL=http://h/a.jpg\r\n");

    // The texts list already holds "earlier", to show that taking appends rather than replaces.
    // The return value counts files, and each taken file is removed.
    Strings texts{"earlier"};
    Strings urls;
    EXPECT_EQ(TakeHandoverFiles(dir.path(), texts, urls), 1);
    EXPECT_EQ(texts, (Strings{"earlier", "one\r\ntwo"}));
    EXPECT_EQ(urls, (Strings{"http://h/a.jpg"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Forty writes in a row must give forty different paths, and taking must return all forty files
// with all their URLs.
TEST(HandoverFileTest, FilesWrittenInTheSameMillisecondAllSurvive) {
    test::TempFolder dir;
    const int count = 40;
    std::set<std::string> paths;
    for (int i = 0; i < count; ++i) {
        auto r = WriteHandoverFile(dir.path(), "", {"http://h/" + std::to_string(i)});
        ASSERT_EQ(r.status, HandoverWriteStatus::Written);
        paths.insert(r.path);
    }
    EXPECT_EQ(paths.size(), static_cast<size_t>(count));
    Strings texts;
    Strings urls;
    EXPECT_EQ(TakeHandoverFiles(dir.path(), texts, urls), count);
    EXPECT_EQ(std::set<std::string>(urls.begin(), urls.end()).size(), static_cast<size_t>(count));
}

// Writing into a folder that does not exist fails, and nothing is left behind in the parent
// folder.
TEST(HandoverFileTest, UnwritableFolderFailsWithoutLeftovers) {
    test::TempFolder dir;
    auto r = WriteHandoverFile(dir / "missing", "text", {"http://h/a"});
    EXPECT_EQ(r.status, HandoverWriteStatus::Failed);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Only DLPR*.tmp entries are considered, and the name is matched without regard to case. The count
// of 2 covers the link and dlpr3.TMP, but only dlpr3's URL is taken, so the link's target is never
// read. Afterwards the link is gone, while its target, the directory and the other files stay.
TEST(HandoverFileTest, IntakeTakesOnlyHandoverFilesAndNeverFollowsLinks) {
    test::TempFolder dir;
    test::TempFolder outside;
    std::ofstream(outside / "secret.txt") << "URL=http://outside/\r\n";
    std::filesystem::create_symlink(outside / "secret.txt", dir / "DLPR1.tmp");
    std::filesystem::create_directory(dir / "DLPR2.tmp");
    std::ofstream(dir / "dlpr3.TMP", std::ios::binary) << "URL=http://h/3\r\n";
    std::ofstream(dir / ".DLPR4.1.2.part", std::ios::binary) << "URL=http://h/4\r\n";
    std::ofstream(dir / "KUREN.INI") << "[APPLICATION]\n";

    Strings texts;
    Strings urls;
    EXPECT_EQ(TakeHandoverFiles(dir.path(), texts, urls), 2);
    EXPECT_EQ(urls, (Strings{"http://h/3"}));
    EXPECT_TRUE(std::filesystem::exists(outside / "secret.txt"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "DLPR1.tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "DLPR2.tmp"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".DLPR4.1.2.part"));
    EXPECT_TRUE(std::filesystem::exists(dir / "KUREN.INI"));
    // A missing folder simply yields nothing.
    EXPECT_EQ(TakeHandoverFiles(dir / "missing", texts, urls), 0);
}

}  // namespace
}  // namespace kuren
