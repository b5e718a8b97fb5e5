// The one rule every thin export follows: find the session by handle, require it
// connected, take one module, call one operation of it with the caller's
// arguments and hand its result back. The session and module references are held
// for the whole call, so a concurrent close cannot free them meanwhile.
#pragma once

#include <memory>
#include <utility>

#include "session/base_device.h"
#include "session/session_manager.h"

namespace kxsdk {
namespace core {

template <typename Module>
using ModuleGetter = std::shared_ptr<Module> (session::BaseDevice::*)();

// The registered session, or empty.
inline std::shared_ptr<session::BaseDevice> FindSession(long handle) {
    return session::SessionManager::instance()->get_session(handle);
}

// The registered and connected session, or empty.
inline std::shared_ptr<session::BaseDevice> FindConnected(long handle) {
    auto device = FindSession(handle);
    if (!device || !device->IsConnect())
        return nullptr;
    return device;
}

// fn(module) for the connected session's module; -1 when there is none.
template <typename Module, typename Fn>
int WithModule(long handle, ModuleGetter<Module> getter, Fn&& fn) {
    const std::shared_ptr<session::BaseDevice> device = FindConnected(handle);
    if (!device)
        return -1;
    const std::shared_ptr<Module> module = ((*device).*getter)();
    if (!module)
        return -1;
    return std::forward<Fn>(fn)(*module);
}

// The operation's result, unchanged.
template <typename Module, typename R, typename... Params, typename... Args>
int Forward(long handle, ModuleGetter<Module> getter, R (Module::*operation)(Params...),
            Args&&... args) {
    return WithModule(handle, getter, [&](Module& module) {
        return static_cast<int>((module.*operation)(std::forward<Args>(args)...));
    });
}

}  // namespace core
}  // namespace kxsdk
