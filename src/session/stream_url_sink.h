// Where a session hands a stream address that changed (a camera that came back
// through the cloud or with encryption gets a new one): the play registry
// registers itself here, so sessions need not know it.
#pragma once

#include <string>

namespace kxsdk {
namespace session {

class StreamUrlSink {
  public:
    virtual ~StreamUrlSink() = default;
    // The stream of that session now plays from url.
    virtual void SetNewUrl(int device_handle, const std::string& url) = 0;
};

// The one sink; null for none. The sink must stay alive until it is replaced.
void SetStreamUrlSink(StreamUrlSink* sink);
// To the registered sink, if any.
void HandStreamUrl(int device_handle, const std::string& url);

}  // namespace session
}  // namespace kxsdk
