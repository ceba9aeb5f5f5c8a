/*
 * Checks the storage-path helpers used for saved files. They turn a URL into sanitised folder
 * steps and a safe file name, form generated names from a shared counter, and open or make folder
 * levels below a base with a fallback to that base. They also probe the storage folder and move
 * finished files to the move folder. The Shift-JIS cases pin down that a lead byte carries its
 * trail byte past the replacement of reserved characters. Disk tests use SavedFilesTest's fresh
 * tree and end with ExpectContained, so nothing may escape to outside/ or beside the four folders.
 */
#include "engine/files/storage_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "engine/files/name_counter.h"
#include "saved_test_folder.h"
#include "settings/app_settings.h"

namespace kuren {
namespace {

namespace fs = std::filesystem;

// Only the host and directory levels make up the steps; the last part is the file and is dropped.
// The port colon, reserved characters and control bytes become "_", dot segments become
// underscores, and the query is cut off.
TEST(FolderStepsTest, HostAndDirectoriesSanitised) {
    // Example: in \x81\x81\x81| the first \x81 takes the second as its trail, and the third is a
    // new lead that takes | along, so | stays. With two \x81 the | has no lead left and becomes _.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"http://h/a/b/c.zip", "h/a/b"},
        {"http://h:8080//x/y.gif", "h_8080/_x"},
        {"http://h///x/y", "h/__x"},
        {"http://h/dir/", "h/dir"},
        {"http://h/", "h"},
        {"http://h", "h"},
        {"http://h/cgi/list.cgi?page=2", "h/cgi"},
        {"http://h/cgi/x?a=/b/c", "h/cgi"},
        {"http://h/a*b\"c:d,e;f|g/x", "h/a_b_c_d_e_f_g"},
        {"http://user:pw@h/x", "user_pw@h"},
        {"http://h/日本語/ｶﾀｶﾅ/x", "h/日本語/ｶﾀｶﾅ"},
        {"http://../x", "__"},
        {"http://h/../../etc/x", "h/__/__/etc"},
        {"http://h/./.../x", "h/_/..."},
        {"http://h/%2e%2e/x", "h/%2e%2e"},
        {"http://h/a\rb\n/x", "h/a_b_"},
        {"http://h?x/a/b", "h"},
        // Raw Shift-JIS: 0x83 0x7C is one character whose second byte is the code of "|".
        {"http://h/\x83\x7C|/x", "h/\x83\x7C_"},
        {"http://h/a\x81/../x", "h/a\x81/__"},
        // Lead bytes are 0x81-0x9F and 0xE0-0xFC; only they take the next byte along.
        {"http://h/\x80|/x", "h/\x80_"},
        {"http://h/\x81|/x", "h/\x81|"},
        {"http://h/\x9F|/x", "h/\x9F|"},
        {"http://h/\xA0|/x", "h/\xA0_"},
        {"http://h/\xDF|/x", "h/\xDF_"},
        {"http://h/\xE0|/x", "h/\xE0|"},
        {"http://h/\xFC|/x", "h/\xFC|"},
        {"http://h/\xFD|/x", "h/\xFD_"},
        // Trail bytes are 0x40-0xFC but 0x7F: a "/", ":" or control byte after a lead stays itself.
        {"http://h/\x81/x/y", "h/\x81/x"},
        {"http://h/\x81//x/y", "h/\x81/_x"},
        {"http://h/\x81:/x", "h/\x81_"},
        {"http://h/\x81\x7F/x", "h/\x81_"},
        {"http://h/\x81\x40:/x", "h/\x81\x40_"},
        {"http://h/\x81\xFC|/x", "h/\x81\xFC_"},
        {"http://h/\x81\xFD|/x", "h/\x81\xFD_"},
        // A lead byte as the trail of the one before starts no character of its own.
        {"http://h/\x81\x81|/x", "h/\x81\x81_"},
        {"http://h/\x81\x81\x81|/x", "h/\x81\x81\x81|"},
        {"http://h/x\x81", "h"},
    };
    for (const auto& [url, steps] : cases) {
        EXPECT_EQ(FolderStepsFor(CUrlParts::Split(url)), steps) << url;
    }
}

// SafeFileName replaces only "." and ".." (with "_" and "__") and control characters. Unlike
// folder steps it keeps ':' and '|', and other leading dots stay.
TEST(FolderStepsTest, SafeFileNames) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"c.zip", "c.zip"},         {".", "_"},      {"..", "__"},       {"...", "..."},
        {".htaccess", ".htaccess"}, {"a\nb", "a_b"}, {"a:b|c", "a:b|c"},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(SafeFileName(name), safe) << name;
    }
}

