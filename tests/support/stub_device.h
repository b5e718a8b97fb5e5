// The one stand-in session of the tests: a handle, an address and a connected
// flag, module slots a test may fill, and no device behind it. Tests that need
// more derive from it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "session/base_device.h"

namespace kxtest {

class StubDevice : public kxsdk::session::BaseDevice {
  public:
    explicit StubDevice(int handle, std::string ip = std::string(), bool connect = false)
        : connected(connect), handle_(handle), ip_(std::move(ip)) {}

    int Login(const char*, int, const char*, const char*) override { return handle_; }
    int Unlogin() override { return 0; }
    bool IsConnect() override { return connected.load(); }
    bool IsIp(const char* ip) override { return ip != nullptr && ip_ == ip; }
    std::string GetDeviceIp() override { return ip_; }
    int GetHandle() override { return handle_; }
    void GeneratorModule(int) override {}
    int GetSesID(char*, int) override { return -1; }
    void SetIsLoginAuth(bool) override {}
    int GetUrl(std::string&) override { return -1; }
    int GetDeviceRtspPort(int&) override { return -1; }
    int GetSubStreamUrl(std::string&) override { return -1; }

    void SetHardware(std::shared_ptr<kxsdk::session::BaseHardwareParamModule> module) {
        hardware_param_module_ = std::move(module);
    }

    std::atomic<bool> connected;

  private:
    int handle_;
    std::string ip_;
};

}  // namespace kxtest
