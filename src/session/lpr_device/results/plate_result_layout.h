// Byte layout of pushed results: where the record and the images lie inside a
// frame body. Every size from the device is checked in 64-bit arithmetic
// against the body before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

// One IR binary result record, pointing into the frame body it came in.
struct IVS_REUSLT_DATA {
    const char* record = nullptr;  // the 168 record bytes
    const char* image = nullptr;   // the full image, null when there is none
    uint32_t image_length = 0;     // 0 when there is none
};

constexpr size_t kPlateRecordSize = sizeof(ZR_PlateResult);
constexpr size_t kIrHeaderSize = 8;
constexpr size_t kIrMinimumLength = kIrHeaderSize + kPlateRecordSize;  // 176
constexpr size_t kIrImageOffset = 184;

// True when the body starts like an IR record ("IR", then version 1).
bool LooksLikeBinIVSResult(const char* body, size_t length);

// Checks an IR record and fills the view; false leaves the view untouched.
bool CheckBinIVSResult(const char* body, size_t length, IVS_REUSLT_DATA& view);

// Number of bytes before the first NUL (the JSON text); the whole body when it has none.
size_t JsonTextLength(const char* body, size_t length);

// The full and clip images behind the JSON text of an "ivs_result" push.
struct PlateImages {
    const char* full = nullptr;
    uint32_t full_length = 0;
    const char* clip = nullptr;
    uint32_t clip_length = 0;
};

// Both images when text, NUL and both sizes fit the body and neither size is
// negative; otherwise no images at all.
PlateImages LocatePlateImages(const char* body, size_t length, int64_t fullSize, int64_t clipSize);

// The four road-site images (photographs 1 to 3, clip) back to back behind the
// JSON text. True, with the start and the total, when every size is non-negative
// and text, NUL and all images fit the body.
bool LocateRoadSiteImages(const char* body, size_t length, const int64_t sizes[4],
                          const char** start, uint64_t* total);

// Result type of a record's trigger bits.
KX_LPRC_RESULT_TYPE ResultTypeOfTrigger(int32_t triggerBits);

// GB2312 colour text (4 bytes) of a plate colour index.
const char* ColorTextOfIndex(int index);

}  // namespace session
}  // namespace kxsdk
