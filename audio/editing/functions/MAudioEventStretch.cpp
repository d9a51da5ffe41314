// The time-stretch tool's operation: an audio event (or every audio event of an audio part)
// stretched so that one border moves to a position. Each stretch is a process command, a
// post command and a macro that the post command fills once the new length is known.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/PTimeStretchPostCommand.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "foundation/object/FAutoRelease.h"
#include "midi/numeric/NumericHelpers.h"
#include "model/MAccessor.h"
#include "model/MEventOperations.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MMoveCommand.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra {

namespace {

// Builds the commands that stretch an audio event, or the visible audio events of a part, so that
// one border lands on a given position. stretchToPosition performs nothing itself: it derives a
// factor from the old and new length and appends commands to the caller's macro. Their order
// matters, as each process command comes before the post command that uses its result, and the
// macro being filled comes after both. Clips and part nodes with other users are cloned first, so
// that those users keep their sound and layout.
int32_t toInt32(double value) { return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))); }

// A clip that other events use too is stretched as a copy of its own.
PAudioClip* copyWhenShared(PAudioClip* clip)
{
    // Null tells the caller to work on the clip itself, since nobody else uses it.
    if (clip->getUserCount() <= 1)
        return nullptr;
    auto* copy = static_cast<PAudioClip*>(clip->clone());
    // Root and owner are set explicitly so that the copy belongs to the same project and pool as
    // its source.
    copy->setRoot(clip->getRoot());
    copy->setOwner(clip->getOwner());
    return copy;
}

// The preferences are applied after the range and factor in either case; preferencesFirst adds an
// earlier pass before these are set.
PAudioProcessCommand* stretchCommand(PAudioClip* source, int32_t start, int32_t length, float factor, bool preferencesFirst)
{
    // The local reference ends with this function, so the process lives on only through the
    // command built from it.
    FReleasedPtr<PQuoravelTimeProcess> process(new PQuoravelTimeProcess);
    if (preferencesFirst)
        process->applyToolPreferences();
    process->setSource(source);
    process->setStart(start);
    process->setLength(length);
    process->setFactor(factor);
    process->applyToolPreferences();
    return new PAudioProcessCommand(process.get());
}

// The node's events in its order.
std::vector<MEvent*> eventsOf(MDataNode* node)
{
    return MEventOperations::readEvents(node ? node->createAccessor(MAccessor::kRead) : nullptr);
}

double inDomain(double seconds, const TTimeDomain& domain) { return TTime(gSecondsDomain, seconds).convertInto(domain); }

} // namespace

