// Reads what a module's scan process sent back: the module's own code ran there and may
// have written anything to the answer's pipe.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/components/FModuleProbe.h"

using namespace lumetra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FModuleProbeResult result;
    if (FModuleProbe::decode(data, size, result) && result.examined) {
        // Every text ends inside its field.
        if (std::strlen(result.factoryInfo.vendor) >= sizeof result.factoryInfo.vendor ||
            std::strlen(result.factoryInfo.url) >= sizeof result.factoryInfo.url ||
            std::strlen(result.factoryInfo.email) >= sizeof result.factoryInfo.email)
            __builtin_trap();
        for (const FClassInfo& c : result.classes)
            if (std::strlen(c.name) >= sizeof c.name || std::strlen(c.category) >= sizeof c.category)
                __builtin_trap();
    }
    return 0;
}
