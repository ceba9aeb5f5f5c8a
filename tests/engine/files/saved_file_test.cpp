/*
 * Drives CSavedFile through the calls a download makes, checking the names and contents left on
 * disk inside the fresh folder tree from SavedFilesTest. The calls run OpenForJob with the split
 * URL, then BeginWrite once the answer head is accepted, then WriteChunk and CloseIfOpen, and
 * finally ApplyTypeExtension, Settle or RemoveFile. Open turns a thrown TransferError into its
 * text, so success ("") and failure are compared in one assertion. MatchesHex lets expected names
 * leave the counter digits of generated names open. Most tests end with ExpectContained, proving
 * nothing was written beside the four folders or into outside/.
 */
#include "engine/files/saved_file.h"
#include "engine/transfer_error_text.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/transfer_error.h"
#include "saved_test_folder.h"

namespace kuren {
namespace {

namespace fs = std::filesystem;

// Adds two helpers to the folder fixture: Open, which turns failures into text, and Relative,
// which strips the storage prefix from a path.
class SavedFileTest : public testing::SavedFilesTest {
  protected:
    // Opens for `url` below store/ and returns the error text, empty on success.
    std::string Open(CSavedFile& file, const std::string& url, bool* resume = nullptr,
                     bool htmlFetch = false) {
        try {
            // OpenForJob's return value is the resume flag; it is copied out only when the caller
            // passes a pointer, so cases that don't care can pass null.
            bool r = file.OpenForJob(CUrlParts::Split(url), htmlFetch, store, temp);
            if (resume) {
                *resume = r;
            }
            return {};
        } catch (const TransferError& e) {
            // Any TransferError becomes its text, so a case can expect a failure text directly;
            // other exception types propagate and fail the test.
            return testing::ThrownText(e);
        }
    }

    std::string Relative(const std::string& path) const {
        // rfind with position 0 only matches at the start, so this is a starts-with check; the
        // trailing slash keeps a sibling such as store2/ from passing.
        EXPECT_EQ(path.rfind(store + "/", 0), 0u) << path;
        // Drops store/ and its slash, so root/store/h/a.zip gives h/a.zip.
        return path.substr(store.size() + 1);
    }
};

// True when `text` matches `pattern`, in which "HEX" stands for one or more upper-case
// hexadecimal digits and everything else is literal.
bool MatchesHex(std::string_view text, std::string_view pattern) {
    // Only the first HEX is handled here; any later one is reached through the recursive call on
    // the rest of the pattern.
    size_t at = pattern.find("HEX");
    if (at == std::string_view::npos) {
        return text == pattern;
    }
    // The literal part before HEX must match exactly.
    if (text.substr(0, at) != pattern.substr(0, at)) {
        return false;
    }
    // Each step grows the digit run by one and tries the rest of the pattern after it, so any run
    // length works but at least one digit is needed. Example: "KRN1A.htm" against "KRNHEX.htm"
    // fails after "1" (rest "A.htm") and succeeds after "1A" (rest ".htm").
    for (size_t end = at;
         end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])) &&
         !std::islower(static_cast<unsigned char>(text[end]));
         ++end) {
        if (MatchesHex(text.substr(end + 1), pattern.substr(at + 3))) {
            return true;
        }
    }
    // Either there was no upper-case hex digit at all, or no run length let the rest match.
    return false;
}

// One end-to-end naming case: the URL and Content-Type given, the expected place below store/ and
// the expected status note.
struct NamingCase {
    const char* url;
    const char* contentType;
    const char* savedAs;     // below the storage folder, see MatchesHex
    const char* statusNote;  // appended to "終了", see MatchesHex
};

