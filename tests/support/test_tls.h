#pragma once

// Certificates for the TLS mode of the loopback test server, made once per process with the
// OpenSSL API: a test CA (written to a PEM file a client can be told to trust) and server
// certificates it signed.

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace kuren::test {

enum class TestCertificate {
    Good,       // valid now, for IPs 127.0.0.1 and ::1 and DNS localhost
    Expired,    // for the same names, but its time ended yesterday
    WrongName,  // valid now, but only for DNS wrong.example
};

// Path of a PEM file holding the test CA's certificate (removed when the process ends).
const std::string& TestCaFile();

// A new server context presenting the certificate (signed by the test CA) and its key.
SSL_CTX* NewTestServerContext(TestCertificate certificate);

}  // namespace kuren::test
