/*
 * Checks the layout functions on byte strings built in memory, without a session or camera. Two
 * body shapes occur: a binary record with a fixed header, and JSON text ended by a NUL with raw
 * image bytes behind it. Results are compared with addresses inside the body, so views point into
 * it and hold only while the body lives. The tables move lengths around the exact limit and past
 * 32 bits, where a careless sum would wrap and seem to fit.
 */
#include "session/lpr_device/results/plate_result_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace kxsdk::session;

namespace {

// Writes the lowest byte first whatever the host's byte order: 168 becomes A8 00 00 00. The string
// must already hold at + 4 bytes, as the index is not checked.
void PutLe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// An IR record of the given total length (at least 184), image kind and image length field.
std::string IrBody(size_t length, uint8_t kind, uint32_t imageLength) {
    std::string s(length, '\0');
    s[0] = 'I';
    s[1] = 'R';
    s[2] = 1;
    // The record size at offset 4 puts the 168 record bytes at 8 to 175. The image kind follows at
    // 178, the image length at 180 and the image itself from 184.
    PutLe32(s, 4, 168);
    for (size_t i = 0; i < 168; ++i)
        s[8 + i] = static_cast<char>(i);
    if (length >= 184) {
        s[178] = static_cast<char>(kind);
        PutLe32(s, 180, imageLength);
    }
    return s;
}

}  // namespace

