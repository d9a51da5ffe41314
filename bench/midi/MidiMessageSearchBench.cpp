// Finding an NRPN number with its 14-bit data entry after 64 KB of alternating controller
// and note messages: the catalogue's combined filter against a plain scan of the same bytes
// for the same four controllers on one channel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/DeviceManagerRegistration.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"

namespace {

using namespace lumetra;

// A round is six bytes, so the loop ends at the first multiple of six from 65,536 up: 10,923
// rounds, 65,538 bytes. The twelve bytes sought follow, 65,550 in all, with the match at offset
// 65,538.
std::vector<uint8_t> alternatingBytes()
{
    std::vector<uint8_t> bytes;
    while (bytes.size() < 64 * 1024) {
        // Narrowing to a byte wraps at 256, a multiple of 128, so the masked values still run
        // evenly from 0 to 127.
        const uint8_t step = uint8_t(bytes.size() / 6);
        bytes.insert(bytes.end(), {0xB0, 0x07, uint8_t(step & 0x7F), 0x90, uint8_t(step & 0x7F), 0x40});
    }
    // Controllers 99 and 98 give NRPN 1 * 128 + 2 = 130, and 6 and 38 give the value 3 * 128 + 4 =
    // 388.
    bytes.insert(bytes.end(), {0xB2, 99, 1, 0xB2, 98, 2, 0xB2, 6, 3, 0xB2, 38, 4});
    return bytes;
}

struct Search {
    Search() : bytes(alternatingBytes()), buffer(bytes.data(), uint32_t(bytes.size()))
    {
        registerMidiDeviceManager();
        FInitializer::runAll();
        // The filter stays null if no entry has exactly this name, which BM_CombinedFilterSearch
        // checks before its loop.
        for (int32_t i = 0; i < midi_catalogue::getCount(); ++i)
            if (midi_catalogue::getEntry(i)->getName().compare("NRPN + Data Entry 14 Bit") == 0)
                filter = midi_catalogue::getEntry(i);
    }
    // Must stay declared before buffer, which is constructed from its data pointer and size.
    std::vector<uint8_t> bytes;
    MidiBuffer buffer;
    MidiStandardMessageFilter* filter = nullptr;
};

Search& search()
{
    // Never deleted, so no destructor of it runs at exit.
    static Search* shared = new Search;
    return *shared;
}

void BM_CombinedFilterSearch(benchmark::State& state)
{
    Search& s = search();
    if (!s.filter) {
        state.SkipWithError("no NRPN filter in the catalogue");
        return;
    }
    int64_t found = 0;
    for (auto _ : state) {
        MidiKnownMessage* message = s.filter->findMessage(s.buffer, 0);
        // A miss adds -1. A message that is found belongs to the caller, hence the release below.
        found += message ? message->getPosition() : -1;
        if (message)
            message->release();
    }
    benchmark::DoNotOptimize(found);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}
BENCHMARK(BM_CombinedFilterSearch);

// The plainest loop: four controller messages on one channel, in order, back to back.
void BM_PlainScan(benchmark::State& state)
{
    Search& s = search();
    const std::vector<uint8_t>& b = s.bytes;
    const uint8_t controllers[4] = {99, 98, 6, 38};
    int64_t found = 0;
    for (auto _ : state) {
        int64_t at = -1;
        // The bound keeps the last byte read, b[i + 11], inside the vector; the match sits at the
        // last offset it allows.
        for (size_t i = 0; i + 12 <= b.size() && at < 0; ++i) {
            if ((b[i] & 0xF0) != 0xB0)
                continue;
            bool match = true;
            // Each message must repeat the first one's whole status byte, which ties all four to
            // one channel; running status isn't recognised.
            for (size_t k = 0; k < 4 && match; ++k)
                match = b[i + 3 * k] == b[i] && b[i + 3 * k + 1] == controllers[k] && b[i + 3 * k + 2] < 0x80;
            if (match)
                at = int64_t(i);
        }
        found += at;
    }
    benchmark::DoNotOptimize(found);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_PlainScan);

} // namespace

BENCHMARK_MAIN();
