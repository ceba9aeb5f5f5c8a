/*
 * Tests the reading and writing of URL lists in three shapes: the sectioned list format with an
 * [ALL] header and [URL] records, plain text lists of one URL per line, and the autosave file.
 * Each test fills the fixture's list or a fresh CUrlList. It turns the rows into text or files
 * with ListFormatText, TextFormatText, AutosaveText, SaveListFile or SaveAutosave. It reads them
 * back with ReadRecords, LoadListFiles, LoadTextListFile or LoadAutosave. A read is judged by the
 * rows added and skipped, and by Complete and Unread, which weigh the records found against the
 * URLNUM header.
 */
#include "urllist/list_files.h"

#include <sys/resource.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "row_store_test.h"
#include "support/temp_folder.h"

namespace kuren {
namespace {

// Builds one list-format record with LF breaks and an empty TIME line, in the same key order as
// the writer's expected output.
std::string Record(const std::string& status, const std::string& func, const std::string& url,
                   const std::string& referer = "", const std::string& file = "") {
    return "[URL]\nSTATUS=" + status + "\nFUNC=" + func + "\nTIME=\nURL=" + url +
           "\nREFERER=" + referer + "\nDLFILE=" + file + "\n";
}

// Adds to the shared row store a reader helper, a filler for every row state, and a folder for the
// tests that touch files.
class ListFilesTest : public test::RowStoreTest {
  protected:
    // Reads into the fixture's own list, so callers clear it between cases; firstRow goes straight
    // to ReadRecords.
    ListReadResult Read(const std::string& text, int firstRow = 0) {
        CListFileReader reader(text);
        return ReadRecords(reader, list, firstRow);
    }
    // A list with one row of every state and every column filled where it can be.
    void Fill(CUrlList& target) {
        // Indexed by state value, so row n gets state n and this status text; rows 0 and 3 both
        // show "-".
        const char* statuses[] = {"-", "ｴﾗｰ(500)", "ｴﾗｰ(404)", "-", "終了(1.00K)"};
        // Only row 4 gets a time and a file, so the other rows carry empty columns through a round
        // trip.
        for (int state = 0; state <= 4; ++state) {
            // A query and a fragment in every URL check that neither is cut when written or read.
            int row = target.AddUrl("http://h" + std::to_string(state) + "/a/f.jpg?x=1#frag");
            target.SetState(row, static_cast<UrlState>(state));
            target.SetText(row, UrlColumn::Status, statuses[state]);
            target.SetText(row, UrlColumn::Time, state == 4 ? "10:00:00-10:00:02" : "");
            target.SetText(row, UrlColumn::File, state == 4 ? "/dl/h4/a/f.jpg" : "");
        }
        // Clears the referer AddUrl gave row 2, so one row round-trips an empty referer.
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
    // The header uses CR LF: "[ALL]\r\n" is 7 characters and "URLNUM=3\r\n" is 10, so 18 reaches
    // the '[' that opens the first record.
    ASSERT_EQ(text.substr(0, 18), "[ALL]\r\nURLNUM=3\r\n[");
    // From the first '[' on, records use LF only, seven lines each: 3 × 7 = 21 breaks.
    std::string records = text.substr(17);
    EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 21);
    EXPECT_EQ(records.find('\r'), std::string::npos);
    // The Done row writes FUNC=済 and a referer made from its URL's folder.
    EXPECT_EQ(records.substr(records.rfind("[URL]")),
              "[URL]\nSTATUS=-\nFUNC=済\nTIME=\nURL=http://h/c\nREFERER=http://h/\n"
              "DLFILE=/dl/h/c\n");
    // The text format holds only the URLs, one per CR LF line.
    EXPECT_EQ(TextFormatText(list), "http://h/a.jpg\r\nhttp://h/b/\r\nhttp://h/c\r\n");
    // The autosave shares the header but, unlike the list file, keeps CR LF inside the records as
    // well.
    EXPECT_EQ(AutosaveText(list).substr(0, 25), "[ALL]\r\nURLNUM=3\r\n[URL]\r\nS");

