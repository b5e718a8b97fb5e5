/*
 * Sets up libcurl and the options a transfer needs, and checks text before it enters a URL or
 * header. The setters change the handle they are given; the checks keep no state and only return a
 * yes or no.
 */
#include "http/curl_common.h"

#include <cstring>
#include <new>
#include <mutex>

#include "common/settings.h"

namespace kxsdk {
namespace http {

const char* const kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/109.0.0.0 Safari/537.36";

// Concurrent first callers wait until the one running the set-up has finished.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void ApplyTlsAndResolve(CURL* curl, curl_slist** resolve) {
    *resolve = nullptr;
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const common::HttpTestOverrides overrides = common::http_test_overrides();
    // A non-empty test bundle wins over the settings; if both are empty, libcurl keeps its
    // default.
    const std::string& bundle =
        overrides.ca_bundle.empty() ? common::settings().ca_bundle : overrides.ca_bundle;
    if (!bundle.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, bundle.c_str());  // libcurl copies it
    for (const std::string& entry : overrides.resolve) {
        curl_slist* next = curl_slist_append(*resolve, entry.c_str());
        // A failed append returns null and leaves the list intact, so the old head is kept and
        // only that entry is dropped.
        if (next)
            *resolve = next;
    }
    if (*resolve)
        curl_easy_setopt(curl, CURLOPT_RESOLVE, *resolve);
}

bool ValidHost(const char* host) {
    if (!host || !*host)
        return false;
    for (const char* p = host; *p; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool ValidPath(const char* path) {
    if (!path || path[0] != '/')
        return false;
    // Read as unsigned so that bytes from 0x80 up pass; as negative chars they would fall under
    // the 0x20 test.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        if (*p <= 0x20 || *p == 0x7f || *p == '\\')
            return false;
    }
    return true;
}

void ApplyReplyLimit(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBody));
}

bool AppendCapped(std::string& text, const char* data, size_t n, size_t limit) {
    // Testing n first keeps limit - n from wrapping below zero. With limit 10 and n 4, a text of
    // up to 6 bytes is accepted.
    if (n > limit || text.size() > limit - n)
        return false;
    try {
        text.append(data, n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool ValidHeaderText(const char* text) {
    return text && !std::strpbrk(text, "\r\n");
}

}  // namespace http
}  // namespace kxsdk
