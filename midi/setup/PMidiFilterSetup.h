#pragma once
// The record and thru filter and the chase filter of the MIDI setup: which kinds of
// events, channels and controllers reach recording and MIDI thru, and which kinds the
// player chases after a locate.

#include "foundation/containers/CmBitSet.h"
#include "foundation/object/CmObject.h"

#include <cstdint>

namespace lumetra {

class InputTransformer;

// The event kinds, in the order of the filter bits.
enum MidiEventKind : int32_t {
    kMidiKindNote = 0,
    kMidiKindPolyPressure,
    kMidiKindController,
    kMidiKindProgramChange,
    kMidiKindAftertouch,
    kMidiKindPitchbend,
    kMidiKindSysex,
    kMidiKindCount
};

// The kind of a status byte by its high nibble (0x8 and 0x9 notes, 0xF every system
// message); -1 for a data byte.
int32_t midiEventKind(uint8_t status);

class PMidiFilterSetup : public CmObject {
    LUMETRA_DECLARE_CLASS(PMidiFilterSetup, CmObject)
public:
    static constexpr int32_t kThruShift = 7;
    static constexpr int32_t kDefaultFilterStates = 0x2040; // Sysex, for recording and thru
    static constexpr int32_t kDefaultController = 123;      // all notes off
    static constexpr int32_t kControllerCount = 128;

    PMidiFilterSetup();
    PMidiFilterSetup(const PMidiFilterSetup& other);
    PMidiFilterSetup& operator=(const PMidiFilterSetup& other);
    ~PMidiFilterSetup() override;
    CmObject* clone() const override { return new PMidiFilterSetup(*this); }

    bool isRecordFiltered(uint8_t status) const;
    bool isThruFiltered(uint8_t status) const;
    bool isChannelFiltered(int32_t channel) const;
    void setChannelFiltered(int32_t channel, bool on);
    bool isControllerFiltered(int32_t controller) const;

    int32_t getFilterStates() const { return filterStates_; }
    void setFilterStates(int32_t states) { filterStates_ = states; }
    int32_t getChannelStates() const { return channelStates_; }
    void setChannelStates(int32_t states) { channelStates_ = states; }
    CmBitSet& getControllers() { return controllers_; }
    const CmBitSet& getControllers() const { return controllers_; }
    InputTransformer* getInputTransformer() const { return transformer_; }

    // Same states and controllers.
    bool operator==(const PMidiFilterSetup& other) const;

    // int32 filterStates, int32 channelStates, the controller set, the input transformer.
    bool write(FArchive& archive) override;
    // All or nothing: a failed read leaves the filter as it was.
    bool read(FArchive& archive) override;
    // "filterStates", "channelStates" and the sub-tree "Controllers"; loading keeps what
    // is absent.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    int32_t filterStates_ = kDefaultFilterStates;
    int32_t channelStates_ = 0;
    CmBitSet controllers_;
    InputTransformer* transformer_;
};

class PMidiChaseFilterSetup : public CmObject {
    LUMETRA_DECLARE_CLASS(PMidiChaseFilterSetup, CmObject)
public:
    static constexpr int32_t kDefaultChaseStates = 0x41; // notes and Sysex are not chased

    PMidiChaseFilterSetup() = default;
    PMidiChaseFilterSetup(const PMidiChaseFilterSetup&) = default;
    PMidiChaseFilterSetup& operator=(const PMidiChaseFilterSetup&) = default;
    CmObject* clone() const override { return new PMidiChaseFilterSetup(*this); }

    bool isFiltered(uint8_t status) const;
    int32_t getChaseStates() const { return chaseStates_; }
    void setChaseStates(int32_t states) { chaseStates_ = states; }

    // One int32.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "chaseStates"; loading keeps it when absent.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    int32_t chaseStates_ = kDefaultChaseStates;
};

void registerMidiFilterClasses();

} // namespace lumetra
