/*
 * Declares the velocity effect with its four values, which a parameter table exposes by id and by
 * skin name. Edits reach the note path through the plain values and, for the ratio, through a
 * cached atomic factor.
 */
#pragma once
// "Compress": scales the part of a note-on velocity above a threshold by a ratio, then adds
// a gain.

#include "midi/effects/PBuiltinEffects.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

#include <atomic>

namespace lumetra {

class MidiCompressor : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(MidiCompressor, PMidiEffectBase)
public:
    static constexpr const char* kComponent = "Compress";
    // These ids serve as the values' tags and as keys of the parameter table; parameterChanged
    // recognises the ratio by its id.
    static constexpr int32_t kChannelId = 8192;
    static constexpr int32_t kThresholdId = 8193;
    static constexpr int32_t kRatioId = 8194;
    static constexpr int32_t kGainId = 8195;
    static constexpr int32_t kRatioChoices = 10;
    // What the part above the threshold is divided by; below 1 it expands.
    static constexpr double kRatioFactors[kRatioChoices] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};

    MidiCompressor();
    ~MidiCompressor() override;

    // Static and free of state, so the curve can be worked out without an effect. The factor must
    // not be zero, since it divides.
    static int32_t compress(int32_t velocity, int32_t threshold, double factor, int32_t gain);

    bool processEvent(PEvent* event) override;
    UValue* queryParameterKind5(int32_t tag) override { return parameters_.answer(*this, tag); }
    UValue* getParameterTag(const char* name) override { return parameters_.byName(*this, name); }
    bool parameterChanged(UValue* value, double time) override;
    bool hasInspector() const override { return true; }
    bool hasEditor() const override { return true; }
    UView* openEditor(int32_t mode, const char* title) override;
    bool closeEditors() override { return closeBuiltinEditors(*this); }
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    double getRatioFactor() const { return ratioFactor_.load(std::memory_order_relaxed); }

protected:
    bool answersSendCondition() const override { return true; }

private:
    void refreshFactor();

    PMidiChannelValue channel_;
    UIntValue threshold_{1, 127};
    UStringListValue ratio_;
    UIntValue gain_{-100, 100};
    // Holds pointers to the values above, which must stay members of the same object for as long
    // as the table is used.
    PEffectParameterTable parameters_;
    // Written when the ratio changes and read while notes are processed; atomic so that a reader
    // gets a whole double. No other data depends on it, so relaxed order is enough.
    std::atomic<double> ratioFactor_{1.0};
};

} // namespace lumetra
