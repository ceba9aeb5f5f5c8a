/*
 * Decodes the character references in a text into UTF-8 in one pass from left to right over its
 * ampersands. DecodeCharacterReferences copies the text between ampersands and hands each "&" to
 * DecodeNumeric when "#" follows, and to DecodeNamed otherwise. Both append the decoded character
 * to the shared output and return how many characters they consumed. A return of zero makes the
 * caller copy the "&" as it stands and carry on after it.
 */
#include "harvest/char_references.h"

#include <cstdint>
#include <iterator>

namespace kuren {

namespace {

// U+FFFD, the Unicode replacement character, stands for any numeric reference that names no usable
// character.
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

struct NamedReference {
    std::string_view name;
    char32_t codePoint;
};

// Names a page may write without their ";": the markup characters and Latin-1.
constexpr NamedReference kLegacyMarkup[] = {
    {"amp", '&'}, {"AMP", '&'},  {"lt", '<'},   {"LT", '<'},    {"gt", '>'},
    {"GT", '>'},  {"quot", '"'}, {"QUOT", '"'}, {"COPY", 0xA9}, {"REG", 0xAE},
};

// U+00A0 to U+00FF in order.
constexpr std::string_view kLatin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
// A name's index plus 0xA0 is its code point, so the table must hold exactly the names from U+00A0
// to U+00FF, in order.
static_assert(std::size(kLatin1Names) == 0x60);

// Names only taken with their ";": the ASCII characters a URL may spell out.
constexpr NamedReference kWithSemicolon[] = {
    {"apos", '\''},  {"equals", '='}, {"quest", '?'},    {"sol", '/'},    {"bsol", '\\'},
    {"num", '#'},    {"percnt", '%'}, {"plus", '+'},     {"colon", ':'},  {"semi", ';'},
    {"comma", ','},  {"period", '.'}, {"excl", '!'},     {"commat", '@'}, {"dollar", '$'},
    {"lpar", '('},   {"rpar", ')'},   {"ast", '*'},      {"lowbar", '_'}, {"lsqb", '['},
    {"rsqb", ']'},   {"lbrack", '['}, {"rbrack", ']'},   {"lcub", '{'},   {"rcub", '}'},
    {"lbrace", '{'}, {"rbrace", '}'}, {"verbar", '|'},   {"vert", '|'},   {"Hat", '^'},
    {"grave", '`'},  {"Tab", '\t'},   {"NewLine", '\n'},
};

bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The value of c as a digit in base 10, or in base 16 when hex is set (either letter case); -1
// ends the digit run.
int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Writes 1 to 4 bytes. DecodeNumeric maps zero, surrogates and values past U+10FFFF to U+FFFD
// first, and the tables hold none of these, so every value reaching here encodes validly.
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Calls `visit(name, codePoint)` for every name that may stand without its ";".
template <typename Visit>
void ForEachLegacyName(Visit visit) {
    for (const NamedReference& entry : kLegacyMarkup) {
        visit(entry.name, entry.codePoint);
    }
    // The code point comes from the position: kLatin1Names[9] is "copy", giving 0xA0 + 9 = 0xA9.
    for (size_t i = 0; i < std::size(kLatin1Names); ++i) {
        visit(kLatin1Names[i], static_cast<char32_t>(0xA0 + i));
    }
}

// "&#NN" or "&#xHH" at text[at], its ";" optional; the length taken, 0 without digits.
size_t DecodeNumeric(std::string_view text, size_t at, std::string& out) {
    size_t i = at + 2;
    bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) {
        ++i;
    }
    size_t digits = i;
    char32_t value = 0;
    for (int digit; i < text.size() && (digit = DigitValue(text[i], hex)) >= 0; ++i) {
        // Once out of range it stays so, however many digits follow.
        if (value <= kMaxCodePoint) {
            // The guard also keeps char32_t from wrapping: 0x10FFFF * 16 + 15 still fits. Example:
            // "&#1114112" is still in range at 111411, and the last digit takes it to 0x110000, so
            // it becomes U+FFFD.
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        }
    }
    // No digits after "&#" or "&#x" means nothing is taken, and the caller copies the "&"
    // literally.
    if (i == digits) {
        return 0;
    }
    if (i < text.size() && text[i] == ';') {
        ++i;
    }
    // Even a rejected value consumes its digits, so "&#0;" becomes U+FFFD rather than staying as
    // written.
    if (value == 0 || value > kMaxCodePoint || (value >= 0xD800 && value <= 0xDFFF)) {
        value = kReplacement;
    }
    AppendUtf8(value, out);
    // Example: "&#x41;" at 0 ends with i = 6, so 6 characters are taken and "A" is appended.
    return i - at;
}

// A named reference at text[at]; the length taken, 0 when it stays as written.
size_t DecodeNamed(std::string_view text, size_t at, std::string& out) {
    // The name is the longest run of ASCII letters and digits after "&"; an empty run leaves the
    // "&" as written.
    size_t end = at + 1;
    while (end < text.size() && IsAsciiAlnum(text[end])) {
        ++end;
    }
    std::string_view run = text.substr(at + 1, end - at - 1);
    if (run.empty()) {
        return 0;
    }
    // Every table code point is non-zero, so found == 0 means that no name equals the whole run.
    if (end < text.size() && text[end] == ';') {
        char32_t found = 0;
        ForEachLegacyName([&](std::string_view name, char32_t codePoint) {
            if (name == run) {
                found = codePoint;
            }
        });
        for (const NamedReference& entry : kWithSemicolon) {
            if (entry.name == run) {
                found = entry.codePoint;
            }
        }
        // An unknown name ending in ";" falls through, but it is still left as written: any legacy
        // prefix found below is shorter than the run, so a letter or digit follows it.
        if (found != 0) {
            AppendUtf8(found, out);
            return end + 1 - at;
        }
    }
    // Without its ";" the longest legacy name the run begins with counts, unless the value
    // goes on like a query word ("&copy=2", "&notice").
    std::string_view longest;
    char32_t found = 0;
    ForEachLegacyName([&](std::string_view name, char32_t codePoint) {
        if (name.size() > longest.size() && run.substr(0, name.size()) == name) {
            longest = name;
            found = codePoint;
        }
    });
    if (longest.empty()) {
        return 0;
    }
    // Example: in "&copy=2" the name "copy" is followed by "=", so 0 is returned and the text
    // stays. "&copy " appends U+00A9 and takes 1 + 4 = 5 characters.
    size_t next = at + 1 + longest.size();
    if (next < text.size() && (text[next] == '=' || IsAsciiAlnum(text[next]))) {
        return 0;
    }
    AppendUtf8(found, out);
    return 1 + longest.size();
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    // Each turn consumes at least the "&" it found, so pos always advances and the loop ends.
    while (pos < text.size()) {
        size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        // A lone "&" at the end is not numeric, and DecodeNamed finds an empty name, so it is
        // copied as is.
        bool numeric = amp + 1 < text.size() && text[amp + 1] == '#';
        size_t taken = numeric ? DecodeNumeric(text, amp, out) : DecodeNamed(text, amp, out);
        if (taken == 0) {
            out.push_back('&');
            taken = 1;
        }
        pos = amp + taken;
    }
    return out;
}

}  // namespace kuren
