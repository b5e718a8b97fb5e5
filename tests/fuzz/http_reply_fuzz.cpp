// A device's HTTP reply as libcurl hands it to the client: header lines one by
// one, then the body in pieces, and the CGI readers on the captured body. The
// first byte seeds the piece sizes; with its top four bits set the body is fed again
// and again until it passes the reply limit. The rest is the reply, the head
// ending at the first blank line.
//
// Must hold: a sink takes every piece whole or refuses it (0) exactly when it
// would pass its limit; what is captured is what was taken, in order; the
// cookie is the text between ':' and ';' of the last Set-Cookie line taken (its
// line break cut off when there is no ';'); a reader that fails writes nothing.
#include <cstdint>
#include <cstring>
#include <string>

#include "protocol/hw_info_reply.h"
#include "fuzz_check.h"
#include "http/curl_common.h"
#include "http/kx_http.h"

using kxsdk::http::kMaxReplyBody;
using kxsdk::http::kMaxReplyHead;
using kxsdk::http::KxHttp;

namespace {

// The cookie rule, written out for one line; false when the line sets none.
bool ExpectedCookie(const std::string& line, std::string& cookie) {
    const size_t at = line.find("Set-Cookie");
    if (at == std::string::npos)
        return false;
    const size_t colon = line.find(':', at);
    if (colon == std::string::npos)
        return false;
    const size_t semi = line.find(';', colon);
    if (semi != std::string::npos) {
        cookie = line.substr(colon + 1, semi - colon - 1);
        return true;
    }
    std::string rest = line.substr(colon + 1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
        rest.pop_back();
    cookie = rest;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    uint32_t rng = data[0] * 2654435761u + 1;
    const bool flood = (data[0] & 0xf0) == 0xf0;
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t blank = reply.find("\r\n\r\n");
    const std::string head_text = blank == std::string::npos ? reply : reply.substr(0, blank + 4);
    const std::string body_text =
        blank == std::string::npos ? std::string() : reply.substr(blank + 4);

    // One client for the whole run (a libcurl handle per input is slow): what a
    // run captured is taken at its end, and the cookie carries over.
    static KxHttp* const client = new KxHttp();
    KxHttp& http = *client;
    std::string head_taken, cookie = http.GetCookie();
    size_t pos = 0;
    while (pos < head_text.size()) {
        size_t end = head_text.find('\n', pos);
        end = end == std::string::npos ? head_text.size() : end + 1;
        std::string line = head_text.substr(pos, end - pos);
        pos = end;
        const size_t r = kxsdk::http::writeHeader(&line[0], 1, line.size(), &http);
        if (head_taken.size() + line.size() > kMaxReplyHead) {
            FUZZ_CHECK(r == 0);
            continue;
        }
        FUZZ_CHECK(r == line.size());
        head_taken += line;
        std::string c;
        if (ExpectedCookie(line, c))
            cookie = c;
    }
    FUZZ_CHECK(http.GetCookie() == cookie);

    // In flood mode the body repeats (in pieces of up to 64 KiB, as libcurl
    // hands them over) until the sink refuses; only the count is compared.
    std::string unit = body_text;
    while (flood && !unit.empty() && unit.size() < 65536)
        unit += unit;
    const size_t max_piece = flood ? 65536 : 4096;
    std::string body_taken;
    size_t taken = 0;
    bool refused = false;
    do {
        size_t off = 0;
        while (off < unit.size()) {
            rng ^= rng << 13;
            rng ^= rng >> 17;
            rng ^= rng << 5;
            size_t n = 1 + rng % max_piece;
            if (n > unit.size() - off)
                n = unit.size() - off;
            std::string piece = unit.substr(off, n);
            off += n;
            const size_t r = kxsdk::http::writeBody(&piece[0], 1, n, &http);
            if (taken + n > kMaxReplyBody) {
                FUZZ_CHECK(r == 0);
                refused = true;
                break;  // libcurl ends the transfer here
            }
            FUZZ_CHECK(r == n);
            taken += n;
            if (!flood)
                body_taken += piece;
        }
    } while (flood && !refused && !unit.empty());

    std::string head, body;
    http.GetRecvHead(head);
    FUZZ_CHECK(head == head_taken);
    http.GetRecvBody(body);
    FUZZ_CHECK(body.size() == taken);
    FUZZ_CHECK(body.size() <= kMaxReplyBody);
    if (!flood)
        FUZZ_CHECK(body == body_taken);

    // The CGI readers on what was captured.
    std::string value = "keep";
    if (!kxsdk::protocol::OneCgiValue(body, value))
        FUZZ_CHECK(value == "keep");
    int state = -9, number = -9;
    char mac[18], serial[18];
    std::memset(mac, 'm', sizeof mac);
    std::memset(serial, 's', sizeof serial);
    _KX_FS_INFO_EX info;
    std::memset(&info, 0x5a, sizeof info);
    const int r = kxsdk::protocol::ReadHwInfo(true, 200, body, &state, mac, serial, &number, &info);
    FUZZ_CHECK(r == 0 || r == -1);
    if (r == 0)
        FUZZ_CHECK(std::memchr(mac, '\0', sizeof mac) && std::memchr(serial, '\0', sizeof serial));
    return 0;
}
