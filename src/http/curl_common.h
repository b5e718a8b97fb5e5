// Pieces shared by the HTTP client and the upload thread: one-time libcurl set-up,
// TLS peer verification, and the checks every URL part passes before use.
#pragma once

#include <curl/curl.h>

#include <cstddef>

namespace kxsdk {
namespace http {

// The fixed browser-style user-agent text.
extern const char* const kUserAgent;

// curl_global_init, once per process.
void GlobalInit();

// Certificate and host-name verification on, the CA bundle from the settings, and
// the test resolve entries. *resolve receives the list the handle now points to;
// the caller frees it with curl_slist_free_all after curl_easy_cleanup.
void ApplyTlsAndResolve(CURL* curl, curl_slist** resolve);

// Dotted IPv4 or host-name characters (letters, digits, '-', '.').
bool ValidHost(const char* host);
// Starts with '/', no control byte, blank, DEL or backslash.
bool ValidPath(const char* path);
// No CR or LF: the text goes into a request header line.
bool ValidHeaderText(const char* text);

}  // namespace http
}  // namespace kxsdk
