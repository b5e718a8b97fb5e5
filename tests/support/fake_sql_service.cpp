/*
 * Serves SQL requests over ZeroMQ from one thread and lets tests steer the replies. Loop receives
 * a request, logs it, gets the reply from Answer and queues it in pending_ with a due time; a
 * later pass of the same loop sends it. Only that thread uses the socket between Start and Stop.
 * The database, the logs and the scripted behaviour are shared with the test's thread under
 * mutex_, which Loop holds while it calls Answer, Query and NonQuery, so those three must not lock
 * it.
 */
#include "support/fake_sql_service.h"

#include <sqlite3.h>
#include <zmq.h>

#include <cstdlib>
#include <cstring>

#include "crypto/base64.h"

namespace kxtest {

namespace {

// The encoder's buffer is released with free, so it is copied first. A null result becomes an
// empty string.
std::string B64(const std::string& bytes) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    std::string out(t != nullptr ? t : "");
    std::free(t);
    return out;
}

// An empty prefix matches any text, which is why Hold without a prefix holds every request. A text
// shorter than the prefix doesn't match.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

// Base64 has no comma in its alphabet, so a comma inside a field can't be taken for a separator.
// An empty list gives just the line feed.
std::string FakeSqlService::Row(const std::vector<std::string>& fields) {
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i != 0)
            row += ",";
        row += B64(fields[i]);
    }
    return row + "\n";
}

FakeSqlService::FakeSqlService(const std::string& address, uint16_t port)
    : address_(address), port_(port) {
    // The database lives as long as the object and not just from Start to Stop, so tables can be
    // filled before Start and are kept across a restart.
    sqlite3_open(":memory:", &db_);
}

FakeSqlService::~FakeSqlService() {
    Stop();
    sqlite3_close(db_);
}

bool FakeSqlService::Start() {
    if (address_.compare(0, 8, "127.0.0.") != 0)
        return false;
    context_ = zmq_ctx_new();
    socket_ = zmq_socket(context_, ZMQ_ROUTER);
    // Without a linger of 0, zmq_ctx_term in Stop could block on replies that a vanished client
    // never fetched.
    const int linger = 0;
    zmq_setsockopt(socket_, ZMQ_LINGER, &linger, sizeof(linger));
    const std::string endpoint =
        "tcp://" + address_ + ":" + (port_ == 0 ? std::string("*") : std::to_string(port_));
    char bound[256] = {0};
    size_t bound_size = sizeof(bound);
    if (zmq_bind(socket_, endpoint.c_str()) != 0 ||
        zmq_getsockopt(socket_, ZMQ_LAST_ENDPOINT, bound, &bound_size) != 0) {
        zmq_close(socket_);
        zmq_ctx_term(context_);
        socket_ = context_ = nullptr;
        return false;
    }
    // "tcp://127.0.0.N:port"
    const char* colon = std::strrchr(bound, ':');
    port_ = colon != nullptr ? static_cast<uint16_t>(std::atoi(colon + 1)) : 0;
    stop_ = false;
    thread_ = std::thread(&FakeSqlService::Loop, this);
    return true;
}

void FakeSqlService::Stop() {
    // Covers both a service that was never started and a second call, such as the destructor's.
    if (!thread_.joinable())
        return;
    {
        // The lock has to be released before the join, since Loop needs mutex_ to see stop_. The
        // socket is closed after the join because ZeroMQ sockets must not be used by two threads
        // at once.
        std::lock_guard<std::mutex> g(mutex_);
        stop_ = true;
    }
    thread_.join();
    zmq_close(socket_);
    zmq_ctx_term(context_);
    socket_ = context_ = nullptr;
}

bool FakeSqlService::Exec(const std::string& sql) {
    std::lock_guard<std::mutex> g(mutex_);
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A statement that fails to prepare gives no rows, just like an empty result. OmitColumns has no
// effect here.
std::vector<std::vector<std::string>> FakeSqlService::Select(const std::string& sql) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            row.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
}

void FakeSqlService::SetAccount(const std::string& user, const std::string& password) {
    std::lock_guard<std::mutex> g(mutex_);
    user_ = user;
    password_ = password;
}

void FakeSqlService::Hold(bool held, const std::string& prefix) {
    std::lock_guard<std::mutex> g(mutex_);
    held_ = held;
    held_prefix_ = prefix;
}

// Each body serves one request, and a held request uses none up.
void FakeSqlService::ReplyWith(const std::string& body) {
    std::lock_guard<std::mutex> g(mutex_);
    scripted_.push_back(body);
}

// Applies to requests that arrive from now on; replies already queued keep their due time.
void FakeSqlService::SetDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> g(mutex_);
    delay_ = delay;
}

void FakeSqlService::OmitColumns(const std::set<std::string>& names) {
    std::lock_guard<std::mutex> g(mutex_);
    omitted_ = names;
}

std::vector<std::string> FakeSqlService::Frames() const {
    std::lock_guard<std::mutex> g(mutex_);
    return frames_;
}

std::vector<std::string> FakeSqlService::RawFrames() const {
    std::lock_guard<std::mutex> g(mutex_);
    return raw_frames_;
}

std::vector<std::string> FakeSqlService::Statements() const {
    std::vector<std::string> out;
    for (const std::string& f : Frames())
        if (StartsWith(f, "query:") || StartsWith(f, "nonquery:"))
            out.push_back(f);
    return out;
}

