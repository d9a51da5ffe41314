/*
 * Finds the drop one staff needs to clear another by turning each into rectangles and stepping the
 * lower set down until no pair overlaps. The region kept between calls links them, so one object
 * must be asked about the staves in order, from the top down.
 */
#include "score/symbols/StaffSpacingRegion.h"

#include "score/model/Score.h"
#include "score/model/Voice.h"

#include <algorithm>

namespace lumetra {

void ScRegion::add(const ScRect& rect)
{
    if (!rect.isEmpty())
        rects_.push_back(rect);
}

void ScRegion::add(const ScRegion& other) { rects_.insert(rects_.end(), other.rects_.begin(), other.rects_.end()); }

void ScRegion::offset(int32_t dx, int32_t dy)
{
    for (ScRect& r : rects_)
        r.offset(dx, dy);
}

bool ScRegion::intersects(const ScRegion& other) const
{
    for (const ScRect& a : rects_)
        for (const ScRect& b : other.rects_)
            if (a.intersects(b))
                return true;
    return false;
}

StaffSpacingRegion::StaffSpacingRegion(Score& owner, int32_t staffMargin) : owner_(owner), margin_(staffMargin) {}

int16_t StaffSpacingRegion::distance(Voice& a, Voice& b)
{
    // Once a region is kept, `a` is no longer read, so a separate chain needs a new object.
    const ScRegion regionA = previous_ ? *previous_ : buildRegion(a);
    ScRegion regionB = buildRegion(b);
    // At least 1, or overlapping regions would loop for ever. A unit of 10 at 50 percent gives
    // steps of 5.
    const int32_t step = std::max<int32_t>(1, int32_t(scoreUnit()) * owner_.sizePercent / 100);
    int32_t total = 0;
    while (regionB.intersects(regionA) && total <= kMaxDistance) {
        regionB.offset(0, step);
        total += step;
    }
    // Back to its own place, because the next pair is measured from where B stands now, not from
    // where the search left it.
    regionB.offset(0, -total);
    previous_ = std::move(regionB);
    return int16_t(std::clamp<int32_t>(total + margin_, INT16_MIN, INT16_MAX));
}

ScRegion StaffSpacingRegion::buildRegion(Voice& staff)
{
    ScRegion region;
    for (Voice* row = &staff; row; row = row->nextStaff) {
        // The rows of one staff follow each other in the chain, so the first with another track or
        // place ends it.
        if (row != &staff && (row->trackIndex != staff.trackIndex || row->x != staff.x || row->y != staff.y))
            break;
        if (row->flags & El::kHidden)
            continue;
        // The row's hit rectangle: its lines, padded.
        ScRect hit[4];
        if (row->getSelectionRects(ScRect{}, hit) < 1 || hit[0].isEmpty())
            continue;
        const ScRect own = hit[0];
        region.add(row->offsetByHeader(own));
        for (El* e = row->next; e && !e->isListEnd(); e = e->next) {
            ScRect r;
            if (e->isHidden() || !e->getBounds(r, 1) || r.isEmpty())
                continue;
            if (e->isKindOf(kElChord)) {
                r.top = std::min(r.top, own.top);
                r.bottom = std::max(r.bottom, own.bottom);
            }
            region.add(row->offsetByHeader(r));
        }
    }
    return region;
}

} // namespace lumetra
