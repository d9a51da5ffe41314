// The surface script through JACK MIDI, on a jackd of the test's own: a surface client of
// the test's sends the script into the remote's input; the remote's output goes to a
// listener. The 200 messages are sent at once; the mixer must end
// where the script says and the remote must have sent the surface exactly the script's bytes,
// in order. Skips without jackd.
#include <gtest/gtest.h>

#include "devices/core/PMidiPort.h"
#include "devices/midi/POSXMidi.h"
#include "devices/remote/tests/JackSurface.h"
#include "devices/remote/tests/RemoteTestSupport.h"
#include "devices/remote/tests/SurfaceScript.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "platform/audio/tests/JackTestServer.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/JackMidi.h"
#include "platform/midi/MidiServices.h"
#include "platform/midi/tests/JackMidiListener.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using audio::testing::JackTestServer;
using midi::testing::JackMidiListener;

// Stands in for the transport: its category and name match the Play entry of the surface
// description, so each execution the remote triggers raises runs by one.
class CountingCommand : public GCommand {
public:
    CountingCommand() : GCommand("Transport", "Start", "Start") {}
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

// Two JACK clients play the surface, one sending and one listening, while the driver, mixer and
// remote run in this process. Everything is wired first, the script then goes out in one burst,
// and only the end state and the whole feedback stream are compared.
TEST(SurfaceJackTest, TheScriptThroughJackMidiEndsWhereItShouldAndFeedsBackItsBytesInOrder)
{
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    const std::vector<SurfaceStep> script = surfaceScript();
    std::vector<SurfaceBytes> messages;
    // Reading the description already sends the first bank's state, so the greeting leads. Only
    // the 20 bank key steps add to it, 8 messages each, which makes 8 + 160 = 168 messages.
    std::vector<SurfaceBytes> expected = surfaceGreeting();
    for (const SurfaceStep& step : script) {
        messages.insert(messages.end(), step.messages.begin(), step.messages.end());
        expected.insert(expected.end(), step.back.begin(), step.back.end());
    }
    JackScriptSender sender(server, "script", messages);
    ASSERT_TRUE(sender.ok());
    JackMidiListener listener(server, "surface");
    ASSERT_TRUE(listener.ok());
    testing::TempFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // The backend and the alerts are installed as plain pointers to locals of this test, so both
    // are uninstalled at the end before the locals go out of scope.
    auto jack = std::make_unique<midi::JackMidi>(server.name());
    midi::installBackend(jack.get());
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    // The settings, the commands and the studio are shared by the whole process; clearing them
    // keeps state from an earlier test out of this one.
    FDefaultPool::resetForTesting();
    GCommandManager::reset();
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    auto* driver = new POSXMidi();
    studio->addDevice(driver, PDeviceDescription::kFixed);
    // The name must equal the device in the description's entries, and two banks of four strips
    // need eight channels.
    auto* mixer = new ValueMixer("ZOV Mixer", 8);
    studio->addDevice(mixer, 0);
    {
        const OwnDriverClientName named;
        studio->activate();
    }
    auto* command = new CountingCommand;
    GCommandManager::instance().addCommand(command);
    PUniRemote* remote = nullptr;
    {
        // The clients' ports turn up as driver sockets some time after activation, hence the
        // polling. Each is found by its JACK client's name, the prefix before the colon.
        PPort *fromScript = nullptr, *toSurface = nullptr;
        ASSERT_TRUE(pollUntil(nullptr, [&] {
            fromScript = socketNamed(driver, false, "script:");
            toSurface = socketNamed(driver, true, "surface:");
            return fromScript && toSurface;
        }, std::chrono::seconds(20))) << "the clients' ports never became the driver's sockets" << driverAccount(driver, alerts);
        const std::string driverName = driver->FNode::getName().text();
        const char* section = PUniRemote::kDeviceClass;
        // The remote takes its connections from these settings when its ports are activated, so
        // all four are stored before that.
        FDefaultPool::setObject(section, "InputDevice", new CmString(driverName.c_str()), 0);
        FDefaultPool::setObject(section, "InputPort", new CmString(fromScript->getName().text()), 0);
        FDefaultPool::setObject(section, "OutputDevice", new CmString(driverName.c_str()), 0);
        FDefaultPool::setObject(section, "OutputPort", new CmString(toSurface->getName().text()), 0);
        remote = new PUniRemote(PUniRemote::kDeviceClass);
        remote->activatePorts();
        ASSERT_TRUE(remote->getInputPort()->isConnected());
        ASSERT_TRUE(remote->getOutputPort()->isConnected());
    }
    // Must precede sender.start(): messages arriving earlier would meet another control map, and
    // the greeting would no longer come first.
    ASSERT_TRUE(remote->readDescriptionText(surfaceDescription()));
    sender.start();
    const SurfaceStep& last = script.back();
    // Copies only the bytes an event really holds, so that the result compares directly with the
    // script's messages.
    auto heard = [&] {
        std::vector<SurfaceBytes> bytes;
        for (const auto& event : listener.events())
            bytes.push_back(SurfaceBytes(event.bytes.begin(), event.bytes.begin() + long(event.size)));
        return bytes;
    };
    // The bank alone proves nothing, since 20 changes end on bank 0 where it began. Channel 7 gets
    // the last fader move of the script (step 195, value 47). The count is tested with >= so that
    // surplus messages end the wait too and then fail the exact comparison.
    const bool ended = pollUntil(remote, [&] {
        return remote->getBankValue()->getValue() == last.bank && command->runs == last.runs &&
               heard().size() >= expected.size() &&
               mixer->channel(7)->queryParameterKind5(1025)->getValue() == last.faders[7];
    }, std::chrono::seconds(30));
    EXPECT_TRUE(ended) << "the script did not come through within 30 s";
    for (int32_t channel = 0; channel < 8; ++channel) {
        EXPECT_EQ(mixer->channel(channel)->queryParameterKind5(1025)->getValue(), last.faders[channel]) << channel;
        EXPECT_EQ(mixer->channel(channel)->queryParameterKind5(1027)->getValue(), last.mutes[channel]) << channel;
    }
    // Equality covers order and surplus alike: a fader echoed to its mover would show up here as
    // an extra message.
    EXPECT_EQ(heard(), expected);
    EXPECT_EQ(remote->getDroppedEvents(), 0);

    // The remote was never added to the studio, so the test releases it itself, with its ports
    // deactivated while the driver still exists.
    remote->deactivatePorts(false);
    remote->release();
    studio->deactivate();
    studio->clear();
    delete studio;
    midi::installBackend(nullptr);
    dialogs::setAlertBackend(nullptr);
    GCommandManager::reset();
    FDefaultPool::resetForTesting();
    ::unsetenv("XDG_CONFIG_HOME");
}

}} // namespace
} // namespace lumetra::test
