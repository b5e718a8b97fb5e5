/*
 * Delivers plate results to the user's callback from queued items that own their data. For a
 * pushed result the item checks the record size, logs the plate unless the record is marked
 * encrypted, decides which images go along, and calls back only while the session is still known.
 * Its image buffers are released after that, delivered or not. A queried result takes a shorter
 * path, with no images and no session lookup.
 */
#include "session/lpr_device/runitem/plate_run_item.h"

#include <cstring>

#include "common/log.h"
#include "common/settings.h"
#include "session/lpr_device/results/plate_result_layout.h"
#include "session/session_manager.h"

namespace kxsdk {
namespace session {

PlateRunItem::PlateRunItem(PlateInfoCallBack callback, int handle, std::string device_ip,
                           std::string record, PoolBuffer full_image, PoolBuffer clip_image,
                           void* user, int image_flag, bool show_plate_rect)
    : callback_(callback),
      handle_(handle),
      device_ip_(std::move(device_ip)),
      record_(std::move(record)),
      full_image_(std::move(full_image)),
      clip_image_(std::move(clip_image)),
      user_(user),
      image_flag_(image_flag),
      show_plate_rect_(show_plate_rect) {}

const char* PlateRunItem::GetColorByIndex(int index) {
    return ColorTextOfIndex(index);
}

void PlateRunItem::operator()() {
    common::FaultPoint("plate_run_item");
    if (record_.size() == sizeof(ZR_PlateResult)) {
        ZR_PlateResult head;
        // The record travels as raw bytes, so it is copied into a real struct, and only once its
        // size is known to match.
        std::memcpy(&head, record_.data(), sizeof(head));
        if (head.is_encrypt == 0) {
            KXLOG(device_ip_) << "接收到车牌id " << static_cast<uint32_t>(head.uId) << " 车牌号 "
                              << std::string(head.license,
                                             strnlen(head.license, sizeof(head.license)));
        }
        // Without a clip image, a full image asked for comes alone; one or two
        // bytes are not an image, and then there is no result at all.
        const bool full_only = clip_image_.empty() && !full_image_.empty() && image_flag_ != 0;
        // The size limit applies only to a full image sent alone. With image_flag_ 0 and no clip,
        // full_only is false and the result goes out with both image arguments null.
        if (!full_only || full_image_.size() > 2)
            Deliver(full_only);
    }
    // The callback has returned by now; the image pointers it received are valid only during the
    // call.
    full_image_.Reset();
    clip_image_.Reset();
}

void PlateRunItem::Deliver(bool full_only) {
    ZR_PlateResult record;
    std::memcpy(&record, record_.data(), sizeof(record));
    // A colour text already in the record is kept; only an empty one is filled from the colour
    // index, with its NUL.
    if (record.color[0] == '\0') {
        const char* color = GetColorByIndex(record.nColor);
        std::memcpy(record.color, color, std::strlen(color) + 1);
    }
    // Looked up just before the call, so a result still queued when its session is removed is not
    // delivered.
    if (callback_ == nullptr || !SessionManager::instance()->get_session(handle_))
        return;

    KX_LPRC_IMAGE_INFO full;
    KX_LPRC_IMAGE_INFO clip;
    std::memset(&full, 0, sizeof(full));
    std::memset(&clip, 0, sizeof(clip));
    const KX_LPRC_IMAGE_INFO* full_arg = nullptr;
    const KX_LPRC_IMAGE_INFO* clip_arg = nullptr;
    if (!clip_image_.empty()) {
        // The size is a placeholder and uPitch carries the byte count of the image data. If there
        // is a clip but no full image, full is still passed, with a null buffer and a pitch of 0.
        full.uWidth = 1;
        full.uHeight = 1;
        full.uPixelType = 9;
        if (!full_image_.empty()) {
            full.uPitch = full_image_.size();
            full.pBuffer = full_image_.data();
        }
        clip.uWidth = 1;
        clip.uHeight = 1;
        clip.uPitch = clip_image_.size();
        clip.uPixelType = 9;
        clip.pBuffer = clip_image_.data();
        full_arg = &full;
        clip_arg = &clip;
    } else if (full_only) {
        // These dimensions are fixed, not read from the image data.
        full.uWidth = 1920;
        full.uHeight = 1080;
        full.uPitch = full_image_.size();
        full.uPixelType = 9;
        full.pBuffer = full_image_.data();
        full_arg = &full;
        clip_arg = &clip;  // all members zero
    }
    callback_(static_cast<long>(handle_), user_, &record, 1,
              ResultTypeOfTrigger(record.uBitsTrigType), full_arg, clip_arg);
}

PlateQueryRunItem::PlateQueryRunItem(long handle, PlateInfoCallBack callback, std::string record,
                                     void* user)
    : handle_(handle), callback_(callback), record_(std::move(record)), user_(user) {}

void PlateQueryRunItem::operator()() {
    // The size test guards the copy below; a record of another length is dropped without a
    // callback.
    if (callback_ == nullptr || record_.size() != sizeof(ZR_PlateResult))
        return;
    ZR_PlateResult record;
    std::memcpy(&record, record_.data(), sizeof(record));
    // Unlike a pushed result, the record goes out as stored, without a colour text being filled
    // in.
    callback_(handle_, user_, &record, 1, ResultTypeOfTrigger(record.uBitsTrigType), nullptr,
              nullptr);
}

}  // namespace session
}  // namespace kxsdk
