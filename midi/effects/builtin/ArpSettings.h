#pragma once
// The arpeggiator's settings as its controls show them: the note values of its step and note
// lengths, the mode word's rules for a chosen mode, the pattern from its twelve step values.

#include "midi/effects/builtin/ArpEngine.h"
#include "ui/controls/UValue.h"

#include <array>
#include <cstdint>

namespace lumetra {

namespace arpsettings {

enum Choice : int32_t { kNormal, kInvert, kUpOnly, kDownOnly, kRandom, kChoiceCount };
inline constexpr const char* kChoiceNames[kChoiceCount + 1] = {"Normal", "Invert", "Up Only", "Down Only", "Random",
                                                                nullptr};
inline constexpr int32_t kNoteValueCount = 18;
// The list's texts; their ticks are PTicksValue's step table at the same index.
inline constexpr const char* kNoteValueNames[kNoteValueCount + 1] = {
    "32T", "32", "32.", "16T", "16", "16.", "8T", "8", "8.", "4T", "4", "4.", "2T", "2", "2.", "1T", "1", "1.", nullptr};
// "16".
inline constexpr int32_t kDefaultNoteValue = 4;
// "Down Only" with its settings changed.
inline constexpr uint32_t kDefaultModeWord = 0x84;

// Ticks of a list index; an index outside the list counts as its nearest end.
int32_t noteValueTicks(int32_t index);
// The word with the choice's mode bits alone set and its settings marked changed; a choice
// outside the list leaves the word as it is.
uint32_t withChoice(uint32_t word, int32_t choice);
// A mode switch: as withChoice, with the keyboard's chord left and the pattern generator
// chosen by `useClassic` (Random has neither).
uint32_t withSwitch(uint32_t word, int32_t choice, bool useClassic);
// The choice the word's mode bits name, the first of Invert, Up Only, Down Only, Random.
int32_t choiceOf(uint32_t word);
// The pattern from the step values in order: from the first step of 0 on, every step is 0.
// Answers the pattern's length, the number of steps above 0 before it.
int32_t patternFromSteps(std::array<int32_t, ArpSharedState::kPatternSteps>& steps,
                         std::array<int16_t, ArpSharedState::kPatternSteps>& pattern);

} // namespace arpsettings

// A pattern step: "Off" for 0, else the number of the chord's note it plays.
class ArpTabValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(ArpTabValue, UIntValue)
public:
    static constexpr int32_t kMaximum = 8;
    ArpTabValue() : UIntValue(0, kMaximum) {}
    CmObject* clone() const override { return new ArpTabValue(*this); }
    void getString(CmStr& text) const override;
    // "Off" chooses 0; anything else is read as a number.
    void setString(const char* text) override;

protected:
    ArpTabValue(const ArpTabValue&) = default;
};

void registerArpSettingsClasses();

} // namespace lumetra
