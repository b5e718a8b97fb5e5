/*
 * Checks the image helpers on three sides: saving and copying an encoded payload, shrinking raw
 * pictures to fixed sizes, and the Ex and decode calls, which are expected to return -1. Bytes and
 * Picture produce repeatable data, and Jpeg and Raw wrap it in a description that only points into
 * the vector, so the vector must outlive the description. Tests that write real files use the
 * fixture, where File registers each path before use and TearDown deletes them. The size-mode
 * tests work in memory and compare the result with a direct call of the resize function.
 */
#include "core/image_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/img_resize.h"

namespace {

class ImageHelpersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kx_image_XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array, and
        // it is copied to dir_ only after the call succeeded.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The files go first because rmdir removes only an empty directory. Results are ignored:
        // some registered paths, such as a.jpg, are never created.
        for (const std::string& f : files_)
            std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    // The path is registered before anything writes to it, so a test that stops halfway is still
    // cleaned up.
    std::string File(const std::string& name) {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    // A missing file also reads as an empty string, so a test that expects an empty file must
    // check Exists as well.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string dir_;
    std::vector<std::string> files_;
};

// The values wrap at 256: index 0 gives 3, index 1 gives 10, and index 37 gives 262, stored as 6.
// Neighbouring bytes differ, so a shifted copy shows.
std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

// For this kind of image uPitch holds the length of the whole payload, not of a row. The bytes are
// no real JPEG, so a passing save shows they are not parsed.
KX_LPRC_IMAGE_INFO Jpeg(std::vector<uint8_t>& bytes) {
    KX_LPRC_IMAGE_INFO image{};
    image.uWidth = 640;
    image.uHeight = 480;
    image.uPitch = static_cast<uint32_t>(bytes.size());
    image.uPixelType = 9;
    image.pBuffer = bytes.data();
    return image;
}

TEST_F(ImageHelpersTest, SaveWritesExactlyThePitchBytes) {
    std::vector<uint8_t> clip = Bytes(5321);
    KX_LPRC_IMAGE_INFO image = Jpeg(clip);
    const std::string path = File("clip.jpg");
    ASSERT_EQ(KxLPRClient_ImageSaveToJpeg(&image, path.c_str()), 0);
    EXPECT_EQ(Read(path), std::string(clip.begin(), clip.end()));

    // A second save truncates the first file.
    image.uPitch = 10;
    ASSERT_EQ(KxLPRClient_ImageSaveToJpeg(&image, path.c_str()), 0);
    EXPECT_EQ(Read(path).size(), 10u);
}

TEST_F(ImageHelpersTest, SaveOfAnEmptyDescriptionLeavesAnEmptyFileAndFails) {
    KX_LPRC_IMAGE_INFO zeroed{};  // the clip of a full-image-only result
    const std::string path = File("empty.jpg");
    EXPECT_EQ(KxLPRClient_ImageSaveToJpeg(&zeroed, path.c_str()), -1);
    // The file is created even though the call fails, unlike with a null description, which
    // creates none.
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(Read(path).size(), 0u);
}

TEST_F(ImageHelpersTest, SaveRefusesNullsAndUnwritablePaths) {
    std::vector<uint8_t> bytes = Bytes(16);
    KX_LPRC_IMAGE_INFO image = Jpeg(bytes);
    // File also makes this path files_.back(), which the next line relies on.
    EXPECT_EQ(KxLPRClient_ImageSaveToJpeg(nullptr, File("a.jpg").c_str()), -1);
    EXPECT_FALSE(Exists(files_.back()));
    EXPECT_EQ(KxLPRClient_ImageSaveToJpeg(&image, nullptr), -1);
    // The parent directory does not exist, so the open itself fails.
    EXPECT_EQ(KxLPRClient_ImageSaveToJpeg(&image, (dir_ + "/missing/dir/a.jpg").c_str()), -1);
    EXPECT_FALSE(WriteImgFile(nullptr, bytes.data(), 16));
    EXPECT_FALSE(WriteImgFile(File("b.jpg").c_str(), nullptr, 16));
}

TEST_F(ImageHelpersTest, WriteSucceedsOnlyWhenEveryByteReachesTheFile) {
    // /dev/full is a Linux device that fails writes with a "no space" error, so the check is
    // skipped where it is missing.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    std::vector<uint8_t> bytes = Bytes(100000);
    // /dev/full takes the open and refuses the bytes (at write or at close).
    EXPECT_FALSE(WriteImgFile("/dev/full", bytes.data(), static_cast<unsigned int>(bytes.size())));
    const std::string path = File("ok.bin");
    EXPECT_TRUE(WriteImgFile(path.c_str(), bytes.data(), static_cast<unsigned int>(bytes.size())));
    EXPECT_EQ(Read(path).size(), bytes.size());
}

TEST_F(ImageHelpersTest, EncodeCopiesWhenThePitchFits) {
    std::vector<uint8_t> clip = Bytes(5321);
    KX_LPRC_IMAGE_INFO image = Jpeg(clip);
    // The buffer is longer than the payload, so index 5321 can be read as a guard byte in every
    // successful case.
    std::vector<uint8_t> out(6000, 0xAA);

    // size is the stated capacity and expected the returned byte count. 5321 fits exactly and 5320
    // is one short; -1 must fail too, though it would pass as a huge capacity in an unsigned
    // comparison.
    struct Case {
        int size;
        int expected;
    } cases[] = {{5321, 5321}, {6000, 5321}, {5320, -1}, {0, -1}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::fill(out.begin(), out.end(), 0xAA);
        EXPECT_EQ(KxLPRClient_ImageEncodeToJpeg(&image, out.data(), c.size), c.expected);
        if (c.expected > 0) {
            EXPECT_TRUE(std::equal(clip.begin(), clip.end(), out.begin()));
            EXPECT_EQ(out[5321], 0xAA) << "nothing beyond the pitch";
        } else {
            EXPECT_EQ(out[0], 0xAA) << "nothing written";
        }
    }
    KX_LPRC_IMAGE_INFO zeroed{};
    EXPECT_EQ(KxLPRClient_ImageEncodeToJpeg(&zeroed, out.data(), 6000), -1);
    EXPECT_EQ(KxLPRClient_ImageEncodeToJpeg(nullptr, out.data(), 6000), -1);
    EXPECT_EQ(KxLPRClient_ImageEncodeToJpeg(&image, nullptr, 6000), -1);
}

// The cast comes first so that the whole product is computed as size_t. The pixels start 0, 3, 7,
// 11, 15 and keep only the low eight bits.
std::vector<uint8_t> Picture(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 31) >> 3);
    return pixels;
}

