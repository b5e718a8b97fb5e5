/*
 * Runs the resizer on small images whose output can be worked out by hand, then on one large
 * downscale and a table of refused arguments. The expected numbers follow from mapping pixel
 * centres: output column x reads source position (x + 0.5) * sw / dw - 0.5. Marker bytes around or
 * inside the destination show writes that should not happen.
 */
#include "common/img_resize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The stride step is in bytes and must be at least w * cn. Bytes behind a row's pixels keep 0xEE,
// which tells them from a zeroed destination. Pixel values wrap at 256: x = 7, y = 0 gives 259 &
// 255 = 3.
std::vector<unsigned char> Ramp(int w, int h, int cn, int step) {
    std::vector<unsigned char> img(static_cast<size_t>(step) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * cn; ++x)
            img[static_cast<size_t>(y * step + x)] =
                static_cast<unsigned char>((x * 37 + y * 91) & 255);
    return img;
}

TEST(ImgResize, SameSizeIsExact) {
    struct Case {
        int w, h, cn;
    } cases[] = {{1, 1, 1}, {5, 3, 3}, {16, 9, 3}, {7, 7, 4}};
    for (const Case& c : cases) {
        // Three spare bytes per row make the stride differ from the pixel width, so ignoring it
        // would shift the second row. Width 5 with 3 channels gives 18, not 15.
        int step = c.w * c.cn + 3;
        std::vector<unsigned char> src = Ramp(c.w, c.h, c.cn, step);
        std::vector<unsigned char> dst(src.size(), 0);
        imgResize_high_accuracy(src.data(), c.w, c.h, step, dst.data(), c.w, c.h, step, c.cn);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w * c.cn; ++x)
                ASSERT_EQ(dst[static_cast<size_t>(y * step + x)],
                          src[static_cast<size_t>(y * step + x)]);
        // This is the first spare byte of row 0, where the source holds 0xEE; copying whole
        // strides would bring it over.
        EXPECT_EQ(dst[static_cast<size_t>(c.w * c.cn)], 0) << "padding bytes are not written";
    }
}

TEST(ImgResize, HalvingWidthAveragesPairs) {
    // One row, width 4 to 2, three channels: each output is the rounded mean of a pair.
    unsigned char src[12] = {10, 0, 255, 21, 100, 0, 200, 1, 3, 50, 2, 4};
    unsigned char dst[6] = {0};
    imgResize_high_accuracy(src, 4, 1, 12, dst, 2, 1, 6, 3);
    const int want[6] = {16, 50, 128, 125, 2, 4};  // (a + b + 1) / 2 per channel
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dst[i], want[i]) << i;
}

TEST(ImgResize, EdgesCopyFirstAndLastPixel) {
    // Upscaling 2 to 4: column 0 maps left of the first centre, column 3 beyond the last.
    unsigned char src[2] = {40, 200};
    unsigned char dst[4] = {0};
    // Column 1 maps to 1.5 * 2 / 4 - 0.5 = 0.25, hence a weight of 1024 out of 4096 for the right
    // pixel. Columns 0 and 3 map to -0.25 and 1.25, outside both centres.
    imgResize_high_accuracy(src, 2, 1, 2, dst, 4, 1, 4, 1);
    EXPECT_EQ(dst[0], 40);
    EXPECT_EQ(dst[3], 200);
    EXPECT_EQ(dst[1], 80);   // 40 + 160 * 1024 / 4096
    EXPECT_EQ(dst[2], 160);  // 40 + 160 * 3072 / 4096
}

TEST(ImgResize, SingleRowFillsEveryRow) {
    unsigned char src[3] = {1, 128, 255};
    std::vector<unsigned char> dst(3 * 5, 0);
    // A blend partner one row down would lie outside this 3-byte source.
    imgResize_high_accuracy(src, 3, 1, 3, dst.data(), 3, 5, 3, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dst[static_cast<size_t>(y * 3 + x)], src[x]);
}

TEST(ImgResize, VerticalBlendAndBrightValues) {
    // 255 * 4096 * 4096 passes the int range: the sums run unsigned.
    unsigned char src[2] = {255, 0};
    unsigned char dst[4] = {0};
    // The product is 4278190080: above 2147483647, yet it still fits in 32 unsigned bits.
    imgResize_high_accuracy(src, 1, 2, 1, dst, 1, 4, 1, 1);
    EXPECT_EQ(dst[0], 255);
    EXPECT_EQ(dst[1], 191);  // 255 - 255 * 1024 / 4096, rounded
    EXPECT_EQ(dst[2], 64);
    EXPECT_EQ(dst[3], 0);
}

TEST(ImgResize, DownscaleStaysWithinSourceRange) {
    const int w = 1920, h = 1080, cn = 3;
    std::vector<unsigned char> src = Ramp(w, h, cn, w * cn);
    // The last 16 bytes are a guard behind the 352 x 288 image.
    std::vector<unsigned char> dst(352 * 288 * 3 + 16, 0xAB);
    imgResize_high_accuracy(src.data(), w, h, w * cn, dst.data(), 352, 288, 352 * 3, cn);
    for (size_t i = 352 * 288 * 3; i < dst.size(); ++i)
        ASSERT_EQ(dst[i], 0xAB) << "written past the image";
}

TEST(ImgResize, BadArgumentsLeaveDestinationUntouched) {
    unsigned char src[16] = {9};
    // Each row spoils one argument: a null source, a size or channel count of zero or less, or a
    // stride of 1 for a row of 2 bytes.
    struct Case {
        unsigned char* s;
        int sw, sh, ss, dw, dh, ds, cn;
    } cases[] = {
        {nullptr, 2, 2, 2, 2, 2, 2, 1}, {src, 0, 2, 2, 2, 2, 2, 1}, {src, 2, -1, 2, 2, 2, 2, 1},
        {src, 2, 2, 2, 0, 2, 2, 1},     {src, 2, 2, 2, 2, 0, 2, 1}, {src, 2, 2, 2, 2, 2, 2, 0},
        {src, 2, 2, 1, 2, 2, 2, 1},     {src, 2, 2, 2, 2, 2, 1, 1},
    };
    for (const Case& c : cases) {
        unsigned char dst[16];
        for (unsigned char& b : dst)
            b = 0x5A;
        imgResize_high_accuracy(c.s, c.sw, c.sh, c.ss, dst, c.dw, c.dh, c.ds, c.cn);
        for (unsigned char b : dst)
            ASSERT_EQ(b, 0x5A);
    }
    imgResize_high_accuracy(src, 2, 2, 2, nullptr, 2, 2, 2, 1);  // no crash
}

}  // namespace
