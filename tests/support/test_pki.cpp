/*
 * Builds a two-level certificate chain with OpenSSL: a self-signed CA, then a server certificate
 * signed with the CA's key. MakeTestPki creates the directory and both keys, has MakeCert fill and
 * sign each certificate, and stores the results as PEM. The CA's key is never written to disk.
 * After a success the caller owns the directory and ends it with RemoveTestPki.
 */
#include "support/test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kxtest {

namespace {

bool AddExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells OpenSSL where to look: "hash" is computed from the key of cert, and
    // "keyid" is read from issuer.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    X509_EXTENSION_free(ext);
    return ok;
}

X509* MakeCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, long serial) {
    X509* cert = X509_new();
    if (!cert)
        return nullptr;
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago, so a small clock difference does not make it "not yet valid", until
    // two days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("kxtest"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    // Without an issuer the certificate names itself as issuer, which makes it the root.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    bool ok;
    X509* signer = issuer ? issuer : cert;
    if (!issuer) {
        // The CA's subject key identifier must exist before a server certificate is made, whose
        // authority key identifier is taken from it.
        ok = AddExt(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
             AddExt(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             AddExt(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        const std::string san = std::string("DNS:") + cn;
        ok = AddExt(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
             AddExt(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
             AddExt(cert, signer, NID_ext_key_usage, "serverAuth") &&
             AddExt(cert, signer, NID_subject_alt_name, san.c_str()) &&
             AddExt(cert, signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    if (!ok || X509_sign(cert, issuer ? issuer_key : key, EVP_sha256()) == 0) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

bool WriteCert(const std::string& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    const bool ok = PEM_write_X509(f, cert) == 1;
    // fclose stands first so that the file is closed even after a failed write; it also reports
    // data that could not be flushed.
    return std::fclose(f) == 0 && ok;
}

bool WriteKey(const std::string& path, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool MakeTestPki(const std::string& host_name, TestPki* out) {
    char dir[] = "/tmp/kxtest-pki-XXXXXX";
    if (!mkdtemp(dir))
        return false;
    TestPki pki;
    pki.dir = dir;
    pki.ca_file = pki.dir + "/ca.pem";
    pki.cert_file = pki.dir + "/server.pem";
    pki.key_file = pki.dir + "/server.key";

    EVP_PKEY* ca_key = EVP_EC_gen("P-256");
    EVP_PKEY* server_key = EVP_EC_gen("P-256");
    X509* ca = ca_key ? MakeCert(ca_key, "kxtest CA", nullptr, nullptr, 1) : nullptr;
    X509* server =
        (ca && server_key) ? MakeCert(server_key, host_name.c_str(), ca, ca_key, 2) : nullptr;
    // A non-null server implies that the CA and both keys exist, so the writers get no null
    // pointer.
    const bool ok = server && WriteCert(pki.ca_file, ca) && WriteCert(pki.cert_file, server) &&
                    WriteKey(pki.key_file, server_key);
    // These free functions accept null, so one clean-up serves every way the steps above can fail.
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(server_key);
    EVP_PKEY_free(ca_key);
    if (!ok) {
        // Some files may not exist yet; the results of unlink are ignored, so a partial set is
        // removed too.
        RemoveTestPki(pki);
        return false;
    }
    *out = pki;
    return true;
}

void RemoveTestPki(const TestPki& pki) {
    if (pki.dir.empty())
        return;
    for (const std::string& f : {pki.ca_file, pki.cert_file, pki.key_file})
        if (!f.empty())
            ::unlink(f.c_str());
    ::rmdir(pki.dir.c_str());
}

}  // namespace kxtest
