#pragma once
// The score's picture: the staves with their lines and elements, the symbol layers and
// selections the staves mark while they draw, and the current-staff marker, for a rectangle
// of the score's view.

#include <cstdint>

namespace lumetra {

class El;
class Score;
class ScoreGraphics;
class UDrawDevice;
class UPoint;
class URect;
class Voice;

struct ScoreDrawOptions {
    // The editor leaves the marker out while the score is printed or the marker is off.
    bool currentStaffMarker = true;
};

// Draws the part of the score under `rect` (device pixels of the view) on `device`: nothing
// when it does not meet the visible rectangle; in page mode only what lies on the page.
void drawRect(Score& score, UDrawDevice* device, const URect& rect, const ScoreDrawOptions& options = {});
// The page frame (page mode, not printing), every staff with its elements, then the symbol
// layers and the selections of the staves that marked them; `rect` is in score units.
void drawStaves(ScoreGraphics& ctx, Score& score, const URect& rect);
// A selected element shows inverted: each of its selection rectangles (a note's head grown by
// a unit on every side, a staff's whole height).
void invertSelection(ScoreGraphics& ctx, El& element);
// One element in its bounds, dimmed when it is not visible; nothing for a hidden one, a
// selected one while something is dragged, or one outside the clip.
void drawElement(ScoreGraphics& ctx, El* element);
// The selected elements (not headers) alone, moved by `shift` device pixels, as a drag shows
// them: drag state 4386, so that a chord leaves out its selected notes, which draw themselves.
void drawDragCopy(Score& score, UDrawDevice* device, const UPoint& shift);
// A staff's lines in its own coordinates, interrupted where its bars say so; none for a
// further voice of a staff half or a staff without lines.
void drawStaffLines(ScoreGraphics& ctx, Voice& staff);
// Inverts a narrow band left of the current staff's lines.
void drawCurrentStaffMarker(ScoreGraphics& ctx, Score& score);
// An element that stands in no staff list (a chord of its own with its notes, the note tool's
// ghost) drawn on `device` at the score's zoom, in its staff's coordinates.
void drawLooseElement(Score& score, UDrawDevice* device, El* element);

// Lets the score model draw its elements and staff lines through this layer.
void installScoreDrawHooks();

} // namespace lumetra
