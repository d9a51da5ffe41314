#pragma once
// A drawing port over a pixel map: the state and the drawing calls of the raster core.
//
// Coordinates are the pixel map's own: pixel (0, 0) is its top-left corner. Every call
// draws only inside the map's bounds, the visible region and the clip region.
//
// The pen hangs below and to the right of its point: a pen of width w and height h at
// (x, y) covers the pixels x..x+w-1, y..y+h-1. Lines, frames and paints use the pen's
// pattern and transfer mode; erases use the back pattern in copy mode. A pattern's 1
// bits draw in the fore colour and its 0 bits in the back colour (Pattern.h).
//
// Transfer modes. Copy puts the colour. Or and Xor combine bits: on indexed maps the
// table indices themselves; on direct maps (24 and 32 bits) the complemented colour
// bits, as if white were 0 and black all ones, the order of the standard colour tables.
// So at every depth an Or of black paints black and of white changes nothing, and an
// Xor of black inverts and of white changes nothing; drawing the same Xor twice restores
// the pixels. Drawn pixels of 32-bit maps get alpha 255 in every mode.
//
// Shapes, in exact pixel terms (a rect (l, t, r, b) covers columns l..r-1, rows t..b-1):
// - frameRect: the rect minus the rect inset by the pen size (the whole rect when it is
//   no wider than twice the pen width or no higher than twice its height).
// - paintOval: the pixels whose centres lie inside the ellipse inscribed in the rect
//   (on the ellipse counts as inside); frameOval: that oval minus the oval of the rect
//   inset by the pen size.
// - paintRoundRect: the rect with each corner replaced by a quarter of the oval of
//   ovalWidth × ovalHeight (each clamped to the rect's size) put in that corner.
// - paintPolygon: the closed polygon, even-odd rule, pixels whose centres are inside
//   (a pixel centre exactly on a left edge is inside, on a right edge outside).
// - lineTo: the pen drawn at every point of the line from the pen position to the
//   target, both ends included (Bresenham, always stepped from the end with the smaller
//   x, or the smaller y for a vertical line, so both directions give the same pixels);
//   the pixels are painted once even where pen positions overlap. A pen of zero width
//   or height draws nothing; the pen position still moves.
//
// Text: drawString draws at most 255 characters (Mac Roman bytes) with the baseline
// starting at the pen position, in the fore colour, and moves the pen by the width. In
// copy text mode the text's cell (its width, from ascent above to descent below the
// baseline) is painted in the back colour first. Fonts.h holds the families.
//
// A port is used from one thread at a time.

#include "platform/raster/Color.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Geometry.h"
#include "platform/raster/Pattern.h"
#include "platform/raster/PixelMap.h"
#include "platform/raster/Region.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace lumetra::raster {

enum class PenMode : uint8_t { PatCopy, PatOr, PatXor };

enum class TextMode : uint8_t {
    Or,   // transparent: only the glyphs are drawn
    Copy, // opaque: the text's cell is painted in the back colour first
};

// Everything a port draws with, so that callers can save and restore it as a whole.
struct PortState {
    Rgb foreColor = kBlack;
    Rgb backColor = kWhite;
    PenMode penMode = PenMode::PatCopy;
    int16_t penWidth = 1;
    int16_t penHeight = 1;
    Pattern penPattern = Pattern::black();
    Pattern backPattern = Pattern::white();
    Point penPosition{};
    FontSpec font{};
    TextMode textMode = TextMode::Or;
};

class Port {
public:
    // A port on the whole map: clip open, visible region the map's bounds. The map must
    // outlive the port and stay where it is (the port keeps its address).
    explicit Port(PixelMap& map);

    PixelMap& pixelMap() { return *map_; }
    const PixelMap& pixelMap() const { return *map_; }
    Rect bounds() const { return map_->bounds(); }

    // --- colours
    void setForeColor(Rgb c) { state_.foreColor = c; }
    void setBackColor(Rgb c) { state_.backColor = c; }
    Rgb foreColor() const { return state_.foreColor; }
    Rgb backColor() const { return state_.backColor; }
    // The table that palette indices name (the window's palette); the standard 8-bit
    // table when none is set.
    void setColorTable(std::shared_ptr<const ColorTable> table) { palette_ = std::move(table); }
    const ColorTable& colorTable() const;
    // Fore or back colour from an entry of the colour table.
    void setForeIndex(int index) { state_.foreColor = colorTable().color(index); }
    void setBackIndex(int index) { state_.backColor = colorTable().color(index); }

