#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/run/pass_driver.h"
#include "engine/run/run_fixture.h"
#include "engine/run/run_journal.h"
#include "support/test_server.h"
#include "urllist/list_files.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

namespace fs = std::filesystem;
using test::Resource;

constexpr rlim_t kRoom = 64 * 1024;     // what the "disk" lets a file grow to
constexpr int64_t kBig = 256 * 1024;    // a file that does not fit
constexpr int64_t kPartial = 8 * 1024;  // a partial file that is continued

// While it lives, no file of the process may grow past `bytes`: a write there fails (EFBIG)
// as on a full disk, instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
    }
    bool active() const { return active_; }

  private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
    bool active_ = false;
};

class DiskFullTest : public testing::RunTest {
  protected:
    std::string HostFolder() const { return store + "/127.0.0.1_" + std::to_string(server.port()); }
    std::string Strays() const {
        std::string names;
        for (const auto& entry : fs::directory_iterator(HostFolder())) {
            const std::string name = entry.path().filename().string();
            if (name != "small.bin" && name != "big.bin" && name != "after.bin") {
                names += name + " ";
            }
        }
        return names;
    }
};

// The file that meets the full disk fails with "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ" and keeps only what was there
// before it; the pass stops at once, so the rows after it are neither tried nor failed.
TEST_F(DiskFullTest, FullDiskFailsOneRowAndStopsThePass) {
    enum class Before { Nothing, SmallFile, Partial };
    for (const Before before : {Before::Nothing, Before::SmallFile, Before::Partial}) {
        SCOPED_TRACE(static_cast<int>(before));
        list.ClearAll();
        fs::remove_all(HostFolder());
        server.Serve("/small.bin", Resource::Generated(1000, "\"s\""));
        server.Serve("/big.bin", Resource::Generated(kBig, "\"b\""));
        server.Serve("/after.bin", Resource::Generated(1000, "\"a\""));
        for (const char* path : {"/small.bin", "/big.bin", "/after.bin"}) {
            AddRow(server.Url(path));
        }
        fs::create_directories(HostFolder());
        const std::string big = HostFolder() + "/big.bin";
        if (before == Before::SmallFile) {
            WriteFile(big, "an older small file");
        } else if (before == Before::Partial) {
            WriteFile(big, test::PatternText(0, kPartial));
        }
        settings.connectionCount = 1;
        CPassDriver pass(list, settings, PassOptions());
        {
            FileSizeLimit limit(kRoom);
            ASSERT_TRUE(limit.active());
            ASSERT_TRUE(pass.StartRun().started);
            pass.RunToEnd();
        }
        EXPECT_EQ(Status(0), "終了");
        EXPECT_EQ(Status(1), "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ");
        EXPECT_EQ(list.GetState(1), UrlState::Failed);
        EXPECT_EQ(Status(2), "-");
        EXPECT_TRUE(pass.StoppedForDiskFull());
        EXPECT_TRUE(pass.Stopped());
        EXPECT_EQ(Strays(), "");  // no part file stays
        switch (before) {
            case Before::Nothing:
                EXPECT_FALSE(fs::exists(big));
                break;
            case Before::SmallFile:
                EXPECT_EQ(ReadFile(big), "an older small file");
                break;
            case Before::Partial: {
                // What it had stays, and what came since is still the resource's beginning.
                const std::string kept = ReadFile(big).value_or("");
                EXPECT_GE(kept.size(), static_cast<size_t>(kPartial));
                EXPECT_EQ(kept, test::PatternText(0, kept.size()));
                break;
            }
        }
    }
}

