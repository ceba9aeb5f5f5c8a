// Reads and writes keys of an INI file made of arbitrary bytes, in memory and through the file
// functions, and checks that a write changes its own key only and reads back as written.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/ini_file.h"
#include "platform/text_encoding.h"

namespace {

using namespace kuren::fuzz;

struct Name {
    const char* section;
    const char* key;
};

// Names the program uses, in other letter cases, and a section the seeds do not have.
constexpr Name kNames[] = {{"ENV", "CONNUM"},    {"env", "proxy"},       {"IMPORT", "TYPE"},
                           {"WINDOW", "X"},      {"APPLICATION", "WND"}, {"DLMANAGER", "Y"},
                           {"KUREN", "LOCALDIR"}};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

std::vector<std::optional<std::string>> AllValues(const kuren::CIniDocument& doc) {
    std::vector<std::optional<std::string>> values;
    for (const Name& name : kNames) {
        values.push_back(doc.Get(name.section, name.key));
    }
    return values;
}

// A value reads back exactly when it has no blank or quote at its ends.
bool ReadsBackExactly(std::string_view value) {
    if (value.empty()) {
        return true;
    }
    auto plain = [](char c) {
        return c != ' ' && c != '\t' && c != '\v' && c != '\f' && c != '"' && c != '\'';
    };
    return plain(value.front()) && plain(value.back());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    size_t which = provider.ConsumeIntegralInRange<size_t>(0, kNameCount - 1);
    bool throughFile = provider.ConsumeBool();
    std::string value = provider.ConsumeRandomLengthString(64);
    std::string content = provider.ConsumeRemainingBytesAsString();
    // Callers hand over one line of UTF-8.
    value = value.substr(0, value.find_first_of("\r\n"));
    if (!kuren::IsValidUtf8(value)) {
        value = kuren::DecodeTextLine(value);
    }

    kuren::CIniDocument doc(content);
    std::vector<std::optional<std::string>> before = AllValues(doc);
    for (const auto& read : before) {
        Check(!read || kuren::IsValidUtf8(*read));
    }
    for (const std::string& line : doc.Lines()) {
        Check(kuren::IsValidUtf8(line));
    }
    // The written file reads as the document did.
    Check(AllValues(kuren::CIniDocument(doc.Serialize())) == before);

    const Name& name = kNames[which];
    doc.Set(name.section, name.key, value);
    std::vector<std::optional<std::string>> after = before;
    std::optional<std::string> written = doc.Get(name.section, name.key);
    Check(written.has_value());
    if (ReadsBackExactly(value)) {
        Check(*written == value);
    }
    after[which] = written;
    Check(AllValues(doc) == after);
    Check(AllValues(kuren::CIniDocument(doc.Serialize())) == after);

    if (!throughFile || Folder().empty()) {
        return 0;
    }
    std::string path = Folder() + "/KUREN.INI";
    if (!WriteFile(path, content)) {
        return 0;
    }
    for (size_t i = 0; i < kNameCount; ++i) {
        std::string read = kuren::IniGetString(path, kNames[i].section, kNames[i].key, "-");
        Check(before[i] ? read.size() <= before[i]->size() : read == "-");
        int number = kuren::IniGetInt(path, kNames[i].section, kNames[i].key, -7);
        Check(before[i] && !before[i]->empty() ? number == kuren::ParseProfileInt(*before[i])
                                               : number == -7);
    }
    Check(kuren::IniWriteString(path, name.section, name.key, value));
    Check(AllValues(kuren::CIniDocument::LoadFile(path)) == after);
    return 0;
}
