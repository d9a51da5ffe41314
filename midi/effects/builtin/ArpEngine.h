#pragma once
// The arpeggiator's engine: keeps the keys held on a track, builds a small sorted table of
// notes from them (or from a chord), and at every step of a tick grid sends one note of it,
// chosen by the mode and folded into a note range. The arpeggiator owns two: one for the
// played input, one for the live input.

#include "midi/effects/PEffectUtilities.h"

#include <array>
#include <cstdint>

namespace lumetra {

class PEvent;
class PMidiEvent;

// What an engine reads of its owner's settings. The engine changes the mode word's 0x40
// bit, the current velocity and the pattern (reversed in "Invert" mode); the rest it only
// reads.
struct ArpSharedState {
    enum Mode : uint32_t {
        kInvert = 0x1,
        kUpOnly = 0x2,
        kDownOnly = 0x4,
        kQuantizedStart = 0x8,
        kRecMode = 0x10,
        kWalk = 0x20, // the classic pattern is off
        kReversed = 0x40,
        kRebuild = 0x80,
        kRebuildToo = 0x100,
        kImmediateRange = 0x200,
        kRandom = 0x400,
    };
    static constexpr int32_t kPatternSteps = 12;
    static constexpr int32_t kChordBytes = 13;

    uint32_t mode = 0;
    int16_t velocity = 64;
    // Low four bits: the table entry (1-based, 0 ends the pattern); bits 4-5: 1 a semitone
    // down, 2 a semitone up.
    std::array<int16_t, kPatternSteps> pattern{4, 2, 3, 1};
    int32_t patternLength = 4;
    // A negative byte ends the chord.
    std::array<int8_t, kChordBytes> chord{64, 69, 74, 79, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t threshold = 1;
    double quantize = 120.0;
    double length = 120.0;
    int32_t range = 0;
    int32_t lowerLimit = 0;
    int32_t upperLimit = 127;
    bool mute = false;
    bool recMode = false;
    bool transportRunning = false;

    void reversePattern();
};

// The engine's view of its owner; every call comes from the thread that runs the engine.
class ArpEngineOwner {
public:
    virtual ~ArpEngineOwner() = default;
    // The state the engine reads and changes. The played and the live engine run on two
    // threads, so an owner gives each its own copy and brings the settings into it.
    virtual ArpSharedState& arpState(bool played) = 0;
    // The next event of the engine's queue starting in [from, to), in time order; the
    // caller owns one reference.
    virtual PEvent* takeArpInput(bool played, double fromTicks, double toTicks) = 0;
    // Back into the engine's queue; the queue takes the caller's reference.
    virtual void requeueArpInput(bool played, PEvent* event) = 0;
    // A cleared note-on the engine fills; none when no event is free.
    virtual PMidiEvent* makeArpNote() = 0;
    // Sets the channel and schedules the note; the caller keeps its reference.
    virtual void sendArpNote(bool played, PMidiEvent* note) = 0;
    // A uniform value in 0 .. 0x7fffffff from the owner's seedable generator.
    virtual uint32_t arpRandom() = 0;
};

class ArpEngine {
public:
    static constexpr int32_t kTableSize = 12;
    static constexpr int32_t kKeys = 128;
    static constexpr int32_t kMaximumStepsPerCall = 999;

    ArpEngine(ArpEngineOwner& owner, bool isPlayed);
    virtual ~ArpEngine() = default;
    ArpEngine(const ArpEngine&) = delete;
    ArpEngine& operator=(const ArpEngine&) = delete;

    void reset();
    // The owner's settings changed: the table is rebuilt before the next step.
    void requestRebuild() { flags_ |= ArpSharedState::kRebuild | ArpSharedState::kRebuildToo; }
    // No steps until a rebuild finds enough keys again.
    void halt() { running_ = false; }
    // The range until the next rebuild sets it from the lowest key.
    void setRange(int32_t lower, int32_t upper);
    // One tick at the clock: takes the input due, then sends the steps due.
    void step();

    bool isPlayed() const { return isPlayed_; }
    bool isRunning() const { return running_; }
    int32_t getCount() const { return count_; }
    int32_t getHeldCount() const { return heldCount_; }
    // Entry i's pitch (0: empty).
    int32_t pitchAt(int32_t index) const { return pitch(table_[size_t(index)]); }
    int32_t getWalkIndex() const { return walkIndex_; }
    int32_t getPatternPosition() const { return patternPosition_; }
    bool isGoingUp() const { return direction_ == 1; }
    int32_t getLower() const { return lower_; }
    int32_t getUpper() const { return upper_; }

    // Set by the owner on reset, locate, cycle wrap, start and stop.
    double clock = 0.0;
    double nextStep = 0.0;

private:
    static int32_t pitch(const NoteVector& entry) { return entry.bytes[NoteVector::kNote]; }
    static void setPitch(NoteVector& entry, int32_t value);
    static int32_t velocity(const NoteVector& entry) { return entry.bytes[NoteVector::kVelocity] & 0x7F; }

    void takeInput(PEvent* event);
    void generate();
    void rebuildFromKeys();
    void rebuildFromChord();
    void startRunning();
    void clearRebuild();
    void sortTable();
    void foldIntoRange();
    // Every entry moved by octaves: down while it is above `above`, up while below `below`.
    void lowerWhileAbove(int32_t above, int32_t floor = 0);
    void raiseWhileBelow(int32_t below);
    void setWalkStart();
    bool patternNote(int32_t& notePitch, int32_t& noteVelocity);
    bool rangeCheckFolds();
    bool walkNote(int32_t& notePitch, int32_t& noteVelocity);
    bool randomNote(int32_t& notePitch, int32_t& noteVelocity);
    int32_t patternStep(int32_t position) const;

    ArpEngineOwner& owner_;
    const bool isPlayed_;
    uint32_t flags_ = ArpSharedState::kRebuild | ArpSharedState::kRebuildToo;
    bool running_ = false;
    int16_t count_ = 0;
    int32_t patternPosition_ = 0;
    std::array<NoteVector, kTableSize> table_;
    int16_t walkIndex_ = 0;
    int16_t heldCount_ = 0;
    int16_t direction_ = 0;
    int16_t first_ = 0;
    int16_t last_ = 0;
    int16_t lower_ = 0;
    int16_t upper_ = 127;
    std::array<NoteVector, kKeys> held_;
};

} // namespace lumetra
