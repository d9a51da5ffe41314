// Untrusted bytes as a stored signature track (also under its older name
// "TSignatureTrack"): read, then asked for bar positions, bar ticks and snapped bar lines
// across the whole 32-bit range, and written again.
#include "model/MSignatureTrackEvent.h"
#include "model/fuzz/MapFuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerModel(), true);
    (void)registered;
    return fuzz::readRoot(data, size, "MSignatureTrackEvent", modelArchiveClasses(), [](CmObject* object) {
        auto* track = dynamic_cast<MSignatureTrackEvent*>(object);
        if (!track)
            return;
        for (int32_t x : {INT32_MIN, -1921, -1, 0, 1, 1919, 5000, 1 << 20, INT32_MAX - 1, INT32_MAX}) {
            TBarPosition position;
            track->getBarPosition(x, position);
            track->getBarPositionThroughNode(x, position);
            for (int32_t mode : {0, 1, 2})
                (void)track->findSignatureBar(x, mode, 100);
            (void)track->barToTicks(x, x, x);
            (void)track->barToTicksThroughNode(x, 1, 2);
        }
        // The accessor's shifts over whatever was read.
        track->setSignature(1920, 3, 4);
        track->setSignature(1920, 7, 8);
    });
}
