// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary Content-Disposition values, alone and inside a response head, and checks that
// whatever name comes out is made into one a file can safely take.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/files/storage_path.h"
#include "engine/http/content_disposition.h"
#include "engine/http/http_response.h"
#include "fuzz_support.h"
#include "platform/text_encoding.h"

namespace {

using kuren::fuzz::Check;

bool IsSafeByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b != 0x7F && std::string_view("/\\*\":,;?|").find(c) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> name = kuren::ContentDispositionFileName(value);
    if (!name) {
        return 0;
    }
    Check(!name->empty() && kuren::IsValidUtf8(*name));
    const std::string safe = kuren::ServerFileName(*name);
    if (safe.empty()) {
        return 0;
    }
    Check(kuren::IsValidUtf8(safe));
    Check(safe.size() <= kuren::kMaxFileNameBytes);
    Check(safe.front() != '.');
    for (char c : safe) {
        Check(IsSafeByte(c));
    }
    Check(!kuren::IsOwnFileName(safe) && !kuren::IsPartFileName(safe));
    // A safe name stays as it is.
    Check(kuren::ServerFileName(safe) == safe);

    // The same value as a header line reaches the parser unchanged, blanks around it aside.
    if (value.find_first_of("\r\n") == std::string_view::npos) {
        kuren::HttpResponseInfo info;
        kuren::ParseResponseHead(
            "HTTP/1.1 200 OK\r\nContent-Disposition: " + std::string(value) + "\r\n\r\n", info);
        Check(kuren::ContentDispositionFileName(info.contentDisposition) == name);
    }
    return 0;
}
