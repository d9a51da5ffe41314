#pragma once
// One-dimensional value transforms: an integer mapped onto another (and a float through
// it). The base is the identity; kinds that scale or bend a value override transform.

#include <cstdint>

#include "foundation/object/CmObject.h"

namespace lumetra {

class UTransform : public CmObject {
    LUMETRA_DECLARE_CLASS(UTransform, CmObject)
public:
    UTransform() = default;
    CmObject* clone() const override { return new UTransform(); }

    virtual int32_t transform(int32_t value) const { return value; }
    // transform of the float truncated toward zero (saturated to the integer range, a
    // value that is not a number reads as 0).
    virtual float transformFloat(float value) const;
};

// Registers UTransform and the drawing ports' UTransform2D.
void registerTransformClasses();

} // namespace lumetra