// The folder rule, generated names and the extension from the Content-Type, end to end.
TEST_F(SavedFileTest, NamesAndPlacesFiles) {
    // Cases cover a plain path, a port and a doubled slash, directory and query URLs that get
    // generated names, and Content-Types that do or don't add an extension. For the extension, a
    // charset parameter stops it, case is ignored and "image/" alone gives .jpg. Reserved
    // characters in folder names become "_".
    const std::vector<NamingCase> cases = {
        {"http://h/a/b/c.zip", "application/zip", "h/a/b/c.zip", ""},
        {"http://h:8080//x/y.gif", "image/gif", "h_8080/_x/y.gif", ""},
        {"http://h/dir/", "text/html", "h/dir/KRNHEX.htm", "*(ﾌｧｲﾙ名:KRNHEX.htm)"},
        {"http://h/dir/", "image/gif", "h/dir/KRNHEX.htm.gif", "*(ﾌｧｲﾙ名:KRNHEX.htm.gif)"},
        {"http://h/", "", "h/KRNHEX.htm", "*(ﾌｧｲﾙ名:KRNHEX.htm)"},
        {"http://h/cgi/list.cgi?page=2", "text/html", "h/cgi/list.cgi_PARAMHEX.htm",
         "*(ﾌｧｲﾙ名:list.cgi_PARAMHEX.htm)"},
        {"http://h/cgi/list.cgi?page=2", "text/html; charset=Shift_JIS", "h/cgi/list.cgi_PARAMHEX",
         "*(ﾌｧｲﾙ名:list.cgi_PARAMHEX)"},
        {"http://h/q.cgi?a", "IMAGE/JPEG", "h/q.cgi_PARAMHEX.jpg", "*(ﾌｧｲﾙ名:q.cgi_PARAMHEX.jpg)"},
        {"http://h/q.cgi?a", "image/", "h/q.cgi_PARAMHEX.jpg", "*(ﾌｧｲﾙ名:q.cgi_PARAMHEX.jpg)"},
        {"http://h/q.cgi?a", "Text/Plain", "h/q.cgi_PARAMHEX.txt", "*(ﾌｧｲﾙ名:q.cgi_PARAMHEX.txt)"},
        {"http://h/q.cgi?a=/b/c", "image/png", "h/q.cgi_PARAMHEX", "*(ﾌｧｲﾙ名:q.cgi_PARAMHEX)"},
        {"http://h/a//b.zip", "", "h/a/b.zip", ""},
        {"http://h/日本/ﾌｧｲﾙ.zip", "", "h/日本/ﾌｧｲﾙ.zip", ""},
        {"http://h/a*b\"c:d,e;f|g/x.zip", "", "h/a_b_c_d_e_f_g/x.zip", ""},
    };
    for (const NamingCase& c : cases) {
        // Names the failing case, since all cases share one test body.
        SCOPED_TRACE(c.url + std::string(" / ") + c.contentType);
        CSavedFile file;
        // Starts true so the check below proves OpenForJob reported no resume rather than leaving
        // the flag alone.
        bool resume = true;
        ASSERT_EQ(Open(file, c.url, &resume), "");
        EXPECT_FALSE(resume);
        // Nothing is created before the answer head is accepted.
        EXPECT_FALSE(file.isOpen);
        // path is empty too, so no name on disk is bound to the job before BeginWrite.
        EXPECT_EQ(file.path, "");
        file.BeginWrite();
        EXPECT_TRUE(file.isOpen);
        // WriteChunk returns the count of bytes it added: all 4 here, since there is no resumed
        // overlap.
        EXPECT_EQ(file.WriteChunk("data", 4), 4u);
        file.CloseIfOpen();
        EXPECT_FALSE(file.isOpen);
        std::string status = "終了";
        // The extension is chosen after the body is written and closed, from the Content-Type;
        // when a name is generated the status also gets the file-name note.
        file.ApplyTypeExtension(status, c.contentType);
        EXPECT_TRUE(MatchesHex(Relative(file.path), c.savedAs)) << file.path;
        // URL names leave the status at "終了"; generated names append the note, e.g.
        // "終了*(ﾌｧｲﾙ名:KRN1A.htm)".
        EXPECT_TRUE(MatchesHex(status, std::string("終了") + c.statusNote)) << status;
        EXPECT_EQ(ReadFile(file.path), "data");
        // A non-empty note marks a generated name, and specialName must then equal the final file
        // name, including an extension added by the rename.
        if (*c.statusNote) {
            EXPECT_EQ(fs::path(file.path).filename().string(), file.specialName);
        } else {
            EXPECT_EQ(file.specialName, "");
        }
    }
    ExpectContained();
}

