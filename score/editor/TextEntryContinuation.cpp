/*
 * Carries text entry on to the next chord in two stages. continueTextEntry finds the chord and
 * turns it into a point, then schedules an object that waits for the controller's idle message.
 * When that comes, the object looks up the staff at the point, inserts the current symbol there
 * and retires itself.
 */
#include "score/editor/TextEntryContinuation.h"

#include "foundation/messaging/FMessage.h"
#include "score/data/ScSymbolPalette.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreSymbolInsert.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UController.h"

namespace lumetra {

TextEntryContinuation::TextEntryContinuation(UController& controller, ScoreFrame& frame, const UPoint& where)
    : controller_(controller), frame_(&frame), where_(where)
{
    // The work happens on a later idle pass, so the frame is kept alive until the destructor.
    frame_->retain();
}

TextEntryContinuation::~TextEntryContinuation()
{
    controller_.removeIdleReceiver(this);
    frame_->release();
}

TextEntryContinuation* TextEntryContinuation::schedule(UController& controller, ScoreFrame& frame, const UPoint& where)
{
    auto* continuation = new TextEntryContinuation(controller, frame, where);
    controller.addIdleReceiver(continuation);
    return continuation;
}

bool TextEntryContinuation::handleMessage(FMessage* message)
{
    if (!message || !message->isID(UController::kIdleMessage) || acted_)
        return false;
    // Set before the insertion, so a further idle message before the deferred release is turned
    // away.
    acted_ = true;
    Score* score = frame_->getScore();
    Voice* staff = score ? ScoreEditTools::staffAt(*frame_, where_) : nullptr;
    if (staff) {
        score->setCurrentStaff(staff, false);
        const ScSymbol* symbol = ScSymbolPalette::instance().getCurrentSymbol();
        // Option must be the only one of the four masked modifiers held; with another added, the
        // plain insertion runs.
        if ((int16_t(controller_.getModifiers()) & 0xF) == UKeyCode::kOption && symbol)
            ScoreSymbolInsert::insertInStaves(*frame_, *staff, where_, symbol->getInsertMode());
        else
            ScoreSymbolInsert::insertSymbolAt(*frame_, *staff, where_, false, false);
    }
    // The insertion may have made the score anew.
    if (Score* now = frame_->getScore()) {
        now->processUpdates();
        now->processUpdates();
    }
    controller_.removeIdleReceiver(this);
    // Deferred because this method is still running on the object.
    controller_.releaseLater(this);
    return true;
}

El* nextEntryChord(El* start, bool forward, bool stopAtListEnd)
{
    for (El* e = start ? (forward ? start->next : start->prev) : nullptr; e; e = forward ? e->next : e->prev) {
        if (stopAtListEnd && e->isListEnd())
            return nullptr;
        if (e->getKind() != kElChord || (e->flags & El::kPurge))
            continue;
        // A chord whose notes are all continuations is passed over and the search goes on.
        for (El* n = e->next; n && !n->isListEnd() && n->getKind() == kElNote; n = n->next)
            if (!static_cast<Note*>(n)->isContinuation())
                return e;
    }
    return nullptr;
}

TextEntryContinuation* continueTextEntry(UController& controller, ScoreFrame& frame, El* start, const El& text)
{
    El* chord = nextEntryChord(start, true, true);
    Voice* staff = chord ? chord->getStaff() : nullptr;
    if (!staff)
        return nullptr;
    // The chord gives x and the text gives y, so the next text lines up with the last.
    const UPoint where(staff->staffToDeviceX(int32_t(chord->x)), staff->staffToDeviceY(int32_t(text.y)));
    return TextEntryContinuation::schedule(controller, frame, where);
}

} // namespace lumetra
