/*
 * Tests the status texts tied to transfer outcomes. StatusText builds a row's text from an outcome
 * and a detail, and ReadStatusText splits such a text back into outcome, detail and trailing
 * notes. StatusFormat gives the format the windows translate, and IsSuccess picks out the finished
 * outcomes. The last test checks that a CUrlList row keeps the outcome read from its status text,
 * and that IsEligible uses it to leave only a plain 404 or 403 out of a retry pass.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/transfer_outcome.h"
#include "urllist/row_store_test.h"
#include "urllist/status_text_reader.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

// Every outcome, the text a row shows for it, and that text read back.
TEST(StatusTextTest, EachOutcomeMakesItsWordsAndReadsBack) {
    // detail goes into the text through StatusText and must come back unchanged from
    // ReadStatusText.
    struct Case {
        TransferOutcome outcome;
        const char* detail;
        const char* text;
    };
    const Case cases[] = {
        {TransferOutcome::Done, "", "終了"},
        {TransferOutcome::AlreadyThere, "", "終了*(既に存在)"},
        {TransferOutcome::Partial, "1.00/2.00", "途中終了(1.00/2.00Kb)"},
        {TransferOutcome::HttpError, "404", "ｴﾗｰ(404)"},
        {TransferOutcome::HttpError, "", "ｴﾗｰ()"},
        {TransferOutcome::NoResume, "", "ﾚｼﾞｭｰﾑ未ｻﾎﾟｰﾄ"},
        {TransferOutcome::LocationSkipped, "ftp://h/(x)", "ﾛｹｰｼｮﾝ回避(URL:ftp://h/(x))"},
        {TransferOutcome::TooManyRedirects, "", "ﾘﾀﾞｲﾚｸﾄ過多"},
        {TransferOutcome::PeerDropped, "", "強制切断"},
        {TransferOutcome::FileOpenError, "", "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ"},
        {TransferOutcome::DiskWriteError, "", "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ"},
        {TransferOutcome::SameFile, "a.jpg", "ﾌｧｲﾙ名重複(a.jpg)"},
        {TransferOutcome::SocketError, "", "socketｴﾗｰ"},
        {TransferOutcome::ConnectError, "", "接続ｴﾗｰ"},
        {TransferOutcome::IoctlError, "", "ioctlｴﾗｰ"},
        {TransferOutcome::Timeout, "", "ﾀｲﾑｱｳﾄ"},
        {TransferOutcome::Cancelled, "", "ｷｬﾝｾﾙ"},
        {TransferOutcome::SendError, "", "送信ｴﾗｰ"},
        {TransferOutcome::ReceiveError, "", "受信ｴﾗｰ"},
        {TransferOutcome::CertificateError, "", "証明書ｴﾗｰ"},
        {TransferOutcome::TlsError, "", "SSLｴﾗｰ"},
    };
    // Each case sets its outcome's bit; the final check needs every value from 0 to
    // kTransferOutcomeCount - 1, so a new outcome without a case fails. This works only while the
    // count stays below the bits of an int.
    int covered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StatusText(c.outcome, c.detail), c.text);
        // Parsing the built text must give back the same outcome and detail, with no notes.
        const auto reading = ReadStatusText(c.text);
        ASSERT_TRUE(reading.has_value());
        EXPECT_EQ(reading->outcome, c.outcome);
        EXPECT_EQ(reading->detail, c.detail);
        EXPECT_EQ(reading->notes, "");
        covered |= 1 << static_cast<int>(c.outcome);
    }
    EXPECT_EQ(covered, (1 << kTransferOutcomeCount) - 1) << "an outcome has no case";
}

// The windows translate an outcome's words through its format; it must say what the list keeps.
TEST(StatusTextTest, EachOutcomeHasTheFormatOfItsWords) {
    for (int i = 0; i < kTransferOutcomeCount; ++i) {
        const auto outcome = static_cast<TransferOutcome>(i);
        // Passing "%s" as the detail must reproduce the format, so filling the format gives the
        // same words as StatusText.
        EXPECT_EQ(StatusFormat(outcome), StatusText(outcome, "%s")) << i;
    }
}

TEST(StatusTextTest, NotesAfterTheWordAreSetApart) {
    const auto located = ReadStatusText("終了*(ﾛｹｰｼｮﾝ URL:http://h/a)");
    ASSERT_TRUE(located.has_value());
    EXPECT_EQ(located->outcome, TransferOutcome::Done);
    EXPECT_EQ(located->notes, "*(ﾛｹｰｼｮﾝ URL:http://h/a)");

    // For AlreadyThere the first starred group is part of its words, so only the second group
    // becomes notes.
    const auto named = ReadStatusText("終了*(既に存在)*(ﾌｧｲﾙ名:x.html)");
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->outcome, TransferOutcome::AlreadyThere);
    EXPECT_EQ(named->notes, "*(ﾌｧｲﾙ名:x.html)");

    const auto error = ReadStatusText("ｴﾗｰ(404)*(ﾌｧｲﾙ名:x.html)");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->outcome, TransferOutcome::HttpError);
    EXPECT_EQ(error->detail, "404");
    EXPECT_EQ(error->notes, "*(ﾌｧｲﾙ名:x.html)");
}

TEST(StatusTextTest, TextsOfNoOutcomeReadAsNone) {
    // A bare "-", a missing or unclosed bracket, a trailing character or notes with no word all
    // parse as no outcome, as does "終了" followed by a size.
    for (const char* text : {"", "-", "実行中", "終了(123.45K)", "ｴﾗｰ", "ｴﾗｰ(404", "ﾀｲﾑｱｳﾄ!",
                             "*(ﾛｹｰｼｮﾝ URL:http://h/a)"}) {
        EXPECT_FALSE(ReadStatusText(text).has_value()) << text;
    }
}

TEST(StatusTextTest, OnlyTheFinishedOutcomesAreSuccesses) {
    EXPECT_TRUE(IsSuccess(TransferOutcome::Done));
    EXPECT_TRUE(IsSuccess(TransferOutcome::AlreadyThere));
    for (TransferOutcome failure : {TransferOutcome::Partial, TransferOutcome::HttpError,
                                    TransferOutcome::CertificateError, TransferOutcome::TlsError}) {
        EXPECT_FALSE(IsSuccess(failure));
    }
}

// The row keeps what its text stands for; a retry pass leaves out only a plain 404 or 403.
using StatusRowTest = test::RowStoreTest;

TEST_F(StatusRowTest, RowsKeepTheirOutcomeAndRetryByIt) {
    struct Case {
        const char* status;
        bool eligible;
    };
    // Only the exact 404 or 403 texts are left out; a padded code or trailing notes keep the row
    // eligible, as do other errors and unknown texts.
    const Case cases[] = {
        {"ｴﾗｰ(404)", false},
        {"ｴﾗｰ(403)", false},
        {"ｴﾗｰ(500)", true},
        {"ｴﾗｰ(0404)", true},
        {"ｴﾗｰ(404)*(ﾌｧｲﾙ名:x.html)", true},
        {"ﾀｲﾑｱｳﾄ", true},
        {"something else", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        list.ClearAll();
        const int row = list.AddUrl("http://h/a.jpg");
        ASSERT_EQ(row, 0);
        list.SetState(row, UrlState::Failed);
        list.SetText(row, UrlColumn::Status, c.status);
        // The row's outcome must equal RowOutcome::Of of the text just set, so setting the status
        // is what updates it.
        EXPECT_EQ(list.Row(row).outcome(), RowOutcome::Of(c.status));
        EXPECT_EQ(list.IsEligible(row), c.eligible);
    }
    list.SetText(0, UrlColumn::Status, "ｴﾗｰ(404)");
    EXPECT_EQ(list.Row(0).outcome().outcome, TransferOutcome::HttpError);
    EXPECT_EQ(list.Row(0).outcome().httpCode, 404);
    // Setting "-" must clear the outcome that the 404 text left.
    list.SetText(0, UrlColumn::Status, "-");
    EXPECT_FALSE(list.Row(0).outcome().outcome.has_value());
}

}  // namespace
}  // namespace kuren
