// Receiver of the frames of one packet name, and of connect events.
#pragma once

#include <cstdint>
#include <string>

namespace kxsdk {
namespace rpc {

enum RpcEvent { RPC_CONNECTED = 0, RPC_DISCONNECTED = 1 };

class Observer {
  public:
    explicit Observer(const std::string& type) : type_(type) {}
    virtual ~Observer() = default;
    virtual void on_data(const char* data, uint32_t length, void* context) = 0;
    virtual void on_event(RpcEvent /*event*/) {}
    const std::string& GetType() const { return type_; }

  private:
    std::string type_;
};

}  // namespace rpc
}  // namespace kxsdk
