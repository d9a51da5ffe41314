/*
 * Quantizes the starts, ends or lengths of a scope's considered notes, and takes that back or
 * makes it permanent. A note's initial offsets are the distance from its current values to its
 * unquantized ones, so current plus offset is the input of each quantize, and repeating one does
 * not pile up rounding. Changes are added to the scope's transaction as commands. Grid work
 * happens in ticks; parts with a linear domain are converted by way of seconds.
 */
#include "editors/midieditors/functions/MMidiQuantizeFunctions.h"

#include "editors/midieditors/functions/MMidiFunctionScope.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/commands/MMoveCommand.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace lumetra {

namespace {

// In ticks. Keeps floating-point residue from producing commands for notes that already sit on
// their target.
constexpr double kMinimumTolerance = 0.00001;
// Divides the source's 0 .. 2147483647 down to 0 .. 1.
constexpr double kRandomRange = 2147483647.0;

int32_t systemRandom() { return int32_t(std::rand()); }

// Atomic, so the source can be swapped while another thread quantizes.
std::atomic<MidiRandomSource> gRandom{&systemRandom};

// Each considered note's new length from its unquantized one (the rule answers false to
// leave the note), set keeping the unquantized length when it changes.
template <class Rule>
void requantizeLengths(MidiFunctionScope& scope, Rule rule)
{
    if (!scope.isReadable())
        return;
    for (MMidiNote* note : scope.consideredNotes()) {
        double length = 0.0;
        // Length plus offset gives back the unquantized length: 230 with an offset of 10 hands 240
        // to the rule. A result equal to the current length adds no command.
        if (rule(note, note->getLength() + note->getInitialLengthOffset(), length) && length != note->getLength())
            scope.transaction().addCommand(
                new MNoteQuantizeCommand(note, scope.node(), length, MNoteQuantizeCommand::kLength));
    }
}

} // namespace

void setQuantizeRandomSource(MidiRandomSource source) { gRandom.store(source ? source : &systemRandom); }

void quantizeNotes(MidiFunctionScope& scope, bool iterative)
{
    PMidiSetup& setup = PMidiSetup::get();
    MMidiQuantize* quantize = setup.getQuantize();
    if (!quantize || !scope.isReadable())
        return;
    // Notes closer than this to their target stay put, which spares small timing nuances. The
    // iterative form ignores the setting, because its partial steps may be smaller.
    double tolerance = double(setup.getNonQuantize());
    if (tolerance < kMinimumTolerance || iterative)
        tolerance = kMinimumTolerance;
    // The share of the distance that remains after one iterative pass: a strength of 0.6 keeps
    // 0.4.
    const double keep = 1.0 - double(setup.getIterativeStrength());
    const double randomRange = double(setup.getRandomQuantize());
    for (MMidiNote* note : scope.consideredNotes()) {
        // The target comes from the unquantized start; the current start serves to measure the
        // move and to blend.
        const double original = scope.toTicks(note->getStart() + note->getInitialStartOffset());
        const double current = scope.toTicks(note->getStart());
        double target = quantize->quantize(original, scope.bars(), MMidiQuantize::kNearest);
        if (!iterative && randomRange > 0.0) {
            const double r = double(gRandom.load()()) / kRandomRange;
            // Maps 0 .. 1 to -range .. +range: with a range of 10, r = 0.75 shifts the target by 5
            // ticks.
            target += (2.0 * r - 1.0) * randomRange;
        }
        // With keep 0.4, current 100 and target 120 the note lands on 120 + 0.4 * (100 - 120) =
        // 112.
        if (iterative)
            target += keep * (current - target);
        // Measured after the random shift and the blend, so it judges the actual move.
        if (std::fabs(target - current) < tolerance)
            continue;
        scope.transaction().addCommand(
            new MNoteQuantizeCommand(note, scope.node(), scope.fromTicks(target), MNoteQuantizeCommand::kStart));
    }
}

void quantizeEnds(MidiFunctionScope& scope)
{
    MMidiQuantize* quantize = PMidiSetup::get().getQuantize();
    if (!quantize)
        return;
    const MContext& context = scope.context();
    const MBarProvider& bars = scope.bars();
    requantizeLengths(scope, [&](MMidiNote* note, double unquantized, double& length) {
        if (scope.isMusical()) {
            // Ticks throughout: no round trip through seconds.
            const double start = context.addOrigin(note->getStart());
            const double end = start + unquantized;
            double e = quantize->quantize(end, bars, MMidiQuantize::kNearest);
            // The nearest grid point may lie on or before the start. On a 120-tick grid a note
            // from 120 to 150 gets 120 first, then 240 from kUpper, so its length becomes 120
            // instead of 0.
            if (e <= start)
                e = quantize->quantize(end, bars, MMidiQuantize::kUpper);
            length = e - start;
            // If the end is still not past the start, the note is left alone.
            return e > start;
        }
        // The start and the new end are compared in seconds, while the grid is asked in ticks.
        const double start = context.eventStartToGlobal(note);
        const double end = context.secondsToPPQ(context.eventPositionToGlobal(note, unquantized));
        double e = context.ppqToSeconds(quantize->quantize(end, bars, MMidiQuantize::kNearest));
        if (e <= start)
            e = context.ppqToSeconds(quantize->quantize(end, bars, MMidiQuantize::kUpper));
        length = context.globalToEventDuration(note, e - start);
        return e > start;
    });
}

void quantizeLengths(MidiFunctionScope& scope, const PMidiLengthSnap& lengthSnap)
{
    const MContext& context = scope.context();
    requantizeLengths(scope, [&](MMidiNote* note, double unquantized, double& length) {
        if (scope.isMusical()) {
            length = lengthSnap.apply(context.addOrigin(note->getStart()), scope.bars(), unquantized);
            return true;
        }
        const double startSeconds = context.eventStartToGlobal(note);
        const double position = context.secondsToPPQ(startSeconds);
        // The domain's period turns the stored length into seconds.
        const double lengthSeconds = unquantized * context.getDomain().getPeriod();
        const double ticks = context.secondsToPPQ(startSeconds + lengthSeconds) - position;
        const double snapped = lengthSnap.apply(position, scope.bars(), ticks);
        // The end is converted as a position and the start subtracted, since under a changing
        // tempo the same ticks last differently from place to place.
        length = context.globalToLocal(context.ppqToSeconds(position + snapped)) - note->getStart();
        return true;
    });
}

void undoQuantize(MidiFunctionScope& scope)
{
    for (MMidiNote* note : scope.consideredNotes()) {
        const double startOffset = note->getInitialStartOffset();
        const double lengthOffset = note->getInitialLengthOffset();
        // Nothing to restore, so no command is added.
        if (startOffset == 0.0 && lengthOffset == 0.0)
            continue;
        // Start 480 with an offset of -7 goes back to 473; the length is restored in the same
        // command.
        scope.transaction().addCommand(new MSizeCommand(note, scope.node(), note->getStart() + startOffset,
                                                        note->getLength() + lengthOffset, 0.0));
    }
}

void freezeQuantize(MidiFunctionScope& scope)
{
    // Notes with both offsets at 0 are already at their unquantized values and are skipped.
    for (MMidiNote* note : scope.consideredNotes())
        if (note->getInitialStartOffset() != 0.0 || note->getInitialLengthOffset() != 0.0)
            scope.transaction().addCommand(new MNoteFreezeCommand(note, scope.node()));
}

} // namespace lumetra
