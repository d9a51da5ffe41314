// The instrument rack's block inside the mixer record: any bytes, in either layout, read
// harmlessly (no plug-in is listed, so none loads).
#include <cstddef>
#include <cstdint>

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = [] {
        registerZovHost();
        return true;
    }();
    (void)registered;
    if (size > 400000)
        return 0;
    auto* mixer = new ZOVMixerDevice();
    FMemoryStream in;
    in.write(data, int64_t(size));
    in.rewind();
    {
        FBinaryArchive archive(&in, false);
        ZovSynthRack::read(*mixer, archive);
    }
    mixer->release();
    return 0;
}
