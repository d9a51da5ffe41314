#pragma once
// The MIDI values that plug-ins get from the host-class table by class identifier: host
// values that hold a MIDI note, velocity, controller or note length (one class, four
// kinds) and one that holds a MIDI channel.

#include "ui/skin/UPlugValue.h"

#include <cstdint>

namespace lumetra {

class PMidiHostValue : public UHostValue {
public:
    enum Kind : int32_t { kNote = 0, kVelocity = 1, kController = 2, kTicks = 3 };

    explicit PMidiHostValue(Kind kind) : kind_(kind) {}
    Kind getKind() const { return kind_; }
    // Makes the value of the kind given at creation, whatever the plug-in asks for; 1 when a
    // value exists.
    int32_t initialize(int32_t kind) override;

private:
    Kind kind_;
};

class PMidiChannelHostValue : public UHostValue {
public:
    // A MIDI channel value ("ANY", 1..16).
    int32_t initialize(int32_t kind) override;
};

// The class identifiers in registration order: the four kinds, then the channel value.
inline constexpr const char* kMidiHostValueIds[5] = {
    "A356699B5FE84D5C81D981A2F75D66C2", "CD8C66F5A8814380B41BCF6A6256885B", "B0BD7A9A46F840A6B4388D9FA33DA646",
    "E596EAB4E4684A0A874236FDE11EEC16", "0B6153729D65463EB8D5330B3507CA29",
};

// The start-up hook "PMidiValues".
bool registerMidiValueHostClasses();
void registerMidiHostValueHooks();

} // namespace lumetra
