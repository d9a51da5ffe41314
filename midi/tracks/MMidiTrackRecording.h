#pragma once
// The record side of a MIDI track: the state of a take, the recorder that runs the take's
// steps, and the two small transport clients of recording.
//
// A track owns its take's state (MMidiRecordState) and guards it with its record lock. The
// steps of a take (record target, punch in, the record tick, punch out, turning input into
// recorded events) belong to the recording layer, which installs itself as the tracks'
// recorder at start-up; the track calls it from its punch notifications, its idle pass,
// its write-access and domain messages, its disconnect and its transport stop. Without a
// recorder a track refuses to punch in, so nothing is ever half recorded.

#include "foundation/object/FShared.h"
#include "transport/TTransport.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class MMacroCommand;
class MMidiNote;
class MMidiPartEvent;
class MMidiTrack;
class MPlayContext;
class PMidiEvent;

// A take's fields. Every field is read and written under the track's record lock; the
// track keeps the counted ones through its own setters so that references and the flags
// the input thread reads stay right.
struct MMidiRecordState {
    // Cycle states.
    enum : int16_t { kNoPass = 0, kNewPass = 1, kNewPassHeld = 2 };

    std::vector<MMidiNote*> pendingNotes; // counted: in the record part, waiting for their note-off
    std::vector<MMidiNote*> heldNotes;    // counted: held while no take runs, in global seconds
    int32_t passCount = 0;                // cycle passes of the current take
    double position = 0.0;                // last record position, folded into the cycle
    int16_t cycleState = kNoPass;
};

// The steps of a take, installed by the recording layer (MMidiTrack::setRecorder). Each is
// called on the main thread or the transport's timer thread, never with the track's
// playback lock held; each takes the track's record lock itself.
class MMidiTrackRecorder {
public:
    virtual ~MMidiTrackRecorder() = default;
    // Record into an existing part (on) or stop doing so.
    virtual void setRecordTarget(MMidiTrack& track, MMidiPartEvent* part, bool on) = 0;
    // 1 when the take started or nothing was to be done; 0 when refused.
    virtual int32_t punchIn(MMidiTrack& track, double time) = 0;
    // Ends the take; 1.
    virtual int32_t punchOut(MMidiTrack& track, double time) = 0;
    // Once per idle pass while a take runs, with the transport's play time.
    virtual void recordTick(MMidiTrack& track, double now) = 0;
    // One input event taken from the track's input queue (the caller keeps it).
    virtual void processRecordInput(MMidiTrack& track, PMidiEvent* event) = 0;
};

// Guards a count-in take: made when a take starts while the metronome counts in, it lives
// until the transport next starts, stops or locates. A take that ends while it exists (the
// transport never started) leaves no part behind.
class MRecordCleanup : public FShared, public TTransportClient {
    LUMETRA_DECLARE_CLASS(MRecordCleanup, FShared)
public:
    static constexpr int16_t kStoredVersion = 0;

    // Made by name: no track, not a client.
    MRecordCleanup();
    // Joins the transport's clients and becomes the track's record clean-up.
    explicit MRecordCleanup(MMidiTrack* track);
    MRecordCleanup(const MRecordCleanup&) = delete;
    // Clears the track's reference and leaves the transport's clients.
    ~MRecordCleanup() override;
    CmObject* clone() const override { return nullptr; }

    MMidiTrack* getTrack() const { return track_; }
    // An early count-in note was caught on the record start.
    bool isCaught() const { return caught_ != 0; }
    void setCaught(bool on) { caught_ = on ? 1 : 0; }
    // The track goes first: the guard stays a client but forgets it.
    void forgetTrack() { track_ = nullptr; }

    // Start, stop and locate release the guard and answer true.
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime&, const TTime&) override {}
    bool cycleWrapped() override { return false; }

private:
    bool finish();

    MMidiTrack* track_ = nullptr; // not counted
    uint8_t caught_ = 0;
    bool client_ = false;
};

// A transport client that lives until the transport stops or wraps the cycle. It is made
// by name only; nothing attaches it to the transport, the take's cycle handling being the
// track's own.
class MCycleRecordManager : public FShared, public TTransportClient {
    LUMETRA_DECLARE_CLASS(MCycleRecordManager, FShared)
public:
    static constexpr int16_t kStoredVersion = 0;

    MCycleRecordManager() = default;
    MCycleRecordManager(const MCycleRecordManager& other);
    // Leaves the transport's clients.
    ~MCycleRecordManager() override;
    CmObject* clone() const override { return new MCycleRecordManager(*this); }

    int32_t getFirst() const { return first_; }
    int32_t getSecond() const { return second_; }
    void setFields(int32_t first, int32_t second)
    {
        first_ = first;
        second_ = second;
    }

    // Stop releases it and answers true; a cycle wrap releases it and answers false.
    bool start() override { return false; }
    bool stop() override;
    bool locate(const TTime&) override { return false; }
    void setLocators(const TTime&, const TTime&) override {}
    bool cycleWrapped() override;

private:
    int32_t first_ = 0;
    int32_t second_ = 0;
};

// "Record in Editor", the undo description of a take into an existing part; "Temp".
const char* recordInEditorText();
const char* tempText();

void registerMidiRecordClasses();

} // namespace lumetra
