// The demo against the simulated camera, both as built programs in their own
// processes, the way `make demo` runs them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/net_namespace.h"
#include "tools/kxsim/jpeg_check.h"

namespace {

using Clock = std::chrono::steady_clock;

// A child process with its standard output (and error) in pipes.
class Child {
  public:
    // A failed pipe or fork leaves pid_ at -1, which started() reports. The child changes folder
    // itself, so the test process stays where it is and a relative argv[0] is resolved from `dir`.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& dir) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            if (!dir.empty() && chdir(dir.c_str()) != 0)
                _exit(127);
            std::vector<char*> args, envs;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            // The given variables first: getenv takes the first of a name.
            for (const auto& e : env)
                envs.push_back(const_cast<char*>(e.c_str()));
            for (char** e = environ; *e != nullptr; ++e)
                envs.push_back(*e);
            envs.push_back(nullptr);
            // execve does no PATH search, so argv[0] must be a path. It returns only on failure;
            // _exit then skips the exit handlers inherited from the test program.
            execve(args[0], args.data(), envs.data());
            _exit(127);
        }
        // The parent must give up its write ends, or the pipes would never report end of file
        // after the child exits.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    // A test that returns early on a failed assertion leaves no process behind. After Wait the
    // child is reaped and its number may belong to another process, hence the exited_ check.
    ~Child() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (out_ >= 0)
            close(out_);
        if (err_ >= 0)
            close(err_);
    }
    bool started() const { return pid_ > 0; }

    // Reads output until a line holds `text`; false at the deadline or end.
    bool WaitForLine(const std::string& text, int timeout_ms) {
        // One deadline covers all rounds, so a child that keeps printing other lines cannot
        // stretch the wait. Text read earlier counts too.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (out_text_.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0 || !ReadSome(static_cast<int>(left)))
                return false;
        }
        return true;
    }
    // Waits for the exit (killing the process at the deadline) and reads all
    // output. The exit status, or -1 when it was killed.
    int Wait(int timeout_ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        int status = 0;
        for (;;) {
            // Reading while waiting keeps the pipes from filling up: a child blocked on a full
            // pipe would never exit. The 20 ms also pace the exit checks while the child is
            // silent.
            ReadSome(20);
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                break;
            if (Clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                exited_ = true;
                return -1;
            }
        }
        exited_ = true;
        while (ReadSome(0)) {
        }
        // Death by a signal also gives -1, so a test that expects 0 after SIGTERM requires the
        // program to catch it and exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Call this before Wait; afterwards the process is reaped and its number may be reused.
    void Signal(int sig) { kill(pid_, sig); }
    const std::string& out() const { return out_text_; }
    const std::string& err() const { return err_text_; }

  private:
    // One poll round over both pipes; false when nothing came.
    bool ReadSome(int timeout_ms) {
        pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (poll(p, 2, timeout_ms) <= 0)
            return false;
        bool got = false;
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if (p[i].revents == 0)
                continue;
            // revents is also set when the other side has closed. read then gives 0 and nothing is
            // added, so end of file looks like silence to the callers.
            const ssize_t n = read(p[i].fd, buf, sizeof(buf));
            if (n > 0) {
                (i == 0 ? out_text_ : err_text_).append(buf, static_cast<size_t>(n));
                got = true;
            }
        }
        return got;
    }

    pid_t pid_ = -1;
    bool exited_ = false;
    int out_ = -1, err_ = -1;
    std::string out_text_, err_text_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a scratch folder in which it starts its programs, so the demo's relative
