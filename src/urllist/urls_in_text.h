#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kuren {

// The http and https URLs a text holds, in order; every place that takes URLs out of text
// (paste, drops, hand-over text, text list files, the clipboard's URL) reads them here.
//
// A line that begins with a URL and holds no second "://" is that URL as a whole, trimmed:
// stored URLs may hold raw blanks, and list files and copied rows put one URL on a line.
// Any other line is prose: a URL ends at an ASCII blank or control character, at one of
// <>"`{}|\^, at Japanese punctuation and full-width brackets, and a closing ")" or "]" without
// its partner in the URL or a final .,;:!?' is left off. Schemes are found in any letter
// case; "ttp://" and "ttps://" (not preceded by "h") get their "h" back.
std::vector<std::string> FindUrlsInText(std::string_view text);

}  // namespace kuren
