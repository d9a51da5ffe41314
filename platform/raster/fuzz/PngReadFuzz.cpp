// PNG artwork comes from plug-in bundles, that is from outside: no input may crash the
// reader, and what it accepts is a whole 32-bit map.
#include "platform/raster/Png.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto map = lumetra::raster::readPng(data, size, &error);
    if (map) {
        if (map->depth() != 32 || map->width() <= 0 || map->height() <= 0) std::abort();
        volatile uint32_t sink = map->value(map->width() - 1, map->height() - 1);
        (void)sink;
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
