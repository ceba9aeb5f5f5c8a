#include "urllist/urls_in_text.h"

#include <algorithm>
#include <optional>

#include "platform/ascii.h"

namespace kuren {

namespace {

constexpr std::string_view kMark = "://";

struct SchemeHit {
    size_t start = 0;
    bool missingH = false;  // "ttp://" or "ttps://"
};

// The scheme word that ends at `mark`, in any letter case.
std::optional<SchemeHit> SchemeBefore(std::string_view line, size_t mark) {
    struct Word {
        std::string_view text;
        bool missingH;
    };
    // Longest first: "https" before its tail "ttps", "http" before "ttp".
    static constexpr Word kWords[] = {
        {"https", false}, {"http", false}, {"ttps", true}, {"ttp", true}};
    for (const Word& word : kWords) {
        size_t length = word.text.size();
        if (mark >= length && EqualsNoCase(line.substr(mark - length, length), word.text)) {
            return SchemeHit{mark - length, word.missingH};
        }
    }
    return std::nullopt;
}

// Whether the character at line[i] ends a URL in prose. Every byte of a multi-byte UTF-8
// character is >= 0x80, so other scripts stay inside the URL (raw Japanese paths exist).
bool EndsUrl(std::string_view line, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(line[k]); };
    unsigned char c = byte(i);
    if (c <= 0x20 || c == 0x7F) {
        return true;
    }
    if (c < 0x80) {
        return std::string_view("<>\"`{}|\\^").find(static_cast<char>(c)) != std::string_view::npos;
    }
    if (i + 2 >= line.size()) {
        return false;
    }
    unsigned char b1 = byte(i + 1);
    unsigned char b2 = byte(i + 2);
    if (c == 0xE3) {
        return b1 == 0x80 && b2 >= 0x80 && b2 <= 0xBF;  // U+3000-303F: 　、。「」『』【】〈〉...
    }
    if (c == 0xEF && b1 == 0xBC) {
        // ！（），．：；？［］
        return std::string_view("\x81\x88\x89\x8C\x8E\x9A\x9B\x9F\xBB\xBD")
                   .find(static_cast<char>(b2)) != std::string_view::npos;
    }
    if (c == 0xEF && b1 == 0xBD) {
        return b2 == 0x9B || b2 == 0x9D || (b2 >= 0xA1 && b2 <= 0xA4);  // ｛｝｡｢｣､
    }
    return false;
}

// The end of a prose URL once the punctuation that closes the sentence around it is left off.
// `body` is where the text after "://" begins; nothing before it is cut.
size_t WithoutClosingPunctuation(std::string_view line, size_t start, size_t body, size_t end) {
    std::string_view url = line.substr(start, end - start);
    // Opening minus closing brackets: a closer without a partner belongs to the text around.
    long parens = std::count(url.begin(), url.end(), '(') - std::count(url.begin(), url.end(), ')');
    long squares =
        std::count(url.begin(), url.end(), '[') - std::count(url.begin(), url.end(), ']');
    while (end > body) {
        char c = line[end - 1];
        if (std::string_view(".,;:!?'").find(c) != std::string_view::npos) {
            --end;
        } else if (c == ')' && parens < 0) {
            ++parens;
            --end;
        } else if (c == ']' && squares < 0) {
            ++squares;
            --end;
        } else {
            break;
        }
    }
    return end;
}

void Take(std::string_view url, bool missingH, std::vector<std::string>& urls) {
    if (!missingH) {
        urls.emplace_back(url);
        return;
    }
    std::string full(1, url[0] == 'T' ? 'H' : 'h');
    full.append(url);
    urls.push_back(std::move(full));
}

std::string_view Trimmed(std::string_view line) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!line.empty() && blank(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && blank(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

void ScanLine(std::string_view line, std::vector<std::string>& urls) {
    std::string_view whole = Trimmed(line);
    size_t mark = whole.find(kMark);
    if (mark != std::string_view::npos) {
        std::optional<SchemeHit> hit = SchemeBefore(whole, mark);
        if (hit && hit->start == 0 &&
            whole.find(kMark, mark + kMark.size()) == std::string_view::npos) {
            if (whole.size() > mark + kMark.size()) {
                Take(whole, hit->missingH, urls);
            }
            return;
        }
    }
    size_t search = 0;
    while ((mark = line.find(kMark, search)) != std::string_view::npos) {
        std::optional<SchemeHit> hit = SchemeBefore(line, mark);
        size_t body = mark + kMark.size();
        if (!hit || hit->start < search) {
            search = body;
            continue;
        }
        size_t end = body;
        while (end < line.size() && !EndsUrl(line, end)) {
            ++end;
        }
        search = end;
        end = WithoutClosingPunctuation(line, hit->start, body, end);
        if (end > body) {
            Take(line.substr(hit->start, end - hit->start), hit->missingH, urls);
        }
    }
}

}  // namespace

std::vector<std::string> FindUrlsInText(std::string_view text) {
    std::vector<std::string> urls;
    size_t pos = 0;
    while (pos < text.size()) {
        // Lines without "://" are skipped whole.
        size_t mark = text.find(kMark, pos);
        if (mark == std::string_view::npos) {
            break;
        }
        size_t lf = text.rfind('\n', mark);
        size_t lineStart = lf == std::string_view::npos ? 0 : lf + 1;
        size_t lineEnd = std::min(text.find('\n', mark), text.size());
        ScanLine(text.substr(lineStart, lineEnd - lineStart), urls);
        pos = lineEnd + 1;
    }
    return urls;
}

}  // namespace kuren
