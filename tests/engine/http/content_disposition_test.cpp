// SPDX-License-Identifier: GPL-3.0-or-later
// The name a Content-Disposition value gives, and the name a generated file takes from it.
#include "engine/http/content_disposition.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/files/storage_path.h"

namespace kuren {
namespace {

struct Case {
    std::string value;     // the header's value
    std::string fileName;  // the name the file takes; "" keeps the generated name
};

std::string FileNameFor(const std::string& value) {
    const std::optional<std::string> name = ContentDispositionFileName(value);
    return name ? ServerFileName(*name) : std::string();
}

void ExpectNames(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FileNameFor(c.value), c.fileName);
    }
}

TEST(ContentDispositionTest, PlainAndQuotedNames) {
    ExpectNames({
        {"attachment; filename=report.pdf", "report.pdf"},
        {"inline;filename=report.pdf", "report.pdf"},
        {"ATTACHMENT; FileName=Report.PDF", "Report.PDF"},
        {"attachment; filename=\"annual report.pdf\"", "annual report.pdf"},
        // Escapes of the quoted form; the quotes themselves are no folder's bytes.
        {"attachment; filename=\"say \\\"hi\\\".txt\"", "say _hi_.txt"},
        {"attachment; filename=\"\\q\\u\\o\\te.txt\"", "quote.txt"},
        // Other parameters, a trailing ";" and blanks around "=" change nothing.
        {"attachment; size=12; filename = a.txt ; creation-date=\"Wed, 12 Feb 1997\";", "a.txt"},
        // Percent signs of the plain form are the name's own.
        {"attachment; filename=\"100%25.txt\"", "100%25.txt"},
    });
}

TEST(ContentDispositionTest, ExtendedNamesWinOverPlainOnes) {
    ExpectNames({
        {"attachment; filename*=UTF-8''%E6%97%A5%E6%9C%AC.txt", "日本.txt"},
        {"attachment; filename*=utf-8'ja-JP'%E2%82%AC%20rates.txt", "€ rates.txt"},
        {"attachment; filename*=ISO-8859-1'en'%A3%20rates.txt", "£ rates.txt"},
        {"attachment; filename=\"fallback.txt\"; filename*=UTF-8''%C3%A4.txt", "ä.txt"},
        {"attachment; filename*=UTF-8''%C3%A4.txt; filename=\"fallback.txt\"", "ä.txt"},
        // An extended value that cannot be decoded leaves the plain one.
        {"attachment; filename*=Shift_JIS''x.txt; filename=plain.txt", "plain.txt"},
        {"attachment; filename*=UTF-8''%FF.txt; filename=plain.txt", "plain.txt"},
        {"attachment; filename*=UTF-8''%E6%9.txt; filename=plain.txt", "plain.txt"},
        {"attachment; filename*=\"UTF-8''quoted.txt\"; filename=plain.txt", "plain.txt"},
        {"attachment; filename*=UTF-8''%FF.txt", ""},
        {"attachment; filename*=UTF-8'no-second-quote.txt", ""},
    });
}

TEST(ContentDispositionTest, PlainNamesThatAreNotUtf8AreReadAsCp932) {
    ExpectNames({
        {"attachment; filename=\x93\xFA\x96\x7B.zip", "日本.zip"},
        {"attachment; filename=\"\x83\x65\x83\x58\x83\x67 1.txt\"", "テスト 1.txt"},
        {"attachment; filename=\"\x93\xFA\x96\x7B.zip\"; filename*=UTF-8''u.zip", "u.zip"},
        // A trail byte that is "\\" is part of its character, not an escape.
        {"attachment; filename=\"\x95\x5C.zip\"", "表.zip"},
        {"attachment; filename=\"\x83\x5C\x83\x74\x83\x67\x95\x5C\"; size=3", "ソフト表"},
        // UTF-8 is read as it stands, even where its bytes would pair as Shift-JIS.
        {"attachment; filename=\"\xC4\x81\"", "ā"},
        // Neither UTF-8 nor CP932.
        {"attachment; filename=\"\xFD\xFE.zip\"", ""},
    });
}

TEST(ContentDispositionTest, MalformedValuesAndMissingNamesKeepTheGeneratedName) {
    ExpectNames({
        {"", ""},
        {"attachment", ""},
        {"inline; name=\"field\"", ""},
        {"filename=a.txt", ""},
        {"; filename=a.txt", ""},
        {"attachment; filename=\"a.txt", ""},
        {"attachment; filename a.txt", ""},
        {"attachment; filename=a b.txt", ""},
        {"attachment; filename=\"a.txt\" junk", ""},
        {"attachment; filename=", ""},
        {"attachment; ; filename=a.txt", ""},
        {"attachment; filename=a.txt; filename=b.txt", ""},
        {"attachment; filename*=UTF-8''a.txt; filename*=UTF-8''b.txt", ""},
        {"attachment; filename=\"a\x01.txt\"", ""},
        // A header sent twice reaches the parser joined.
        {"attachment; filename=a.txt, attachment; filename=b.txt", ""},
        {"attachment; filename=\"\"", ""},
        {"attachment; filename*=UTF-8''", ""},
    });
}

TEST(ContentDispositionTest, NamesAreMadeSafe) {
    ExpectNames({
        // Only the last path segment, whichever separator the server's system uses.
        {"attachment; filename=\"../../etc/passwd\"", "passwd"},
        {"attachment; filename=\"C:\\\\Users\\\\x\\\\doc.txt\"", "doc.txt"},
        {"attachment; filename*=UTF-8''..%2F..%2Fevil.sh", "evil.sh"},
        {"attachment; filename=\"dir/\"", ""},
        // Control bytes and the bytes folders never hold.
        {"attachment; filename*=UTF-8''a%0Db%09c%7F.txt", "a_b_c_.txt"},
        {"attachment; filename=\"a:b*c?d|e,f;g.txt\"", "a_b_c_d_e_f_g.txt"},
        // No hidden file, no climbing out.
        {"attachment; filename=.bashrc", "_bashrc"},
        {"attachment; filename=..", "_."},
        {"attachment; filename=\".kuren-part-1-2\"", "_kuren-part-1-2"},
        // The program's own files, in any letter case.
        {"attachment; filename=KUREN.INI", ""},
        {"attachment; filename=\"kurenurl.ini\"", ""},
        {"attachment; filename=KurenUrl.Jnl", ""},
        {"attachment; filename=DLPR12.tmp", ""},
    });
}

TEST(ContentDispositionTest, LongNamesAreCutInsideTheStemByBytes) {
    const std::string stem(596, 'x');
    EXPECT_EQ(FileNameFor("attachment; filename=" + stem + ".zip"),
              std::string(kMaxFileNameBytes - 4, 'x') + ".zip");
    // Never inside a character: 200 three-byte characters leave 83 whole ones.
    std::string wide;
    for (int i = 0; i < 200; ++i) {
        wide += "日";
    }
    std::string wideExpected;
    for (int i = 0; i < 83; ++i) {
        wideExpected += "日";
    }
    EXPECT_EQ(FileNameFor("attachment; filename=\"" + wide + ".txt\""), wideExpected + ".txt");
    // A "type" of many bytes is no extension to keep.
    const std::string name = std::string(300, 'a') + "." + std::string(20, 'b');
    EXPECT_EQ(FileNameFor("attachment; filename=" + name), name.substr(0, kMaxFileNameBytes));
    EXPECT_EQ(FileNameFor("attachment; filename=" + std::string(kMaxFileNameBytes, 'n')),
              std::string(kMaxFileNameBytes, 'n'));
}

}  // namespace
}  // namespace kuren
