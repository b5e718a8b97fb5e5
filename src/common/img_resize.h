// Bilinear resize of 8-bit interleaved images in integer arithmetic: 12-bit
// fixed-point weights, pixel centres aligned.
#pragma once

struct CvResizeAlpha {
    int idx;     // source element (column table) or source row (row table)
    int ialpha;  // weight in 1/4096 units
};

// Resizes into the caller's destination. Non-positive sizes or channels, steps
// shorter than a row, null pointers or a failed work allocation leave the
// destination untouched.
void imgResize_high_accuracy(unsigned char* src, int src_width, int src_height, int src_step,
                             unsigned char* dst, int dst_width, int dst_height, int dst_step,
                             int channels);

// The row engine: `xmax` is the number of destination columns; the column table
// has dst_width * channels entries, the row table dst_height, and each row buffer
// dst_width * channels ints.
void icvResize_Bilinear_8u_orig(const unsigned char* src, int src_step, int src_width,
                                int src_height, unsigned char* dst, int dst_step, int dst_width,
                                int dst_height, int channels, int xmax, const CvResizeAlpha* xofs,
                                const CvResizeAlpha* yofs, int* buf0, int* buf1);
