// Untrusted bytes as a stored tempo track (also under its older name "TTempoTrack"): read,
// then converted both ways at positions and times across every range, and written again.
#include "model/MTempoTrackEvent.h"
#include "model/fuzz/MapFuzzSupport.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerModel(), true);
    (void)registered;
    return fuzz::readRoot(data, size, "MTempoTrackEvent", modelArchiveClasses(), [](CmObject* object) {
        auto* track = dynamic_cast<MTempoTrackEvent*>(object);
        if (!track)
            return;
        for (double x : fuzz::kProbes) {
            (void)track->secondsToTicks(track->ticksToSeconds(x));
            (void)track->getTempoAtTicks(x);
            (void)track->getTempoAtSeconds(x);
            (void)track->ticksToSecondsThroughNode(x);
            (void)track->secondsToTicksThroughNode(x);
        }
        (void)track->hasTempoChanges();
        std::ostringstream text;
        track->getTempoNode()->printOn(text);
    });
}
