// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printf_format.h"

#include <cstring>

namespace kuren {

namespace {

// One piece of a format: literal text, or a conversion.
struct Piece {
    bool conversion = false;
    std::string text;  // the literal (with "%%" as "%"), or the conversion as written
};

std::vector<Piece> SplitFormat(std::string_view format) {
    std::vector<Piece> pieces;
    // Literal characters join the last piece unless that piece is a conversion, so two literal
    // pieces are never adjacent.
    auto literal = [&pieces]() -> std::string& {
        if (pieces.empty() || pieces.back().conversion) {
            pieces.push_back({});
        }
        return pieces.back().text;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            literal() += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            literal() += '%';
            ++i;
            continue;
        }
        // Flags, width, precision and length run up to the conversion letter.
        size_t end = i + 1;
        // strchr also matches the terminating NUL when given '\0', hence the extra test; an
        // embedded NUL ends the run.
        while (end < format.size() && std::strchr("-+ #0123456789.*hljztL", format[end]) &&
               format[end] != '\0') {
            ++end;
        }
        // A format that ends in '%' or in flags keeps them as a conversion without a letter: a
        // trailing "%5" becomes the conversion "%5".
        if (end < format.size()) {
            ++end;
        }
        pieces.push_back({true, std::string(format.substr(i, end - i))});
        // The loop's ++i then resumes just after the conversion.
        i = end - 1;
    }
    return pieces;
}

bool Match(const std::vector<Piece>& pieces, size_t piece, std::string_view text,
           std::vector<std::string_view>& arguments) {
    if (piece == pieces.size()) {
        return text.empty();
    }
    const Piece& p = pieces[piece];
    if (!p.conversion) {
        if (text.substr(0, p.text.size()) != p.text) {
            return false;
        }
        return Match(pieces, piece + 1, text.substr(p.text.size()), arguments);
    }
    // Lengths go up from 0, so the first argument is the shortest that works, and a conversion
    // matches any text. For format "%d-%d" and text "1-2-3", the first argument is "1" and the
    // second is "2-3".
    for (size_t length = 0; length <= text.size(); ++length) {
        arguments.push_back(text.substr(0, length));
        if (Match(pieces, piece + 1, text.substr(length), arguments)) {
            return true;
        }
        // A failed guess is undone, so on success `arguments` holds exactly one entry per
        // conversion.
        arguments.pop_back();
    }
    return false;
}

}  // namespace

std::vector<std::string> PrintfConversions(std::string_view format) {
    std::vector<std::string> conversions;
    for (const Piece& piece : SplitFormat(format)) {
        if (piece.conversion) {
            conversions.push_back(piece.text);
        }
    }
    return conversions;
}

std::optional<std::vector<std::string_view>> MatchPrintfFormat(std::string_view format,
                                                               std::string_view text) {
    std::vector<std::string_view> arguments;
    if (!Match(SplitFormat(format), 0, text, arguments)) {
        return std::nullopt;
    }
    return arguments;
}

std::string FillPrintfFormat(std::string_view format,
                             const std::vector<std::string_view>& arguments) {
    std::string text;
    size_t next = 0;
    for (const Piece& piece : SplitFormat(format)) {
        if (!piece.conversion) {
            text += piece.text;
        } else if (next < arguments.size()) {
            text += arguments[next++];
        }
    }
    return text;
}

std::optional<std::string> RemakeInFormat(std::string_view format, std::string_view text,
                                          std::string_view translatedFormat) {
    std::optional<std::vector<std::string_view>> arguments = MatchPrintfFormat(format, text);
    if (!arguments) {
        return std::nullopt;
    }
    // The arguments are views into `text`; FillPrintfFormat copies them within this call.
    return FillPrintfFormat(translatedFormat, *arguments);
}

}  // namespace kuren