    // A line break inside a value cannot split the record, in either file.
    struct Case {
        // Each CR or LF inside a referer reads back as one space, so "\r\n" becomes two spaces and
        // no DLFILE line or extra [URL] record is formed.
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
            // Two header lines plus 21 record lines: any break written as is would raise the
            // count.
            EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2 + 21);
            CUrlList back(settings, options);
            CListFileReader reader(written);
            // Three rows and an empty File column show that no text inside the referer was taken
            // as a key.
            ASSERT_EQ(ReadRecords(reader, back, 0).added, 3);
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
        EXPECT_TRUE(SaveListFile(list, path).Written());
        std::string bytes = test::ReadBytes(path);
        // rfind with position 0 is a starts-with test.
        EXPECT_EQ(bytes.rfind("[ALL]\r\nURLNUM=5\r\n", 0) == 0, c.listFormat) << c.name;
        if (!c.listFormat) {
            EXPECT_EQ(bytes, TextFormatText(list));
        }
    }
    CUrlList back(settings, options);
    // An empty message means no file failed to read.
    LoadListResult result = LoadListFiles(back, {folder.File("URL01.dlu")});
    EXPECT_EQ(result.added, 5);
    EXPECT_EQ(result.message, "");
    ASSERT_EQ(back.RowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(back.GetState(row), list.GetState(row)) << row;
        // Every column of every row must survive, including the fragment, the time and the emptied
        // referer from Fill.
        for (int column = 0; column < kColumnCount; ++column) {
            EXPECT_EQ(back.Text(row, ColumnAt(column)), list.Text(row, ColumnAt(column)))
                << row << "/" << column;
        }
    }
    EXPECT_FALSE(back.IsEligible(2));  // empty mark and "ｴﾗｰ(404)" reads back as failed

