// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printf_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kuren {
namespace {

// Each conversion is listed as written, with its flags, width, precision and length. "%%" is a
// literal percent sign and is not listed, while a lone '%' at the end is listed as "%".
TEST(PrintfFormatTest, ConversionsAreListedAsWritten) {
    using V = std::vector<std::string>;
    EXPECT_EQ(PrintfConversions("(%d/%d)ﾀﾞｳﾝﾛｰﾄﾞ中"), (V{"%d", "%d"}));
    EXPECT_EQ(PrintfConversions("%.2fK (%.2fK/秒)"), (V{"%.2f", "%.2f"}));
    EXPECT_EQ(PrintfConversions("%lld of %s, %02d%%"), (V{"%lld", "%s", "%02d"}));
    EXPECT_EQ(PrintfConversions("100%% plain"), V{});
    EXPECT_EQ(PrintfConversions("cut %"), V{"%"});
}

// A text made by one format, remade in another with the same conversions.
TEST(PrintfFormatTest, MadeTextsAreRemadeInTheTranslatedFormat) {
    // remade is nullopt when the text does not fit the original format, and the translated format
    // is then not filled.
    struct Case {
        const char* format;
        const char* text;
        const char* translated;
        std::optional<std::string> remade;
    } cases[] = {
        {"成功:%d 失敗:%d 回", "成功:3 失敗:12 回", "done: %d failed: %d", "done: 3 failed: 12"},
        {"(%d/%d)中", "(1/20)中", "(%d/%d) busy", "(1/20) busy"},
        {"受信)%s", "受信)a (1).jpg", "Receiving: %s", "Receiving: a (1).jpg"},
        {"受信)%s", "受信)", "Receiving: %s", "Receiving: "},
        {"エラー(%s)\r\n再?", "エラー(ｴﾗｰ(404))\r\n再?", "Error (%s). Again?",
         "Error (ｴﾗｰ(404)). Again?"},
        {"%.2fK (%.2fK/秒)", "1.50K (0.75K/秒)", "%.2f KB (%.2f KB/s)", "1.50 KB (0.75 KB/s)"},
        {"%d%% です", "50% です", "%d%% done", "50% done"},
        // An argument that looks like a conversion stays text.
        {"名前:%s", "名前:%d%s", "Name: %s", "Name: %d%s"},
        {"成功:%d", "失敗:3", "done: %d", std::nullopt},
        {"受信)%s", "受信", "Receiving: %s", std::nullopt},
        {"plain", "plain", "plain", "plain"},
        {"plain", "plain!", "plain", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // RemakeInFormat matches the text against format to recover the arguments, then fills
        // translated with them. For example, "(1/20)中" against "(%d/%d)中" gives 1 and 20, which
        // make "(1/20) busy".
        EXPECT_EQ(RemakeInFormat(c.format, c.text, c.translated), c.remade);
    }
}

// With "%s-%s", each %s takes the shortest text that still lets the rest match, so "a-b-c" splits
// as "a" and "b-c".
TEST(PrintfFormatTest, MatchedArgumentsAreTheShortestThatFit) {
    auto arguments = MatchPrintfFormat("%s-%s", "a-b-c");
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, (std::vector<std::string_view>{"a", "b-c"}));
    // A conversion with no argument left is filled with nothing, so the third %s leaves the text
    // ending in ", ".
    EXPECT_EQ(FillPrintfFormat("%s and %s, %s", {"x", "y"}), "x and y, ");
}

}  // namespace
}  // namespace kuren