TEST(BinIVSResult, UsableRecordsAndImages) {
    struct Case {
        const char* name;
        size_t length;
        uint8_t kind;
        uint32_t image_length;
        bool image;
    };
    // The rejected lengths sit next to accepted ones: 100 bytes follow the header, so 100 fits and
    // 101 does not. For 0xFFFFFFFF, 184 + length wraps to 183 in 32 bits and would pass a narrow
    // end check. A zero length still yields a pointer at 185 bytes, where something follows the
    // header, but none at exactly 184.
    const Case cases[] = {
        {"exactly 184 bytes", 184, 2, 0, false},
        {"image fits exactly", 184 + 100, 2, 100, true},
        {"image shorter than the rest", 184 + 100, 2, 60, true},
        {"image runs past the body", 184 + 100, 2, 101, false},
        {"image length near 2^32", 184 + 100, 2, 0xFFFFFFFFu, false},
        {"kind other than 2", 184 + 100, 1, 100, false},
        {"zero-length image", 185, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = IrBody(c.length, c.kind, c.image_length);
        IVS_REUSLT_DATA view;
        // Success is required in the rows without an image too: a bad image length costs only the
        // image, and the record stays usable.
        ASSERT_TRUE(CheckBinIVSResult(body.data(), body.size(), view));
        EXPECT_EQ(view.record, body.data() + 8);
        if (c.image) {
            EXPECT_EQ(view.image, body.data() + 184);
            EXPECT_EQ(view.image_length, c.image_length);
        } else {
            EXPECT_EQ(view.image, nullptr);
            EXPECT_EQ(view.image_length, 0u);
        }
    }
}

// 176 is 8 header bytes plus 168 record bytes, the shortest body accepted. The image fields at 178
// and 180 do not exist here, so they must not be read.
TEST(BinIVSResult, RecordOnlyBodyOf176Bytes) {
    std::string body(176, '\0');
    body[0] = 'I';
    body[1] = 'R';
    body[2] = 1;
    PutLe32(body, 4, 168);
    IVS_REUSLT_DATA view;
    ASSERT_TRUE(CheckBinIVSResult(body.data(), body.size(), view));
    EXPECT_EQ(view.image, nullptr);
}

TEST(BinIVSResult, UnusableBodiesLeaveTheViewAlone) {
    // Valid as it stands, since 184 + 16 is 200. Each variant below breaks one property, so a
    // refusal can be traced to that property.
    std::string good = IrBody(200, 2, 16);
    struct Case {
        const char* name;
        std::string body;
    };
    std::string short_body = good.substr(0, 175);
    std::string bad_size = good;
    PutLe32(bad_size, 4, 167);
    std::string bad_version = good;
    bad_version[2] = 2;
    std::string bad_magic = good;
    bad_magic[1] = 'X';
    const Case cases[] = {{"175 bytes", short_body},
                          {"record size 167", bad_size},
                          {"version 2", bad_version},
                          {"magic", bad_magic}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IVS_REUSLT_DATA view;
        // Recognisable values put in beforehand show that a refused body writes to none of the
        // three fields, not even to clear them.
        const char marker[] = "x";
        view.record = marker;
        view.image = marker;
        view.image_length = 7;
        EXPECT_FALSE(CheckBinIVSResult(c.body.data(), c.body.size(), view));
        EXPECT_EQ(view.record, marker);
        EXPECT_EQ(view.image, marker);
        EXPECT_EQ(view.image_length, 7u);
    }
    IVS_REUSLT_DATA view;
    // The length alone would be enough, so the null pointer has to be noticed before the first
    // read.
    EXPECT_FALSE(CheckBinIVSResult(nullptr, 300, view));
}

// The stated length decides, not the bytes in memory: the second call passes the same literal but
// admits to 2 bytes, and the third byte must stay unread.
TEST(BinIVSResult, LooksLikeNeedsThreeBytes) {
    EXPECT_TRUE(LooksLikeBinIVSResult("IR\x01", 3));
    EXPECT_FALSE(LooksLikeBinIVSResult("IR\x01", 2));
    EXPECT_FALSE(LooksLikeBinIVSResult("IR\x02", 3));
    EXPECT_FALSE(LooksLikeBinIVSResult("IX\x01", 3));
    EXPECT_FALSE(LooksLikeBinIVSResult(nullptr, 3));
}

TEST(PlateImages, SizesAreCheckedAgainstTheBody) {
    // "{}" NUL, then 5 image bytes.
    const std::string body = std::string("{}\0", 3) + "FFFCC";
    struct Case {
        const char* name;
        int64_t full;
        int64_t clip;
        bool fits;
    };
    // Sizes are 64-bit so that nothing is cut off before the check. In the last row 3 + (2^32 - 1)
    // is 2^32 + 2, which 32 bits would turn into 2 and accept against the 5 bytes present. In the
    // row before it, 2^32 alone would turn into 0.
    const Case cases[] = {
        {"both fit exactly", 3, 2, true},
        {"full only", 5, 0, true},
        {"clip only", 0, 5, true},
        {"nothing", 0, 0, true},
        {"one byte too many", 3, 3, false},
        {"negative full", -1, 2, false},
        {"negative clip", 3, -2, false},
        {"both at int32 max", INT32_MAX, INT32_MAX, false},
        {"full past 2^32", int64_t(1) << 32, 0, false},
        {"clip wraps 2^32 with full", 3, (int64_t(1) << 32) - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlateImages images = LocatePlateImages(body.data(), body.size(), c.full, c.clip);
        // The check is all or nothing: with sizes 3 and -2 the full image would fit by itself, yet
        // both come back null. A size of 0 also gives null, without harming the other image.
        if (c.fits && c.full > 0) {
            EXPECT_EQ(images.full, body.data() + 3);
            EXPECT_EQ(images.full_length, static_cast<uint32_t>(c.full));
        } else {
            EXPECT_EQ(images.full, nullptr);
            EXPECT_EQ(images.full_length, 0u);
        }
        if (c.fits && c.clip > 0) {
            // The clip starts where the full image ends: at offset 6 for sizes 3 and 2, but
            // directly behind the NUL when there is no full image.
            EXPECT_EQ(images.clip, body.data() + 3 + c.full);
            EXPECT_EQ(images.clip_length, static_cast<uint32_t>(c.clip));
        } else {
            EXPECT_EQ(images.clip, nullptr);
            EXPECT_EQ(images.clip_length, 0u);
        }
    }
}

// Without a NUL the whole body counts as text, so nothing is left for images and even one byte is
// too many.
TEST(PlateImages, BodyWithoutNulHasNoImages) {
    const std::string body = "{\"a\":1}xxxxxxxx";
    EXPECT_EQ(JsonTextLength(body.data(), body.size()), body.size());
    PlateImages images = LocatePlateImages(body.data(), body.size(), 1, 0);
    EXPECT_EQ(images.full, nullptr);
}

TEST(RoadSiteImages, AllFourLengthsAndTheirSum) {
    const std::string body = std::string("{}\0", 3) + std::string(10, 'i');
    struct Case {
        const char* name;
        int64_t sizes[4];
        bool fits;
        uint64_t total;
    };
    const Case cases[] = {
        {"all fit", {4, 3, 2, 1}, true, 10},
        {"one slot", {10, 0, 0, 0}, true, 10},
        {"all zero", {0, 0, 0, 0}, true, 0},
        {"one past the end", {4, 3, 2, 2}, false, 0},
        {"negative slot", {4, -1, 2, 1}, false, 0},
        {"sum beyond 2^32", {INT32_MAX, INT32_MAX, INT32_MAX, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* start = nullptr;
        // A start value that no row produces, so a failed call can be seen to leave the total
        // untouched. Success with four zero lengths does write it, as 0, and still sets the start
        // pointer.
        uint64_t total = 99;
        bool fits = LocateRoadSiteImages(body.data(), body.size(), c.sizes, &start, &total);
        EXPECT_EQ(fits, c.fits);
        if (c.fits) {
            EXPECT_EQ(start, body.data() + 3);
            EXPECT_EQ(total, c.total);
        } else {
            EXPECT_EQ(start, nullptr);
            EXPECT_EQ(total, 99u);
        }
    }
}

// The value is matched as a whole: 1, 2, 4 and 8 have their own types, not in ascending order,
// while the combination 3, the unknown 16 and -1 all give 5.
TEST(ResultType, FromTriggerBits) {
    const struct {
        int32_t bits;
        int type;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {4, 2}, {8, 4}, {3, 5}, {16, 5}, {-1, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(ResultTypeOfTrigger(c.bits), c.type) << c.bits;
}

// Expected texts are written as byte escapes, so the source file's encoding cannot alter them.
// Indexes 1 to 5 have their own text; the values tested on either side, 0, 6 and -3, share one
// fallback.
TEST(ColorText, Gb2312ByIndex) {
    EXPECT_STREQ(ColorTextOfIndex(1), "\xC0\xB6\xC9\xAB");
    EXPECT_STREQ(ColorTextOfIndex(2), "\xBB\xC6\xC9\xAB");
    EXPECT_STREQ(ColorTextOfIndex(3), "\xB0\xD7\xC9\xAB");
    EXPECT_STREQ(ColorTextOfIndex(4), "\xBA\xDA\xC9\xAB");
    EXPECT_STREQ(ColorTextOfIndex(5), "\xC2\xCC\xC9\xAB");
    EXPECT_STREQ(ColorTextOfIndex(0), "\xCE\xB4\xD6\xAA");
    EXPECT_STREQ(ColorTextOfIndex(6), "\xCE\xB4\xD6\xAA");
    EXPECT_STREQ(ColorTextOfIndex(-3), "\xCE\xB4\xD6\xAA");
}
