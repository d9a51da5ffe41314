// Untrusted bytes as a stored time stretch or pitch shift, the way a project or a clip's edit
// history from someone else brings one: the first byte chooses a bare time stretch body, a
// bare pitch shift body, or a whole object record under the allow-list of the two processes
// and their curves; whatever was read has its curve evaluated, is copied and written again.
#include "audio/fades/MInterpolator.h"
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/timepitch/TimePitchRegistration.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/fuzz/ArchiveReaders.h"
#include "persistence/streams/FMemoryStream.h"

#include <cmath>

namespace {

using namespace lumetra;

void exercise(CmObject* object)
{
    if (auto* pitch = dynamic_cast<PQuoravelPitchProcess*>(object)) {
        if (pitch->getVoiceCount() < 1 || pitch->getVoiceCount() > PQuoravelPitchProcess::kMaxVoices)
            __builtin_trap();
        for (int32_t v = 0; v < pitch->getVoiceCount(); ++v) {
            (void)PQuoravelPitchProcess::levelGain(pitch->getVolume(v));
            (void)PQuoravelPitchProcess::intervalRatio(pitch->getTranspose(v), pitch->getFineTune(v));
        }
        if (MInterpolator* curve = pitch->getCurve()) {
            for (double x : {0.0, 0.25, 0.5, 1.0})
                (void)PQuoravelPitchProcess::curveSemitones(curve->getValueAt(x), curve->getYMin(), curve->getYMax(),
                                                            pitch->getCurveRange());
            curve->release();
        } else {
            __builtin_trap(); // a read process always has a curve
        }
    }
    fuzzing::copyAndWriteAgain(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerAudioTimePitch(), true);
    (void)registered;
    static const FClassAllowList classes{"PQuoravelTimeProcess", "PQuoravelPitchProcess", "MInterpolator",
                                         "MLinearInterpolator",  "MFramedSpline",         "MStepInterpolator",
                                         "MPowerInterpolator"};
    if (size == 0)
        return 0;
    FMemoryStream* stream = fuzzing::streamOver(data + 1, size - 1);
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&classes);
        switch (data[0] % 3) {
        case 0: {
            auto* process = new PQuoravelTimeProcess;
            if (archive.readContents(process))
                exercise(process);
            process->release();
            break;
        }
        case 1: {
            auto* process = new PQuoravelPitchProcess;
            if (archive.readContents(process))
                exercise(process);
            process->release();
            break;
        }
        default:
            if (CmObject* read = archive.readObject("PAudioProcess", true)) {
                exercise(read);
                read->release();
            }
            break;
        }
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
