// "Apply Fade Curve" and "Apply Crossfade Curves": the curve the fade or crossfade editor
// applies, copied to the edited event and to the other selected events with the same kind
// of fade, as one undoable action.
#include "audio/editing/MFadeCommands.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MInterpolator.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "model/MEditTransaction.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <vector>

namespace lumetra {

namespace {

// The caller owns the returned copy and must release it or hand it to a command. Null comes back
// for a null curve, and also when the clone is not an MInterpolator, so callers test the result
// before use.
MInterpolator* copyOf(const MInterpolator* curve)
{
    return curve ? dynamic_cast<MInterpolator*>(curve->clone()) : nullptr;
}

// The copy takes the current curve's frame; true when it then says nothing new.
bool sameAsCurrent(MInterpolator* copy, const MInterpolator* current)
{
    // The order matters: the copy takes over the current curve's ranges first, so the comparison
    // sees two curves in the same frame. Without a current curve, or when the ranges can't be
    // copied, the answer is false and the copy counts as a change.
    return current && copy->copyRanges(*current) && current->isEqual(copy);
}

} // namespace

// Variant 1 edits both curves of a crossfade, any other value a single fade. A check needs just a
// view with a selection and the "Event" attribute; missing curves are found in the real run, which
// then returns false before anything is collected.
bool applyFadeCurve(MEditContextHolder& editor, GAction& action, bool checkOnly, int32_t variant)
{
    GViewer* view = editor.getView();
    if (!view || !view->getSelection())
        return false;
    auto* sender = dynamic_cast<MAudioEvent*>(action.getAttribute("Event"));
    if (!sender)
        return false;
    if (checkOnly)
        return true;
    const bool crossfade = variant == 1;
    // A crossfade run ignores the "Fade Out" attribute; for a single fade, zero means the fade-in.
    const bool fadeOut = !crossfade && action.getIntAttribute("Fade Out") != 0;
    auto* curve = dynamic_cast<MInterpolator*>(action.getAttribute("Curve"));
    auto* left = dynamic_cast<MInterpolator*>(action.getAttribute("Left Curve"));
    auto* right = dynamic_cast<MInterpolator*>(action.getAttribute("Right Curve"));
    if (crossfade ? !left || !right : !curve)
        return false;

    MAudioTargetList targets;
    MAudioEventOperations::collectAudioEventTargets(editor, targets, false, MAudioEventOperations::kSkipParts);
    MAudioTargetList unlocked;
    bool senderListed = false;
    for (int32_t i = 0; i < targets.getCount(); ++i) {
        auto* event = dynamic_cast<MAudioEvent*>(targets.getObject(i));
        if (!event || event->hasFlag(MEvent::kOtherLocked))
            continue;
        // Recorded after the lock test, so a locked sender doesn't count as listed.
        senderListed = senderListed || event == sender;
        unlocked.add(event, targets.getContext(i));
    }
    std::vector<MAudioEvent*> kept;
    // A sender outside the unlocked targets is edited alone, and the selection stays as it is.
    // Otherwise the sender is one target among the others and has to pass the same choice as they
    // do.
    if (!senderListed) {
        kept.push_back(sender);
    } else if (crossfade) {
        MAudioTargetList chosen;
        chooseCrossfades(unlocked, chosen);
        for (int32_t i = 0; i < chosen.getCount(); ++i)
            kept.push_back(dynamic_cast<MAudioEvent*>(chosen.getObject(i)));
    } else {
        for (int32_t i = 0; i < unlocked.getCount(); ++i) {
            auto* event = dynamic_cast<MAudioEvent*>(unlocked.getObject(i));
            // An event without a fade of the chosen kind is left out. With three unlocked events
            // of which two have a fade-out, a fade-out run keeps those two.
            if (fadeOut ? event->getFadeOut() != nullptr : event->getFadeIn() != nullptr)
                kept.push_back(event);
        }
    }

    MEditTransaction transaction(editor.currentRoot());
    // The length change goes into the macro of this same transaction, so it is undone together
    // with the curves.
    if (crossfade && action.getAttribute("Length"))
        applyCrossfadeLength(editor, action, false, transaction.getMacro());
    for (MAudioEvent* event : kept) {
        if (crossfade) {
            MCrossFade* current = event->getCrossFade();
            // A sender kept alone has not gone through chooseCrossfades, so it can arrive here
            // without a crossfade.
            if (!current)
                continue;
            MInterpolator* leftCopy = copyOf(left);
            MInterpolator* rightCopy = copyOf(right);
            // One copy may exist without the other; whichever was made is released before the
            // event is skipped.
            if (!leftCopy || !rightCopy) {
                if (leftCopy)
                    leftCopy->release();
                if (rightCopy)
                    rightCopy->release();
                continue;
            }
            // Both tests run: each copy takes its current curve's frame.
            const bool leftSame = sameAsCurrent(leftCopy, current->getLeftCurve());
            const bool rightSame = sameAsCurrent(rightCopy, current->getRightCurve());
            // Both sides must be unchanged to skip the event. If the left curve is the same and
            // the right one differs, the command still gets both copies, since it sets the two
            // together.
            if (leftSame && rightSame) {
                leftCopy->release();
                rightCopy->release();
                continue;
            }
            transaction.addCommand(new MCrossfadeCurveCommand(event, leftCopy, rightCopy));
            continue;
        }
        MInterpolator* copy = copyOf(curve);
        if (!copy)
            continue;
        // An unchanged copy is released here because no command takes it.
        if (sameAsCurrent(copy, fadeOut ? event->getFadeOutCurve() : event->getFadeInCurve())) {
            copy->release();
            continue;
        }
        copy->pointsChanged();
        if (fadeOut)
            transaction.addCommand(new MFadeOutCurveCommand(event, copy));
        else
            transaction.addCommand(new MFadeInCurveCommand(event, copy));
    }
    // When each target already had the given curves and no length command was added, nothing is
    // committed and no undo step appears.
    if (transaction.isEmpty())
        return false;
    return transaction.commitWithAction(&action, action.getDescription().text());
}

// Variant 0: the "Fade Out" attribute picks the side and "Curve" supplies the shape.
bool applyFadeCurveCommand(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    return applyFadeCurve(editor, action, checkOnly, 0);
}

// Variant 1: the shapes come from "Left Curve" and "Right Curve", and an optional "Length" is
// applied too.
bool applyCrossfadeCurvesCommand(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    return applyFadeCurve(editor, action, checkOnly, 1);
}

} // namespace lumetra
