/*
 * Builds, once per process, an EC P-256 test CA and three server certificates it signs, writes the
 * CA certificate to a PEM file, and hands out server contexts that present one of those
 * certificates. ThePki holds everything in a function-local static, so the first call of
 * TestCaFile or NewTestServerContext generates the keys and certificates and writes the file. Its
 * destructor runs at process exit, removes the file and frees the objects. Any OpenSSL failure
 * while building throws std::runtime_error.
 */
#include "test_tls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace kuren::test {

namespace {

// Seconds per day, for the notBefore and notAfter offsets, which X509_gmtime_adj counts from the
// current time.
constexpr long kDay = 24 * 60 * 60;

// Builds the extension from OpenSSL config text. Issuer and subject are set in the context so that
// "hash" and "keyid" can be computed from their keys. Text OpenSSL rejects throws. X509_add_ext
// stores a copy, so the local extension is freed right after.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) {
        throw std::runtime_error("test tls: bad extension");
    }
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for key, signed by issuerKey (self-signed when issuer is null).
X509* MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                      long fromSeconds, long toSeconds, const char* altNames, long serial) {
    X509* certificate = X509_new();
    // Version value 2 is X.509 v3 (the field counts from zero), which certificates need in order
    // to carry extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // The window is relative to now. For example, Expired gets -10 days to -1 day, so it ended a
    // day ago, while the others run from a day ago to 30 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate), fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate), toSeconds);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // Without an issuer the certificate signs itself, so its issuer name equals its own subject
    // name and the CA-only extensions are added.
    X509* signer = issuer != nullptr ? issuer : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer));
    if (issuer == nullptr) {
        AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(certificate, signer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
        // The leaf's authority key identifier is taken from the issuer's subject key identifier,
        // which the CA carries through its "hash" extension.
        AddExtension(certificate, signer, NID_subject_alt_name, altNames);
        AddExtension(certificate, signer, NID_authority_key_identifier, "keyid");
    }
    // A self-signed certificate has no issuerKey and is signed with its own key, using SHA-256.
    if (X509_sign(certificate, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) == 0) {
        throw std::runtime_error("test tls: signing failed");
    }
    return certificate;
}

// Owns every key and certificate. One server key is shared by the three leaf certificates, which
// differ only in validity window or names.
struct Pki {
    EVP_PKEY* caKey = nullptr;
    X509* ca = nullptr;
    EVP_PKEY* serverKey = nullptr;
    X509* good = nullptr;
    X509* expired = nullptr;
    X509* wrongName = nullptr;
    std::string caFile;

    Pki() {
        caKey = EVP_EC_gen("P-256");
        serverKey = EVP_EC_gen("P-256");
        if (caKey == nullptr || serverKey == nullptr) {
            throw std::runtime_error("test tls: key generation failed");
        }
        ca =
            MakeCertificate(caKey, "kuren test CA", nullptr, nullptr, -kDay, 30 * kDay, nullptr, 1);
        const char* names = "IP:127.0.0.1,IP:::1,DNS:localhost";
        good = MakeCertificate(serverKey, "localhost", ca, caKey, -kDay, 30 * kDay, names, 2);
        expired = MakeCertificate(serverKey, "localhost", ca, caKey, -10 * kDay, -kDay, names, 3);
        wrongName = MakeCertificate(serverKey, "wrong.example", ca, caKey, -kDay, 30 * kDay,
                                    "DNS:wrong.example", 4);
        // The process id in the name keeps test processes that run in parallel from writing over
        // each other's CA file.
        caFile = "/tmp/kuren-test-ca-" + std::to_string(getpid()) + ".pem";
        FILE* file = std::fopen(caFile.c_str(), "w");
        if (file == nullptr || PEM_write_X509(file, ca) == 0) {
            throw std::runtime_error("test tls: cannot write the CA file");
        }
        std::fclose(file);
    }
    ~Pki() {
        std::remove(caFile.c_str());
        X509_free(wrongName);
        X509_free(expired);
        X509_free(good);
        X509_free(ca);
        EVP_PKEY_free(serverKey);
        EVP_PKEY_free(caKey);
    }
};

// A function-local static is initialized once, even with concurrent first callers, and is
// destroyed at normal process exit.
Pki& ThePki() {
    static Pki pki;
    return pki;
}

}  // namespace

const std::string& TestCaFile() {
    return ThePki().caFile;
}

// Any value other than Good or Expired selects the WrongName certificate. The caller owns the
// returned context. SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey take their own references,
// so the certificate and key stay owned by the Pki.
SSL_CTX* NewTestServerContext(TestCertificate certificate) {
    Pki& pki = ThePki();
    X509* chosen = certificate == TestCertificate::Good      ? pki.good
                   : certificate == TestCertificate::Expired ? pki.expired
                                                             : pki.wrongName;
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr || SSL_CTX_use_certificate(context, chosen) != 1 ||
        SSL_CTX_use_PrivateKey(context, pki.serverKey) != 1) {
        throw std::runtime_error("test tls: server context failed");
    }
    return context;
}

}  // namespace kuren::test
