/*
 * Replaces the global operator new and delete with versions that count allocations while a flag is
 * up, then checks that the MIDI driver allocates nothing once it has run for a while. One round
 * receives a packet list into a connected port and sends a note, a hundred times each. The first
 * round runs uncounted so that pools and caches can fill; the second runs with the flag up and
 * must leave the count at zero.
 */
#include "devices/midi/tests/MidiDriverTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "foundation/object/FBlockPool.h"

namespace {
// Both atomics are initialized at compile time, so operator new can use them even when a static
// constructor allocates before main.
std::atomic<bool> gCounting{false};
std::atomic<int64_t> gAllocations{0};
} // namespace

namespace {
// Returns null when memory runs out and leaves the reaction to the caller: the plain forms of
// operator new throw, the nothrow forms pass the null on.
void* counted(size_t size) noexcept
{
    if (gCounting.load(std::memory_order_relaxed)) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        // Set it to find the allocation in a stack trace.
        if (std::getenv("LUMETRA_ABORT_ON_ALLOCATION"))
            std::abort();
    }
    // malloc(0) may return null, which the plain forms would take for a failure, so an empty
    // request gets one byte.
    return std::malloc(size ? size : 1);
}
} // namespace

// Every heap allocation of the process passes here.
void* operator new(size_t size)
{
    if (void* block = counted(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    if (void* block = counted(size))
        return block;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return counted(size); }
// Each form of delete must end in free, because each form of new above gets its block from malloc.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace lumetra::test {
namespace {

struct Counter : PMidiInputHandler {
    void handleMidiEvent(int32_t, PMidiEvent* event) override { sum += event->getData1(); }
    int64_t sum = 0;
};

// A backend that takes every send and keeps nothing, so only the driver's own work counts.
struct NullSends : midi::VirtualMidi {
    midi::Status send(midi::PortRef, midi::EndpointRef, const midi::PacketList& list) override
    {
        bytes += list.size();
        return midi::kStatusOk;
    }
    size_t bytes = 0;
};

class MidiAllocationTest : public MidiDriverTest {};

TEST_F(MidiAllocationTest, ParsingAndSendingAllocateNothingOnceThePoolIsWarm)
{
    // The pool makes no block ahead of the first event.
    EXPECT_EQ(PMidiEvent::pool().getFreeCount(), 0);
    NullSends sink;
    midi::installBackend(&sink);
    TransportActivity::setActivityDisplay(nullptr); // the test's log would allocate
    sink.addDestination({"Synth", true, 1, true});
    auto* driver = new POSXMidi();
    studio->addDevice(driver, PDeviceDescription::kFixed);
    studio->activate();
    auto* out = static_cast<POSXMidiOutSocket*>(driver->getInput(0));
    auto* in = new POSXMidiInSocket(driver, "1", 0, "Keys");
    Counter counter;
    PMidiInput track(nullptr, "Track", &counter, 0);
    ASSERT_TRUE(in->connect(&track));
    // One packet with a note on, a note off, a single-byte clock message and a controller, so each
    // receive parses messages of different lengths.
    const ListBytes list = makeList({{1'000'000'000, {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00, 0xF8, 0xB0, 0x07, 0x64}}});
    auto* note = new PMidiEvent(0x90, 0x3C, 0x64);
    note->setTime(-1.0);
    auto round = [&] {
        for (int i = 0; i < 100; ++i) {
            in->receivePackets(list.list());
            std::lock_guard<FLock> hold(out->getQueueLock());
            out->sendNow(note);
        }
    };
    round(); // warms the pool and the thread's caches
    gCounting = true;
    round();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // These two checks show that events and bytes did flow; without them a driver that did nothing
    // would pass with zero allocations.
    EXPECT_GT(counter.sum, 0);
    EXPECT_GT(sink.bytes, 0u);
    note->release();
    in->disconnectAll();
    in->release();
    studio->deactivate();
    // `sink` is a local, so the fixture's backend must be back in place before the test returns.
    midi::installBackend(&backend);
}

} // namespace
} // namespace lumetra::test