// Here uPitch is the length of one row, three bytes per pixel: 1920 for a width of 640.
KX_LPRC_IMAGE_INFO Raw(std::vector<uint8_t>& pixels, int width, int height) {
    KX_LPRC_IMAGE_INFO image{};
    image.uWidth = static_cast<uint32_t>(width);
    image.uHeight = static_cast<uint32_t>(height);
    image.uPitch = static_cast<uint32_t>(width * 3);
    image.uPixelType = 1;
    image.pBuffer = pixels.data();
    return image;
}

TEST(GetImageBySizeMode, ShrinksToTheStandardSizes) {
    // Every source is larger than its target in both directions. Proportions are not kept:
    // 1280x720 becomes 704x576.
    struct Case {
        int mode, src_w, src_h, w, h;
    } cases[] = {
        {1, 640, 480, 352, 288},
        {2, 1280, 720, 704, 576},
        {3, 1920, 1080, 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<uint8_t> pixels = Picture(c.src_w, c.src_h);
        KX_LPRC_IMAGE_INFO source = Raw(pixels, c.src_w, c.src_h);
        KxImageRGBConst result{};
        unsigned char* buffer = nullptr;
        GetImageBySizeMode(&source, static_cast<_IMG_SIZE_MODE>(c.mode), result, &buffer);
        ASSERT_NE(buffer, nullptr);
        // The result points into the new buffer and does not own a second one, so the caller frees
        // it once, with free, after the last use of result.
        EXPECT_EQ(result.pBuffer, buffer);
        EXPECT_EQ(result.nWidth, c.w);
        EXPECT_EQ(result.nHeight, c.h);
        EXPECT_EQ(result.nPitch, c.w * 3);
        EXPECT_EQ(result.nFlag, 1);
        // The frame's resize, nothing else.
        std::vector<uint8_t> expected(static_cast<size_t>(c.w) * c.h * 3);
        imgResize_high_accuracy(pixels.data(), c.src_w, c.src_h, c.src_w * 3, expected.data(), c.w,
                                c.h, c.w * 3, 3);
        EXPECT_EQ(0, std::memcmp(buffer, expected.data(), expected.size()));
        std::free(buffer);
    }
}

TEST(GetImageBySizeMode, KeepsTheSourceWhenNotLargerInBothDirectionsOrOtherModes) {
    struct Case {
        // Equal counts as not larger: 352x480 stays because its width only matches, 640x288
        // because its height does. Modes 0, 4 and -1 keep the source at any size.
        int mode, w, h;
    } cases[] = {{1, 352, 480},   {1, 640, 288}, {1, 352, 288},   {2, 704, 1000},
                 {3, 1280, 1080}, {0, 640, 480}, {4, 1920, 1080}, {-1, 1920, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.w << "x" << c.h);
        std::vector<uint8_t> pixels = Picture(c.w, c.h);
        KX_LPRC_IMAGE_INFO source = Raw(pixels, c.w, c.h);
        // The extra 4 tells a pitch passed through from one recomputed from the width: 1060
        // against 1056 for width 352.
        source.uPitch = static_cast<uint32_t>(c.w * 3 + 4);  // reported as it is
        KxImageRGBConst result{};
        // This marker is only compared, never read through. It shows that the pointer is not even
        // set to null, so a caller must initialise it before deciding whether to free.
        auto* sentinel = reinterpret_cast<unsigned char*>(0x1);
        unsigned char* buffer = sentinel;
        GetImageBySizeMode(&source, static_cast<_IMG_SIZE_MODE>(c.mode), result, &buffer);
        EXPECT_EQ(buffer, sentinel) << "no new buffer";
        EXPECT_EQ(result.pBuffer, pixels.data());
        EXPECT_EQ(result.nWidth, c.w);
        EXPECT_EQ(result.nHeight, c.h);
        EXPECT_EQ(result.nPitch, c.w * 3 + 4);
        EXPECT_EQ(result.nFlag, 1);
    }
}

TEST(GetImageBySizeMode, ComparesTheSizeAsSigned) {
    std::vector<uint8_t> pixels = Picture(4, 4);
    KX_LPRC_IMAGE_INFO source = Raw(pixels, 4, 4);
    // As a signed int this is -2147483648, which is not above 352, so the source is kept. An
    // unsigned comparison would start a resize far beyond the 48 bytes of pixels.
    source.uWidth = 0x80000000u;  // negative as a signed size
    source.uHeight = 0x80000000u;
    KxImageRGBConst result{};
    unsigned char* buffer = nullptr;
    GetImageBySizeMode(&source, IMG_SIZE_MODE_352X288, result, &buffer);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(result.pBuffer, pixels.data());
}

TEST(ImageEncodeToJpegEx, AlwaysFailsAndLeavesTheBufferAlone) {
    // 640x480 is larger than 352x288 in both directions, which is what makes the size step
    // allocate.
    std::vector<uint8_t> pixels = Picture(640, 480);
    KX_LPRC_IMAGE_INFO raw = Raw(pixels, 640, 480);
    std::vector<uint8_t> out(1000, 0x5A);
    // Raw picture: the size step runs and its buffer is released (the sanitizer
    // build reports a leak otherwise).
    EXPECT_EQ(KxLPRClient_ImageEncodeToJpegEx(&raw, out.data(), 1000, 80, IMG_SIZE_MODE_352X288),
              -1);
    KX_LPRC_IMAGE_INFO jpeg = raw;
    jpeg.uPixelType = 9;
    EXPECT_EQ(KxLPRClient_ImageEncodeToJpegEx(&jpeg, out.data(), 1000, 80, IMG_SIZE_MODE_352X288),
              -1);
    EXPECT_EQ(KxLPRClient_ImageEncodeToJpegEx(nullptr, out.data(), 1000, 80, IMG_SIZE_MODE_352X288),
              -1);
    EXPECT_EQ(KxLPRClient_ImageEncodeToJpegEx(&raw, nullptr, 1000, 80, IMG_SIZE_MODE_352X288), -1);
    // One comparison covers all four calls above, since none of them may touch the buffer.
    EXPECT_EQ(out, std::vector<uint8_t>(1000, 0x5A));
    EXPECT_EQ(KxLPRClient_ImageSaveToJpegEx(&raw, "/tmp/never-written.jpg", IMG_SIZE_MODE_352X288),
              -1);
    EXPECT_EQ(KxLPRClient_JpegDecodeToImage(out.data(), 1000, &raw), -1);
}

}  // namespace
