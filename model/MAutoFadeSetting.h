#pragma once
// The automatic fade settings that the root and audio tracks keep, and the zoom locations
// that older projects stored in the root (read and dropped).

#include "foundation/object/FShared.h"

namespace lumetra {

// Zoom locations, which older projects stored in the root; read and dropped.
class PZoomLocations : public FShared {
    LUMETRA_DECLARE_CLASS(PZoomLocations, FShared)
public:
    PZoomLocations() = default;
    PZoomLocations(const PZoomLocations& other) = default;

    CmObject* clone() const override { return new PZoomLocations(*this); }
};

class MAutoFadeSetting : public FShared {
    LUMETRA_DECLARE_CLASS(MAutoFadeSetting, FShared)
public:
    MAutoFadeSetting() = default;
    MAutoFadeSetting(const MAutoFadeSetting& other) = default;

    CmObject* clone() const override { return new MAutoFadeSetting(*this); }
};

} // namespace lumetra
