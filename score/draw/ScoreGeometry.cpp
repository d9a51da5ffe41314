/*
 * Scales rectangles between score units and view pixels by the score's zoom fraction, and works
 * out the area left for the staves. Both directions share one helper, with numerator and
 * denominator swapped. updatePageGeometry stores the content size in the Score and pageSize reads
 * it back, so the update has to come first. Margins and page scale come from the shared
 * ScoreTransform state, not from the Score.
 */
#include "score/draw/ScoreGeometry.h"

#include "score/draw/ScorePrinting.h"
#include "score/draw/ScoreTransform.h"
#include "score/model/Score.h"
#include "ui/draw/UGeometry.h"

#include <cmath>

namespace lumetra {

namespace {

// The transform's rounding (rounded down), so that a rectangle meets the pixels drawn for it.
int32_t scaled(int32_t v, int16_t num, int16_t den)
{
    // The sum is narrowed to float before the floor, which decides halves: 0.5 gives 0, but 2.5
    // becomes 3.0 and gives 3.
    return int32_t(std::floor(float(double(float(v) * float(num) / float(den == 0 ? 1 : den)) + 0.4999999)));
}

void scaleRect(URect& rect, int16_t num, int16_t den)
{
    // Taken before left and top are overwritten. At 1/2, left 1 and right 4 become 0 and 1, though
    // 4 alone would scale to 2; equal widths thus stay equal wherever they lie.
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    rect.left = scaled(rect.left, num, den);
    rect.top = scaled(rect.top, num, den);
    rect.right = rect.left + scaled(width, num, den);
    rect.bottom = rect.top + scaled(height, num, den);
}

URect fromScore(const ScRect& r) { return URect(r.left, r.top, r.right, r.bottom); }
ScRect toScoreRect(const URect& r) { return ScRect{r.left, r.top, r.right, r.bottom}; }

} // namespace

void toScreen(const Score& score, URect& rect) { scaleRect(rect, score.zoomNum, score.zoomDen); }

// Not an exact inverse: at zoom 1/2, 1 goes to 0 on screen and comes back as 0.
void toScore(const Score& score, URect& rect) { scaleRect(rect, score.zoomDen, score.zoomNum); }

int16_t percentOf(const Score& score, int16_t v) { return int16_t(int32_t(v) * score.sizePercent / 100); }

int32_t pointsToHitRects(const Score& score, const UPoint* points, int32_t count, URect* out)
{
    const float quotient = float(-3 * score.zoomDen) / float(score.zoomNum == 0 ? 1 : score.zoomNum);
    // The cast cuts toward zero: zoom 1/1 gives g = 2, zoom 1/2 gives 5.
    const int32_t g = -int32_t(float(0.4999999 + double(quotient)));
    for (int32_t i = 0; i < count; ++i)
        out[i] = URect(points[i].x - g, points[i].y - g, points[i].x + g, points[i].y + g);
    return count;
}

void pageMargins(const Score& score, int32_t& left, int32_t& right)
{
    const int32_t unit = ScoreTransform::state().unit;
    left = kScoreLeftMarginUnits * unit;
    right = (score.pageMode() ? 2 : 8) * unit;
}

void pageSize(const Score& score, URect& rect)
{
    int32_t left = 0, right = 0;
    pageMargins(score, left, right);
    const ScRect& paper = score.paperRect;
    const ScRect& page = score.pageRect;
    // In page mode the margins cancel out: paper 0 to 600 with page 20 to 580 gives 20 + 20 + 560
    // - 1 = 599.
    rect = URect(0, 0,
                 (paper.right - page.right) + (page.left - paper.left) + score.pageContentWidth + left + right - 1,
                 (paper.bottom - page.bottom) + (page.top - paper.top) + score.pageContentHeight - 1);
}

void loadPageRects(Score& score)
{
    URect printable, paper;
    getPageRects(printable, paper, ScoreTransform::state().pageScale);
    score.paperRect = toScoreRect(paper);
    // With page equal to paper, pageSize adds no border.
    score.pageRect = score.pageMode() ? toScoreRect(printable) : score.paperRect;
}

void updatePageGeometry(Score& score)
{
    int32_t left = 0, right = 0;
    pageMargins(score, left, right);
    score.pageLeftMargin = left;
    if (score.pageMode()) {
        loadPageRects(score);
        score.pageContentWidth = int16_t(score.pageRect.right - score.pageRect.left - left - right);
        score.pageContentHeight = int16_t(score.pageRect.bottom - score.pageRect.top);
        return;
    }
    // A copy, so the stored visibleRect stays in view pixels.
    URect visible = fromScore(score.visibleRect);
    toScore(score, visible);
    score.pageContentWidth = int16_t(visible.right - visible.left - left - right);
    score.pageContentHeight = int16_t(visible.bottom - visible.top);
}

} // namespace lumetra
