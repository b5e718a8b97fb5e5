// kxsim: a simulated LPR camera on a loopback address, for trying the library
// and its demo without a camera. Stops on SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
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

    kxsim::SimulatedCamera camera(options);
    camera.SetListener(PrintPushed);
    if (!camera.Start()) {
        fprintf(stderr, "kxsim: cannot listen on %s, HTTP port %u and TCP port %u (in use?)\n",
                options.address.c_str(), options.http_port, options.tcp_port);
        return 1;
    }
    printf("kxsim: simulated LPR camera on %s, account %s\n", options.address.c_str(),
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
