/*
 * Finds the record and the images inside a pushed frame body without copying them. A binary IR
 * body has its marker, size field and image length checked before pointers are handed out; in a
 * JSON body the images are packed behind the NUL that ends the text, so the text length gives the
 * start of the first one. The pointers are borrowed and last only as long as the body. Two lookups
 * turn trigger values and colour indexes into SDK values.
 */
#include "session/lpr_device/results/plate_result_layout.h"

#include <cstring>

namespace kxsdk {
namespace session {

namespace {

// Going through unsigned char keeps bytes from 0x80 up from being sign-extended, and reading
// single bytes needs no alignment. The bytes A8 00 00 00 give 168.
uint32_t ReadLe32(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) |
           (static_cast<uint32_t>(u[2]) << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

}  // namespace

bool LooksLikeBinIVSResult(const char* body, size_t length) {
    return body != nullptr && length >= 3 && body[0] == 'I' && body[1] == 'R' && body[2] == 1;
}

bool CheckBinIVSResult(const char* body, size_t length, IVS_REUSLT_DATA& view) {
    if (body == nullptr || length < kIrMinimumLength)
        return false;
    if (body[0] != 'I' || body[1] != 'R' || body[2] != 1)
        return false;
    if (ReadLe32(body + 4) != kPlateRecordSize)
        return false;
    view.record = body + kIrHeaderSize;
    view.image = nullptr;
    view.image_length = 0;
    // More than 184 bytes means that offsets 178 to 183 can be read and that the subtraction below
    // cannot wrap.
    if (length > kIrImageOffset && static_cast<unsigned char>(body[178]) == 2) {
        uint64_t image_length = ReadLe32(body + 180);
        // A body of 1184 bytes leaves room for 1000: a declared 1000 is accepted, while 1001
        // leaves the image null and the record still valid.
        if (image_length <= static_cast<uint64_t>(length) - kIrImageOffset) {
            view.image = body + kIrImageOffset;
            view.image_length = static_cast<uint32_t>(image_length);
        }
    }
    return true;
}

size_t JsonTextLength(const char* body, size_t length) {
    if (body == nullptr)
        return 0;
    const void* nul = std::memchr(body, 0, length);
    return nul == nullptr ? length : static_cast<size_t>(static_cast<const char*>(nul) - body);
}

PlateImages LocatePlateImages(const char* body, size_t length, int64_t fullSize, int64_t clipSize) {
    PlateImages images;
    if (body == nullptr || fullSize < 0 || clipSize < 0)
        return images;
    // Both sizes come from 32-bit fields, so the sum cannot overflow 64 bits.
    uint64_t text = JsonTextLength(body, length);
    // Without a NUL, text equals length and the extra 1 rules out any image. With 100 bytes of
    // text, images of 600 and 299 need exactly 1000.
    uint64_t need = text + 1 + static_cast<uint64_t>(fullSize) + static_cast<uint64_t>(clipSize);
    if (fullSize > UINT32_MAX || clipSize > UINT32_MAX || need > length)
        return images;
    const char* start = body + text + 1;
    if (fullSize > 0) {
        images.full = start;
        images.full_length = static_cast<uint32_t>(fullSize);
    }
    if (clipSize > 0) {
        images.clip = start + fullSize;
        images.clip_length = static_cast<uint32_t>(clipSize);
    }
    return images;
}

bool LocateRoadSiteImages(const char* body, size_t length, const int64_t sizes[4],
                          const char** start, uint64_t* total) {
    if (body == nullptr)
        return false;
    uint64_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        // Capping each size before adding keeps the sum below 2^34, so it cannot wrap.
        if (sizes[i] < 0 || sizes[i] > UINT32_MAX)
            return false;
        sum += static_cast<uint64_t>(sizes[i]);
    }
    uint64_t text = JsonTextLength(body, length);
    if (text + 1 + sum > length)
        return false;
    *start = body + text + 1;
    *total = sum;
    return true;
}

KX_LPRC_RESULT_TYPE ResultTypeOfTrigger(int32_t triggerBits) {
    // The whole value is matched, not single bits: 3, with two bits set, falls to the default.
    switch (triggerBits) {
        case 0:
            return KX_LPRC_RESULT_TYPE_0;
        case 1:
            return KX_LPRC_RESULT_TYPE_1;
        case 2:
            return KX_LPRC_RESULT_TYPE_3;
        case 4:
            return KX_LPRC_RESULT_TYPE_2;
        case 8:
            return KX_LPRC_RESULT_TYPE_4;
        default:
            return KX_LPRC_RESULT_TYPE_5;
    }
}

const char* ColorTextOfIndex(int index) {
    switch (index) {
        case 1:
            return "\xC0\xB6\xC9\xAB";  // blue
        case 2:
            return "\xBB\xC6\xC9\xAB";  // yellow
        case 3:
            return "\xB0\xD7\xC9\xAB";  // white
        case 4:
            return "\xBA\xDA\xC9\xAB";  // black
        case 5:
            return "\xC2\xCC\xC9\xAB";  // green
        default:
            return "\xCE\xB4\xD6\xAA";  // unknown
    }
}

}  // namespace session
}  // namespace kxsdk
