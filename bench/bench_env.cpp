#include <cmath>
#include <string>

#include "common/multi_dispatch.h"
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
    ok_ = kxsdk::session::SessionManager::instance()->Setup() == 0 &&
          CMultiDispatch::GetInstance()->Start();
}

LibraryScope::~LibraryScope() {
    CMultiDispatch::GetInstance()->Stop();
    CMultiDispatch::ClearInstance();
    kxsdk::session::SessionManager::instance()->CleanUp();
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

std::shared_ptr<kxsdk::session::lpr_device> LoginTo(kxtest::FakeCamera& camera) {
    auto s = std::make_shared<kxsdk::session::lpr_device>();
    s->tcp_port_ = camera.tcp_port();
    if (s->Login(camera.address().c_str(), camera.http_port(), "admin", "123456") == 0)
        return nullptr;
    return s;
}

}  // namespace kxbench
