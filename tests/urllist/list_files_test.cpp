#include "urllist/list_files.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "row_store_test.h"
#include "support/temp_folder.h"

namespace kuren {
namespace {

std::string Record(const std::string& status, const std::string& func, const std::string& url,
                   const std::string& referer = "", const std::string& file = "") {
    return "[URL]\nSTATUS=" + status + "\nFUNC=" + func + "\nTIME=\nURL=" + url +
           "\nREFERER=" + referer + "\nDLFILE=" + file + "\n";
}

class ListFilesTest : public test::RowStoreTest {
  protected:
    int Read(const std::string& text, int firstRow = 0) {
        CListFileReader reader(text);
        return ReadRecords(reader, list, firstRow);
    }
    // A list with one row of every state and every column filled where it can be.
    void Fill(CUrlList& target) {
        const char* statuses[] = {"-", "ｴﾗｰ(500)", "ｴﾗｰ(404)", "-", "終了(1.00K)"};
        for (int state = 0; state <= 4; ++state) {
            int row = target.AddUrl("http://h" + std::to_string(state) + "/a/f.jpg?x=1#frag");
            target.SetState(row, static_cast<UrlState>(state));
            target.SetText(row, UrlColumn::Status, statuses[state]);
            target.SetText(row, UrlColumn::Time, state == 4 ? "10:00:00-10:00:02" : "");
            target.SetText(row, UrlColumn::File, state == 4 ? "/dl/h4/a/f.jpg" : "");
        }
        target.SetText(2, UrlColumn::Referer, "");
    }

    test::TempFolder folder{"kuren-urllist"};
};

TEST_F(ListFilesTest, ListFormatBytes) {
    list.AddUrl("http://h/a.jpg");
    list.AddUrl("http://h/b/");
    list.AddUrl("http://h/c");
    list.SetState(2, UrlState::Done);
    list.SetText(2, UrlColumn::File, "/dl/h/c");
    std::string text = ListFormatText(list);
    ASSERT_EQ(text.substr(0, 18), "[ALL]\r\nURLNUM=3\r\n[");
    std::string records = text.substr(17);
    EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 21);
    EXPECT_EQ(records.find('\r'), std::string::npos);
    EXPECT_EQ(records.substr(records.rfind("[URL]")),
              "[URL]\nSTATUS=-\nFUNC=済\nTIME=\nURL=http://h/c\nREFERER=http://h/\n"
              "DLFILE=/dl/h/c\n");
    EXPECT_EQ(TextFormatText(list), "http://h/a.jpg\r\nhttp://h/b/\r\nhttp://h/c\r\n");
    EXPECT_EQ(AutosaveText(list).substr(0, 25), "[ALL]\r\nURLNUM=3\r\n[URL]\r\nS");

    // A line break inside a value cannot split the record, in either file.
    struct Case {
        std::string referer, readBack;
    } cases[] = {
        {"http://r/\nDLFILE=/etc/passwd", "http://r/ DLFILE=/etc/passwd"},
        {"http://r/\rDLFILE=/etc/passwd", "http://r/ DLFILE=/etc/passwd"},
        {"http://r/\r", "http://r/ "},
        {"\r\n[URL]\r\nURL=http://evil/", "  [URL]  URL=http://evil/"},
    };
    for (const Case& c : cases) {
        list.SetText(0, UrlColumn::Referer, c.referer);
        for (const std::string& written : {ListFormatText(list), AutosaveText(list)}) {
            EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2 + 21);
            CUrlList back(settings, options);
            CListFileReader reader(written);
            ASSERT_EQ(ReadRecords(reader, back, 0), 3);
            ASSERT_EQ(back.RowCount(), 3);
            EXPECT_EQ(back.Text(0, UrlColumn::Referer), c.readBack);
            EXPECT_EQ(back.Text(0, UrlColumn::File), "");
            EXPECT_EQ(back.Text(1, UrlColumn::Url), "http://h/b/");
        }
    }
}

