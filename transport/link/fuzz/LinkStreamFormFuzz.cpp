// A stored link device from any project file: the 'Tarq' form's reader never crashes, keeps
// the bandwidth within 1 .. 24, and what it took is written back in the form's 164 bytes.
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/link/ZovSkarn.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    ZovSkarn device;
    // Nothing leaves for the engine's link.
    device.setSendHookForTest([](ZovSkarn*, uint32_t, const uint8_t*, int32_t, uint32_t, void*) {}, nullptr);
    FMemoryStream in(const_cast<uint8_t*>(data), int64_t(size));
    FBinaryArchive reading(&in, false);
    if (device.read(reading)) {
        if (device.getBandwidthBits() < 1 || device.getBandwidthBits() > 24)
            std::abort();
        FMemoryStream out;
        FBinaryArchive writing(&out, true);
        if (!device.write(writing) || out.getSize() != 164)
            std::abort();
    }
    return 0;
}
