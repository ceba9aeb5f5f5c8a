// Loads arbitrary bytes as a ".dlu" list file, a text list file and the list autosave file, then
// checks that every loaded text is valid UTF-8 and that the rows survive a save and a reload.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/text_encoding.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "urllist/list_file_reader.h"
#include "urllist/list_files.h"
#include "urllist/url_list.h"

namespace {

using namespace kuren::fuzz;

void CheckValidText(const kuren::CUrlList& list) {
    for (int i = 0; i < list.RowCount(); ++i) {
        for (int column = 0; column < kuren::kColumnCount; ++column) {
            Check(kuren::IsValidUtf8(list.Text(i, kuren::ColumnAt(column))));
        }
        Check(list.GetState(i) >= kuren::UrlState::New &&
              list.GetState(i) <= kuren::UrlState::Done);
    }
}

// A stored value is one line: the writer turns line breaks inside it into blanks.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Writing the rows and reading them back gives the same rows.
void CheckRoundTrip(const kuren::CUrlList& list, const std::string& saved) {
    kuren::CAppSettings settings;
    kuren::CExtractOptions options;
    kuren::CUrlList again(settings, options);
    kuren::CListFileReader reader(saved);
    Check(kuren::ReadRecords(reader, again, 0).added == again.RowCount());
    Check(again.RowCount() == list.RowCount());
    for (int i = 0; i < list.RowCount(); ++i) {
        for (kuren::UrlColumn column :
             {kuren::UrlColumn::Status, kuren::UrlColumn::Time, kuren::UrlColumn::Url,
              kuren::UrlColumn::Referer, kuren::UrlColumn::File}) {
            Check(again.Text(i, column) == OneLine(list.Text(i, column)));
        }
        // Only the marked states are stored; the others follow from the status text.
        kuren::UrlState state = list.GetState(i);
        if (state == kuren::UrlState::New || state == kuren::UrlState::Failed) {
            state = list.Text(i, kuren::UrlColumn::Status) == "-" ? kuren::UrlState::New
                                                                  : kuren::UrlState::Failed;
        }
        Check(again.GetState(i) == state);
    }
}

std::vector<std::string> SortedUrls(const kuren::CUrlList& list) {
    std::vector<std::string> urls;
    for (int i = 0; i < list.RowCount(); ++i) {
        urls.push_back(list.Text(i, kuren::UrlColumn::Url));
    }
    std::sort(urls.begin(), urls.end());
    return urls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = Folder();
    if (folder.empty()) {
        return 0;
    }
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string dlu = folder + "/list.dlu";
    std::string text = folder + "/list.txt";
    std::string autosave = folder + "/" + kuren::kAutosaveName;
    if (!WriteFile(dlu, bytes) || !WriteFile(text, bytes) || !WriteFile(autosave, bytes)) {
        return 0;
    }

    kuren::CAppSettings settings;
    kuren::CExtractOptions options;

    // The list format, from the file and from memory.
    kuren::CUrlList fromFile(settings, options);
    kuren::LoadListResult loaded = kuren::LoadListFiles(fromFile, {dlu});
    Check(loaded.message.empty());
    Check(loaded.added == fromFile.RowCount());
    CheckValidText(fromFile);
    kuren::CUrlList fromMemory(settings, options);
    kuren::CListFileReader reader{std::string(bytes)};
    Check(kuren::ReadRecords(reader, fromMemory, 0).added == fromFile.RowCount());
    CheckRoundTrip(fromFile, kuren::ListFormatText(fromFile));
    CheckRoundTrip(fromFile, kuren::AutosaveText(fromFile));

    // The autosave file, read after rows that are already there.
    int before = fromFile.RowCount();
    int added = kuren::LoadAutosave(fromFile, folder).added;
    Check(fromFile.RowCount() == before + added && added == before);

    // The text format, read in blocks of 4096 bytes: it reads as the whole text would unless a
    // full block without a line break ends the reading early.
    kuren::CUrlList plain(settings, options);
    int textAdded = 0;
    Check(kuren::LoadTextListFile(plain, text, &textAdded));
    Check(textAdded == plain.RowCount());
    CheckValidText(plain);
    constexpr size_t kBlock = 4096;
    bool endsEarly = false;
    for (size_t at = 0; at + kBlock <= size; at += kBlock) {
        endsEarly = endsEarly || bytes.substr(at, kBlock).find('\n') == std::string_view::npos;
    }
    kuren::CUrlList direct(settings, options);
    std::string decoded;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t eol = bytes.find('\n', pos);
        size_t end = eol == std::string_view::npos ? bytes.size() : eol + 1;
        decoded += kuren::DecodeTextLine(bytes.substr(pos, end - pos));
        pos = end;
    }
    direct.AddFromText(decoded);
    std::vector<std::string> wholeUrls = SortedUrls(direct);
    std::vector<std::string> blockUrls = SortedUrls(plain);
    if (endsEarly) {
        Check(
            std::includes(wholeUrls.begin(), wholeUrls.end(), blockUrls.begin(), blockUrls.end()));
    } else {
        Check(wholeUrls == blockUrls);
    }
    kuren::CUrlList both(settings, options);
    loaded = kuren::LoadListFiles(both, {text, dlu});
    Check(loaded.added == both.RowCount() && loaded.added == textAdded + before);
    return 0;
}
