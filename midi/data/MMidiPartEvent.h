#pragma once
// The MIDI part as the project tree needs it: a part whose copies get content of their
// own, and whose events that still sound at the left locator are played again at a cycle
// wrap when the MIDI setup asks for it.

#include "model/MPartEvent.h"

namespace lumetra {

class MMidiPartEvent : public MPartEvent {
    LUMETRA_DECLARE_CLASS(MMidiPartEvent, MPartEvent)
public:
    // The MIDI setup's option: chase notes that still sound at a cycle wrap.
    static constexpr uint32_t kChaseAtCycleWrap = 0x1000;

    MMidiPartEvent() = default;
    // A copy of the content: MIDI parts are edited one by one.
    MMidiPartEvent(const MMidiPartEvent& other);

    CmObject* clone() const override { return new MMidiPartEvent(*this); }
    bool chasesAtCycleWrap() const override;

    // The option flags of the MIDI setup; kept here until the setup itself exists.
    static uint32_t getSetupFlags();
    static void setSetupFlags(uint32_t flags);
};

} // namespace lumetra
