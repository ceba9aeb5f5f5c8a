#include "platform/text_encoding.h"

#include <gtest/gtest.h>

namespace kuren {
namespace {

TEST(TextEncodingTest, Utf8Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"http://host/a.jpg", true},
        {"済 ｸﾚﾝ", true},
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // surrogate
        {"\xE6\xB8", false},          // cut short
        {"\x8D\xCF", false},          // CP932 "済"
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
    }
}

TEST(TextEncodingTest, LinesFromTheWindowsEraDecodeFromCp932) {
    EXPECT_EQ(DecodeTextLine("FUNC=\x8D\xCF"), "FUNC=済");
    EXPECT_EQ(DecodeTextLine("\xB8\xDA\xDD"), "ｸﾚﾝ");
    EXPECT_EQ(DecodeTextLine("FUNC=済"), "FUNC=済");
    EXPECT_EQ(Utf8ToCp932("ｸﾚﾝ"), "\xB8\xDA\xDD");
    // A byte that is no CP932 still yields valid text.
    EXPECT_TRUE(IsValidUtf8(DecodeTextLine("a\x80\xFF")));
}

}  // namespace
}  // namespace kuren