TEST_F(ListFilesTest, SaveAndLoadRoundTrips) {
    Fill(list);
    struct Case {
        std::string name;
        bool listFormat;
    } cases[] = {{"URL01.dlu", true}, {"BIG.DLU", true}, {"a.txt", false}, {"noext", false}};
    for (const auto& c : cases) {
        std::string path = folder.File(c.name);
        EXPECT_EQ(IsListFormatName(path), c.listFormat) << c.name;
        EXPECT_EQ(SaveListFile(list, path), "");
        std::string bytes = test::ReadBytes(path);
        EXPECT_EQ(bytes.rfind("[ALL]\r\nURLNUM=5\r\n", 0) == 0, c.listFormat) << c.name;
        if (!c.listFormat) {
            EXPECT_EQ(bytes, TextFormatText(list));
        }
    }
    CUrlList back(settings, options);
    LoadListResult result = LoadListFiles(back, {folder.File("URL01.dlu")});
    EXPECT_EQ(result.added, 5);
    EXPECT_EQ(result.message, "");
    ASSERT_EQ(back.RowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(back.GetState(row), list.GetState(row)) << row;
        for (int column = 0; column < kColumnCount; ++column) {
            EXPECT_EQ(back.Text(row, ColumnAt(column)), list.Text(row, ColumnAt(column)))
                << row << "/" << column;
        }
    }
    EXPECT_FALSE(back.IsEligible(2));  // empty mark and "ｴﾗｰ(404)" reads back as failed

    CUrlList fromText(settings, options);
    EXPECT_EQ(LoadListFiles(fromText, {folder.File("a.txt")}).added, 5);
    ASSERT_EQ(fromText.RowCount(), 5);
    EXPECT_EQ(fromText.Text(4, UrlColumn::Url), list.Text(4, UrlColumn::Url));
    EXPECT_EQ(fromText.GetState(4), UrlState::New);
}

TEST_F(ListFilesTest, EmptyListWritesNothingAndWriteErrorsAreReported) {
    EXPECT_EQ(SaveListFile(list, folder.File("empty.dlu")), "");
    EXPECT_FALSE(std::filesystem::exists(folder.File("empty.dlu")));
    list.AddUrl("http://h/a");
    EXPECT_EQ(SaveListFile(list, folder.File("no/such/folder.dlu")),
              "ファイル保存中にエラーが発生しました。");
}

TEST_F(ListFilesTest, CountAndStopRules) {
    std::string three = Record("-", "", "http://h/1") + Record("-", "", "http://h/2") +
                        Record("-", "", "http://h/3");
    struct Case {
        std::string text;
        int rows;
    } cases[] = {
        {"[ALL]\r\nURLNUM=5\r\n" + three, 3},
        {"[ALL]\r\nURLNUM=2\r\n" + three, 2},
        {"[ALL]\r\nURLNUM= +3xyz\r\n" + three, 3},
        {"[ALL]\r\nURLNUM=abc\r\n" + three, 0},
        {"[ALL]\r\nURLNUM=-1\r\n" + three, 0},
        {"[ALL]\r\nURLNUM=99999999999999999999999\r\n" + three, 3},
        {"[ALL]\r\n" + three, 0},
        {" URLNUM=3\n" + three, 0},
        {"", 0},
        // Cut inside a record: the row so far stays, reading stops.
        {"URLNUM=3\n" + Record("-", "", "http://h/1") + "[URL]\nSTATUS=-\nFUNC=\nTI", 2},
        {"URLNUM=3\n" + three.substr(0, three.size() - 1), 3},  // no final line break
    };
    for (const auto& c : cases) {
        CUrlList fresh(settings, options);
        CListFileReader reader(c.text);
        EXPECT_EQ(ReadRecords(reader, fresh, 0), c.rows) << c.text;
        EXPECT_EQ(fresh.RowCount(), c.rows);
    }
}

