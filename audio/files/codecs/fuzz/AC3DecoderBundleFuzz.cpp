// Bytes from outside handed to the AC-3 decoder plug-in as a host hands it frames: the input
// split where its own bytes say, each piece one variable-rate call of the same instance, now
// and then switched off and on. Any bytes must decode or be refused without a crash; the
// plug-in consumes the whole piece or nothing and writes no more samples than it reports nor
// past the room it was given (at most 4096).
#include "effects/framework/zov/ZovEntry.h"
#include "effects/testhost/ZovTestHost.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static ZovTestHost* host = [] {
        auto* h = new ZovTestHost;
        if (!h->create(main_macho))
            std::abort();
        h->dispatch(effOpen);
        h->dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        return h;
    }();
    host->dispatch(effMainsChanged, 0, 0);
    host->dispatch(effMainsChanged, 0, 1);
    constexpr int32_t kRoom = 4096;
    constexpr float kGuard = 12345.0f;
    static std::vector<float> planes[6];
    float* outputs[6];
    for (int32_t c = 0; c < 6; ++c) {
        planes[c].resize(kRoom + 2);
        outputs[c] = planes[c].data();
    }
    std::vector<uint8_t> piece;
    size_t at = 0;
    while (at + 2 < size) {
        // Two bytes give the piece's length, the room its low bits (also above 4096).
        const size_t length = std::min<size_t>(size - at - 2, (size_t(data[at]) << 8 | data[at + 1]) % 3900);
        const int32_t room = 256 + int32_t(data[at + 1] % 17) * 256 - (data[at] & 1);
        piece.assign(data + at + 2, data + at + 2 + length);
        // Each call starts over guarded planes: what an earlier call wrote is not this call's.
        for (auto& plane : planes)
            std::fill(plane.begin(), plane.end(), kGuard);
        float* in[1] = {reinterpret_cast<float*>(piece.data())};
        int32_t consumed = -1, produced = -1;
        ZovVariableIo io{in, outputs, int32_t(length), room, &consumed, &produced};
        const intptr_t channels = host->dispatch(effProcessVarIo, 0, 0, &io);
        const int32_t limit = std::min(room, kRoom);
        if (channels < 0 || channels > 6 || produced < 0 || produced > limit
            || (channels == 0 && (produced != 0 || consumed != 0))
            || (channels > 0 && consumed != int32_t(length)))
            std::abort();
        for (int32_t c = 0; c < 6; ++c)
            if (planes[c][size_t(limit)] != kGuard || planes[c][kRoom + 1] != kGuard)
                std::abort();
        if (data[at] == 0xFF) {
            host->dispatch(effMainsChanged, 0, 0);
            host->dispatch(effMainsChanged, 0, 1);
        }
        at += 2 + length;
    }
    return 0;
}
