// A pushed plate result body: JSON text, a NUL and the full and clip images, or
// the binary "IR" record with its image. Each body is an exact-size heap copy.
//
// Must hold: the JSON text ends at the first NUL; images are located only when
// text, NUL and both announced sizes fit the body, and then lie inside it back
// to back with exactly the announced sizes; the record's texts stay within
// their fields; an IR record is taken only when its 168 bytes lie inside the
// body and its image, if any, too. The module's own parse runs the same bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "fuzz_check.h"
#include "protocol/commond_analysis.h"
#include "protocol/result_analysis.h"
#include "session/lpr_device/results/plate_module.h"
#include "session/lpr_device/results/plate_result_layout.h"

using namespace kxsdk::session;

namespace {

struct GuardedRecord {
    unsigned char before[32];
    ZR_PlateResult record;
    unsigned char after[32];
};

// Reads every byte, so ASan sees a range that is not all inside the body.
unsigned Touch(const char* p, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<unsigned char>(p[i]);
    return sum;
}

bool Inside(const char* body, size_t length, const char* p, uint64_t n) {
    return p >= body && static_cast<uint64_t>(p - body) + n <= length;
}

void CheckJson(const char* body, size_t length) {
    const size_t text = JsonTextLength(body, length);
    FUZZ_CHECK(text <= length);
    FUZZ_CHECK(text == length || body[text] == '\0');
    FUZZ_CHECK(std::memchr(body, 0, text) == nullptr);
    Json::Value push;
    if (!kxsdk::protocol::ParseResultJson(body, body + text, push))
        return;

    GuardedRecord g;
    std::memset(&g, 0xa5, sizeof g);
    std::memset(&g.record, 0, sizeof g.record);
    int full = 0, clip = 0;
    CommondAnalysis::ParsePlateResultResponse(push, g.record, full, clip);
    for (unsigned char c : g.before)
        FUZZ_CHECK(c == 0xa5);
    for (unsigned char c : g.after)
        FUZZ_CHECK(c == 0xa5);
    FUZZ_CHECK(strnlen(g.record.color, sizeof g.record.color) < sizeof g.record.color);

    const PlateImages images = LocatePlateImages(body, length, full, clip);
    const bool fits = full >= 0 && clip >= 0 &&
                      static_cast<uint64_t>(text) + 1 + static_cast<uint64_t>(full) +
                              static_cast<uint64_t>(clip) <=
                          length;
    if (!fits) {
        FUZZ_CHECK(images.full == nullptr && images.clip == nullptr);
        FUZZ_CHECK(images.full_length == 0 && images.clip_length == 0);
        return;
    }
    const char* start = body + text + 1;
    FUZZ_CHECK(images.full_length == static_cast<uint32_t>(full));
    FUZZ_CHECK(images.clip_length == static_cast<uint32_t>(clip));
    FUZZ_CHECK((images.full != nullptr) == (full > 0));
    FUZZ_CHECK((images.clip != nullptr) == (clip > 0));
    if (images.full) {
        FUZZ_CHECK(images.full == start && Inside(body, length, images.full, images.full_length));
        Touch(images.full, images.full_length);
    }
    if (images.clip) {
        FUZZ_CHECK(images.clip == start + full);
        FUZZ_CHECK(Inside(body, length, images.clip, images.clip_length));
        Touch(images.clip, images.clip_length);
    }
}

void CheckIr(const char* body, size_t length) {
    IVS_REUSLT_DATA view;
    const char marker = 0;
    view.record = &marker;
    view.image = &marker;
    view.image_length = 12345;
    const bool ok = CheckBinIVSResult(body, length, view);
    if (!ok) {
        FUZZ_CHECK(view.record == &marker && view.image == &marker && view.image_length == 12345);
        return;
    }
    FUZZ_CHECK(LooksLikeBinIVSResult(body, length));
    FUZZ_CHECK(view.record == body + kIrHeaderSize);
    FUZZ_CHECK(Inside(body, length, view.record, kPlateRecordSize));
    ZR_PlateResult record;
    std::memcpy(&record, view.record, sizeof record);
    if (view.image) {
        FUZZ_CHECK(view.image == body + kIrImageOffset);
        FUZZ_CHECK(Inside(body, length, view.image, view.image_length));
        Touch(view.image, view.image_length);
    } else {
        FUZZ_CHECK(view.image_length == 0);
    }
    IVS_REUSLT_DATA again;
    FUZZ_CHECK(LprPlateModule::parseBinIVSResult(body, static_cast<int>(length), again));
    FUZZ_CHECK(again.record == view.record && again.image == view.image &&
               again.image_length == view.image_length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> body(new char[size ? size : 1]);
    std::memcpy(body.get(), data, size);
    CheckJson(body.get(), size);
    CheckIr(body.get(), size);
    // The module's parse on the same bytes, with no session: nothing is delivered.
    static LprPlateModule* module = new LprPlateModule(std::shared_ptr<lpr_device>());
    module->parse(body.get(), static_cast<unsigned int>(size));
    module->ParseEnterLeaveMsg(body.get(), static_cast<unsigned int>(size));
    return 0;
}
