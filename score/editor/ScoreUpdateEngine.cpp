/*
 * Turns a mask of staves and ticks into an ordered pass over the score model: widen to whole bars,
 * rebuild, space, place, redraw. Callers grow a mask with extendForEvent and run it through
 * updateEvents, updateLayout or updateRange, which choose the flags for update. Requests can also
 * be gathered in pending_ by addPending and run together by flushPending. When a range is too long
 * or cannot be rebuilt in place, updateAll works over the displayed range instead.
 */
#include "score/editor/ScoreUpdateEngine.h"

#include <algorithm>

namespace lumetra {

namespace {

// One open end is enough to make the range unusable.
bool unset(const ScMask& mask) { return mask.from == kScoreNoTime || mask.to == kScoreEmptyEnd; }

} // namespace

bool ScoreUpdateEngine::coversAllStaves(const ScMask& mask) const
{
    uint32_t all[4] = {0, 0, 0, 0};
    model_.allStaves(all);
    return std::equal(std::begin(all), std::end(all), std::begin(mask.staffMask));
}

void ScoreUpdateEngine::invalidateRect(const ScRect& rect)
{
    // Callers may pass a union that found nothing; it is neither drawn nor counted.
    if (rect.left == ScRect::kEmpty)
        return;
    model_.invalidate(rect);
    ++stats_.rectangles;
}

ScRect ScoreUpdateEngine::lineArea(int32_t fromTick, int32_t toTick) const
{
    ScRect area = ScRect::empty();
    const int32_t first = model_.lineOf(fromTick);
    if (first < 0)
        return area;
    // The end is exclusive: with lines starting at 0, 3840 and 7680, the range 1920 to 7680 takes
    // the first two.
    for (int32_t line = first; line < model_.lineCount() && model_.lineStart(line) < toTick; ++line)
        area = uniteRects(area, model_.lineRect(line));
    return area;
}

bool ScoreUpdateEngine::updateEvents(ScMask mask, bool invalidate, bool relayout)
{
    // The caller's flags are replaced. 0x49 holds kResetMarkers and kEditUpdate; invalidate makes
    // it 0x59, and relayout on top 0x225b, which includes kLayoutOnly and kWholeLines.
    mask.flags = uint16_t(0x49 | (invalidate ? kInvalidate : 0) | (relayout ? 0x2202 : 0));
    const bool ran = update(mask);
    // update works on this copy by reference, so the announcement carries the widened range. It is
    // made even when nothing ran.
    model_.announceUpdateDone(mask);
    return ran;
}

bool ScoreUpdateEngine::updateLayout(ScMask mask, bool invalidate)
{
    // 0x449 includes kKeepPending, so a waiting full rebuild is left waiting by this pass.
    mask.flags = uint16_t(0x449 | (invalidate ? kInvalidate : 0));
    return update(mask);
}

void ScoreUpdateEngine::updateAll(const ScMask* mask, bool redraw, bool keepPending, bool staffFlag)
{
    // A null mask means the whole score, a mask without staves means no work.
    if (mask && !mask->anyStaff())
        return;
    ScMask pass;
    if (mask)
        pass = *mask;
    uint16_t flags = uint16_t(0x4e | (keepPending ? kKeepPending : 0) | (staffFlag ? kStaffFlag : 0));
    const bool whole = !mask || coversAllStaves(*mask);
    if (whole) {
        // A mask of every staff is no mask: the lines are counted again.
        pass.setAllStaves();
        model_.recountLines();
        // Turns 0x4e into 0x0e before any optional flags.
        flags &= uint16_t(~kEditUpdate);
    }
    pass.flags = flags;
    pass.rebuild = 1;
    // The ticks of a given mask are dropped; its staves are what counts here.
    pass.from = model_.displayedStart();
    pass.to = model_.displayedEnd();
    ++stats_.passes;
    ++stats_.full;
    model_.resetLayoutMarkers();
    model_.splitVoices(pass);
    model_.rebuildAll(whole ? nullptr : &pass, flags);
    if (redraw) {
        model_.invalidateAll();
        ++stats_.rectangles;
    }
}

bool ScoreUpdateEngine::update(ScMask& mask)
{
    // 1. Nothing to do.
    if (unset(mask) || !mask.anyStaff() || mask.from >= model_.displayedEnd())
        return false;
    ++stats_.passes;
    // 2. A full rebuild waiting turns the pass into one of every staff.
    if (!(mask.flags & kKeepPending) && model_.rebuildPending()) {
        mask.setAllStaves();
        model_.resetLayoutMarkers();
        model_.splitVoices(mask);
        model_.clearRebuildPending();
        model_.layOutLinesFrom(model_.displayedStart());
        model_.recountLines();
        // Read after layOutLinesFrom, which can move the displayed end.
        mask.from = model_.displayedStart();
        mask.to = model_.displayedEnd();
        mask.rebuild = 1;
        // 0x0e includes kLayoutOnly, so the steps below skip spaceRange and respace the whole
        // displayed range.
        mask.flags |= 0x0e;
        if (mask.flags & kInvalidate) {
            model_.invalidateAll();
            ++stats_.rectangles;
        }
    }
    // 3. Whole bars, inside the displayed range.
    mask.from = std::max(model_.barStart(mask.from), model_.displayedStart());
    // The end is exclusive, so its bar is looked up one tick earlier. With bars of 1920 ticks, an
    // end of 1920 stays 1920, where barEnd(1920) would pull in the next bar up to 3840.
    mask.to = std::min(model_.barEnd(mask.to - 1), model_.displayedEnd());
    // Catches a range that lies before the displayed start: 0 to 1920 with a display from 3840
    // becomes 3840 to 1920.
    if (mask.from >= mask.to)
        return false;
    // 4. The first line of the pass.
    const int32_t firstLine = (mask.flags & kLayoutOnly) ? 0 : std::max<int32_t>(model_.lineOf(mask.from), 0);
    const bool inFirstLine = model_.lineCount() > 0 && mask.to <= model_.lineEnd(firstLine);
    const bool coversFirstLine = model_.lineCount() > 0 && mask.from <= model_.lineStart(firstLine) &&
                                 mask.to >= model_.lineEnd(firstLine);
    // 5. The area before the change.
    ScRect before = ScRect::empty();
    // Measured before the rebuild and the spacing, while the elements are still in their old
    // places; afterwards the area to wipe could no longer be found.
    if (mask.flags & kInvalidate)
        before = (!mask.rebuild && inFirstLine) ? model_.elementArea(mask) : lineArea(mask.from, mask.to);
    // 6. The staves outside the request hear the range.
    ScMask outside = mask;
    for (size_t w = 0; w < 4; ++w) {
        uint32_t all[4] = {0, 0, 0, 0};
        model_.allStaves(all);
        // With staves 0xf and a mask of 0x2, a rebuild tells 0xd, as the masked staff is built
        // anew below; without a rebuild all of 0xf are told.
        outside.staffMask[w] = mask.rebuild ? all[w] & ~mask.staffMask[w] : all[w];
    }
    model_.tellStaves(outside);
    // 7. The masked staves built again.
    if (mask.rebuild) {
        if (!model_.rebuildStaves(mask)) {
            // The model cannot build the range in place: the score is built whole, once.
            --stats_.passes;
            // updateAll counts a pass of its own, hence the step back above. It also redraws
            // everything, so the remaining steps are skipped.
            updateAll(coversAllStaves(mask) ? nullptr : &mask, true, false, (mask.flags & kStaffFlag) != 0);
            model_.holdUpdates(true);
            if (!model_.printing())
                model_.selectionChanged();
            model_.holdUpdates(false);
            return true;
        }
        if (!(mask.flags & kLayoutOnly) || (mask.flags & kWholeLines))
            model_.splitVoices(mask);
        model_.relinkElements();
    }
    ++stats_.inPlace;
    // 8.
    model_.updateLayoutMarkers(mask);
    // 9. Spacing, with the class steps around it.
    if (!(mask.flags & kLayoutOnly))
        model_.spaceRange(mask, firstLine, (mask.flags & kClassSteps) != 0);
    // 10.
    bool linesChanged = false;
    // The spacing was skipped, so the displayed range must be respaced. In page mode a pass that
    // did space keeps false and is placed within its range.
    if (mask.flags & kLayoutOnly)
        linesChanged = true;
    else if (!model_.pageMode())
        linesChanged = model_.linesChanged();
    // 11.
    if (!linesChanged) {
        model_.replaceRange(mask, (mask.flags & kExtraPlace) != 0);
    } else {
        if (mask.flags & kResetMarkers)
            model_.resetLayoutMarkers();
        model_.respaceDisplayed();
    }
    // 12. The area after, united with the one before.
    if (mask.flags & kInvalidate) {
        // Whole lines are redrawn when staves were rebuilt on unmoved lines, when a flag asks for
        // it, or when the range covers its first line.
        const bool wholeLines = (!linesChanged && mask.rebuild) || (mask.flags & (kWholeLines | kClassSteps)) ||
                                coversFirstLine;
        if (wholeLines) {
            invalidateRect(uniteRects(before, lineArea(mask.from, mask.to)));
        } else if (!linesChanged && !mask.rebuild && !(mask.flags & kClassSteps)) {
            invalidateRect(uniteRects(before, model_.elementArea(mask)));
        } else {
            // Line breaks have moved, so elements may stand on other lines and the range's own
            // area no longer bounds the change.
            model_.invalidateAll();
            ++stats_.rectangles;
        }
    }
    // 13. The selection described with the window's updates held, so that the pass draws once.
    if (!model_.printing()) {
        model_.holdUpdates(true);
        model_.selectionChanged();
        model_.holdUpdates(false);
    }
    return true;
}

void ScoreUpdateEngine::updateRange(ScMask mask, bool relayout)
{
    // 1. Long ranges are cheaper whole.
    if (int64_t(mask.to) - int64_t(mask.from) > kInPlaceLimit) {
        // The length is taken in 64 bits so that extreme ends cannot overflow. Exactly 19200 ticks
        // still go in place, 19201 do not.
        updateAll(&mask, true, false, false);
        return;
    }
    // 2.
    mask.flags = uint16_t(0x59 | (relayout ? 0x2200 : 0));
    // The result is not used: the line check below runs even when the pass had nothing to do.
    update(mask);
    // 3-4. Stale breaks (scroll mode) or page mode: the lines again.
    if (model_.pageMode() || model_.breaksStale()) {
        // Kept to tell whether laying out the lines moved the displayed end. If it did, the view
        // is fitted again; if not, scroll mode still needs its lines placed.
        const int32_t end = model_.displayedEnd();
        model_.layOutLinesFrom(model_.displayedStart());
        if (model_.displayedEnd() != end) {
            model_.fitToView();
            model_.invalidateAll();
            ++stats_.rectangles;
        } else if (!model_.pageMode()) {
            model_.relayoutDisplayed();
            model_.invalidateAll();
            ++stats_.rectangles;
        }
        model_.recountLines();
    }
    // 5.
    model_.redrawNow();
    model_.announceUpdateDone(mask);
}

void ScoreUpdateEngine::addPending(const ScMask& mask, int16_t kind)
{
    // The smallest kind wins, and 0 means none yet: 7 followed by 5 leaves 5, and a later 9 does
    // not change that.
    ScPendingUpdate& p = pending_;
    if (p.kind == 0 || kind < p.kind)
        p.kind = kind;
    switch (kind) {
    case 5:
        // Staves add up even when the request has no range; a range is clipped to the score's
        // ticks.
        for (size_t w = 0; w < 4; ++w)
            p.mask.staffMask[w] |= mask.staffMask[w];
        if (!unset(mask)) {
            p.mask.from = std::max(std::min(p.mask.from, mask.from), model_.firstTick());
            p.mask.to = std::min(std::max(p.mask.to, mask.to), model_.lastTick());
        }
        if (p.mask.rebuild == 0)
            p.mask.rebuild = mask.rebuild;
        break;
    case 6:
        // The displayed range replaces what was gathered so far instead of being united with it.
        p.mask.from = model_.displayedStart();
        p.mask.to = model_.displayedEnd();
        for (size_t w = 0; w < 4; ++w)
            p.mask.staffMask[w] |= mask.staffMask[w];
        break;
    case 7:
        // Widens the range alone, without adding the request's staves here or clipping to the
        // score.
        if (!unset(mask)) {
            p.mask.from = std::min(p.mask.from, mask.from);
            p.mask.to = std::max(p.mask.to, mask.to);
        }
        break;
    case 8:
        model_.invalidateAll();
        ++stats_.rectangles;
        break;
    case 9:
    case 12: {
        El* element = mask.element.get();
        // Kind 9 places the element before its rectangle is read, so the union holds the new
        // place.
        if (kind == 9 && element)
            model_.replaceElement(element);
        if (element) {
            p.rect = uniteRects(p.rect, model_.elementRect(element));
            if (!model_.printing() && model_.filtersOn())
                if (El* shown = model_.visibleAtSameTick(element))
                    p.rect = uniteRects(p.rect, model_.elementRect(shown));
        }
        break;
    }
    default: break;
    }
    // Every other staff that shows the same events changes with them.
    if (!mask.anyStaff() || unset(mask))
        return;
    // The visitor is a plain function pointer, so its lambda cannot capture; this struct carries
    // the state through the data pointer. The model writes last through the reference it is given,
    // and the visitor reads it.
    struct Carry {
        ScPendingUpdate* pending;
        const ScMask* mask;
        int32_t last;
    } carry{&p, &mask, 0};
    model_.forEachSharedEvent(mask, carry.last, [](void* data, const ScoreUpdateModel::SharedEvent& shared) {
        auto& c = *static_cast<Carry*>(data);
        if (!c.mask->hasStaff(shared.staff))
            c.pending->mask.setStaff(shared.staff);
        if (shared.tick != c.last) {
            // The request's range is moved by the distance between the ticks: with last 0, a
            // shared tick of 3840 turns 0 to 480 into 3840 to 4320, which is united with the
            // pending range.
            const int32_t shift = shared.tick - c.last;
            c.pending->mask.from = std::min(c.pending->mask.from, c.mask->from + shift);
            c.pending->mask.to = std::max(c.pending->mask.to, c.mask->to + shift);
        }
    }, &carry);
}

bool ScoreUpdateEngine::flushPending(bool relayout)
{
    ScPendingUpdate p = pending_;
    // Emptied before the work starts, so a request added during the pass is kept for the next
    // flush.
    pending_ = ScPendingUpdate{};
    if (p.rect.left != ScRect::kEmpty)
        invalidateRect(p.rect);
    // A pending update that holds just a rectangle ends here with true, as it was already
    // invalidated above.
    if (p.kind == 0 || unset(p.mask) || !p.mask.anyStaff())
        return p.kind != 0;
    updateRange(p.mask, relayout);
    return true;
}

void ScoreUpdateEngine::extendForEvent(ScMask& mask, El* element, const ScEventChange* change,
                                       const ScEventRef& event)
{
    extendForEvent(mask, element, change, event, event.getStartTicks(), event.getEndTicks());
}

void ScoreUpdateEngine::extendForEvent(ScMask& mask, El* element, const ScEventChange* change,
                                       const ScEventRef& event, int32_t a, int32_t e)
{
    // 1-2. A full rebuild waiting, or too deep a nesting: the displayed range.
    if (model_.rebuildPending()) {
        mask.from = model_.displayedStart();
        mask.to = model_.displayedEnd();
        return;
    }
    if (mask.nesting != 0) {
        // The old value is tested: a mask that arrives with 10 is still handled, one with 11 gets
        // the displayed range. A nesting of 0 is not counted.
        const int16_t was = mask.nesting++;
        if (was > kNestingLimit) {
            mask.from = model_.displayedStart();
            mask.to = model_.displayedEnd();
            return;
        }
    }
    // 3.
    if (!element)
        element = model_.elementOfEvent(event);
    // No element shows the event, so the range stays as it was.
    if (!element)
        return;
    // 4. The new range (A the event's start, E its end).
    int32_t from = mask.from, to = mask.to;
    if (!change || (change->isNote && change->start != a)) {
        // The later of the two starts picks the bar. With bars of 1920, an unchanged-start event
        // from 1800 to 2280 crosses the bar end and widens the range to 1320 and 2760.
        const int32_t at = change ? std::max(a, change->start) : a;
        const int32_t barFrom = model_.barStart(at), barTo = model_.barEnd(at);
        if (a < barFrom || e > barTo) {
            from = std::min(from, a - kQuarter);
            to = std::max(to, e + kQuarter);
        } else {
            from = std::min(from, a);
            to = std::max(to, e);
        }
    } else if (change->isNote) {
        from = std::min(from, change->start);
        if (const int32_t chain = model_.tieChainLength(element); chain > 0) {
            to = std::max(to, a + chain);
        } else {
            const int32_t length = e - a;
            // A length of 480 against 600 reaches to a + 960, against 1920 to a + 1920; a length
            // that is not shorter ends at e.
            to = length < change->length ? std::max(to, a + std::max(length + kQuarter, change->length))
                                         : std::max(to, e);
        }
    } else {
        from = std::min(from, change->start);
        // One tick past the start, because the end is exclusive and the event's own tick must lie
        // inside.
        to = std::max(to, a + 1);
    }
    // 5. From its bar's start, not before the displayed start.
    from = std::max(model_.barStart(from), model_.displayedStart());
    // 6. Linked partners widen the range up to the element that shows the event.
    struct Walk {
        int32_t from, to, stop;
        El* shown;
    } walk{from, to, model_.elementTickOfEvent(event), element};
    model_.walkStaff(element, from, [](void* data, const ScoreUpdateModel::WalkedElement& w) {
        auto& k = *static_cast<Walk*>(data);
        if (w.linked || w.alwaysWidens) {
            // Widening may pass the displayed start again; update clips the range once more.
            k.from = std::min(k.from, w.tick - kQuarter);
            k.to = std::max(k.to, w.partnerTick + kQuarter);
            return true;
        }
        // The walk goes on past the element that shows the event and stops at the first other
        // unlinked one at or after its tick.
        return !(w.tick >= k.stop && w.element != k.shown);
    }, &walk);
    // 7.
    mask.from = walk.from;
    // Both ends are stored before widenToAnchors, which widens the mask in place.
    mask.to = walk.to;
    model_.widenToAnchors(mask, element);
}

} // namespace lumetra
