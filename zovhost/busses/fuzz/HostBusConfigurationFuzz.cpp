// A stored driver channel configuration comes from project files: any bytes restore
// harmlessly, and what was restored stores again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zovhost/busses/AHostBusses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using lumetra::AHostBusses;
    static AHostBusses* busses = [] {
        AHostBusses::setDeckChannelCount(96);
        return AHostBusses::createInstance();
    }();
    if (size > 200000)
        return 0;
    busses->restore(data, int32_t(size));
    std::vector<uint8_t> block(size_t(busses->getStoredSize()));
    busses->store(block.data(), int32_t(block.size()));
    return 0;
}
