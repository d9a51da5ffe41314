// The key editor's note scale while MIDI input arrives on another thread: closing the editor
// drops what the input posted, and nothing posts to the closed scale (run under
// ThreadSanitizer too).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "editors/midi/PMidiScaleView.h"
#include "editors/midi/PMidiStepInput.h"
#include "framework/GAction.h"
#include "foundation/messaging/FMessage.h"
#include "editors/midi/tests/KeyEditorFixture.h"
#include "foundation/messaging/FMessenger.h"

namespace lumetra::testing {
namespace {

TEST_F(KeyEditorTest, InputPostedFromAnotherThreadWhileTheEditorClosesIsDropped)
{
    open();
    PMidiScaleView* scale = unit->getScaleView();
    ASSERT_NE(scale, nullptr);
    // A device's output feeding the scale's port, sending on its own thread as a driver does.
    auto* device = new PMidiOutput(nullptr, "Keyboard");
    ASSERT_TRUE(device->connect(scale->getInputPort()));
    std::atomic<bool> stop{false};
    std::atomic<int32_t> sent{0};
    std::thread input([&] {
        while (!stop.load()) {
            auto* event = new PMidiEvent(0x90, 60, 100);
            device->sendEvent(event);
            event->release();
            sent.fetch_add(1);
        }
    });
    // Some notes are on their way before the editor goes.
    while (sent.load() < 50)
        std::this_thread::yield();
    viewer->removeAllContexts();
    closeEditor();
    unit = nullptr;
    const int32_t atClose = sent.load();
    while (sent.load() < atClose + 50)
        std::this_thread::yield();
    stop = true;
    input.join();
    // Nothing is left for, or reaches, the closed scale.
    FMessenger::getMessenger()->dispatch();
    device->disconnectAll();
    device->release();
}

TEST_F(KeyEditorTest, StepInputPlayedFromAnotherThreadWhileTheEditorClosesEntersNothingLate)
{
    auto* studio = new PStudio();
    open();
    editor->activateUnit(unit);
    unit->getValue("stepInput");
    FMessage toggle(kActionPerform);
    toggle.setObject("Action", new GAction("Edit", "Toggle Step Input"), 1);
    ASSERT_EQ(offerMessage(unit, &toggle), 1);
    PMidiInput* port = unit->getStepInput()->getInputPort();
    ASSERT_NE(port, nullptr);
    auto* device = new PMidiOutput(nullptr, "Keyboard");
    ASSERT_TRUE(device->connect(port));
    std::atomic<bool> stop{false};
    std::atomic<int32_t> sent{0};
    std::thread input([&] {
        for (uint8_t status = 0x90; !stop.load(); status ^= 0x10) {
            auto* event = new PMidiEvent(status, 60, 100);
            device->sendEvent(event);
            event->release();
            sent.fetch_add(1);
        }
    });
    while (sent.load() < 50)
        std::this_thread::yield();
    viewer->removeAllContexts();
    closeEditor();
    unit = nullptr;
    const int32_t atClose = sent.load();
    while (sent.load() < atClose + 50)
        std::this_thread::yield();
    stop = true;
    input.join();
    // What was played before the close went with the step input; nothing reaches the part.
    FMessenger::getMessenger()->dispatch();
    EXPECT_EQ(part->getNode()->getEventCount(), 0);
    device->disconnectAll();
    device->release();
    studio->deactivate();
    studio->clear();
    delete studio;
}

} // namespace
} // namespace lumetra::testing