TEST_F(ListFilesTest, EveryTruncationLoadsWhatItCan) {
    Fill(list);
    std::string whole = ListFormatText(list);
    int previous = 0;
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        CUrlList part(settings, options);
        CListFileReader reader(whole.substr(0, cut));
        int rows = ReadRecords(reader, part, 0);
        ASSERT_EQ(rows, part.RowCount());
        ASSERT_GE(rows, previous) << cut;  // a longer prefix never loads less
        ASSERT_LE(rows, 5);
        previous = rows;
    }
    EXPECT_EQ(previous, 5);
}

TEST_F(ListFilesTest, RecordMissingTimeSwallowsTheNextRecord) {
    std::string broken = "[URL]\nSTATUS=ｴﾗｰ(500)\nFUNC=\nURL=http://h/1\nREFERER=\nDLFILE=\n";
    std::string text = "URLNUM=3\n" + broken + Record("-", "済", "http://h/2", "http://r/") +
                       Record("-", "", "http://h/3");
    EXPECT_EQ(Read(text), 2);
    ASSERT_EQ(Urls(), (std::vector<std::string>{"http://h/2", "http://h/3"}));
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "ｴﾗｰ(500)");
    EXPECT_EQ(list.GetState(0), UrlState::Failed);
    EXPECT_EQ(list.Text(0, UrlColumn::Referer), "http://r/");
}

TEST_F(ListFilesTest, RefererAndFileBelongToTheirRecord) {
    std::string noReferer = "[URL]\nSTATUS=-\nFUNC=\nTIME=\nURL=http://h/1\nDLFILE=/dl/1\n";
    std::string text = "URLNUM=2\n" + noReferer + Record("-", "", "http://h/2", "http://r/", "/f");
    ASSERT_EQ(Read(text), 2);
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Text(0, UrlColumn::Referer), "");
    EXPECT_EQ(list.Text(0, UrlColumn::File), "");
    EXPECT_EQ(list.Text(1, UrlColumn::Referer), "http://r/");
    EXPECT_EQ(list.Text(1, UrlColumn::File), "/f");
    // An invalid URL ends the file; its row stays with what it has.
    list.ClearAll();
    text = "URLNUM=3\n" + Record("再", "再", "ftp://h/x") + Record("-", "", "http://h/2");
    ASSERT_EQ(Read(text), 1);
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.Text(0, UrlColumn::Url), "ftp://h/x");
    EXPECT_EQ(list.Text(0, UrlColumn::Short), "");
    EXPECT_EQ(list.GetState(0), UrlState::Retry);
}

TEST_F(ListFilesTest, WindowsEraFileLoadsWithStatesAndTexts) {
    LoadListResult result =
        LoadListFiles(list, {std::string(KUREN_TEST_DATA) + "/windows_era.dlu"});
    ASSERT_EQ(result.added, 4);
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "終了(12.34K)");
    EXPECT_EQ(list.GetState(0), UrlState::Done);
    EXPECT_EQ(list.Text(0, UrlColumn::Url), "http://host/画像/a01.jpg");
    EXPECT_EQ(list.Text(0, UrlColumn::Short), "a01.jpg / host");
    EXPECT_EQ(list.Text(0, UrlColumn::Referer), "http://host/画像/");
    EXPECT_EQ(list.Text(0, UrlColumn::File), "/home/u/dl/host/画像/a01.jpg");
    EXPECT_EQ(list.Text(0, UrlColumn::Time), "12:00:01-12:00:05");
    EXPECT_EQ(list.GetState(1), UrlState::Retry);
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "ｴﾗｰ(500)");
    EXPECT_EQ(list.GetState(2), UrlState::Disabled);
    EXPECT_EQ(list.GetState(3), UrlState::Failed);
    EXPECT_EQ(list.Text(3, UrlColumn::Status), "ｴﾗｰ(404)");
    EXPECT_FALSE(list.IsEligible(3));
    // Written back as UTF-8.
    EXPECT_NE(ListFormatText(list).find("FUNC=済\n"), std::string::npos);
}

