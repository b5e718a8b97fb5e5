/*
 * Turns measurements into a printed table and supplies the measuring tools. Sections add rows to a
 * Table, which renders them as terminal text or markdown; NaN stands for a missing figure and
 * prints as "-". CPU time and read counts run from the start of the process, so a caller takes the
 * difference around its own work. RawFramedClient does plain blocking socket work for the
 * baselines, and RawHttpExchange borrows its connection.
 */
#include "bench_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace kxbench {

std::string Fixed(double value, int decimals) {
    if (std::isnan(value))
        return "-";
    char text[64];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

namespace {

int DecimalsFor(double v) {
    const double a = std::fabs(v);
    if (a >= 1000)
        return 0;
    if (a >= 10)
        return 1;
    if (a >= 0.1)
        return 2;
    return 4;
}

std::string Num(double v) {
    return Fixed(v, DecimalsFor(v));
}

// A baseline of 0, as a phase that never ran leaves it, prints "-" like NaN instead of dividing by
// zero.
std::string Ratio(const Row& r) {
    if (std::isnan(r.baseline) || r.baseline == 0)
        return "-";
    return Fixed(r.library / r.baseline, 2);
}

}  // namespace

void Table::Add(const std::string& section, const std::string& figure, const std::string& unit,
                double library, double baseline, const std::string& note) {
    rows_.push_back(Row{section, figure, unit, library, baseline, note});
}

std::string Table::Text() const {
    std::ostringstream out;
    char line[512];
    snprintf(line, sizeof line, "%-11s %-46s %-9s %12s %12s %7s  %s\n", "section", "figure", "unit",
             "library", "baseline", "ratio", "note");
    out << line << std::string(120, '-') << "\n";
    for (const auto& r : rows_) {
        // The widths pad short cells but do not cut long ones; the note comes last, where its
        // length shifts no column.
        snprintf(line, sizeof line, "%-11s %-46s %-9s %12s %12s %7s  %s\n", r.section.c_str(),
                 r.figure.c_str(), r.unit.c_str(), Num(r.library).c_str(), Num(r.baseline).c_str(),
                 Ratio(r).c_str(), r.note.c_str());
        out << line;
    }
    return out.str();
}

// Cells are written unescaped, so their texts must not contain a | character.
std::string Table::Markdown() const {
    std::ostringstream out;
    out << "| section | figure | unit | library | baseline | ratio | note |\n";
    out << "|---|---|---|---:|---:|---:|---|\n";
    for (const auto& r : rows_) {
        out << "| " << r.section << " | " << r.figure << " | " << r.unit << " | " << Num(r.library)
            << " | " << Num(r.baseline) << " | " << Ratio(r) << " | " << r.note << " |\n";
    }
    return out.str();
}

Percentiles Summarize(std::vector<double>& samples) {
    Percentiles p;
    p.count = samples.size();
    if (samples.empty()) {
        p.p50 = p.p99 = p.max = p.mean = NAN;
        return p;
    }
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        // Nearest rank: with 10 samples p50 takes index ceil(5) - 1 = 4 and p99 index ceil(9.9) -
        // 1 = 9. Below 100 samples p99 is therefore the maximum.
        size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(samples.size()))) - 1;
        return samples[std::min(i, samples.size() - 1)];
    };
    p.p50 = at(0.50);
    p.p99 = at(0.99);
    p.max = samples.back();
    double sum = 0;
    for (double s : samples)
        sum += s;
    p.mean = sum / static_cast<double>(samples.size());
    return p;
}