TEST(NameCounterTest, GeneratedNamesAreUpperCaseHexWithoutPadding) {
    // The expected names fit the first value less 1024, then the second value, then the count,
    // each in upper-case hex without padding. For example 1025, 999, 26 give 1, 3E7, 1A; 1024, 0,
    // 1 give 0, 0, 1.
    EXPECT_EQ(GeneratedPageName({1025, 999}, 26), "KRN13E71A.htm");
    EXPECT_EQ(GeneratedPageName({1024, 0}, 1), "KRN001.htm");
    EXPECT_EQ(GeneratedQueryName("list.cgi", {2047, 10}, 255), "list.cgi_PARAM3FFAFF");
}

// 5 threads × 2000 calls must give 10000 distinct numbers; each thread fills its own vector, so
// only NextNameNumber is shared.
TEST(NameCounterTest, CountsAtomicallyAcrossWorkers) {
    constexpr int kThreads = 5;
    constexpr int kEach = 2000;
    std::vector<std::vector<uint32_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < kEach; ++i) {
                seen[t].push_back(NextNameNumber());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<uint32_t> all;
    for (const auto& values : seen) {
        all.insert(values.begin(), values.end());
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

class StoragePathTest : public testing::SavedFilesTest {};

TEST_F(StoragePathTest, CreatesLevelsAndAcceptsExistingOnes) {
    // The first round makes h_8080/_x/y and the second opens the same levels again; both report
    // the full path and no fallback.
    for (int round = 0; round < 2; ++round) {
        std::string reached;
        bool fellBack = true;
        int fd = OpenFolderLevels(store, "h_8080/_x/y", &reached, &fellBack);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_EQ(reached, store + "/h_8080/_x/y");
        EXPECT_TRUE(fs::is_directory(reached));
        EXPECT_FALSE(fellBack);
    }
    std::string reached;
    bool fellBack = false;
    // A 300-byte level is longer than a name may be on common file systems, so the walk falls back
    // to the base and sets fellBack.
    int fd = OpenFolderLevels(store, "h_8080/" + std::string(300, 'a') + "/b", &reached, &fellBack);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(reached, store);
    EXPECT_TRUE(fellBack);
    // A missing or empty base gives -1 and is never created; the fellBack pointer may be left out.
    EXPECT_EQ(OpenFolderLevels(root + "/missing", "a", &reached), -1);
    EXPECT_EQ(OpenFolderLevels("", "a", &reached), -1);
    EXPECT_FALSE(fs::exists(root + "/missing"));
    ExpectContained();
}

// Opening without making stops above the first missing level and names the rest; a level that
// could never be made (a link, a file, a name too long) falls back as making would.
TEST_F(StoragePathTest, OpeningOnlyMakesNothing) {
    fs::create_directories(store + "/h/x");
    WriteFile(store + "/h/file", "f");
    fs::create_directory_symlink(outside, store + "/h/link");
    struct Case {
        std::string steps, reached, pending;
        bool fellBack;
    } cases[] = {
        {"h/x", store + "/h/x", "", false},
        {"h/x/y/z", store + "/h/x", "y/z", false},
        {"n/m", store, "n/m", false},
        {"h/file/y", store, "", true},
        {"h/link/y", store, "", true},
        {"h/" + std::string(300, 'a') + "/y", store, "", true},
        {"n/" + std::string(300, 'a'), store, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // OpenOnly returns a descriptor at the deepest existing level, its path and the missing
        // rest as pending. A blocked or overlong level falls back to the base with nothing
        // pending, even when, as for n/, the levels before it don't exist yet.
        FolderLevels levels = OpenFolderLevels(store, c.steps, LevelMaking::OpenOnly);
        ASSERT_GE(levels.fd, 0);
        ::close(levels.fd);
        EXPECT_EQ(levels.path, c.reached);
        EXPECT_EQ(levels.pending, c.pending);
        EXPECT_EQ(levels.fellBack, c.fellBack);
    }
    EXPECT_FALSE(fs::exists(store + "/n"));
    EXPECT_FALSE(fs::exists(store + "/h/x/y"));

    // The rest is made later from the level reached.
    FolderLevels levels = OpenFolderLevels(store, "h/x/y/z", LevelMaking::OpenOnly);
    // WalkFolderLevels continues from that level's descriptor and path, making y/z below h/x; both
    // descriptors are closed afterwards.
    FolderLevels made = WalkFolderLevels(levels.fd, levels.path, levels.pending, LevelMaking::Make);
    EXPECT_EQ(made.path, store + "/h/x/y/z");
    EXPECT_FALSE(made.fellBack);
    EXPECT_TRUE(fs::is_directory(store + "/h/x/y/z"));
    ::close(made.fd);
    ::close(levels.fd);
    ExpectContained();
}

TEST_F(StoragePathTest, CheckStorageFolder) {
    // With a folder set, the probe writes in it and removes its probe file; the folder comes back
    // unchanged and not marked as chosen.
    StorageFolderCheck check = CheckStorageFolder(store, root);
    EXPECT_EQ(check.message, "");
    EXPECT_EQ(check.folder, store);
    EXPECT_FALSE(check.chosen);
    EXPECT_EQ(check.notice, "");
    EXPECT_TRUE(fs::is_empty(store));  // the probe file is gone

    // No storage folder: the working folder is chosen and probed.
    check = CheckStorageFolder("", temp);
    EXPECT_EQ(check.message, "");
    // An empty setting picks the second argument, marks it chosen and adds a notice naming it.
    EXPECT_EQ(check.folder, temp);
    EXPECT_TRUE(check.chosen);
    EXPECT_EQ(check.notice, "ﾀﾞｳﾝﾛｰﾄﾞされたファイルは " + temp +
                                " に格納されます。\r\n次回から変更したい場合はﾒﾆｭｰ「設定」→「動作環"
                                "境」で行ってください。");

    const std::string failure =
        "格納フォルダへのファイル書きこみに失敗しました。\r\n格納フォルダの設定を確認してください"
        "。";
    // A missing folder fails with the failure message and is not created; an empty setting with an
    // empty fallback is still chosen and fails.
    check = CheckStorageFolder(root + "/missing", root);
    EXPECT_EQ(check.message, failure);
    EXPECT_FALSE(fs::exists(root + "/missing"));
    EXPECT_EQ(check.notice, "");
    check = CheckStorageFolder("", "");
    EXPECT_TRUE(check.chosen);
    EXPECT_EQ(check.message, failure);
    // Root ignores the 0555 mode, so the read-only case is checked only for other users.
    if (::geteuid() != 0) {
        ::chmod(store.c_str(), 0555);
        EXPECT_EQ(CheckStorageFolder(store, root).message, failure);
    }
    ExpectContained();
}

// One move scenario: flags is the envFlags value, moveFolder and movedAs are relative names.
struct MoveCase {
    const char* name;
    uint32_t flags;
    const char* moveFolder;  // below the test root; "" for none
    const char* movedAs;     // below move/; "" when the move must fail
};

TEST_F(StoragePathTest, MovesFinishedFiles) {
    // With EnvPrefixParentDir the parent folder name goes before the file name, b plus c.zip
    // giving bc.zip. Nothing moves without EnvMoveFiles, or with an empty or missing move folder.
    const std::vector<MoveCase> cases = {
        {"plain", EnvMoveFiles, "move", "c.zip"},
        {"prefix", EnvMoveFiles | EnvPrefixParentDir, "move", "bc.zip"},
        {"switched off", EnvPrefixParentDir, "move", ""},
        {"empty move folder", EnvMoveFiles, "", ""},
        {"missing move folder", EnvMoveFiles, "nowhere", ""},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(store + "/h/a/b");
        std::string saved = store + "/h/a/b/c.zip";
        WriteFile(saved, c.name);
        CAppSettings settings;
        settings.envFlags = c.flags;
        settings.moveFolder = *c.moveFolder ? root + "/" + c.moveFolder : "";
        std::string movedTo;
        bool moved = MoveFinishedFile(settings, saved, &movedTo);
        EXPECT_EQ(moved, *c.movedAs != 0);
        if (moved) {
            EXPECT_EQ(movedTo, move + "/" + c.movedAs);
            EXPECT_EQ(ReadFile(movedTo), c.name);
            EXPECT_FALSE(fs::exists(saved));
            fs::remove(movedTo);
        } else {
            EXPECT_EQ(ReadFile(saved), c.name);
        }
        // move/ must be empty after each case: a moved file was removed above, and a failed move
        // left nothing behind.
        EXPECT_TRUE(fs::is_empty(move));
        fs::remove(saved);
    }
    EXPECT_FALSE(fs::exists(root + "/nowhere"));
    ExpectContained();
}

// The program's own files are never made by a move, whichever way the name is put together.
TEST_F(StoragePathTest, MoveNeverTakesTheNameOfAnOwnFile) {
    CAppSettings settings;
    settings.moveFolder = move;
    struct Case {
        const char* folder;
        const char* name;
        uint32_t flags;
    };
    // The prefixed cases build names from folder plus file: DLPR plus 1.tmp gives DLPR1.tmp, KUREN
    // plus .INI gives KUREN.INI. Each is refused, as is the lower-case kuren.ini.
    const Case cases[] = {
        {"h", "KURENURL.INI", EnvMoveFiles},
        {"h", "kuren.ini", EnvMoveFiles},
        {"h", "DLPR1.tmp", EnvMoveFiles},
        {"DLPR", "1.tmp", EnvMoveFiles | EnvPrefixParentDir},
        {"KUREN", ".INI", EnvMoveFiles | EnvPrefixParentDir},
        {"h", ".kuren-part-1-2", EnvMoveFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
        settings.envFlags = c.flags;
        fs::create_directories(store + "/" + c.folder);
        const std::string saved = store + "/" + c.folder + "/" + c.name;
        WriteFile(saved, "downloaded");
        EXPECT_FALSE(MoveFinishedFile(settings, saved));
        EXPECT_EQ(ReadFile(saved), "downloaded");
    }
    EXPECT_TRUE(fs::is_empty(move));
}

TEST_F(StoragePathTest, MoveNeverReplacesOrFollowsLinks) {
    CAppSettings settings;
    settings.envFlags = EnvMoveFiles;
    settings.moveFolder = move;
    fs::create_directories(store + "/h");

    WriteFile(store + "/h/c.zip", "new");
    WriteFile(move + "/c.zip", "older");
    // An existing c.zip in move/ blocks the move, and both files keep their content.
    EXPECT_FALSE(MoveFinishedFile(settings, store + "/h/c.zip"));
    EXPECT_EQ(ReadFile(store + "/h/c.zip"), "new");
    EXPECT_EQ(ReadFile(move + "/c.zip"), "older");

    // A link at the destination name is an existing entry too.
    fs::create_symlink(outside + "/t", move + "/d.zip");
    WriteFile(store + "/h/d.zip", "d");
    // The link at d.zip counts as taken, and its missing target in outside/ is not created through
    // it.
    EXPECT_FALSE(MoveFinishedFile(settings, store + "/h/d.zip"));
    EXPECT_FALSE(fs::exists(outside + "/t"));

    // A saved path that is a link is not a finished download.
    WriteFile(outside + "/secret", "s");
    fs::create_symlink(outside + "/secret", store + "/h/e.zip");
    // The saved path is a link to outside/secret; it is neither moved nor followed.
    EXPECT_FALSE(MoveFinishedFile(settings, store + "/h/e.zip"));
    EXPECT_TRUE(fs::is_symlink(store + "/h/e.zip"));
    EXPECT_EQ(ReadFile(outside + "/secret"), "s");
    ExpectContained({"secret"});
}

// Storage and move folder on different file systems: the file is copied, then removed.
TEST_F(StoragePathTest, MovesAcrossFileSystems) {
    struct stat a {
    }, b{};
    const char* other = "/dev/shm";
    // st_dev differs only when the two paths lie on different file systems; without a second
    // writable one the test is skipped.
    if (::stat(store.c_str(), &a) != 0 || ::stat(other, &b) != 0 || a.st_dev == b.st_dev ||
        ::access(other, W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system";
    }
    std::string pattern = std::string(other) + "/kuren-move-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    CAppSettings settings;
    settings.envFlags = EnvMoveFiles;
    settings.moveFolder = pattern;
    std::string saved = store + "/c.zip";
    WriteFile(saved, std::string(100000, 'c'));
    WriteFile(pattern + "/taken.zip", "older");
    WriteFile(store + "/taken.zip", "new");
    std::string movedTo;
    // Across file systems the move still ends with the full 100000 bytes at the destination and
    // the source gone.
    EXPECT_TRUE(MoveFinishedFile(settings, saved, &movedTo));
    EXPECT_EQ(movedTo, pattern + "/c.zip");
    EXPECT_EQ(ReadFile(movedTo), std::string(100000, 'c'));
    EXPECT_FALSE(fs::exists(saved));
    // Even across file systems an existing destination name blocks the move.
    EXPECT_FALSE(MoveFinishedFile(settings, store + "/taken.zip"));
    EXPECT_EQ(ReadFile(pattern + "/taken.zip"), "older");
    EXPECT_EQ(ReadFile(store + "/taken.zip"), "new");
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace kuren
