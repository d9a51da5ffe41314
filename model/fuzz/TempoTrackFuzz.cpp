// Untrusted bytes as a stored tempo track (also under its older name "TTempoTrack"): read,
// then converted both ways at positions and times across every range and at each event,
// where the readers' snapshot must answer bit for bit as the walk over the events does,
// and written again.
#include "model/MTempoTrackEvent.h"
#include "model/fuzz/MapFuzzSupport.h"

#include <bit>
#include <cmath>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerModel(), true);
    (void)registered;
    return fuzz::readRoot(data, size, "MTempoTrackEvent", modelArchiveClasses(), [](CmObject* object) {
        auto* track = dynamic_cast<MTempoTrackEvent*>(object);
        if (!track)
            return;
        std::vector<double> xs(std::begin(fuzz::kProbes), std::end(fuzz::kProbes));
        // About 128 events, evenly spread and the last among them, so that long maps stay
        // quick to try.
        const MEventArray& events = track->getTempoNode()->getEvents();
        const int32_t count = events.getCount();
        const auto probeAround = [&xs](double at) {
            xs.insert(xs.end(), {at, std::nextafter(at, -HUGE_VAL), std::nextafter(at, HUGE_VAL)});
        };
        for (int32_t i = 0; i < count; i += count / 128 + 1)
            probeAround(events.eventAt(i)->getStart());
        if (count > 0)
            probeAround(events.eventAt(count - 1)->getStart());
        for (double x : xs) {
            const double seconds = track->ticksToSeconds(x);
            if (std::bit_cast<uint64_t>(seconds) != std::bit_cast<uint64_t>(track->ticksToSecondsThroughNode(x)) ||
                std::bit_cast<uint32_t>(track->getTempoAtTicks(x)) != std::bit_cast<uint32_t>(track->getTempoAtTicksThroughNode(x)) ||
                std::bit_cast<uint64_t>(track->secondsToTicks(seconds)) !=
                    std::bit_cast<uint64_t>(track->secondsToTicksThroughNode(seconds)))
                __builtin_trap();
            (void)track->getTempoAtSeconds(x);
        }
        (void)track->hasTempoChanges();
        std::ostringstream text;
        track->getTempoNode()->printOn(text);
    });
}
