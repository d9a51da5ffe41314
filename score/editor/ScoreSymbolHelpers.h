#pragma once
// Small helpers of symbol editing in the score window: what a search for the selected symbol
// found, the refresh of a renamed track's staff names, and the last of the bar symbols
// standing at one tick.

#include <cstdint>

#include "score/model/ElVisitor.h"

namespace lumetra {

class El;
class Voice;

// What a search for one element met: none, exactly one, or several.
class FoundElement {
public:
    enum class State { None, One, Several };
    // The first element met is kept; a second makes it "several".
    void remember(El* element);
    State state() const { return state_; }
    // The element when exactly one was met; none otherwise.
    El* element() const { return state_ == State::One ? element_ : nullptr; }

private:
    State state_ = State::None;
    El* element_ = nullptr;
};

// Over the selected elements only: the selected element, and the selected symbol with a
// text of its own (tuplets, bar numbers, staff names, markers, rehearsal marks, endings,
// texts, global texts, and multi-bar rests with their count).
class SelectedSymbolFinder : public ElVisitor {
public:
    using ElVisitor::ElVisitor;
    int16_t filter(El* element) override;
    bool visitTuplet(El* e) override { return symbolMet(e); }
    bool visitBarnum(El* e) override { return symbolMet(e); }
    bool visitSysName(El* e) override { return symbolMet(e); }
    bool visitMarkerEvent(El* e) override { return symbolMet(e); }
    bool visitRehearsal(El* e) override { return symbolMet(e); }
    bool visitEnding(El* e) override { return symbolMet(e); }
    bool visitScTextEl(El* e) override { return symbolMet(e); }
    bool visitScGlobalText(El* e) override { return symbolMet(e); }
    bool visitRest(El* e) override;

    FoundElement selected;
    FoundElement symbol;
    // The selected elements that stand for no event.
    int32_t withoutEvent = 0;

private:
    bool symbolMet(El* e)
    {
        symbol.remember(e);
        return true;
    }
};

// After a track was renamed: every staff name of the track's staves (every system's) is
// posted to be drawn again; other tracks' are left.
class StaffNameRefresh : public ElVisitor {
public:
    StaffNameRefresh(Score* score, int16_t trackIndex) : ElVisitor(score), track_(trackIndex) {}
    bool beginStaff(Voice* staff, int16_t trackIndex) override;
    bool visitSysName(El* e) override;
    int32_t posted = 0;

private:
    int16_t track_;
};

// True for a bar symbol (clef, key, bar line, time signature) that is the last of its kind at
// its tick: the element after it is none of them, is to be purged, or stands at another tick.
struct LastMeasureSymbol {
    bool operator()(const El* element) const;
};

} // namespace lumetra
