/*
 * Tests the run journal, which records a pass's row changes against the autosave taken before the
 * pass. The format is an opening stamped with an autosave identity, followed by one frame per
 * record. When parsed, a cut or a flipped byte keeps the earlier whole records, while a bad
 * opening is no journal at all. At the next start, RecoverRunJournal replays a matching journal
 * onto the loaded list, saves through the given callback and removes the journal. A journal of
 * another autosave, a damaged one, or bytes that are no journal are removed without being applied.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/saved_test_folder.h"
#include "engine/run/run_journal.h"
#include "platform/file_util.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "urllist/list_files.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

// The time text is fixed, so records can be compared field by field after a round trip through the
// format.
JournalRecord Record(JournalEvent event, int row, std::string url, UrlState state,
                     std::string status, std::string file = {}) {
    JournalRecord record;
    record.event = event;
    record.row = row;
    record.url = std::move(url);
    record.state = state;
    record.status = std::move(status);
    record.time = "10:01 ← 10:00";
    record.file = std::move(file);
    return record;
}

// Used where only the bytes matter; no autosave file on disk matches this identity.
const AutosaveIdentity kIdentity{7, 12345, 678, 1700000000123456789};

// The cut tests take the size of the first n records' bytes as the offset where record n ends.
std::string JournalBytes(const std::vector<JournalRecord>& records) {
    std::string bytes = JournalOpening(kIdentity);
    for (const JournalRecord& record : records) {
        AppendJournalFrame(bytes, record);
    }
    return bytes;
}

void ExpectSameRecord(const JournalRecord& a, const JournalRecord& b) {
    EXPECT_EQ(a.event, b.event);
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.url, b.url);
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.file, b.file);
}

// Covers every event kind, a record with a file, a URL containing a space, a failed row, and a
// Changed record with an empty file.
const std::vector<JournalRecord> kRecords = {
    Record(JournalEvent::Started, 0, "http://h/a.jpg", UrlState::New, "実行中"),
    Record(JournalEvent::Finished, 0, "http://h/a.jpg", UrlState::Done, "終了", "/s/h/a.jpg"),
    Record(JournalEvent::Finished, 1, "http://h/b c.jpg", UrlState::Failed, "ｴﾗｰ(404)"),
    Record(JournalEvent::Changed, 0, "http://h/a.jpg", UrlState::Done, "終了", ""),
};

TEST(RunJournalFormat, RecordsComeBackAsWritten) {
    const std::optional<JournalContents> contents = ParseJournal(JournalBytes(kRecords));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->identity, kIdentity);
    EXPECT_FALSE(contents->damaged);
    ASSERT_EQ(contents->records.size(), kRecords.size());
    for (size_t i = 0; i < kRecords.size(); ++i) {
        ExpectSameRecord(contents->records[i], kRecords[i]);
    }
}

// A journal cut anywhere keeps every whole record before the cut and nothing after it.
TEST(RunJournalFormat, TornJournalKeepsTheWholeRecordsBeforeTheCut) {
    const std::string whole = JournalBytes(kRecords);
    // ends[0] is the size of the opening alone, and ends[n] is the end of record n.
    std::vector<size_t> ends;  // where each record ends
    for (size_t n = 0; n <= kRecords.size(); ++n) {
        ends.push_back(JournalBytes({kRecords.begin(), kRecords.begin() + n}).size());
    }
    // Cuts start at ends[0], because anything shorter has no whole opening and does not parse, as
    // the next test shows.
    for (size_t cut = ends[0]; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::optional<JournalContents> contents = ParseJournal(whole.substr(0, cut));
        ASSERT_TRUE(contents);
        size_t whole_records = 0;
        // Counts the records wholly before the cut. For example, a cut exactly at ends[2] gives
        // two records and no damage, while ends[2] + 1 gives two records marked damaged.
        while (whole_records < kRecords.size() && ends[whole_records + 1] <= cut) {
            ++whole_records;
        }
        EXPECT_EQ(contents->records.size(), whole_records);
        // The journal is flagged damaged exactly when stray bytes follow the last whole record.
        EXPECT_EQ(contents->damaged, cut != ends[whole_records]);
    }
}

// A flipped byte anywhere in a record stops the reading there: the records before it count.
TEST(RunJournalFormat, FlippedByteEndsTheTrustedRecords) {
    const std::string whole = JournalBytes(kRecords);
    const size_t firstEnd = JournalBytes({kRecords[0]}).size();
    const size_t secondEnd = JournalBytes({kRecords[0], kRecords[1]}).size();
    // Only bytes of the second record are changed, one position per iteration.
    for (size_t at = firstEnd; at < secondEnd; ++at) {
        SCOPED_TRACE(at);
        std::string damaged = whole;
        // XOR with 0x20 changes the byte at every position, whatever its value.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        const std::optional<JournalContents> contents = ParseJournal(damaged);
        ASSERT_TRUE(contents);
        EXPECT_TRUE(contents->damaged);
        // Records three and four are intact, yet they are dropped, because reading stops at the
        // damaged second record.
        ASSERT_EQ(contents->records.size(), 1u);
        ExpectSameRecord(contents->records[0], kRecords[0]);
    }
}

TEST(RunJournalFormat, AnythingButAJournalOpeningIsNoJournal) {
    const std::string whole = JournalBytes(kRecords);
    const size_t openingEnd = JournalOpening(kIdentity).size();
    // The inputs are: empty input, text in the list-file form, the opening minus its last byte,
    // and the real bytes after offset 12 joined to a different 12-byte prefix.
    for (const std::string& bytes :
         {std::string(), std::string("[ALL]\r\nURLNUM=1\r\n"), whole.substr(0, openingEnd - 1),
          std::string("KURENJNL\x02\0\0\0", 12) + whole.substr(12)}) {
        EXPECT_FALSE(ParseJournal(bytes)) << bytes.size();
    }
    std::string badOpening = whole;
    // A change inside the opening makes the whole file no journal, unlike damage inside a record,
    // which keeps the records before it.
    badOpening[openingEnd - 3] ^= 1;
    EXPECT_FALSE(ParseJournal(badOpening));
}

class RunJournalFolder : public testing::SavedFilesTest {
  protected:
    // Three rows; the third is failed with its own status text, so the test can see whether it is
    // restored after a cut-off run.
    void AddRows(CUrlList& into) {
        for (const char* url : {"http://h/a.jpg", "http://h/b.jpg", "http://h/c.jpg"}) {
            into.AddUrl(url);
        }
        into.SetText(2, UrlColumn::Status, "ﾀｲﾑｱｳﾄ");
        into.SetState(2, UrlState::Failed);
    }
    std::string Journal() const { return root + "/" + kJournalName; }
    // The autosave of `from`, as a pass writes it before its journal begins; nothing when it
    // could not be written.
    std::optional<AutosaveIdentity> WriteAutosave(const CUrlList& from) {
        if (!SaveAutosave(from, root).Written()) {
            return std::nullopt;
        }
        // The identity is read from the file just written, so a journal built from it matches
        // exactly that autosave.
        return IdentifyFile(root + "/" + kAutosaveName);
    }

    CAppSettings settings;
    CExtractOptions options;
};

// Of the five records, row 0's start and finish apply, which counts as one recovered row. Row 1's
// record names another URL and row 9 is past the end of the list, so both are skipped. Row 2 has a
// start with no finish.
TEST_F(RunJournalFolder, ReplayAppliesResultsSkipsStrangersAndRestoresRunningRows) {
    CUrlList list(settings, options);
    AddRows(list);
    const JournalReplay replay = ReplayJournal(
        list, {
                  Record(JournalEvent::Started, 0, "http://h/a.jpg", UrlState::New, "実行中"),
                  Record(JournalEvent::Finished, 0, "http://h/a.jpg", UrlState::Done, "終了",
                         "/s/h/a.jpg"),
                  Record(JournalEvent::Finished, 1, "http://h/other.jpg", UrlState::Done, "終了"),
                  Record(JournalEvent::Finished, 9, "http://h/c.jpg", UrlState::Done, "終了"),
                  Record(JournalEvent::Started, 2, "http://h/c.jpg", UrlState::Retry, "実行中"),
              });
    EXPECT_EQ(replay.recovered, 1);
    EXPECT_EQ(replay.skipped, 2);
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "終了");
    EXPECT_EQ(list.GetState(0), UrlState::Done);
    EXPECT_EQ(list.Text(0, UrlColumn::File), "/s/h/a.jpg");
    EXPECT_EQ(list.Text(0, UrlColumn::Time), "10:01 ← 10:00");
    // Row 1 keeps its untouched status, because its only record was skipped.
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "-");
    // Cut off while running: back to what it was before the pass.
    EXPECT_EQ(list.Text(2, UrlColumn::Status), "ﾀｲﾑｱｳﾄ");
    EXPECT_EQ(list.GetState(2), UrlState::Failed);
}

// The writer's journal, recovered at the next start: results applied, the autosave rewritten,
// the journal and a cut save's temporary file gone.
TEST_F(RunJournalFolder, WrittenJournalIsRecoveredIntoTheAutosave) {
    {
        CUrlList list(settings, options);
        AddRows(list);
        const auto identity = WriteAutosave(list);
        ASSERT_TRUE(identity);
        CRunJournal journal(root, *identity);
        list.SetText(0, UrlColumn::Status, "実行中");
        // Each append takes the row's current texts, which is why the status is set before every
        // call.
        journal.Append(JournalEvent::Started, 0, list.Row(0));
        list.SetText(1, UrlColumn::Status, "実行中");
        journal.Append(JournalEvent::Started, 1, list.Row(1));
        list.SetText(0, UrlColumn::Status, "終了");
        list.SetText(0, UrlColumn::File, root + "/store/a.jpg");
        list.SetState(0, UrlState::Done);
        journal.Append(JournalEvent::Finished, 0, list.Row(0));
        // Flush makes the records reach the file before the scope ends.
        journal.Flush();
        EXPECT_FALSE(journal.Failed());
        // The process dies here: no autosave, the journal stays.
    }
    // A leftover temporary save file in the folder; recovery is expected to remove it along with
    // the journal.
    WriteFile(root + "/UINI17000000001.tmp", "[ALL]\r\nURLNUM=1\r\n[URL]\r\n");
    CUrlList list(settings, options);
    // Loads the autosave written before the pass, with all three rows in their earlier state.
    ASSERT_EQ(LoadAutosave(list, root).added, 3);
    const JournalRecovery recovery =
        RecoverRunJournal(list, root, [&] { return SaveAutosave(list, root).Written(); });
    EXPECT_TRUE(recovery.found);
    EXPECT_TRUE(recovery.applied);
    EXPECT_TRUE(recovery.saved);
    EXPECT_EQ(recovery.replay.recovered, 1);
    EXPECT_EQ(recovery.replay.skipped, 0);
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "終了");
    // Row 1 has only a start record, so it goes back to its status before the pass.
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "-");
    EXPECT_FALSE(std::filesystem::exists(Journal()));
    EXPECT_FALSE(std::filesystem::exists(root + "/UINI17000000001.tmp"));
    // A fresh load shows that the recovered results reached the autosave on disk, not only the
    // list in memory.
    CUrlList again(settings, options);
    ASSERT_EQ(LoadAutosave(again, root).added, 3);
    EXPECT_EQ(again.Text(0, UrlColumn::Status), "終了");
    EXPECT_EQ(again.GetState(0), UrlState::Done);
    EXPECT_EQ(again.Text(0, UrlColumn::File), root + "/store/a.jpg");
}

// A finished file reaches the disk before its success is recorded. One whose sync fails (here a
// pipe, which cannot be synced) is recorded as a failed write, and so is every later record of
// its row; the owner of the rows is told, and its correction applies to the row.
TEST_F(RunJournalFolder, SuccessWhoseFileCannotBeSyncedIsTakenBack) {
    CUrlList list(settings, options);
    AddRows(list);
    const auto identity = WriteAutosave(list);
    ASSERT_TRUE(identity);
    WriteFile(root + "/a.jpg", "data");
    // A pipe in place of b.jpg, so that its later sync fails.
    ASSERT_EQ(::mkfifo((root + "/b.jpg").c_str(), 0644), 0);
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    CPendingSync good;
    CPendingSync bad;
    ASSERT_TRUE(good.Open(folder, "a.jpg", true, true));
    ASSERT_TRUE(bad.Open(folder, "b.jpg", true, true));
    ::close(folder);
    // Waiting counts pending syncs across every CPendingSync object.
    EXPECT_EQ(CPendingSync::Waiting(), 2);

    std::vector<JournalCorrection> corrections;
    {
        CRunJournal journal(root, *identity);
        std::atomic<int> notices{0};
        journal.SetCorrectionNotice([&] { ++notices; });
        for (int row : {0, 1}) {
            list.SetText(row, UrlColumn::Status, "終了");
            list.SetText(row, UrlColumn::File, root + (row == 0 ? "/a.jpg" : "/b.jpg"));
            list.SetState(row, UrlState::Done);
        }
        // The pending sync moves into the journal with its Finished record and is settled there
        // before the success is written.
        journal.Append(JournalEvent::Finished, 0, list.Row(0), std::move(good));
        journal.Append(JournalEvent::Finished, 1, list.Row(1), std::move(bad));
        // A later change to the same row; its record also becomes a failed write, but it keeps the
        // new file path.
        list.SetText(1, UrlColumn::File, root + "/moved/b.jpg");
        journal.Append(JournalEvent::Changed, 1, list.Row(1));
        journal.Flush();
        // Flush has settled both pending syncs, the good one and the failed one.
        EXPECT_EQ(CPendingSync::Waiting(), 0);
        // One notice and one correction come from the single failed sync, although two records of
        // row 1 were rewritten.
        EXPECT_EQ(notices.load(), 1);
        corrections = journal.TakeCorrections();
        // TakeCorrections hands the list over once; a second call finds it empty.
        EXPECT_TRUE(journal.TakeCorrections().empty());
    }
    ASSERT_EQ(corrections.size(), 1u);
    EXPECT_EQ(corrections[0].record.row, 1);
    // This failure is not flagged as a full disk.
    EXPECT_FALSE(corrections[0].diskFull);

    const std::optional<std::string> bytes = ReadWholeFile(Journal());
    ASSERT_TRUE(bytes);
    const std::optional<JournalContents> contents = ParseJournal(*bytes);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->records.size(), 3u);
    EXPECT_EQ(contents->records[0].state, UrlState::Done);
    EXPECT_EQ(contents->records[0].status, "終了");
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(contents->records[i].state, UrlState::Failed) << i;
        EXPECT_EQ(contents->records[i].status, "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ") << i;
    }
    EXPECT_EQ(contents->records[2].file, root + "/moved/b.jpg");

    // The row of another URL is left alone; the right one fails.
    CUrlList other(settings, options);
    // Row 1 of this list holds a different URL, so the correction for row 1 does not touch it.
    other.AddUrl("http://h/x.jpg");
    other.AddUrl("http://h/y.jpg");
    EXPECT_TRUE(ApplyJournalCorrections(other, corrections).empty());
    // Returns the rows it changed; here that is only row 1.
    EXPECT_EQ(ApplyJournalCorrections(list, corrections), std::vector<int>{1});
    EXPECT_EQ(list.GetState(1), UrlState::Failed);
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ");
    // The file column takes the moved path carried by the corrected record.
    EXPECT_EQ(list.Text(1, UrlColumn::File), root + "/moved/b.jpg");
    EXPECT_EQ(list.GetState(0), UrlState::Done);
}

// A journal that follows another autosave (the list was saved again after it), a damaged one
// and one that is no journal at all change nothing and are removed.
TEST_F(RunJournalFolder, JournalOfAnotherAutosaveOrNoneIsDroppedUnapplied) {
    CUrlList list(settings, options);
    AddRows(list);
    const auto identity = WriteAutosave(list);
    ASSERT_TRUE(identity);
    const JournalRecord done =
        Record(JournalEvent::Finished, 0, "http://h/a.jpg", UrlState::Done, "終了");
    AutosaveIdentity other = *identity;
    // The identity differs in one field, as it would after the list had been saved again.
    other.inode += 1;
    std::string damaged = JournalOpening(*identity);
    AppendJournalFrame(damaged, done);
    // Flipping the last byte damages the only record, so no record survives to be applied.
    damaged[damaged.size() - 1] ^= 1;
    std::string stranger = JournalOpening(other);
    AppendJournalFrame(stranger, done);
    // Each pass writes the journal, loads the autosave afresh and recovers; the journal must be
    // gone after each one.
    for (const std::string& bytes : {stranger, std::string("garbage"), damaged}) {
        WriteFile(Journal(), bytes);
        CUrlList loaded(settings, options);
        ASSERT_EQ(LoadAutosave(loaded, root).added, 3);
        const JournalRecovery recovery =
            RecoverRunJournal(loaded, root, [&] { return SaveAutosave(loaded, root).Written(); });
        EXPECT_TRUE(recovery.found);
        EXPECT_EQ(recovery.replay.recovered, 0);
        EXPECT_EQ(loaded.Text(0, UrlColumn::Status), "-");
        EXPECT_FALSE(std::filesystem::exists(Journal()));
    }
    CUrlList loaded(settings, options);
    ASSERT_EQ(LoadAutosave(loaded, root).added, 3);
    // With no journal file present, recovery reports found as false.
    EXPECT_FALSE(RecoverRunJournal(loaded, root, [&] {
                     return SaveAutosave(loaded, root).Written();
                 }).found);
}

TEST_F(RunJournalFolder, EndOfRunRemovesTheJournalUnlessTheAutosaveFailed) {
    struct Case {
        bool autosaveOn;
        bool autosaved;
        bool stays;
    };
    // Autosave on and written removes the journal, and so does autosave off. Autosave on but
    // failed keeps the journal, so a later start can still recover from it.
    for (const Case c :
         {Case{true, true, false}, Case{false, false, false}, Case{true, false, true}}) {
        WriteFile(Journal(), "x");
        EndRunJournal(root, c.autosaveOn, c.autosaved);
        EXPECT_EQ(std::filesystem::exists(Journal()), c.stays) << c.autosaveOn << c.autosaved;
    }
}

TEST_F(RunJournalFolder, JournalThatCannotBeWrittenFailsQuietly) {
    CUrlList list(settings, options);
    AddRows(list);
    // The folder does not exist, so writing the journal fails.
    CRunJournal journal(root + "/missing-folder", kIdentity);
    journal.Append(JournalEvent::Started, 0, list.Row(0));
    journal.Flush();
    // Append and Flush return normally even though writing failed; the failure is seen only
    // through Failed.
    EXPECT_TRUE(journal.Failed());
}

}  // namespace
}  // namespace kuren