TEST_F(ListFilesTest, SeveralFilesInsertAtTheFirstRowTextAppends) {
    list.AddUrl("http://h/existing");
    std::string one = folder.Write(
        "one.dlu", "URLNUM=2\n" + Record("-", "", "http://h/1a") + Record("-", "", "http://h/1b"));
    std::string two = folder.Write("two.DLU", "URLNUM=1\n" + Record("-", "", "http://h/2a"));
    std::string text = folder.Write("urls.txt", "http://h/t1\r\nttp://h/t2\r\n");
    std::string noDot = folder.Write("nodot", "http://h/skipped\n");
    LoadListResult result = LoadListFiles(
        list, {one, text, two, noDot, folder.File("missing.dlu"), folder.File("missing.txt"),
               folder.Write("after.txt", "http://h/never\n")});
    EXPECT_EQ(result.message, "ファイル読みこみ中にエラーが発生しました。");
    EXPECT_EQ(result.added, 5);
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://h/existing", "http://h/2a", "http://h/1a",
                                                "http://h/1b", "http://h/t1", "http://h/t2"}));
}

TEST_F(ListFilesTest, TextFilesAreReadInBlocks) {
    // Lines of varying length, so that block ends fall inside lines; about 10000 bytes.
    std::string content;
    std::vector<std::string> expected;
    for (int i = 0; content.size() < 10000; ++i) {
        std::string url = "http://h/" + std::string(static_cast<size_t>(i % 37), 'x') +
                          std::to_string(i) + ".jpg";
        content += url + (i % 2 ? "\r\n" : "\n");
        expected.push_back(url);
    }
    content += "http://h/last-without-break";
    expected.push_back("http://h/last-without-break");
    int added = 0;
    ASSERT_TRUE(LoadTextListFile(list, folder.Write("big.txt", content), &added));
    EXPECT_EQ(added, static_cast<int>(expected.size()));
    EXPECT_EQ(Urls(), expected);

    // A full block without a line break ends the file.
    list.ClearAll();
    std::string longLine = "http://h/first\n" + std::string(9000, 'y') + "\nhttp://h/late\n";
    ASSERT_TRUE(LoadTextListFile(list, folder.Write("long.txt", longLine), &added));
    EXPECT_EQ(Urls(), std::vector<std::string>{"http://h/first"});

    // Lines from the Windows era are decoded.
    list.ClearAll();
    ASSERT_TRUE(
        LoadTextListFile(list, folder.Write("sjis.txt", "http://h/\x89\xE6.jpg\r\n"), &added));
    EXPECT_EQ(Urls(), std::vector<std::string>{"http://h/画.jpg"});
    EXPECT_FALSE(LoadTextListFile(list, folder.path(), &added));  // a folder cannot be read
}

TEST_F(ListFilesTest, AutosaveReplacesTheFileWhole) {
    Fill(list);
    ASSERT_TRUE(SaveAutosave(list, folder.path()));
    std::string saved = test::ReadBytes(folder.File("KURENURL.INI"));
    EXPECT_EQ(saved, AutosaveText(list));
    EXPECT_EQ(saved.find("\n\n"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().filename(), "KURENURL.INI");  // no temporary file left
    }
    CUrlList back(settings, options);
    back.AddUrl("http://h/already");
    EXPECT_EQ(LoadAutosave(back, folder.path()), 5);
    ASSERT_EQ(back.RowCount(), 6);
    EXPECT_EQ(back.Text(5, UrlColumn::Url), list.Text(4, UrlColumn::Url));
    EXPECT_EQ(back.GetState(5), UrlState::Done);

    test::TempFolder empty;
    EXPECT_EQ(LoadAutosave(back, empty.path()), 0);
}

TEST_F(ListFilesTest, FailedAutosaveKeepsTheOldFile) {
    std::string old = folder.Write("KURENURL.INI", "[ALL]\r\nURLNUM=0\r\n");
    for (int i = 0; i < 200; ++i) {
        list.AddUrl("http://h/" + std::to_string(i));
    }
    // Writes past 1000 bytes fail (EFBIG), as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = SaveAutosave(list, folder.path());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(test::ReadBytes(old), "[ALL]\r\nURLNUM=0\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace kuren
