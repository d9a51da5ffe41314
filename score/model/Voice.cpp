/*
 * Implements the staff header, which heads one line's list of elements and is itself a node in the
 * score's list of headers. The elements hang on next and prev, a ring back to the header while it
 * is newly linked and empty. Headers are chained one way through nextStaff from the score's
 * firstStaff, with systemFirst and systemLast marking the range of a system. The first half
 * deletes elements, measures the staff and converts between device and staff coordinates; the
 * second draws, answers actions and finds headers by track, voice, visibility or slot.
 */
#include "score/model/Voice.h"

#include "score/data/VoiceData.h"
#include "score/elements/Note.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/VoiceInfo.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

// A zero `den` gives 0. 5 at 1/2 is 2.5 and becomes 2, while -5 becomes -3.
int32_t scaleRounded(double value, int32_t num, int32_t den)
{
    // Score drawing rounds with this constant, so that a value halfway rounds down; rounded
    // down, not toward zero, so that a place above the top line meets the pixel it is drawn in.
    return den == 0 ? 0 : int32_t(std::floor(value * num / den + 0.4999999));
}

Voice::Voice(Score* owner) : score(owner)
{
    extentBottom = int16_t(48 * scoreUnit());
}

Voice::~Voice() = default;

bool Voice::accept(ElVisitor& visitor) { return visitor.visitVoice(this); }
bool VoiceEnd::accept(ElVisitor& visitor) { return visitor.visitVoiceEnd(this); }

uint16_t Voice::getBounds(ScRect& out, int16_t)
{
    out = bounds;
    // The box reaches at least 10 units left of the staff, as far as the header area that
    // handleAction tests.
    const int32_t left = -10 * int32_t(scoreUnit());
    if (out.left > left)
        out.left = left;
    return 1;
}

uint16_t Voice::supports(int16_t operation)
{
    switch (operation) {
    case 0: case 3: case 6: case 7: case 11: case 14: case 17: return 1;
    case 10: return 2;
    default: return 0;
    }
}

int16_t Voice::scaledUnit() const { return (dims ? dims : ScDimInfo::defaults())->scaledUnit; }

El* Voice::lastElement() const
{
    // Without a stored end the list is walked; a ring that comes back to the header, or a chain
    // that runs out, has no end element and gives null.
    if (listEnd)
        return listEnd;
    El* e = next;
    while (e && e != this && !e->isListEnd())
        e = e->next;
    return e == this ? nullptr : e;
}

void Voice::clearElements()
{
    El* e = next;
    while (e && e != this && !e->isListEnd() && e->time != kScoreNoTime) {
        // Read before the delete takes the element away. The walk stops at the list end or at the
        // first element without a time, and those stay in the list.
        El* following = e->next;
        e->unlinkAndDelete();
        e = following;
    }
}

void Voice::deleteList()
{
    El* e = next;
    while (e && e != this) {
        El* following = e->next;
        // Asked before the delete, as the element is gone afterwards. Unlike clearElements, this
        // takes the list end too and leaves null links instead of a ring.
        const bool last = e->isListEnd();
        e->unlinkAndDelete();
        if (last)
            break;
        e = following;
    }
    next = prev = nullptr;
}

int32_t Voice::staffTop(int32_t& bottom) const
{
    // A staff without lines would get a bottom above its top: it sits on the middle line.
    const int32_t k = std::max(numLines - 1, 0);
    // y 0 is the top line of a five-line staff: k 4 and h 2 give 0 to 4 line distances. Three
    // lines run from 1 to 3, and a single line sits at 2.
    const int32_t h = k / 2;
    bottom = (2 - h + k) * lineDist();
    return (2 - h) * lineDist();
}

int32_t Voice::extraStaffHeight() const
{
    constexpr int32_t kPlainLineGaps = 4, kPlainLinespace = 3;
    int32_t bottom = 0;
    const int32_t top = staffTop(bottom);
    // How far the staff exceeds four gaps of six units, 24 units in all; a lower staff counts as
    // 0.
    return std::max(0, bottom - top - kPlainLineGaps * 2 * kPlainLinespace * int32_t(scoreUnit()));
}

int32_t Voice::paddedStaffTop(int32_t& bottom) const
{
    int32_t top = staffTop(bottom);
    const int32_t u = scaledUnit();
    // Gives staves with few lines a usable height for clicks and selection: a single line has none
    // of its own and gets 12 scaled units, a staff without lines gets 36.
    const int32_t pad = numLines <= 0 ? 18 * u : numLines <= 3 ? 6 * u : 0;
    top -= pad;
    bottom += pad;
    return top;
}

