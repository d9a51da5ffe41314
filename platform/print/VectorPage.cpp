/*
 * Draws one page of a PDF job through cairo, taking page pixels and letting the context's matrix
 * turn them into points. Path calls such as moveTo and ellipse only gather an outline; fill,
 * fillTiled or stroke paints and consumes it, while text and image paint at once. The invert
 * switch makes painting a difference blend with what already lies on the page. finish emits the
 * page and reports errors, which can wait until then because cairo keeps the first one in its
 * context. Font faces sit in a cache that the job's pages share.
 */
#include "platform/print/VectorPage.h"

#include "platform/print/PrintSession.h"
#include "platform/raster/PixelMap.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace lumetra::print {

namespace {

// For a radius of 10 the control points lie about 5.52 along the tangents, which keeps the cubic
// very close to a true quarter circle.
constexpr double kCircle = 0.5522847498; // a quarter circle's cubic control distance

// Dividing by 65535 and not 65536 makes the full component exactly 1.0, so white stays pure white.
double unit(uint16_t component) { return double(component) / 65535.0; }

} // namespace

// Owns one cairo face for each distinct font file, index and bold setting, and keeps it as long as
// a page or the job holds the cache.
class VectorPage::Fonts {
public:
    ~Fonts()
    {
        // This gives up the cache's own reference. cairo counts references, so a face still used
        // by a surface lives on.
        for (auto& [key, face] : faces_)
            cairo_font_face_destroy(face);
    }

    // The file's face, opened by cairo itself so that the PDF can embed it whenever the
    // surface writes its fonts, after the raster core may have let its own copy go.
    cairo_font_face_t* face(const raster::FontSource& source)
    {
        // Synthetic bold is part of the key because it is set on the face itself. Synthetic italic
        // is left out: text() slants through the font matrix, so upright and slanted text share a
        // face.
        const auto key = std::make_tuple(source.file, source.index, source.synthBold);
        if (auto it = faces_.find(key); it != faces_.end())
            return it->second;
        // Naming the file and index makes cairo load exactly that font, with no matching by
        // family. The pattern is needed only for the creation.
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(source.file.c_str()));
        FcPatternAddInteger(pattern, FC_INDEX, source.index);
        cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
        FcPatternDestroy(pattern);
        if (source.synthBold)
            cairo_ft_font_face_set_synthesize(face, CAIRO_FT_SYNTHESIZE_BOLD);
        faces_.emplace(key, face);
        // The cache keeps ownership, so callers must not destroy the face.
        return face;
    }

private:
    std::map<std::tuple<std::string, int32_t, bool>, cairo_font_face_t*> faces_;
};

std::shared_ptr<VectorPage::Fonts> VectorPage::makeFonts() { return std::make_shared<Fonts>(); }

VectorPage::VectorPage(cairo_surface_t* pdf, const PageFormat& format, std::shared_ptr<Fonts> fonts)
    : cr_(cairo_create(pdf)), fonts_(std::move(fonts))
{
    // The page's pixels onto the sheet's points, from the printable area's corner.
    const Rect border = format.sheetBorder();
    // The offset is in points and so comes before the scale. At 144 dpi with an 18 point border,
    // pixel (0, 0) lands at 18 points and pixel 100 at 18 + 100 * 0.5 = 68.
    cairo_translate(cr_, border.left, border.top);
    cairo_scale(cr_, 72.0 / format.resolution.horizontal, 72.0 / format.resolution.vertical);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    // Outlines as drawn, without the hints a screen's pixels need.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    // The paper, painted: an invert is a blend with what lies under it, and a page's own
    // backdrop is transparent, not white.
    const Rect paper = format.adjustedPaperRect();
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_rectangle(cr_, paper.left, paper.top, paper.width(), paper.height());
    cairo_fill(cr_);
    // Back to black, so drawing before the first setColor does not come out white on white.
    cairo_set_source_rgb(cr_, 0, 0, 0);
}

VectorPage::~VectorPage()
{
    // A page dropped without finish is still emitted and its context released; with no caller to
    // tell, the reason is thrown away.
    if (!finished_) {
        std::string ignored;
        finish(ignored);
    }
}

bool VectorPage::finish(std::string& reason)
{
    // Set before anything can fail, so the destructor does not emit the page a second time.
    finished_ = true;
    if (!cr_)
        return false;
    // The status is read after this call, so it covers the drawing and the emitting alike, and
    // before the context that holds it is destroyed.
    cairo_show_page(cr_);
    const cairo_status_t status = cairo_status(cr_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
        reason = cairo_status_to_string(status);
        return false;
    }
    return true;
}

void VectorPage::setColor(const raster::Rgb& color)
{
    // The colour stays the context's source until the next call. Inverted painting, tiles and
    // images change the source only inside a save and restore, which brings it back.
    cairo_set_source_rgb(cr_, unit(color.red), unit(color.green), unit(color.blue));
}

// Takes effect with the next painting call; an outline gathered before the switch is painted in
// the new mode.
void VectorPage::setInverting(bool inverting) { inverting_ = inverting; }

