// Decodes a JPEG with libjpeg, for tests that check pictures the simulator drew.
#pragma once

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <string>

#include "plate_picture.h"

namespace kxtest {

namespace jpeg_check_detail {
struct DecodeError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
inline void OnDecodeError(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<DecodeError*>(cinfo->err)->jump, 1);
}
}  // namespace jpeg_check_detail

// RGB pixels of a JPEG; false when the bytes are not a complete JPEG.
inline bool DecodeJpeg(const std::string& jpeg, kxsim::RgbImage* out) {
    jpeg_decompress_struct cinfo;
    jpeg_check_detail::DecodeError error;
    cinfo.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpeg_check_detail::OnDecodeError;
    // A truncated picture is a failure, not a warning.
    error.mgr.emit_message = [](j_common_ptr c, int level) {
        if (level < 0)
            c->err->error_exit(c);
    };
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    out->pixels.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row =
            out->pixels.data() + static_cast<size_t>(cinfo.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace kxtest
