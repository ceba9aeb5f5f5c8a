#include "harvest/html_tag_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace kuren {
namespace {

struct AttributeCase {
    std::string text;
    std::string wanted;
    bool found;
    std::string value;
};

TEST(FindAttributeTest, ReadsValuesTheWayPagesWriteThem) {
    const AttributeCase cases[] = {
        {R"(src="a b.jpg")", "src", true, "a b.jpg"},
        {"SRC=x.jpg", "src", true, "x.jpg"},
        {"border src=x", "src", true, "x"},
        {"src = x", "src", true, "x"},
        {"alt=src src=y", "src", true, "y"},
        {R"(alt="src=z" src=y)", "src", true, "y"},
        {"data-src=a src=b", "src", true, "b"},
        {"srcx=1 src=2", "src", true, "2"},
        {R"(src='x"y' alt=1)", "src", true, "x\"y"},
        {R"(src="unterminated value)", "src", true, "unterminated value"},
        {"src=", "src", true, ""},
        {R"(src="")", "src", true, ""},
        {"alt=x", "src", false, ""},
        {"", "src", false, ""},
        {"border", "src", false, ""},
        {"border ", "src", false, ""},
        {"alt=x src", "src", false, ""},
        {std::string("src=\"a\0b.jpg\"", 13), "src", true, "a"},
        {std::string("alt=\"\0\" src=b.jpg", 17), "src", false, ""},
        {"HREF=page.htm", "href", true, "page.htm"},
    };
    for (const AttributeCase& c : cases) {
        std::string_view value;
        bool found = FindAttribute(c.text, c.wanted, value);
        EXPECT_EQ(found, c.found) << c.text;
        if (found && c.found) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Every tag the reader hands out for `bytes`, with its attribute text.
std::vector<std::pair<HtmlTagKind, std::string>> ReadTags(const std::string& bytes, bool bodyFirst,
                                                          bool* bodyFound = nullptr) {
    test::TempFolder folder;
    std::string path = folder.Write("page.html", bytes);
    int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    CHtmlTagReader reader(fd);
    std::vector<std::pair<HtmlTagKind, std::string>> tags;
    if (bodyFirst) {
        bool found = reader.FindBody();
        if (bodyFound != nullptr) {
            *bodyFound = found;
        }
        if (!found) {
            ::close(fd);
            return tags;
        }
    }
    std::string_view attributes;
    for (HtmlTagKind kind; (kind = reader.NextTag(attributes)) != HtmlTagKind::None;) {
        tags.emplace_back(kind, std::string(attributes));
    }
    EXPECT_FALSE(reader.ReadFailed());
    ::close(fd);
    return tags;
}

TEST(HtmlTagReaderTest, KnowsTheTagsOfTheTableInAnyCase) {
    auto tags = ReadTags(
        "<IMG SRC=a><a\thref=b><Frame src=c><IFRAME src=d><meta content=e><embed src=f>"
        "<area href=g><link href=h><script src=i><input src=j><body background=k><a>"
        "<imgx src=l>< img src=m><iframesrc=n>",
        false);
    std::vector<std::pair<HtmlTagKind, std::string>> expected = {
        {HtmlTagKind::Img, "SRC=a"},      {HtmlTagKind::Anchor, "href=b"},
        {HtmlTagKind::Frame, "src=c"},    {HtmlTagKind::Frame, "src=d"},
        {HtmlTagKind::Meta, "content=e"}, {HtmlTagKind::Embed, "src=f"},
    };
    EXPECT_EQ(tags, expected);
}

TEST(HtmlTagReaderTest, FoldsLineBreaksIntoBlanksAndEndsTextAtTheFirstCloser) {
    auto tags = ReadTags("<img\r\n\tsrc=\"a.jpg\"\r\n alt='x > y'>", false);
    std::vector<std::pair<HtmlTagKind, std::string>> expected = {
        {HtmlTagKind::Img, "  src=\"a.jpg\"   alt='x "}};
    EXPECT_EQ(tags, expected);
}

TEST(HtmlTagReaderTest, FindsTagsAcrossChunkBoundaries) {
    const std::string tag = "<img src=\"edge.jpg\">";
    for (size_t offset = CHtmlTagReader::kChunkSize - tag.size() - 1;
         offset <= CHtmlTagReader::kChunkSize + 1; ++offset) {
        std::string page(offset, 'x');
        page += tag + "<a href=next.htm>";
        auto tags = ReadTags(page, false);
        ASSERT_EQ(tags.size(), 2u) << offset;
        EXPECT_EQ(tags[0].second, "src=\"edge.jpg\"") << offset;
        EXPECT_EQ(tags[1].second, "href=next.htm") << offset;
    }
}

TEST(HtmlTagReaderTest, FindsTheBodyAndRestartsOnAnOpener) {
    struct Case {
        std::string page;
        bool found;
        size_t tagsAfter;
    } cases[] = {
        {"<img src=head.jpg><BODY><img src=a.jpg>", true, 1},
        {"<b<body onload=x><img src=a.jpg>", true, 1},
        {"<bo<img src=a.jpg>", false, 0},
        {"<frameset><frame src=a.htm></frameset>", false, 0},
        {"", false, 0},
        {"<bod", false, 0},
    };
    for (const Case& c : cases) {
        bool found = false;
        auto tags = ReadTags(c.page, true, &found);
        EXPECT_EQ(found, c.found) << c.page;
        EXPECT_EQ(tags.size(), c.tagsAfter) << c.page;
    }
}

TEST(HtmlTagReaderTest, GrowsForLongTagsAndSkipsTagsBeyondTheCap) {
    std::string longAlt(5000, 'a');
    std::string huge(CHtmlTagReader::kMaxAttributeText + 10, 'z');
    std::string page = "<img alt=\"" + longAlt + "\" src=long.jpg>" + "<img alt=\"" + huge +
                       "\" src=huge.jpg>" + "<img src=after.jpg>";
    auto tags = ReadTags(page, false);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].second.size(), longAlt.size() + 19);
    EXPECT_EQ(tags[1].second, "src=after.jpg");
}

TEST(HtmlTagReaderTest, EndsQuietlyInsideUnfinishedTags) {
    const std::string pages[] = {"<img src=a.jpg", "<im", "<", "<img src=\"a.jpg alt=x",
                                 std::string("\0<\0img src=x>\0", 14)};
    for (const std::string& page : pages) {
        EXPECT_TRUE(ReadTags(page, false).empty()) << page;
    }
}

}  // namespace
}  // namespace kuren
