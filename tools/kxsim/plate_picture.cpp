/*
 * Draws a number plate and a street scene into RGB buffers in memory and compresses them to JPEG.
 * Nearly all drawing ends in RgbImage::Fill, which clips, so glyphs, discs and shapes may overlap
 * an edge. DrawScene paints from back to front, copies in a small plate from DrawPlate and makes a
 * second, larger plate for the clip. EncodeJpeg checks the buffer and hands it to EncodeRaw, where
 * libjpeg errors come back as a plain false. The functions share only constant tables.
 */
#include "plate_picture.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace kxsim {

namespace {

// 5x7 dots a glyph, one byte a row, bit 4 the leftmost dot.
struct Glyph {
    char c;
    uint8_t rows[7];
};

const Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

// Null means the character has no glyph, as with lower-case letters. A space does have one, with
// blank rows, so it still takes up room in DrawText.
const Glyph* GlyphOf(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c)
            return &g;
    return nullptr;
}

// Works for any glyph width up to 8 columns: the leftmost dot is bit columns - 1, so 0x10 for the
// 5-column font and 0x40 for the 7-column seal. Each set bit becomes a square of scale by scale
// pixels.
void Dots(RgbImage& image, int x, int y, int scale, const uint8_t* rows, int columns,
          uint32_t rgb) {
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < columns; ++c)
            if (rows[r] & (1u << (columns - 1 - c)))
                image.Fill(x + c * scale, y + r * scale, x + (c + 1) * scale, y + (r + 1) * scale,
                           rgb);
}

// The province symbol: a 7x7 seal whose inner pattern comes from its two bytes,
// so different provinces look different.
void DrawProvince(RgbImage& image, int x, int y, int scale, const std::string& gb, uint32_t rgb) {
    // Missing bytes count as 0, so a short or empty string still draws a seal.
    const uint8_t a = gb.size() > 0 ? static_cast<uint8_t>(gb[0]) : 0;
    const uint8_t b = gb.size() > 1 ? static_cast<uint8_t>(gb[1]) : 0;
    uint8_t rows[7];
    rows[0] = 0x7F;
    rows[6] = 0x7F;
    // Five 5-bit slices of the two bytes, one for each inner row.
    const uint8_t inner[5] = {static_cast<uint8_t>(a & 0x1F), static_cast<uint8_t>(a >> 3),
                              static_cast<uint8_t>((a ^ b) & 0x1F), static_cast<uint8_t>(b & 0x1F),
                              static_cast<uint8_t>(b >> 3)};
    // 0x41 sets the left and right border dots, and the shift puts the five pattern bits between
    // them. With a = 0xB0 the first slice is 0x10 and its row becomes 0x61.
    for (int r = 0; r < 5; ++r)
        rows[r + 1] = static_cast<uint8_t>(0x41 | ((inner[r] & 0x1F) << 1));
    Dots(image, x, y, scale, rows, 7, rgb);
}

// Blends each channel on its own: num 0 gives a, num equal to den gives b. The arithmetic is
// signed because cb may be below ca. Halfway down the sky (150 of 300) red goes from 111 towards
// 221 and comes out as 166. Keep num within 0 to den, or a channel can spill into its neighbour.
uint32_t Mix(uint32_t a, uint32_t b, int num, int den) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(ca + (cb - ca) * num / den) << shift;
    }
    return out;
}

// DrawScene indexes this by vehicle modulo the 6 entries, so vehicle 8 gets entry 2. The cast to
// unsigned there keeps a negative vehicle from giving a negative index.
const uint32_t kCarColours[] = {0xB22222, 0x2F4F4F, 0xF0F0F0, 0x1E3A8A, 0x6B6B6B, 0x14532D};

