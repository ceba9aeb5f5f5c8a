/*
 * Tests the INI file functions on files in the temporary folder that IniFolderTest provides
 * (path_, dir_, Write, Read). Reads look up section and key without regard to case. They trim
 * blanks, strip one pair of matching quotes, and read only the first section of a given name. They
 * cut values at 511 characters and take text saved in CP932 or with a byte-order mark.
 * ParseProfileInt reads leading digits and wraps at 32 bits. Writes change only the key's own line
 * and append new keys and sections. They replace the file through a renamed temporary copy, write
 * through a symlink, and refuse a path that cannot be read as a file.
 */
#include "platform/ini_file.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/file_util.h"
#include "platform/text_encoding.h"
#include "support/ini_folder_test.h"

namespace kuren {
namespace {

class IniFileTest : public test::IniFolderTest {
  protected:
    // This lists the folder's entries, so a test can check that no temporary copy is left beside
    // the file.
    std::vector<std::string> Names() { return folder_.Names(); }
};

TEST_F(IniFileTest, ReadsLikeTheProfileCalls) {
    // Each line exercises one read rule: blanks around the key and value, a comment, a line with
    // no '=', the forms of quoting, an '=' inside the value, a repeated section, and a key before
    // any section.
    Write(
        "TOP=before any section\n"
        "[env]\n"
        "  ConNum = 4  \n"
        "; COMMENT=not a key\n"
        "NOEQUALS\n"
        "QUOTED=\"  two blanks  \"\n"
        "SINGLE='x'\n"
        "HALFQUOTE=\"x\n"
        "QUOTEDEMPTY=\"\"\n"
        "SINGLEEMPTY= '' \n"
        "LONEQUOTE=\"\n"
        "EMPTY=\n"
        "EQ=a=b\n"
        "[ ENV ]\n"
        "LATER=second section with the same name is not read\n"
        "[Other]\n"
        "CONNUM=9\n");
    // The expected value "<default>" means the key was not found and the caller's default came
    // back.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"ENV", "CONNUM", "4"},
        {"Env", "connum", "4"},
        {"ENV", "COMMENT", "<default>"},
        {"ENV", "; COMMENT", "<default>"},
        {"ENV", "NOEQUALS", "<default>"},
        {"ENV", "QUOTED", "  two blanks  "},
        {"ENV", "SINGLE", "x"},
        {"ENV", "HALFQUOTE", "\"x"},
        {"ENV", "QUOTEDEMPTY", ""},
        {"ENV", "SINGLEEMPTY", ""},
        {"ENV", "LONEQUOTE", "\""},
        {"ENV", "EMPTY", ""},
        {"ENV", "EQ", "a=b"},
        {"ENV", "LATER", "<default>"},
        {"ENV", "TOP", "<default>"},
        {"OTHER", "CONNUM", "9"},
        {"MISSING", "CONNUM", "<default>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IniGetString(path_, c.section, c.key, "<default>"), c.expected)
            << c.section << "/" << c.key;
    }
    // A missing file reads as every key absent, for strings and integers alike.
    EXPECT_EQ(IniGetString(dir_ + "/NONE.INI", "ENV", "CONNUM", "dflt"), "dflt");
    EXPECT_EQ(IniGetInt(dir_ + "/NONE.INI", "ENV", "CONNUM", 3), 3);
    // IniGetInt returns its default only for a value that is empty or quoted empty. Text that is
    // not a number reads as 0, as LONEQUOTE's lone quote and SINGLE's x show.
    EXPECT_EQ(IniGetInt(path_, "ENV", "EMPTY", 7), 7);
    EXPECT_EQ(IniGetInt(path_, "ENV", "QUOTEDEMPTY", 7), 7);
    EXPECT_EQ(IniGetInt(path_, "ENV", "LONEQUOTE", 7), 0);
    EXPECT_EQ(IniGetInt(path_, "ENV", "SINGLE", 7), 0);
}

// Parsing skips leading blanks and takes one sign that must be followed at once by a digit. It
// stops at the first non-digit, so "0x10" reads 0 and "1.5" reads 1. 4294967297 is 2^32 + 1 and
// wraps to 1.
TEST(ProfileIntTest, ReadsLeadingDigitsOnly) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"  42", 42},
        {"+7", 7},
        {"-12", -12},
        {"12abc", 12},
        {"abc", 0},
        {"- 5", 0},
        {"0x10", 0},
        {"1.5", 1},
        {"", 0},
        {"2147483647", 2147483647},
        {"-2147483648", static_cast<int>(0x80000000u)},
        {"4294967297", 1},  // wraps at 32 bits as the profile call does
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseProfileInt(c.text), c.expected) << c.text;
    }
}

