#pragma once
// The process-wide engine as the export's deck, with the master's tap standing on the bus
// engine's main pair: each block's two sides go to the tap, as the master operator hands
// them on, and are kept for comparison. Counts the allocations the tap makes after its
// first block when an allocation counter is installed.

#include "engine/bus/BusEngine.h"
#include "project/export/AudioExportDeck.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace lumetra::test {

// Set by a program that counts allocations (a benchmark); none by default.
inline std::atomic<int64_t>* gAllocationCounter = nullptr;

// The process-wide engine, with the master's tap standing on the bus engine's main pair.
class EngineTapDeck : public EngineExportDeck {
public:
    bool keep = true; // keeps what the tap was given
    bool hasDeck() override { return true; }
    std::vector<int32_t> disarmRecording() override { return {}; }
    void rearmRecording(const std::vector<int32_t>&) override {}
    int32_t getMasterInsertLatency() override { return -1; }
    int32_t getBlockSize() override { return busEngine() ? busEngine()->blockLength() : 0; }
    bool setMasterTap(bool on, TapCallback callback, uintptr_t user) override
    {
        tap = on ? callback : nullptr;
        user_ = user;
        busEngine()->setRenderHook(on ? &hook : nullptr);
        return true;
    }
    static void hook(BusEngine* engine, int32_t frames)
    {
        EngineTapDeck& self = *current;
        if (!self.tap)
            return;
        for (int16_t c = 0; c < 2; ++c) {
            float* data = engine->mainSet()->channels[c]->data;
            if (self.keep)
                self.heard[size_t(c)].insert(self.heard[size_t(c)].end(), data, data + frames);
            const int64_t before = gAllocationCounter ? gAllocationCounter->load() : 0;
            const int16_t more = self.tap(c, data, frames * 4, self.user_);
            if (gAllocationCounter && self.blocks > 0)
                self.tapAllocations += gAllocationCounter->load() - before;
            std::fill(data, data + frames, 0.0f);
            if (!more)
                break;
        }
        ++self.blocks;
    }
    static inline EngineTapDeck* current = nullptr;
    TapCallback tap = nullptr;
    uintptr_t user_ = 0;
    std::vector<float> heard[2];
    int64_t blocks = 0;
    int64_t tapAllocations = 0; // after the first block
};


} // namespace lumetra::test
