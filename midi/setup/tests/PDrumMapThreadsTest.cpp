// A routing thread sends notes through a drum map device while the main thread swaps its
// maps and edits their sounds: every note must leave whole, by one published map.
#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Counts the notes it hears and the ones it did not expect.
class Sink : public PMidiInputHandler {
public:
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        const uint8_t note = event->getData1();
        const bool known = (note == 38 || note == 39 || note == 50 || note == 51) && event->getChannel() == 9;
        (known ? heard : strange).fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<int64_t> heard{0};
    std::atomic<int64_t> strange{0};
};

PortReference sinkPort()
{
    PortReference reference;
    reference.initDevicePort("Sink", "In");
    return reference;
}

TEST(DrumMapThreads, NotesRouteWhileTheMainThreadSwapsMapsAndEditsSounds)
{
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    Sink sink;
    auto* sinkDevice = new PDevice("Sink");
    auto* sinkInput = new PMidiInput(sinkDevice, "In", &sink);
    sinkDevice->addInput(sinkInput, true);
    studio->addDevice(sinkDevice, 0);
    {
        // Map A plays 36 as 38 through the default output; map B as 50 through its map output.
        PDrumMap a("A");
        PDrumMap b("B");
        ASSERT_TRUE(b.addPort(sinkPort()));
        for (PDrumMap* map : {&a, &b}) {
            PDrumMapEntry sound = *map->getSoundForNote(36, PDrumMap::kModePitch);
            sound.onote = map == &a ? 38 : 50;
            sound.portIndex = map == &a ? 0 : 1;
            ASSERT_TRUE(map->setSound(36, sound));
        }
        auto* device = new PDrumMapSetupDevice(&a);
        device->getDefaultOutput()->connect(sinkInput);
        PMidiOutput player(nullptr, "Player");
        player.connect(device->getMainInput());

        constexpr int64_t kNotes = 1000000;
        std::atomic<bool> done{false};
        std::thread timer([&] {
            for (int64_t i = 0; i < kNotes; ++i) {
                auto* note = new PMidiEvent(0x90, 36, 100);
                player.sendEvent(note);
                note->release();
            }
            done.store(true, std::memory_order_release);
        });
        int32_t round = 0;
        do {
            PDrumMap& map = round % 2 == 0 ? b : a;
            device->setDrumMap(&map);
            PDrumMapEntry sound = *map.getSoundForNote(36, PDrumMap::kModePitch);
            sound.onote = uint8_t(sound.onote ^ 1); // 38 <-> 39, 50 <-> 51
            ASSERT_TRUE(map.setSound(36, sound));
            ++round;
        } while (!done.load(std::memory_order_acquire));
        timer.join();
        EXPECT_EQ(sink.strange.load(), 0);
        EXPECT_EQ(sink.heard.load(), kNotes);
        player.disconnectAll();
        device->release();
    }
    studio->clear();
    delete studio;
    PStudio::resetGlobal();
}

}} // namespace
} // namespace lumetra
