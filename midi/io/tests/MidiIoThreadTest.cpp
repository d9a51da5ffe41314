// The timer thread dispatches and sends parameters while the main thread rewires: the port
// lists and the parameter lists must hold still for each pass or lookup.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/io/tests/MidiParameterTestSupport.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterNode.h"
#include "midi/io/tests/MidiIoTestSupport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The count is atomic because send runs on the timer thread. Relaxed order is enough: the tests
// read it after join, which already makes the increments visible.
class Counting : public PMidiOutSocket {
public:
    using PMidiOutSocket::PMidiOutSocket;
    bool open() override
    {
        setOpen(true);
        return true;
    }
    void send(PMidiEvent*) override { sent.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int32_t> sent{0};
};

using lumetra::testing::Controller;

class MidiIoThreadTest : public MidiIoTest {
protected:
    static void SetUpTestSuite() { midi_catalogue::build(); }
    static void TearDownTestSuite() { midi_catalogue::clear(); }
};



// The main thread adds and removes a second socket 200 times while the timer thread sends,
// dispatches and stops on the same interface.
TEST_F(MidiIoThreadTest, DispatchPassesAndSocketChangesDoNotOverlap)
{
    auto* interface = new PMidiInterface("Threads");
    auto* out = new Counting(interface, "out");
    interface->addInput(out, true);
    PMidiOutput player(nullptr, "Player");
    player.connect(out);
    studio->addDevice(interface, 0);
    studio->activate();
    std::atomic<bool> done{false};
    std::thread timer([&] {
        // Runs at least 200 passes, even when the main thread finishes first.
        for (int32_t i = 0; !done.load(std::memory_order_acquire) || i < 200; ++i) {
            auto* event = new PMidiEvent(0x90, 60, 100);
            // At i = 7 the note starts at 10.008 s and ends at 10.009, with the pass at 10.007.
            // Both fall inside the look-ahead, so the queue does not build up.
            event->setTime(10.0 + 0.001 * (i % 50) + 0.001);
            event->setLength(0.001);
            player.sendEvent(event);
            event->release();
            interface->onEvent(PMidiInterface::kDispatchCallbackId, 10.0 + 0.001 * (i % 50));
            // Passes 0, 25, 50 and so on mix the flush of stop in with the ordinary dispatches.
            if (i % 25 == 0)
                interface->stop();
        }
    });
    for (int32_t i = 0; i < 200; ++i) {
        auto* extra = new Counting(interface, "extra");
        interface->addInput(extra, true);
        EXPECT_TRUE(interface->removeInput(extra));
    }
    done.store(true, std::memory_order_release);
    timer.join();
    EXPECT_GT(out->sent.load(), 0);
    // The player lives on the stack, so it lets go of the socket before the fixture clears the
    // studio.
    player.disconnectAll();
}

// The interface never joins the studio, so no dispatch runs and the test releases it itself. The
// time of -1.0 makes each value leave at once, which is why 200 passes give at least 200 sends.
TEST_F(MidiIoThreadTest, ParametersAreSentWhileOthersAreAttached)
{
    PMidiDeviceManager manager;
    PMidiDeviceManager::install(&manager);
    auto* interface = new PMidiInterface("Threads");
    auto* out = new Counting(interface, "out");
    interface->addInput(out, true);
    auto* channel = static_cast<PMidiParameterNode*>(interface->findPortNode(out, 4));
    Controller first(7, 1, "P");
    channel->addParameter(first.specific);
    std::atomic<bool> done{false};
    std::thread timer([&] {
        for (int32_t i = 0; !done.load(std::memory_order_acquire) || i < 200; ++i)
            channel->sendParameterValue(-1.0, 1, 0.5f);
    });
    for (int32_t i = 0; i < 200; ++i) {
        // The second number runs from 4096 to 4295 and so never meets the 1 being sent. The entry
        // is removed before its controller leaves scope.
        Controller more(7, 4096 + i, "P");
        PMidiParameter* entry = channel->addParameter(more.specific);
        EXPECT_TRUE(channel->removeParameter(entry));
    }
    done.store(true, std::memory_order_release);
    timer.join();
    EXPECT_GE(out->sent.load(), 200);
    // The manager is a local too: it is uninstalled before it is destroyed, and after the
    // interface has gone.
    interface->release();
    PMidiDeviceManager::install(nullptr);
}

}} // namespace
} // namespace lumetra::test
