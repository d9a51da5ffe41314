#pragma once
// The build-time artwork of the effect editors. Each bundle has a drawing source that defines
// drawArtwork(ArtworkSet&); the artwork tool runs it and writes every bitmap as
// Contents/Resources/bmp<id>.png of the bundle. Pure white (255, 255, 255) is the colour the
// editors draw transparently, so the pieces that sit on the background (knob corners, handle
// corners) use it where the background must show through.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/raster/PixelMap.h"
#include "platform/raster/Port.h"

namespace zovart {

using lumetra::raster::Rgb;

constexpr Rgb rgb(uint8_t r, uint8_t g, uint8_t b) { return Rgb::from8(r, g, b); }
inline constexpr Rgb kClear = rgb(255, 255, 255);   // shows the background where drawn transparently

enum class Align { Left, Centre, Right };

// A 32-bit picture with a drawing port. Rectangles are left, top, right, bottom; right and
// bottom are outside (a rectangle covers right - left columns).
class Canvas {
public:
    Canvas(int width, int height, Rgb fill = kClear);
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&&) = delete;
    Canvas(const Canvas&) = delete;

    int width() const { return map_.width(); }
    int height() const { return map_.height(); }
    const lumetra::raster::PixelMap& map() const { return map_; }
    lumetra::raster::Port& port() { return port_; }

    void fill(int l, int t, int r, int b, Rgb c);
    void frame(int l, int t, int r, int b, Rgb c);
    // Light top-left and dark bottom-right edges one pixel wide (raised when light is lighter).
    void bevel(int l, int t, int r, int b, Rgb light, Rgb dark);
    // Rows from the top colour to the bottom colour.
    void gradient(int l, int t, int r, int b, Rgb top, Rgb bottom);
    void line(int x0, int y0, int x1, int y1, Rgb c, int pen = 1);
    void oval(int l, int t, int r, int b, Rgb c);
    void pixel(int x, int y, Rgb c) { map_.setColor(x, y, c); }
    // Text in the system face (size in pixels), its baseline at y; x is the left end, the
    // middle or the right end by the alignment.
    void text(std::string_view s, int x, int y, Rgb c, int size, bool bold = false, Align align = Align::Left);
    // Another canvas copied in with its top-left corner at (x, y); kClear pixels are skipped
    // when transparent.
    void paste(const Canvas& source, int x, int y, bool transparent = false);
    // Noise of +-amount in each channel, the same for a given seed: brushed panels.
    void grain(int l, int t, int r, int b, int amount, uint32_t seed);

private:
    lumetra::raster::PixelMap map_;
    lumetra::raster::Port port_;
};

// Pieces the editors share.
struct KnobLook {
    Rgb body = rgb(60, 60, 64);
    Rgb rim = rgb(20, 20, 22);
    Rgb cap = rgb(92, 92, 98);
    Rgb pointer = rgb(250, 250, 250);
    Rgb lit = rgb(255, 170, 40);     // scale dots up to the value
    Rgb unlit = rgb(70, 60, 50);
};
// A film strip of `frames` square pictures of `size` pixels, one under the other, the pointer
// turning from -135 to +135 degrees (0 up) over the frames; corners are kClear.
Canvas knobStrip(int size, int frames, const KnobLook& look);
// Two states of a switch stacked: off above, on below; each w x h.
Canvas switchStrip(int w, int h, Rgb face, Rgb off, Rgb on);
// A fader cap w x h with grip lines.
Canvas sliderHandle(int w, int h, Rgb face, Rgb grip);
// A sunken field background w x h.
Canvas fieldBackground(int w, int h, Rgb fill, Rgb light, Rgb dark);
// A slot a slider runs in, drawn into a background.
void sliderSlot(Canvas& on, int centreX, int top, int bottom, Rgb dark, Rgb light);

// The bitmaps of one bundle by resource number.
class ArtworkSet {
public:
    void add(int id, Canvas&& canvas) { items_.emplace_back(id, std::move(canvas)); }
    // Writes bmp<id>.png (five digits) into the folder; false with a message on failure.
    bool write(const std::string& folder, std::string* error) const;
    const std::vector<std::pair<int, Canvas>>& items() const { return items_; }

private:
    std::vector<std::pair<int, Canvas>> items_;
};

}  // namespace zovart

// Defined by each bundle's drawing source.
void drawArtwork(zovart::ArtworkSet& set);