    CUrlList fromText(settings, options);
    // A text list keeps only the URLs, so each row comes back as New.
    EXPECT_EQ(LoadListFiles(fromText, {folder.File("a.txt")}).added, 5);
    ASSERT_EQ(fromText.RowCount(), 5);
    EXPECT_EQ(fromText.Text(4, UrlColumn::Url), list.Text(4, UrlColumn::Url));
    EXPECT_EQ(fromText.GetState(4), UrlState::New);
}

TEST_F(ListFilesTest, EmptyListWritesNothingAndWriteErrorsAreReported) {
    // An empty list counts as written yet creates no file.
    EXPECT_TRUE(SaveListFile(list, folder.File("empty.dlu")).Written());
    EXPECT_FALSE(std::filesystem::exists(folder.File("empty.dlu")));
    list.AddUrl("http://h/a");
    FileWriteResult saved = SaveListFile(list, folder.File("no/such/folder.dlu"));
    EXPECT_EQ(saved.path, folder.File("no/such/folder.dlu"));
    // A missing parent folder comes back as ENOENT, with the path that failed.
    EXPECT_EQ(saved.error, ENOENT);
}

// Every record found is read; URLNUM only tells whether the file is whole.
TEST_F(ListFilesTest, CountsTheRecordsFound) {
    std::string three = Record("-", "", "http://h/1") + Record("-", "", "http://h/2") +
                        Record("-", "", "http://h/3");
    // URLNUM is read like strtol, so leading blanks, a sign and trailing junk are allowed. A count
    // that does not parse or is negative makes the file incomplete. An overflowing count clamps to
    // LLONG_MAX, which leaves LLONG_MAX - 3 unread. Unread never goes below zero, so URLNUM=2 with
    // three records is incomplete with 0 unread. Non-blank lines that belong to no record, such as
    // bare URLs, count as unread, while blank lines, comments, other sections and unknown keys do
    // not.
    struct Case {
        std::string text;
        int rows;
        bool complete;
        long long unread;
    } cases[] = {
        {"[ALL]\r\nURLNUM=3\r\n" + three, 3, true, 0},
        {"[ALL]\r\nURLNUM=5\r\n" + three, 3, false, 2},
        {"[ALL]\r\nURLNUM=2\r\n" + three, 3, false, 0},
        {"[ALL]\r\nURLNUM= +3xyz\r\n" + three, 3, true, 0},
        {"[ALL]\r\nURLNUM=abc\r\n" + three, 3, false, 0},
        {"[ALL]\r\nURLNUM=-1\r\n" + three, 3, false, 0},
        {"[ALL]\r\nURLNUM=99999999999999999999999\r\n" + three, 3, false, LLONG_MAX - 3},
        {"[ALL]\r\n" + three, 3, true, 0},  // no URLNUM: nothing to disagree with
        {" urlnum = 3\n" + three, 3, true, 0},
        {three + "[ALL]\nURLNUM=3\n", 3, true, 0},
        {"", 0, true, 0},
        {"[ALL]\r\nURLNUM=0\r\n", 0, true, 0},
        // Cut inside a record: what it has so far is a row once it got to its URL.
        {"URLNUM=3\n" + Record("-", "", "http://h/1") + "[URL]\nSTATUS=-\nFUNC=\nTI", 1, false, 2},
        {"URLNUM=2\n" + Record("-", "", "http://h/1") + "[URL]\nSTATUS=-\nURL=http://h/2", 2, true,
         0},
        {"URLNUM=3\n" + three.substr(0, three.size() - 1), 3, true, 0},  // no final line break
        // Lines no list file has: a text list saved under the list's name, a stray URL.
        {"http://h/1\nhttp://h/2?x=1\n", 0, false, 2},
        {three + "http://h/4\n  \n", 3, false, 1},
        {"[URL]\nURL=http://h/1\nhttp://h/2\nNOTE=kept aside\n", 1, false, 1},
        {"; a comment\n# another\n[OTHER]\nKEY=value\n" + three, 3, true, 0},
    };
    for (const auto& c : cases) {
        CUrlList fresh(settings, options);
        CListFileReader reader(c.text);
        // Each case reads into a fresh list, so the row count is exactly what this text added.
        ListReadResult read = ReadRecords(reader, fresh, 0);
        EXPECT_EQ(read.added, c.rows) << c.text;
        EXPECT_EQ(fresh.RowCount(), c.rows);
        EXPECT_EQ(read.Complete(), c.complete) << c.text;
        EXPECT_EQ(read.Unread(), c.unread) << c.text;
    }
}

// Lists written by hand or by other programs: what a line means is plain, so it is read.
TEST_F(ListFilesTest, LenientReading) {
    // Keys and section names ignore case and surrounding blanks, and a byte-order mark is skipped.
    // Blanks, tabs and CR before a value are trimmed, but a space inside a URL is kept. A record
    // whose URL is missing or blank counts as skipped. A second URL in one section is skipped, and
    // the status lines before it do not change the first row.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> urls;
        std::vector<UrlState> states;
        int skipped;
    } cases[] = {
        {"lower-case keys and sections",
         "[all]\nurlnum=2\n[url]\nstatus=-\nfunc=済\ntime=\nurl=http://h/1\nreferer=\n"
         "dlfile=\n[Url]\nStatus=ｴﾗｰ(404)\nUrl=http://h/2\n",
         {"http://h/1", "http://h/2"},
         {UrlState::Done, UrlState::Failed},
         0},
        {"no STATUS or FUNC",
         "[ALL]\nURLNUM=3\n[URL]\nURL=http://h/1\n[URL]\nFUNC=無効\nURL=http://h/2\n"
         "[URL]\nSTATUS=ｴﾗｰ(500)\nURL=http://h/3\n",
         {"http://h/1", "http://h/2", "http://h/3"},
         {UrlState::New, UrlState::Disabled, UrlState::Failed},
         0},
        {"hand-written",
         "[URL]\nURL=http://h/1\n\n[URL]\nURL=http://h/2\n",
         {"http://h/1", "http://h/2"},
         {UrlState::New, UrlState::New},
         0},
        {"blanks, CR LF and a byte-order mark",
         "\xEF\xBB\xBF[ALL]\r\n URLNUM = 3\r\n [ URL ] \r\n\tURL =  http://h/a b\r\n"
         "[URL]\r\nURL=\thttp://h/2\r\n[URL]\nURL=\rhttp://h/3\n",
         {"http://h/a b", "http://h/2", "http://h/3"},
         {UrlState::New, UrlState::New, UrlState::New},
         0},
        {"a record without a URL is skipped",
         "[ALL]\nURLNUM=3\n[URL]\nURL=http://h/1\n[URL]\nSTATUS=-\nFUNC=\n[URL]\nURL= \n"
         "[URL]\nURL=http://h/4\n",
         {"http://h/1", "http://h/4"},
         {UrlState::New, UrlState::New},
         2},
        {"a lost section line loses the second record",
         "[URL]\nSTATUS=-\nFUNC=\nURL=http://h/1\nSTATUS=終了(1K)\nFUNC=済\nURL=http://h/2\n",
         {"http://h/1"},
         {UrlState::New},
         1},
        {"URL lines outside [URL] sections are no records",
         "URLNUM=1\nURL=http://h/0\n[OTHER]\nURL=http://h/x\n[URL]\nURL=http://h/1\n",
         {"http://h/1"},
         {UrlState::New},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read adds to the fixture's list, so it is emptied before each case.
        list.ClearAll();
        ListReadResult read = Read(c.text);
        EXPECT_EQ(Urls(), c.urls);
        EXPECT_EQ(read.added, static_cast<int>(c.urls.size()));
        EXPECT_EQ(read.skipped, c.skipped);
        // Complete is expected to fail exactly when something was skipped, even without a URLNUM
        // line to compare against.
        EXPECT_EQ(read.Complete(), c.skipped == 0);
        // Bounded by both sizes, so a wrong row count fails the URL check without indexing past
        // either vector.
        for (size_t row = 0; row < c.states.size() && row < Urls().size(); ++row) {
            EXPECT_EQ(list.GetState(static_cast<int>(row)), c.states[row]) << row;
        }
    }
    // Missing lines take the defaults of a new row; the short display is made as for any row.
    list.ClearAll();
    Read("[URL]\nURL=http://h/dir/a.jpg\n");
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "-");
    // The short display is the last path piece, " / ", then the host.
    EXPECT_EQ(list.Text(0, UrlColumn::Short), "a.jpg / h");
    EXPECT_TRUE(list.IsEligible(0));
    // What is read is written back in the list format of old.
    EXPECT_EQ(ListFormatText(list),
              "[ALL]\r\nURLNUM=1\r\n[URL]\nSTATUS=-\nFUNC=\nTIME=\nURL=http://h/dir/a.jpg\n"
              "REFERER=\nDLFILE=\n");
}

