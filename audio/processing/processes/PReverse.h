#pragma once
// "Reverse": the range's frames in the opposite order, read in blocks from the range's end
// and written front to back. No worker, mix, tail or crossfade.

#include "audio/processing/PAudioProcess.h"

namespace lumetra {

class PReverse : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PReverse, PAudioProcess)
public:
    static constexpr int32_t kBlockFrames = 8192;

    PReverse();
    PReverse(const PReverse& other) = default;
    CmObject* clone() const override { return new PReverse(*this); }

    bool render(AudioAccessor& source, AudioAccessor* destination) override;

    static bool startUp();
};

} // namespace lumetra
