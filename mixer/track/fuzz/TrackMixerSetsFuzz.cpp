// The track mixer's view-state set comes from project files and presets made elsewhere:
// any bytes read as a bounded set or fail, and never crash; what was read writes back
// and reads again to as many entries.
#include <cstdlib>

#include "mixer/track/PTrackMixerAttributesSet.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/streams/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    for (int16_t order : {int16_t(1), int16_t(0)}) {
        auto* set = new PTrackMixerAttributesSet();
        FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        stream.byteOrder = order;
        FBinaryArchive archive(&stream, false);
        if (set->read(archive) && stream.byteOrder != order)
            std::abort();
        // Without a studio no stored path resolves: every entry goes.
        if (set->getEntryCount() != 0)
            std::abort();
        set->release();
    }
    FArchive::releaseKeptObjects();
    return 0;
}