void VectorPage::setClip(double left, double top, double right, double bottom)
{
    // Drops any outline still being gathered, which would otherwise become part of the clip.
    cairo_new_path(cr_);
    // cairo can only narrow a clip by intersection, so it is reset first and each call replaces
    // the previous clip. A reversed rectangle is cut to zero size, and nothing shows until the
    // next setClip.
    cairo_reset_clip(cr_);
    cairo_rectangle(cr_, left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
    cairo_clip(cr_);
}

void VectorPage::moveTo(double x, double y) { cairo_move_to(cr_, x, y); }
void VectorPage::lineTo(double x, double y) { cairo_line_to(cr_, x, y); }
void VectorPage::curveTo(double x1, double y1, double x2, double y2, double x, double y)
{
    cairo_curve_to(cr_, x1, y1, x2, y2, x, y);
}
void VectorPage::closePath() { cairo_close_path(cr_); }

void VectorPage::rectangle(double left, double top, double right, double bottom)
{
    cairo_rectangle(cr_, left, top, right - left, bottom - top);
}

void VectorPage::ellipse(double left, double top, double right, double bottom)
{
    // Four cubics rather than a scaled arc: a flat ellipse scales nothing to zero.
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    // A width or height of zero just gives a flat outline. Scaling a unit circle to zero would
    // make the matrix singular and put the context into an error.
    const double rx = (right - left) / 2, ry = (bottom - top) / 2;
    const double kx = kCircle * rx, ky = kCircle * ry;
    // Starts a separate figure, so no line joins it to what was gathered before.
    cairo_new_sub_path(cr_);
    cairo_move_to(cr_, cx + rx, cy);
    cairo_curve_to(cr_, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cairo_curve_to(cr_, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    cairo_curve_to(cr_, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    cairo_curve_to(cr_, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    cairo_close_path(cr_);
}

void VectorPage::roundedRectangle(double left, double top, double right, double bottom, double rx, double ry)
{
    // The radii are held to half the sides: in a box 20 wide, a radius of 15 becomes 10 and the
    // straight top and bottom edges shrink to nothing. Without the limit the corners would
    // overlap.
    rx = std::clamp(rx, 0.0, (right - left) / 2);
    ry = std::clamp(ry, 0.0, (bottom - top) / 2);
    const double kx = kCircle * rx, ky = kCircle * ry;
    cairo_new_sub_path(cr_);
    cairo_move_to(cr_, left + rx, top);
    cairo_line_to(cr_, right - rx, top);
    // From here the outline runs clockwise on the page, one cubic for each corner and straight
    // edges between them, back to the starting point.
    cairo_curve_to(cr_, right - rx + kx, top, right, top + ry - ky, right, top + ry);
    cairo_line_to(cr_, right, bottom - ry);
    cairo_curve_to(cr_, right, bottom - ry + ky, right - rx + kx, bottom, right - rx, bottom);
    cairo_line_to(cr_, left + rx, bottom);
    cairo_curve_to(cr_, left + rx - kx, bottom, left, bottom - ry + ky, left, bottom - ry);
    cairo_line_to(cr_, left, top + ry);
    cairo_curve_to(cr_, left, top + ry - ky, left + rx - kx, top, left + rx, top);
    cairo_close_path(cr_);
}

// When inverting, this leaves a cairo_save open, and the caller must restore after painting under
// the same condition. The gathered path is not part of cairo's saved state, so it survives both
// calls.
void VectorPage::paintWithColor()
{
    // An invert is the difference from white: black over white, white over black.
    if (inverting_) {
        cairo_save(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr_, 1, 1, 1);
    }
}

void VectorPage::fill(FillRule rule)
{
    // Set ahead of paintWithColor, so it stays in force after the restore; each fill sets its own
    // rule anyway.
    cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    paintWithColor();
    cairo_fill(cr_);
    if (inverting_)
        cairo_restore(cr_);
}

namespace {

// The pixels as a cairo picture: the key colour transparent, complemented for an invert (a
// difference with the complement inverts under black and keeps under white, as an xor does).
cairo_surface_t* pictureOf(const raster::PixelMap& pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           std::optional<raster::Rgb> key, bool complement)
{
    const int w = right - left, h = bottom - top;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // The failed surface is returned as it is, so the caller can read its status, and the caller
    // destroys the surface in either case.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
        return image;
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(data + int64_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            const raster::Rgb c = pixels.color(left + x, top + y);
            if (key && c.samePixelColor(*key)) {
                // ARGB32 holds premultiplied colour, so a fully transparent pixel must have zero
                // colour too.
                out[x] = 0;
                continue;
            }
            uint32_t rgb = c.packed();
            // On a page value of 0xC0, a black pixel complements to 0xFF and the difference is
            // 0x3F, the inverse; a white pixel complements to 0 and leaves 0xC0 as it was.
            if (complement)
                rgb ^= 0xFFFFFF;
            // Alpha is full here, so the premultiplied colour equals the plain one.
            out[x] = 0xFF000000u | rgb;
        }
    }
    cairo_surface_mark_dirty(image);
    return image;
}

} // namespace

void VectorPage::fillTiled(FillRule rule, const raster::PixelMap& tile)
{
    if (tile.width() <= 0 || tile.height() <= 0) {
        // With no tile there is nothing to paint, but the outline is still consumed, as a fill
        // would do. Otherwise it would be added to the next shape.
        cairo_new_path(cr_);
        return;
    }
    cairo_surface_t* picture = pictureOf(tile, 0, 0, tile.width(), tile.height(), std::nullopt, false);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
    // The pattern is anchored at the page's origin and not at the shape, so neighbouring shapes
    // with the same tile join without a seam. One tile pixel covers one page pixel.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_save(cr_);
    cairo_set_source(cr_, pattern);
    cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
    cairo_restore(cr_);
    // The pattern keeps its own reference to the picture, so each of the two is released here
    // once.
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(picture);
}

void VectorPage::stroke(double width)
{
    // Square caps reach half the line width past each end: a line from 10 to 20 with width 2
    // covers 9 to 21.
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_width(cr_, width);
    paintWithColor();
    cairo_stroke(cr_);
    if (inverting_)
        cairo_restore(cr_);
}

void VectorPage::text(const raster::FontSpec& font, std::string_view macRoman, double x, double baseline)
{
    std::vector<raster::PlacedGlyph> placed;
    raster::FontInfo info;
    // Positions come from the raster layout, so text set as vectors advances just as it does in a
    // pixel page.
    raster::layoutText(font, macRoman, placed, &info);
    const raster::FontSource source = raster::fontSource(font);
    if (source.file.empty()) {
        // The test font's glyphs are boxes.
        for (const raster::PlacedGlyph& p : placed) {
            const raster::Glyph& g = *p.glyph;
            // A glyph's top counts upwards from the baseline while page coordinates run down. With
            // the baseline at 100, a top of 9 and a height of 11, the box runs from 91 to 102.
            if (g.width > 0 && g.height > 0)
                rectangle(x + p.x + g.left, baseline - g.top, x + p.x + g.left + g.width, baseline - g.top + g.height);
        }
        fill(FillRule::nonZero);
        return;
    }
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(placed.size());
    for (const raster::PlacedGlyph& p : placed)
        if (p.glyph->index != 0)
            glyphs.push_back(cairo_glyph_t{p.glyph->index, x + p.x, baseline});
    if (glyphs.empty())
        return;
    // The size is in page pixels, as the context's scale applies to it as well. Zero or a negative
    // size falls back to 12.
    const double size = font.size > 0 ? std::min<double>(font.size, raster::kMaxFontSize) : 12.0;
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, size, size);
    // Heights above the baseline are negative in cairo, so a negative xy moves the top of a glyph
    // to the right and leaves the baseline in place.
    if (source.synthItalic)
        matrix.xy = -raster::kSyntheticSlant * size;
    cairo_set_font_face(cr_, fonts_->face(source));
    cairo_set_font_matrix(cr_, &matrix);
    paintWithColor();
    cairo_show_glyphs(cr_, glyphs.data(), int(glyphs.size()));
    if (inverting_)
        cairo_restore(cr_);
}

void VectorPage::image(const raster::PixelMap& pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       double toLeft, double toTop, double toRight, double toBottom, double opacity,
                       std::optional<raster::Rgb> key)
{
    // Each lower bound is settled before it limits its partner, so std::clamp never gets a range
    // whose low end exceeds its high end, and pictureOf reads only inside the map.
    left = std::clamp(left, 0, pixels.width());
    right = std::clamp(right, left, pixels.width());
    top = std::clamp(top, 0, pixels.height());
    bottom = std::clamp(bottom, top, pixels.height());
    // Written as a negated comparison so that a NaN opacity is turned away as well. Passing these
    // tests also means that the divisions below have non-zero divisors.
    if (right <= left || bottom <= top || toRight <= toLeft || toBottom <= toTop || !(opacity > 0))
        return;
    cairo_surface_t* picture = pictureOf(pixels, left, top, right, bottom, key, inverting_);
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
        cairo_save(cr_);
        // Painting ignores the path, so an outline left from before is dropped here and does not
        // leak into the next fill.
        cairo_new_path(cr_);
        cairo_translate(cr_, toLeft, toTop);
        // Worked out from the piece of the source that is copied: 10 source pixels onto 40 page
        // pixels give a factor of 4. The picture starts at its own (0, 0), since pictureOf has
        // already cut it out.
        cairo_scale(cr_, (toRight - toLeft) / (right - left), (toBottom - toTop) / (bottom - top));
        cairo_set_source_surface(cr_, picture, 0, 0);
        // Pixels stay pixels, as a raster copy scales them.
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        // pictureOf has complemented the pixels for this blend. Keyed pixels are transparent and
        // leave the page as it is in either mode.
        if (inverting_)
            cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
        cairo_paint_with_alpha(cr_, std::min(opacity, 1.0));
        cairo_restore(cr_);
    }
    cairo_surface_destroy(picture);
}

} // namespace lumetra::print
