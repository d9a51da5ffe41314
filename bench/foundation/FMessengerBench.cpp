// A million messages posted and delivered: new message, post, dispatch, handle, release.
// Measured per million; the target is well under a second.

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

constexpr int kMessages = 1000000;

class Receiver : public lumetra::CmObject {
public:
    bool handleMessage(lumetra::FMessage* message) override
    {
        sum += message->getID();
        return true;
    }
    long sum = 0;
};

// `batch` posts between two dispatches: 1 is a post and a delivery per loop step, 1000 a
// busy step, 1000000 one step for all.
void BM_PostAndDispatchMillion(benchmark::State& state)
{
    const int batch = int(state.range(0));
    lumetra::FMessenger messenger;
    messenger.setReceiverChecks(false);
    Receiver receiver;
    for (auto _ : state) {
        for (int done = 0; done < kMessages; done += batch) {
            for (int i = 0; i < batch; ++i)
                messenger.post(&receiver, new lumetra::FMessage(uint32_t(1002)));
            messenger.dispatch();
        }
    }
    if (receiver.sum != long(state.iterations()) * kMessages * 1002)
        state.SkipWithError("not every message was delivered");
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PostAndDispatchMillion)->Arg(1)->Arg(1000)->Arg(kMessages)->Unit(benchmark::kMillisecond);

// The million posted by `posters` threads at once, sharing the posting lock, then
// delivered on this thread.
void BM_PostMillionFromThreads(benchmark::State& state)
{
    const int posters = int(state.range(0));
    lumetra::FMessenger messenger;
    messenger.setReceiverChecks(false);
    Receiver receiver;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < posters; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kMessages / posters; ++i)
                    messenger.post(&receiver, new lumetra::FMessage(uint32_t(1002)));
            });
        }
        for (auto& thread : threads)
            thread.join();
        messenger.dispatch();
    }
    if (receiver.sum != long(state.iterations()) * (kMessages / posters) * posters * 1002)
        state.SkipWithError("not every message was delivered");
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PostMillionFromThreads)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
