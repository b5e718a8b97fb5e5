/*
 * Starts, finds and stops stream items, holding those that started in one list guarded by one
 * mutex. A play makes an item through the replaceable factory and lists it only after the item has
 * returned a handle. A stop takes the item off the list before stopping and deleting it, so no
 * later lookup can reach it. Lookups walk from the oldest entry and return the first match; the
 * helpers that do so take no lock themselves and rely on the public methods for it. Some calls
 * give a fixed answer and touch neither list nor lock.
 */
#include "core/play_manage.h"

namespace kxsdk {
namespace core {

CPlayManage CPlayManage::PlayManage_;

CPlayManage* CPlayManage::GetInstance() {
    return &PlayManage_;
}

CPlayManage::CPlayManage() {
    session::SetStreamUrlSink(this);
}

CPlayManage::~CPlayManage() {
    // Unregistered before the items go, so that sessions stop passing addresses to a registry that
    // is being emptied.
    session::SetStreamUrlSink(nullptr);
    StopAll();
}

void CPlayManage::SetItemFactory(ItemFactory factory) {
    common::MutexGuard g(mutex_);
    // NewItem() reads the factory under the same lock. A new factory affects later plays only;
    // items already listed stay as they are.
    factory_ = std::move(factory);
}

CPlayItem* CPlayManage::NewItem() {
    return factory_ ? factory_() : new CPlayItem();
}

CPlayItem* CPlayManage::FindFromPlayHandle(int play_handle) {
    for (CPlayItem* item : items_) {
        if (item->GetPlayHandle() == play_handle)
            return item;
    }
    return nullptr;
}

// Several items may share a device handle, since Play() checks only the window. New items are
// appended, so this returns the one listed longest.
CPlayItem* CPlayManage::FindFromDeviceHandle(int device_handle) {
    for (CPlayItem* item : items_) {
        if (item->GetDeviceHandle() == device_handle)
            return item;
    }
    return nullptr;
}

CPlayItem* CPlayManage::FindFromDeviceHandleNotRecord(int device_handle) {
    for (CPlayItem* item : items_) {
        if (item->GetDeviceHandle() == device_handle && !item->IsRecord())
            return item;
    }
    return nullptr;
}

CPlayItem* CPlayManage::Find(void* window) {
    for (CPlayItem* item : items_) {
        if (item->GetHwnd() == window)
            return item;
    }
    return nullptr;
}

CPlayItem* CPlayManage::Find(const std::string& file_name) {
    for (CPlayItem* item : items_) {
        if (item->GetFileName() == file_name)
            return item;
    }
    return nullptr;
}

template <class Pred>
CPlayItem* CPlayManage::Take(Pred pred) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (pred(*it)) {
            CPlayItem* item = *it;
            // The pointer was copied first because erase() invalidates the iterator. Only the list
            // node goes; the item itself now belongs to the caller, who must delete it.
            items_.erase(it);
            return item;
        }
    }
    return nullptr;
}

CPlayItem* CPlayManage::Erease(int play_handle) {
    return Take([play_handle](CPlayItem* item) { return item->GetPlayHandle() == play_handle; });
}

int CPlayManage::Play(const std::string& url, int device_handle, void* window) {
    common::MutexGuard g(mutex_);
    if (window != nullptr && Find(window) != nullptr)
        return -1;  // one stream per window
    CPlayItem* item = NewItem();
    const int play_handle = item->Play(url, device_handle, window);
    // A failed item was never listed, so nothing else would delete it.
    if (play_handle == -1) {
        delete item;
        return -1;
    }
    items_.push_back(item);
    return play_handle;
}

int CPlayManage::Play(const std::string& url, int device_handle, void* window,
                      RealPlayFrameCallBack callback, void* user) {
    common::MutexGuard g(mutex_);
    if (Find(window) != nullptr)
        return -1;
    CPlayItem* item = NewItem();
    const int play_handle = item->Play(url, device_handle, window, callback, user);
    if (play_handle == -1) {
        delete item;
        return -1;
    }
    items_.push_back(item);
    return play_handle;
}

