// The surfaces through JACK MIDI, on a jackd of the test's own: a client of the test's plays
// the surface's messages into the remote's input, a listener takes what the remote sends.
// The Mackie Control answers its model and moves a fader and a V-pot; the HUI answers the
// ping and moves a fader; the eight-fader surface moves a fader and lights its bank keys; the
// maker's controller turns a dial and jumps to the left locator. Skips without jackd.
#include <gtest/gtest.h>

#include "devices/core/PStudio.h"
#include "devices/remote/surfaces/PHuiRemote.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/PUS428Remote.h"
#include "devices/remote/tests/JackSurface.h"
#include "devices/remote/tests/RemoteTestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/JackMidi.h"
#include "platform/midi/tests/JackMidiListener.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using midi::testing::JackMidiListener;

// Shared bench for the four surface tests. Each test builds the JACK server, the script sender and
// the listener first, then calls `start`, which waits until the driver has sockets for both
// clients and connects a remote to them. Only after that does the test let the script play, so no
// message is sent before the remote is connected. Results are read from the mixers' values and
// from what the listener heard. GoogleTest runs `TearDown` after the test body has returned, so
// the server, sender and listener, being locals there, are already destroyed by then.
class SurfaceJackTest : public ::testing::Test {
protected:
    // A studio with the driver on the server, "Mixer" and "ZOV Mixer"; the remote made by
    // `make` on the script's port in and the listener's out.
    template <class Remote>
    Remote* start(JackTestServer& server, JackScriptSender& sender, JackMidiListener& listener, const char* section)
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // The backend must be installed before the driver is made and the studio activated, so
        // that they meet this test's server.
        jack = std::make_unique<midi::JackMidi>(server.name());
        midi::installBackend(jack.get());
        dialogs::setAlertBackend(&alerts);
        FDefaultPool::resetForTesting();
        GCommandManager::reset();
        PStudio::resetGlobal();
        studio = new PStudio();
        driver = new POSXMidi();
        studio->addDevice(driver, PDeviceDescription::kFixed);
        mixer = new ValueMixer("Mixer", 8);
        studio->addDevice(mixer, 0);
        zovMixer = new ValueMixer("ZOV Mixer", 8);
        // Gives each strip the 1025 parameter over 0 to 32767; the HUI and eight-fader tests read
        // their fader results from it.
        for (int32_t i = 0; i < 8; ++i)
            zovMixer->channel(i)->add(1025, 0, 32767);
        studio->addDevice(zovMixer, 0);
        if (cardToAdd)
            studio->addDevice(cardToAdd, 0);
        {
            const OwnDriverClientName named;
            studio->activate();
        }
        // JACK port names have the form "client:port", so the prefixes "script:" and "surface:"
        // pick the test's own clients. Their sockets may appear some time after activation, hence
        // the polling. No remote exists yet, so null is passed in its place.
        PPort *fromScript = nullptr, *toSurface = nullptr;
        EXPECT_TRUE(pollUntil(nullptr, [&] {
            fromScript = socketNamed(driver, false, "script:");
            toSurface = socketNamed(driver, true, "surface:");
            return fromScript && toSurface;
        }, std::chrono::seconds(20))) << "the clients' ports never became the driver's sockets" << driverAccount(driver, alerts);
        // GoogleTest's ASSERT macros need a function returning void. This one therefore reports
        // with EXPECT and returns null, which each caller must assert on before going further.
        if (!fromScript || !toSurface)
            return nullptr;
        // The qualified call takes the name as `FNode` gives it, bypassing any override. The same
        // string then names the device for both input and output.
        const std::string driverName = driver->FNode::getName().text();
        // The four settings go into the remote's own section before the remote is constructed, so
        // they are in place whenever it looks up its ports.
        FDefaultPool::setObject(section, "InputDevice", new CmString(driverName.c_str()), 0);
        FDefaultPool::setObject(section, "InputPort", new CmString(fromScript->getName().text()), 0);
        FDefaultPool::setObject(section, "OutputDevice", new CmString(driverName.c_str()), 0);
        FDefaultPool::setObject(section, "OutputPort", new CmString(toSurface->getName().text()), 0);
        auto* remote = new Remote;
        // The fixture takes the pointer before the ports are activated, so `TearDown` releases the
        // remote even when a later check fails. The local variable hides the member, hence
        // `this->`.
        this->remote = remote;
        remote->activatePorts();
        EXPECT_TRUE(remote->getInputPort()->isConnected());
        EXPECT_TRUE(remote->getOutputPort()->isConnected());
        (void)sender;
        (void)listener;
        return remote;
    }
    void TearDown() override
    {
        // The remote goes first, while the driver and mixers it is connected to still exist. The
        // null checks matter because a test that stops before `start` leaves both `remote` and
        // `studio` null.
        if (remote) {
            remote->deactivatePorts(false);
            remote->release();
        }
        if (studio) {
            studio->deactivate();
            studio->clear();
            delete studio;
        }
        // The backend is withdrawn only after the studio and its driver are gone. The `jack`
        // object itself lives on until the fixture is destroyed.
        midi::installBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
        GCommandManager::reset();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // What the listener heard, the first 16 bytes of each message.
    static std::vector<SurfaceMessage> heard(JackMidiListener& listener)
    {
        std::vector<SurfaceMessage> bytes;
        // A message longer than 16 bytes is cut, so a wanted message must fit in 16 to match
        // exactly; the longest one used here has 9.
        for (const auto& event : listener.events())
            bytes.push_back(SurfaceMessage(event.bytes.begin(), event.bytes.begin() + long(std::min<size_t>(event.size, 16))));
        return bytes;
    }
    static bool contains(const std::vector<SurfaceMessage>& heard, const std::vector<SurfaceMessage>& wanted)
    {
        // The wanted messages must stand next to each other and in order: any other message
        // between two of them makes the search fail.
        return std::search(heard.begin(), heard.end(), wanted.begin(), wanted.end()) != heard.end();
    }

    testing::TempFolder dir;
    std::unique_ptr<midi::JackMidi> jack;
    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
    POSXMidi* driver = nullptr;
    ValueMixer* mixer = nullptr;
    ValueMixer* zovMixer = nullptr;
    PMidiRemote* remote = nullptr;
    // Must be set before `start` is called, which is the only place that reads it.
    PDevice* cardToAdd = nullptr; // added with the studio
};

