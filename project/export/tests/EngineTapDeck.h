#pragma once
// The process-wide engine as the export's deck, with the master's tap standing on the bus
// engine's main pair: each block's two sides go to the tap, as the master operator hands
// them on, and are kept for comparison. With an allocation count installed, the tap runs
// as a real-time section after its first block and its allocations are summed.

#include "engine/bus/BusEngine.h"
#include "foundation/object/RealTimeGuard.h"
#include "project/export/AudioExportDeck.h"

#include <algorithm>
#include <vector>

namespace lumetra::test {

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
            int16_t more = 0;
            if (self.allocationCount && self.blocks > 0) {
                const uint64_t before = self.allocationCount();
                {
                    RealTimeSection section;
                    more = self.tap(c, data, frames * 4, self.user_);
                }
                self.tapAllocations += int64_t(self.allocationCount() - before);
            } else {
                more = self.tap(c, data, frames * 4, self.user_);
            }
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
    uint64_t (*allocationCount)() = nullptr;
};


} // namespace lumetra::test
