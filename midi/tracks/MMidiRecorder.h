#pragma once
// The steps of a MIDI take, as the MIDI tracks run them: punch in (choosing or making the
// record part, folding the start into the cycle, opening the undo macro, taking over notes
// held before the take), the record tick of every idle pass (growing the part and the held
// notes, new cycle passes, arming an overwrite), punch out (closing notes, dropping an
// empty take, registering the undo action) and the input events of the take (count-in
// timing, early notes caught on the start, replacing the previous pass in "Overwrite
// Mode", note-offs closing their notes).
//
// Everything runs under the track's record lock, on the main thread or the transport's
// timer thread; nothing here touches the playback lock, and nothing under the record lock
// calls the idle receivers' registry.

#include "midi/tracks/MMidiTrackRecording.h"

#include <cstdint>

namespace lumetra {

class MContext;
class MDataNode;
class MEvent;
class MMidiEvent;
class MMidiNote;
class MMidiTrack;

class MMidiRecorder : public MMidiTrackRecorder {
public:
    // The shortest length (seconds) of a note taken over at the punch-in or closed by a
    // note-off that came before its quantized start.
    static constexpr double kMinimumNoteLength = 0.001;

    // Where a count-in stands: the song time of its reference point, the clock time at
    // that point and the record start (seconds); false while not counting in.
    using CountInSource = bool (*)(double& reference, double& clockTime, double& recordStart);

    // The one recorder the tracks use (installed by the start-up hook "MMidiRecorder").
    static MMidiRecorder& instance();
    static bool install();
    // The metronome layer installs its count-in here (tests their own); none: never
    // counting in.
    static void setCountInSource(CountInSource source);
    static bool countIn(double& reference, double& clockTime, double& recordStart);

    void setRecordTarget(MMidiTrack& track, MMidiPartEvent* part, bool on) override;
    int32_t punchIn(MMidiTrack& track, double time) override;
    int32_t punchOut(MMidiTrack& track, double time) override;
    void recordTick(MMidiTrack& track, double now) override;
    void processRecordInput(MMidiTrack& track, PMidiEvent* event) override;

    // The first pending note of the pitch ends at the note-off (the channel is not
    // compared); none: nothing.
    void recordNoteOff(MMidiTrack& track, const PMidiEvent& noteOff, int32_t releaseVelocity);
    // Into the record part's node: directly for a new part, through an undoable insert
    // (added to the take's macro) for a target. Takes over the caller's reference.
    void insertRecordedEvent(MMidiTrack& track, MDataNode* node, MMidiEvent* event);

    // "Merge": the take glued to the track's parts that overlap it, undoably; the part
    // that remains (the take when nothing overlaps). A take glued in left the node, and the
    // node's reference to it is the caller's.
    MEvent* mergeWithOverlaps(MMidiTrack& track, const MContext& context, MDataNode* trackNode, MMidiPartEvent* part);

    // Released on the event controller's next idle pass (at once without one), detached
    // from its root: a part a take gives up may still be on screen.
    static void releaseLater(MEvent* event);
    // Everything still waiting, at once (the shut-down hook "MMidiRecorder").
    static bool releaseDeferred();

    // The MIDI setup's input filter on the input thread: blocked controllers and channels
    // always, blocked kinds only while a take runs.
    static bool passesInputFilters(const MMidiTrack& track, const PMidiEvent& event);

    // The transport position folded into the cycle while the transport is inside it.
    static double foldIntoCycle(double position, int32_t* passes = nullptr);
    // The catch range of the MIDI setup in seconds.
    static double catchRange();
};

void registerMidiRecorderClasses();

} // namespace lumetra
