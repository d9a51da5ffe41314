// Chunks come from projects and program or bank files: any bytes of any size must load
// without harm, come back out within the bank's size, and leave processing working.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/framework/tests/bundle/ZovTestEffect.h"
#include "effects/framework/zov/ZovEntry.h"
#include "effects/testhost/ZovTestHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumetra::ZovTestHost host;
    if (!host.create(&main_macho))
        return 0;
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.dispatch(effMainsChanged, 0, 1);
    std::vector<uint8_t> bytes(data, data + size);
    bool isPreset = size > 0 && (data[0] & 1);
    host.dispatch(effSetChunk, isPreset ? 1 : 0, intptr_t(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    void* out = nullptr;
    intptr_t outSize = host.dispatch(effGetChunk, 0, 0, &out);
    if (outSize != 96 * zovtest::kNumPrograms || !out)
        __builtin_trap();
    char name[kZovMaxProgNameLen];
    for (int32_t p = 0; p < zovtest::kNumPrograms; ++p) {
        host.dispatch(effSetProgram, 0, p);
        host.dispatch(effGetProgramName, 0, 0, name);
    }
    std::vector<float> left(64, 0.5f), right(64, 0.5f);
    float* io[2] = {left.data(), right.data()};
    host.processReplacing(io, io, 64);
    host.close();
    return 0;
}
