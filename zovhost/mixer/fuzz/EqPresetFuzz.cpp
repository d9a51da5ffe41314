// EQ presets come from preset files that users exchange: any bytes read harmlessly, and
// what was read writes again.
#include <cstddef>
#include <cstdint>

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/mixer/ZOVEqPreset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = [] {
        registerZovHost();
        return true;
    }();
    (void)registered;
    if (size > 100000)
        return 0;
    ZOVEqPreset preset;
    FMemoryStream in;
    in.write(data, int64_t(size));
    in.rewind();
    bool read = false;
    {
        FBinaryArchive archive(&in, false);
        read = preset.read(archive);
    }
    if (read) {
        FMemoryStream out;
        FBinaryArchive archive(&out, true);
        preset.write(archive);
    }
    return 0;
}
