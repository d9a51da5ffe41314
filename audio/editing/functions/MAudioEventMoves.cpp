// The Audio menu's moves of whole audio events, each one undoable action: "To Origin" (the content
// back at the project time its clip was recorded at), "Quantize" of audio events (their snap points
// onto the MIDI setup's quantize), and "Sync Point To Cursor" (the snap points of the events under
// the project cursor set to it).
#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioEventCommands.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/editors/GViewer.h"
#include "midi/numeric/NumericHelpers.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/commands/MShuffleCommand.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

#include <memory>

namespace lumetra {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Ticks within which a snap point counts as lying on the grid already.
constexpr double kQuantizeTolerance = 0.1;
// A signature map's absence: bars of 4/4.
constexpr double kDefaultBarTicks = 1920.0;

// Whether the view sits inside another viewer, where a move clears what it now overlaps. The
// project window's event area is one too: its rows are the nested views, and the commands reach it
// on their behalf.
bool isNested(const GViewer* view)
{
    if (!view)
        return false;
    if (view->isA("PTrackViewList"))
        return true;
    for (const UView* parent = view->getParent(); parent; parent = parent->getParent())
        if (parent->isA("GViewer"))
            return true;
    return false;
}

// Moves the event to the local start, with the overlap removal after it when that applies.
void moveTo(MEditTransaction& transaction, MAudioEvent* event, MContext& context, double start, bool clearOverlaps)
{
    transaction.moveEvent(event, context, start, false, -1);
    if (clearOverlaps)
        transaction.addCommand(new MRemoveOverlapsPostCommand(&context, event));
}

bool clearsOverlaps(MEditContextHolder& editor)
{
    return isNested(editor.getView()) && MAudioEventOperations::get().deletesOverlaps();
}

} // namespace

bool moveEventsToOrigin(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    if (!editor.getView())
        return false;
    MAudioTargetList targets;
    if (!MAudioEventOperations::collectAudioEventTargets(
            editor, targets, checkOnly, MAudioEventOperations::kSkipParts | MAudioEventOperations::kEventSelectionOnly))
        return false;
    if (checkOnly)
        return true;
    const double projectStart = gTransport().getStartTime().convertInto(gSecondsDomain);
    const bool clearOverlaps = clearsOverlaps(editor);
    MEditTransaction transaction(editor.currentRoot());
    for (const auto& [event, context] : targets.audioTargets()) {
        if (!event->getClip() || event->hasFlag(MEvent::kPositionLocked))
            continue;
        const double start = context->eventStartToGlobal(event);
        const double offset = context->eventOffsetToGlobal(event);
        // Origin times are times of day: a project started the day before wraps round.
        double origin = event->getClip()->getOriginTime() - projectStart;
        if (origin < 0.0)
            origin += kSecondsPerDay;
        if (origin != start - offset)
            moveTo(transaction, event, *context, context->globalToLocal(origin + offset), clearOverlaps);
    }
    if (transaction.isEmpty())
        return false;
    transaction.commitWithAction(&action, tr("Move Events to Origin"));
    return true;
}

bool quantizeAudioEvents(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    MAudioTargetList targets;
    if (!MAudioEventOperations::collectAudioEventTargets(
            editor, targets, checkOnly, MAudioEventOperations::kEventSelectionOnly | MAudioEventOperations::kWholePart))
        return false;
    if (!editor.getView())
        return false;
    if (checkOnly)
        return true;
    MMidiQuantize* quantize = PMidiSetup::get().getQuantize();
    if (!quantize)
        return false;
    MRoot* root = editor.currentRoot();
    TSignatureMap* signatures = root ? root->getSignatureMap() : nullptr;
    std::unique_ptr<MBarProvider> bars;
    if (signatures)
        bars = std::make_unique<MSignatureBarProvider>(*signatures);
    else
        bars = std::make_unique<MFixedBarProvider>(kDefaultBarTicks);

    const bool clearOverlaps = clearsOverlaps(editor);
    MEditTransaction transaction(root);
    for (const auto& [event, context] : targets.audioTargets()) {
        if (event->hasFlag(MEvent::kPositionLocked))
            continue;
        const double start = context->eventStartToGlobal(event);
        const double snap = context->eventPositionToGlobal(event, event->getSnapPoint());
        const double distance = snap - start;
        const double p = context->secondsToPPQ(snap);
        const double q = quantize->quantize(p, *bars, MMidiQuantize::kNearest);
        if (!isNearlyEqual(q, p, kQuantizeTolerance))
            moveTo(transaction, event, *context, context->globalToLocal(context->ppqToSeconds(q) - distance),
                   clearOverlaps);
    }
    if (transaction.isEmpty())
        return false;
    transaction.commitWithAction(&action, tr("Quantize"));
    return true;
}

bool syncPointToCursor(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    MAudioTargetList targets;
    if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, false, MAudioEventOperations::kSkipParts))
        return false;
    const double cursor = gTransport().getPosition().convertInto(gSecondsDomain);
    MEditTransaction transaction(editor.currentRoot());
    for (const auto& [event, context] : targets.audioTargets()) {
        // Both borders count as under the cursor.
        if (cursor < context->eventStartToGlobal(event) || cursor > context->eventEndToGlobal(event))
            continue;
        if (checkOnly)
            return true;
        const double position = context->globalToContentPosition(event, cursor);
        if (position != event->getSnapPosition())
            transaction.addCommand(new MSnapPointCommand(event, context->getNode(), position));
    }
    if (checkOnly)
        return false;
    if (!transaction.isEmpty())
        transaction.commitWithAction(&action, tr("Set Sync Point To Cursor"));
    return true;
}

} // namespace lumetra
