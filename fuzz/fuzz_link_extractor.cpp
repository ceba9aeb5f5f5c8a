// Feeds arbitrary pages to the link extractor: the first two bytes choose the TYPE bits and the
// extension list, the rest is the page. The page is also decoded as one attribute value.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "harvest/char_references.h"
#include "harvest/link_extractor.h"
#include "platform/text_encoding.h"
#include "settings/extract_options.h"

namespace {

int PageFile() {
    static int fd = memfd_create("kuren_fuzz_page", MFD_CLOEXEC);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint32_t bits[] = {kuren::TypeLinks, kuren::TypeImages, kuren::TypeEmbeds,
                             kuren::TypeFollowLinks, kuren::TypeAnyExtension};
    uint32_t type = 0;
    for (size_t i = 0; i < 5; ++i) {
        if ((data[0] >> i) & 1) {
            type |= bits[i];
        }
    }
    const char* lists[] = {"", ";", ".gif;.jpg;.jpeg;", ".htm;;.JPG; .png;x", ".php;.cgi;"};
    const char* paths[] = {"/", "/page.htm", "/a/b/c/", "/a/b/../c/page.htm?x=/y", "noslash"};
    const char* extensions = lists[data[1] % 5];
    const char* plainPath = paths[(data[1] / 5) % 5];

    int fd = PageFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        return 0;
    }
    size_t written = 0;
    while (written < size - 2) {
        ssize_t n = write(fd, data + 2 + written, size - 2 - written);
        if (n <= 0) {
            return 0;
        }
        written += static_cast<size_t>(n);
    }

    // Decoding never grows a value (the extractor keeps its bounds) and keeps text valid.
    std::string_view value(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string decoded = kuren::DecodeCharacterReferences(value);
    kuren::fuzz::Check(decoded.size() <= value.size());
    kuren::fuzz::Check(!kuren::IsValidUtf8(value) || kuren::IsValidUtf8(decoded));
    kuren::fuzz::Check(value.find('&') != std::string_view::npos || decoded == value);

    kuren::CLinkExtractor extractor(type, extensions);
    extractor.ScanDescriptor(fd);
    std::vector<std::string> output;
    std::vector<std::string> follow;
    extractor.Resolve("h", plainPath, output, (data[1] & 0x80) != 0 ? &follow : nullptr);
    return 0;
}
