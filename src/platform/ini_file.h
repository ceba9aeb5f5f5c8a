#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_util.h"

namespace kuren {

// Longest string a profile read returns: the Windows-era program read through a 512-byte buffer.
inline constexpr size_t kIniMaxValueChars = 511;

// A profile (INI) file held as its lines, so that a change touches only its own line and every
// other line, comment and section stays as it was. Section and key names compare without regard
// to ASCII case; the first matching section and the first matching key in it count.
class CIniDocument {
  public:
    // Lines that are not valid UTF-8 are decoded from CP932; a leading UTF-8 BOM is dropped.
    explicit CIniDocument(std::string_view content = {});

    // An empty document when the file is missing or cannot be read.
    static CIniDocument LoadFile(const std::string& path);

    // The value as written (blanks around it removed, one pair of enclosing quotes removed), or
    // nothing when the section or key is missing or the line has no "=".
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Replaces the key's line, or adds the key at the end of its section, or adds the section at
    // the end of the file. A value is one line: it is cut at its first line break.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // UTF-8 without BOM, with the line ends the file had (LF for a new file).
    std::string Serialize() const;

    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    struct Span {
        size_t header = 0;  // index of the "[SECTION]" line
        size_t end = 0;     // one past the section's last line
    };
    std::optional<Span> FindSection(std::string_view section) const;

    std::vector<std::string> lines_;
    std::string lineEnd_ = "\n";
};

// The integer rule of the Windows profile call: leading blanks, an optional sign, then the
// leading decimal digits (wrapping at 32 bits); text without digits reads as 0.
int ParseProfileInt(std::string_view text);

// Missing file, section or key gives the default; strings are cut to kIniMaxValueChars
// characters without splitting a character.
std::string IniGetString(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view defaultValue);
// A missing or empty value gives the default, anything else reads as ParseProfileInt.
int IniGetInt(const std::string& path, std::string_view section, std::string_view key,
              int defaultValue);

// Read, change one key, replace the file atomically. False when the file exists but cannot be
// read (it is then left alone) or cannot be replaced.
bool IniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);

// Several keys of one section in one replacement of the file, in the order given; the result
// says why a file that could not be read or replaced was left as it was.
FileWriteResult IniWriteStrings(const std::string& path, std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace kuren