int CPlayManage::Play(const std::string& /*url*/, int /*device_handle*/,
                      VideoFrameCallBack /*callback*/, void* /*user*/) {
    return -1;
}

int CPlayManage::Play(const std::string& /*url*/, int /*device_handle*/, const char* /*file*/,
                      int /*width*/, int /*height*/, int /*encode_type*/, int /*rate*/,
                      int /*board_type*/, int /*mode*/) {
    return -1;
}

bool CPlayManage::StopFromPlayHandle(int play_handle) {
    CPlayItem* item = nullptr;
    {
        // Lookup, removal and Stop() share one lock, so of two threads stopping the same handle
        // one gets the item and the other gets false. The delete waits until the lock is released.
        common::MutexGuard g(mutex_);
        item = Erease(play_handle);
        if (item == nullptr)
            return false;
        item->Stop();
    }
    delete item;
    return true;
}

// Stops one item per call: with two plays on the same device, the first call ends the older and a
// second call is needed for the other.
bool CPlayManage::StopFromDeviceHandle(int device_handle) {
    CPlayItem* item = nullptr;
    {
        common::MutexGuard g(mutex_);
        item = Take([device_handle](CPlayItem* entry) {
            return entry->GetDeviceHandle() == device_handle;
        });
        if (item == nullptr)
            return false;
        item->Stop();
    }
    delete item;
    return true;
}

void CPlayManage::StopAll() {
    std::list<CPlayItem*> items;
    {
        common::MutexGuard g(mutex_);
        // The swap empties the registry in one step, and the items are then stopped without the
        // lock. A play that starts meanwhile lands in the emptied list and is not stopped by this
        // call.
        items.swap(items_);
    }
    for (CPlayItem* item : items) {
        item->Stop();
        delete item;
    }
}

void CPlayManage::SetRealDataCallBack(int play_handle, RealDataCallBack callback, void* user,
                                      const char* text) {
    common::MutexGuard g(mutex_);
    if (CPlayItem* item = FindFromPlayHandle(play_handle))
        item->SetRealDataCallBack(callback, user, text);
}

void CPlayManage::SetNewUrl(int device_handle, const std::string& url) {
    common::MutexGuard g(mutex_);
    if (CPlayItem* item = FindFromDeviceHandle(device_handle))
        item->SetNewUrl(url);
}

int CPlayManage::GetJpegStreamFromRealPlayDec(int device_handle, void* buffer, int size,
                                              int option) {
    common::MutexGuard g(mutex_);
    CPlayItem* item = FindFromDeviceHandle(device_handle);
    return item != nullptr ? item->GetJpegStreamFromRealPlayDec(buffer, size, option) : -1;
}

// The remaining calls also hold the lock: an item stopped on another thread
// meanwhile would otherwise be used after its deletion.
int CPlayManage::CapImage(int play_handle, const char* file) {
    common::MutexGuard g(mutex_);
    CPlayItem* item = FindFromPlayHandle(play_handle);
    if (item == nullptr)
        return -1;
    item->CapImage(file);
    // 0 says that the handle was found; it carries no result from the item's capture.
    return 0;
}

bool CPlayManage::StartPlayAudio(int /*play_handle*/) {
    return false;
}

bool CPlayManage::StopPlayAudio(int /*play_handle*/) {
    return false;
}

void CPlayManage::SetIsDrawTarget(int /*play_handle*/, int /*flag*/) {}

int CPlayManage::GetRateBit(int /*device_handle*/) {
    return 0;
}

int CPlayManage::GetRateBitByPlayHandle(int /*play_handle*/) {
    return 0;
}

size_t CPlayManage::ItemCount() {
    common::MutexGuard g(mutex_);
    return items_.size();
}

}  // namespace core
}  // namespace kxsdk
