// The key editor's note scale and its step input while MIDI input arrives on another thread:
// closing the editor drops what the input posted, and nothing posts to what was closed (run
// under ThreadSanitizer too).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "editors/midi/PMidiScaleView.h"
#include "editors/midi/PMidiStepInput.h"
#include "editors/midi/tests/KeyEditorFixture.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"

namespace lumetra::testing {
namespace {

// A device's output feeding a port, sending notes on its own thread as a driver does
// (note-ons only, or note-ons and note-offs in turn), while the editor closes.
class KeyEditorInputThreadTest : public KeyEditorTest {
protected:
    void playWhileTheEditorCloses(PMidiInput* port, bool withReleases)
    {
        ASSERT_NE(port, nullptr);
        auto* device = new PMidiOutput(nullptr, "Keyboard");
        ASSERT_TRUE(device->connect(port));
        std::atomic<bool> stop{false};
        std::atomic<int32_t> sent{0};
        std::thread input([&] {
            for (uint8_t status = 0x90; !stop.load(); status = withReleases ? status ^ 0x10 : status) {
                auto* event = new PMidiEvent(status, 60, 100);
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
        // Nothing is left for, or reaches, what was closed.
        FMessenger::getMessenger()->dispatch();
        device->disconnectAll();
        device->release();
    }
};

TEST_F(KeyEditorInputThreadTest, InputPostedFromAnotherThreadWhileTheEditorClosesIsDropped)
{
    open();
    PMidiScaleView* scale = unit->getScaleView();
    ASSERT_NE(scale, nullptr);
    playWhileTheEditorCloses(scale->getInputPort(), false);
}

TEST_F(KeyEditorInputThreadTest, StepInputPlayedFromAnotherThreadWhileTheEditorClosesEntersNothingLate)
{
    auto* studio = new PStudio();
    open();
    editor->activateUnit(unit);
    unit->getValue("stepInput");
    FMessage toggle(kActionPerform);
    toggle.setObject("Action", new GAction("Edit", "Toggle Step Input"), 1);
    EXPECT_EQ(offerMessage(unit, &toggle), 1);
    playWhileTheEditorCloses(unit->getStepInput()->getInputPort(), true);
    EXPECT_EQ(part->getNode()->getEventCount(), 0);
    studio->deactivate();
    studio->clear();
    delete studio;
}

} // namespace
} // namespace lumetra::testing
