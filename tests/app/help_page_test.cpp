/*
 * The help page is looked up in a fixed order: the working folder, then share/kuren beside the
 * program's bin folder, then the help folder of the source tree. Only regular files count. When
 * English is asked for, a zedireva_en.htm in a folder is preferred to the plain zedireva.htm
 * there. The last test uses the built program's own source tree.
 */
#include "app/help_page.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace kuren {
namespace {

// The bin folder "prefix/bin" leads to "prefix/share/kuren", which shows that the installed folder
// is found through bin's parent.
TEST(HelpPageTest, WorkingFolderThenInstalledDataThenSourceTree) {
    test::TempFolder root;
    namespace fs = std::filesystem;
    const std::string work = root / "work";
    const std::string bin = root / "prefix/bin";
    const std::string share = root / "prefix/share/kuren";
    const std::string source = root / "source/resources/help";
    for (const std::string& folder : {work, bin, share, source}) {
        fs::create_directories(folder);
    }
    EXPECT_EQ(HelpPageFolders(work, bin, source), (std::vector<std::string>{work, share, source}));

    // With no page in any folder, the result is empty.
    EXPECT_EQ(FindHelpPage(work, bin, source), "");
    // Pages are added from the last folder to the first, and each new one must take over the
    // result.
    root.Write("source/resources/help/zedireva.htm", "source");
    EXPECT_EQ(FindHelpPage(work, bin, source), source + "/zedireva.htm");
    root.Write("prefix/share/kuren/zedireva.htm", "installed");
    EXPECT_EQ(FindHelpPage(work, bin, source), share + "/zedireva.htm");
    root.Write("work/zedireva.htm", "own");
    EXPECT_EQ(FindHelpPage(work, bin, source), work + "/zedireva.htm");
    // A folder of that name is no page.
    fs::remove(work + "/zedireva.htm");
    fs::create_directory(work + "/zedireva.htm");
    EXPECT_EQ(FindHelpPage(work, bin, source), share + "/zedireva.htm");
    // With an empty bin and source folder, only the working folder is searched, and there the name
    // belongs to a directory.
    EXPECT_EQ(FindHelpPage(work, "", ""), "");
}

TEST(HelpPageTest, EnglishOpensTheEnglishPageWhereThereIsOne) {
    test::TempFolder root;
    namespace fs = std::filesystem;
    const std::string work = root / "work";
    const std::string share = root / "prefix/share/kuren";
    fs::create_directories(work);
    fs::create_directories(share);
    root.Write("prefix/share/kuren/zedireva.htm", "ja");
    // With no English page present, asking for English falls back to the plain page.
    EXPECT_EQ(FindHelpPageFor(true, work, root / "prefix/bin", ""), share + "/zedireva.htm");
    root.Write("prefix/share/kuren/zedireva_en.htm", "en");
    EXPECT_EQ(FindHelpPageFor(true, work, root / "prefix/bin", ""), share + "/zedireva_en.htm");
    EXPECT_EQ(FindHelpPageFor(false, work, root / "prefix/bin", ""), share + "/zedireva.htm");
    // The user's own copy in the working folder comes first in its language.
    root.Write("work/zedireva.htm", "own");
    // The user's copy is the plain page, so English still picks the installed _en page. Japanese
    // takes the user's copy, which comes first.
    EXPECT_EQ(FindHelpPageFor(true, work, root / "prefix/bin", ""), share + "/zedireva_en.htm");
    EXPECT_EQ(FindHelpPageFor(false, work, root / "prefix/bin", ""), work + "/zedireva.htm");
    // Both pages ship in the source tree.
    EXPECT_EQ(FindHelpPageFor(true, root / "none", ""), BuiltHelpFolder() + "/zedireva_en.htm");
}

TEST(HelpPageTest, TheBuiltProgramFindsThePageOfItsSourceTree) {
    test::TempFolder empty;
    // The empty folder is passed as both the working folder and bin, so the page can only come
    // from the built source tree.
    const std::string page = FindHelpPage(empty.path(), empty.path());
    ASSERT_NE(page, "");
    EXPECT_EQ(std::filesystem::path(page).filename(), "zedireva.htm");
    EXPECT_EQ(page, BuiltHelpFolder() + "/zedireva.htm");
}

}  // namespace
}  // namespace kuren