TEST_F(SurfaceJackTest, AMackieControlAnswersItsModelAndMovesTheMixerThroughJackMidi)
{
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    // The script carries a SysEx with model byte 0x15, a pitch bend on channel 0 for the first
    // fader, and controller 0x11 with value 5 for the second V-pot.
    JackScriptSender sender(server, "script",
                            {{0xF0, 0x00, 0x00, 0x66, 0x15, 0x1B, 0x00, 0xF7}, {0xE0, 0x00, 0x40}, {0xB0, 0x11, 0x05}});
    ASSERT_TRUE(sender.ok());
    JackMidiListener listener(server, "surface");
    ASSERT_TRUE(listener.ok());
    auto* mackie = start<PMackieRemote>(server, sender, listener, PMackieRemote::kDeviceClass);
    ASSERT_NE(mackie, nullptr);
    mackie->resetBanks();
    sender.start();
    std::vector<SurfaceMessage> modes;
    // One message per strip, each repeating the model byte 0x15 that the script announced.
    for (uint8_t channel = 0; channel < 8; ++channel)
        modes.push_back({0xF0, 0x00, 0x00, 0x66, 0x15, 0x20, channel, 0x01, 0xF7});
    UValue* fader = mixer->channel(0)->queryParameterKind5(1025);
    UValue* pan = mixer->channel(1)->queryParameterKind5(1026);
    // Pitch bend sends the low seven bits first: 0x00 and 0x40 give 0x40 * 128 = 8192, half of
    // 16384. Scaled to 128 steps, that is 64.
    const int32_t moved = 8192 * 128 / 16384;
    const bool ended = pollUntil(mackie, [&] {
        return mackie->getModel() == 0x15 && fader->getValue() == moved && pan->getValue() == 5 && contains(heard(listener), modes);
    }, std::chrono::seconds(30));
    // The conditions are checked again one by one, so a timeout shows which of them was not met.
    EXPECT_TRUE(ended) << "the script did not come through within 30 s";
    EXPECT_EQ(mackie->getModel(), 0x15);
    EXPECT_EQ(fader->getValue(), moved);
    EXPECT_EQ(pan->getValue(), 5);
    EXPECT_TRUE(contains(heard(listener), modes)) << "the eight meter modes, in order";
    EXPECT_EQ(mackie->getDroppedEvents(), 0);
}

TEST_F(SurfaceJackTest, AHuiAnswersThePingAndMovesItsFaderThroughJackMidi)
{
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    // Controllers 0x02 and 0x22 lie 32 apart, the MIDI pairing of high and low halves. They
    // address the third strip, `channel(2)`.
    JackScriptSender sender(server, "script", {{0x90, 0x00, 0x7F}, {0xB0, 0x02, 0x60}, {0xB0, 0x22, 0x00}});
    ASSERT_TRUE(sender.ok());
    JackMidiListener listener(server, "surface");
    ASSERT_TRUE(listener.ok());
    auto* hui = start<PHuiRemote>(server, sender, listener, PHuiRemote::kDeviceClass);
    ASSERT_NE(hui, nullptr);
    sender.start();
    UValue* fader = zovMixer->channel(2)->queryParameterKind5(1025);
    const std::vector<SurfaceMessage> ping{{0x90, 0x00, 0x00}};
    const bool ended = pollUntil(hui, [&] {
        // The expected value is not proportional to the position: 0x60 is 96 of 128, which would
        // give 96 * 256 = 24576 rather than 25856.
        return !hui->isLost() && fader->getValue() == 25856 && contains(heard(listener), ping);
    }, std::chrono::seconds(30));
    EXPECT_TRUE(ended) << "the script did not come through within 30 s";
    EXPECT_FALSE(hui->isLost());
    EXPECT_EQ(fader->getValue(), 25856);
    EXPECT_TRUE(contains(heard(listener), ping)) << "the ping";
    EXPECT_EQ(hui->getDroppedEvents(), 0);
}

