/*
 * Runs an evhttp server on its own event-loop thread, so that a test can script replies and
 * inspect what a client sent. Each request enters through OnRequest and is turned into a record,
 * matched to a script, logged, and then answered at once or parked as a Pending that a timer, a
 * release or a stop completes. Scripts, log and held count are shared with the test thread under
 * one mutex, while parked requests belong to the loop thread alone. Calls that must touch
 * connections are therefore posted to the loop as one-shot events. Stop joins the thread before
 * anything the loop uses is freed.
 */
#include "support/fake_http_device.h"

#include <arpa/inet.h>
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/bufferevent_ssl.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/http_struct.h>
#include <event2/keyvalq_struct.h>
#include <event2/thread.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <strings.h>
#include <sys/socket.h>

#include <csignal>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kxtest {

namespace {

// Must run before the first event_base_new: only a base created after evthread_use_pthreads has
// the locks that let another thread post events to it, as Stop and ReleaseHeld do.
void InitLibevent() {
    static std::once_flag once;
    std::call_once(once, [] {
        evthread_use_pthreads();
        // TLS writes to a peer that has gone would raise SIGPIPE and end the test.
        signal(SIGPIPE, SIG_IGN);
    });
}

// A code outside this list is still sent with its own number, only with the neutral phrase
// "Status".
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

const char* MethodName(evhttp_cmd_type cmd) {
    switch (cmd) {
        case EVHTTP_REQ_GET:
            return "GET";
        case EVHTTP_REQ_POST:
            return "POST";
        case EVHTTP_REQ_HEAD:
            return "HEAD";
        case EVHTTP_REQ_PUT:
            return "PUT";
        case EVHTTP_REQ_DELETE:
            return "DELETE";
        case EVHTTP_REQ_OPTIONS:
            return "OPTIONS";
        case EVHTTP_REQ_TRACE:
            return "TRACE";
        case EVHTTP_REQ_CONNECT:
            return "CONNECT";
        case EVHTTP_REQ_PATCH:
            return "PATCH";
    }
    return "?";
}

// Changes ASCII letters only and keeps the length, so an offset found in the lowered copy is valid
// in the original too; HeaderParam relies on this.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The value of a parameter such as name="x" in a header value.
std::string HeaderParam(const std::string& value, const std::string& param) {
    // The search runs on the lowered copy but the result is cut from the original, so the value
    // keeps its case. param itself must be given in lower case.
    const std::string lower = Lower(value);
    size_t at = 0;
    while ((at = lower.find(param + "=", at)) != std::string::npos) {
        // The match must start a parameter, not end a longer one. In form-data; filename="a";
        // name="b" a search for name first hits the tail of filename=, where the character before
        // is "e", so the loop moves on and finds the real one.
        if (at == 0 || lower[at - 1] == ' ' || lower[at - 1] == ';' || lower[at - 1] == '\t')
            break;
        at += param.size();
    }
    if (at == std::string::npos)
        return std::string();
    // Skips the name and the "=". A quoted value runs to the next quote, or to the end of the text
    // when that is missing; an unquoted one ends at a semicolon, space or tab.
    size_t start = at + param.size() + 1;
    if (start < value.size() && value[start] == '"') {
        const size_t end = value.find('"', start + 1);
        return value.substr(start + 1,
                            end == std::string::npos ? std::string::npos : end - start - 1);
    }
    const size_t end = value.find_first_of("; \t", start);
    return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// Tells a header that is absent from one that is present but empty, which Header cannot, as it
// gives an empty string for both.
bool HttpRequestRecord::HasHeader(const std::string& name) const {
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

std::string HttpRequestRecord::Header(const std::string& name) const {
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            return h.second;
    return std::string();
}

// Walks from delimiter to delimiter, adding one part per round. Parts read before a malformed spot
// stay in the output even when the result is false. With boundary b and body --b CRLF "Name: v"
// CRLF CRLF "data" CRLF --b--, the header starts at 5, the data at 16 and the next delimiter at
// 22; the "--" at 25 then ends it with true.
bool ParseMultipart(const std::string& content_type, const std::string& body,
                    std::vector<HttpPart>* parts) {
    if (Lower(content_type).find("multipart/form-data") == std::string::npos)
        return false;
    const std::string boundary = HeaderParam(content_type, "boundary");
    if (boundary.empty())
        return false;
    const std::string delimiter = "--" + boundary;
    size_t at = body.find(delimiter);
    if (at == std::string::npos)
        return false;
    for (;;) {
        // At the top of each round the position is on a delimiter. What follows it decides: "--"
        // ends the body, CRLF opens another part, anything else is malformed.
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0)
            return true;  // closing delimiter
        if (body.compare(at, 2, "\r\n") != 0)
            return false;
        at += 2;
        const size_t head_end = body.find("\r\n\r\n", at);
        if (head_end == std::string::npos)
            return false;
        HttpPart part;
        size_t line = at;
        // Takes one header line at a time. The last line ends at head_end itself, so the step past
        // its CRLF ends the loop. Lines without a colon are skipped.
        while (line < head_end) {
            size_t eol = body.find("\r\n", line);
            if (eol == std::string::npos || eol > head_end)
                eol = head_end;
            const std::string text = body.substr(line, eol - line);
            const size_t colon = text.find(':');
            if (colon != std::string::npos) {
                std::string value = text.substr(colon + 1);
                while (!value.empty() && value[0] == ' ')
                    value.erase(0, 1);
                part.headers.emplace_back(text.substr(0, colon), value);
            }
            line = eol + 2;
        }
        for (const auto& h : part.headers) {
            const std::string name = Lower(h.first);
            if (name == "content-disposition") {
                part.name = HeaderParam(h.second, "name");
                part.filename = HeaderParam(h.second, "filename");
            } else if (name == "content-type") {
                part.content_type = h.second;
            }
        }
        const size_t data_start = head_end + 4;
        // The CRLF before a delimiter belongs to the delimiter, so it is searched for together
        // with it and kept out of the data. Line breaks inside the data survive, as does a part
        // with empty data.
        const size_t next = body.find("\r\n" + delimiter, data_start);
        if (next == std::string::npos)
            return false;
        part.data = body.substr(data_start, next - data_start);
        parts->push_back(std::move(part));
        // Steps over that CRLF only, to land on the delimiter as the top of the loop expects.
        at = next + 2;
    }
}

struct FakeHttpDevice::Impl {
    // A request that is answered later: delayed, held, or closed without answer.
    struct Pending {
        Impl* impl = nullptr;
        evhttp_request* req = nullptr;
        // A copy, so changing or clearing scripts later does not alter a request that is already
        // waiting.
        HttpReply reply;
        // Stays null for a held request, which no timer completes.
        event* timer = nullptr;
    };

    std::string address;
    uint16_t port = 0;
    event_base* base = nullptr;
    evhttp* http = nullptr;
    SSL_CTX* ssl = nullptr;
    std::thread thread;

    // Guards scripts, default_reply, fallback, log and held. It is not held while a handler runs
    // or a reply is sent.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::string, Handler> scripts;
    HttpReply default_reply;
    Handler fallback;  // answers what no script names, instead of default_reply
    std::vector<HttpRequestRecord> log;
    std::set<Pending*> pending;  // loop thread only
    size_t held = 0;             // under mutex

    Impl() { default_reply.status = 404; }

    // Called by evhttp for each new connection. The socket is not known yet, hence -1; evhttp sets
    // it afterwards. Freeing the bufferevent also closes the socket and frees the SSL object.
    static bufferevent* MakeTlsEvent(event_base* base, void* arg) {
        auto* self = static_cast<Impl*>(arg);
        SSL* s = SSL_new(self->ssl);
        if (!s)
            return nullptr;
        bufferevent* bev = bufferevent_openssl_socket_new(base, -1, s, BUFFEREVENT_SSL_ACCEPTING,
                                                          BEV_OPT_CLOSE_ON_FREE);
        // A client that closes without a TLS close_notify then counts as a normal end of stream,
        // not as an error.
        if (bev)
            bufferevent_openssl_set_allow_dirty_shutdown(bev, 1);
        return bev;
    }

    // For TLS, ssl must be set before this call. A failure leaves whatever was built so far in
    // place, and Start clears it with Free.
    bool Begin(const std::string& addr, uint16_t want_port) {
        InitLibevent();
        address = addr;
        base = event_base_new();
        if (!base)
            return false;
        http = evhttp_new(base);
        if (!http)
            return false;
        if (ssl)
            evhttp_set_bevcb(http, &Impl::MakeTlsEvent, this);
        // evhttp turns down other methods by itself, so they reach neither the scripts nor the
        // log.
        evhttp_set_allowed_methods(http, EVHTTP_REQ_GET | EVHTTP_REQ_POST | EVHTTP_REQ_HEAD |
                                             EVHTTP_REQ_PUT | EVHTTP_REQ_DELETE);
        evhttp_set_gencb(http, &Impl::OnRequest, this);
        evhttp_bound_socket* bound = evhttp_bind_socket_with_handle(http, addr.c_str(), want_port);
        if (!bound)
            return false;
        // Asks the socket for its port, because with want_port 0 the system has just picked one.
        sockaddr_in sin{};
        socklen_t len = sizeof sin;
        if (getsockname(evhttp_bound_socket_get_fd(bound), reinterpret_cast<sockaddr*>(&sin),
                        &len) != 0)
            return false;
        port = ntohs(sin.sin_port);
        // Started last, so all setup is finished before the loop can run a callback. The flag
        // keeps the loop alive while no events are registered; OnStop ends it.
        thread = std::thread([this] { event_base_loop(base, EVLOOP_NO_EXIT_ON_EMPTY); });
        return true;
    }

    // Call only when the loop thread is not running. The server goes before the base it is
    // registered with. Null pointers are skipped, which covers both a half-finished Begin and the
    // server that OnStop has already freed. A null base also marks the device as stopped, so it
    // can be started again.
    void Free() {
        if (http)
            evhttp_free(http);
        http = nullptr;
        if (base)
            event_base_free(base);
        base = nullptr;
        if (ssl)
            SSL_CTX_free(ssl);
        ssl = nullptr;
    }

    static void OnRequest(evhttp_request* req, void* arg) { static_cast<Impl*>(arg)->Handle(req); }

    HttpRequestRecord Record(evhttp_request* req) {
        HttpRequestRecord r;
        r.at = std::chrono::steady_clock::now();
        r.method = MethodName(evhttp_request_get_command(req));
        const char* uri = evhttp_request_get_uri(req);
        r.target = uri ? uri : "";
        // "/a?x=1" gives path "/a" and query "x=1". Without a "?" the path is the whole target and
        // the query stays empty.
        const size_t q = r.target.find('?');
        r.path = r.target.substr(0, q);
        if (q != std::string::npos)
            r.query = r.target.substr(q + 1);
        r.version = "HTTP/" + std::to_string(static_cast<int>(req->major)) + "." +
                    std::to_string(static_cast<int>(req->minor));
        evkeyvalq* in = evhttp_request_get_input_headers(req);
        for (evkeyval* kv = in->tqh_first; kv; kv = kv->next.tqe_next)
            r.headers.emplace_back(kv->key, kv->value);
        evbuffer* body = evhttp_request_get_input_buffer(req);
        const size_t n = evbuffer_get_length(body);
        r.body.resize(n);
        // Copies the bytes and leaves them in the request's buffer. An empty body is skipped.
        if (n)
            evbuffer_copyout(body, &r.body[0], n);
        // The result is ignored on purpose of the record: a body that is not multipart just leaves
        // parts empty.
        ParseMultipart(r.Header("Content-Type"), r.body, &r.parts);
        return r;
    }

    // Runs on the loop thread. A script for the full target beats one for the path alone, then
    // comes the fallback, then the default reply.
    void Handle(evhttp_request* req) {
        HttpRequestRecord record = Record(req);
        Handler handler;
        HttpReply reply;
        {
            std::lock_guard<std::mutex> g(mutex);
            auto it = scripts.find(record.target);
            if (it == scripts.end())
                it = scripts.find(record.path);
            if (it != scripts.end())
                handler = it->second;
            else if (fallback)
                handler = fallback;
            else
                reply = default_reply;
        }
        // Called on a copy and without the mutex, so a handler may itself change scripts or read
        // the log without a deadlock. While it runs, the loop serves nothing else.
        if (handler)
            reply = handler(record);
        {
            // Logged before any answer goes out, so a test whose client has its reply finds the
            // request in the log.
            std::lock_guard<std::mutex> g(mutex);
            log.push_back(std::move(record));
        }
        changed.notify_all();

        if (!reply.hold && reply.delay_ms <= 0 && !reply.close_without_answer &&
            reply.raw.empty()) {
            Send(req, reply);
            return;
        }
        auto* p = new Pending;
        p->impl = this;
        p->req = req;
        p->reply = reply;
        pending.insert(p);
        // Hold wins over delay_ms: no timer is made, and the request waits for OnRelease or
        // OnStop.
        if (reply.hold) {
            {
                std::lock_guard<std::mutex> g(mutex);
                ++held;
            }
            changed.notify_all();
            return;
        }
        // Closing is deferred too, so that libevent is out of its read callback.
        p->timer = evtimer_new(base, &Impl::OnTimer, p);
        const int ms = reply.delay_ms > 0 ? reply.delay_ms : 0;
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. A zero
        // delay still goes through the loop once.
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        evtimer_add(p->timer, &tv);
    }

    static void Send(evhttp_request* req, const HttpReply& reply) {
        evkeyvalq* out = evhttp_request_get_output_headers(req);
        for (const auto& h : reply.headers)
            evhttp_add_header(out, h.first.c_str(), h.second.c_str());
        evbuffer* buf = evbuffer_new();
        evbuffer_add(buf, reply.body.data(), reply.body.size());
        evhttp_send_reply(req, reply.status, Reason(reply.status), buf);
        evbuffer_free(buf);
    }

    // Answers or drops a pending request and forgets it. Loop thread only.
    void Complete(Pending* p, bool answer) {
        pending.erase(p);
        if (p->timer)
            event_free(p->timer);
        if (answer && !p->reply.close_without_answer && p->reply.raw.empty()) {
            Send(p->req, p->reply);
        } else {
            // A request whose client left is detached from its connection already.
            evhttp_connection* conn = evhttp_request_get_connection(p->req);
            if (conn && answer && !p->reply.raw.empty()) {
                // Bytes the server itself would never compose (a CR inside a
                // header value): straight to the socket, which is idle now.
                const evutil_socket_t fd =
                    bufferevent_getfd(evhttp_connection_get_bufferevent(conn));
                (void)!::send(fd, p->reply.raw.data(), p->reply.raw.size(), MSG_NOSIGNAL);
            }
            // Freeing the connection frees its request too, so the request is freed directly only
            // when it has no connection left.
            if (conn)
                evhttp_connection_free(conn);
            else
                evhttp_request_free(p->req);
        }
        delete p;
    }

    static void OnTimer(evutil_socket_t, short, void* arg) {
        auto* p = static_cast<Pending*>(arg);
        p->impl->Complete(p, true);
    }

    static void OnRelease(evutil_socket_t, short, void* arg) {
        auto* self = static_cast<Impl*>(arg);
        // Collected first, because Complete erases from the set being walked. Requests that are
        // merely delayed are left to their timers.
        std::vector<Pending*> ready;
        for (Pending* p : self->pending)
            if (p->reply.hold)
                ready.push_back(p);
        {
            std::lock_guard<std::mutex> g(self->mutex);
            // Reset before the answers go out, so a client that has its reply no longer sees its
            // request counted as held.
            self->held = 0;
        }
        for (Pending* p : ready)
            self->Complete(p, true);
    }

    // Runs on the loop thread. Pending requests are dropped unanswered while their connections
    // still exist; only then is the server freed and the loop told to end.
    static void OnStop(evutil_socket_t, short, void* arg) {
        auto* self = static_cast<Impl*>(arg);
        while (!self->pending.empty())
            self->Complete(*self->pending.begin(), false);
        {
            std::lock_guard<std::mutex> g(self->mutex);
            self->held = 0;
        }
        evhttp_free(self->http);  // closes every connection
        self->http = nullptr;
        event_base_loopbreak(self->base);
    }
};

FakeHttpDevice::FakeHttpDevice() : impl_(new Impl) {}

FakeHttpDevice::~FakeHttpDevice() {
    Stop();
}

// A non-null base means the device is already running, and a second start is refused without
// disturbing it.
bool FakeHttpDevice::Start(const std::string& address, uint16_t port) {
    if (impl_->base)
        return false;
    if (!impl_->Begin(address, port)) {
        impl_->Free();
        return false;
    }
    return true;
}

bool FakeHttpDevice::StartTls(const std::string& address, uint16_t port,
                              const std::string& cert_file, const std::string& key_file) {
    if (impl_->base)
        return false;
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        return false;
    if (SSL_CTX_use_certificate_chain_file(ctx, cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        SSL_CTX_free(ctx);
        return false;
    }
    // Impl owns the context from here on: Free releases it, whether Start fails or the device is
    // stopped later.
    impl_->ssl = ctx;
    return Start(address, port);
}

// Harmless when already stopped. It must not be called from a handler, since that runs on the very
// thread being joined. Scripts and log are kept.
void FakeHttpDevice::Stop() {
    if (!impl_->base)
        return;
    if (impl_->thread.joinable()) {
        const timeval now{0, 0};
        event_base_once(impl_->base, -1, EV_TIMEOUT, &Impl::OnStop, impl_.get(), &now);
        impl_->thread.join();
    }
    impl_->Free();
}

const std::string& FakeHttpDevice::address() const {
    return impl_->address;
}

// Meaningful once a start has succeeded; it is 0 before the first one.
uint16_t FakeHttpDevice::port() const {
    return impl_->port;
}

void FakeHttpDevice::SetReply(const std::string& target, const HttpReply& reply) {
    SetHandler(target, [reply](const HttpRequestRecord&) { return reply; });
}

// Replaces an earlier script for the same target. An empty handler still counts as a match, and
// the request then gets a 200 with an empty body.
void FakeHttpDevice::SetHandler(const std::string& target, Handler handler) {
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->scripts[target] = std::move(handler);
}

void FakeHttpDevice::SetDefaultReply(const HttpReply& reply) {
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->default_reply = reply;
}

// Passing an empty handler brings the default reply back into use.
void FakeHttpDevice::SetFallbackHandler(Handler handler) {
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->fallback = std::move(handler);
}

void FakeHttpDevice::ClearScripts() {
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->scripts.clear();
    impl_->fallback = nullptr;
    impl_->default_reply = HttpReply{};
    impl_->default_reply.status = 404;
}

size_t FakeHttpDevice::HeldCount() const {
    std::lock_guard<std::mutex> g(impl_->mutex);
    return impl_->held;
}

// True as soon as enough requests are held, even if they were before the call; false when the time
// runs out first.
bool FakeHttpDevice::WaitHeld(size_t count, int timeout_ms) const {
    std::unique_lock<std::mutex> g(impl_->mutex);
    return impl_->changed.wait_for(g, std::chrono::milliseconds(timeout_ms),
                                   [&] { return impl_->held >= count; });
}

// Only posts the release and returns, so answers may go out after this call. What counts is which
// requests are held when OnRelease runs.
void FakeHttpDevice::ReleaseHeld() {
    if (!impl_->base)
        return;
    const timeval now{0, 0};
    event_base_once(impl_->base, -1, EV_TIMEOUT, &Impl::OnRelease, impl_.get(), &now);
}

std::vector<HttpRequestRecord> FakeHttpDevice::Requests() const {
    std::lock_guard<std::mutex> g(impl_->mutex);
    return impl_->log;
}

size_t FakeHttpDevice::RequestCount() const {
    std::lock_guard<std::mutex> g(impl_->mutex);
    return impl_->log.size();
}

// Counts everything logged since the last ClearRequests, not since this call: with 2 already
// logged, waiting for one more means passing 3.
bool FakeHttpDevice::WaitForRequests(size_t count, int timeout_ms) const {
    std::unique_lock<std::mutex> g(impl_->mutex);
    return impl_->changed.wait_for(g, std::chrono::milliseconds(timeout_ms),
                                   [&] { return impl_->log.size() >= count; });
}

void FakeHttpDevice::ClearRequests() {
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->log.clear();
}

}  // namespace kxtest
