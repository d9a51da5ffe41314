// Identifier texts from outside (settings, archives, component scans): any bytes must be
// taken or refused, and a taken text must give back the same digits in upper case.
#include "foundation/misc/UniqueID.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    lumetra::UniqueID id;
    if (!id.fromString(text.c_str()))
        return 0;
    char back[33];
    id.toString(back);
    for (int i = 0; i < 32; ++i)
        if (back[i] != std::toupper(static_cast<unsigned char>(text[size_t(i)])))
            std::abort();
    uint8_t bytes[16] = {};
    if (!lumetra::UniqueID::hexToBytes(back, bytes, 0, 16))
        std::abort();
    return 0;
}
