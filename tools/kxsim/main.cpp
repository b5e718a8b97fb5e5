// kxsim: a simulated LPR camera on a loopback address, for trying the library
// and its demo without a camera. Stops on SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim_options.h"
#include "simulated_camera.h"

namespace {

std::string MakePassword() {
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device device;
    std::string out;
    for (int i = 0; i < 12; ++i)
        out.push_back(kChars[device() % (sizeof(kChars) - 1)]);
    return out;
}

void PrintPushed(const kxsim::PushedResult& r) {
    printf(
        "kxsim: pushed id %d plate %s colour %s (%d) trigger %d time %s full %zu B clip %zu B "
        "to %d connection(s)\n",
        r.id, kxsim::Gb2312ToUtf8(r.license_gb2312).c_str(),
        kxsim::Gb2312ToUtf8(r.color_gb2312).c_str(), r.color_index, r.trigger_bits,
        r.time_text.c_str(), r.full_size, r.clip_size, r.connections);
}

// Addresses that --address auto tries, from 127.0.0.1 on.
constexpr int kAutoAddresses = 16;

// The places to listen: the one given, or with --address auto the default
// ports on each address in turn and last 127.0.0.1 on two free ports (a
// program that holds a port on every address, 0.0.0.0:8080 say, leaves no
// address free).
std::vector<kxsim::SimOptions> Places(const kxsim::SimOptions& options) {
    std::vector<kxsim::SimOptions> places;
    if (!options.any_address) {
        places.push_back(options);
        return places;
    }
    for (int n = 1; n <= kAutoAddresses; ++n) {
        kxsim::SimOptions place = options;
        place.address = "127.0.0." + std::to_string(n);
        places.push_back(place);
    }
    kxsim::SimOptions free_ports = options;
    free_ports.http_port = 0;
    free_ports.tcp_port = 0;
    places.push_back(free_ports);
    return places;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string program = argc > 0 ? argv[0] : "kxsim";
    kxsim::SimOptions options;
    std::string error;
    switch (kxsim::ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc),
                                   getenv("KXSIM_PASSWORD"), &options, &error)) {
        case kxsim::ParseOutcome::kHelp:
            printf("%s", kxsim::SimUsage(program).c_str());
            return 0;
        case kxsim::ParseOutcome::kError:
            fprintf(stderr, "kxsim: %s\n%s", error.c_str(), kxsim::SimUsage(program).c_str());
            return 2;
        case kxsim::ParseOutcome::kRun:
            break;
    }
    if (options.password.empty()) {
        options.password = MakePassword();
        printf("kxsim: no password given; this run's password for user %s: %s\n",
               options.user.c_str(), options.password.c_str());
    }

    // Every thread started from here on inherits the blocked signals; this
    // thread alone takes them, with sigwait.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a caller that goes away mid-push

    // Binding is the test of a place: nothing is found free first and taken later.
    std::unique_ptr<kxsim::SimulatedCamera> started;
    for (const kxsim::SimOptions& place : Places(options)) {
        auto camera = std::make_unique<kxsim::SimulatedCamera>(place);
        camera->SetListener(PrintPushed);
        if (camera->Start()) {
            options.address = place.address;
            started = std::move(camera);
            break;
        }
    }
    if (!started) {
        fprintf(stderr, "kxsim: cannot listen on %s, HTTP port %u and TCP port %u (in use?)\n",
                options.address.c_str(), options.http_port, options.tcp_port);
        return 1;
    }
    kxsim::SimulatedCamera& camera = *started;
    if (options.any_address &&
        (options.address != "127.0.0.1" || camera.camera().http_port() != options.http_port))
        printf("kxsim: 127.0.0.1 HTTP port %u or TCP port %u is in use; listening elsewhere\n",
               options.http_port, options.tcp_port);
    // The line scripts read the address and ports from.
    printf("kxsim: simulated LPR camera on %s, HTTP port %u, TCP port %u, account %s\n",
           options.address.c_str(), camera.camera().http_port(), camera.camera().tcp_port(),
           options.user.c_str());
    printf(
        "kxsim:   HTTP %u: /login.php /logout.php /vb.htm?getnetip /vb.htm?gethwinfo "
        "/vb.htm?getboardversioninfo /ivsctrl.php (command 1: trigger)\n",
        camera.camera().http_port());
    printf(
        "kxsim:   TCP channel %u: heartbeats, \"ivsresult\" subscription, \"trigger\"; "
        "results with a 1280x720 scene and a plate close-up (JPEG)\n",
        camera.camera().tcp_port());
    if (options.interval_seconds > 0)
        printf("kxsim:   a result on every trigger and every %d s\n", options.interval_seconds);
    else
        printf("kxsim:   a result on every trigger\n");
    printf("kxsim: ready (stop with Ctrl-C or SIGTERM)\n");

    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    printf("kxsim: stopping on signal %d\n", signal_number);
    camera.Stop();
    printf("kxsim: stopped after %d result(s)\n", camera.PushedCount());
    return 0;
}
