#pragma once
// Small helpers of symbol editing in the score window: what a search for the selected symbol
// found, the refresh of a renamed track's staff names, and the last of the bar symbols
// standing at one tick.

#include <cstdint>

#include "score/model/ElVisitor.h"

namespace lumetra {

class El;
class ScoreFrameState;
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

    // Each selected element that stands for no event adds one to the window's count
    // (ScoreFrameState::selectedWithoutEvents).
    FoundElement selected;
    FoundElement symbol;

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

// While an object is edited in place: the guard is a dependent of the object and holds it
// and its owner; when the guard goes, the window no longer lists the object as edited and its
// edit flag is cleared.
class EditTargetGuard : public CmObject {
public:
    EditTargetGuard(ScoreFrameState& frame, CmObject* owner, CmObject* target);
    EditTargetGuard(const EditTargetGuard&) = delete;
    EditTargetGuard& operator=(const EditTargetGuard&) = delete;
    ~EditTargetGuard() override;

private:
    ScoreFrameState& frame_;
    CmObject* owner_;  // one reference
    CmObject* target_; // one reference
};

// Puts a 32-bit value back as it was when the restorer was made, when the restorer goes.
class ValueRestorer {
public:
    explicit ValueRestorer(int32_t& location) : location_(location), saved_(location) {}
    ValueRestorer(const ValueRestorer&) = delete;
    ValueRestorer& operator=(const ValueRestorer&) = delete;
    ~ValueRestorer() { location_ = saved_; }

private:
    int32_t& location_;
    int32_t saved_;
};

// True for a bar symbol (clef, key, bar line, time signature) that is the last of its kind at
// its tick: the element after it is none of them, is to be purged, or stands at another tick.
struct LastMeasureSymbol {
    bool operator()(const El* element) const;
};

} // namespace lumetra
