#pragma once
// "Note 2 CC": every note-on sends a controller with the note's velocity at its start and the
// same controller at 0 at its end. An insert passes the notes on too; a send only the
// controllers.

#include "midi/effects/PBuiltinEffects.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class MidiEnveloper : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(MidiEnveloper, PMidiEffectBase)
public:
    static constexpr const char* kComponent = "Note 2 CC";
    static constexpr int32_t kChannelId = 8192;
    static constexpr int32_t kControllerId = 8201;

    MidiEnveloper();
    ~MidiEnveloper() override;

    bool processEvent(PEvent* event) override;
    UValue* queryParameterKind5(int32_t tag) override { return parameters_.answer(*this, tag); }
    UValue* getParameterTag(const char* name) override { return parameters_.byName(*this, name); }
    bool parameterChanged(UValue*, double) override { return true; }
    bool hasInspector() const override { return true; }
    bool hasEditor() const override { return true; }
    UView* openEditor(int32_t mode, const char* title) override;
    bool closeEditors() override { return closeBuiltinEditors(*this); }
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

protected:
    bool answersSendCondition() const override { return true; }

private:
    void sendController(const PMidiEvent& note, uint8_t value, double time);

    PMidiChannelValue channel_;
    // The envelope's points: shown and stored; the controllers do not follow them.
    UIntValue attack_{0, 127};
    UIntValue decay_{0, 127};
    UIntValue sustain_{0, 127};
    UIntValue release_{0, 127};
    UIntValue attackX_{0, 100};
    UIntValue decayX_{0, 100};
    UIntValue sustainX_{0, 100};
    UIntValue releaseX_{0, 100};
    PControllerValue controller_;
    PEffectParameterTable parameters_;
};

} // namespace lumetra