// The cap counts characters, not bytes: each half-width kana is 3 bytes in UTF-8, so 511 of them
// make 1533 bytes, and the cut never splits a character.
TEST_F(IniFileTest, LongStringsAreCutAt511Characters) {
    std::string ascii(600, 'a');
    std::string kana;
    for (int i = 0; i < 600; ++i) {
        kana += "ｸ";
    }
    Write("[ENV]\nA=" + ascii + "\nK=" + kana + "\n");
    EXPECT_EQ(IniGetString(path_, "ENV", "A", ""), std::string(511, 'a'));
    std::string cut = IniGetString(path_, "ENV", "K", "");
    EXPECT_EQ(cut.size(), 511u * 3);
    EXPECT_TRUE(IsValidUtf8(cut));
    // A default longer than the cap is cut to 511 characters just as a stored value is.
    EXPECT_EQ(IniGetString(path_, "ENV", "MISSING", ascii), std::string(511, 'a'));
}

// The existing key keeps the file's spelling "connum" but loses the blanks around '='. KONJOU goes
// after the section's last non-blank line, before its blank line. The new section is appended
// after an added blank line.
TEST_F(IniFileTest, WriteChangesOnlyItsOwnLine) {
    const std::string original =
        "; kept comment\n"
        "[APPLICATION]\n"
        "VERSION=1.7\n"
        "\n"
        "[env]\n"
        "connum = 2\n"
        "# odd line\n"
        "\n"
        "[WINDOW]\n"
        "LEFT=10\n";
    Write(original);
    ASSERT_TRUE(IniWriteString(path_, "ENV", "CONNUM", "5"));
    ASSERT_TRUE(IniWriteString(path_, "ENV", "KONJOU", "3"));
    ASSERT_TRUE(IniWriteString(path_, "DLMANAGER", "SHOW", "0"));
    EXPECT_EQ(Read(),
              "; kept comment\n"
              "[APPLICATION]\n"
              "VERSION=1.7\n"
              "\n"
              "[env]\n"
              "connum=5\n"
              "# odd line\n"
              "KONJOU=3\n"
              "\n"
              "[WINDOW]\n"
              "LEFT=10\n"
              "\n"
              "[DLMANAGER]\n"
              "SHOW=0\n");
    // Only the file itself is left: the temporary copies were renamed over it.
    EXPECT_EQ(Names(), std::vector<std::string>{"KUREN.INI"});
}

// The first call creates the file. The second updates ENVFLAG in place and appends UAID, and each
// call writes all its keys in one pass.
TEST_F(IniFileTest, NewFileAndSeveralKeysAtOnce) {
    ASSERT_TRUE(IniWriteStrings(path_, "ENV", {{"CONNUM", "3"}, {"ENVFLAG", "0"}}));
    ASSERT_TRUE(IniWriteStrings(path_, "ENV", {{"ENVFLAG", "16"}, {"UAID", "1"}}));
    EXPECT_EQ(Read(), "[ENV]\nCONNUM=3\nENVFLAG=16\nUAID=1\n");
}

