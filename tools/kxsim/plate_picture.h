// Synthetic pictures of a recognised vehicle: a full scene (road, car, plate,
// time stamp) and a plate close-up, drawn in memory and encoded as JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxsim {

// An RGB picture, 3 bytes a pixel, rows top to bottom.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    RgbImage() = default;
    RgbImage(int w, int h);
    void Fill(int x0, int y0, int x1, int y1, uint32_t rgb);  // [x0, x1) x [y0, y1), clipped
    void Disc(int cx, int cy, int radius, uint32_t rgb);
    uint32_t At(int x, int y) const;
};

// What a plate shows: the province symbol (its GB2312 bytes pick a pattern,
// since no CJK font is carried), the letters and digits behind it, the plate
// colour index (1 blue, 2 yellow, 3 white, 4 black, 5 green) and a time text.
struct PlateLook {
    std::string province_gb2312;  // 2 bytes
    std::string tail;             // A-Z 0-9, drawn after the province
    int color_index = 1;
    std::string time_text;  // "YYYY-MM-DD hh:mm:ss", stamped on the scene
    int vehicle = 0;        // picks the car colour
};

// Background and text colours of a plate colour index; unknown indexes draw blue.
uint32_t PlateBackground(int color_index);
uint32_t PlateInk(int color_index);

// Draws text in the 5x7 font at scale (pixels a font dot). Unknown characters
// draw nothing. Returns the width used.
int DrawText(RgbImage& image, int x, int y, int scale, const std::string& text, uint32_t rgb);

// The plate alone, at scale; its size follows from the scale.
RgbImage DrawPlate(const PlateLook& look, int scale);

struct ScenePictures {
    RgbImage full;
    RgbImage clip;
    int plate_left = 0, plate_top = 0, plate_right = 0, plate_bottom = 0;  // in full
};
ScenePictures DrawScene(const PlateLook& look);

// Baseline JPEG of the image; empty when the encoder fails.
std::string EncodeJpeg(const RgbImage& image, int quality = 85);

}  // namespace kxsim