// On false the macro has received no commands, because every check comes before the first
// addCommand.
bool MAudioEventOperations::stretchToPosition(MEvent* event, const MContext& context, MMacroCommand* macro,
                                              double position, bool fromStart)
{
    if (!event || !macro)
        return false;
    const double start = context.eventStartToGlobal(event);
    const double end = context.eventEndToGlobal(event);
    const double oldLength = end - start;
    // A length near zero would make the division for the factor meaningless.
    if (isNearlyEqual(oldLength, 0.0, 0.0001))
        return false;
    // The opposite border stays fixed. For an event from 2 to 6 s, moving the start to 4 gives
    // length 2 and factor 0.5; moving the end to 8 gives length 6 and factor 1.5.
    const double newLength = fromStart ? end - position : position - start;
    if (newLength <= 0.0)
        return false;
    const double factor = newLength / oldLength;
    if (isNearlyEqual(factor, 0.0, 0.00001))
        return false;

    if (auto* audio = dynamic_cast<MAudioEvent*>(event)) {
        PAudioClip* clip = audio->getClip();
        if (!clip)
            return false;
        PAudioClip* copy = copyWhenShared(clip);
        PAudioProcessCommand* command = stretchCommand(copy ? copy : clip, toInt32(audio->getOffset()),
                                                       toInt32(audio->getLength()), float(factor), false);
        macro->addCommand(command);
        // Still empty when added. It stands behind the post command, which puts the follow-up
        // commands into it before its own turn comes.
        auto* filled = new MMacroCommand;
        macro->addCommand(new PTimeStretchPostCommand(filled, command, copy, audio, context.getNode(), fromStart,
                                                      fromStart ? context.globalToLocal(position) : 0.0,
                                                      toInt32(audio->getOffset())));
        macro->addCommand(filled);
        return true;
    }

    auto* part = dynamic_cast<MAudioPartEvent*>(event);
    MDataNode* node = part ? part->getNode() : nullptr;
    if (!node)
        return false;
    MDataNode* copiedNode = nullptr;
    // Other parts show the same node, so the changes go to a clone that this part receives at the
    // end.
    if (node->getUserCount() > 1) {
        copiedNode = dynamic_cast<MDataNode*>(node->clone());
        if (!copiedNode)
            return false;
        node = copiedNode;
    }
    MContext inner(context, part);
    // The part's start in the units of the events inside it, the fixed point for scaling their
    // positions.
    const double sLocal = inner.globalToLocal(start);
    auto* post = new MMacroCommand;
    for (MEvent* x : eventsOf(node)) {
        const double xStart = inner.eventStartToGlobal(x);
        const double xEnd = inner.eventEndToGlobal(x);
        // Events that end before the part's visible start are left as they are.
        if (xEnd <= start)
            continue;
        if (xStart > end) {
            auto* move = new MSizeCommand(x, node, x->getStart() + (newLength - oldLength), 0.0, 0.0);
            // Only the start is to change; without this the zeros passed for length and offset
            // would be applied too.
            move->setFlag(MSizeCommand::kApplyLength | MSizeCommand::kApplyOffset, false);
            macro->addCommand(move);
            continue;
        }
        auto* audio = dynamic_cast<MAudioEvent*>(x);
        PAudioClip* clip = audio ? audio->getClip() : nullptr;
        if (!clip)
            continue;
        PAudioClip* copy = copyWhenShared(clip);
        int32_t rangeStart = toInt32(audio->getOffset());
        int32_t rangeLength = toInt32(audio->getLength());
        // Only the portion from the part's start on is stretched. With offset 1000, length 5000
        // and p = 3000, the range becomes 3000 frames from 3000. The length is adjusted first
        // because it needs the old rangeStart.
        if (xStart < start) {
            const int32_t p = toInt32(inner.globalToContentPosition(audio, start));
            rangeLength -= p - rangeStart;
            rangeStart = p;
        }
        PAudioProcessCommand* command = stretchCommand(copy ? copy : clip, rangeStart, rangeLength, float(factor), true);
        macro->addCommand(command);
        // The distance from the part's start is scaled: with sLocal 10, a start of 14 and factor
        // 1.5, the new start is 16. All events share the one post macro.
        macro->addCommand(new PTimeStretchPostCommand(post, command, copy, audio, node, true,
                                                      (x->getStart() - sLocal) * factor + sLocal, rangeStart));
    }
    // Added after every process and post command of the loop, so that it is complete when its turn
    // comes.
    macro->addCommand(post);
    if (copiedNode)
        post->addCommand(new MSetNodeCommand(part, context.getNode(), copiedNode));

    // The part's new length is measured in its own domain.
    const TTimeDomain& domain = part->getDomain();
    // Both borders are converted before subtracting, because in a musical domain the same number
    // of seconds can span different tick counts at different places.
    const double partLength = fromStart ? inDomain(end, domain) - inDomain(position, domain)
                                        : inDomain(position, domain) - inDomain(start, domain);
    auto* size = new MSizeCommand(part, context.getNode(), fromStart ? context.globalToLocal(position) : 0.0,
                                  partLength, 0.0);
    size->setFlag(MSizeCommand::kApplyOffset, false);
    // When the end moves, the start passed above is only a placeholder 0.0 and must not be
    // applied.
    if (!fromStart)
        size->setFlag(MSizeCommand::kApplyStart, false);
    post->addCommand(size);
    return true;
}

} // namespace lumetra
