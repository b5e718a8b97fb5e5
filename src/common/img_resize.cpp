/*
 * Scales 8-bit interleaved images by bilinear interpolation without floating point. The entry
 * point checks its arguments, then divides one work block into a column table, a row table and two
 * row buffers; each table entry pairs a source index with a 12-bit weight. The row engine blends
 * horizontally into the buffers, then blends the two buffers vertically and rounds to a byte.
 * Neighbouring output rows can need the same source rows, so buffers are reused where they still
 * match.
 */
#include "common/img_resize.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

const int kOne = 4096;  // 1.0 in 12-bit fixed point

// Results stay scaled by 4096, so rounding happens once, after the vertical blend. Samples 100 and
// 200 with weight 1024 give 100 * 4096 + 100 * 1024 = 512000, which is 125 * 4096.
void HorizontalPass(const unsigned char* row, int elements, int channels, const CvResizeAlpha* xofs,
                    int* out) {
    for (int i = 0; i < elements; ++i) {
        int sx = xofs[i].idx;
        int w = xofs[i].ialpha;
        int t = row[sx];
        // Weight 0 marks the edges, where the neighbour lies outside the row.
        out[i] = w ? t * kOne + (row[sx + channels] - t) * w : t * kOne;
    }
}

}  // namespace

void icvResize_Bilinear_8u_orig(const unsigned char* src, int src_step, int /*src_width*/,
                                int src_height, unsigned char* dst, int dst_step, int dst_width,
                                int dst_height, int channels, int /*xmax*/,
                                const CvResizeAlpha* xofs, const CvResizeAlpha* yofs, int* buf0,
                                int* buf1) {
    const int elements = dst_width * channels;
    int* upper = buf0;
    int* lower = buf1;
    // No source row has index -1, so the first output row always fills both buffers.
    int prev0 = -1;
    int prev1 = -1;
    for (int y = 0; y < dst_height; ++y) {
        int s0 = yofs[y].idx;
        int wy = yofs[y].ialpha;
        // On the last source row, or with weight 0, no second row is needed; s1 stays at s0 and
        // nothing below the image is read.
        int s1 = (s0 < src_height - 1 && wy > 0) ? s0 + 1 : s0;
        const unsigned char* r0 = src + static_cast<std::ptrdiff_t>(s0) * src_step;
        const unsigned char* r1 = src + static_cast<std::ptrdiff_t>(s1) * src_step;
        if (s0 == prev0 && s1 == prev1) {
            // both rows already computed
        } else if (s0 == prev1) {
            // Going from source rows 3 and 4 to 4 and 5, the old lower buffer already holds row 4,
            // so only row 5 is computed.
            std::swap(upper, lower);
            if (s1 == s0)
                memcpy(lower, upper, sizeof(int) * static_cast<size_t>(elements));
            else
                HorizontalPass(r1, elements, channels, xofs, lower);
        } else {
            HorizontalPass(r0, elements, channels, xofs, upper);
            // The blend below does not read this copy, but lower must always hold row prev1: after
            // rows 4 and 4, a step to 4 and 5 swaps the buffers and takes row 4 from here.
            if (s1 == s0)
                memcpy(lower, upper, sizeof(int) * static_cast<size_t>(elements));
            else
                HorizontalPass(r1, elements, channels, xofs, lower);
        }
        prev0 = s0;
        prev1 = s1;

        unsigned char* out = dst + static_cast<std::ptrdiff_t>(y) * dst_step;
        // Unsigned 32-bit sums: h0 * 4096 exceeds the int range; the true result
        // always lies in 0..255 << 24.
        const uint32_t half = 1u << 23;
        for (int i = 0; i < elements; ++i) {
            uint32_t h0 = static_cast<uint32_t>(upper[i]);
            uint32_t v;
            if (s1 != s0) {
                // A negative difference wraps modulo 2^32 and the sum wraps back. From 200 to 100
                // with wy 2048, v is 150.5 * 2^24 with the half included, and the shift gives 150.
                uint32_t d = static_cast<uint32_t>(lower[i]) - h0;
                v = h0 * kOne + d * static_cast<uint32_t>(wy) + half;
            } else {
                v = h0 * kOne + half;
            }
            out[i] = static_cast<unsigned char>(v >> 24);
        }
    }
}

void imgResize_high_accuracy(unsigned char* src, int src_width, int src_height, int src_step,
                             unsigned char* dst, int dst_width, int dst_height, int dst_step,
                             int channels) {
    if (!src || !dst || src_width <= 0 || src_height <= 0 || dst_width <= 0 || dst_height <= 0 ||
        channels <= 0)
        return;
    int64_t src_row = static_cast<int64_t>(src_width) * channels;
    int64_t dst_row = static_cast<int64_t>(dst_width) * channels;
    // Keeping src_row within int also keeps each column index computed below within int.
    if (dst_row > INT32_MAX / 2 || src_row > INT32_MAX || src_step < src_row || dst_step < dst_row)
        return;
    const int elements = static_cast<int>(dst_row);

    size_t bytes =
        (static_cast<size_t>(elements) + static_cast<size_t>(dst_height)) * sizeof(CvResizeAlpha) +
        2 * static_cast<size_t>(elements) * sizeof(int);
    void* work = malloc(bytes);
    if (!work)
        return;
    CvResizeAlpha* xofs = static_cast<CvResizeAlpha*>(work);
    CvResizeAlpha* yofs = xofs + elements;
    int* buf0 = reinterpret_cast<int*>(yofs + dst_height);
    int* buf1 = buf0 + elements;

    const int64_t scale_x = static_cast<int64_t>(src_width) * kOne / dst_width;
    const int64_t scale_y = static_cast<int64_t>(src_height) * kOne / dst_height;
    for (int x = 0; x < dst_width; ++x) {
        // Maps the centre of output pixel x to a source position in 1/4096 pixels. Going from 4 to
        // 8 columns, scale_x is 2048: x = 0 gives -1024, clamped to column 0, and x = 1 gives
        // 1024, a quarter of the way from column 0 to 1.
        int64_t f = x * scale_x + scale_x / 2 - kOne / 2;
        int64_t s = f >> 12;
        int w;
        if (f < 0) {
            s = 0;
            w = 0;
        } else if (s >= src_width - 1) {
            s = src_width - 1;
            w = 0;
        } else {
            w = static_cast<int>(f & (kOne - 1));
        }
        // One entry per channel lets HorizontalPass run over plain elements: source pixel 2 of a
        // 3-channel image gives indexes 6, 7 and 8.
        for (int k = 0; k < channels; ++k)
            xofs[x * channels + k] = {static_cast<int>(s) * channels + k, w};
    }
    for (int y = 0; y < dst_height; ++y) {
        int64_t f = y * scale_y + scale_y / 2 - kOne / 2;
        int64_t s = f >> 12;
        if (f < 0)
            yofs[y] = {0, 0};
        else if (s >= src_height - 1)  // never reached for sane sizes; keeps reads inside
            yofs[y] = {src_height - 1, 0};
        else
            yofs[y] = {static_cast<int>(s), static_cast<int>(f - s * kOne)};
    }

    icvResize_Bilinear_8u_orig(src, src_step, src_width, src_height, dst, dst_step, dst_width,
                               dst_height, channels, dst_width, xofs, yofs, buf0, buf1);
    free(work);
}
