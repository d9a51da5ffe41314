#pragma once
// The zoom locations that older projects stored in the root (read and dropped).

#include "foundation/object/FShared.h"

namespace lumetra {

class PZoomLocations : public FShared {
    LUMETRA_DECLARE_CLASS(PZoomLocations, FShared)
public:
    PZoomLocations() = default;
    PZoomLocations(const PZoomLocations& other) = default;

    CmObject* clone() const override { return new PZoomLocations(*this); }
};

} // namespace lumetra
