// Owner of the process event service on whose loop channels make their connections.
#pragma once

#include "kx_event/event_service.h"

namespace kxsdk {
namespace rpc {

class Service {
  public:
    Service() = default;
    bool Run() { return service_.Start(); }
    void Stop() { service_.Stop(); }
    kxev::EventService* get_service() { return &service_; }

  private:
    kxev::EventService service_;
};

}  // namespace rpc
}  // namespace kxsdk
