#include "ui/draw/UGlyphOutline.h"

#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "platform/bundle/FLibraryFunctions.h"
#include "platform/raster/Port.h"
#include "ui/draw/UGeometry.h"

#include <cairo/cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>

namespace lumetra {

namespace {

// The vector library, opened when the first outline is filled rather than at every
// program's start: it brings a dozen libraries of its own (the display server's among
// them), which a command that draws no outline never needs.
#define LUMETRA_CAIRO_FUNCTIONS(X) \
    X(cairo_close_path) \
    X(cairo_create) \
    X(cairo_curve_to) \
    X(cairo_destroy) \
    X(cairo_fill) \
    X(cairo_format_stride_for_width) \
    X(cairo_image_surface_create_for_data) \
    X(cairo_line_to) \
    X(cairo_move_to) \
    X(cairo_set_fill_rule) \
    X(cairo_surface_destroy) \
    X(cairo_surface_flush)

// The library by the file name of the major version compiled against.
constexpr const char* kCairoLibrary = "libcairo.so.2";

struct Cairo {
    LUMETRA_CAIRO_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
    LUMETRA_LIBRARY_VISIT(LUMETRA_CAIRO_FUNCTIONS)
    bool usable = false;
};

// Every function, found once for the process; none usable when the library or one of them
// is missing (outlines are then not filled, and it is said once).
const Cairo& cairo()
{
    static Cairo result;
    static std::once_flag once;
    std::call_once(once, [] {
        const bool all = FLibraryFunctions({kCairoLibrary}).fill(result);
        result.usable = all;
        if (!all)
            std::fprintf(stderr, "lumetra: the vector library (%s) is not installed whole: outlines are not drawn\n",
                         kCairoLibrary);
    });
    return result;
}

} // namespace

void UGlyphOutline::moveTo(float x, float y)
{
    ops_.push_back(kMove);
    coords_.insert(coords_.end(), {x, y});
}

void UGlyphOutline::lineTo(float x, float y)
{
    ops_.push_back(kLine);
    coords_.insert(coords_.end(), {x, y});
}

void UGlyphOutline::cubicTo(float x1, float y1, float x2, float y2, float x, float y)
{
    ops_.push_back(kCubic);
    coords_.insert(coords_.end(), {x1, y1, x2, y2, x, y});
}

void UGlyphOutline::close() { ops_.push_back(kClose); }

void UGlyphOutline::flatten(UPolygon& out, const UPoint& at, float scale, int32_t steps) const
{
    auto device = [&](float x, float y) {
        return UPoint(at.x + int32_t(std::lround(x * scale)), at.y + int32_t(std::lround(y * scale)));
    };
    bool started = false;
    UPoint first, contourStart;
    float cx = 0.0f, cy = 0.0f, sx = 0.0f, sy = 0.0f;
    size_t c = 0;
    for (Op op : ops_) {
        switch (op) {
        case kMove:
            cx = sx = coords_[c];
            cy = sy = coords_[c + 1];
            c += 2;
            contourStart = device(cx, cy);
            if (!started) {
                out.moveTo(contourStart);
                first = contourStart;
                started = true;
            } else {
                out.lineTo(contourStart);
            }
            break;
        case kLine:
            cx = coords_[c];
            cy = coords_[c + 1];
            c += 2;
            out.lineTo(device(cx, cy));
            break;
        case kCubic: {
            const float* p = &coords_[c];
            c += 6;
            for (int32_t i = 1; i <= steps; ++i) {
                const float t = float(i) / float(steps), u = 1.0f - t;
                const float x = u * u * u * cx + 3 * u * u * t * p[0] + 3 * u * t * t * p[2] + t * t * t * p[4];
                const float y = u * u * u * cy + 3 * u * u * t * p[1] + 3 * u * t * t * p[3] + t * t * t * p[5];
                out.lineTo(device(x, y));
            }
            cx = p[4];
            cy = p[5];
            break;
        }
        case kClose:
            out.lineTo(contourStart);
            // Back to the first point, so that the next contour starts from where the first
            // began and the bridge is walked twice.
            if (!(contourStart == first))
                out.lineTo(first);
            cx = sx;
            cy = sy;
            break;
        }
    }
}

void UDrawDevice::fillGlyphPath(const UGlyphOutline& outline, const UPoint& at, float scale)
{
    if (outline.isEmpty())
        return;
    UPolygon polygon;
    outline.flatten(polygon, at, scale);
    fillPolygon(polygon);
}

void UPhysicalDrawDevice::fillGlyphPath(const UGlyphOutline& outline, const UPoint& at, float scale)
{
    if (outline.isEmpty() || !prepareFill())
        return;
    raster::Port* port = getPort();
    // The device box of the outline's points (a cubic stays inside its control points).
    const std::vector<float>& coords = outline.coords();
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (size_t i = 0; i + 1 < coords.size(); i += 2) {
        minX = std::min(minX, coords[i] * scale);
        maxX = std::max(maxX, coords[i] * scale);
        minY = std::min(minY, coords[i + 1] * scale);
        maxY = std::max(maxY, coords[i + 1] * scale);
    }
    const int left = at.x + int(std::floor(minX)), top = at.y + int(std::floor(minY));
    const int width = at.x + int(std::ceil(maxX)) + 1 - left, height = at.y + int(std::ceil(maxY)) + 1 - top;
    // A glyph larger than any page is not drawn rather than allocate without bound.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return;
    // The mask's bytes are kept from glyph to glyph: drawing text of symbols allocates none
    // once the largest glyph has been drawn.
    const Cairo& api = cairo();
    if (!api.usable)
        return;
    thread_local std::vector<uint8_t> maskBytes;
    const int stride = api.cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    const size_t bytes = size_t(stride) * size_t(height);
    if (maskBytes.size() < bytes)
        maskBytes.resize(bytes);
    std::fill_n(maskBytes.begin(), bytes, uint8_t(0));
    cairo_surface_t* mask = api.cairo_image_surface_create_for_data(maskBytes.data(), CAIRO_FORMAT_A8, width, height, stride);
    cairo_t* cr = api.cairo_create(mask);
    api.cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    const double ox = at.x - left, oy = at.y - top;
    size_t c = 0;
    for (UGlyphOutline::Op op : outline.ops()) {
        switch (op) {
        case UGlyphOutline::kMove:
            api.cairo_move_to(cr, ox + coords[c] * scale, oy + coords[c + 1] * scale);
            c += 2;
            break;
        case UGlyphOutline::kLine:
            api.cairo_line_to(cr, ox + coords[c] * scale, oy + coords[c + 1] * scale);
            c += 2;
            break;
        case UGlyphOutline::kCubic:
            api.cairo_curve_to(cr, ox + coords[c] * scale, oy + coords[c + 1] * scale, ox + coords[c + 2] * scale,
                           oy + coords[c + 3] * scale, ox + coords[c + 4] * scale, oy + coords[c + 5] * scale);
            c += 6;
            break;
        case UGlyphOutline::kClose: api.cairo_close_path(cr); break;
        }
    }
    api.cairo_fill(cr);
    api.cairo_destroy(cr);
    api.cairo_surface_flush(mask);
    port->paintCoverage(left, top, width, height, maskBytes.data(), stride);
    api.cairo_surface_destroy(mask);
}

} // namespace lumetra