// Only a generated name below the storage folder gives way to the server's, which keeps its
// own type: no extension is added to it.
TEST_F(SavedFileTest, ServerNamesReplaceOnlyGeneratedNames) {
    struct Case {
        const char* url;
        bool htmlFetch;
        bool takes;
        const char* savedAs;  // below store/ or temp/, see MatchesHex
        const char* statusNote;
    };
    const Case cases[] = {
        {"http://h/q.cgi?a", false, true, "h/x.jpg", "*(ﾌｧｲﾙ名:x.jpg)"},
        {"http://h/dir/", false, true, "h/dir/x.jpg", "*(ﾌｧｲﾙ名:x.jpg)"},
        {"http://h/a.zip", false, false, "h/a.zip", ""},
        {"http://h/page.htm", true, false, "KRNHEX.htm", "*(ﾌｧｲﾙ名:KRNHEX.htm)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CSavedFile file;
        ASSERT_EQ(Open(file, c.url, nullptr, c.htmlFetch), "");
        EXPECT_EQ(file.TakesServerName(), c.takes);
        // The server offers "../sub/x.jpg"; where it is taken only x.jpg is used, and it lands in
        // the URL's own folder, never in sub/ or a parent.
        file.BeginWrite(-1, "../sub/x.jpg");
        file.CloseIfOpen();
        std::string status = "終了";
        // text/html would add .htm to a generated name, but savedAs shows the server name x.jpg
        // stays as it is.
        file.ApplyTypeExtension(status, "text/html");
        // HTML fetch pages are written to the temporary folder, so the prefix check switches
        // folders.
        const std::string& folder = c.htmlFetch ? temp : store;
        ASSERT_EQ(file.path.rfind(folder + "/", 0), 0u) << file.path;
        EXPECT_TRUE(MatchesHex(file.path.substr(folder.size() + 1), c.savedAs)) << file.path;
        EXPECT_TRUE(MatchesHex(status, std::string("終了") + c.statusNote)) << status;
        // Removed so the next case starts clean and ExpectContained sees only the four folders.
        file.RemoveFile();
    }
    ExpectContained();
}

// No URL can place a folder or file outside the storage folder; escapes stay literal.
TEST_F(SavedFileTest, UrlsNeverLeaveTheStorageFolder) {
    // Dot segments become underscores ("." to "_", ".." to "__") and control bytes become "_".
    // "%2e" escapes, "..." and backslashes stay literal, so none of them names a parent.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"http://h/../../outside/x.zip", "h/__/__/outside/x.zip"},
        {"http://h/./a/x.zip", "h/_/a/x.zip"},
        {"http://../x.zip", "__/x.zip"},
        {"http://./x.zip", "_/x.zip"},
        {"http://h/a/..", "h/a/__"},
        {"http://h/a/.", "h/a/_"},
        {"http://h/%2e%2e/%2E%2E/x.zip", "h/%2e%2e/%2E%2E/x.zip"},
        {"http://h/a\x01\x1f\x7f/x\ty.zip", "h/a___/x_y.zip"},
        {"http://h/...\\..\\x.zip", "h/...\\..\\x.zip"},
        // The host ends at the query; what the query holds is no path ("*": a made-up name).
        {"http://h?/../../x.zip", "h/KRN*"},
    };
    for (const auto& [url, savedAs] : cases) {
        SCOPED_TRACE(url);
        CSavedFile file;
        ASSERT_EQ(Open(file, url), "");
        file.BeginWrite();
        file.CloseIfOpen();
        std::string_view expected = savedAs;
        // A trailing '*' marks a name with counter digits, so only the part before it is compared.
        if (expected.back() == '*') {
            expected.remove_suffix(1);
            EXPECT_EQ(Relative(file.path).substr(0, expected.size()), expected);
        } else {
            EXPECT_EQ(Relative(file.path), expected);
        }
        // Each case must have produced a real regular file at that path, not only a computed name.
        EXPECT_TRUE(fs::is_regular_file(file.path));
    }
    ExpectContained();
}

