#pragma once
// The value encodings of the older generation's mixer maps: two device-specific slots over
// a general list of bit positions, and the table of the eight value kinds a mixer-map
// control names by a 3-bit field.

#include <cstdint>

#include "midi/devicemanager/MidiValue.h"

namespace lumetra {

// A general slot whose message's first byte carries a marker: in mode 0 bit 0x08 is set
// when a value is put; in mode 1 the byte is raised by 4 when a value is put and read 4
// lower when one is taken.
class MidiLxp1MixmapValue : public MidiGeneralValue {
    LUMETRA_DECLARE_CLASS(MidiLxp1MixmapValue, MidiGeneralValue)
public:
    // Made by name: no bit positions, the mode from the archive.
    MidiLxp1MixmapValue() : MidiGeneralValue(nullptr, 0, 0, kMidiNoTag) {}
    // The positions of the mode (0 or 1; another mode is taken as 0).
    explicit MidiLxp1MixmapValue(int32_t mode);
    CmObject* clone() const override { return new MidiLxp1MixmapValue(*this); }

    bool readFrom(const MidiMessage& message, int32_t& out) const override;
    bool writeTo(MidiMessage& message, int32_t value) const override;
    // Only another such slot of the same mode is the same.
    bool isCompatible(const MidiSimpleMessageValue& other) const override;
    int32_t getMode() const { return mode_; }

    // The mode, then the general slot's data.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    int32_t mode_ = 0;
};

// A signed 7-bit value (-64 to 63) shown as 0 to 127; putting one sets the message's first
// byte to 127 when the sign bit landed in its bit 0, else to 0.
class MidiKorg14BitMixmapValue : public MidiGeneralValue {
    LUMETRA_DECLARE_CLASS(MidiKorg14BitMixmapValue, MidiGeneralValue)
public:
    MidiKorg14BitMixmapValue();
    CmObject* clone() const override { return new MidiKorg14BitMixmapValue(*this); }

    bool readFrom(const MidiMessage& message, int32_t& out) const override;
    bool writeTo(MidiMessage& message, int32_t value) const override;
    bool isCompatible(const MidiSimpleMessageValue& other) const override;
};

// The eight value kinds of a mixer-map control. Kinds 0 and 1 share one plain 7-bit byte.
namespace mixmapvalues {
inline constexpr int32_t kKinds = 8;
inline constexpr int32_t kValueBits = 7;
// The slot of a kind (0 to 7), shared by every control of that kind; null outside.
MidiSimpleMessageValue* valueOfKind(int32_t kind);
// The message bytes a kind's value spans from its first byte; 0 outside.
int32_t bytesSpanned(int32_t kind);
} // namespace mixmapvalues

void registerMidiMixmapValueClasses();

} // namespace lumetra
