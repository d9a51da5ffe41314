/*
 * Silences a range by editing the clip's cluster instead of running samples through a worker, so
 * process() is overridden whole and the folder goes unused.
 */
#include "audio/processing/processes/PSilence.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"

namespace lumetra {

PSilence::PSilence() { setName(tr("Silence")); }

bool PSilence::process(FPath*)
{
    AudioCluster* audio = source_ ? source_->getAudio() : nullptr;
    if (!audio)
        return false;
    // The range keeps its length, so the frame count is known before the cut.
    setFramesWritten(length_);
    AudioCluster* cut = audio->cutToSilence(start_, length_);
    if (!cut)
        return false;
    // The returned cluster serves only as the sign of success; its reference is given up here.
    cut->release();
    return true;
}

bool PSilence::startUp()
{
    processes::registerProcessComponent("Silence", [](CmObject*) -> CmObject* { return new PSilence; });
    return true;
}

void registerSilenceClasses()
{
    registerClass<PSilence>(PAudioProcess::classRecord(), &createDefaultInstance<PSilence>);
    static FInitializer hook(&PSilence::startUp, "PSilence");
}

} // namespace lumetra
