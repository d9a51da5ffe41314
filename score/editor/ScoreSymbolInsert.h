#pragma once
// Putting the palette's current symbol into the score: a click of the symbol tool on a staff
// (or, with the option key, into every staff of its group, of every system, or at every
// selected chord). The symbol's own element class does the insertion, so a new kind of mark
// needs nothing here; each insertion is one undo step of the frame's command sink.

#include <cstdint>
#include <set>
#include <utility>

#include "score/model/ScoreSeams.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class El;
class MEvent;
class ScAttrib;
class ScSymbol;
class Score;
class ScoreFrame;
class UScoreView;
class Voice;

class ScoreSymbolInsert {
public:
    // The action codes of an insertion: a single one, and one that is dragged on at once.
    static constexpr int16_t kInsertCode = 1;
    static constexpr int16_t kRepeatCode = 11;
    // How long the symbol tool's press is held before the new symbol follows the mouse
    // (milliseconds on the window's clock).
    static constexpr int32_t kRepeatHold = 250;
    // The palette's insertion targets for the option key's insertion into several staves.
    enum Target : int16_t { kSelectedChords = 1, kToGroupEnd = 2, kGroupMainStaves = 3, kSystemStarts = 4 };
    static constexpr const char* kInsertName = "Insert Symbol";

    // The action at a point of the view (device pixels) on a staff: code, mouse, modifiers,
    // the staff point in score units from the staff's origin, the tick there within the
    // staff's range and the staff step under it.
    static void setupAt(ScoreAction& action, Score& score, Voice& staff, int16_t code, const UPoint& where,
                        int16_t modifiers);

    // A prototype of the symbol's element class, between two anchors of the staff at the
    // action's tick, is handed the action with the symbol; its answer (the created element or
    // the element that took it; 0 when nothing was inserted) is returned.
    static intptr_t probeInsert(ScoreAction& action, const ScSymbol& symbol);

    // The tool's click on a staff: the current symbol inserted at the point as one undo step.
    // With the tool held kRepeatHold the new symbol is selected and follows the mouse until
    // release (a second step, "Move Event"). False when nothing was inserted (no symbol
    // picked, no staff, or the symbol's element refused the point).
    static bool insertSymbolAt(ScoreFrame& frame, Voice& staff, const UPoint& where, bool keepStaff, bool toolClick);
    // The option key's insertion: the current symbol into each staff of the palette target's
    // set, the point kept at the same offset from each staff's origin; one undo step. False
    // for a target that inserts nothing.
    static bool insertInStaves(ScoreFrame& frame, Voice& clicked, const UPoint& where, int16_t target);
    // The staves of the clicked staff's group (the layout's bar-line groups within its
    // system): its first and last header.
    static std::pair<Voice*, Voice*> groupOf(const Score& score, Voice& clicked);

    // The symbol tool's click in the view; true when it was the tool's.
    static bool click(UScoreView& view, const UPoint& where);

    // The elements of a class (events and attached records) before an insertion, to find the
    // one it made once the score is built again.
    using ElementKeys = std::set<std::pair<const MEvent*, const ScAttrib*>>;
    static ElementKeys elementsOfClass(const Score& score, const char* className);
    static El* newElementOfClass(const Score& score, const char* className, const ElementKeys& before);
};

} // namespace lumetra