// A hand-written list chosen in the load dialog loads every row and says nothing is missing;
// a file that skips a record is reported with its name.
TEST_F(ListFilesTest, LoadedFilesReportWhatTheyMissed) {
    // hand.dlu has no URLNUM line, so it cannot be short of records and is not reported.
    std::string hand = folder.Write("hand.dlu", "[URL]\nURL=http://h/1\n[URL]\nURL=http://h/2\n");
    std::string torn = folder.Write("torn.dlu", "[ALL]\nURLNUM=4\n[URL]\nURL=http://h/3\n");
    LoadListResult result = LoadListFiles(list, {hand, torn});
    EXPECT_EQ(result.added, 3);
    EXPECT_EQ(result.message, "");
    ASSERT_EQ(result.incomplete.size(), 1u);
    EXPECT_EQ(result.incomplete[0].path, torn);
    // torn.dlu claims 4 records but holds 1, so 3 are unread; a short file still leaves the
    // message empty.
    EXPECT_EQ(result.incomplete[0].read.Unread(), 3);
    EXPECT_EQ(test::ReadBytes(torn), "[ALL]\nURLNUM=4\n[URL]\nURL=http://h/3\n");  // untouched
}

TEST_F(ListFilesTest, EveryTruncationLoadsWhatItCan) {
    Fill(list);
    std::string whole = ListFormatText(list);
    int previous = 0;
    // Cuts at every byte offset from empty to whole, including cuts inside keys, values and line
    // breaks.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        CUrlList part(settings, options);
        CListFileReader reader(whole.substr(0, cut));
        int rows = ReadRecords(reader, part, 0).added;
        // Every row a read reports must really be in the list.
        ASSERT_EQ(rows, part.RowCount());
        ASSERT_GE(rows, previous) << cut;  // a longer prefix never loads less
        ASSERT_LE(rows, 5);
        previous = rows;
    }
    // The uncut text must give all five rows of Fill.
    EXPECT_EQ(previous, 5);
}

