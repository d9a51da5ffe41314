// The editor's thread and the audio thread share the parameter table without locks.

#include <atomic>
#include <thread>

#include "effects/framework/tests/TestSupport.h"

using namespace zovtest;

TEST(Concurrency, ParameterWritesRaceNothingWithProcessing)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    p.host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    p.host.dispatch(effMainsChanged, 0, 1);
    std::atomic<bool> done{false};
    // Processes without pause while the main thread writes parameters, so the two overlap on the
    // shared table.
    std::thread audio([&] {
        Buffers in(64, 0.5f), out(64, 0.0f);
        while (!done.load())
            p.host.processReplacing(in.ptrs, out.ptrs, 64);
    });
    for (int i = 0; i < 2000; ++i) {
        p.host.setParameter(kGain, float(i % 100) / 100.0f);
        p.host.setParameter(kMix, float(i % 7) / 7.0f);
        (void)p.host.getParameter(kGain);
        p.effect->getOpcodes()->readBackPending.store(true);
    }
    // Must come before join, which would otherwise wait forever.
    done.store(true);
    audio.join();
    // The last write wins: 1999 % 7 is 4, so the value read back is 4/7.
    EXPECT_FLOAT_EQ(p.host.getParameter(kMix), float(1999 % 7) / 7.0f);
}