TEST_F(SavedFileTest, PagesOfAnHtmlFetchGoToTheTemporaryFolder) {
    CSavedFile file;
    ASSERT_EQ(Open(file, "http://h/a/page.html", nullptr, true), "");
    EXPECT_TRUE(fs::is_empty(temp));
    file.BeginWrite();
    // The parent is temp/ itself, so no h/a/ levels are made for an HTML fetch.
    EXPECT_EQ(fs::path(file.path).parent_path(), fs::path(temp));
    EXPECT_TRUE(MatchesHex(file.specialName, "KRNHEX.htm")) << file.specialName;
    file.CloseIfOpen();
    file.RemoveFile();
    EXPECT_EQ(file.path, "");
    // RemoveFile took the page away, and the fetch left nothing in store/ either.
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_TRUE(fs::is_empty(store));
}

// A partial file is continued from 4096 bytes on, after its last 4096 bytes came again; a
// shorter one is downloaded again and replaced when that is complete.
TEST_F(SavedFileTest, ResumesPartialFilesFrom4096Bytes) {
    struct Case {
        size_t size;
        bool resume;
    };
    // The threshold is 4096: 0, 3000 and 4095 start over, while 4096 and 5000 continue.
    for (Case c : {Case{0, false}, Case{3000, false}, Case{4095, false}, Case{4096, true},
                   Case{5000, true}}) {
        SCOPED_TRACE(c.size);
        fs::create_directories(store + "/h");
        WriteFile(store + "/h/f.bin", std::string(c.size, 'a'));
        CSavedFile file;
        // Set to the opposite of the expected value, so the assertion proves it was written.
        bool resume = !c.resume;
        ASSERT_EQ(Open(file, "http://h/f.bin", &resume), "");
        EXPECT_EQ(resume, c.resume);
        EXPECT_EQ(file.existingSize, c.resume ? static_cast<int64_t>(c.size) : 0);
        // The range starts 4096 bytes back so the server resends the tail: 5000 gives 904, and
        // 4096 gives 0.
        EXPECT_EQ(file.RangeStart(), c.resume ? static_cast<int64_t>(c.size) - 4096 : 0);
        file.BeginWrite();
        // The resent tail counts as nothing new, so WriteChunk returns 0 for it; without a resume
        // the overlap is empty.
        const std::string overlap(c.resume ? 4096 : 0, 'a');
        EXPECT_EQ(file.WriteChunk(overlap.data(), overlap.size()), 0u);
        EXPECT_EQ(file.WriteChunk("zz", 2), 2u);
        file.CloseIfOpen();
        // Before Settle a fresh download has not touched the old partial file, which still holds
        // only 'a's, while a resumed one already ends in zz.
        EXPECT_EQ(ReadFile(store + "/h/f.bin"), std::string(c.size, 'a') + (c.resume ? "zz" : ""));
        // Settle(true) puts the finished download in place, so a fresh "zz" now replaces the old
        // partial file at the same path.
        EXPECT_TRUE(file.Settle(true));
        std::string expected = c.resume ? std::string(c.size, 'a') + "zz" : "zz";
        EXPECT_EQ(ReadFile(store + "/h/f.bin"), expected);
        EXPECT_EQ(file.path, store + "/h/f.bin");

        // CoversLength holds only for the exact length of a resumed file. It is false for 0, for a
        // negative length, for one byte more, and after a fresh start.
        EXPECT_FALSE(file.CoversLength(0));
        EXPECT_FALSE(file.CoversLength(-1));
        EXPECT_EQ(file.CoversLength(static_cast<int64_t>(c.size)), c.resume);
        EXPECT_FALSE(file.CoversLength(static_cast<int64_t>(c.size) + 1));
    }
}

