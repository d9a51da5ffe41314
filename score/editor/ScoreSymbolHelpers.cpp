/*
 * Finds the elements a symbol edit concerns and ties the edit's state to a guard's lifetime. The
 * finder's filter drops unselected and deleted elements and records the rest, while its visits
 * record symbols separately; either result gives an element only if it met exactly one. Name
 * updates go out through the score's mode.
 */
#include "score/editor/ScoreSymbolHelpers.h"

#include <vector>

#include "score/elements/Rest.h"
#include "score/model/El.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"

namespace lumetra {

void FoundElement::remember(El* element)
{
    if (!element)
        return;
    if (state_ == State::None) {
        state_ = State::One;
        element_ = element;
    } else {
        // Elements are not compared, so meeting the same one twice also counts as several.
        state_ = State::Several;
        element_ = nullptr;
    }
}

int16_t SelectedSymbolFinder::filter(El* element)
{
    if (!element->isSelected() || (element->flags & El::kDeleted))
        return 0;
    if (!element->getEventRef() && score && score->mode)
        ++score->mode->selectedWithoutEvents;
    selected.remember(element);
    return 1;
}

bool SelectedSymbolFinder::visitRest(El* e)
{
    if (static_cast<Rest*>(e)->isMultiRest())
        symbol.remember(e);
    return true;
}

bool StaffNameRefresh::beginStaff(Voice*, int16_t trackIndex) { return trackIndex == track_; }

bool StaffNameRefresh::visitSysName(El* e)
{
    if (!score || !score->mode)
        return true;
    ScMask update;
    update.kind = ScMask::kMoved;
    update.score = score;
    update.element = ScElementRef::of(e);
    score->mode->postUpdate(update);
    ++posted;
    return true;
}

EditTargetGuard::EditTargetGuard(ScoreFrameState& frame, CmObject* owner, CmObject* target)
    : frame_(frame), owner_(owner), target_(target)
{
    if (owner_)
        owner_->retain();
    if (target_) {
        target_->retain();
        target_->addDependent(this);
    }
}

EditTargetGuard::~EditTargetGuard()
{
    if (target_) {
        // The dependency and the list entry go before the reference, since the release may destroy
        // the target.
        target_->removeDependent(this);
        std::erase(frame_.editedObjects, target_);
        target_->release();
    }
    frame_.editing = false;
    if (owner_)
        owner_->release();
}

bool LastMeasureSymbol::operator()(const El* element) const
{
    if (!element || !element->isMeasureSymbol())
        return false;
    const El* after = element->next;
    // With a clef, a key and a chord all at tick 1920, the clef answers false because the key
    // follows, and the key answers true. Were the key marked for purging, the clef would answer
    // true.
    return !after || after->isListEnd() || !after->isMeasureSymbol() || (after->flags & El::kPurge) ||
           after->time != element->time;
}

} // namespace lumetra
