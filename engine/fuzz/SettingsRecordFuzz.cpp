// The engine settings record as the host keeps it in its settings file: any bytes. A
// record that reads must write back to the same 64 bytes.
#include "engine/EngineCalls.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumetra::EngineSettings settings;
    if (!lumetra::readEngineSettings(data, size, settings))
        return 0;
    uint8_t back[lumetra::EngineSettings::kSize];
    lumetra::writeEngineSettings(settings, back);
    if (std::memcmp(back, data, sizeof back) != 0)
        std::abort();
    return 0;
}
