// Plate results: the device does not push them, the caller polls.
#include <chrono>
#include <cstring>
#include <thread>

#include "session/parking_device/json_convert.h"
#include "session/parking_device/parking_business_module.h"
#include "session/parking_device/parking_device.h"
#include "session/parking_device/parking_request.h"

namespace kxsdk {
namespace session {

namespace {

constexpr char kPollPath[] = "/get_plate_result_poll.php";
// Pause after a failed poll, added to the time the requests themselves take.
constexpr int kPollIntervalMs = 50;
constexpr int kFailuresBeforeSkip = 3;
constexpr size_t kImageSlots = 7;  // the scene, then six spaces

// An empty string's data() is not null, so the null that marks a missing image has to be given
// explicitly.
const uint8_t* Bytes(const std::string& image) {
    return image.empty() ? nullptr : reinterpret_cast<const uint8_t*>(image.data());
}

// Points the record at the images; an empty slot gives null and 0.
void PointAt(KX_PARKING_INFO* info, const std::vector<std::string>& images) {
    // The list must hold kImageSlots entries, which PollUntil ensures. Slot 0 is the scene and
    // slot i goes to parkinginfo[i - 1], so slot 6 fills the last space at index 5. The record
    // borrows the bytes: the strings must outlive it unchanged.
    info->bigimage = Bytes(images[0]);
    info->bigimagelen = static_cast<uint32_t>(images[0].size());
    for (size_t i = 1; i < kImageSlots; ++i) {
        info->parkinginfo[i - 1].smallimage = Bytes(images[i]);
        info->parkinginfo[i - 1].smallimagelen = static_cast<uint32_t>(images[i].size());
    }
}

}  // namespace

int ParkingBusinessModule::GetPlateImageData(std::string name, std::string& bytes) {
    auto device = device_.lock();
    if (!device)
        return -1;
    return DownloadImage(*device, name, bytes);
}

// Makes one attempt. The caller must hold poll_mutex_, because the cursor and the failure count
// are read and changed here without a lock.
int ParkingBusinessModule::PollPlateResult(KX_PARKING_INFO* info,
                                           std::vector<std::string>& images) {
    auto device = device_.lock();
    if (!device || info == nullptr)
        return -1;
    images.clear();
    CJsonConvert convert;
    std::string reply, error;
    // A failed post returns before the failure count, so lost connections never cause a result to
    // be skipped.
    if (!PostFor(*device, kPollPath, convert.GetPollPlateResultText(plate_cursor_), reply))
        return -1;
    int next = plate_cursor_;
    bool ok = convert.prasePollPlateResultText(reply, ParkingCount(), info, next, images, error);
    // The parser fills the list with image names, and each is replaced by its bytes. An empty name
    // keeps its slot so that later images stay with their spaces; the first failed download ends
    // the loop.
    for (size_t i = 0; ok && i < images.size(); ++i) {
        if (images[i].empty())
            continue;
        std::string bytes;
        ok = DownloadImage(*device, images[i], bytes) == 0;
        images[i].swap(bytes);
    }
    // Failures one and two leave the cursor, so the same result is asked for again. The third
    // moves to next and resets the count but still returns -1. Success skips the increment and
    // also moves on.
    if (ok || ++failures_at_cursor_ >= kFailuresBeforeSkip) {
        plate_cursor_ = next;
        failures_at_cursor_ = 0;
    }
    return ok ? 0 : -1;
}

int ParkingBusinessModule::PollUntil(KX_PARKING_INFO* info, unsigned int timeout_ms,
                                     std::vector<std::string>& images) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The poll comes before the time check, so a timeout of 0 still makes one attempt. With
        // 120 and instant failures, polls run at about 0, 50, 100 and 150 ms before giving up.
        if (PollPlateResult(info, images) == 0)
            break;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        if (elapsed >= static_cast<int64_t>(timeout_ms))
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
    }
    // Pads a short list with empty strings so that PointAt can index every slot.
    images.resize(kImageSlots);
    return 0;
}

int ParkingBusinessModule::GetPlateResult(KX_PARKING_INFO* info, unsigned int timeout_ms) {
    if (info == nullptr)
        return -1;
    std::lock_guard<std::mutex> lock(poll_mutex_);
    std::vector<std::string> images;
    if (PollUntil(info, timeout_ms, images) != 0)
        return -1;
    // The record points into the module's copies: they replace those of the
    // previous result only now, so an earlier record stays readable until then.
    images_.swap(images);
    PointAt(info, images_);
    return 0;
}

int ParkingBusinessModule::SearchPlateResult(long handle, ParkingResultCallBack callback,
                                             unsigned int timeout_ms, void* user) {
    KX_PARKING_INFO record;
    // Fields the parser does not set reach the callback as zero.
    memset(&record, 0, sizeof(record));
    std::vector<std::string> images;
    {
        // The lock ends before the callback runs, so the callback may itself ask for a plate
        // result without deadlocking on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(poll_mutex_);
        if (PollUntil(&record, timeout_ms, images) != 0)
            return -1;
    }
    // Record and images are locals, so the callback must copy whatever it needs after it returns.
    PointAt(&record, images);
    if (callback != nullptr)
        callback(handle, &record, user);
    return 0;
}

}  // namespace session
}  // namespace kxsdk
