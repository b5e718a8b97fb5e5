// The benchmark driver: runs every section, prints the table and writes it with
// the machine's figures to the results file.
//
//   kx_bench [--out bench/results.md] [--seconds 2]
//            [--only roundtrip|delivery|scale|sql|wlist]
//            [--sizes 64,256,1024] [--idle 15] [--silent 256,26]
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench_util.h"
#include "common/settings.h"
#include "sections.h"

namespace {

// Empty items are skipped, and atoi turns text that is no number into 0: "64,,256" gives 64 and
// 256, "x" gives 0.
std::vector<int> ParseSizes(const char* text) {
    std::vector<int> sizes;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            sizes.push_back(std::atoi(item.c_str()));
    return sizes;
}

std::string Now() {
    char text[64];
    time_t t = time(nullptr);
    tm parts{};
    gmtime_r(&t, &parts);
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // With SIGPIPE ignored, a write to a pipe or socket whose other end has closed fails with an
    // error instead of ending the process. It comes first so that the two modes below have it as
    // well.
    signal(SIGPIPE, SIG_IGN);
    // These two argument lists turn the process into a fake peer instead of the driver. They are
    // matched whole and before the option loop, which would reject them with the usage text.
    if (argc == 5 && strcmp(argv[1], "--fake-cameras") == 0 && strcmp(argv[3], "--shm-fd") == 0)
        return kxbench::RunFakeCameras(std::atoi(argv[2]), std::atoi(argv[4]));
    if (argc == 3 && strcmp(argv[1], "--fake-sql") == 0)
        return kxbench::RunFakeSql(argv[2]);
    std::string out;
    std::string only;
    kxbench::Options options;
    // Each option needs a value after it; the i + 1 < argc test sends an option that comes last
    // without one to the usage branch. The two timing options change the library's settings at
    // once, which works because no section has started the library yet.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            options.seconds = std::atof(argv[++i]);
        else if (a == "--keepalive-ms" && i + 1 < argc)  // diagnosis: another keep-alive period
            common::test_hook::mutable_timings().keepalive_period_ms = std::atoll(argv[++i]);
        else if (a == "--heartbeat-ms" && i + 1 < argc)
            common::test_hook::mutable_timings().heartbeat_period_ms = std::atoll(argv[++i]);
        else if (a == "--idle" && i + 1 < argc)
            options.idle_seconds = std::atof(argv[++i]);
        else if (a == "--sizes" && i + 1 < argc)
            options.scale_sizes = ParseSizes(argv[++i]);
        else if (a == "--silent" && i + 1 < argc) {  // sessions,silent cameras; 0 skips
            // "256,26" gives 256 sessions and 26 silent cameras; a single number leaves the
            // cameras at 0.
            const std::vector<int> v = ParseSizes(argv[++i]);
            options.silent_sessions = v.empty() ? 0 : v[0];
            options.silent_cameras = v.size() > 1 ? v[1] : 0;
        } else {
            fprintf(
                stderr,
                "usage: %s [--out FILE] [--seconds S] [--only SECTION] [--sizes N,..] [--idle S]"
                " [--silent N,K]\n",
                argv[0]);
            return 2;
        }
    }

    // KxLPRClient_Setup switches the library's log on when ./log/ exists.
    const bool logging = access("./log/", F_OK) == 0;
    const std::string load_before = kxbench::LoadAverage();
    const auto started = kxbench::Clock::now();
    kxbench::Table table;
    // The sections run one after another, and their order is the order of the rows. Delivery has
    // to stay ahead of scale: it stores its paced baseline latency through
    // SetScaleLatencyBaseline, and when delivery is left out by --only that store still holds NaN.
    if (only.empty() || only == "roundtrip")
        kxbench::RunRoundTrip(options, table);
    if (only.empty() || only == "delivery")
        kxbench::RunDelivery(options, table);
    if (only.empty() || only == "scale")
        kxbench::RunScale(options, table);
    if (only.empty() || only == "sql")
        kxbench::RunSqlReplies(options, table);
    if (only.empty() || only == "wlist")
        kxbench::RunWhiteListPages(options, table);
    const double took = kxbench::MicrosBetween(started, kxbench::Clock::now()) / 1e6;
    const std::string load_after = kxbench::LoadAverage();

    // Built once, so that the terminal and the results file carry the same load figures and time.
    std::ostringstream head;
    head << "cores: " << kxbench::CoreCount() << ", load average before: " << load_before
         << ", after: " << load_after << ", run: " << kxbench::Fixed(took, 1) << " s, " << Now();
    std::cout << "\n" << head.str() << "\n\n" << table.Text();
    // Added before either loop over the notes, so that it reaches both the terminal and the file.
    if (logging)
        table.Note("./log/ exists, so the library wrote its log during the run");
    for (const auto& n : table.notes())
        std::cout << "note: " << n << "\n";

    if (!out.empty()) {
        std::ofstream f(out);
        f << "# Benchmark results\n\n";
        f << "Written by `make bench` (Release build, `bench/kx_bench`). " << head.str() << ".\n\n";
        f << "The machine is shared with other builds and test runs; the load average above "
             "shows how busy it was. Library and baseline of each figure run in the same run, "
             "one after the other, on the same loopback (the scale section's fake cameras run "
             "in a child process); ratio = library / baseline. How each figure is measured and "
             "the causes of the larger gaps: bench/README.md.\n\n";
        f << table.Markdown() << "\n";
        if (!table.notes().empty()) {
            f << "## Notes\n\n";
            for (const auto& n : table.notes())
                f << "- " << n << "\n";
        }
        std::cout << "\nwritten: " << out << "\n";
    }
    return 0;
}
