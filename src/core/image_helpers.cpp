/*
 * Writes image bytes to a file or a caller's buffer, and shrinks pictures to one of three fixed
 * sizes. The plain save and encode entries treat pBuffer as a finished block of bytes whose length
 * stands in uPitch, and copy it unchanged. GetImageBySizeMode reads the same structure as raw
 * pixels, with uPitch as the row stride it reports. Exceptions go through common::Escaped, with -1
 * as the value for the exported functions.
 */
#include "core/image_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/exception_guard.h"
#include "common/img_resize.h"

bool WriteImgFile(const char* path, unsigned char* data, unsigned int length) try {
    if (path == nullptr)
        return false;
    FILE* file = std::fopen(path, "wb+");
    if (file == nullptr)
        return false;
    size_t written = 0;
    if (data != nullptr && length > 0)
        written = std::fwrite(data, 1, length, file);
    // Closing flushes what stdio still buffers, so a full disk may show up only here. It runs
    // before the result is worked out, so the file is closed after a short write too.
    const bool closed = std::fclose(file) == 0;
    return closed && length > 0 && written == length;
} catch (...) {
    return common::Escaped(__func__, false);
}

namespace {

struct SizeModeRow {
    int mode;
    int width;
    int height;
};

// A mode without a row here falls through the loop, and the source is handed on at its own size.
constexpr SizeModeRow kSizeModes[] = {
    {IMG_SIZE_MODE_352X288, 352, 288},
    {IMG_SIZE_MODE_704X576, 704, 576},
    {IMG_SIZE_MODE_1280X720, 1280, 720},
};

}  // namespace

void GetImageBySizeMode(const KX_LPRC_IMAGE_INFO* source, _IMG_SIZE_MODE mode,
                        KxImageRGBConst& result, unsigned char** new_buffer) try {
    result.nFlag = 1;
    if (source == nullptr) {
        result.pBuffer = nullptr;
        result.nHeight = 0;
        result.nWidth = 0;
        result.nPitch = 0;
        return;
    }
    const int32_t width = static_cast<int32_t>(source->uWidth);
    const int32_t height = static_cast<int32_t>(source->uHeight);
    for (const SizeModeRow& row : kSizeModes) {
        if (row.mode != static_cast<int>(mode))
            continue;
        // Both sides must be strictly larger: 1920x1080 shrinks to 1280x720, but a 1280x720 source
        // in that mode, or 1280x500 in the 704x576 mode, is passed through.
        if (!(width > row.width && height > row.height) || source->pBuffer == nullptr ||
            new_buffer == nullptr)
            break;
        // Three bytes per pixel without row padding: 704 pixels give a pitch of 2112, and 576 such
        // rows take 1216512 bytes.
        const int pitch = row.width * 3;
        auto* buffer = static_cast<unsigned char*>(
            std::malloc(static_cast<size_t>(pitch) * static_cast<size_t>(row.height)));
        if (buffer == nullptr)
            break;
        std::memset(buffer, 0, static_cast<size_t>(pitch) * static_cast<size_t>(row.height));
        *new_buffer = buffer;
        imgResize_high_accuracy(source->pBuffer, width, height, width * 3, buffer, row.width,
                                row.height, pitch, 3);
        result.pBuffer = buffer;
        result.nHeight = row.height;
        result.nWidth = row.width;
        result.nPitch = pitch;
        return;
    }
    // Reached for an unknown mode, a source not larger than the target, or a failed allocation.
    // The result then borrows the source's pixels, so it must not outlive them.
    result.pBuffer = source->pBuffer;
    result.nHeight = height;
    result.nWidth = width;
    result.nPitch = static_cast<int32_t>(source->uPitch);
} catch (...) {
    common::Escaped(__func__);
}

extern "C" {

KX_API int KxLPRClient_ImageSaveToJpeg(const KX_LPRC_IMAGE_INFO* image, const char* path) try {
    if (image == nullptr)
        return -1;
    return WriteImgFile(path, image->pBuffer, image->uPitch) ? 0 : -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_ImageEncodeToJpeg(const KX_LPRC_IMAGE_INFO* image, void* buffer,
                                         int size) try {
    // A negative size would pass the unsigned comparison: refuse it.
    if (image == nullptr || buffer == nullptr || image->pBuffer == nullptr || size < 0)
        return -1;
    if (image->uPitch == 0 || image->uPitch > static_cast<unsigned int>(size))
        return -1;
    std::memcpy(buffer, image->pBuffer, image->uPitch);
    return static_cast<int>(image->uPitch);
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_ImageEncodeToJpegEx(const KX_LPRC_IMAGE_INFO* image, void* buffer,
                                           int /*size*/, int /*quality*/, _IMG_SIZE_MODE mode) try {
    if (image == nullptr || buffer == nullptr || image->uPixelType != 1)
        return -1;
    KxImageRGBConst picture{};
    // Starts as null because a pass-through leaves it unwritten; free then does nothing.
    unsigned char* resized = nullptr;
    GetImageBySizeMode(image, mode, picture, &resized);
    std::free(resized);
    return -1;  // no encoder in this build: nothing is written
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_ImageSaveToJpegEx(const KX_LPRC_IMAGE_INFO* /*image*/, const char* /*path*/,
                                         _IMG_SIZE_MODE /*mode*/) try {
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

KX_API int KxLPRClient_JpegDecodeToImage(const void* /*jpeg*/, int /*length*/,
                                         KX_LPRC_IMAGE_INFO* /*image*/) try {
    return -1;
} catch (...) {
    return common::Escaped(__func__, -1);
}

}  // extern "C"
