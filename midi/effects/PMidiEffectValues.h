#pragma once
// The values a MIDI mixer channel shows for its effect slots and its pan and volume.

#include "ui/controls/UValue.h"

#include <cstdint>

namespace lumetra {

// The effects offered for a slot: "No Effect" first, then every available component of
// "Midi Module Class"; an effect that is no longer offered stays listed while selected.
class PEffectListValue : public UStringListValue {
    LUMETRA_DECLARE_CLASS(PEffectListValue, UStringListValue)
public:

    PEffectListValue();
    CmObject* clone() const override;
    // Lists the effects again; the selected name stays selected (appended when it is no
    // longer offered).
    void rebuild();
    // Selects the entry of that name (quietly); false when it is not offered.
    bool selectName(const char* name);
    const char* getSelectedName() const;
    // Shows a text no component offers as the selection (quietly): a slot that holds an
    // effect the program does not have says so.
    void showMissing(const char* text);

protected:
    PEffectListValue(const PEffectListValue& other) : UStringListValue(other) {}
};

void registerMidiEffectValueClasses();

} // namespace lumetra