// mgr must stay the first member: libjpeg knows only its address, and OnJpegError casts that back
// to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return to the library.
// This one jumps back to the setjmp in EncodeRaw.
void OnJpegError(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Plain C state only between setjmp and longjmp.
bool EncodeRaw(const RgbImage& image, int quality, unsigned char** out, unsigned long* size) {
    jpeg_compress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = OnJpegError;
    // setjmp gives 0 when first called and 1 when OnJpegError jumps here. The jump runs no
    // destructors, so no C++ object that owns memory may be created below this line.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // As *out starts out null, libjpeg allocates the buffer itself with malloc; the caller frees
    // it.
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also choose a quality, so
    // jpeg_set_quality has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(image.width) * 3;
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the remaining data; *out and *size are final only after this call.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

RgbImage::RgbImage(int w, int h)
    : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0) {}

void RgbImage::Fill(int x0, int y0, int x1, int y1, uint32_t rgb) {
    // Clamping comes before the row pointer is computed from x0 and y0. A range left empty by it
    // draws nothing.
    if (x0 < 0)
        x0 = 0;
    if (y0 < 0)
        y0 = 0;
    if (x1 > width)
        x1 = width;
    if (y1 > height)
        y1 = height;
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x0) * 3;
        for (int x = x0; x < x1; ++x) {
            *p++ = static_cast<uint8_t>(rgb >> 16);
            *p++ = static_cast<uint8_t>(rgb >> 8);
            *p++ = static_cast<uint8_t>(rgb);
        }
    }
}

// For each row, finds the largest dx with dx² + dy² within radius². At radius 5 and dy 3 that is
// 4, so the row covers 9 pixels; the + 1 is there because Fill excludes its end. The disc is 2 *
// radius + 1 pixels across.
void RgbImage::Disc(int cx, int cy, int radius, uint32_t rgb) {
    for (int dy = -radius; dy <= radius; ++dy) {
        int dx = 0;
        while ((dx + 1) * (dx + 1) + dy * dy <= radius * radius)
            ++dx;
        Fill(cx - dx, cy + dy, cx + dx + 1, cy + dy + 1, rgb);
    }
}

