#include "engine/http/public_suffix.h"

#include <libpsl.h>

#include <memory>

namespace kuren {

namespace {

struct PslFree {
    void operator()(psl_ctx_t* context) const { psl_free(context); }
};

// Read-only once made, so every worker may ask it at once.
const psl_ctx_t* Rules() {
    static const std::unique_ptr<psl_ctx_t, PslFree> rules(psl_latest(nullptr));
    return rules ? rules.get() : psl_builtin();
}

}  // namespace

bool DomainCookieAcceptable(const std::string& host, const std::string& domain) {
    return psl_is_cookie_domain_acceptable(Rules(), host.c_str(), domain.c_str()) != 0;
}

bool IsPublicSuffix(const std::string& domain) {
    return psl_is_public_suffix(Rules(), domain.c_str()) != 0;
}

}  // namespace kuren
