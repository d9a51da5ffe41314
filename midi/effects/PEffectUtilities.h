#pragma once
// Small value classes of the timed MIDI effects: a low-frequency waveform in musical time
// (`PpqOscillator`), one step of a pattern (`NoteVector`), the growable table of steps
// (`NoteVectorArray`) and a one-bar step pattern (`MiniSequence`).

#include "foundation/object/CmObject.h"

#include <array>
#include <cstdint>
#include <random>

namespace lumetra {

class FArchive;

class PpqOscillator : public CmObject {
    LUMETRA_DECLARE_CLASS(PpqOscillator, CmObject)
public:
    static constexpr int32_t kLastShape = 12;
    // Two 4/4 bars at 480 ticks a quarter.
    static constexpr double kDefaultEnvelopeLength = 3840.0;

    PpqOscillator() = default;
    PpqOscillator(int32_t shape, int32_t period, int32_t step, int32_t minimum, int32_t maximum, double start);
    PpqOscillator(const PpqOscillator& other) = default;
    PpqOscillator& operator=(const PpqOscillator& other) = default;
    CmObject* clone() const override { return new PpqOscillator(*this); }

    // The output at tick t: minimum + waveform (0.0 to 1.0) * (maximum - minimum); a shape
    // past the last gives the minimum.
    int32_t valueAt(double t);
    // The next point of the step grid anchored at start after t.
    double nextStep(double t) const;
    // Falling for shapes 2, 9 and 12, rising for the others up to the last.
    void resetDirection();
    void restart(double t);
    // Shape 4 draws from a generator of the oscillator's own.
    void seed(uint32_t value) { random_.seed(value); }

    int32_t getShape() const { return shape_; }
    void setShape(int32_t shape) { shape_ = shape; }
    int32_t getDirection() const { return direction_; }
    void setDirection(int32_t direction) { direction_ = direction < 0 ? -1 : 1; }
    double getEnvelope() const { return envelope_; }
    void setEnvelopeLength(double length) { envelopeLength_ = length; }
    bool getToggle() const { return toggle_; }
    double getStart() const { return start_; }
    // The grid's and the waveform's origin, without touching the direction.
    void setOrigin(double t) { start_ = t; }
    int32_t getPeriod() const { return period_; }
    void setPeriod(int32_t period) { period_ = period; }
    int32_t getStep() const { return step_; }
    void setStep(int32_t step) { step_ = step; }
    int32_t getMinimum() const { return minimum_; }
    void setMinimum(int32_t minimum) { minimum_ = minimum; }
    int32_t getMaximum() const { return maximum_; }
    void setMaximum(int32_t maximum) { maximum_ = maximum; }
    double getEnvelopeLength() const { return envelopeLength_; }

    // shape, period, step, minimum, maximum (int32), start, envelope length (f64).
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    int32_t shape_ = 0;
    int32_t period_ = 480;
    int32_t step_ = 120;
    int32_t minimum_ = 0;
    int32_t maximum_ = 127;
    double start_ = 0.0;
    double envelopeLength_ = kDefaultEnvelopeLength;
    double phaseStep_ = 0.0;
    double envelope_ = 1.0;
    bool toggle_ = false;
    int32_t direction_ = 1;
    std::minstd_rand random_;
};

// One step of a pattern.
class NoteVector : public CmObject {
    LUMETRA_DECLARE_CLASS(NoteVector, CmObject)
public:
    enum Byte : int32_t { kNote = 0, kVelocity = 1, kReleaseVelocity = 2 };
    NoteVector() = default;
    NoteVector(const NoteVector& other) = default;
    NoteVector& operator=(const NoteVector& other) = default;
    CmObject* clone() const override { return new NoteVector(*this); }
    // Version 0, time, muted, the six bytes, the three values, the further value, the flag.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    double time = 0.0;
    bool muted = false;
    std::array<int8_t, 6> bytes{};
    // The first is the step's length in ticks.
    std::array<int32_t, 3> values{};
    int32_t extra = 0;
    bool flag = false;
};
using NoteEvent = NoteVector;

// The steps of one pattern, always in one block of their own.
class NoteVectorArray {
public:
    NoteVectorArray() = default;
    NoteVectorArray(const NoteVector* records, int32_t count) { assign(records, count); }
    NoteVectorArray(const NoteVectorArray& other) { assign(other.getData(), other.getCount()); }
    NoteVectorArray& operator=(const NoteVectorArray& other);
    ~NoteVectorArray() { clear(); }

    // The record at the index (below 0: the first), growing the array to hold it. When the
    // array cannot grow: its last record, or none when it is empty.
    NoteVector* at(int32_t index);
    int32_t getCount() const { return count_; }
    NoteVector* getData() const { return records_; }
    void clear();
    // Keeps the first records; new ones are default records. False (nothing changes) when
    // the block cannot be had.
    bool resize(int32_t count);
    // Copies of the records; nothing changes for none.
    void assign(const NoteVector* records, int32_t count);
    // The largest table a pattern keeps.
    static constexpr int32_t kMaximumCount = 1 << 16;

private:
    NoteVector* records_ = nullptr; // owned
    int32_t count_ = 0;
};

// A one-bar step pattern.
class MiniSequence : public CmObject {
    LUMETRA_DECLARE_CLASS(MiniSequence, CmObject)
public:
    static constexpr double kSentinelTime = 2147483647.0;
    struct Voice {
        int8_t note = 0;
        int32_t value = -1; // -1: not set
    };

    MiniSequence() = default;
    MiniSequence(int32_t length, int32_t stepSize) : length_(length), stepSize_(stepSize) {}
    MiniSequence(const MiniSequence& other) = default;
    CmObject* clone() const override { return new MiniSequence(*this); }

    // length / stepSize steps at note 64 (the first voice when voices select), velocity 100,
    // then a sentinel step; the cursor goes to the first step. False when the step size
    // does not divide a bar into a table the pattern can keep.
    bool build();

    int32_t getLength() const { return length_; }
    int32_t getStepSize() const { return stepSize_; }
    void setVoiceSelect(bool on) { voiceSelect_ = on; }
    bool isVoiceSelect() const { return voiceSelect_; }
    bool isMuted() const { return muted_; }
    void setMuted(bool on) { muted_ = on; }
    Voice& voice(int32_t index) { return voices_[size_t(index < 0 ? 0 : (index > 3 ? 3 : index))]; }
    NoteVectorArray& getSteps() { return steps_; }
    const NoteVectorArray& getSteps() const { return steps_; }
    int32_t getCursor() const { return cursor_; }
    void setCursor(int32_t cursor) { cursor_ = cursor; }
    double getBarStart() const { return barStart_; }
    void setBarStart(double start) { barStart_ = start; }

    bool write(FArchive& archive) override;
    // Counts (steps, voices) are bounded by the bytes left.
    bool read(FArchive& archive) override;

private:
    int32_t length_ = 1920;
    int32_t stepSize_ = 480;
    int32_t reserved_ = 0;
    NoteVectorArray steps_;
    bool muted_ = false;
    bool voiceSelect_ = false;
    std::array<Voice, 4> voices_{};
    int32_t cursor_ = 0;
    double barStart_ = 0.0;
};

void registerEffectUtilityClasses();

} // namespace lumetra
