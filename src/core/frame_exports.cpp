// Start-up and shut-down of the library, the process-wide notify callback, and
// the session calls that need no connection: close, connected query, session id,
// device address.
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "KxLPRSDK.h"
#include "common/buffer_pool.h"
#include "common/exception_guard.h"
#include "common/log.h"
#include "common/multi_dispatch.h"
#include "common/thread.h"
#include "core/forward.h"
#include "core/frame.h"
#include "core/play_manage.h"
#include "core/root_uploads.h"
#include "common/file_sink.h"
#include "http/http_runner.h"
#include "session/lpr_device/lpr_device.h"
#include "session/session_manager.h"

using kxsdk::session::SessionManager;

namespace {

// Raised before the start and lowered again when the first start fails, so a
// later call tries again. Setup and Cleanup are made from one thread.
int g_nInitCount = 0;

// The callback and its user value travel together: the setter runs on the
// caller's thread while worker 0 delivers notices.
std::mutex g_notify_mutex;
CommonNotifyCallBack gfunc = nullptr;
void* gCommonNotifyUserData = nullptr;

void TestOnNotify(long handle, KX_LPRC_COMMON_NOTIFY code, void* /*user*/) {
    CommonNotifyCallBack func;
    void* user;
    {
        std::lock_guard<std::mutex> lock(g_notify_mutex);
        func = gfunc;
        user = gCommonNotifyUserData;
    }
    if (func != nullptr)
        func(handle, user, code, "");
}

kxsdk::session::ISessionNotify isn = {&TestOnNotify, nullptr};

int SetNotify(CommonNotifyCallBack callback, void* user) {
    std::lock_guard<std::mutex> lock(g_notify_mutex);
    gfunc = callback;
    gCommonNotifyUserData = user;
    return 0;
}

int CloseSession(const std::shared_ptr<kxsdk::session::BaseDevice>& device) {
    if (device->Unlogin() != 0)
        return -1;
    SessionManager::instance()->Close(static_cast<long>(device->GetHandle()));
    // Results still queued for the closed session would only be skipped one by
    // one: they go at once.
    if (auto lpr = std::dynamic_pointer_cast<kxsdk::session::lpr_device>(device)) {
        const size_t dropped = CMultiDispatch::GetInstance()->DropItemsOf(lpr->result_backlog());
        if (dropped > 0)
            KXLOG(lpr->GetDeviceIp()) << "close: " << dropped << " queued results dropped";
    }
    return 0;
}

}  // namespace

namespace kxsdk {
namespace core {

session::ISessionNotify* NotifySink() {
    return &isn;
}

}  // namespace core
}  // namespace kxsdk

int KxLPRClient_Setup(void) try {
    if (g_nInitCount++ != 0)
        return 0;
    if (access("./log/", F_OK) == 0 && access("./log/", R_OK | W_OK) == 0) {
        FileSinkManage::GetInstance()->SetOutputFlag(true);
        FileSinkManage::GetInstance()->SetFilePath("./log/");
    }
    KXLOG_GLOBAL << "KxLPRClient_Setup.";
    if (SessionManager::instance()->Setup() == -1) {
        g_nInitCount = 0;
        return -1;
    }
    if (!CMultiDispatch::GetInstance()->Start()) {
        SessionManager::instance()->CleanUp();
        g_nInitCount = 0;
        return -1;
    }
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}

void KxLPRClient_Cleanup(void) try {
    // On one of our own threads (a callback) the tear-down would wait for, and
    // then free, the very thread it runs on.
    if (common::OnLibraryThread()) {
        KXLOG_GLOBAL << "KxLPRClient_Cleanup on a library thread: ignored";
        return;
    }
    if (g_nInitCount > 1) {
        --g_nInitCount;
        return;
    }
    g_nInitCount = 0;
    CMultiDispatch::GetInstance()->Stop();
    CMultiDispatch::ClearInstance();
    // After the timers: no keep-alive starts a request any more.
    kxsdk::http::HttpRunner::Instance().Stop();
    SessionManager::instance()->CleanUp();
    kxsdk::core::StopRootUploads();
    FileSinkManage::GetInstance()->DestoryAllSink();
    kxsdk::core::CPlayManage::GetInstance()->StopAll();
    BufferMemAllocator::ClearInstance();
    RGBMemAllocator::ClearInstance();
} catch (...) {
    common::Escaped(__func__);
}

int KXLPRClient_SetCommonNotifyCallBack(CommonNotifyCallBack callback, void* user) try {
    return SetNotify(callback, user);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int SetCommonNotifyCallBack(CommonNotifyCallBack callback, void* user) try {
    return SetNotify(callback, user);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_Close(long handle) try {
    auto device = kxsdk::core::FindSession(handle);
    if (!device)
        return -1;
    return CloseSession(device);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_CloseByIP(const char* address) try {
    if (address == nullptr)
        return -1;
    auto device = SessionManager::instance()->get_session(std::string(address));
    if (!device)
        return -1;
    return CloseSession(device);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_IsConnected(long handle, char* connected) try {
    auto device = kxsdk::core::FindSession(handle);
    if (!device || connected == nullptr)
        return -1;
    *connected = device->IsConnect() ? 1 : 0;
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetLastError(void) try { return 0; } catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetSesID(long handle, char* buffer, int size) try {
    auto device = kxsdk::core::FindSession(handle);
    if (!device)
        return -1;
    return device->GetSesID(buffer, size);
} catch (...) {
    return common::Escaped(__func__, -1);
}

int KxLPRClient_GetDeviceIP(long handle, char* buffer, int size) try {
    auto device = kxsdk::core::FindSession(handle);
    if (!device || buffer == nullptr || size <= 0)
        return -1;
    const std::string ip = device->GetDeviceIp();
    if (ip.empty() || ip.size() >= static_cast<size_t>(size))
        return -1;
    memcpy(buffer, ip.c_str(), ip.size() + 1);
    return 0;
} catch (...) {
    return common::Escaped(__func__, -1);
}
