#include "session/stream_url_sink.h"

#include <mutex>

namespace kxsdk {
namespace session {

namespace {

// Constant-initialised, so a sink registered from a static constructor finds it.
std::mutex sink_mutex;
StreamUrlSink* sink = nullptr;

}  // namespace

void SetStreamUrlSink(StreamUrlSink* new_sink) {
    std::lock_guard<std::mutex> g(sink_mutex);
    sink = new_sink;
}

void HandStreamUrl(int device_handle, const std::string& url) {
    // Held across the call: a sink being unregistered waits for it.
    std::lock_guard<std::mutex> g(sink_mutex);
    if (sink != nullptr)
        sink->SetNewUrl(device_handle, url);
}

}  // namespace session
}  // namespace kxsdk
