// Shared pieces of the exported interface's frame.
#pragma once

#include "session/base_device.h"

namespace kxsdk {
namespace core {

// The library's notify sink, given to every session an open call creates.
session::ISessionNotify* NotifySink();

}  // namespace core
}  // namespace kxsdk
