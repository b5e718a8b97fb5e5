/*
 * Base behaviour of a stream item: it remembers the target of a play and passes encoded data to a
 * callback. play_handle_ governs the state: while it is -1 a new Play may replace what is
 * remembered, and Stop acts only on another value. Data enters through the free function at the
 * end, which gets the item back from its void pointer.
 */
#include "core/play_item.h"

namespace kxsdk {
namespace core {

CPlayItem::~CPlayItem() {
    // During destruction this runs CPlayItem's own Stop, never a derived override, so a derived
    // player has to end its stream in its own destructor.
    Stop();
}

void CPlayItem::Remember(int device_handle, void* window) {
    if (play_handle_ == -1) {
        device_handle_ = device_handle;
        window_ = window;
    }
}

int CPlayItem::Play(const std::string& /*url*/, int device_handle, void* window) {
    Remember(device_handle, window);
    return -1;  // no player
}

int CPlayItem::Play(const std::string& /*url*/, int device_handle, void* window,
                    RealPlayFrameCallBack /*callback*/, void* /*user*/) {
    Remember(device_handle, window);
    return -1;
}

int CPlayItem::Play(const std::string& /*url*/, int device_handle, const char* file, int /*width*/,
                    int /*height*/, int /*encode_type*/, int /*rate*/, int /*mode*/) {
    if (play_handle_ == -1) {
        device_handle_ = device_handle;
        // A std::string must not be built from a null pointer, so null becomes an empty name.
        file_name_ = file != nullptr ? file : "";
        record_ = true;
    }
    return -1;
}

void CPlayItem::Stop() {
    if (play_handle_ != -1) {
        play_handle_ = -1;
        window_ = nullptr;
    }
}

int CPlayItem::CapImage(const char* /*file*/) {
    return -1;
}

int CPlayItem::GetJpegStreamFromRealPlayDec(void* /*buffer*/, int /*size*/, int /*option*/) {
    return -1;
}

void CPlayItem::SetRealDataCallBack(RealDataCallBack callback, void* user, const char* /*text*/) {
    data_callback_ = callback;
    data_user_ = user;
}

void CPlayItem::SetNewUrl(const std::string& /*url*/) {}

void CPlayItem::output_callback_video_data(void* /*player*/, int /*channel*/, const uint8_t* data,
                                           uint32_t length, uint32_t attr1, uint32_t attr2,
                                           int attr3) {
    if (data_callback_ == nullptr)
        return;
    KX_LPRC_DATA_INFO info{};
    // The data is not copied and info lives on the stack, so a callback must copy what it wants to
    // keep.
    info.pBuffer = data;
    info.uLength = length;
    info.uAttr1 = attr1;
    info.uAttr2 = attr2;
    // Only the low 8 bits survive: 257 arrives as 1.
    info.uAttr3 = static_cast<uint8_t>(attr3);
    data_callback_(device_handle_, data_user_, KX_LPRC_DATA_TYPE_ENCODED, &info);
}

void gKXPLAYER_CALLBACK_ENC_DATA(void* player, int channel, const uint8_t* data, uint32_t length,
                                 uint32_t attr1, uint32_t attr2, int attr3, void* item) {
    // item must have been a CPlayItem pointer when it became void*, as the cast does not adjust or
    // check it.
    if (item != nullptr)
        static_cast<CPlayItem*>(item)->output_callback_video_data(player, channel, data, length,
                                                                  attr1, attr2, attr3);
}

}  // namespace core
}  // namespace kxsdk
