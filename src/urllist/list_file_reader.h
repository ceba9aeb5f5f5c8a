#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kuren {

// One "[URL]" section of a list file: the first value of each key it holds, and how many URL
// lines it holds (a second one means the header of a record was lost).
struct ListRecord {
    std::optional<std::string> status;   // STATUS
    std::optional<std::string> mark;     // FUNC
    std::optional<std::string> time;     // TIME
    std::optional<std::string> url;      // URL, leading blanks skipped
    std::optional<std::string> referer;  // REFERER
    std::optional<std::string> file;     // DLFILE
    int urlLines = 0;
};

// Reads a list file (".dlu" or the list autosave) line by line. Line ends (LF, CR LF) are
// removed; section and key names compare without regard to ASCII case and may stand between
// blanks; values are the rest of the line after "=", decoded with the text-line rule, so files
// of the Windows era load.
class CListFileReader {
  public:
    CListFileReader() = default;
    // A reader over text already in memory.
    explicit CListFileReader(std::string content);

    // False when the file cannot be opened or read; OpenError() then gives the errno.
    bool Open(const std::string& path);
    bool IsOpen() const { return open_; }
    int OpenError() const { return openError_; }
    // The file as read, byte for byte.
    const std::string& Bytes() const { return content_; }

    // Reads on to the next "[URL]" section and gives its keys; false at the end of the file.
    // Lines outside these sections are passed over, apart from the first URLNUM line.
    bool NextRecord(ListRecord* record);
    // URLNUM as far as the file has been read: atoi's number of its value (0 without digits),
    // nothing while no URLNUM line has been met.
    std::optional<long long> DeclaredCount() const { return declaredCount_; }

  private:
    bool NextLine(std::string_view* line);

    std::string content_;
    size_t pos_ = 0;
    bool open_ = false;
    int openError_ = 0;
    bool inRecord_ = false;  // the last section line read was "[URL]"
    std::optional<long long> declaredCount_;
};

}  // namespace kuren
