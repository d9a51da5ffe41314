#pragma once
// Several curves applied together: the two curves of a crossfade, object 0 the earlier
// event's fade-out (left), object 1 the later event's fade-in (right).

#include "foundation/presets/FMultiPreset.h"

namespace lumetra {

class MInterpolator;

class PCurveLink : public FMultiPreset {
    LUMETRA_DECLARE_CLASS(PCurveLink, FMultiPreset)
public:
    static constexpr int32_t kLeftCurve = 0;
    static constexpr int32_t kRightCurve = 1;

    PCurveLink() = default;
    // A copy whose curves are clones of the source's.
    PCurveLink(const PCurveLink& other) : FMultiPreset(other) {}
    CmObject* clone() const override { return new PCurveLink(*this); }

    // The index-th curve; null when there is none or it is no curve.
    MInterpolator* getCurve(int32_t index) const;
};

void registerCurveLinkClasses();

} // namespace lumetra
