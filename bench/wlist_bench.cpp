// The white-list and stored-record replies: what a hostile SQL-service reply
// costs (the fake SQL service runs in a child process, so the resident figures
// are the library's alone), and how long large white-list pages of a camera
// that keeps its own list take through KxLPRClient_WhiteListLoadVehicle.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/settings.h"
#include "sections.h"
#include "session/wlist/netsqliteconnector.h"
#include "support/fake_camera.h"
#include "support/fake_camera_wlist.h"
#include "support/fake_sql_service.h"

namespace kxbench {

namespace {

const char kSqlAddress[] = "127.0.0.221";
const char kCameraAddress[] = "127.0.0.220";
constexpr double kMiB = 1024.0 * 1024.0;

// ---- SQL-service replies ---------------------------------------------------------

struct SqlCase {
    std::string name;
    char fill;    // after "success:" and a names row, up to the size
    size_t size;  // of the whole reply
};

// The same list in both processes: the child answers each case's login and
// query in this order.
std::vector<SqlCase> SqlCases() {
    const size_t limit = static_cast<size_t>(kxsdk::wlist::zmq_client::kMaxReply);
    return {{"40 MB of commas", ',', 40000000},
            {"commas up to the limit", ',', limit},
            {"empty rows up to the limit", '\n', limit}};
}

std::string SqlBody(const SqlCase& c) {
    const std::string head = "success:" + kxtest::FakeSqlService::Row({"a"});
    return head + std::string(c.size - head.size() - 1, c.fill) + "\n";
}

// The peak resident size is measured from here (VmHWM starts again at the
// present resident size).
bool ResetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return static_cast<bool>(f);
}

int64_t PeakResidentBytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

// The fake SQL service in a child process; gives its port, 0 when it did not start.
class SqlChild {
  public:
    ~SqlChild() { Stop(); }
    uint16_t Start() {
        FILE* from_child = nullptr;
        pid_ = SpawnSelf({"kx_bench", "--fake-sql", kSqlAddress}, &to_child_, &from_child);
        if (pid_ < 0)
            return 0;
        unsigned port = 0;
        char line[64];
        if (fgets(line, sizeof line, from_child) == nullptr || sscanf(line, "port %u", &port) != 1)
            port = 0;
        fclose(from_child);
        return static_cast<uint16_t>(port);
    }
    void Stop() {
        if (to_child_ != nullptr) {
            fclose(to_child_);  // the child ends when its input does
            to_child_ = nullptr;
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    FILE* to_child_ = nullptr;
};

// ---- white-list pages ---------------------------------------------------------

constexpr int kPageRows = 40000;
constexpr int kPages = 3;

// A "select_fuzzy" answer with rows distinct plates from first on.
std::string WhiteListPage(int first, int rows) {
    std::string text =
        "{\"cmd\":\"white_list_operator\",\"operator_type\":\"select_fuzzy\",\"state_code\":200,"
        "\"dldb_rec\":[";
    char plate[32];
    for (int i = 0; i < rows; ++i) {
        snprintf(plate, sizeof plate, "%s{\"plate\":\"W%07d\"}", i == 0 ? "" : ",", first + i);
        text += plate;
    }
    return text + "]}";
}

void CountVehicle(KXLPRC_WLIST_CB_TYPE /*type*/, const KX_LPR_WLIST_VEHICLE* /*vehicle*/,
                  const KX_LPR_WLIST_CUSTOMER* /*customer*/, void* user) {
    ++*static_cast<std::atomic<int>*>(user);
}

}  // namespace

int RunFakeSql(const char* address) {
    kxtest::FakeSqlService service(address);
    for (const SqlCase& c : SqlCases()) {
        service.ReplyWith("success");  // the login
        service.ReplyWith(SqlBody(c));
    }
    if (!service.Start()) {
        printf("failed\n");
        return 1;
    }
    printf("port %u\n", service.port());
    fflush(stdout);
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    return 0;
}

void RunSqlReplies(const Options& /*options*/, Table& table) {
    fprintf(stderr, "[sql reply] starting the fake SQL service\n");
    SqlChild child;
    const uint16_t port = child.Start();
    if (port == 0) {
        table.Note("sql reply: the fake SQL service would not start");
        return;
    }
    const std::string limit =
        std::to_string(kxsdk::wlist::zmq_client::kMaxReply / (int64_t{1024} * 1024)) + " MiB";
    for (const SqlCase& c : SqlCases()) {
        fprintf(stderr, "[sql reply] %s\n", c.name.c_str());
        kxsdk::wlist::DBAM db;
        const common::Settings& s = common::settings();
        if (!db.Open(kSqlAddress, port, s.sql_user, s.sql_password, "").ok) {
            table.Note("sql reply: " + c.name + ": the login failed");
            continue;
        }
        const int64_t before = ResidentBytes();
        const bool peak_known = ResetPeak();
        const auto started = Clock::now();
        kxsdk::wlist::CDBQuery* raw = nullptr;
        const kxsdk::wlist::ret_t r = db.ExecuteQuery("select a from t", &raw);
        size_t rows = 0;
        if (r.ok) {
            std::unique_ptr<kxsdk::wlist::CDBQuery> q(raw);
            while (q->next()) {
                q->GetString("a");  // as a store reads each row
                ++rows;
            }
        }
        const double seconds = MicrosBetween(started, Clock::now()) / 1e6;
        const int64_t peak = PeakResidentBytes();
        db.Close();
        const double size = static_cast<double>(c.size) / kMiB;
        const std::string outcome =
            r.ok ? "taken; data rows read: " + std::to_string(rows)
                 : "failed (err " + std::to_string(r.err) + "), the limit is " + limit;
        table.Add("sql reply", c.name + ": peak resident growth", "MiB",
                  peak_known && peak >= 0 ? static_cast<double>(peak - before) / kMiB : NAN, size,
                  "baseline: the reply's size; " + outcome);
        table.Add("sql reply", c.name + ": time of the query", "s", seconds, NAN,
                  r.ok ? "reply, parse and every row read" : "the request's wait (4 polls of 1 s)");
    }
}

void RunWhiteListPages(const Options& /*options*/, Table& table) {
    fprintf(stderr, "[white list] %d pages of %d rows\n", kPages, kPageRows);
    LibraryScope library;
    if (!library.ok()) {
        table.Note("white list: KxLPRClient_Setup failed");
        return;
    }
    kxtest::FakeCameraOptions o;
    o.address = kCameraAddress;
    o.tcp_port = 0;
    o.http_port = 0;
    o.keeps_white_list = true;
    kxtest::FakeCamera camera(o);
    if (!camera.Start()) {
        table.Note("white list: the fake camera would not start");
        return;
    }
    kxtest::FakeCameraWhiteList wlist(camera.framed());
    Opened opened = OpenCamera(kCameraAddress, camera.http_port(), camera.tcp_port());
    if (!opened) {
        table.Note("white list: the session would not open");
        return;
    }
    std::atomic<int> delivered{0};
    KxLPRClient_WhiteListSetQueryCallBack(opened.handle, &CountVehicle, &delivered);
    for (int page = 0; page < kPages; ++page) {
        const int start = page * kPageRows;
        wlist.SetRaw("select_fuzzy", WhiteListPage(start, kPageRows));
        KX_LPR_WLIST_RANGE_LIMIT range{start, kPageRows};
        KX_LPR_WLIST_LIMIT limit{2, &range};
        KX_LPR_WLIST_LOAD_CONDITIONS conditions{nullptr, &limit, nullptr};
        delivered = 0;
        const auto started = Clock::now();
        const int result = KxLPRClient_WhiteListLoadVehicle(opened.handle, &conditions);
        const double seconds = MicrosBetween(started, Clock::now()) / 1e6;
        table.Add("white list",
                  "page " + std::to_string(page + 1) + " of " + std::to_string(kPageRows) +
                      " rows (from " + std::to_string(start) + ")",
                  "s", seconds, NAN,
                  "KxLPRClient_WhiteListLoadVehicle gave " + std::to_string(result) + ", " +
                      std::to_string(delivered.load()) + " vehicles delivered; the cache holds " +
                      std::to_string(start + delivered.load()));
    }
    CloseCamera(opened);
}

}  // namespace kxbench
