/*
 * Checks the simulator's drawing code in two ways: drawn pixels are compared exactly, while
 * pictures that went through EncodeJpeg are decoded with libjpeg and compared within a tolerance.
 * Look supplies the plate description for the plate and scene tests, and Distance measures how far
 * two colours are apart. The tests share no state and can run in any order.
 */
#include "plate_picture.h"
#include "tools/kxsim/jpeg_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kxsim::PlateLook;
using kxsim::RgbImage;
using kxtest::DecodeJpeg;

// Per-channel distance, for colours after lossy coding.
int Distance(uint32_t a, uint32_t b) {
    // The result is the largest difference of the three channels, not their sum: 0x336699 against
    // 0x33669F gives 6.
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF)));
    return d;
}

// Fixes the province and the time, so that two plates differ only in what a test passes or changes
// afterwards.
PlateLook Look(int color_index, const std::string& tail = "A12345") {
    PlateLook look;
    look.province_gb2312 = "\xbe\xa9";
    look.tail = tail;
    look.color_index = color_index;
    look.time_text = "2024-05-06 07:08:09";
    return look;
}

TEST(PlatePicture, JpegHasMarkersAndDecodesToTheDrawnSize) {
    RgbImage image(64, 32);
    image.Fill(0, 0, 64, 32, 0x336699);
    const std::string jpeg = kxsim::EncodeJpeg(image);
    // Ends the test early on an empty result, for which size() - 2 below would wrap around.
    ASSERT_GT(jpeg.size(), 4u);
    // A JPEG stream starts with the marker FF D8 and ends with FF D9.
    EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xff\xd9");
    RgbImage back;
    ASSERT_TRUE(DecodeJpeg(jpeg, &back));
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.height, 32);
    // The picture has a single colour, so coding may shift a channel only slightly.
    EXPECT_LE(Distance(back.At(32, 16), 0x336699), 6);
    // The checker itself: cut pictures and other bytes do not pass.
    EXPECT_FALSE(DecodeJpeg(jpeg.substr(0, jpeg.size() / 2), &back));
    EXPECT_FALSE(DecodeJpeg("not a picture", &back));
}

TEST(PlatePicture, EncoderRefusesAnEmptyOrInconsistentImage) {
    EXPECT_TRUE(kxsim::EncodeJpeg(RgbImage()).empty());
    RgbImage broken(10, 10);
    // Ten bytes are left where a 10 by 10 RGB image needs 10 * 10 * 3 = 300.
    broken.pixels.resize(10);
    EXPECT_TRUE(kxsim::EncodeJpeg(broken).empty());
}

TEST(PlatePicture, FillAndDiscStayInsideTheImage) {
    RgbImage image(10, 10);
    // The last two arguments act as right and bottom edges: rows 0 to 2 turn white. Read as a
    // height of 3 from row -5, the fill would end above the image and At(9, 0) would stay black.
    image.Fill(-5, -5, 50, 3, 0xFFFFFF);
    // The centre lies on the left edge of the last row. Radius 3 includes column 3 and leaves
    // column 4 black, as checked below.
    image.Disc(0, 9, 3, 0x00FF00);
    image.Disc(-40, -40, 3, 0x0000FF);  // wholly outside: nothing
    EXPECT_EQ(image.At(9, 0), 0xFFFFFFu);
    EXPECT_EQ(image.At(0, 9), 0x00FF00u);
    EXPECT_EQ(image.At(3, 9), 0x00FF00u);
    EXPECT_EQ(image.At(4, 9), 0u);
    // Reading outside the image gives 0 instead of touching the pixel buffer.
    EXPECT_EQ(image.At(-1, 0), 0u);
    EXPECT_EQ(image.pixels.size(), 300u);
}