TEST_F(SavedFileTest, PartialFilesBeyond4GiBKeepTheirLength) {
    // 5 GiB is 5368709120 bytes, above the 32-bit range, so existingSize, RangeStart and
    // CoversLength must carry 64-bit values.
    const int64_t size = int64_t{5} << 30;
    fs::create_directories(store + "/h");
    fs::path big = store + "/h/big.iso";
    WriteFile(big, "");
    std::error_code ec;
    // resize_file extends the empty file without writing data; a file system that refuses this
    // skips the test instead of failing it.
    fs::resize_file(big, static_cast<uintmax_t>(size), ec);  // sparse
    if (ec) {
        GTEST_SKIP() << "no 5 GiB sparse file here: " << ec.message();
    }
    CSavedFile file;
    bool resume = false;
    ASSERT_EQ(Open(file, "http://h/big.iso", &resume), "");
    EXPECT_TRUE(resume);
    EXPECT_EQ(file.existingSize, size);
    EXPECT_TRUE(file.CoversLength(size));
    EXPECT_FALSE(file.CoversLength(size + 1));
    // 5368709120 - 4096 = 5368705024.
    EXPECT_EQ(file.RangeStart(), size - 4096);
    file.BeginWrite();
    const std::string overlap(4096, '\0');  // the end of a sparse file
    EXPECT_EQ(file.WriteChunk(overlap.data(), overlap.size()), 0u);
    file.WriteChunk("tail", 4);
    file.CloseIfOpen();
    // Only the 4 new bytes were added after the full 5 GiB.
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(big)), size + 4);
}

