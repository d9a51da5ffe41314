#pragma once
// A page of a PDF job drawn as vectors: paths filled and stroked, text set in the raster core's
// fonts and pictures, written as PDF operators. Coordinates are the page's pixels at the job's
// resolution, the printable area's top left at (0, 0): the grid a raster page of the same job
// has, so that what is drawn lands where its pixels would.
//
// Colours are opaque; an inverting fill turns what lies under it to its complement (black over
// white, as an xor of black does), whatever the colour. The clip is one rectangle. A path is
// built with moveTo … closePath and used by fill or stroke, which clear it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/raster/Color.h"
#include "platform/raster/Fonts.h"

struct _cairo_surface;
struct _cairo;

namespace lumetra::raster {
class PixelMap;
} // namespace lumetra::raster

namespace lumetra::print {

struct PageFormat;

class VectorPage {
public:
    // The font faces of a job, opened once and shared by its pages.
    class Fonts;
    static std::shared_ptr<Fonts> makeFonts();

    // The next page of the PDF surface, drawn in the format's pixels from its printable corner.
    VectorPage(_cairo_surface* pdf, const PageFormat& format, std::shared_ptr<Fonts> fonts);
    ~VectorPage();
    VectorPage(const VectorPage&) = delete;
    VectorPage& operator=(const VectorPage&) = delete;

    void setColor(const raster::Rgb& color);
    void setInverting(bool inverting);
    // Nothing is drawn outside it; an empty one hides everything.
    void setClip(double left, double top, double right, double bottom);

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x, double y);
    void closePath();
    void rectangle(double left, double top, double right, double bottom);
    // The ellipse inscribed in the rectangle.
    void ellipse(double left, double top, double right, double bottom);
    // The rectangle with each corner a quarter of an ellipse of the radii.
    void roundedRectangle(double left, double top, double right, double bottom, double rx, double ry);

    enum class FillRule : uint8_t { nonZero, evenOdd };
    void fill(FillRule rule);
    // The path filled with the picture repeated from the page's (0, 0).
    void fillTiled(FillRule rule, const raster::PixelMap& tile);
    // The path stroked `width` pixels wide with square ends.
    void stroke(double width);

    // Text (at most 255 Mac Roman bytes, as a raster port draws) with its baseline starting at
    // the point, its glyphs at the raster core's advances for the font.
    void text(const raster::FontSpec& font, std::string_view macRoman, double x, double baseline);

    // The source pixels (columns left..right-1, rows top..bottom-1 of the picture) scaled into
    // the destination rectangle, at the opacity (0..1); pixels of the key colour left out.
    void image(const raster::PixelMap& pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
               double toLeft, double toTop, double toRight, double toBottom, double opacity,
               std::optional<raster::Rgb> key);

    // Ends the page: false, with the reason, when the surface failed while it was drawn.
    bool finish(std::string& reason);

private:
    _cairo* cr_ = nullptr;
    std::shared_ptr<Fonts> fonts_;
    bool inverting_ = false;
    bool finished_ = false;
    void paintWithColor();
};

} // namespace lumetra::print
