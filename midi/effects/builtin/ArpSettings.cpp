/*
 * Translates what the controls choose into the mode word and step pattern that ArpEngine reads.
 * The functions keep no state: a changed word is returned for the caller to store, while a pattern
 * is written into the caller's arrays. ArpTabValue is the control for one pattern step.
 */
#include "midi/effects/builtin/ArpSettings.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/PMidiValues.h"

#include <cstring>

namespace lumetra {

namespace arpsettings {

namespace {

constexpr uint32_t kModeBits = ArpSharedState::kInvert | ArpSharedState::kUpOnly | ArpSharedState::kDownOnly |
                               ArpSharedState::kRandom;
constexpr uint32_t kChoiceBits[kChoiceCount] = {0, ArpSharedState::kInvert, ArpSharedState::kUpOnly,
                                                ArpSharedState::kDownOnly, ArpSharedState::kRandom};
constexpr uint32_t kChanged = ArpSharedState::kRebuild | ArpSharedState::kRebuildToo;

} // namespace

int32_t noteValueTicks(int32_t index) { return PTicksValue::stepTicks(index); }

uint32_t withChoice(uint32_t word, int32_t choice)
{
    if (choice < 0 || choice >= kChoiceCount)
        return word;
    // Clearing the four mode bits first keeps the choices exclusive: 0x84 with Invert becomes
    // 0x80, then 0x181 with both rebuild bits.
    return (word & ~kModeBits) | kChoiceBits[choice] | kChanged;
}

uint32_t withSwitch(uint32_t word, int32_t choice, bool useClassic)
{
    // Tested before the bits below are cleared, so a bad choice leaves the whole word untouched.
    if (choice < 0 || choice >= kChoiceCount)
        return word;
    word &= ~uint32_t(ArpSharedState::kRecMode | ArpSharedState::kWalk);
    if (!useClassic && choice != kRandom)
        word |= ArpSharedState::kWalk;
    return withChoice(word, choice);
}

int32_t choiceOf(uint32_t word)
{
    for (int32_t choice : {kInvert, kUpOnly, kDownOnly, kRandom})
        if (word & kChoiceBits[choice])
            return choice;
    // Normal has no bit of its own; it is what remains when none of the four is set.
    return kNormal;
}

int32_t patternFromSteps(std::array<int32_t, ArpSharedState::kPatternSteps>& steps,
                         std::array<int16_t, ArpSharedState::kPatternSteps>& pattern)
{
    int32_t length = 0;
    bool ended = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        // The first 0 clears the rest in both arrays: 4, 2, 0, 3 becomes 4, 2, 0, 0 with length 2.
        ended = ended || steps[i] == 0;
        if (ended)
            steps[i] = 0;
        else
            ++length;
        pattern[i] = int16_t(steps[i]);
    }
    return length;
}

} // namespace arpsettings

void ArpTabValue::getString(CmStr& text) const
{
    if (value_ == 0)
        text = tr("Off");
    else
        text.format("%d", int(value_));
}

void ArpTabValue::setString(const char* text)
{
    // The untranslated word is accepted too, so "Off" gives 0 in every language.
    if (text && (std::strcmp(text, "Off") == 0 || std::strcmp(text, tr("Off")) == 0))
        changeValue(0);
    else
        UIntValue::setString(text);
}

void registerArpSettingsClasses()
{
    registerClass<ArpTabValue>(UIntValue::classRecord(), &createDefaultInstance<ArpTabValue>);
}

} // namespace lumetra
