#pragma once
// The input transformer of the record and thru filter: rules that change or drop incoming
// MIDI. Until the logical editor provides its modules it holds none: every event passes,
// it is never active, and its stored form is an empty module list.

#include "foundation/object/CmObject.h"

#include <cstdint>

namespace lumetra {

class InputTransformer : public CmObject {
    LUMETRA_DECLARE_CLASS(InputTransformer, CmObject)
public:
    InputTransformer() = default;
    InputTransformer(const InputTransformer&) = default;
    CmObject* clone() const override { return new InputTransformer(*this); }

    // 1: the event passes unchanged.
    int32_t processEvent(const uint8_t* message, int32_t length);
    bool isActive() const { return false; }

    // int32 module count, 0.
    bool write(FArchive& archive) override;
    // Only a count of 0 can be read: stored modules need the logical editor.
    bool read(FArchive& archive) override;
};

} // namespace lumetra