TEST_F(SurfaceJackTest, TheEightFaderSurfaceMovesAFaderAndLightsItsBankKeysThroughJackMidi)
{
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    // Controller 64 moves the first fader to 40; controller 17 goes to 127 and back to 0, a key
    // pressed and released.
    JackScriptSender sender(server, "script", {{0xBF, 64, 40}, {0xBF, 17, 127}, {0xBF, 17, 0}});
    ASSERT_TRUE(sender.ok());
    JackMidiListener listener(server, "surface");
    ASSERT_TRUE(listener.ok());
    auto* us428 = start<PUS428Remote>(server, sender, listener, PUS428Remote::kDeviceClass);
    ASSERT_NE(us428, nullptr);
    us428->resetBanks();
    sender.start();
    UValue* fader = zovMixer->channel(0)->queryParameterKind5(1025);
    const std::vector<SurfaceMessage> lights{{0xF0, 0x4E, 0x00, 0x12, 0x07, 0x7F, 0xF7}};
    const bool ended = pollUntil(us428, [&] {
        // The seven-bit position 40 becomes 40 * 32768 / 128 = 10240.
        return fader->getValue() == 40 * 32768 / 128 && us428->getBankValue()->getValue() == 1 &&
               contains(heard(listener), lights);
    }, std::chrono::seconds(30));
    EXPECT_TRUE(ended) << "the script did not come through within 30 s";
    EXPECT_EQ(fader->getValue(), 40 * 32768 / 128);
    EXPECT_EQ(us428->getBankValue()->getValue(), 1);
    EXPECT_TRUE(contains(heard(listener), lights)) << "the left bank key lit";
    EXPECT_EQ(us428->getDroppedEvents(), 0);
}

class LeftLocatorCommand : public GCommand {
public:
    LeftLocatorCommand() : GCommand("Transport", "To Left Locator", "To Left Locator") {}
    // Counts its runs, so the test can tell one jump from two.
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

TEST_F(SurfaceJackTest, TheMakersControllerTurnsADialAndJumpsThroughJackMidi)
{
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    // Controllers 10 and 42 form a high and low pair: 0x00 and 0x20 give 32. The two 0x17 messages
    // differ in the lowest bit, set for the press and clear for the release; the command must run
    // once for both.
    JackScriptSender sender(server, "script", {{0xB0, 10, 0x00}, {0xB0, 42, 0x20}, {0xB0, 0x17, 0x03}, {0xB0, 0x17, 0x02}});
    ASSERT_TRUE(sender.ok());
    JackMidiListener listener(server, "surface");
    ASSERT_TRUE(listener.ok());
    // The card's bank: its strips need no kind filter.
    auto* card = new ValueMixer("Yamaha DS2416", 24);
    for (int32_t i = 0; i < 24; ++i)
        card->channel(i)->add(9, 0, 127);
    cardToAdd = card;
    auto* kestrane = start<PKestraneRemote>(server, sender, listener, PKestraneRemote::kDeviceClass);
    ASSERT_NE(kestrane, nullptr);
    auto* left = new LeftLocatorCommand;
    // Registered before the script starts, so the command can be found when the key press arrives.
    GCommandManager::instance().addCommand(left);
    kestrane->resetBanks();
    kestrane->selectBankByName("DS2416");
    sender.start();
    // Dial 1: pan of the card's first channel (0..127), 32 steps in.
    UValue* pan = card->channel(0)->queryParameterKind5(9);
    // The byte before 0xF7 is a checksum over the four before it: 0x39 + 0x48 + 0x0C + 4 = 0x91,
    // masked to 0x11 because SysEx data bytes must stay below 0x80.
    const std::vector<SurfaceMessage> brightness{{0xF0, 0x39, 0x48, 0x0C, 4, uint8_t((0x39 + 0x48 + 0x0C + 4) & 0x7F), 0xF7}};
    const bool ended = pollUntil(kestrane, [&] {
        return pan->getValue() == 32 && left->runs == 1 && contains(heard(listener), brightness);
    }, std::chrono::seconds(30));
    EXPECT_TRUE(ended) << "the script did not come through within 30 s";
    EXPECT_EQ(pan->getValue(), 32);
    EXPECT_EQ(left->runs, 1);
    EXPECT_TRUE(contains(heard(listener), brightness)) << "the connection's brightness";
    EXPECT_EQ(kestrane->getDroppedEvents(), 0);
}

}} // namespace
} // namespace lumetra::test