uint32_t RgbImage::At(int x, int y) const {
    // Outside the picture the result is 0, the same as a black pixel.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
    return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

uint32_t PlateBackground(int color_index) {
    switch (color_index) {
        case 2:
            return 0xF2C200;  // yellow
        case 3:
            return 0xF4F4F4;  // white
        case 4:
            return 0x111111;  // black
        case 5:
            return 0x2EAD4B;  // green
        default:
            return 0x1447C8;  // blue
    }
}

uint32_t PlateInk(int color_index) {
    // Dark ink for yellow, white and green, light ink for the rest. Unknown indexes get light ink,
    // matching the blue that PlateBackground gives them.
    return (color_index == 2 || color_index == 3 || color_index == 5) ? 0x101010 : 0xF8F8F8;
}

int DrawText(RgbImage& image, int x, int y, int scale, const std::string& text, uint32_t rgb) {
    const int start = x;
    for (char c : text) {
        const Glyph* g = GlyphOf(c);
        if (g == nullptr)
            continue;
        Dots(image, x, y, scale, g->rows, 5, rgb);
        // Five dot columns and a blank one. The blank after the last glyph counts in the returned
        // width, so "KXSIM" at scale 3 takes 90 pixels.
        x += 6 * scale;
    }
    return x - start;
}

// Layout at scale s: border 2s, province 7 dots, gap, first letter, a dot,
// the rest; 7 dots of text high with 2s above and below.
RgbImage DrawPlate(const PlateLook& look, int scale) {
    const int s = scale < 1 ? 1 : scale;
    const std::string first = look.tail.substr(0, 1);
    const std::string rest = look.tail.size() > 1 ? look.tail.substr(1) : std::string();
    // The terms mirror the steps of x below, so change both together. A tail of 6 at scale 4 gives
    // 8 + 32 + 24 + 16 + 120 + 8 = 208 pixels wide and 44 high.
    const int width = 2 * s + 8 * s + 6 * s * static_cast<int>(first.size()) + 4 * s +
                      6 * s * static_cast<int>(rest.size()) + 2 * s;
    const int height = 11 * s;
    RgbImage plate(width, height);
    const uint32_t back = PlateBackground(look.color_index);
    const uint32_t ink = PlateInk(look.color_index);
    plate.Fill(0, 0, width, height, ink);  // frame
    // Painting the background over the ink leaves a frame s / 2 + 1 pixels wide: 3 at scale 4, 7
    // at scale 12.
    plate.Fill(s / 2 + 1, s / 2 + 1, width - s / 2 - 1, height - s / 2 - 1, back);
    int x = 2 * s;
    DrawProvince(plate, x, 2 * s, s, look.province_gb2312, ink);
    x += 8 * s;
    x += DrawText(plate, x, 2 * s, s, first, ink);
    // Level with the middle of the 7 text rows, which start at 2s.
    plate.Fill(x + s, 5 * s, x + 2 * s, 6 * s, ink);  // the separating dot
    x += 4 * s;
    DrawText(plate, x, 2 * s, s, rest, ink);
    return plate;
}

ScenePictures DrawScene(const PlateLook& look) {
    ScenePictures out;
    const int W = 1280, H = 720, horizon = 300;
    RgbImage& f = out.full;
    f = RgbImage(W, H);
    for (int y = 0; y < horizon; ++y)
        f.Fill(0, y, W, y + 1, Mix(0x6FA8DC, 0xDDEBF7, y, horizon));
    for (int y = horizon; y < H; ++y)
        f.Fill(0, y, W, y + 1, Mix(0x8A8A8A, 0x4A4A4A, y - horizon, H - horizon));
    for (int x = 20; x < W; x += 160) {
        f.Fill(x, 660, x + 90, 672, 0xEEEEEE);  // lane marks
    }
    f.Fill(120, 430, 132, 720, 0xEEEEEE);
    f.Fill(1148, 430, 1160, 720, 0xEEEEEE);

    // The car, seen from the front.
    const uint32_t body = kCarColours[static_cast<unsigned>(look.vehicle) %
                                      (sizeof(kCarColours) / sizeof(*kCarColours))];
    // The wheels come before the body, which then covers them down to row 619 and leaves only
    // their lower parts in sight.
    f.Disc(450, 610, 55, 0x151515);
    f.Disc(830, 610, 55, 0x151515);
    f.Fill(420, 250, 860, 330, body);  // roof and pillars
    f.Fill(380, 330, 900, 620, body);
    f.Fill(450, 265, 830, 400, 0x2B3A4A);  // windscreen
    f.Fill(470, 280, 700, 300, 0x4B5D70);  // reflection
    f.Fill(400, 440, 500, 480, 0xFFF6D5);  // lamps
    f.Fill(780, 440, 880, 480, 0xFFF6D5);
    f.Fill(520, 440, 760, 480, 0x202020);  // grille
    for (int y = 446; y < 476; y += 8)
        f.Fill(526, y, 754, y + 3, 0x3A3A3A);

    const RgbImage plate = DrawPlate(look, 4);
    // Centres the plate: a width of 208 gives px = 536.
    const int px = (W - plate.width) / 2, py = 520;
    // This copy bypasses Fill and its clipping, so the plate must fit inside the scene. At scale 4
    // that holds for tails of up to 50 characters.
    for (int y = 0; y < plate.height; ++y)
        std::memcpy(f.pixels.data() + (static_cast<size_t>(py + y) * W + px) * 3,
                    plate.pixels.data() + static_cast<size_t>(y) * plate.width * 3,
                    static_cast<size_t>(plate.width) * 3);
    out.plate_left = px;
    out.plate_top = py;
    // Right and bottom are exclusive, like the ends in Fill.
    out.plate_right = px + plate.width;
    out.plate_bottom = py + plate.height;

    // Time stamp, as cameras print it.
    f.Fill(0, 0, W, 44, 0x000000);
    DrawText(f, 16, 12, 3, look.time_text, 0xFFFFFF);
    // Right-aligned with a margin of 16: five characters of 18 pixels put the start at x = 1174.
    DrawText(f, W - 16 - 6 * 3 * 5, 12, 3, "KXSIM", 0xFFD000);

    // Drawn afresh at three times the scene plate's scale, not cropped from the scene, so its
    // edges stay sharp.
    out.clip = DrawPlate(look, 12);
    return out;
}

std::string EncodeJpeg(const RgbImage& image, int quality) {
    // EncodeRaw walks the buffer by width and height alone, and the fields are public, so the size
    // has to be checked here.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3)
        return std::string();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const bool ok = EncodeRaw(image, quality, &data, &size);
    std::string out;
    if (ok && data != nullptr)
        out.assign(reinterpret_cast<const char*>(data), size);
    // The bytes have been copied into the string by now; free does nothing on a null pointer.
    free(data);
    return out;
}

}  // namespace kxsim
