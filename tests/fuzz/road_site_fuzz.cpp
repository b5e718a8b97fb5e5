// A pushed road-site result body: JSON text, a NUL and four images back to
// back (photographs 1 to 3, clip). The body is an exact-size heap copy.
//
// Must hold: the record's texts stay within their fields and at most 16 berth
// entries are counted; the images are located only when every size is
// non-negative and text, NUL and all four fit the body, and then lie inside it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "KxLPRSDK.h"
#include "fuzz_check.h"
#include "protocol/commond_analysis.h"
#include "session/lpr_device/results/plate_result_layout.h"

using namespace kxsdk::session;

namespace {

struct GuardedRecord {
    unsigned char before[32];
    ZR_RoadSiteResult record;
    unsigned char after[32];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    std::memcpy(copy.get(), data, size);
    const char* body = copy.get();
    const size_t text_length = JsonTextLength(body, size);
    std::string text(body, text_length);
    const std::string original = text;

    GuardedRecord g;
    std::memset(&g, 0xa5, sizeof g);
    std::memset(&g.record, 0, sizeof g.record);
    const bool parsed = CommondAnalysis::ParseRoadSiteResultResponse(text, g.record);
    FUZZ_CHECK(text == original);
    for (unsigned char c : g.before)
        FUZZ_CHECK(c == 0xa5);
    for (unsigned char c : g.after)
        FUZZ_CHECK(c == 0xa5);
    const ZR_RoadSiteResult& r = g.record;
    if (!parsed) {
        const ZR_RoadSiteResult zero{};
        FUZZ_CHECK(std::memcmp(&r, &zero, sizeof r) == 0);
        return 0;
    }
    FUZZ_CHECK(r.berthUsedCount >= 0 && r.berthUsedCount <= 16);
    FUZZ_CHECK(strnlen(r.berthName, sizeof r.berthName) < sizeof r.berthName);
    FUZZ_CHECK(strnlen(r.plate.license, sizeof r.plate.license) < sizeof r.plate.license);
    FUZZ_CHECK(strnlen(r.plate.color, sizeof r.plate.color) < sizeof r.plate.color);
    for (int i = 0; i < r.berthUsedCount; ++i)
        FUZZ_CHECK(strnlen(r.berthUsed[i].license, sizeof r.berthUsed[i].license) <
                   sizeof r.berthUsed[i].license);
    FUZZ_CHECK(r.photograph1 == nullptr && r.photograph2 == nullptr && r.photograph3 == nullptr &&
               r.clipImg == nullptr);

    const int64_t sizes[4] = {r.photograph1Size, r.photograph2Size, r.photograph3Size,
                              r.clipImgSize};
    const char* start = nullptr;
    uint64_t total = 0;
    const bool located = LocateRoadSiteImages(body, size, sizes, &start, &total);
    bool fits = true;
    uint64_t sum = 0;
    for (int64_t s : sizes) {
        fits = fits && s >= 0;
        sum += s >= 0 ? static_cast<uint64_t>(s) : 0;
    }
    fits = fits && text_length + 1 + sum <= size;
    FUZZ_CHECK(located == fits);
    if (located) {
        FUZZ_CHECK(total == sum && start == body + text_length + 1);
        FUZZ_CHECK(static_cast<uint64_t>(start - body) + total <= size);
        unsigned touch = 0;
        for (uint64_t i = 0; i < total; ++i)
            touch += static_cast<unsigned char>(start[i]);
        (void)touch;
    }
    return 0;
}
