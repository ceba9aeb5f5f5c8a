#pragma once

// A numbered gallery for range probes, served by the loopback test server (see test_server.h):
//
//   RangeGallery gallery;  // /p001.jpg to /p097.jpg exist
//   server.SetFallback(gallery.AsHandler());
//   ... probe server.Url("/p[001-120].jpg") ...
//   EXPECT_LE(server.RequestCount(), bound);  // the server counts what was asked
//
// A number of the pattern between first and last answers 200 (HEAD: the head alone; GET with
// "Range: bytes=0-0": 206 with its first byte), image/jpeg, 1000 + n bytes long; anything
// else 404, or, with softNotFound, 200 with one HTML page.

#include <cstdint>
#include <string>

#include "test_server_reply.h"

namespace kuren::test {

struct RangeGallery {
    std::string prefix = "/p";
    int digits = 3;
    std::string suffix = ".jpg";
    int64_t first = 1;
    int64_t last = 97;
    bool softNotFound = false;  // a missing number answers 200 with the same page
    int64_t forbidden = -1;     // this number answers 403
    bool headRefused = false;   // HEAD answers 405
    // A GET ignores its range: 200 with a head that announces 10 MB, a few bytes, then nothing
    // more until the server ends (a client that reads the body never gets past it).
    bool rangeIgnored = false;

    // The path of number n, zero-filled like the pattern.
    std::string PathOf(int64_t n) const;
    Handler AsHandler() const;
};

}  // namespace kuren::test
