#pragma once
// A parameter of an installed device's node that mirrors the hardware node's parameter for
// the same standard filter: its own value over its own filter's range, converted through a
// message of the hardware's filter both ways. A value above its own range clamps without
// being written back (the echo flag swallows that one change).

#include <cstdint>

#include "devices/core/PParameter.h"
#include "midi/io/PMidiDeviceManager.h"

namespace lumetra {

class MidiMessageFilter;
class UIntValue;

class PSubMidiParameter : public PParameter {
    LUMETRA_DECLARE_CLASS(PSubMidiParameter, PParameter)
public:
    // Its value over the filter's first main slot when that slot's limits differ, else a
    // switch of 0 to 1; named after the filter, its tag the filter's parameter identifier.
    // Takes references to both and mirrors the target from here on.
    PSubMidiParameter(MidiMessageFilter* filter, PMidiParameter* target);
    PSubMidiParameter(const PSubMidiParameter&) = delete;
    PSubMidiParameter& operator=(const PSubMidiParameter&) = delete;
    // Stops mirroring (see detach) and lets go of its value and filter.
    ~PSubMidiParameter() override;
    CmObject* clone() const override { return nullptr; }

    MidiMessageFilter* getFilter() const { return filter_; }
    PMidiParameter* getTarget() const { return target_; }
    UIntValue* getOwnValue() const { return own_; }
    bool isSwitch() const;
    // Leaves the target: the last mirror gone, the hardware node drops the target.
    void detach();

    void update(CmObject* sender, int32_t hint) override;

    // The own value from the target's (a target change arriving).
    void followTarget();

private:
    template <class Body>
    void withTargetMessage(Body body);
    void pushToTarget();

    MidiMessageFilter* filter_;          // counted
    PMidiParameter* target_ = nullptr;   // counted while attached
    UIntValue* own_;                     // owned
    bool echo_ = false;
};

void registerSubMidiParameterClasses();

} // namespace lumetra
