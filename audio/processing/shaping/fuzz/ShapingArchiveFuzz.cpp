// Untrusted bytes as a stored shaping process, the way a project or a clip's edit history
// from someone else brings one: a whole object record under the allow-list of the shaping
// processes, their curves and clipboard audio; whatever was read runs its worker over a
// block of a clip it has none of (none is made), is copied and written again.
#include "audio/fades/MInterpolator.h"
#include "audio/processing/shaping/PEvtdetection.h"
#include "audio/processing/shaping/PFadeProcess.h"
#include "audio/processing/shaping/PNoiseGate.h"
#include "audio/processing/shaping/ShapingRegistration.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/fuzz/ArchiveReaders.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

using namespace lumetra;

void exercise(CmObject* object)
{
    if (auto* fade = dynamic_cast<PFadeProcess*>(object)) {
        if (MInterpolator* curve = fade->getCurve()) {
            for (double x : {0.0, 0.5, 1.0, 100.0})
                (void)curve->getValueAt(x);
            curve->release();
        }
    }
    if (auto* gate = dynamic_cast<PNoiseGate*>(object)) {
        // Any stored time converts to frames without overflow.
        for (double rate : {8000.0, 44100.0, 384000.0})
            if (gate->attackFrames(rate) < 0 || gate->releaseFrames(rate) < 1 || gate->openingFrames(rate) < 0)
                __builtin_trap();
    }
    if (auto* detection = dynamic_cast<PEvtdetection*>(object)) {
        if (detection->parameters().regionName.size() > 10000)
            __builtin_trap();
        (void)PEvtdetection::regionName(detection->parameters().regionName, detection->parameters().autoNumberStart);
    }
    fuzzing::copyAndWriteAgain(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerAudioShaping(), true);
    (void)registered;
    static const FClassAllowList classes{"PFadeIn", "PFadeOut", "PEnvelope", "PEcho", "PPhaseReverse", "PStereoProcess",
        "PNoiseGate", "PAudioMerger", "PEvtdetection", "MInterpolator", "MLinearInterpolator", "MFramedSpline",
        "MStepInterpolator", "MPowerInterpolator"};
    FMemoryStream* stream = fuzzing::streamOver(data, size);
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&classes);
        if (CmObject* read = archive.readObject("PAudioProcess", true)) {
            exercise(read);
            read->release();
        }
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
