/*
 * Tests the list-file dialog helpers and a save/load round trip. The helpers are the filter string
 * handed to Qt file dialogs, the conversion of pipe-separated filters to Qt's ";;" form, and the
 * suffix read from one filter entry. The round trip writes a CUrlList with SaveListFile under each
 * entry of the dialog filter and reads it back with LoadListFiles. A failed save and a failed load
 * must each give their message and leave the list as it was.
 */
#include "dialogs/list_file_dialogs.h"

#include <gtest/gtest.h>

#include "dialogs/file_notices.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "support/temp_folder.h"
#include "urllist/list_files.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

TEST(ListFileDialogsTest, FiltersAsQtTakesThem) {
    // Entries are joined with ";;", the separator Qt file dialogs split on. The round-trip test
    // splits this same string and feeds each entry to SuffixForListFilter.
    EXPECT_EQ(ListFileDialogFilter(), QStringLiteral("URLﾘｽﾄﾌｧｲﾙ(*.dlu);;ﾃｷｽﾄﾌｧｲﾙ(*.txt)"));
    // QtFileFilter turns "name|patterns" pairs into "name (patterns)", with each ';' becoming a
    // space, and joins entries with ";;". A name that already holds its pattern, such as
    // "All(*.*)", is kept as it is. Empty input gives empty text, and so does a name with no
    // pattern after it.
    const std::pair<const char*, const char*> cases[] = {
        {"Pages|*.htm;*.html||", "Pages (*.htm *.html)"},
        {"All(*.*)|*.*|Lists|*.dlu||", "All(*.*);;Lists (*.dlu)"},
        {"", ""},
        {"Lone|", ""},
    };
    for (const auto& [filter, expected] : cases) {
        EXPECT_EQ(QtFileFilter(filter), QString::fromUtf8(expected)) << filter;
    }
    EXPECT_EQ(SuffixForListFilter(QStringLiteral("URLﾘｽﾄﾌｧｲﾙ(*.dlu)")), "dlu");
    EXPECT_EQ(SuffixForListFilter(QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.txt)")), "txt");
}

// A list saved under either filter and loaded again is the same list: every column and state
// in the list format, the URLs as new rows in the text format.
TEST(ListFileDialogsTest, SavedUnderEitherFilterLoadsBackTheSameList) {
    test::TempFolder folder;
    CAppSettings settings;
    CExtractOptions options;
    CUrlList list(settings, options);
    // AddUrl returns the new row's index, so rows 0 to 3 are pinned. Row 1 has a second argument
    // and a non-ASCII path, so both must survive each format.
    ASSERT_EQ(list.AddUrl("http://example.jp/gallery/p01.jpg"), 0);
    ASSERT_EQ(list.AddUrl("http://example.jp/日本語/ﾌｧｲﾙ.zip", "http://example.jp/"), 1);
    ASSERT_EQ(list.AddUrl("http://other.example.jp:8080/a?b=c"), 2);
    ASSERT_EQ(list.AddUrl("http://example.jp/done.html"), 3);
    // Each row gets a different state, and row 3 also gets status, time and file texts, so the
    // list-format check has a value in every column.
    list.SetState(0, UrlState::Failed);
    list.SetText(0, UrlColumn::Status, "ｴﾗｰ(404)");
    list.SetState(1, UrlState::Disabled);
    list.SetState(2, UrlState::Retry);
    list.SetState(3, UrlState::Done);
    list.SetText(3, UrlColumn::Status, "終了");
    list.SetText(3, UrlColumn::Time, "12/12 20:00:00-20:00:01");
    list.SetText(3, UrlColumn::File, folder.path() + "/example.jp/done.html");

    // Each filter entry names one file, e.g. "URL01.dlu" and then "URL01.txt". IsListFormatName
    // later tells which format that file was written in.
    for (QString filter : ListFileDialogFilter().split(QStringLiteral(";;"))) {
        const std::string path = folder.File("URL01." + SuffixForListFilter(filter).toStdString());
        SCOPED_TRACE(path);
        ASSERT_TRUE(SaveListFile(list, path).Written());
        CUrlList back(settings, options);
        LoadListResult loaded = LoadListFiles(back, {path});
        EXPECT_EQ(loaded.message, "");
        ASSERT_EQ(back.RowCount(), list.RowCount());
        const bool listFormat = IsListFormatName(path);
        for (int row = 0; row < list.RowCount(); ++row) {
            EXPECT_EQ(back.Text(row, UrlColumn::Url), list.Text(row, UrlColumn::Url));
            // The text format holds only URLs, so every row loads back as New whatever state was
            // saved.
            if (!listFormat) {
                EXPECT_EQ(back.GetState(row), UrlState::New);
                continue;
            }
            EXPECT_EQ(back.GetState(row), list.GetState(row));
            for (int column = 0; column < kColumnCount; ++column) {
                EXPECT_EQ(back.Text(row, ColumnAt(column)), list.Text(row, ColumnAt(column)))
                    << row << "/" << column;
            }
        }
    }
}

TEST(ListFileDialogsTest, UnreadableAndUnwritableFilesSaySoAndChangeNothing) {
    test::TempFolder folder;
    CAppSettings settings;
    CExtractOptions options;
    CUrlList list(settings, options);
    list.AddUrl("http://example.jp/a.jpg");
    // No folder on this path exists, so the save fails with the not-found reason. The expected
    // text is the heading, then the file and reason lines, each after CRLF.
    const std::string target = folder.path() + "/no/such/folder/URL01.dlu";
    EXPECT_EQ(ListFileSaveFailedText(SaveListFile(list, target)),
              std::string(kListSaveFailed) + "\r\nファイル: " + target +
                  "\r\n理由: フォルダまたはファイルが見つかりません");
    // Loading a missing file gives kListLoadFailed, and the row count stays 1, so the rows already
    // there are kept.
    LoadListResult loaded = LoadListFiles(list, {folder.path() + "/missing.txt"});
    EXPECT_EQ(loaded.message, kListLoadFailed);
    EXPECT_EQ(list.RowCount(), 1);
}

}  // namespace
}  // namespace kuren
