#pragma once

namespace kuren {

// The three request forms of a URL; the answer head is judged by the form that asked.
enum class RequestKind {
    PlainGet,   // "GET ... HTTP/1.0" ("HTTP/1.1" when connections are kept alive)
    RangedGet,  // "GET ... HTTP/1.1" continuing a partial file
    Head,       // "HEAD ... HTTP/1.1" before a ranged GET
};

}  // namespace kuren
