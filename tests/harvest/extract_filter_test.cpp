#include "harvest/extract_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuren {
namespace {

TEST(ExtractFilterTest, RebuildsTheCombinedList) {
    struct Case {
        uint32_t type;
        std::string other;
        std::string combined;
        bool usable;
    } cases[] = {
        {TypeLinks | TypeImageGroup, "", ".gif;.jpg;.jpeg;", true},
        {TypeLinks | TypeImageGroup | TypeArcGroup, "", ".gif;.jpg;.jpeg;.zip;.lzh;", true},
        {TypeLinks | TypeImageGroup | TypeHtmlGroup | TypeAvGroup | TypeArcGroup | TypeOtherGroup,
         "", ".gif;.jpg;.jpeg;.htm;.html;.wav;.mp3;.mpg;.mpeg;.zip;.lzh;;", true},
        {TypeLinks, "", "", false},
        {TypeLinks | TypeAnyExtension, "", "", true},
        {TypeLinks | TypeOtherGroup, "", ";", false},
        {TypeLinks | TypeOtherGroup, "jpg;png", "jpg;png;", false},
        {TypeLinks | TypeOtherGroup, ".bmp", ".bmp;", true},
        {TypeLinks | TypeImageGroup | TypeAnyExtension, "", ".gif;.jpg;.jpeg;", true},
    };
    for (const Case& c : cases) {
        CExtractOptions options;
        options.typeFlags = c.type;
        options.otherExtensions = c.other;
        options.combinedExtensions = "stale";
        EXPECT_EQ(RebuildCombinedExtensions(options), c.usable) << c.type;
        EXPECT_EQ(options.combinedExtensions, c.combined) << c.type;
    }
}

TEST(ExtractFilterTest, OpensTheListsFromTheTypeWord) {
    struct Case {
        uint32_t type;
        int fileKind;
        int follow;
    } cases[] = {
        {0x11, 0, 0},  {0x12, 1, 0}, {0x13, 2, 0},   {0x810, 3, 0},
        {0x813, 0, 0}, {0x10, 0, 0}, {0x2001, 0, 1}, {0x2003, 2, 1},
    };
    for (const Case& c : cases) {
        CExtractOptions options;
        options.typeFlags = c.type;
        ExtractDialogValues values = ExtractDialogValuesFrom(options);
        EXPECT_EQ(values.fileKindIndex, c.fileKind) << c.type;
        EXPECT_EQ(values.followIndex, c.follow) << c.type;
    }
    CExtractOptions options;
    options.typeFlags = TypeDigitInName | TypeAnyExtension | TypeOtherGroup | TypeLinks;
    options.otherExtensions = ".bmp";
    ExtractDialogValues values = ExtractDialogValuesFrom(options);
    EXPECT_TRUE(values.digitInName && values.anyExtension && values.otherGroup);
    EXPECT_FALSE(values.imageGroup || values.htmlGroup || values.avGroup || values.archiveGroup);
    EXPECT_EQ(values.otherExtensions, ".bmp");
    EXPECT_EQ(values.imageExtensions, ".gif;.jpg;.jpeg");
}

TEST(ExtractFilterTest, GroupControlsFollowTheirChecks) {
    ExtractDialogValues values;
    values.imageGroup = true;
    values.otherGroup = true;
    ExtractGroupEnabling enabling = GroupEnablingOf(values);
    EXPECT_TRUE(enabling.checks);
    EXPECT_TRUE(enabling.edits[0]);
    EXPECT_FALSE(enabling.edits[1] || enabling.edits[2] || enabling.edits[3]);
    EXPECT_TRUE(enabling.edits[4]);
    values.anyExtension = true;
    enabling = GroupEnablingOf(values);
    EXPECT_FALSE(enabling.checks);
    for (bool edit : enabling.edits) {
        EXPECT_FALSE(edit);
    }
}

TEST(ExtractFilterTest, CollectsTheTypeWordAndRefusesUnusableOptions) {
    struct Case {
        int fileKind;
        int follow;
        bool image, any, other, digit;
        uint32_t type;
        std::string message;
    } cases[] = {
        {0, 0, true, false, false, false, TypeLinks | TypeImageGroup, ""},
        {1, 1, true, false, false, true,
         TypeImages | TypeFollowLinks | TypeImageGroup | TypeDigitInName, ""},
        {2, 0, true, false, false, false, TypeLinks | TypeImages | TypeImageGroup, ""},
        {3, 0, true, false, false, false, TypeEmbeds | TypeImageGroup, ""},
        {0, 0, false, true, false, false, TypeLinks | TypeAnyExtension, ""},
        {0, 0, false, false, false, false, TypeLinks, "拡張子が指定されていません。"},
        {0, 0, false, false, true, false, TypeLinks | TypeOtherGroup,
         "拡張子が指定されていません。"},
        {-1, 0, true, false, false, false, 0, "内部エラーです。"},
    };
    for (const Case& c : cases) {
        ExtractDialogValues values = ExtractDialogValuesFrom(CExtractOptions{});
        values.fileKindIndex = c.fileKind;
        values.followIndex = c.follow;
        values.imageGroup = c.image;
        values.anyExtension = c.any;
        values.otherGroup = c.other;
        values.digitInName = c.digit;
        CExtractOptions options;
        options.typeFlags = 0xFFFF;  // every bit is rebuilt from the controls
        EXPECT_EQ(CollectExtractOptions(values, options), c.message) << c.fileKind;
        if (c.message != "内部エラーです。") {
            EXPECT_EQ(options.typeFlags, c.type) << c.fileKind;
        }
    }
}

TEST(ExtractFilterTest, EmbedsChoiceSurvivesReopening) {
    ExtractDialogValues values = ExtractDialogValuesFrom(CExtractOptions{});
    values.fileKindIndex = 3;
    CExtractOptions options;
    ASSERT_EQ(CollectExtractOptions(values, options), "");
    EXPECT_FALSE(options.Has(TypeLinks) || options.Has(TypeImages));
    EXPECT_EQ(ExtractDialogValuesFrom(options).fileKindIndex, 3);
}

TEST(ExtractFilterTest, ExecuteChecksTheUrlAndUpdatesTheHistory) {
    ExtractDialogValues values = ExtractDialogValuesFrom(CExtractOptions{});
    CExtractOptions options;
    std::vector<std::string> history = {"http://a/"};
    EXPECT_EQ(ExecuteExtractOptions(values, "ftp://a/", options, history), "URLに誤りがあります。");
    EXPECT_EQ(ExecuteExtractOptions(values, "http:///x", options, history),
              "URLに誤りがあります。");
    EXPECT_EQ(history, std::vector<std::string>{"http://a/"});

    values.imageGroup = false;
    EXPECT_EQ(ExecuteExtractOptions(values, "http://b/", options, history),
              "拡張子が指定されていません。");
    EXPECT_EQ(history.size(), 1u);

    values.imageGroup = true;
    EXPECT_EQ(ExecuteExtractOptions(values, "http://b/x.htm#top", options, history), "");
    EXPECT_EQ(history, (std::vector<std::string>{"http://b/x.htm#top", "http://a/"}));

    CExtractOptions app;
    app.otherExtensions = "old";
    CopyExtractOptions(options, app);
    EXPECT_EQ(app.typeFlags, TypeLinks | TypeImageGroup);
    EXPECT_EQ(app.otherExtensions, "");
}

TEST(ExtractFilterTest, HistoryIsMostRecentFirstWithoutRepeatsAndFiveAtMost) {
    std::vector<std::string> history;
    for (const char* url : {"http://1/", "http://2/", "http://3/", "http://2/"}) {
        UpdateExtractHistory(history, url);
    }
    EXPECT_EQ(history, (std::vector<std::string>{"http://2/", "http://3/", "http://1/"}));
    for (const char* url : {"http://4/", "http://5/", "http://6/"}) {
        UpdateExtractHistory(history, url);
    }
    EXPECT_EQ(history, (std::vector<std::string>{"http://6/", "http://5/", "http://4/", "http://2/",
                                                 "http://3/"}));
    // A longer list (from the command line) is cut to five as well.
    std::vector<std::string> long_list = {"u1", "u2", "u3", "u4", "u5", "u6", "u7"};
    UpdateExtractHistory(long_list, "http://new/");
    EXPECT_EQ(long_list, (std::vector<std::string>{"http://new/", "u1", "u2", "u3", "u4"}));
}

TEST(ExtractFilterTest, DecidesWhetherAGivenUrlRunsAtOnce) {
    struct Case {
        int mode;
        std::vector<std::string> history;
        std::string given;
        bool runAtOnce;
        std::string urlText;
    } cases[] = {
        {0, {}, "http://h/x.htm", true, "http://h/x.htm"},
        {2, {"http://h/old.htm"}, "http://h/x.htm", false, "http://h/x.htm"},
        {1, {}, "http://h/x.htm", false, "http://h/x.htm"},
        {1, {"http://h/old.htm"}, "http://h/new.htm#f", true, "http://h/new.htm"},
        {1, {"http://H/old.htm"}, "http://h/new.htm", false, "http://h/new.htm"},
        {1, {"http://h:8080/old.htm"}, "http://h/new.htm", false, "http://h/new.htm"},
        {1, {"http://other/", "http://h/"}, "http://h/new.htm", false, "http://h/new.htm"},
        {0, {}, "not a url", false, ""},
        {0, {}, "http://h", true, "http://h/"},
    };
    for (const Case& c : cases) {
        GivenUrlOpening opening = OpenWithGivenUrl(c.given, c.mode, c.history);
        EXPECT_EQ(opening.runAtOnce, c.runAtOnce) << c.mode << " " << c.given;
        EXPECT_EQ(opening.urlText, c.urlText) << c.given;
    }
    EXPECT_EQ(ShownUrlText("", {"http://last/", "http://older/"}), "http://last/");
    EXPECT_EQ(ShownUrlText("http://given/", {"http://last/"}), "http://given/");
    EXPECT_EQ(ShownUrlText("", {}), "");
}

TEST(ExtractFilterTest, DigitInNameFilter) {
    CExtractOptions options;
    options.typeFlags |= TypeDigitInName;
    struct Case {
        const char* url;
        bool passes;
    } cases[] = {
        {"http://h/photo12.jpg", true}, {"http://h/photo.jpg", false},
        {"http://h/dir1/", false},      {"http://h/dir1/x.jpg?n=1", false},
        {"http://h/1/a9", true},        {"not a url 1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PassesDigitFilter(options, c.url), c.passes) << c.url;
    }
    options.typeFlags &= ~TypeDigitInName;
    EXPECT_TRUE(PassesDigitFilter(options, "http://h/photo.jpg"));
}

}  // namespace
}  // namespace kuren
