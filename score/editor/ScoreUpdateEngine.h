#pragma once
// The score window's update engine: after a change of the edited parts, a staff setting or
// the window size it decides which staves and bars of the shown score are built again,
// re-spaced and redrawn, and in which order. The building, spacing and drawing are the score
// model's; the engine reaches them through ScoreUpdateModel, which the score frame answers
// over its score (and a test double records).

#include "score/model/ScoreSeams.h"

#include <cstdint>

namespace lumetra {

// The rectangle that holds both; an empty one (left 32767) adds nothing.
inline ScRect uniteRects(const ScRect& a, const ScRect& b)
{
    if (a.left == ScRect::kEmpty)
        return b;
    if (b.left == ScRect::kEmpty)
        return a;
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
            a.bottom > b.bottom ? a.bottom : b.bottom};
}

// The score model's side of an update pass.
class ScoreUpdateModel {
public:
    virtual ~ScoreUpdateModel() = default;

    // What a pass reads.
    virtual int32_t firstTick() const = 0;
    virtual int32_t lastTick() const = 0;
    // The displayed range: the current page, or everything in scroll mode.
    virtual int32_t displayedStart() const = 0;
    virtual int32_t displayedEnd() const = 0;
    virtual bool pageMode() const = 0;
    virtual bool printing() const = 0;
    virtual bool rebuildPending() const = 0;
    virtual void clearRebuildPending() = 0;
    // The bar that holds the tick: its start and its (exclusive) end.
    virtual int32_t barStart(int32_t tick) = 0;
    virtual int32_t barEnd(int32_t tick) = 0;
    // One bit per staff of the score.
    virtual void allStaves(uint32_t out[4]) const = 0;
    // The lines of the displayed range: the line that holds a tick (-1 none), a line's ticks
    // and its rectangle, already grown by three line distances above and below.
    virtual int32_t lineCount() const = 0;
    virtual int32_t lineOf(int32_t tick) const = 0;
    virtual int32_t lineStart(int32_t line) const = 0;
    virtual int32_t lineEnd(int32_t line) const = 0;
    virtual ScRect lineRect(int32_t line) const = 0;
    // The union of the rectangles of the masked staves' elements in the range (elements
    // flagged for it grown by 3 on every side); empty (left 32767) when none.
    virtual ScRect elementArea(const ScMask& mask) const = 0;

    // The steps of a pass.
    virtual void resetLayoutMarkers() = 0;
    // The voices of every masked staff whose voices are split from one part, split again.
    virtual void splitVoices(const ScMask& mask) = 0;
    // The lines laid out again from the tick (the displayed end follows).
    virtual void layOutLinesFrom(int32_t tick) = 0;
    // True when the number of lines changed.
    virtual bool recountLines() = 0;
    virtual void tellStaves(const ScMask& outside) = 0;
    // Builds the masked staves again over the range; false when the model cannot build that
    // range in place (the pass then rebuilds the whole score).
    virtual bool rebuildStaves(const ScMask& mask) = 0;
    virtual void relinkElements() = 0;
    virtual void updateLayoutMarkers(const ScMask& mask) = 0;
    // The range spaced from the line, in one run; with `aroundClasses` the three element
    // classes get their steps before and after.
    virtual void spaceRange(const ScMask& mask, int32_t firstLine, bool aroundClasses) = 0;
    // After spacing: whether the line breaks moved.
    virtual bool linesChanged() = 0;
    virtual void replaceRange(const ScMask& mask, bool extraStep) = 0;
    virtual void respaceDisplayed() = 0;
    // In scroll mode: whether a line would now hold its next line's first bar.
    virtual bool breaksStale() = 0;
    // The lines fitted to the view again; the number of changes.
    virtual int32_t fitToView() = 0;
    virtual void relayoutDisplayed() = 0;
    // Every staff of the mask (all without one) built again from its events over the
    // displayed range and laid out.
    virtual void rebuildAll(const ScMask* mask, uint16_t flags) = 0;
    virtual void invalidate(const ScRect& rect) = 0;
    virtual void invalidateAll() = 0;
    virtual void holdUpdates(bool hold) = 0;
    virtual void selectionChanged() = 0;
    virtual void redrawNow() = 0;
    virtual void announceUpdateDone(const ScMask& mask) = 0;
    // The element's picture placed again after a move.
    virtual void replaceElement(El* element) = 0;
    // With a display filter on: the first visible element at the element's tick that the
    // score's element test accepts (none without one).
    virtual El* visibleAtSameTick(El* element) = 0;
    virtual bool filtersOn() const = 0;
    // The element's rectangle; empty when it has none.
    virtual ScRect elementRect(El* element) const = 0;
    // The staff elements of the masked staves whose events lie in the range (or whose own
    // range covers its start), and every element of any staff that shows one of those events.
    struct SharedEvent {
        int32_t staff;
        int32_t tick;
    };
    // Calls `visit` for every element of another staff that shows an event shown in the
    // masked staves' range; `lastTick` receives the tick of the last such event.
    virtual void forEachSharedEvent(const ScMask& mask, int32_t& lastTick,
                                    void (*visit)(void* data, const SharedEvent& shared), void* data) = 0;

