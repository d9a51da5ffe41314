#pragma once
// The values that hold MIDI quantities and turn them into text and back: notes, velocities,
// programs, banks, keys, scales, channels, voices, note lengths in ticks and the MIDI
// mixer's pan. Typed texts never fail: what matches nothing falls back to a number, every
// conversion saturates, and each value clamps to its range.

#include "ui/controls/UValue.h"

#include <cstdint>

namespace lumetra {

// A note number, shown by the note name style ("C3", "C3/60", "Do3", "c'").
class PMidiNoteValue : public UValue {
    LUMETRA_DECLARE_CLASS(PMidiNoteValue, UValue)
public:
    // The longest name part that can match a note name.
    static constexpr int32_t kMaxNameLength = 9;

    // The note as given, range 0..127 (clamped at the first set).
    explicit PMidiNoteValue(int32_t note = 0);
    // Note 0, then the limits as setMin and setMax take them.
    PMidiNoteValue(int32_t min, int32_t max);

    int32_t getValue() const override { return value_; }
    // Clamps into [min, max]; announces only a change.
    void setValue(int32_t value) override;
    int32_t getMin() const override { return min_; }
    int32_t getMax() const override { return max_; }
    // Only 0..127 are taken; the value is clamped again. Nothing keeps min <= max.
    void setMin(int32_t min) override;
    void setMax(int32_t max) override;

    void getString(CmStr& text) const override;
    // A note name with its octave, else a relative entry.
    void setString(const char* text) override;
    // "12" gives 12, "2+" adds two, "2*" doubles, "0/" keeps the value.
    void setRelative(const char* text);

    // The text of a note in the current style.
    static void textFor(int32_t note, CmStr& text);

    // int32 minimum, int32 maximum, then the value.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

protected:
    QuietState saveQuietState() const override { return {value_, 0}; }
    void restoreQuietState(const QuietState& state) override { value_ = int32_t(state.first); }

private:
    int32_t value_ = 0;
    int32_t min_ = 0;
    int32_t max_ = 127;
};

class PVelocityValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PVelocityValue, UIntValue)
public:
    explicit PVelocityValue(int32_t velocity = 0);
};

// A program number shown one-based; -1 is "Off".
class PProgramValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PProgramValue, UIntValue)
public:
    explicit PProgramValue(int32_t program = 0);
    void getString(CmStr& text) const override;
    // A text starting with a digit is the one-based number; any other text is Off.
    void setString(const char* text) override;
};

// A bank number shown as it is (not one-based); -1 is "Off".
class PBankValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PBankValue, UIntValue)
public:
    explicit PBankValue(int32_t bank = 0);
    void getString(CmStr& text) const override;
    void setString(const char* text) override;
};

// A key 0..11 (C to B) shown by its note name.
class PMidiKeyValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PMidiKeyValue, UIntValue)
public:
    static constexpr int32_t kMaxNameLength = 11;

    explicit PMidiKeyValue(int32_t key = 0);
    void getString(CmStr& text) const override;
    // A note name (case ignored); a text that names no key changes nothing.
    void setString(const char* text) override;
    // int32 minimum, int32 maximum, then the value; the limits read back change nothing.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
};

// One of 22 scales; snapToScale moves a note onto the scale built on a key.
class PMidiScaleValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PMidiScaleValue, UIntValue)
public:
    static constexpr int32_t kScaleCount = 22;
    static constexpr int32_t kNoScale = 21;

    explicit PMidiScaleValue(int32_t scale = 0);
    void getString(CmStr& text) const override;
    // A translated scale name, else the number from the first digit on.
    void setString(const char* text) override;
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    // The untranslated name of a scale; "No Scale" outside 0..21.
    static const char* getScaleName(int32_t scale);
    // note + the scale's offset for its distance above the key; not clamped (a scale or
    // distance outside the tables adds 0).
    static int32_t snapToScale(int32_t scale, int32_t note, int32_t key);
    // The same, held within 0..127.
    static int32_t snapToScaleClamped(int32_t scale, int32_t note, int32_t key);
};

// A value that shows and edits its second inner value when it has one, else its first
// (neither is owned; the MIDI mixer sets them).
class PMidiPanVolumeValue : public UValue {
    LUMETRA_DECLARE_CLASS(PMidiPanVolumeValue, UValue)
public:
    PMidiPanVolumeValue() = default;
    void setValues(UValue* first, UValue* second);
    UValue* getFirst() const { return first_; }
    UValue* getSecond() const { return second_; }

    int32_t getValue() const override;
    void setValue(int32_t value) override;
    int32_t getMin() const override;
    int32_t getMax() const override;
    void getString(CmStr& text) const override;
    void setString(const char* text) override;

private:
    UValue* shown() const { return second_ ? second_ : first_; }

    UValue* first_ = nullptr;
    UValue* second_ = nullptr;
};

// A channel 0..15 shown one-based; -1 is "ANY". The mouse wheel runs reversed.
class PMidiChannelValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PMidiChannelValue, UIntValue)
public:
    PMidiChannelValue();
    void getString(CmStr& text) const override;
    // 1..16 give the channel, any other number "ANY"; no text changes nothing.
    void setString(const char* text) override;
};

// A voice 0..7 shown one-based.
class PVoiceValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PVoiceValue, UIntValue)
public:
    explicit PVoiceValue(int32_t voice = 0);
    void getString(CmStr& text) const override;
    // 1..8 give the voice; anything else changes nothing.
    void setString(const char* text) override;
};

// A note length in ticks (480 a quarter note), shown by its note value where it has one.
class PTicksValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PTicksValue, UIntValue)
public:
    static constexpr int32_t kMaxTicks = 4800000;
    static constexpr int32_t kStepCount = 18;

    PTicksValue();
    void getString(CmStr& text) const override;
    // A note-value text sets its ticks without telling the owner; anything else is read as
    // a number.
    void setString(const char* text) override;
    void increment() override;
    void decrement() override;

    // The next length of the step table up or down from a value; at or above the longest
    // step, stepping up keeps the value.
    static int32_t nextStep(int32_t value, bool up);
    // The step table's length at an index, clamped into 0 .. kStepCount - 1: triplet,
    // straight and dotted from a thirty-second to a whole note.
    static int32_t stepTicks(int32_t index);
    static void textFor(int32_t ticks, CmStr& text);
};

// The MIDI mixer's pan: -64 is "Off", 0 the centre.
class PMidiPanValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PMidiPanValue, UIntValue)
public:
    PMidiPanValue(int32_t min = -64, int32_t max = 64) : UIntValue(min, max) {}
    void getString(CmStr& text) const override;
};

void registerMidiValueClasses();

} // namespace lumetra