// demo-out/ lands there and tests share no saved pictures.
class LprDemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/kx-demo-XXXXXX";
        // mkdtemp writes the chosen name into the array. dir_ is set only on success, and TearDown
        // removes nothing while it is empty.
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        if (!dir_.empty())
            system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::unique_ptr<Child> StartSimulator(const std::vector<std::string>& args,
                                          const std::string& password) {
        std::vector<std::string> argv = {KXSIM_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        // The password travels in the environment, not in the arguments. Child puts it ahead of
        // the inherited variables, so one already set in the shell does not win.
        std::unique_ptr<Child> sim(new Child(argv, {"KXSIM_PASSWORD=" + password}, dir_));
        EXPECT_TRUE(sim->started());
        EXPECT_TRUE(sim->WaitForLine("kxsim: ready", 20000)) << sim->out() << sim->err();
        return sim;
    }
    int RunDemo(const std::vector<std::string>& args, const std::string& password, std::string* out,
                std::string* err) {
        std::vector<std::string> argv = {KX_DEMO_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        Child demo(argv, {"KX_DEMO_PASSWORD=" + password}, dir_);
        const int status = demo.Wait(60000);
        *out = demo.out();
        *err = demo.err();
        return status;
    }

    std::string dir_;
};

// One result as either program prints it. The simulator's lines name no files, so their paths stay
// empty; `type` holds the trigger number there, but the result type in the demo's lines.
struct Line {
    std::string plate, colour, time;
    int type = -1;
    size_t full = 0, clip = 0;
    std::string full_path, clip_path;
};

// "kxsim: pushed id N plate P colour C (i) trigger B time T full F B clip K B ..."
std::map<int, Line> SimulatorLines(const std::string& text) {
    // Only a push that went to exactly one connection matches. One sent to none or to several is
    // missing from the map, and the count check then fails.
    static const std::regex re(
        "kxsim: pushed id (\\d+) plate (\\S+) colour (\\S+) \\(\\d\\) trigger (\\d+) time "
        "(\\S+ \\S+) full (\\d+) B clip (\\d+) B to 1 connection");
    std::map<int, Line> lines;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
        Line l;
        l.plate = (*it)[2];
        l.colour = (*it)[3];
        l.type = std::stoi((*it)[4]);
        l.time = (*it)[5];
        l.full = std::stoul((*it)[6]);
        l.clip = std::stoul((*it)[7]);
        // A repeated id overwrites its earlier entry, so the map's size counts distinct ids, not
        // lines.
        lines[std::stoi((*it)[1])] = l;
    }
    return lines;
}

// "result id N plate P colour C type T time D full F B path clip K B path"
std::map<int, Line> DemoLines(const std::string& text) {
    static const std::regex re(
        "result id (\\d+) plate (\\S+) colour (\\S+) type (\\d+) time (\\S+ \\S+) full (\\d+) B "
        "(\\S+) clip (\\d+) B (\\S+)");
    std::map<int, Line> lines;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
        Line l;
        l.plate = (*it)[2];
        l.colour = (*it)[3];
        l.type = std::stoi((*it)[4]);
        l.time = (*it)[5];
        l.full = std::stoul((*it)[6]);
        l.full_path = (*it)[7];
        l.clip = std::stoul((*it)[8]);
        l.clip_path = (*it)[9];
        lines[std::stoi((*it)[1])] = l;
    }
    return lines;
}