int64_t ResidentBytes() {
    std::ifstream in("/proc/self/statm");
    long long size = 0, resident = 0;
    in >> size >> resident;
    // statm counts pages: 1000 resident pages of 4096 bytes are 4096000 bytes.
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

int64_t HeapInUseBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<int64_t>(m.uordblks + m.hblkhd);
}

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int64_t ReadSyscalls() {
    std::ifstream in("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (in >> key >> value)
        if (key == "syscr:")
            return value;
    // The file or its syscr field could not be read.
    return -1;
}

long RaiseFileLimit(long wanted) {
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0)
        return -1;
    // With a hard limit of 4096, a wish for 65536 becomes 4096. A soft limit that is already
    // higher is never lowered.
    rlim_t target = static_cast<rlim_t>(wanted);
    if (lim.rlim_max != RLIM_INFINITY && target > lim.rlim_max)
        target = lim.rlim_max;
    if (target > lim.rlim_cur) {
        lim.rlim_cur = target;
        setrlimit(RLIMIT_NOFILE, &lim);
        // Read back, so that the result is the limit in force even if setrlimit was refused.
        getrlimit(RLIMIT_NOFILE, &lim);
    }
    return static_cast<long>(lim.rlim_cur);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

int CoreCount() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : static_cast<int>(std::thread::hardware_concurrency());
}

RawFramedClient::~RawFramedClient() {
    if (fd_ >= 0)
        close(fd_);
}

bool RawFramedClient::Connect(const std::string& address, uint16_t port) {
    // The descriptor is kept even when a later step fails, and the destructor closes it. Connect
    // once per object: a second call would overwrite an open descriptor.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    if (inet_aton(address.c_str(), &sin.sin_addr) == 0 || (ntohl(sin.sin_addr.s_addr) >> 24) != 127)
        return false;  // loopback only
    return connect(fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0;
}

bool RawFramedClient::SendAll(const char* data, size_t length) {
    while (length > 0) {
        // send may take only part of the data, so the loop moves on by what was taken.
        // MSG_NOSIGNAL turns a closed peer into a false return.
        ssize_t n = send(fd_, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool RawFramedClient::ReadExact(char* out, size_t length) {
    while (length > 0) {
        ssize_t n = recv(fd_, out, length, 0);
        recv_calls_++;
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means the peer closed; even in the middle of a frame that counts as failure.
        if (n <= 0)
            return false;
        out += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool RawFramedClient::ReadFrame(uint8_t& type, std::vector<char>& body, size_t& length) {
    unsigned char h[8];
    if (!ReadExact(reinterpret_cast<char*>(h), sizeof h))
        return false;
    if (h[0] != 'K' || h[1] != 'X')
        return false;
    type = h[2];
    // The length is big-endian in the last four header bytes: 00 03 48 00 is 215040.
    length = (static_cast<size_t>(h[4]) << 24) | (static_cast<size_t>(h[5]) << 16) |
             (static_cast<size_t>(h[6]) << 8) | h[7];
    // The spare byte keeps the buffer non-empty for an empty body. After a longer frame old bytes
    // remain past the end, so callers must go by length, not body.size().
    if (body.size() < length + 1)
        body.resize(length + 1);
    return ReadExact(body.data(), length);
}

bool RawHttpExchange(const std::string& address, uint16_t port, const std::string& request,
                     std::string& answer) {
    RawFramedClient client;
    if (!client.Connect(address, port) || !client.SendAll(request.data(), request.size()))
        return false;
    answer.clear();
    char chunk[4096];
    for (;;) {
        ssize_t n = recv(client.fd(), chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // The peer's close marks the end of the answer, so the request must be one after which the
        // server closes.
        if (n == 0)
            return true;
        answer.append(chunk, static_cast<size_t>(n));
    }
}

pid_t SpawnSelf(const std::vector<std::string>& args, FILE** to_child, FILE** from_child) {
    int in[2], out[2];
    if (pipe(in) != 0)
        return -1;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    // Built before fork: in a child of a threaded process, allocating memory before exec could
    // deadlock.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // If the child kept the write end of its own input, it would never see end of file there.
        close(in[1]);
        close(out[0]);
        execv("/proc/self/exe", argv.data());
        // _exit leaves alone the stdio buffers copied from the parent, which exit would write out
        // a second time.
        _exit(127);
    }
    // The parent drops the child's ends, so that reading from the child ends when the child does.
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return -1;
    }
    *to_child = fdopen(in[1], "w");
    *from_child = fdopen(out[0], "r");
    return pid;
}

}  // namespace kxbench