// Heads for Frames on each turn, which takes the lock briefly, so Loop can go on logging. The
// check after the loop means a timeout of 0 still looks once.
bool FakeSqlService::WaitForFrames(size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Frames().size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Frames().size() >= count;
}

size_t FakeSqlService::PeerCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return peers_.size();
}

std::string FakeSqlService::Query(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return std::string("error:") + sqlite3_errmsg(db_);
    std::string body = "success:";
    std::vector<int> columns;
    std::vector<std::string> names;
    // Keeps the indexes of the columns that stay, so names and values line up: with the second of
    // three columns omitted, columns is {0, 2}.
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        if (omitted_.count(name) != 0)
            continue;
        columns.push_back(i);
        names.push_back(name);
    }
    body += Row(names);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i : columns) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            row.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        body += Row(row);
    }
    // A failure while stepping discards the rows gathered so far and answers "failed:"; a
    // statement that doesn't prepare was answered "error:" above.
    if (rc != SQLITE_DONE)
        body = std::string("failed:") + sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    return body;
}

std::string FakeSqlService::NonQuery(const std::string& sql) {
    char* error = nullptr;
    // sqlite3_exec runs several statements in turn and stops at the first that fails; earlier ones
    // keep their effect unless a transaction is rolled back. The message belongs to SQLite and
    // goes back through sqlite3_free.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string body = std::string("failed:") + (error != nullptr ? error : "");
        sqlite3_free(error);
        return body;
    }
    return "success:";
}

std::string FakeSqlService::Answer(const std::string& peer, const std::string& body) {
    // Scripted replies come before the login check and replace the work: the SQL isn't run. A
    // scripted success to "open:" still logs the peer in, so its later requests are served
    // normally.
    if (!scripted_.empty()) {
        std::string reply = scripted_.front();
        scripted_.pop_front();
        if (StartsWith(body, "open:") && StartsWith(reply, "success"))
            logged_in_.insert(peer);
        return reply;
    }
    if (StartsWith(body, "open:")) {
        const std::string account = body.substr(5);
        // Compares the whole "user,password" text without splitting it. A refused login doesn't
        // undo an earlier one by the same peer.
        if (account == user_ + "," + password_) {
            logged_in_.insert(peer);
            return "success";
        }
        return "failed:no right";
    }
    if (logged_in_.count(peer) == 0)
        return "error:not logged in";
    if (StartsWith(body, "query:"))
        return Query(body.substr(6));
    if (StartsWith(body, "nonquery:"))
        return NonQuery(body.substr(9));
    return "error:unknown request";
}

void FakeSqlService::Loop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (stop_)
                return;
            const auto now = std::chrono::steady_clock::now();
            // Looks only at the front, so replies leave in the order they were queued: after a
            // delay of 100 ms is cut to 0, a new reply still waits for the older one.
            while (!pending_.empty() && pending_.front().due <= now) {
                const Pending& p = pending_.front();
                // ROUTER takes the first part as the peer to send to; the empty part is the
                // delimiter that a REQ socket expects before the body.
                zmq_send(socket_, p.peer.data(), p.peer.size(), ZMQ_SNDMORE);
                zmq_send(socket_, "", 0, ZMQ_SNDMORE);
                zmq_send(socket_, p.body.data(), p.body.size(), 0);
                pending_.pop_front();
            }
        }
        zmq_pollitem_t item;
        std::memset(&item, 0, sizeof(item));
        item.socket = socket_;
        item.events = ZMQ_POLLIN;
        // Waits 5 ms at most, so due replies and stop_ are looked at even when no request comes.
        if (zmq_poll(&item, 1, 5) <= 0)
            continue;
        std::vector<std::string> parts;
        for (;;) {
            zmq_msg_t msg;
            zmq_msg_init(&msg);
            if (zmq_msg_recv(&msg, socket_, 0) < 0) {
                zmq_msg_close(&msg);
                break;
            }
            parts.emplace_back(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
            const bool more = zmq_msg_more(&msg) != 0;
            zmq_msg_close(&msg);
            if (!more)
                break;
        }
        // A REQ client's message arrives as peer id, empty delimiter and body; other shapes are
        // dropped unlogged.
        if (parts.size() != 3)
            continue;
        std::string body = parts[2];
        // For "query:x" plus NUL the size is 8 and nul is 7, so the body counts as terminated and
        // is logged without it. With a NUL in the middle, the text before it is answered but
        // Frames shows all the bytes.
        const size_t nul = body.find('\0');
        const bool terminated = nul == body.size() - 1;
        if (nul != std::string::npos)
            body.resize(nul);
        std::lock_guard<std::mutex> g(mutex_);
        frames_.push_back(terminated ? body : parts[2]);
        raw_frames_.push_back(parts[2]);
        peers_.insert(parts[0]);
        // Skipped after logging, so the request is counted but gets no reply, not even once the
        // hold is lifted.
        if (held_ && StartsWith(body, held_prefix_.c_str()))
            continue;
        // Answer runs now and only the sending waits, so a delayed "nonquery:" has already changed
        // the database before its reply goes out.
        pending_.push_back(
            {std::chrono::steady_clock::now() + delay_, parts[0], Answer(parts[0], body)});
    }
}

}  // namespace kxtest
