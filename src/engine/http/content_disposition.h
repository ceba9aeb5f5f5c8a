// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kuren {

// The file name a Content-Disposition value gives, as UTF-8; nullopt when the value does not
// follow the header's grammar (a repeated name parameter included) or names no file.
// `filename*` (UTF-8 or ISO-8859-1, any language tag) wins over `filename`, unless its value
// cannot be decoded; a `filename` that is not UTF-8 is read as CP932, and one that is neither
// names no file. The name is returned as the server wrote it, folders and control bytes
// included: making it safe is the saved file's business.
std::optional<std::string> ContentDispositionFileName(std::string_view value);

}  // namespace kuren