// Checks a saved picture against its printed byte count, its first and last markers and a full
// decoding. A width of 0 leaves the dimensions unchecked. ASSERT leaves only this function, so
// callers need ASSERT_NO_FATAL_FAILURE to stop too.
void ExpectPicture(const std::string& path, size_t size, int width, int height) {
    SCOPED_TRACE(path);
    const std::string jpeg = ReadFile(path);
    ASSERT_EQ(jpeg.size(), size);
    // Keeps `size - 2` below from wrapping around for an empty picture.
    ASSERT_GT(size, 4u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");      // SOI
    EXPECT_EQ(jpeg.substr(size - 2), "\xff\xd9");  // EOI
    kxsim::RgbImage image;
    ASSERT_TRUE(kxtest::DecodeJpeg(jpeg, &image));
    if (width > 0) {
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
    }
}

// The main road: what the simulator pushed is what the demo printed and saved.
TEST_F(LprDemoTest, SavesThePicturesAndPrintsWhatTheSimulatorPushed) {
    // The addresses ending in 190 to 193 are used by one test each, so the tests do not meet on
    // the default ports.
    auto sim = StartSimulator({"--address", "127.0.0.190", "--first-id", "7"}, "pw-190");
    std::string out, err;
    const int status = RunDemo({"-a", "127.0.0.190", "-n", "3"}, "pw-190", &out, &err);
    // The simulator is stopped before the demo is judged: it prints its total when it stops, and
    // Wait collects the rest of the output compared below.
    sim->Signal(SIGTERM);
    ASSERT_EQ(sim->Wait(20000), 0) << sim->err();
    EXPECT_NE(sim->out().find("kxsim: stopped after 3 result(s)"), std::string::npos) << sim->out();
    ASSERT_EQ(status, 0) << out << err;

    const std::map<int, Line> pushed = SimulatorLines(sim->out());
    const std::map<int, Line> shown = DemoLines(out);
    ASSERT_EQ(pushed.size(), 3u) << sim->out();
    ASSERT_EQ(shown.size(), 3u) << out;
    // With three distinct ids on both sides, finding each pushed id among the shown ones proves
    // the two sets equal.
    for (const auto& p : pushed) {
        SCOPED_TRACE(p.first);
        ASSERT_EQ(shown.count(p.first), 1u);
        const Line& s = shown.at(p.first);
        EXPECT_EQ(s.plate, p.second.plate);  // GB2312 on the wire, UTF-8 on both terminals
        EXPECT_EQ(s.colour, p.second.colour);
        EXPECT_EQ(p.second.type, 4);  // forced trigger bits
        EXPECT_EQ(s.type, 2);         // their result type
        EXPECT_EQ(s.time, p.second.time);
        EXPECT_EQ(s.full, p.second.full);
        EXPECT_EQ(s.clip, p.second.clip);
        EXPECT_EQ(s.full_path, "demo-out/plate-" + std::to_string(p.first) + "-full.jpg");
        EXPECT_EQ(s.clip_path, "demo-out/plate-" + std::to_string(p.first) + "-clip.jpg");
        ASSERT_NO_FATAL_FAILURE(ExpectPicture(dir_ + "/" + s.full_path, s.full, 1280, 720));
        ASSERT_NO_FATAL_FAILURE(ExpectPicture(dir_ + "/" + s.clip_path, s.clip, 0, 0));
    }
    EXPECT_EQ(pushed.begin()->first, 7);
    EXPECT_NE(out.find("summary: 3 trigger(s), 3 result(s), 6 picture(s) saved in ./demo-out/"),
              std::string::npos)
        << out;
    // The password shows in neither program's output.
    EXPECT_EQ(out.find("pw-190"), std::string::npos);
    EXPECT_EQ(sim->out().find("pw-190"), std::string::npos);
}

// A listening socket of another program; -1 when it cannot bind.
int HoldPort(const char* address, uint16_t port) {
    // SOCK_CLOEXEC keeps the script started later from inheriting the socket, so the port is held
    // by this process alone.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    inet_pton(AF_INET, address, &sin.sin_addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 ||
        listen(fd, 4) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// `make demo` (scripts/run-demo) on a machine where another program holds the
// simulator's default ports: the demo still runs, elsewhere, and says where. In a
// private network namespace (loopback only), so that neither the held ports nor
// the places the simulator takes meet any other test.
TEST_F(LprDemoTest, MakeDemoRunsBesideAProgramHoldingItsPorts) {
    struct Case {
        const char* held;  // where another program listens on ports 8080 and 8131
        const char* address;
        bool default_ports;
    };
    const Case cases[] = {
        {nullptr, "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", true},
        {"0.0.0.0", "127.0.0.1", false},  // every address: free ports instead
    };
    const char* source = getenv("KX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The script runs from a copy, so that its demo-out/ lands in the scratch folder.
    ASSERT_EQ(mkdir((dir_ + "/scripts").c_str(), 0755), 0);
    ASSERT_EQ(
        system(
            ("cp '" + std::string(source) + "/scripts/run-demo' '" + dir_ + "/scripts/'").c_str()),
        0);
    // The script gets the folder of the built programs: the simulator's path cut at its last
    // slash, so /b/kxsim becomes /b.
    std::string build = KXSIM_PROGRAM;
    build.erase(build.rfind('/'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held ? c.held : "nothing held");
        // -2 is neither an exit status nor the -1 of a killed process, so it shows that the script
        // never ran.
        int status = -2;
        bool held = true;
        std::string out, err, why;
        const bool ran = kxtest::RunInPrivateNetNamespace(
            [&] {
                // The sockets must be opened in here, since a socket belongs to the namespace it
                // was created in. -2 means nothing to hold; -1 means a failed bind, and the script
                // is then not run.
                const int http = c.held ? HoldPort(c.held, 8080) : -2;
                const int tcp = c.held ? HoldPort(c.held, 8131) : -2;
                held = http != -1 && tcp != -1;
                if (held) {
                    Child demo({dir_ + "/scripts/run-demo", build}, {}, dir_);
                    status = demo.Wait(90000);
                    out = demo.out();
                    err = demo.err();
                }
                for (int fd : {http, tcp})
                    if (fd >= 0)
                        close(fd);
            },
            {}, &why);
        if (!ran)
            GTEST_SKIP() << "no private network namespace: " << why;
        ASSERT_TRUE(held);
        EXPECT_EQ(status, 0) << out << err;
        std::smatch opens;
        // The matches in `opens` point into `out`, which must stay unchanged while they are used.
        const bool said = std::regex_search(
            out, opens,
            std::regex("run-demo: the demo opens (\\S+), HTTP port (\\d+), TCP port (\\d+)"));
        EXPECT_TRUE(said) << out;
        if (!said)
            continue;
        EXPECT_EQ(opens[1], c.address);
        EXPECT_EQ(opens[2] == "8080" && opens[3] == "8131", c.default_ports) << opens[0];
        // Compared both ways: the notice must appear when ports are held and be absent when none
        // are.
        EXPECT_EQ(out.find("is in use; listening elsewhere") != std::string::npos,
                  c.held != nullptr)
            << out;
        EXPECT_NE(out.find("summary: 3 trigger(s), 3 result(s), 6 picture(s) saved"),
                  std::string::npos)
            << out;
    }
}

TEST_F(LprDemoTest, OtherTcpPortReachesTheChannel) {
    // Both programs get the same non-default ports, HTTP 18080 and TCP 18131, and one result must
    // still come through.
    auto sim = StartSimulator(
        {"--address", "127.0.0.193", "--http-port", "18080", "--tcp-port", "18131"}, "pw-193");
    std::string out, err;
    const int status = RunDemo({"-a", "127.0.0.193", "-p", "18080", "-t", "18131", "-n", "1"},
                               "pw-193", &out, &err);
    sim->Signal(SIGTERM);
    EXPECT_EQ(sim->Wait(20000), 0) << sim->err();
    ASSERT_EQ(status, 0) << out << err;
    EXPECT_EQ(DemoLines(out).size(), 1u) << out;
}

TEST_F(LprDemoTest, NoCameraThereIsAClearFailure) {
    std::string out, err;
    // No simulator is started here, so nothing of this test listens at the address.
    const int status = RunDemo({"-a", "127.0.0.191"}, "pw", &out, &err);
    EXPECT_EQ(status, 3);
    EXPECT_NE(err.find("cannot reach a camera at 127.0.0.191, HTTP port 8080"), std::string::npos)
        << err;
}

TEST_F(LprDemoTest, WrongPasswordIsAClearFailure) {
    auto sim = StartSimulator({"--address", "127.0.0.192"}, "right");
    std::string out, err;
    const int status = RunDemo({"-a", "127.0.0.192"}, "wrong", &out, &err);
    sim->Signal(SIGTERM);
    EXPECT_EQ(sim->Wait(20000), 0) << sim->err();
    // 4 marks a refused login, apart from the 3 of an unreachable camera.
    EXPECT_EQ(status, 4);
    EXPECT_NE(err.find("login to 127.0.0.192 failed"), std::string::npos) << err;
    EXPECT_NE(sim->out().find("stopped after 0 result(s)"), std::string::npos);
}

TEST_F(LprDemoTest, MissingPasswordIsRefusedBeforeAnyTraffic) {
    // The test's own environment is passed on.
    if (getenv("KX_DEMO_PASSWORD") != nullptr)
        GTEST_SKIP() << "KX_DEMO_PASSWORD is set in this environment";
    // Child is used directly because RunDemo sets the variable even for an empty password. No
    // camera runs either, so status 2 rather than 3 shows that the demo stopped before trying to
    // connect.
    Child demo({KX_DEMO_PROGRAM}, {}, dir_);
    EXPECT_EQ(demo.Wait(20000), 2);
    EXPECT_NE(demo.err().find("KX_DEMO_PASSWORD"), std::string::npos);
}

}  // namespace
