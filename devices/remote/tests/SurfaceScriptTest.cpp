// A surface on the platform MIDI driver: the remote's ports wired from its settings to a
// virtual loopback, a script of 200 messages sent through it (faders, mutes, a command
// button, bank changes), and every value change and every byte sent back checked against
// what the messages call for.
#include <gtest/gtest.h>

#include "devices/midi/tests/MidiDriverTestSupport.h"
#include "devices/remote/tests/RemoteTestSupport.h"
#include "devices/remote/tests/SurfaceScript.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "platform/midi/MidiServices.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Bytes = SurfaceBytes;

// Registered under the category and action that the description's Play entry names, so runs shows
// how often the remote fired it.
class CountingCommand : public GCommand {
public:
    CountingCommand() : GCommand("Transport", "Start", "Start") {}
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

// Runs the remote against an in-process loopback with no waiting: deliver() carries one message
// all the way through and takeSent() collects what came back, so a test can compare after each
// step.
class SurfaceScriptTest : public MidiDriverTest {
protected:
    void SetUp() override
    {
        MidiDriverTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        FDefaultPool::resetForTesting();
        GCommandManager::reset();
    }
    // The remote goes first, while the base fixture's studio and driver still exist, and deferred
    // notices are flushed before those are torn down. The remote is null if the test stopped
    // before creating it.
    void TearDown() override
    {
        if (remote) {
            remote->deactivatePorts(false);
            remote->release();
        }
        FDependencies::getTable().flushDeferred(nullptr);
        MidiDriverTest::TearDown();
        GCommandManager::reset();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // What the loopback's destination received since the last call, one message each.
    std::vector<Bytes> takeSent()
    {
        backend.pump();
        std::vector<Bytes> sent;
        // One capture may hold several messages back to back: 6 bytes become two. A tail shorter
        // than 3 bytes is left out.
        for (const auto& capture : backend.captured(loop.destination))
            for (size_t at = 0; at + 3 <= capture.bytes.size(); at += 3) // only 3-byte messages here
                sent.push_back(Bytes(capture.bytes.begin() + long(at), capture.bytes.begin() + long(at) + 3));
        backend.clearCaptures();
        return sent;
    }
    // The order matters: the remote's input only queues the message, the idle pass applies it to
    // the bound value or command, and the flush then delivers the notices that value changes leave
    // behind.
    void deliver(const Bytes& bytes)
    {
        backend.inject(loop.source, midi::currentHostTime(), bytes.data(), bytes.size());
        backend.pump();
        FMessage pass(PMidiRemote::kIdleMessage);
        remote->handleMessage(&pass);
        FDependencies::getTable().flushDeferred(nullptr);
    }

    testing::TempFolder dir;
    midi::VirtualMidi::Loopback loop;
    PUniRemote* remote = nullptr;
};

TEST_F(SurfaceScriptTest, TwoHundredMessagesThroughALoopbackMoveWhatTheyShouldAndFeedBackExactly)
{
    // The loopback is added before the driver connects, so that its ports are there to be found.
    loop = backend.addLoopback();
    POSXMidi* driver = connectDriver();
    auto* mixer = new ValueMixer("ZOV Mixer", 8);
    studio->addDevice(mixer, 0);
    const char* section = PUniRemote::kDeviceClass;
    const std::string driverName = driver->FNode::getName().text();
    // Stored before the remote activates its ports, which is when it looks them up. Input and
    // output share a port name because the loopback has a source and a destination under it.
    FDefaultPool::setObject(section, "InputDevice", new CmString(driverName.c_str()), 0);
    FDefaultPool::setObject(section, "InputPort", new CmString("Loop 1"), 0);
    FDefaultPool::setObject(section, "OutputDevice", new CmString(driverName.c_str()), 0);
    FDefaultPool::setObject(section, "OutputPort", new CmString("Loop 1"), 0);
    auto* command = new CountingCommand;
    GCommandManager::instance().addCommand(command);

    // No message is delivered until the description is read, since the script's notes and banks
    // mean something only with that map.
    remote = new PUniRemote(PUniRemote::kDeviceClass);
    remote->activatePorts();
    ASSERT_TRUE(remote->readDescriptionText(surfaceDescription()));
    ASSERT_TRUE(remote->getInputPort()->isConnected());
    ASSERT_TRUE(remote->getOutputPort()->isConnected());
    // Reading the description binds bank 0 and sends its state.
    EXPECT_EQ(takeSent(), surfaceGreeting());
    const std::vector<SurfaceStep> script = surfaceScript();
    // Fatal assertions stop at the first wrong step, as every later expectation builds on it. The
    // number printed is the step's index; a mute step delivers its press and release before
    // anything is compared.
    for (size_t k = 0; k < script.size(); ++k) {
        const SurfaceStep& step = script[k];
        for (const Bytes& message : step.messages)
            deliver(message);
        // For fader, mute and play steps this list is empty, so an echo to the control that moved
        // fails here. A bank step expects 8 messages.
        ASSERT_EQ(takeSent(), step.back) << "message " << k;
        for (int32_t channel = 0; channel < 8; ++channel) {
            // Fader values arrive unchanged: the range 0..127 against a control maximum of 127
            // scales by 128 / 128.
            ASSERT_EQ(mixer->channel(channel)->queryParameterKind5(1025)->getValue(), step.faders[channel])
                << "message " << k << " channel " << channel;
            ASSERT_EQ(mixer->channel(channel)->queryParameterKind5(1027)->getValue(), step.mutes[channel])
                << "message " << k << " channel " << channel;
        }
        ASSERT_EQ(command->runs, step.runs) << "message " << k;
        ASSERT_EQ(remote->getBankValue()->getValue(), step.bank) << "message " << k;
    }
    // Twenty bank changes end on bank 0, so the fader moved next is channel 2, bound to F3 and
    // sent as 0xB2. The script left it at 78, which makes 11 a real change; setting an equal value
    // would send nothing.
    const int32_t bank = script.back().bank;
    // A fader moved in the program goes to its control once.
    mixer->channel(bank * 4 + 2)->queryParameterKind5(1025)->setValue(11);
    // Feedback for a change made in the program waits for the deferred notices, so they are
    // flushed before the bytes are taken.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(takeSent(), (std::vector<Bytes>{{0xB2, 7, 11}}));
    EXPECT_EQ(remote->getDroppedEvents(), 0);
}

}} // namespace
} // namespace lumetra::test