// A record is its section: lines it lacks take their defaults, never the next record's lines.
TEST_F(ListFilesTest, RecordLinesBelongToTheirSection) {
    std::string noTime = "[URL]\nSTATUS=ｴﾗｰ(500)\nFUNC=\nURL=http://h/1\nREFERER=\nDLFILE=\n";
    std::string noReferer = "[URL]\nSTATUS=-\nFUNC=\nTIME=\nURL=http://h/4\nDLFILE=/dl/4\n";
    // Records lacking TIME or REFERER sit between full ones, so a missing line can only take its
    // default.
    std::string text = "URLNUM=4\n" + noTime + Record("-", "済", "http://h/2", "http://r/") +
                       Record("-", "", "http://h/3") + noReferer;
    ListReadResult read = Read(text);
    EXPECT_EQ(read.added, 4);
    EXPECT_TRUE(read.Complete());
    ASSERT_EQ(Urls(),
              (std::vector<std::string>{"http://h/1", "http://h/2", "http://h/3", "http://h/4"}));
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "ｴﾗｰ(500)");
    EXPECT_EQ(list.GetState(0), UrlState::Failed);
    EXPECT_EQ(list.Text(0, UrlColumn::Time), "");
    EXPECT_EQ(list.Text(0, UrlColumn::Referer), "");
    EXPECT_EQ(list.GetState(1), UrlState::Done);
    EXPECT_EQ(list.Text(1, UrlColumn::Referer), "http://r/");
    // Row 3 has no REFERER line and reads as empty.
    EXPECT_EQ(list.Text(3, UrlColumn::Referer), "");
    EXPECT_EQ(list.Text(3, UrlColumn::File), "/dl/4");

    // A URL that does not split keeps its row, without a short display, and reading goes on.
    list.ClearAll();
    // An ftp URL that does not split still gives a row, and its 再 marks make it Retry.
    text = "URLNUM=2\n" + Record("再", "再", "ftp://h/x") + Record("-", "", "http://h/2");
    read = Read(text);
    EXPECT_EQ(read.added, 2);
    EXPECT_TRUE(read.Complete());
    ASSERT_EQ(Urls(), (std::vector<std::string>{"ftp://h/x", "http://h/2"}));
    EXPECT_EQ(list.Text(0, UrlColumn::Short), "");
    EXPECT_EQ(list.GetState(0), UrlState::Retry);
    // The next row still gets its short display: "2" from the path, then the host.
    EXPECT_EQ(list.Text(1, UrlColumn::Short), "2 / h");
}

// The test data file holds four rows written by the Windows program, with non-ASCII paths.
TEST_F(ListFilesTest, WindowsEraFileLoadsWithStatesAndTexts) {
    LoadListResult result =
        LoadListFiles(list, {std::string(KUREN_TEST_DATA) + "/windows_era.dlu"});
    ASSERT_EQ(result.added, 4);
    EXPECT_TRUE(result.incomplete.empty());
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "終了(12.34K)");
    EXPECT_EQ(list.GetState(0), UrlState::Done);
    // The non-ASCII path is expected as UTF-8 after loading.
    EXPECT_EQ(list.Text(0, UrlColumn::Url), "http://host/画像/a01.jpg");
    EXPECT_EQ(list.Text(0, UrlColumn::Short), "a01.jpg / host");
    EXPECT_EQ(list.Text(0, UrlColumn::Referer), "http://host/画像/");
    EXPECT_EQ(list.Text(0, UrlColumn::File), "/home/u/dl/host/画像/a01.jpg");
    EXPECT_EQ(list.Text(0, UrlColumn::Time), "12:00:01-12:00:05");
    // The row's state and its status text are kept apart: this Retry row still shows the 500 error
    // text.
    EXPECT_EQ(list.GetState(1), UrlState::Retry);
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "ｴﾗｰ(500)");
    EXPECT_EQ(list.GetState(2), UrlState::Disabled);
    EXPECT_EQ(list.GetState(3), UrlState::Failed);
    EXPECT_EQ(list.Text(3, UrlColumn::Status), "ｴﾗｰ(404)");
    // A failed row with the plain 404 text is left out of retries.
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
    // The first missing file stops loading and sets the message, so after.txt is never read. noDot
    // adds nothing.
    LoadListResult result = LoadListFiles(
        list, {one, text, two, noDot, folder.File("missing.dlu"), folder.File("missing.txt"),
               folder.Write("after.txt", "http://h/never\n")});
    EXPECT_EQ(result.message, "ファイル読みこみ中にエラーが発生しました。");
    EXPECT_EQ(result.added, 5);
    // Rows from the list files land after the existing row, the later file first, and text rows go
    // at the end.
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://h/existing", "http://h/2a", "http://h/1a",
                                                "http://h/1b", "http://h/t1", "http://h/t2"}));
}

