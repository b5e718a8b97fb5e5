/*
 * Holds what the sections share: starting and stopping the library, fake cameras on loopback, and
 * sessions opened on them. A LibraryScope has to outlive its sessions, because its destructor
 * cleans the library up, and does so only if setup succeeded. The latency baseline stays NaN until
 * one section stores it for another to read.
 */
#include <cmath>
#include <string>

#include "KxLPRSDK.h"
#include "sections.h"
#include "session/lpr_device/lpr_device.h"
#include "session/session_manager.h"
#include "support/fake_camera.h"

namespace kxbench {

namespace {
Percentiles g_scale_latency_baseline{0, NAN, NAN, NAN, NAN};
}

Percentiles ScaleLatencyBaseline() {
    return g_scale_latency_baseline;
}

void SetScaleLatencyBaseline(const Percentiles& p) {
    g_scale_latency_baseline = p;
}

LibraryScope::LibraryScope() {
    ok_ = KxLPRClient_Setup() == 0;
}

LibraryScope::~LibraryScope() {
    if (ok_)
        KxLPRClient_Cleanup();
}

std::unique_ptr<kxtest::FakeCamera> StartCamera(int host) {
    kxtest::FakeCameraOptions o;
    o.address = "127.0.0." + std::to_string(host);
    o.tcp_port = 0;
    o.http_port = 0;
    auto camera = std::make_unique<kxtest::FakeCamera>(o);
    if (!camera->Start())
        return nullptr;
    return camera;
}

Opened OpenCamera(const std::string& address, uint16_t http_port, uint16_t tcp_port) {
    Opened o;
    o.handle = KxLPRClient_OpenEx2(address.c_str(), http_port, "admin", "123456", 0, tcp_port);
    if (o.handle > 0)
        o.session = std::dynamic_pointer_cast<kxsdk::session::lpr_device>(
            kxsdk::session::SessionManager::instance()->get_session(o.handle));
    return o;
}

// Calling this twice, or after a failed open, is harmless: a handle of 0 or less skips the library
// call.
void CloseCamera(Opened& opened) {
    if (opened.handle > 0)
        KxLPRClient_Close(opened.handle);
    opened.handle = 0;
    opened.session.reset();
}

}  // namespace kxbench