    // For extendForEvent.
    virtual El* elementOfEvent(const ScEventRef& event) = 0;
    // The tick of the element that shows the event (its own start when none does).
    virtual int32_t elementTickOfEvent(const ScEventRef& event) = 0;
    // Visits the elements of the element's staff from `from` to the displayed end; `visit`
    // answers false to stop.
    struct WalkedElement {
        El* element;
        int32_t tick;
        bool linked;        // linked to a partner (element flag 0x40000)
        int32_t partnerTick;
        bool alwaysWidens;  // one of the two kinds that widen whether linked or not
    };
    virtual void walkStaff(El* element, int32_t from, bool (*visit)(void* data, const WalkedElement& walked),
                           void* data) = 0;
    // The range widened to the anchor elements around the element.
    virtual void widenToAnchors(ScMask& mask, El* around) = 0;
    // The length of a note's whole tie chain from its start; 0 when it is not tied on.
    virtual int32_t tieChainLength(El* note) = 0;
};

// What changed in an event, for extendForEvent: none, or the event's new start and length
// and whether it is a note.
struct ScEventChange {
    bool isNote = false;
    int32_t start = 0;
    int32_t length = 0;
};

// The pending update of a score while a command runs.
struct ScPendingUpdate {
    ScMask mask;
    int16_t kind = 0;
    ScRect rect = ScRect::empty();
};

class ScoreUpdateEngine {
public:
    // Flags of a pass (bits not named here go to the staff rebuild as they are).
    enum : uint16_t {
        kResetMarkers = 0x0001,
        kLayoutOnly = 0x0002,
        kInvalidate = 0x0010,
        kEditUpdate = 0x0040,
        kClassSteps = 0x0080,
        kExtraPlace = 0x0100,
        kKeepPending = 0x0400,
        kStaffFlag = 0x0800,
        kWholeLines = 0x2000,
    };
    // Ranges longer than this are updated whole (40 quarters).
    static constexpr int32_t kInPlaceLimit = 19200;
    // How far an event moved across a bar line widens the range on each side (a quarter).
    static constexpr int32_t kQuarter = 480;
    // Nested extensions of one request beyond this give up on a range.
    static constexpr int16_t kNestingLimit = 10;

    explicit ScoreUpdateEngine(ScoreUpdateModel& model) : model_(model) {}

    bool updateEvents(ScMask mask, bool invalidate, bool relayout);
    bool updateLayout(ScMask mask, bool invalidate);
    // The entry of the score view and of the score's own updates.
    void updateRange(ScMask mask, bool relayout);
    // The pass; false when nothing ran.
    bool update(ScMask& mask);
    void addPending(const ScMask& mask, int16_t kind);
    // The pending update flushed (the view's idle step); false when there was none.
    bool flushPending(bool relayout);
    // Widens the range for one changed event (its element, else the one that shows it) and
    // what changed in it (none: it moved or went).
    void extendForEvent(ScMask& mask, El* element, const ScEventChange* change, const ScEventRef& event);
    // The same with the event's start and end given.
    void extendForEvent(ScMask& mask, El* element, const ScEventChange* change, const ScEventRef& event,
                        int32_t start, int32_t end);
    // Every staff of the mask (all without one) built again and laid out over the displayed
    // range; a given but empty mask does nothing.
    void updateAll(const ScMask* mask, bool redraw, bool keepPending, bool staffFlag);

    const ScPendingUpdate& pending() const { return pending_; }
    void clearPending() { pending_ = ScPendingUpdate{}; }
    // How the last pass ran, for the benchmark and the tests.
    struct Statistics {
        int32_t passes = 0;
        int32_t inPlace = 0;
        int32_t full = 0;
        int32_t rectangles = 0;
    };
    const Statistics& statistics() const { return stats_; }

private:
    bool coversAllStaves(const ScMask& mask) const;
    ScRect lineArea(int32_t fromTick, int32_t toTick) const;
    void invalidateRect(const ScRect& rect);

    ScoreUpdateModel& model_;
    ScPendingUpdate pending_;
    Statistics stats_;
};

} // namespace lumetra