int32_t Voice::deviceToStaffX(int32_t v) const
{
    // The zoom is undone first and the header's position subtracted after it; staffToDeviceX adds
    // the position before scaling. At zoom 2 with the header at x 10, staff x 5 becomes device 30,
    // and 30 comes back as 15 - 10 = 5.
    return score ? scaleRounded(v, score->zoomDen, score->zoomNum) - int32_t(x) : v - int32_t(x);
}
int32_t Voice::deviceToStaffY(int32_t v) const
{
    return score ? scaleRounded(v, score->zoomDen, score->zoomNum) - int32_t(y) : v - int32_t(y);
}
int32_t Voice::staffToDeviceX(int32_t v) const
{
    return score ? scaleRounded(v + double(x), score->zoomNum, score->zoomDen) : v + int32_t(x);
}
int32_t Voice::staffToDeviceY(int32_t v) const
{
    return score ? scaleRounded(v + double(y), score->zoomNum, score->zoomDen) : v + int32_t(y);
}

ScRect Voice::rectToStaff(const ScRect& r) const
{
    return {deviceToStaffX(r.left), deviceToStaffY(r.top), deviceToStaffX(r.right), deviceToStaffY(r.bottom)};
}

ScRect Voice::offsetByHeader(const ScRect& r) const
{
    const int32_t dx = int32_t(x), dy = int32_t(y);
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

ScRect Voice::rectToDevice(const ScRect& r) const
{
    return {staffToDeviceX(r.left), staffToDeviceY(r.top), staffToDeviceX(r.right), staffToDeviceY(r.bottom)};
}

} // namespace lumetra

