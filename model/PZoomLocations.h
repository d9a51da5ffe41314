#pragma once
// The zoom locations that older projects stored in the root: read and dropped, so that
// the rest of such a root stays in step.

#include <cstdint>

#include "foundation/object/FShared.h"

namespace lumetra {

class PZoomLocations : public FShared {
    LUMETRA_DECLARE_CLASS(PZoomLocations, FShared)
public:
    // A stored name longer than this fails the read.
    static constexpr int32_t kMaxNameLength = 10000;
    // The smallest stored entry: the name's length, two times of a domain without maps
    // (value, domain id) and the two values.
    static constexpr int64_t kMinEntryBytes = 4 + 2 * (8 + 4) + 8;

    PZoomLocations() = default;
    PZoomLocations(const PZoomLocations& other) = default;

    CmObject* clone() const override { return new PZoomLocations(*this); }
    // Passes over a count and that many entries; a count the remaining bytes cannot hold,
    // a name over the limit or a damaged time fails.
    bool read(FArchive& archive) override;
    // An empty list, in the form read expects.
    bool write(FArchive& archive) override;
};

} // namespace lumetra
