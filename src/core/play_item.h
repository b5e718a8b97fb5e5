// One stream of a session: the seam to a stream player. This build contains no
// player, so every play answers -1 and an item never becomes registered; a player
// derives from it.
#pragma once

#include <string>

#include "KxLPRSDK.h"

namespace kxsdk {
namespace core {

class CPlayItem {
  public:
    CPlayItem() = default;
    virtual ~CPlayItem();
    CPlayItem(const CPlayItem&) = delete;
    CPlayItem& operator=(const CPlayItem&) = delete;

    // Each returns the player's play handle, or -1.
    virtual int Play(const std::string& url, int device_handle, void* window);
    virtual int Play(const std::string& url, int device_handle, void* window,
                     RealPlayFrameCallBack callback, void* user);
    virtual int Play(const std::string& url, int device_handle, const char* file, int width,
                     int height, int encode_type, int rate, int mode);
    virtual void Stop();
    virtual int CapImage(const char* file);
    virtual int GetJpegStreamFromRealPlayDec(void* buffer, int size, int option);
    void SetRealDataCallBack(RealDataCallBack callback, void* user, const char* text);
    virtual void SetNewUrl(const std::string& url);

    int GetPlayHandle() const { return play_handle_; }
    int GetDeviceHandle() const { return device_handle_; }
    void* GetHwnd() const { return window_; }
    const std::string& GetFileName() const { return file_name_; }
    bool GetPlayFlag() const { return play_flag_; }
    bool IsRecord() const { return record_; }
    std::string GetErrorText() const { return error_text_; }

    // The player's encoded data: handed to the raw-data callback, if any.
    void output_callback_video_data(void* player, int channel, const uint8_t* data, uint32_t length,
                                    uint32_t attr1, uint32_t attr2, int attr3);

  protected:
    void Remember(int device_handle, void* window);

    bool play_flag_ = false;
    int play_handle_ = -1;
    std::string error_text_;
    int reserved_ = 0;
    void* window_ = nullptr;
    int device_handle_ = 0;
    RealDataCallBack data_callback_ = nullptr;
    void* data_user_ = nullptr;
    std::string file_name_;
    bool record_ = false;
};

// A player's encoded-data callback; item is the CPlayItem it was given.
void gKXPLAYER_CALLBACK_ENC_DATA(void* player, int channel, const uint8_t* data, uint32_t length,
                                 uint32_t attr1, uint32_t attr2, int attr3, void* item);

}  // namespace core
}  // namespace kxsdk