namespace lumetra {

// ---- header drawing, actions and selection

void Voice::draw(const ScRect&)
{
    if (isHidden())
        return;
    // The count starts anew at each drawing, with the header itself as the first candidate.
    selectedCount = isSelected() ? 1 : 0;
    if (scoreDrawHooks().drawStaffLines)
        scoreDrawHooks().drawStaffLines(*this);
    for (El* e = next; e && e != this && !e->isListEnd(); e = e->next) {
        // Counted before the layer test below, so selected symbols whose drawing is put off are
        // included.
        if (e->isSelected() && !e->isHidden()) {
            flags |= kSelectionRedraw;
            ++selectedCount;
        }
        if (e->flags & kLayerMask) {
            // The symbol layers are drawn over the notes, later.
            flags |= kLayerRedraw;
            continue;
        }
        if (!e->isNoteOrRest() && score)
            score->drawElement(e);
    }
}

intptr_t Voice::handleAction(ScoreAction& action)
{
    if (action.code == 9) {
        // The staff settings belong to the track: later systems take them from the first.
        if (flags & kLaterSystem)
            return reinterpret_cast<intptr_t>(this);
        Voice* main = firstHeaderOfTrack(this);
        ScoreEditHelper* helper = score ? score->helper : nullptr;
        return helper && helper->runStaffSettings(main ? *main : *this, action) ? reinterpret_cast<intptr_t>(this) : 0;
    }
    if (action.code == 19) {
        // The preset menu opens a little up and left of the click. Applying the choice
        // rebuilds the staves, this header with them: nothing of it is touched afterwards.
        ScoreEditHelper* helper = score ? score->helper : nullptr;
        if (VoiceData* chosen = helper ? helper->chooseStaffPreset({action.mouse.x - 8, action.mouse.y - 8}) : nullptr) {
            applyStaffPreset(*this, *chosen);
            chosen->release();
        }
        return 0;
    }
    if (action.code != 6)
        return 0;
    // The header area: left of the staff, over its padded height.
    const int32_t unit = scoreUnit();
    int32_t bottom = 0;
    const int32_t top = paddedStaffTop(bottom);
    const ScRect area{-10 * unit, top, -unit, bottom};
    if (area.contains(action.staffPoint.x, action.staffPoint.y))
        return reinterpret_cast<intptr_t>(this);
    // -1 tells a miss of the header area from the 0 given for a code that is not handled.
    return -1;
}

int16_t Voice::getSelectionRects(const ScRect&, ScRect out[])
{
    int32_t bottom = 0;
    const int32_t top = paddedStaffTop(bottom);
    const int32_t u = scaledUnit();
    out[0] = {0, top - u, length + int32_t(scoreUnit()), bottom + u};
    return 1;
}

// ---- navigation

namespace {

Voice* firstOf(const Voice* h) { return h && h->score ? h->score->firstStaff : nullptr; }

bool visible(const Voice* h) { return h && h->isVisible(); }

// The header's position in the list, -1 when it is not in it.
int32_t indexOf(const Voice* h)
{
    int32_t i = 0;
    for (const Voice* s = firstOf(h); s; s = s->nextStaff, ++i)
        if (s == h)
            return i;
    return -1;
}

// The position counted over visible headers of the nearest visible header at or before h;
// -1 when there is none.
int32_t visibleIndexOf(const Voice* h)
{
    int32_t i = -1;
    for (const Voice* s = firstOf(h); s; s = s->nextStaff) {
        if (visible(s))
            ++i;
        if (s == h)
            return i;
    }
    return -1;
}

Voice* visibleAt(const Voice* h, int32_t index)
{
    if (index < 0)
        return nullptr;
    for (Voice* s = firstOf(h); s; s = s->nextStaff)
        if (visible(s) && index-- == 0)
            return s;
    return nullptr;
}

bool furtherVoice(const Voice* h) { return (h->voiceFlags & Voice::kFurtherVoice) != 0; }

} // namespace

Voice* previousHeader(const Voice* h)
{
    // Headers have no link backwards, so each step back scans the list from its first header.
    for (Voice* s = firstOf(h); s; s = s->nextStaff)
        if (s->nextStaff == h)
            return s;
    return nullptr;
}

Voice* headerAtOffset(Voice* h, int32_t n)
{
    for (; h && n > 0; --n)
        h = h->nextStaff;
    for (; h && n < 0; ++n)
        h = previousHeader(h);
    return h;
}

// Positive when b comes after a; a header that is not in the list counts as position -1.
int32_t headerIndexDistance(const Voice* a, const Voice* b) { return indexOf(b) - indexOf(a); }

int32_t visibleHeaderDistance(const Voice* a, const Voice* b) { return visibleIndexOf(b) - visibleIndexOf(a); }

Voice* visibleHeaderAtOffset(const Voice* h, int32_t n)
{
    // From a hidden header, counting begins at the nearest visible one before it: with A visible,
    // B hidden and C visible, offset 0 from B is A and offset 1 is C.
    const int32_t from = visibleIndexOf(h);
    return from < 0 ? nullptr : visibleAt(h, from + n);
}

Voice* correspondingHeader(Voice* h, const Voice* from, Voice* to)
{
    if (!h || !from || !to)
        return to;
    // Repeats the step that leads from `from` to `to`, starting at h. Between equal places in the
    // system hidden headers are counted too, otherwise only visible ones. A step that leads off
    // the list gives `to` itself.
    Voice* found = from->positionInSystem == to->positionInSystem
                       ? headerAtOffset(h, headerIndexDistance(from, to))
                       : visibleHeaderAtOffset(h, visibleHeaderDistance(from, to));
    return found ? found : to;
}

void linkHeaderAfter(Voice* h, Voice* after)
{
    if (after) {
        h->nextStaff = after->nextStaff;
        after->nextStaff = h;
    } else {
        h->nextStaff = nullptr;
    }
    // Makes the element list an empty ring, which is why element walks also stop on reaching the
    // header. Elements already hanging on h would no longer be reachable from it.
    h->next = h->prev = h;
}

Voice* mainHeader(Voice* h)
{
    // Steps back to the nearest header without kFurtherVoice; the list's first header is returned
    // even when it has the flag.
    while (h && furtherVoice(h)) {
        Voice* before = previousHeader(h);
        if (!before)
            break;
        h = before;
    }
    return h;
}

Voice* headerForActiveVoice(Voice* h)
{
    if (!h)
        return nullptr;
    const int32_t active = h->score && h->score->mode ? h->score->mode->activeVoice() : 0;
    // Voices below 4 and those from 4 on form separate groups, and the search stays in h's group:
    // from voice 5 with active voice 2 it looks for 6. If the track has no such header, h is
    // returned.
    const int32_t wanted = (h->voiceIndex < 4 ? 0 : 4) + active;
    for (Voice* s = furtherVoice(h) ? mainHeader(h) : h; s && s->trackIndex == h->trackIndex; s = s->nextStaff)
        if (s->voiceIndex == wanted)
            return s;
    return h;
}

Voice* lastVisibleBefore(const Voice* h)
{
    Voice* last = nullptr;
    for (Voice* s = firstOf(h); s && s != h; s = s->nextStaff)
        if (visible(s))
            last = s;
    return last;
}

Voice* findLowerStaff(Voice* h)
{
    for (Voice* s = h; s && s->trackIndex == h->trackIndex; s = s->nextStaff)
        if (s->voiceIndex >= 4 && visible(s))
            return s;
    return nullptr;
}

Voice* nextHeaderAtSamePosition(const Voice* h)
{
    for (Voice* s = h ? h->nextStaff : nullptr; s; s = s->nextStaff)
        if (s->positionInSystem == h->positionInSystem)
            return s;
    return nullptr;
}

El* startElementOf(const Voice* h, int16_t kind)
{
    // Only the elements at the header's own tick are looked at; the first one at another time ends
    // the search.
    for (El* e = h ? h->next : nullptr; e && !e->isListEnd() && e->time == h->time; e = e->next)
        if (e->getKind() == kind)
            return e;
    return nullptr;
}

Voice* firstHeaderOfTrack(const Voice* h)
{
    for (Voice* s = firstOf(h); s; s = s->nextStaff)
        if (s->trackIndex == h->trackIndex)
            return s;
    return nullptr;
}

Voice* firstVisibleOfTrack(const Voice* h)
{
    if (!h || !h->systemFirst)
        return nullptr;
    Voice* s = h->systemFirst;
    for (;; s = s->nextStaff) {
        if (!s)
            return nullptr;
        // The track is compared before the system's end is tested, so the last header of the
        // system can match too.
        if (s->trackIndex == h->trackIndex)
            break;
        if (s == h->systemFirst->systemLast)
            return nullptr;
    }
    // The track's headers up to the next track's main header or the system's end.
    for (Voice* t = s;; t = t->nextStaff) {
        if (!t || (t != s && (t->flags & Voice::kMainHeader) && t->trackIndex != h->trackIndex))
            return nullptr;
        if (visible(t))
            return t;
        if (t == s->systemLast)
            return nullptr;
    }
}

Voice* nextVisibleInSystem(const Voice* h)
{
    if (!h || h == h->systemLast)
        return nullptr;
    for (Voice* s = h->nextStaff; s; s = s->nextStaff) {
        if (visible(s))
            return s;
        if (s == h->systemLast)
            break;
    }
    return nullptr;
}

Voice* nextHeaderOfVoice(Voice* h, int8_t voice)
{
    for (Voice* s = h; s && s->trackIndex == h->trackIndex && s->time == h->time; s = s->nextStaff)
        if (s->voiceIndex == voice)
            return s;
    return nullptr;
}

Voice* firstVisibleInSystem(const Voice* h)
{
    for (Voice* s = h ? h->systemFirst : nullptr; s; s = s->nextStaff) {
        if (visible(s))
            return s;
        if (s == s->systemLast)
            break;
    }
    return nullptr;
}

Voice* lastVisibleInSystem(const Voice* h)
{
    Voice* last = nullptr;
    for (Voice* s = h ? h->systemFirst : nullptr; s; s = s->nextStaff) {
        if (visible(s))
            last = s;
        if (s == s->systemLast)
            break;
    }
    return last;
}

bool isLastVisibleInSystem(const Voice* h) { return h && lastVisibleInSystem(h) == h; }

Voice* headerInSystemAt(Voice* h, int16_t slot, bool nearestBelow, int32_t tick)
{
    if (!h)
        return nullptr;
    Voice* b = h->systemFirst;
    // In an unbroken score the slots are read from the headers whose range holds `tick`, while the
    // result comes from h's own system; a and b therefore step together, header by header.
    // Otherwise both walk the same headers.
    if (h->score && h->score->unbroken) {
        b = nullptr;
        for (Voice* s = h->score->firstStaff; s; s = s->nextStaff)
            if (s->time <= tick && tick < s->end) {
                b = s;
                break;
            }
        if (!b)
            return h->systemFirst;
    }
    Voice* below = nullptr;
    for (Voice* a = h->systemFirst; a && b; a = a->nextStaff, b = b->nextStaff) {
        if (!b->isHidden()) {
            if (b->verticalSlot == slot)
                return a;
            // Relies on slots that ascend through the system. With slots 0, 2 and 5 and slot 3
            // wanted, the walk stops at 5: nearestBelow gives the header at 2, otherwise the one
            // at 5 is taken.
            if (b->verticalSlot > slot)
                return nearestBelow && below ? below : a;
            below = a;
        }
        if (b == b->systemLast || a == a->systemLast)
            break;
    }
    return nearestBelow ? below : nullptr;
}

bool forEachHeader(const Score& score, const std::function<bool(Voice*)>& visit)
{
    for (Voice* s = score.firstStaff; s;) {
        // Read before the visit, so `visit` may delete the header it is given.
        Voice* following = s->nextStaff;
        if (!visit(s))
            return false;
        s = following;
    }
    return true;
}

El* adjacentNote(const Voice* h, bool forward)
{
    if (!h)
        return nullptr;
    El* e = forward ? h->next : h->lastElement();
    for (; e && e != h; e = forward ? e->next : e->prev) {
        if (forward && e->isListEnd())
            break;
        if (!forward && e->isKind(kElVoice))
            break;
        if (e->isKindOf(kElNote) && !isContinuationNote(e) && !e->isMoving())
            return e;
    }
    return nullptr;
}

void barRangeAtX(const Voice* h, int32_t x, int32_t& from, int32_t& to)
{
    from = to = -1;
    // The bar lines are read from the system's first header whichever staff is asked about; the
    // tick limits are those of h.
    const Voice* system = h && h->systemFirst ? h->systemFirst : h;
    if (!system)
        return;
    const int32_t last = h->end - 1;
    for (El* e = system->next; e && !e->isListEnd(); e = e->next) {
        if (e->getKind() != kElMeasure)
            continue;
        // With bar lines at x 100 (tick 1920) and x 200 (tick 3840) and a line ending at 3840, x
        // 150 gives 1920 to 3839. A bar line exactly at x counts for neither side.
        if (e->x < float(x)) {
            from = std::min(e->time, last);
        } else if (e->x > float(x)) {
            to = std::min(e->time, last);
            // Left of the first bar line the range begins at the line's own tick.
            if (from == -1)
                from = h->time;
            break;
        }
    }
    // No bar line on either side: both ends take the line's last tick. When only one to the left
    // was found, `to` stays -1.
    if (from == -1)
        from = to = last;
}

bool isOpeningLine(const Voice* h)
{
    const Score* score = h ? h->score : nullptr;
    // Outside page mode, and without a score, every line counts as an opening one.
    if (!score || !score->pageMode())
        return true;
    if (h->time == score->rangeStart)
        return true;
    return (score->mode->scoreSwitches() & ScoreFrameState::kSwitchOpenAtDisplayStart) && h->time == score->shownStart;
}

namespace {

// The smallest left edge of the mode-1 bounds of the elements at the start of each header of
// the system that `take` accepts, each measured in its staff's dimensions when asked.
template <typename Take>
int32_t leftEdgeOfSystemStarts(const Voice* h, Take take, bool inDimScope)
{
    // Tells "nothing measured" from a real edge; without it the initial 0 would win over every
    // edge to the right of it. A system with no accepted element gives 0.
    bool any = false;
    int32_t left = 0;
    for (Voice* s = h ? h->systemFirst : nullptr; s; s = s->nextStaff) {
        for (El* e = s->next; e && e != s && !e->isListEnd() && e->time == s->time; e = e->next) {
            if (!take(e))
                continue;
            ScRect r;
            uint16_t has = 0;
            if (inDimScope) {
                DimScope scope(s, false);
                has = e->getBounds(r, 1);
            } else {
                has = e->getBounds(r, 1);
            }
            if (has) {
                left = any ? std::min(left, r.left) : r.left;
                any = true;
            }
        }
        if (s == s->systemLast)
            break;
    }
    return left;
}

} // namespace

int32_t braceLeftEdge(const Voice* h)
{
    return leftEdgeOfSystemStarts(h, [](El* e) { return e->isKindOf(kElBrace); }, false);
}

int32_t nameLeftEdge(const Score& score)
{
    // Only the score's first system is measured, because the walk begins at the systemFirst of
    // firstStaff.
    return leftEdgeOfSystemStarts(score.firstStaff, [](El* e) { return e->isKindOf(kElSysName); }, true);
}

} // namespace lumetra
