// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kuren {

// The context of the texts the core marks, and of the window texts kept as constants.
inline constexpr const char* kCoreTextContext = "kuren";

// A marked text in the user's language, as UTF-8: for a printf format to fill.
std::string TrUtf8(const char* text);

// A marked text in the user's language with "%1", "%2", ... replaced by `args` at once.
std::string TrArgs(const char* text, std::initializer_list<std::string_view> args);

// A text the core made (a message, the status bar, the title) in the user's language: a marked
// text is looked up, a text made from a marked printf format is remade from its translated
// format, and the note a pass adds to the status bar is translated on its own. Other texts are
// shown as they are, so a text translated already passes unchanged.
QString CoreText(const std::string& text);

}  // namespace kuren
