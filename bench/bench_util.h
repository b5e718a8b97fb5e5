// Shared pieces of the benchmark driver: the result table, percentiles,
// process figures (resident memory, CPU time) and a raw blocking framed client.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kxbench {

using Clock = std::chrono::steady_clock;

inline double MicrosBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// One line of the table. A figure without a baseline leaves baseline NaN; the
// ratio is library / baseline.
struct Row {
    std::string section;
    std::string figure;
    std::string unit;
    double library = 0;
    double baseline = 0;
    std::string note;
};

class Table {
  public:
    // baseline NaN: none.
    void Add(const std::string& section, const std::string& figure, const std::string& unit,
             double library, double baseline, const std::string& note = std::string());
    void Note(const std::string& text) { notes_.push_back(text); }
    const std::vector<Row>& rows() const { return rows_; }
    // Plain text for the terminal, and markdown for results.md.
    std::string Text() const;
    std::string Markdown() const;
    const std::vector<std::string>& notes() const { return notes_; }

  private:
    std::vector<Row> rows_;
    std::vector<std::string> notes_;
};

struct Percentiles {
    size_t count = 0;
    double p50 = 0, p99 = 0, max = 0, mean = 0;
};
// Sorts samples in place.
Percentiles Summarize(std::vector<double>& samples);

// Resident set of this process, bytes (from /proc/self/statm).
int64_t ResidentBytes();
// Heap bytes in use (all malloc arenas and mmapped chunks).
int64_t HeapInUseBytes();
// User plus system CPU time of this process, seconds.
double ProcessCpuSeconds();
// Read-type system calls of this process so far (read, readv, pread; not recv).
int64_t ReadSyscalls();
// Raises the open-file limit as far as the hard limit allows; the new soft limit.
long RaiseFileLimit(long wanted);
std::string LoadAverage();
int CoreCount();

// A blocking TCP client of the framed channel: the baseline's side.
class RawFramedClient {
  public:
    RawFramedClient() = default;
    ~RawFramedClient();
    RawFramedClient(const RawFramedClient&) = delete;
    RawFramedClient& operator=(const RawFramedClient&) = delete;

    bool Connect(const std::string& address, uint16_t port);
    bool SendAll(const char* data, size_t length);
    // Reads one whole frame: its type and body (the buffer is reused, grown only).
    bool ReadFrame(uint8_t& type, std::vector<char>& body, size_t& length);
    int fd() const { return fd_; }
    uint64_t recv_calls() const { return recv_calls_; }

  private:
    bool ReadExact(char* out, size_t length);
    int fd_ = -1;
    uint64_t recv_calls_ = 0;
};

// One HTTP/1.0 exchange on a fresh blocking connection: the request text as
// given, the answer read to the end. False on any socket failure.
bool RawHttpExchange(const std::string& address, uint16_t port, const std::string& request,
                     std::string& answer);

std::string Fixed(double value, int decimals);

// This program again, as a child with these arguments (the first is its
// name), its standard input and output piped: the caller writes to *to_child
// and reads *from_child. The child's pid, or -1.
pid_t SpawnSelf(const std::vector<std::string>& args, FILE** to_child, FILE** from_child);

}  // namespace kxbench
