/*
 * Tests of the decisions taken when a run ends, and of the sweep that removes empty folders.
 * FinishRun is checked for each completion action, with and without exit-when-done.
 * RemoveEmptyFolders is run over a built tree of host-like folders, plain files, hidden entries
 * and symlinks.
 */
#include "app/completion_actions.h"

#include <fstream>

#include <gtest/gtest.h>

#include "app/empty_folder_sweeper.h"
#include "app_test_util.h"

namespace kuren {
namespace {

TEST(CompletionTest, FinishRunTextsAndDecisions) {
    using enum CompletionAction;
    // An empty report means FinishRun returns no text. Nothing gives no text only with
    // exitWhenDone, HangUpAndShutDown gives none either way, and HangUp gives its own text either
    // way.
    struct Case {
        CompletionAction action;
        bool exitWhenDone;
        std::optional<std::string> report;
    } cases[] = {
        {Nothing, false, kRunCompletedText},      {Nothing, true, std::nullopt},
        {HangUp, false, kRunCompletedHungUpText}, {HangUp, true, kRunCompletedHungUpText},
        {HangUpAndShutDown, false, std::nullopt}, {HangUpAndShutDown, true, std::nullopt},
    };
    for (const auto& c : cases) {
        CSessionState session;
        session.completionAction = c.action;
        session.exitWhenDone = c.exitWhenDone;
        EXPECT_EQ(FinishRun(session), c.report)
            << static_cast<int>(c.action) << "/" << c.exitWhenDone;
    }
    // The test expects HangUpAll to report false here.
    EXPECT_FALSE(HangUpAll());
}

TEST(EmptyFolderSweeperTest, RemovesOnlyEmptyHostFoldersAndNeverLeavesTheRoot) {
    namespace fs = std::filesystem;
    test::TempFolder root;
    test::TempFolder outside;
    auto dirs = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            fs::create_directories(root / n);
        }
    };
    dirs({"www.example.com/a/b/c", "www.example.com/d", "nodot/empty", "emptynodot", ".hidden.d/x",
          "files.jp/keep/deep", "files.jp/gone/deep", "dotfile.org/sub", "hiddendir.net/.git",
          "link.org"});
    std::ofstream(root / "files.jp/keep/deep/pic.jpg") << "x";
    std::ofstream(root / "dotfile.org/sub/.marker") << "";
    std::ofstream(root / "top.file.txt") << "";
    fs::create_directories(outside / "empty.dir/inner");
    // One symlink sits inside a host folder and another is itself named like a host. Neither may
    // be followed or removed, so the empty folders outside must survive.
    fs::create_directory_symlink(outside.path(), root / "link.org/out");
    fs::create_directory_symlink(outside / "empty.dir", root / "linked.example.com");

    EXPECT_EQ(RemoveEmptyFolders(root.path()), 7);

    for (const char* gone : {"www.example.com", "files.jp/gone"}) {
        EXPECT_FALSE(fs::exists(root / gone)) << gone;
    }
    for (const char* kept :
         {"nodot/empty", "emptynodot", ".hidden.d/x", "files.jp/keep/deep/pic.jpg",
          "dotfile.org/sub/.marker", "hiddendir.net/.git", "link.org/out", "top.file.txt"}) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(root / kept))) << kept;
    }
    EXPECT_TRUE(fs::is_symlink(root / "linked.example.com"));
    EXPECT_TRUE(fs::is_directory(outside / "empty.dir/inner"));

    // A missing root removes nothing and returns zero.
    EXPECT_EQ(RemoveEmptyFolders(root / "missing"), 0);
}

}  // namespace
}  // namespace kuren
