#pragma once
// "Silence": replaces a range of the clip by a silent segment of the same length, without
// rendering anything and without an edit file.

#include "audio/processing/PAudioProcess.h"

namespace lumetra {

class PSilence : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PSilence, PAudioProcess)
public:
    PSilence();
    PSilence(const PSilence& other) = default;
    CmObject* clone() const override { return new PSilence(*this); }

    // The cluster's answer; false without a clip or its cluster.
    bool process(FPath* parentFolder) override;

    static bool startUp();
};

} // namespace lumetra
