// A fake of a camera's SQL service: a ZeroMQ ROUTER socket on 127.0.0.N and a
// free port (port() tells which once started) that speaks the service's
// protocol ("open:user,password", "query:", "nonquery:" with their NUL; replies
// "success"/"success:"/"failed:"/"error:", query rows as comma-separated base64
// fields, one row per line, the column names first) over an in-memory SQLite
// database. Tests only; the library never links SQLite. Every request body is
// logged; replies can be held back, delayed or replaced.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace kxtest {

class FakeSqlService {
  public:
    // port 0: a free one, chosen by Start.
    explicit FakeSqlService(const std::string& address, uint16_t port = 0);
    ~FakeSqlService();
    FakeSqlService(const FakeSqlService&) = delete;
    FakeSqlService& operator=(const FakeSqlService&) = delete;

    bool Start();
    void Stop();
    const std::string& address() const { return address_; }
    uint16_t port() const { return port_; }

    // Runs SQL on the database directly (set-up and checks); false on an error.
    bool Exec(const std::string& sql);
    // The rows of a query, each field as text (NULL as "").
    std::vector<std::vector<std::string>> Select(const std::string& sql);

    void SetAccount(const std::string& user, const std::string& password);
    // Held: requests (those that start with prefix) are logged and never
    // answered.
    void Hold(bool held, const std::string& prefix = std::string());
    // The next requests (logins too) get these bodies as they are, in order.
    void ReplyWith(const std::string& body);
    // Every reply goes out this much later.
    void SetDelay(std::chrono::milliseconds delay);
    // Query replies leave out the columns of these names (a service whose
    // table has no such column); empty: every column.
    void OmitColumns(const std::set<std::string>& names);

    // Request bodies as received, without their NUL.
    std::vector<std::string> Frames() const;
    // The same bytes exactly as they came (the NUL included).
    std::vector<std::string> RawFrames() const;
    // Statements of the "query:" and "nonquery:" requests, in order, prefix kept.
    std::vector<std::string> Statements() const;
    bool WaitForFrames(size_t count, std::chrono::milliseconds timeout) const;
    // Distinct peers (request sockets) seen so far.
    size_t PeerCount() const;

    // One reply row: the base64 fields joined by "," and a line feed.
    static std::string Row(const std::vector<std::string>& fields);

  private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::string peer;
        std::string body;
    };
    void Loop();
    std::string Answer(const std::string& peer, const std::string& body);
    std::string Query(const std::string& sql);
    std::string NonQuery(const std::string& sql);

    std::string address_;
    uint16_t port_;
    void* context_ = nullptr;
    void* socket_ = nullptr;
    sqlite3* db_ = nullptr;
    std::thread thread_;
    bool stop_ = false;

    mutable std::mutex mutex_;
    std::string user_ = "admin";
    std::string password_ = "123456";
    bool held_ = false;
    std::string held_prefix_;
    std::deque<std::string> scripted_;
    std::chrono::milliseconds delay_{0};
    std::set<std::string> omitted_;
    std::vector<std::string> frames_;
    std::vector<std::string> raw_frames_;
    std::set<std::string> peers_;
    std::set<std::string> logged_in_;
    std::deque<Pending> pending_;
};

}  // namespace kxtest
