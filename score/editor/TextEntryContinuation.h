#pragma once
// Going on to the next chord after a text was typed: the next chord of the edited text's voice
// is found, and on the next idle pass the palette's current symbol is inserted at that chord
// (at the text's height) as the symbol tool inserts it, so typing goes on there. It acts once.

#include "foundation/object/CmObject.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class El;
class FMessage;
class ScoreFrame;
class UController;

class TextEntryContinuation : public CmObject {
    LUMETRA_DECLARE_CLASS(TextEntryContinuation, CmObject)
public:
    // Joins the controller's idle receivers; the controller releases it once it has acted.
    static TextEntryContinuation* schedule(UController& controller, ScoreFrame& frame, const UPoint& where);
    ~TextEntryContinuation() override;

    // The idle message (1000): the staff under the point becomes current, the current symbol
    // is inserted there (into the palette target's staves with the option key held), the
    // score's updates run, and it leaves the idle receivers for the deferred release. Any
    // other message is not handled.
    bool handleMessage(FMessage* message) override;
    bool hasActed() const { return acted_; }
    const UPoint& point() const { return where_; }

private:
    TextEntryContinuation(UController& controller, ScoreFrame& frame, const UPoint& where);
    UController& controller_;
    ScoreFrame* frame_;
    UPoint where_;
    bool acted_ = false;
};

// From `start`, forward or back, the first chord that is not Purge and has a note that is not
// a continuation; with `stopAtListEnd` none past the end of the list.
El* nextEntryChord(El* start, bool forward, bool stopAtListEnd);

// A finished text entry that asked to go on: the next chord after `start` is looked for and,
// when there is one, a continuation is scheduled at its x and the text's y (device pixels
// through the chord's staff). Answers it, or null when no chord follows.
TextEntryContinuation* continueTextEntry(UController& controller, ScoreFrame& frame, El* start, const El& text);

} // namespace lumetra
