/*
 * Carries out the snapshot, reboot and parking-frame operations of an open session. A command text
 * is built by CJsonConvert and posted to the device, and the reply decides between 0 and -1. For
 * the frames, the module keeps its own copy of what the device holds, filled by InitLoginData and
 * renewed after each accepted write. SetParkingAreaCfg builds on that copy and its count, so
 * InitLoginData belongs before it. Both, and ParkingCount, work under frames_mutex_.
 */
#include "session/parking_device/parking_business_module.h"

#include <algorithm>
#include <cstring>

#include "session/parking_device/image_path.h"
#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_device.h"
#include "session/parking_device/parking_request.h"

namespace kxsdk {
namespace session {

namespace {

constexpr char kRebootPath[] = "/reboot_device.php";
constexpr int kFrameMin = 0;
constexpr int kFrameMax = 256;

// Corners are copied by name, so the different order of corners 3 and 4 in the assignments has no
// effect on the result.
KX_RECT_POINT CornersOf(const KX_PARKING_AREA_CFG& frame) {
    KX_RECT_POINT rect;
    rect.pointx1 = frame.pointx1;
    rect.pointy1 = frame.pointy1;
    rect.pointx2 = frame.pointx2;
    rect.pointy2 = frame.pointy2;
    rect.pointx4 = frame.pointx4;
    rect.pointy4 = frame.pointy4;
    rect.pointx3 = frame.pointx3;
    rect.pointy3 = frame.pointy3;
    return rect;
}

}  // namespace

ParkingBusinessModule::ParkingBusinessModule(const std::shared_ptr<parking_device>& device)
    : device_(device) {
    // Nothing is known of the device's frames before the read at open.
    memset(device_frames_, 0, sizeof(device_frames_));
    memset(working_frames_, 0, sizeof(working_frames_));
}

ParkingBusinessModule::~ParkingBusinessModule() = default;

// The count is set to 3 before the read so that it has a usable value even when the session is
// already gone. The lock is held during the exchange, which keeps a frame write from starting on
// half-read data.
void ParkingBusinessModule::InitLoginData() {
    auto device = device_.lock();
    std::lock_guard<std::mutex> lock(frames_mutex_);
    parking_count_ = kMaxParkingFrames;
    if (device)
        ReadFrames(*device, device_frames_, &parking_count_);
}

int ParkingBusinessModule::ForceTrigger() {
    auto device = device_.lock();
    if (!device)
        return -1;
    return PostCommon(*device, kAvsPath, CJsonConvert().GetFroceTriggerText());
}

int ParkingBusinessModule::GetSnapImagePath(std::string& name) {
    auto device = device_.lock();
    if (!device)
        return -1;
    CJsonConvert convert;
    std::string reply, error;
    if (!PostFor(*device, kAvsPath, convert.SnapImageNameText(), reply))
        return -1;
    return convert.PraseSnapImageNameText(reply, name, error) ? 0 : -1;
}

int ParkingBusinessModule::GetSnapImageData(std::string name, char* buffer, unsigned int size,
                                            unsigned int* length) {
    auto device = device_.lock();
    if (!device || buffer == nullptr || length == nullptr)
        return -1;
    std::string bytes;
    if (DownloadImage(*device, name, bytes) != 0)
        return -1;
    // The size is known only after the download. An image of 50000 bytes for a buffer of 40000
    // gives -1 with buffer and length untouched; an exact fit is accepted.
    if (bytes.size() > size)
        return -1;
    std::copy(bytes.begin(), bytes.end(), buffer);  // image bytes, no terminator
    *length = static_cast<unsigned int>(bytes.size());
    return 0;
}

int ParkingBusinessModule::RebootDevice() {
    auto device = device_.lock();
    if (!device)
        return -1;
    // The reboot has its own path and an empty request text instead of a JSON command.
    return PostCommon(*device, kRebootPath, std::string());
}

int ParkingBusinessModule::DownloadImage(parking_device& device, const std::string& name,
                                         std::string& bytes) {
    std::string path;
    if (!ImageRequestPath(name, path))
        return -1;
    std::string reply;
    int status = 0;
    if (!device.get(path, reply, status))
        return -1;
    // A request for a new login arrives as an ordinary reply; without this test its text would be
    // handed on as image bytes.
    if (parking_device::AsksForLogin(reply))
        return -1;
    // Bytes changes only here, after all checks, and the swap avoids copying the image.
    bytes.swap(reply);
    return 0;
}

// ---- parking frames and space count ----------------------------------------

bool ParkingBusinessModule::IsValidRect(KX_RECT_POINT rect, int min, int max) {
    // Both limits are included. Corners 1 and 4 form one side, 2 and 3 the opposite one: (10,10),
    // (10,50), (60,50), (60,10) passes, since 10 < 60 holds twice for x and 10 < 50 twice for y.
    // The comparisons are strict, so a frame without width or height fails, as does one with all
    // corners at zero.
    const int all[] = {rect.pointx1, rect.pointy1, rect.pointx2, rect.pointy2,
                       rect.pointx3, rect.pointy3, rect.pointx4, rect.pointy4};
    for (int v : all) {
        if (v < min || v > max)
            return false;
    }
    return rect.pointx1 < rect.pointx4 && rect.pointx2 < rect.pointx3 &&
           rect.pointy1 < rect.pointy2 && rect.pointy4 < rect.pointy3;
}

bool ParkingBusinessModule::CheckParkingAreaCfg(const KX_PARKING_AREA_CFG* frames,
                                                unsigned short count) {
    // No frames is a valid setting, even with a null pointer; SetParkingAreaCfg uses it to switch
    // all frames off.
    if (count == 0)
        return true;
    if (frames == nullptr)
        return false;
    for (unsigned short i = 0; i < count; ++i) {
        // The enable flag may be 0 or 1. Switched-off frames get no exemption from the corner
        // check below.
        if (frames[i].parkingframeenable > 1)
            return false;
        if (!IsValidRect(CornersOf(frames[i]), kFrameMin, kFrameMax))
            return false;
    }
    return true;
}

int ParkingBusinessModule::ReadFrames(parking_device& device, KX_PARKING_AREA_CFG* frames,
                                      unsigned short* count) {
    CJsonConvert convert;
    std::string reply, error;
    if (!PostFor(device, kAvsPath, convert.GetParkingAreaCfgText(), reply))
        return -1;
    return convert.praseParkingAreaCfgText(reply, frames, count, error) ? 0 : -1;
}

int ParkingBusinessModule::SetParkingAreaCfg(const KX_PARKING_AREA_CFG* frames,
                                             unsigned short count) {
    auto device = device_.lock();
    if (!device)
        return -1;
    if (frames == nullptr && count != 0)
        return -1;
    // The lock stays held through the post, so a second writer starts from the frames this one
    // left and the shared working copy is never filled by two calls at once.
    std::lock_guard<std::mutex> lock(frames_mutex_);
    if (frames != nullptr && count > parking_count_)
        return -1;
    if (!CheckParkingAreaCfg(frames, count))
        return -1;
    // The whole known set is sent, not just the caller's part. With 3 known frames and count 1,
    // frame 0 comes from the caller, while frames 1 and 2 keep the device's corners and are sent
    // with enable 0.
    const unsigned short spaces = parking_count_;
    memcpy(working_frames_, device_frames_, sizeof(KX_PARKING_AREA_CFG) * spaces);
    if (count != 0)
        memcpy(working_frames_, frames, sizeof(KX_PARKING_AREA_CFG) * count);
    // The device frames the caller left out stay as they are, switched off.
    for (unsigned short i = count; i < spaces; ++i)
        working_frames_[i].parkingframeenable = 0;
    const std::string text = CJsonConvert().SetParkingAreaCfgText(working_frames_, spaces);
    if (PostCommon(*device, kAvsPath, text) != 0)
        return -1;
    // The stored copy follows only after the device accepted the command; after a refusal it still
    // shows the earlier frames.
    memcpy(device_frames_, working_frames_, sizeof(KX_PARKING_AREA_CFG) * spaces);
    return 0;
}

int ParkingBusinessModule::GetParkingAreaCfg(KX_PARKING_AREA_CFG* frames, unsigned short* count) {
    auto device = device_.lock();
    if (!device || frames == nullptr || count == nullptr)
        return -1;
    // The frames go straight into the caller's memory; the module's stored copy is neither used
    // nor updated.
    return ReadFrames(*device, frames, count);
}

int ParkingBusinessModule::GetParkingNum(int* num) {
    auto device = device_.lock();
    if (!device || num == nullptr)
        return -1;
    // The number comes from memory, not from a new request, though a live session is still
    // required. It is written to num even when it is outside 1..3 and the result is -1.
    const unsigned short count = ParkingCount();
    *num = count;
    return count >= 1 && count <= kMaxParkingFrames ? 0 : -1;
}

unsigned short ParkingBusinessModule::ParkingCount() {
    std::lock_guard<std::mutex> lock(frames_mutex_);
    return parking_count_;
}

}  // namespace session
}  // namespace kxsdk