// The value is cut at its first line break, so it cannot start a new section or key.
TEST_F(IniFileTest, LineBreakInValueCannotAddLines) {
    ASSERT_TRUE(IniWriteString(path_, "ENV", "PROXYNAME", "proxy\n[ENV]\nCONNUM=5"));
    EXPECT_EQ(Read(), "[ENV]\nPROXYNAME=proxy\n");
}

// The file is read from the test data as CP932 bytes. After one write, every line comes back as
// UTF-8 and keeps its CRLF ending.
TEST_F(IniFileTest, WindowsEraFileReadsFromCp932AndIsWrittenBackAsUtf8) {
    auto content = ReadWholeFile(std::string(KUREN_TEST_DATA) + "/cp932.ini");
    ASSERT_TRUE(content);
    Write(*content);
    EXPECT_EQ(IniGetString(path_, "ENV", "LOCALDIR", ""), "C:\\ダウンロード");
    EXPECT_EQ(IniGetInt(path_, "ENV", "CONNUM", 3), 4);

    ASSERT_TRUE(IniWriteString(path_, "WINDOW", "LEFT", "20"));
    EXPECT_EQ(Read(),
              "; クレン settings\r\n"
              "[APPLICATION]\r\n"
              "VERSION=1.7\r\n"
              "\r\n"
              "[ENV]\r\n"
              "CONNUM=4\r\n"
              "LOCALDIR=C:\\ダウンロード\r\n"
              "PROXYNAME=proxy.example.jp\r\n"
              "\r\n"
              "[WINDOW]\r\n"
              "LEFT=20\r\n");
}

// The mark is skipped when reading and is not written back.
TEST_F(IniFileTest, BomIsDroppedOnRead) {
    Write("\xEF\xBB\xBF[ENV]\nCONNUM=2\n");
    EXPECT_EQ(IniGetInt(path_, "ENV", "CONNUM", 3), 2);
    ASSERT_TRUE(IniWriteString(path_, "ENV", "CONNUM", "1"));
    EXPECT_EQ(Read(), "[ENV]\nCONNUM=1\n");
}

// Every leading mark is dropped, so the serialized text parses again into the same lines.
TEST(IniDocumentTest, RepeatedBomIsDroppedSoTheWrittenFileReadsAlike) {
    // Saved twice by an editor that adds a mark each time.
    CIniDocument doc("\xEF\xBB\xBF\xEF\xBB\xBF[ENV]\nCONNUM=2\n");
    EXPECT_EQ(doc.Get("ENV", "CONNUM"), "2");
    doc.Set("WINDOW", "LEFT", "20");
    EXPECT_EQ(doc.Serialize(), "[ENV]\nCONNUM=2\n\n[WINDOW]\nLEFT=20\n");
    CIniDocument again(doc.Serialize());
    EXPECT_EQ(again.Get("ENV", "CONNUM"), "2");
    EXPECT_EQ(again.Lines(), doc.Lines());
}

// The write goes through the link to its target, and the path is still a link afterwards.
TEST_F(IniFileTest, LinkedFileStaysALink) {
    std::string target = dir_ + "/real.ini";
    std::ofstream(target) << "[ENV]\nCONNUM=2\n";
    std::filesystem::create_symlink(target, path_);
    ASSERT_TRUE(IniWriteString(path_, "ENV", "CONNUM", "4"));
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    EXPECT_EQ(ReadWholeFile(target), "[ENV]\nCONNUM=4\n");
}

// A folder at the path makes the write fail and leaves the folder in place; a path whose parent
// folder is missing also fails.
TEST_F(IniFileTest, UnreadableFileIsNeverReplaced) {
    // A folder where the file should be: it exists but cannot be read as a file.
    ASSERT_EQ(::mkdir(path_.c_str(), 0755), 0);
    EXPECT_FALSE(IniWriteString(path_, "ENV", "CONNUM", "5"));
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(IniWriteString(dir_ + "/missing/KUREN.INI", "ENV", "CONNUM", "5"));
}

}  // namespace
}  // namespace kuren