// Entries that are not plain writable files are never emptied, continued, removed or followed.
TEST_F(SavedFileTest, LeavesUnusableEntriesUntouched) {
    // 5000 bytes is above the 4096 resume threshold, so the large entries would otherwise qualify
    // for continuing.
    const std::string content(5000, 'k');
    WriteFile(outside + "/target.zip", content);
    fs::create_directories(store + "/h");

    // A resumable-size and a 1-byte read-only file are both covered, so neither the resume path
    // nor the start-over path may touch them.
    WriteFile(store + "/h/readonly.zip", content);
    ::chmod((store + "/h/readonly.zip").c_str(), 0444);
    WriteFile(store + "/h/small-ro.zip", "x");
    ::chmod((store + "/h/small-ro.zip").c_str(), 0444);
    fs::create_symlink(outside + "/target.zip", store + "/h/link.zip");
    fs::create_symlink(outside + "/missing.zip", store + "/h/dangling.zip");
    fs::create_directory(store + "/h/folder.zip");
    // mkfifo adds a named pipe, the last kind of entry that is not a regular file.
    ASSERT_EQ(::mkfifo((store + "/h/fifo.zip").c_str(), 0644), 0);

    for (const char* name :
         {"readonly.zip", "small-ro.zip", "link.zip", "dangling.zip", "folder.zip", "fifo.zip"}) {
        SCOPED_TRACE(name);
        CSavedFile file;
        // Each unusable entry already fails at OpenForJob with the error text, leaving path empty
        // and existingSize 0.
        EXPECT_EQ(Open(file, std::string("http://h/") + name), "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
        EXPECT_EQ(file.path, "");
        EXPECT_FALSE(file.isOpen);
        EXPECT_EQ(file.existingSize, 0);
        file.RemoveFile();  // must not touch the entry this attempt did not open
        std::string status = "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ";
        // With no file of its own, ApplyTypeExtension leaves the status text unchanged.
        file.ApplyTypeExtension(status, "text/html");
        EXPECT_EQ(status, "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
    }
    EXPECT_EQ(ReadFile(store + "/h/readonly.zip"), content);
    EXPECT_EQ(ReadFile(store + "/h/small-ro.zip"), "x");
    EXPECT_TRUE(fs::is_symlink(store + "/h/link.zip"));
    EXPECT_TRUE(fs::is_symlink(store + "/h/dangling.zip"));
    EXPECT_TRUE(fs::is_directory(store + "/h/folder.zip"));
    EXPECT_TRUE(fs::is_fifo(store + "/h/fifo.zip"));
    EXPECT_EQ(ReadFile(outside + "/target.zip"), content);
    // target.zip was put in outside/ by this test, so it is the one name allowed there.
    ExpectContained({"target.zip"});
}

// A folder level that is a link or a file is not entered: the file goes into the storage folder.
TEST_F(SavedFileTest, BlockedFolderLevelFallsBackToTheStorageFolder) {
    // h is a link to outside/ and g/a is a regular file, so neither can serve as a folder level.
    fs::create_directory_symlink(outside, store + "/h");
    fs::create_directories(store + "/g");
    WriteFile(store + "/g/a", "file, not folder");
    for (const char* url : {"http://h/x/y.zip", "http://g/a/b/y.zip"}) {
        SCOPED_TRACE(url);
        CSavedFile file;
        ASSERT_EQ(Open(file, url), "");
        file.BeginWrite();
        file.CloseIfOpen();
        // Both URLs fall back to the bare file name directly in store/.
        EXPECT_EQ(file.path, store + "/y.zip");
        file.RemoveFile();
    }
    EXPECT_EQ(ReadFile(store + "/g/a"), "file, not folder");

    // There a file of that name belongs to something else: never continued, never replaced.
    for (size_t size : {size_t{10}, size_t{5000}}) {
        SCOPED_TRACE(size);
        // Sizes below and above 4096, so neither start-over nor resume may take the existing y.zip
        // at the fallback place.
        WriteFile(store + "/y.zip", std::string(size, 'o'));
        CSavedFile file;
        EXPECT_EQ(Open(file, "http://h/x/y.zip"), "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
        EXPECT_EQ(file.path, "");
        file.RemoveFile();
        EXPECT_EQ(ReadFile(store + "/y.zip"), std::string(size, 'o'));
    }
    ExpectContained();
}

TEST_F(SavedFileTest, MissingStorageFolderIsAnOpenErrorAndIsNotCreated) {
    CSavedFile file;
    std::string missing = root + "/nowhere";
    try {
        // The missing storage folder is passed straight to OpenForJob, which must fail with
        // FileOpenError without making the folder.
        file.OpenForJob(CUrlParts::Split("http://h/x.zip"), false, missing, temp);
        ADD_FAILURE() << "opened";
    } catch (const TransferError& e) {
        EXPECT_EQ(e.outcome(), TransferOutcome::FileOpenError);
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(file.path, "");
}

// The new file is created exclusively when the answer head is accepted: a file that took its
// name after the name was chosen is never emptied. A generated name moves on to a free one; a
// URL's own name is an open error.
TEST_F(SavedFileTest, FileThatTookTheNameMeanwhileIsNeverEmptied) {
    struct Case {
        const char* url;
        bool generated;
    };
    for (const Case& c : {Case{"http://h/", true}, Case{"http://h/x.zip", false}}) {
        SCOPED_TRACE(c.url);
        fs::create_directories(store + "/h");
        CSavedFile file;
        ASSERT_EQ(Open(file, c.url), "");
        // The name picked at Open: specialName for a generated name, the URL's last part
        // otherwise.
        const std::string chosen = c.generated ? file.specialName : "x.zip";
        ASSERT_FALSE(chosen.empty());
        const std::string taken = store + "/h/" + chosen;
        ASSERT_FALSE(fs::exists(taken));
        // Another writer takes the name between Open and BeginWrite.
        WriteFile(taken, "keep");
        if (c.generated) {
            file.BeginWrite();
            // The generated name moves on to a free one in the same folder, and the file is made
            // there.
            EXPECT_NE(file.specialName, chosen);
            EXPECT_EQ(file.path, store + "/h/" + file.specialName);
            file.WriteChunk("new", 3);
            file.CloseIfOpen();
            EXPECT_EQ(ReadFile(file.path), "new");
        } else {
            try {
                // A URL's own name cannot move, so BeginWrite throws FileOpenError and path stays
                // empty.
                file.BeginWrite();
                ADD_FAILURE() << "created";
            } catch (const TransferError& e) {
                EXPECT_EQ(e.outcome(), TransferOutcome::FileOpenError);
            }
            EXPECT_EQ(file.path, "");
        }
        // RemoveFile may only remove the job's own new file, never the one holding "keep".
        file.RemoveFile();
        EXPECT_EQ(ReadFile(taken), "keep");
        // Clears h/ so the next case starts without the taken file.
        fs::remove_all(store + "/h");
    }
}

TEST_F(SavedFileTest, RenameForTheExtensionNeverReplacesAFile) {
    CSavedFile file;
    ASSERT_EQ(Open(file, "http://h/q.cgi?x"), "");
    file.BeginWrite();
    file.WriteChunk("new", 3);
    file.CloseIfOpen();
    std::string before = file.path;
    // A file already holds the name the .gif extension would give.
    WriteFile(before + ".gif", "older file");
    std::string status = "終了";
    file.ApplyTypeExtension(status, "image/gif");
    EXPECT_EQ(file.path, before);
    // The rename is skipped, but the status note still names the file, without the extension.
    EXPECT_EQ(status, "終了*(ﾌｧｲﾙ名:" + file.specialName + ")");
    EXPECT_EQ(ReadFile(before), "new");
    EXPECT_EQ(ReadFile(before + ".gif"), "older file");
}

TEST_F(SavedFileTest, RemoveFileDeletesOnlyItsOwnFile) {
    CSavedFile file;
    ASSERT_EQ(Open(file, "http://h/x.zip"), "");
    file.BeginWrite();
    std::string path = file.path;
    EXPECT_TRUE(fs::exists(path));
    // RemoveFile empties path and clears isOpen, so the second call has nothing to act on; the
    // host folder h/ is kept.
    file.RemoveFile();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(file.path, "");
    EXPECT_FALSE(file.isOpen);
    file.RemoveFile();  // nothing left to remove
    EXPECT_TRUE(fs::is_directory(store + "/h"));
}

TEST_F(SavedFileTest, WriteFailuresAreDiskWriteErrors) {
    CSavedFile file;
    auto writeError = [&](const char* bytes, size_t count) {
        try {
            file.WriteChunk(bytes, count);
            return std::string();
        } catch (const TransferError& e) {
            return testing::ThrownText(e);
        }
    };
    // WriteChunk throws the disk-write error text before any open, before BeginWrite, and when the
    // write itself fails.
    EXPECT_EQ(writeError("x", 1), "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ");  // nothing open

    ASSERT_EQ(Open(file, "http://h/x.zip"), "");
    EXPECT_EQ(writeError("x", 1), "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ");  // no answer head yet
    file.BeginWrite();
    // A file-size limit makes the write fail the way a full disk does.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default; ignoring it makes
    // the write fail with an error instead.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // A soft limit of 8192 bytes, half the 16384-byte chunk, so the write cannot complete.
    small.rlim_cur = 8192;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string chunk(16384, 'x');
    // The result is kept before the limit and handler are restored, so the assertion and later
    // tests run without the limit.
    std::string result = writeError(chunk.data(), chunk.size());
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ");
}

TEST_F(SavedFileTest, NoFileForAUrlThatDoesNotSplit) {
    CSavedFile file;
    // An ftp URL yields the open-error text, and store/ stays empty.
    EXPECT_EQ(Open(file, "ftp://h/x.zip"), "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
    EXPECT_TRUE(fs::is_empty(store));
}

// TypeExtension matches the whole Content-Type, ignoring case. A parameter such as charset, an
// unlisted type or a near miss like text/htm gives no extension, while "image/" alone maps to
// .jpg.
TEST(TypeExtensionTest, WholeValueAnyCase) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"image/jpeg", ".jpg"}, {"IMAGE/JPEG", ".jpg"},
        {"image/", ".jpg"},     {"image/gif", ".gif"},
        {"text/html", ".htm"},  {"TEXT/HTML", ".htm"},
        {"text/plain", ".txt"}, {"text/html; charset=EUC-JP", ""},
        {"image/png", ""},      {"", ""},
        {"text/htm", ""},
    };
    for (const auto& [type, extension] : cases) {
        EXPECT_EQ(TypeExtension(type), extension) << type;
    }
}

}  // namespace
}  // namespace kuren
