#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kuren {

// A second start of kuren on a working folder passes its URLs and text to the first one through
// files "DLPR<seconds><milliseconds>.tmp" in that folder. Lines end in CR LF:
//   TEXT=<first line of the text>      (only when there is text)
//   <TAB><each further line of the text>
//   URL=<url>                          (one per URL, in order)

enum class HandoverWriteStatus {
    NothingToWrite,  // no URL and no text
    Written,
    Failed,  // the folder cannot take the file; nothing was left behind
};

struct HandoverWriteResult {
    HandoverWriteStatus status = HandoverWriteStatus::NothingToWrite;
    std::string path;  // the file written
};

// The file content; every line break of the text (CR LF, LF or CR) continues on a TAB line.
std::string FormatHandoverContent(std::string_view text, const std::vector<std::string>& urls);

// Appends the items of one file to `texts` and `urls`; continuation lines join with CR LF.
void ParseHandoverContent(std::string_view content, std::vector<std::string>& texts,
                          std::vector<std::string>& urls);

// Writes the file under a name no other hand-over file has. The content appears under its final
// name only when complete, so an intake running at the same moment never reads half a file.
HandoverWriteResult WriteHandoverFile(const std::string& workingFolder, std::string_view text,
                                      const std::vector<std::string>& urls);

// Reads and deletes every hand-over file of the folder, oldest first. A file that cannot be read
// is deleted all the same. Returns the number of files taken.
int TakeHandoverFiles(const std::string& workingFolder, std::vector<std::string>& texts,
                      std::vector<std::string>& urls);

}  // namespace kuren
