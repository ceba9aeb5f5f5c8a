#pragma once

#include <string>
#include <string_view>

namespace kuren {

// The text of an HTML attribute value with its character references decoded, as a browser
// reads it before it requests the link: "&amp;" is "&", "&#NN;" and "&#xHH;" are that character
// in UTF-8, and the named references links use are known. A code point of 0, a surrogate or one
// above U+10FFFF becomes U+FFFD. A Latin-1 name written without its ";" is decoded unless a
// letter, digit or "=" follows (so "?a=1&copy=2" stays); any other unknown text stays as
// written. One pass: "&amp;amp;" is "&amp;". The result is never longer than the text.
std::string DecodeCharacterReferences(std::string_view text);

}  // namespace kuren
