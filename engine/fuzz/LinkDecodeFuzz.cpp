// Whatever arrives on a link input: any words, in any of the containers the link reads,
// decoded block by block and handed to the tap, whose callbacks copy what they get.
#include "engine/EngineStatus.h"
#include "engine/bsio/SkarnChannel.h"
#include "engine/bsio/SkarnTap.h"

#include <cstdlib>
#include <cstring>

namespace {

uint8_t gCopy[lumetra::kSkarnReceiveBytes];

void copyData(const uint8_t* packet, void*)
{
    uint32_t length = 0;
    std::memcpy(&length, packet + lumetra::kSkarnLengthOffset, 4);
    if (length > uint32_t(lumetra::kSkarnMaxDataBytes))
        std::abort(); // the channel and the tap let no longer packet through
    std::memcpy(gCopy, packet, 32 + length);
}

void copyMidi(double, const uint8_t bytes[4], bool, void*) { std::memcpy(gCopy, bytes, 4); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    if (size < 3)
        return 0;
    // The first bytes choose the layout, the lane 2 width and the block size.
    static constexpr int32_t kContainers[4] = {16, 24, 32, 32};
    const int32_t bits = kContainers[data[0] & 3];
    const int32_t padding = (data[0] >> 2) & 15;
    const bool bigEndian = (data[0] & 0x40) != 0;
    const int32_t wide = data[1] % 25;
    const int32_t block = 1 + data[2] % 512;
    data += 3;
    size -= 3;

    static SkarnChannel channel(7);
    static EngineErrorFlags status;
    static SkarnTap tap(channel, status);
    channel.setActive(true);
    channel.setFollowSync(true);
    channel.setBandwidthBits(wide);
    tap.setDataCallback(&copyData, nullptr);
    tap.setMidiCallback(&copyMidi, nullptr);
    const size_t stride = size_t(bits / 8);
    const size_t frames = size / stride;
    static uint8_t out[512 * 4];
    double position = 0;
    for (size_t at = 0; at < frames; at += size_t(block)) {
        const auto n = int32_t(frames - at < size_t(block) ? frames - at : size_t(block));
        tap.processInput(data + at * stride, n, bits, padding, bigEndian, position, 44100.0, 256);
        tap.processOutput(out, n, bits, padding, bigEndian, position, 256, (data[at * stride] & 1) != 0);
        position += n;
    }
    status.take();
    return 0;
}
