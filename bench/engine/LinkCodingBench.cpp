// The link's coding of one 256-frame block of 32-bit words, its queues kept full (lane 1
// and a 23-bit lane 2 both busy): the sender's encode and the receiver's decode of the
// block, against the plainest loop over the same words (each read, its link bit set from
// a bit of a byte, written back; then each read again and its bit taken).
// Items are frames.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/bsio/SkarnChannel.h"

namespace lumetra {
namespace {

constexpr int32_t kFrames = 256;

struct Sink final : SkarnReceiver {
    void receivePacket(const uint8_t* packet, double) override { count += packet[2]; }
    uint64_t count = 0;
};

void topUp(SkarnChannel& channel)
{
    const uint8_t bytes[4] = {0x90, 60, 100, 0};
    static uint8_t data[256];
    while (channel.queueSync(1000.0, kSkarnPacketFlag)) {
    }
    while (channel.queueMidi(2000.0, bytes, 0, true)) {
    }
    while (channel.queueData(data, sizeof data, 284, 1, 0)) {
    }
}

void BM_LinkEncodeDecode(benchmark::State& state)
{
    SkarnChannel sender(5), receiver(6);
    Sink sink;
    for (SkarnChannel* c : {&sender, &receiver}) {
        c->setActive(true);
        c->setBandwidthBits(int32_t(state.range(0)));
    }
    receiver.setReceiver(&sink);
    std::vector<uint8_t> block(size_t(kFrames) * 4, 0x5A);
    double position = 0;
    for (auto _ : state) {
        state.PauseTiming();
        topUp(sender);
        state.ResumeTiming();
        sender.encode(block.data(), kFrames, 32, 0, false);
        receiver.decode(block.data(), kFrames, 32, 0, false, position);
        position += kFrames;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink.count);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The peer: one bit per 32-bit word set from a byte stream, then read back.
void BM_PlainBitCopy(benchmark::State& state)
{
    std::vector<uint32_t> block(size_t(kFrames), 0x5A5A5A5Au);
    std::vector<uint8_t> bytes(size_t(kFrames / 8), 0xA7);
    std::vector<uint8_t> back(size_t(kFrames / 8), 0);
    for (auto _ : state) {
        state.PauseTiming();
        state.ResumeTiming();
        for (int32_t f = 0; f < kFrames; ++f) {
            const uint32_t bit = (bytes[size_t(f >> 3)] >> (f & 7)) & 1u;
            block[size_t(f)] = (block[size_t(f)] & ~0x100u) | (bit << 8);
        }
        for (int32_t f = 0; f < kFrames; ++f)
            back[size_t(f >> 3)] = uint8_t((back[size_t(f >> 3)] >> 1) | (((block[size_t(f)] >> 8) & 1u) << 7));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(back.data());
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(BM_LinkEncodeDecode)->Arg(0)->Arg(23);
BENCHMARK(BM_PlainBitCopy);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
