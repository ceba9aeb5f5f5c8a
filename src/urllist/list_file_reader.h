#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace kuren {

// Reads a list file (".dlu" or the list autosave) line by line. Line ends (LF, CR LF) are
// removed; values are decoded with the text-line rule, so files of the Windows era load.
class CListFileReader {
  public:
    CListFileReader() = default;
    // A reader over text already in memory.
    explicit CListFileReader(std::string content) : content_(std::move(content)), open_(true) {}

    // False when the file cannot be opened or read.
    bool Open(const std::string& path);
    bool IsOpen() const { return open_; }

    // Reads on until a line that begins with "URLNUM=" and gives its number (0 without digits).
    bool FindCount(long long* count);
    // Reads on until a line that begins with `key` and gives the rest of that line.
    bool FindKey(std::string_view key, std::string* value);
    // The same, but fails on a line that begins with "[URL" (which is then used up).
    bool FindKeyInRecord(std::string_view key, std::string* value);

  private:
    bool NextLine(std::string_view* line);

    std::string content_;
    size_t pos_ = 0;
    bool open_ = false;
};

}  // namespace kuren
