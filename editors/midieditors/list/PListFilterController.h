#pragma once
// The list editor's event-kind filter: seven check values, one per MIDI event kind, kept in
// step with a mask whose set bits hide those kinds from the list.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class UIntValue;
class UValue;

class PListFilterController : public FShared, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PListFilterController, FShared)
public:
    static constexpr int32_t kKindCount = 7;
    static constexpr int32_t kMaskMaximum = 1024;
    // The check values' names, each with its mask bit (also its tag).
    struct Kind {
        const char* name;
        int32_t bit;
    };
    static constexpr Kind kKinds[kKindCount] = {
        {"note", 1},      {"programChange", 2}, {"controller", 4},   {"afterTouch", 8},
        {"pitchBend", 16}, {"sysEx", 32},       {"polyPressure", 64},
    };

    PListFilterController();
    PListFilterController(const PListFilterController&) = delete;
    PListFilterController& operator=(const PListFilterController&) = delete;
    ~PListFilterController() override;
    CmObject* clone() const override { return nullptr; }

    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return this; }
    // The seven check values, each made on first request; none for other names.
    UValue* getValue(const char* name) override;
    UIntValue* getMask() const { return mask_; }
    // A change of the mask sets the check values; a change of a check value its bit.
    void update(CmObject* sender, int32_t hint) override;

private:
    UIntValue* mask_ = nullptr;
    UValue* checks_[kKindCount] = {};
};

void registerListFilterClasses();

} // namespace lumetra
