#include "core/root_uploads.h"

#include <list>
#include <memory>
#include <mutex>

#include "http/kx_update_http.h"

namespace kxsdk {
namespace core {

namespace {

using Uploads = std::list<std::unique_ptr<KxUpdateHttp>>;

struct Registry {
    std::mutex mutex;
    Uploads uploads;
};

// Never destroyed: an upload may still be running when the process exits.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// Takes out the uploaders whose upload has ended; lock held.
Uploads TakeEndedLocked(Uploads& uploads) {
    Uploads ended;
    for (auto it = uploads.begin(); it != uploads.end();) {
        auto next = std::next(it);
        if (!(*it)->GetOpertorFlag())
            ended.splice(ended.end(), uploads, it);
        it = next;
    }
    return ended;
}

}  // namespace

bool StartRootUpload(const char* host, unsigned short port, const char* path, const char* file) {
    auto uploader = std::make_unique<KxUpdateHttp>();
    if (!uploader->Start(host, port, path, nullptr, file))
        return false;
    Uploads ended;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        ended = TakeEndedLocked(r.uploads);
        r.uploads.push_back(std::move(uploader));
    }
    return true;  // the ended uploaders are joined here, outside the lock
}

void StopRootUploads() {
    Uploads all;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        all.swap(r.uploads);
    }
    for (auto& uploader : all)
        uploader->stop();
    all.clear();  // each destructor joins its thread
}

int RootUploadCount() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<int>(r.uploads.size());
}

}  // namespace core
}  // namespace kxsdk