TEST_F(ListFilesTest, TextFilesAreReadInBlocks) {
    // Lines of varying length, so that block ends fall inside lines; about 10000 bytes.
    std::string content;
    std::vector<std::string> expected;
    // Lengths cycle through 37 values and breaks alternate between LF and CR LF, so block ends
    // fall at many points inside lines and between CR and LF.
    for (int i = 0; content.size() < 10000; ++i) {
        std::string url = "http://h/" + std::string(static_cast<size_t>(i % 37), 'x') +
                          std::to_string(i) + ".jpg";
        content += url + (i % 2 ? "\r\n" : "\n");
        expected.push_back(url);
    }
    // A last line without a break is still read.
    content += "http://h/last-without-break";
    expected.push_back("http://h/last-without-break");
    int added = 0;
    ASSERT_TRUE(LoadTextListFile(list, folder.Write("big.txt", content), &added));
    EXPECT_EQ(added, static_cast<int>(expected.size()));
    EXPECT_EQ(Urls(), expected);

    // A full block without a line break ends the file.
    list.ClearAll();
    // The test expects a 9000-byte line to end the read, so only the line before it loads.
    std::string longLine = "http://h/first\n" + std::string(9000, 'y') + "\nhttp://h/late\n";
    ASSERT_TRUE(LoadTextListFile(list, folder.Write("long.txt", longLine), &added));
    EXPECT_EQ(Urls(), std::vector<std::string>{"http://h/first"});

    // Lines from the Windows era are decoded.
    list.ClearAll();
    // Bytes that are not UTF-8 are expected to be converted to the UTF-8 URL checked below.
    ASSERT_TRUE(
        LoadTextListFile(list, folder.Write("sjis.txt", "http://h/\x89\xE6.jpg\r\n"), &added));
    EXPECT_EQ(Urls(), std::vector<std::string>{"http://h/画.jpg"});
    // Reading a folder returns false instead of adding rows.
    EXPECT_FALSE(LoadTextListFile(list, folder.path(), &added));  // a folder cannot be read
}

TEST_F(ListFilesTest, AutosaveReplacesTheFileWhole) {
    Fill(list);
    ASSERT_TRUE(SaveAutosave(list, folder.path()));
    // The autosave is always named KURENURL.INI inside the given folder.
    std::string saved = test::ReadBytes(folder.File("KURENURL.INI"));
    EXPECT_EQ(saved, AutosaveText(list));
    // No empty line may appear between records.
    EXPECT_EQ(saved.find("\n\n"), std::string::npos);
    // Replacing the file must leave no other entry in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().filename(), "KURENURL.INI");  // no temporary file left
    }
    CUrlList back(settings, options);
    back.AddUrl("http://h/already");
    // LoadAutosave appends, so the five rows follow the row already there and list row 4 becomes
    // row 5.
    EXPECT_EQ(LoadAutosave(back, folder.path()).added, 5);
    ASSERT_EQ(back.RowCount(), 6);
    EXPECT_EQ(back.Text(5, UrlColumn::Url), list.Text(4, UrlColumn::Url));
    EXPECT_EQ(back.GetState(5), UrlState::Done);

    test::TempFolder empty;
    // A folder without the file adds nothing.
    EXPECT_EQ(LoadAutosave(back, empty.path()).added, 0);
}

TEST_F(ListFilesTest, FailedAutosaveKeepsTheOldFile) {
    std::string old = folder.Write("KURENURL.INI", "[ALL]\r\nURLNUM=0\r\n");
    // Two hundred rows make the text longer than the 1000-byte limit set below.
    for (int i = 0; i < 200; ++i) {
        list.AddUrl("http://h/" + std::to_string(i));
    }
    // Writes past 1000 bytes fail (EFBIG), as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ would end the process by default; ignoring it makes the write fail with EFBIG
    // instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    FileWriteResult written = SaveAutosave(list, folder.path());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(written.error, EFBIG);
    EXPECT_EQ(written.path, folder.File("KURENURL.INI"));
    // The old file keeps its bytes and stays the only entry, so the failed write left nothing
    // behind.
    EXPECT_EQ(test::ReadBytes(old), "[ALL]\r\nURLNUM=0\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace kuren
