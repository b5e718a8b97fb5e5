// Pieces shared by the HTTP client and the upload thread: one-time libcurl set-up,
// TLS peer verification, and the checks every URL part passes before use.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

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

// A device may answer with an endless or huge reply: no reply of ours needs
// more than this, so the transfer stops there and fails as a write error.
constexpr size_t kMaxReplyBody = size_t{4} * 1024 * 1024;
constexpr size_t kMaxReplyHead = size_t{64} * 1024;

// Refuses a reply whose announced length is already over kMaxReplyBody.
void ApplyReplyLimit(CURL* curl);

// Appends n bytes unless that takes the text past limit (or memory runs out);
// false then, and the text is unchanged.
bool AppendCapped(std::string& text, const char* data, size_t n, size_t limit);

// Dotted IPv4 or host-name characters (letters, digits, '-', '.').
bool ValidHost(const char* host);
// Starts with '/', no control byte, blank, DEL or backslash.
bool ValidPath(const char* path);
// No CR or LF: the text goes into a request header line.
bool ValidHeaderText(const char* text);

}  // namespace http
}  // namespace kxsdk