// Each colour index paints its background, and the text ink contrasts with it.
TEST(PlatePicture, PlateColoursFollowTheColourIndex) {
    // The indexes 0 and 9 are expected to fall back to the background of index 1.
    const struct {
        int index;
        uint32_t background;
    } cases[] = {{1, 0x1447C8}, {2, 0xF2C200}, {3, 0xF4F4F4}, {4, 0x111111},
                 {5, 0x2EAD4B}, {0, 0x1447C8}, {9, 0x1447C8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(kxsim::PlateBackground(c.index), c.background);
        EXPECT_GT(Distance(kxsim::PlateInk(c.index), c.background), 120);
        const RgbImage plate = kxsim::DrawPlate(Look(c.index), 4);
        // Just inside the frame, left of the province symbol: background.
        EXPECT_EQ(plate.At(5, plate.height / 2), c.background);
    }
}

TEST(PlatePicture, PlateSizeGrowsWithScaleAndText) {
    const RgbImage small = kxsim::DrawPlate(Look(1), 2);
    const RgbImage large = kxsim::DrawPlate(Look(1), 6);
    // Scale 6 is three times scale 2, and the exact factor shows that no part of the plate has a
    // fixed size.
    EXPECT_EQ(large.width, 3 * small.width);
    EXPECT_EQ(large.height, 3 * small.height);
    EXPECT_LT(kxsim::DrawPlate(Look(1, "A1"), 2).width, small.width);
}

TEST(PlatePicture, DifferentTextsAndProvincesDrawDifferentPlates) {
    const RgbImage a = kxsim::DrawPlate(Look(1, "A12345"), 3);
    const RgbImage b = kxsim::DrawPlate(Look(1, "A12346"), 3);
    PlateLook other = Look(1, "A12345");
    // Only the province bytes change here, so a difference from the first plate must come from the
    // symbol.
    other.province_gb2312 = "\xd4\xc1";
    const RgbImage c = kxsim::DrawPlate(other, 3);
    EXPECT_NE(a.pixels, b.pixels);
    EXPECT_NE(a.pixels, c.pixels);
}

TEST(PlatePicture, TextDrawsKnownGlyphsOnly) {
    RgbImage image(100, 20);
    // The 12 pixels are the room of A and 1; the question mark has no glyph and adds nothing.
    EXPECT_EQ(kxsim::DrawText(image, 0, 0, 1, "A?1", 0xFFFFFF), 12);
    EXPECT_EQ(image.At(0, 1), 0xFFFFFFu);  // left stroke of A
    EXPECT_EQ(image.At(12, 1), 0u);        // nothing after the two glyphs
}

// The scene decodes, its plate sits where the scene says, and the close-up is
// the plate drawn large.
TEST(PlatePicture, SceneAndCloseUpDecodeWithThePlateInPlace) {
    const PlateLook look = Look(2);
    const kxsim::ScenePictures scene = kxsim::DrawScene(look);
    const std::string full = kxsim::EncodeJpeg(scene.full);
    const std::string clip = kxsim::EncodeJpeg(scene.clip);
    RgbImage full_back, clip_back;
    ASSERT_TRUE(DecodeJpeg(full, &full_back));
    ASSERT_TRUE(DecodeJpeg(clip, &clip_back));
    EXPECT_EQ(full_back.width, 1280);
    EXPECT_EQ(full_back.height, 720);
    // The close-up is the plate at scale 12; coding changes colours but not the size.
    EXPECT_EQ(clip_back.width, kxsim::DrawPlate(look, 12).width);
    ASSERT_LT(scene.plate_left, scene.plate_right);
    ASSERT_LT(scene.plate_top, scene.plate_bottom);
    EXPECT_LE(scene.plate_right, 1280);
    // The tolerance is wider than for the plain picture above, because frame and text close by
    // disturb the coded colour.
    EXPECT_LE(
        Distance(full_back.At(scene.plate_left + 5, (scene.plate_top + scene.plate_bottom) / 2),
                 0xF2C200),
        40);
    // Column 16 at scale 12 is the same spot as column 5 at scale 4: both fall in the second
    // scaled unit from the left.
    EXPECT_LE(Distance(clip_back.At(16, clip_back.height / 2), 0xF2C200), 40);
    // A picture of this size stays well inside a channel frame.
    EXPECT_LT(full.size() + clip.size(), 1024u * 1024u);
}

}  // namespace
