// The process-wide registry of running streams, found again by play handle,
// session handle, window or file name. It owns its items and deletes them when
// they stop.
#pragma once

#include <functional>
#include <list>
#include <string>

#include "KxLPRSDK.h"
#include "common/mutex.h"
#include "core/play_item.h"
#include "session/stream_url_sink.h"

namespace kxsdk {
namespace core {

class CPlayManage : public session::StreamUrlSink {
  public:
    static CPlayManage* GetInstance();

    // Registers itself as the sessions' stream address sink.
    CPlayManage();
    ~CPlayManage() override;
    CPlayManage(const CPlayManage&) = delete;
    CPlayManage& operator=(const CPlayManage&) = delete;

    // Window play: -1 when the window shows a stream already or the item cannot play.
    int Play(const std::string& url, int device_handle, void* window);
    // The same with a frame callback; a null window also counts as a window here.
    int Play(const std::string& url, int device_handle, void* window,
             RealPlayFrameCallBack callback, void* user);
    // Decode play and recording play: no player for them, -1.
    int Play(const std::string& url, int device_handle, VideoFrameCallBack callback, void* user);
    int Play(const std::string& url, int device_handle, const char* file, int width, int height,
             int encode_type, int rate, int board_type, int mode);

    bool StopFromPlayHandle(int play_handle);
    bool StopFromDeviceHandle(int device_handle);
    void StopAll();
    void SetRealDataCallBack(int play_handle, RealDataCallBack callback, void* user,
                             const char* text);
    void SetNewUrl(int device_handle, const std::string& url) override;
    int GetJpegStreamFromRealPlayDec(int device_handle, void* buffer, int size, int option);
    int CapImage(int play_handle, const char* file);
    bool StartPlayAudio(int play_handle);
    bool StopPlayAudio(int play_handle);
    void SetIsDrawTarget(int play_handle, int flag);
    int GetRateBit(int device_handle);
    int GetRateBitByPlayHandle(int play_handle);
    int GetErrorText() const { return error_; }

    size_t ItemCount();

    // Makes the item behind a play; a player build (and tests) replace the default.
    using ItemFactory = std::function<CPlayItem*()>;
    void SetItemFactory(ItemFactory factory);

  private:
    // Callers hold mutex_.
    CPlayItem* FindFromPlayHandle(int play_handle);
    CPlayItem* FindFromDeviceHandle(int device_handle);
    CPlayItem* FindFromDeviceHandleNotRecord(int device_handle);
    CPlayItem* Find(void* window);
    CPlayItem* Find(const std::string& file_name);
    CPlayItem* Erease(int play_handle);
    CPlayItem* NewItem();
    // Takes the first item that pred() accepts out of the list.
    template <class Pred>
    CPlayItem* Take(Pred pred);

    static CPlayManage PlayManage_;

    std::list<CPlayItem*> items_;
    common::Mutex mutex_;
    int error_ = 0;
    ItemFactory factory_;
};

}  // namespace core
}  // namespace kxsdk
