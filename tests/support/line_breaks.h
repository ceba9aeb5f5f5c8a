#pragma once

// Line-break helpers shared by the tests and the fuzz targets: header-only, no test framework.

#include <string>
#include <string_view>

namespace kuren::test {

// Every line break of text (CR LF, a lone LF or a lone CR) as CR LF.
inline std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace kuren::test
