#pragma once
// The physical controls of a MIDI control surface: each control's name and the message it
// sends and receives. The generic remote owns one map; its banks refer to the controls by
// their position in the map (the control index).

#include "foundation/containers/CmArray.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>
#include <string>

namespace lumetra {

class FByteStream;
class PUniXmlReader;

class PUniRemoteControlEntry : public CmObject {
    LUMETRA_DECLARE_CLASS(PUniRemoteControlEntry, CmObject)
public:
    // Status kinds beside the MIDI status bytes.
    static constexpr uint8_t kKindRpn = 1;
    static constexpr uint8_t kKindNrpn = 2;
    static constexpr uint8_t kKindPairedController = 3; // the value is the controller number
    static constexpr uint8_t kKindDisplay = 4;          // a text field of a surface's display
    static constexpr uint8_t kKindMachineControl = 5;   // shown only
    static constexpr uint8_t kKindButtonPair = 6;       // controller and a data byte, bit 0 the state
    static constexpr uint8_t kKindPitchBend = 224;
    // Flags.
    static constexpr uint32_t kReceive = 0x01;
    static constexpr uint32_t kTransmit = 0x02;
    static constexpr uint32_t kRelative = 0x04;
    static constexpr uint32_t kHighResolution = 0x10;
    // The kinds the status menu offers, in its order.
    static constexpr uint8_t kMenuKinds[11] = {176, 192, 208, 160, 144, 128, 2, 1, 3, 5, 6};
    // The flags the flags column shows and its menu switches, in their order.
    static constexpr uint32_t kShownFlags[3] = {kReceive, kTransmit, kRelative};
    static constexpr const char* kShownFlagNames[3] = {"Receive", "Transmit", "Relative"};

    PUniRemoteControlEntry() = default;
    PUniRemoteControlEntry(const char* name, uint8_t status, uint8_t channel, uint16_t address, uint32_t max,
                           uint32_t flags);
    CmObject* clone() const override { return new PUniRemoteControlEntry(*this); }

    // Name, status uint8, channel uint8, address uint16, max uint32, flags uint32.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // One "<ctrl>...</ctrl>" line of a description.
    void writeXml(std::string& out) const;
    bool readXml(PUniXmlReader& reader);

    void getStatusText(CmStr& text) const;
    void getAddressText(CmStr& text) const;
    void getFlagsText(CmStr& text) const;

    uint8_t status = 176;
    uint8_t channel = 0;
    uint16_t address = 0;
    uint32_t max = 127;
    uint32_t flags = kReceive;
    CmStr name;
};

class PUniRemoteControlMap : public FShared {
    LUMETRA_DECLARE_CLASS(PUniRemoteControlMap, FShared)
public:
    explicit PUniRemoteControlMap(const char* name = nullptr);
    PUniRemoteControlMap(const PUniRemoteControlMap& other);
    PUniRemoteControlMap& operator=(const PUniRemoteControlMap&) = delete;
    ~PUniRemoteControlMap() override;
    CmObject* clone() const override { return new PUniRemoteControlMap(*this); }

    const CmStr& getName() const { return name_; }
    void setName(const char* name) { name_ = name ? name : ""; }

    // Takes the control over; false (the caller keeps it) when the list refuses it.
    bool addControl(PUniRemoteControlEntry* control);
    void removeControlAt(int32_t index);
    PUniRemoteControlEntry* getControl(int32_t index) const;
    int32_t getControlCount() const { return controls_.getCount(); }
    int32_t findControlByName(const char* name) const;
    // The first control, in index order, that the message fits.
    PUniRemoteControlEntry* findControl(uint8_t status, uint8_t channel, int32_t data1, int32_t data2,
                                        int32_t* index = nullptr) const;
    bool hasParameterControls() const { return parameterControls_ != 0; }

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    void writeXml(std::string& out) const;
    // From just after the "ctrltable" tag to its closing tag; the map is emptied first.
    bool readXml(PUniXmlReader& reader);

private:
    CmStr name_;
    CmArray controls_{64, 64}; // owned
    uint8_t parameterControls_ = 0;
};

// The map a fresh generic remote starts with: "Standard MIDI", five rows of sixteen
// controllers (volume, pan, sustain and the two effect controls) on the sixteen channels.
class PUniStandardMIDIControlMap : public PUniRemoteControlMap {
    LUMETRA_DECLARE_CLASS(PUniStandardMIDIControlMap, PUniRemoteControlMap)
public:
    PUniStandardMIDIControlMap();
    CmObject* clone() const override { return new PUniStandardMIDIControlMap(*this); }
};

// Three switches of a flag word as the setup window's flag column shows them.
void remoteFlagLetters(uint32_t flags, const uint32_t (&bits)[3], const char* const (&names)[3], CmStr& text);

void registerRemoteControlMapClasses();

} // namespace lumetra
