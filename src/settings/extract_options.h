#pragma once

#include <cstdint>
#include <string>

#include "platform/file_util.h"

namespace kuren {

// Bits of the TYPE word of the extraction options.
enum TypeFlag : uint32_t {
    TypeLinks = 0x1,
    TypeImages = 0x2,
    TypeImageGroup = 0x10,
    TypeHtmlGroup = 0x20,
    TypeAvGroup = 0x40,
    TypeArcGroup = 0x80,
    TypeOtherGroup = 0x100,
    TypeEmbeds = 0x800,
    TypeAnyExtension = 0x1000,
    TypeFollowLinks = 0x2000,
    TypeDigitInName = 0x4000,
};

// The extraction options record: section IMPORT of KUREN.INI.
struct CExtractOptions {
    uint32_t typeFlags = TypeLinks | TypeImageGroup;    // TYPE
    std::string imageExtensions = ".gif;.jpg;.jpeg";    // IMAGE_EXT
    std::string htmlExtensions = ".htm;.html";          // HTML_EXT
    std::string avExtensions = ".wav;.mp3;.mpg;.mpeg";  // AV_EXT
    std::string archiveExtensions = ".zip;.lzh";        // ARC_EXT
    std::string otherExtensions;                        // OTHER_EXT
    std::string combinedExtensions;                     // not stored; rebuilt before every use

    bool Has(TypeFlag flag) const { return (typeFlags & flag) != 0; }

    // Reads the six IMPORT keys, each with the current value as default.
    void Load(const std::string& settingsPath);
    // Writes the six IMPORT keys in the same order; a failed write leaves the file as it was.
    FileWriteResult Save(const std::string& settingsPath) const;
};

}  // namespace kuren