// With a journal the pass hands each finished file to it, which records the success only once
// the file is durable; once the pass's journal is flushed (as before a save of the list) no file
// waits, and the records of the pass are in the journal.
TEST_F(DiskFullTest, PassWithAutosaveKeepsAJournalOfItsRows) {
    server.Serve("/small.bin", Resource::Generated(1000, "\"s\""));
    server.Serve("/big.bin", Resource::Generated(kBig, "\"b\""));
    AddRow(server.Url("/small.bin"));
    AddRow(server.Url("/big.bin"));
    settings.connectionCount = 1;
    CPassDriver::Options driverOptions = PassOptions();
    driverOptions.autosave = [this] { SaveAutosave(list, root); };
    driverOptions.journalFolder = root;
    {
        CPassDriver pass(list, settings, driverOptions);
        ASSERT_TRUE(pass.StartRun().started);
        ASSERT_NE(pass.Journal(), nullptr);
        pass.RunToEnd();
        pass.FlushJournal();
        EXPECT_EQ(CPendingSync::Waiting(), 0);
        EXPECT_FALSE(pass.Journal()->Failed());
    }
    const auto bytes = ReadFile(root + "/" + kJournalName);
    ASSERT_TRUE(bytes);
    const auto contents = ParseJournal(*bytes);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->identity, IdentifyFile(root + "/" + kAutosaveName));
    ASSERT_EQ(contents->records.size(), 4u);
    EXPECT_EQ(contents->records[0].event, JournalEvent::Started);
    EXPECT_EQ(contents->records[1].event, JournalEvent::Finished);
    EXPECT_EQ(contents->records[1].status, "終了");
    EXPECT_EQ(contents->records[1].file, SavedPath(contents->records[1].row));
    EXPECT_EQ(contents->records[3].state, UrlState::Done);

    // The autosave written before the pass, with the journal applied, is the list as it ends.
    CUrlList recovered(settings, options);
    ASSERT_EQ(LoadAutosave(recovered, root).added, 2);
    EXPECT_EQ(
        RecoverRunJournal(recovered, root, [&] { return SaveAutosave(recovered, root).Written(); })
            .replay.recovered,
        2);
    for (int row = 0; row < 2; ++row) {
        for (UrlColumn column : {UrlColumn::Status, UrlColumn::File, UrlColumn::Url}) {
            EXPECT_EQ(recovered.Text(row, column), list.Text(row, column));
        }
        EXPECT_EQ(recovered.GetState(row), list.GetState(row));
    }
}

// A journal that cannot be written does not stop the run: the status bar says so, once.
TEST_F(DiskFullTest, JournalThatCannotBeWrittenIsNotedInTheStatusBar) {
    server.Serve("/small.bin", Resource::Generated(1000, "\"s\""));
    server.Serve("/after.bin", Resource::Generated(1000, "\"a\""));
    AddRow(server.Url("/small.bin"));
    AddRow(server.Url("/after.bin"));
    fs::create_directory(root + "/" + kJournalName);  // in the way of the journal
    settings.connectionCount = 1;
    CPassDriver::Options driverOptions = PassOptions();
    driverOptions.autosave = [this] { SaveAutosave(list, root); };
    driverOptions.journalFolder = root;
    std::vector<std::string> bars;
    driverOptions.onStatusBar = [&](const std::string& text) { bars.push_back(text); };
    CPassDriver pass(list, settings, driverOptions);
    ASSERT_TRUE(pass.StartRun().started);
    ASSERT_NE(pass.Journal(), nullptr);
    pass.Journal()->Flush();
    pass.RunToEnd();
    EXPECT_EQ(Status(0), "終了");
    EXPECT_EQ(Status(1), "終了");
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.back(),
              "ﾀﾞｳﾝﾛｰﾄﾞ状況 [ 成功:2 失敗:0 ] 根性ﾙｰﾌﾟあと 1 回" + std::string(kJournalFailedNote));
    EXPECT_TRUE(fs::is_directory(root + "/" + kJournalName));
}

// A journal that meets the full disk stops writing; what it wrote before still reads back, its
// last record torn at worst.
TEST_F(DiskFullTest, JournalOnAFullDiskKeepsWhatItWrote) {
    AddRow("http://h/" + std::string(200, 'a') + ".bin");
    list.SetText(0, UrlColumn::Status, "終了");
    list.SetState(0, UrlState::Done);
    constexpr int kAppended = 100;
    CRunJournal journal(root, AutosaveIdentity{1, 2, 3, 4});
    {
        FileSizeLimit limit(8 * 1024);
        ASSERT_TRUE(limit.active());
        for (int i = 0; i < kAppended; ++i) {
            journal.Append(JournalEvent::Finished, 0, list.Row(0));
            journal.Flush();
        }
    }
    EXPECT_TRUE(journal.Failed());
    const auto contents = ParseJournal(ReadFile(root + "/" + kJournalName).value_or(""));
    ASSERT_TRUE(contents);
    EXPECT_GT(contents->records.size(), 10u);
    EXPECT_LT(contents->records.size(), static_cast<size_t>(kAppended));
    for (const JournalRecord& record : contents->records) {
        EXPECT_EQ(record.url, list.Text(0, UrlColumn::Url));
        EXPECT_EQ(record.status, "終了");
    }
}

// Without the autosave there is no journal.
TEST_F(DiskFullTest, NoAutosaveNoJournal) {
    server.Serve("/small.bin", Resource::Generated(1000, "\"s\""));
    AddRow(server.Url("/small.bin"));
    CPassDriver::Options driverOptions = PassOptions();
    driverOptions.journalFolder = root;
    CPassDriver pass(list, settings, driverOptions);
    ASSERT_TRUE(pass.StartRun().started);
    EXPECT_EQ(pass.Journal(), nullptr);
    pass.RunToEnd();
    EXPECT_FALSE(fs::exists(root + "/" + kJournalName));
}

}  // namespace
}  // namespace kuren
