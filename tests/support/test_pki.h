// A throwaway certificate authority and one server certificate, made at test time,
// for loopback HTTPS fakes that the client verifies in full.
#pragma once

#include <string>

namespace kxtest {

struct TestPki {
    std::string dir;        // a fresh temporary directory holding the files
    std::string ca_file;    // the CA certificate (PEM): the client's CA bundle
    std::string cert_file;  // the server certificate (PEM)
    std::string key_file;   // the server key (PEM)
};

// Server certificate with subject CN and DNS subject-alternative name host_name,
// signed by a new CA. False when OpenSSL or the file system fails.
bool MakeTestPki(const std::string& host_name, TestPki* out);
// Deletes the files and the directory.
void RemoveTestPki(const TestPki& pki);

}  // namespace kxtest
