// The mixer sets' record comes from project files made elsewhere: any bytes must read as a
// bounded list of sets (or fail and leave the list as it was), write back and read again
// to the same record, and never crash.
#include <cstdlib>
#include <vector>

#include "mixer/ui/PMixerSet.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    auto* sets = new ZovMixerSets();
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    FBinaryArchive archive(&stream, false);
    if (sets->read(archive)) {
        for (int32_t i = 0; i < sets->getCount(); ++i) {
            ZOVMixerSet* set = sets->getSet(i);
            for (int32_t f = 0; f < set->getFolderCount(); ++f)
                if (set->countShown(f) > set->getFolderChannelCount(f))
                    std::abort();
            set->PMixerSet::channelOfShownIndex(0);
        }
        FMemoryStream copy;
        FBinaryArchive writer(&copy, true);
        if (!sets->write(writer))
            std::abort();
        copy.seek(0, kSeekFromStart);
        auto* again = new ZovMixerSets();
        FBinaryArchive reader(&copy, false);
        if (!again->read(reader) || again->getCount() != sets->getCount())
            std::abort();
        again->release();
    } else if (sets->getCount() != 2) {
        std::abort();
    }
    sets->release();
    return 0;
}