    // --- pen
    void setPenMode(PenMode m) { state_.penMode = m; }
    PenMode penMode() const { return state_.penMode; }
    void setPenSize(int width, int height);
    int penWidth() const { return state_.penWidth; }
    int penHeight() const { return state_.penHeight; }
    void setPenPattern(const Pattern& p) { state_.penPattern = p; }
    const Pattern& penPattern() const { return state_.penPattern; }
    void setBackPattern(const Pattern& p) { state_.backPattern = p; }
    const Pattern& backPattern() const { return state_.backPattern; }
    // Pen size 1 × 1, copy mode, black pattern.
    void penNormal();
    void moveTo(int h, int v) { state_.penPosition = pt(h, v); }
    void move(int dh, int dv) { moveTo(state_.penPosition.h + dh, state_.penPosition.v + dv); }
    Point penPosition() const { return state_.penPosition; }

    // --- text settings
    void setTextFont(int16_t family) { state_.font.family = family; }
    void setTextFace(uint8_t face) { state_.font.face = face; }
    void setTextSize(int16_t size) { state_.font.size = size; }
    void setTextMode(TextMode m) { state_.textMode = m; }
    const FontSpec& font() const { return state_.font; }
    TextMode textMode() const { return state_.textMode; }

    // --- whole state
    const PortState& state() const { return state_; }
    void setState(const PortState& s) { state_ = s; }

    // --- regions
    void setClip(const Rect& r) { setClip(Region(r)); }
    void setClip(const Region& r);
    // The clip as set; a new port's clip is the whole 16-bit plane.
    const Region& clip() const { return clip_; }
    // The part of the map that shows (set by the window system).
    void setVisibleRegion(const Region& r);
    const Region& visibleRegion() const { return visible_; }
    // Where drawing goes: bounds ∩ visible region ∩ clip.
    const Region& drawableRegion() const;
    // The area the window system has to flush; callers add what they drew.
    void addDirty(const Rect& r) { dirty_.unite(r); }
    void addDirty(const Region& r) { dirty_.unite(r); }
    const Region& dirtyRegion() const { return dirty_; }
    Region takeDirty();

    // --- shapes
    void lineTo(int h, int v);
    void line(int dh, int dv) { lineTo(state_.penPosition.h + dh, state_.penPosition.v + dv); }
    // Segments as h1, v1, h2, v2: the pixels of moveTo and lineTo for each in turn, the pen
    // left at the last end. Straight ones are painted together, row by row, except in Xor
    // mode, where overlaps must toggle twice.
    void drawSegments(std::span<const int> points);
    void frameRect(const Rect& r);
    void paintRect(const Rect& r);
    void eraseRect(const Rect& r);
    void fillRect(const Rect& r, const Pattern& p);
    void paintRoundRect(const Rect& r, int ovalWidth, int ovalHeight);
    void frameOval(const Rect& r);
    void paintOval(const Rect& r);
    // The oval filled with the tiles of a pixel pattern in copy mode; nothing without a
    // tile.
    void fillCOval(const Rect& r, const PixelPattern& p);
    void paintPolygon(std::span<const Point> points);
    // An 8-bit coverage mask (0 none, 255 full) of `width` × `height` bytes, rows `stride`
    // apart, with its top-left pixel at (left, top): the fore colour blended over each pixel
    // by its coverage in copy and or modes; in xor mode the pixels at least half covered are
    // inverted. Clip and visible region hold as for every paint.
    void paintCoverage(int left, int top, int width, int height, const uint8_t* coverage, int stride);
    // One pixel in the colour, copy mode, inside the drawable region only.
    void setCPixel(int h, int v, Rgb c);
    Rgb getCPixel(int h, int v) const { return map_->color(h, v); }

    // --- text
    void drawString(std::string_view macRoman);
    // The width in pixels of at most 255 characters in the current font, saturated to
    // the signed 16-bit range.
    int16_t stringWidth(std::string_view macRoman) const;
    FontInfo fontInfo() const;

    // --- scrolling
    // Moves the pixels of the part of `r` that can be drawn by (dh, dv), then erases
    // and answers the vacated area: the drawable part of `r` that received no pixels
    // from inside it (the strips the move uncovered, and what moved in from parts that
    // were hidden or clipped).
    Region scrollRect(const Rect& r, int dh, int dv);

private:
    friend class PortPainter;

    PixelMap* map_;
    PortState state_;
    std::shared_ptr<const ColorTable> palette_;
    Region clip_;
    Region visible_;
    Region dirty_;
    mutable Region drawable_;
    mutable bool drawableValid_ = false;
    std::vector<PlacedGlyph> glyphScratch_; // reused by drawString
};

} // namespace lumetra::raster
