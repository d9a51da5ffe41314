// zovhost-test --process reads Wave files a user names: any bytes are read or refused
// harmlessly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "effects/testhost/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    lumetra::WaveData wave;
    std::string error;
    lumetra::parseWave(data, size, wave, error);
    return 0;
}
