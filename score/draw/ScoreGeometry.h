#pragma once
// The score's own units against the pixels of its view, at the score's zoom, and the page
// geometry of page mode.

#include <cstdint>

namespace lumetra {

class Score;
class UPoint;
class URect;

// Each coordinate × zoomNum / zoomDen (or its inverse) with the shared rounding; right and
// bottom are scaled as widths from left and top.
void toScreen(const Score& score, URect& rect);
void toScore(const Score& score, URect& rect);
int16_t percentOf(const Score& score, int16_t v);
// One rectangle per point, grown on every side by three device pixels in score units.
int32_t pointsToHitRects(const Score& score, const UPoint* points, int32_t count, URect* out);
// The left and right page margins: 12 and 2 units in page mode, 12 and 8 otherwise.
void pageMargins(const Score& score, int32_t& left, int32_t& right);
void pageSize(const Score& score, URect& rect);
// The printable and the paper rectangle from the printer; outside page mode the page is the
// paper.
void loadPageRects(Score& score);
// The room for the staves: the page's inside page mode, else the visible rectangle's.
void updatePageGeometry(Score& score);

} // namespace lumetra
