#pragma once

#include <string>

namespace kuren {

// The public suffix rules come from libpsl's newest list on the system (its built-in copy when
// there is none), loaded once per process. Host and domain are lower case, without brackets.

// A domain cookie for `domain` may be sent to `host`: the same name, or a sub-domain of a
// domain that is not a public suffix ("com", "co.jp"); an IP address only to itself.
bool DomainCookieAcceptable(const std::string& host, const std::string& domain);

// `domain` is a public suffix: nobody can register a name below it for their own.
bool IsPublicSuffix(const std::string& domain);

}  // namespace kuren
