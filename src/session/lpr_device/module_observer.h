// An observer that hands the pushes of one packet name to its module while the
// module lives. Pushes run on the event-loop thread; the module detaches in its
// destructor, and a push in progress finishes first.
#pragma once

#include <memory>
#include <string>

#include "common/mutex.h"
#include "rpc/observer.h"

namespace kxsdk {
namespace session {

class lpr_device;

template <class Module>
class ModuleObserver : public rpc::Observer {
  public:
    ModuleObserver(const std::string& type, Module* module)
        : rpc::Observer(type), module_(module) {}

    void on_data(const char* body, uint32_t length, void* /*context*/) override {
        std::shared_ptr<lpr_device> keep;  // a last session reference dies after the lock
        common::MutexGuard guard(mutex_);
        if (module_ == nullptr)
            return;
        keep = module_->LockSession();
        Handle(*module_, body, length);
    }
    void on_event(rpc::RpcEvent) override {}

    // The module is going: later pushes are dropped.
    void Detach() {
        common::MutexGuard guard(mutex_);
        module_ = nullptr;
    }

  protected:
    virtual void Handle(Module& module, const char* body, uint32_t length) = 0;

  private:
    common::Mutex mutex_;
    Module* module_;
};

}  // namespace session
}  // namespace kxsdk
