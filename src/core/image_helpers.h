// Helpers for the images handed to callers: save or copy them as they are, and
// the size step that brings a three-byte-per-pixel picture down to a standard size.
#pragma once

#include "KxLPRSDK.h"

// Creates or truncates the file and writes length bytes. True only when every
// byte was written and the file closed; false for a null path or data, a length
// of 0 (the empty file stays) or any write or close error.
KX_API bool WriteImgFile(const char* path, unsigned char* data, unsigned int length);

// The source is rows of width * 3 bytes. When the mode's size is smaller in both
// directions, a new malloc'ed buffer (the caller frees it) is stored through
// new_buffer and receives the resized picture; otherwise result describes the
// source itself and *new_buffer is not written.
KX_API void GetImageBySizeMode(const KX_LPRC_IMAGE_INFO* source, _IMG_SIZE_MODE mode,
                               KxImageRGBConst& result, unsigned char** new_buffer);
