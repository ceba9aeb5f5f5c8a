// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuren {

// The conversions of a printf format, in order, as written ("%d", "%.2f", "%lld"); "%%" is
// none.
std::vector<std::string> PrintfConversions(std::string_view format);

// The argument texts a printf `format` put into `text`, in order, when `text` can be what the
// format makes; none otherwise. Each argument is the shortest text that lets the rest match, so
// the window layer can show a text the core made in another language's format.
std::optional<std::vector<std::string_view>> MatchPrintfFormat(std::string_view format,
                                                               std::string_view text);

// `format` with its conversions replaced by `arguments` in order ("%%" becomes "%"); a
// conversion beyond the arguments becomes empty.
std::string FillPrintfFormat(std::string_view format,
                             const std::vector<std::string_view>& arguments);

// `text` made by `format` remade in `translatedFormat`, which has the same conversions; none
// when `text` is not made by `format`.
std::optional<std::string> RemakeInFormat(std::string_view format, std::string_view text,
                                          std::string_view translatedFormat);

}  // namespace kuren
