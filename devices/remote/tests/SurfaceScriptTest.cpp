// A surface on the platform MIDI driver: the remote's ports wired from its settings to a
// virtual loopback, a script of 200 messages sent through it (faders, mutes, a command
// button, bank changes), and every value change and every byte sent back checked against
// what the messages call for.
#include <gtest/gtest.h>

#include "devices/midi/tests/MidiDriverTestSupport.h"
#include "devices/remote/tests/RemoteTestSupport.h"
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

using Bytes = std::vector<uint8_t>;

// Four faders and four mutes that also receive what they drive, a play key and a bank key;
// bank "Tracks 1-4" drives the mixer's channels 0-3, "Tracks 5-8" channels 4-7.
std::string surfaceDescription()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r<remotedescription version=\"1.0\">\r"
                       "<ctrltable name=\"Four\">\r";
    for (int i = 0; i < 4; ++i)
        text += "<ctrl><name>F" + std::to_string(i + 1) + "</name><stat>176</stat><chan>" + std::to_string(i) +
                "</chan><addr>7</addr><max>127</max><flags>3</flags></ctrl>\r";
    for (int i = 0; i < 4; ++i)
        text += "<ctrl><name>M" + std::to_string(i + 1) + "</name><stat>144</stat><chan>0</chan><addr>" +
                std::to_string(16 + i) + "</addr><max>127</max><flags>3</flags></ctrl>\r";
    text += "<ctrl><name>Play</name><stat>144</stat><chan>0</chan><addr>94</addr><max>127</max><flags>1</flags></ctrl>\r"
            "<ctrl><name>Bank</name><stat>144</stat><chan>0</chan><addr>46</addr><max>127</max><flags>1</flags></ctrl>\r"
            "</ctrltable>\r";
    for (int bank = 0; bank < 2; ++bank) {
        text += bank == 0 ? "<bank name=\"Tracks 1-4\">\r" : "<bank name=\"Tracks 5-8\">\r";
        for (int i = 0; i < 4; ++i) {
            const std::string channel = std::to_string(bank * 4 + i);
            text += "<entry ctrl=\"F" + std::to_string(i + 1) + "\">\r<value><device>ZOV Mixer</device><chan>" + channel +
                    "</chan><tag>1025</tag><flags>0</flags></value>\r</entry>\r";
            text += "<entry ctrl=\"M" + std::to_string(i + 1) + "\">\r<value><device>ZOV Mixer</device><chan>" + channel +
                    "</chan><tag>1027</tag><flags>257</flags></value>\r</entry>\r";
        }
        text += "<entry ctrl=\"Play\">\r<command><category>Transport</category><action>Start</action><flags>1</flags>"
                "</command>\r</entry>\r<entry ctrl=\"Bank\">\r<command><category>Remote</category>"
                "<action>Bank Increment</action><flags>1</flags></command>\r</entry>\r</bank>\r";
    }
    return text + "</remotedescription>\r";
}

class CountingCommand : public GCommand {
public:
    CountingCommand() : GCommand("Transport", "Start", "Start") {}
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

class SurfaceScriptTest : public MidiDriverTest {
protected:
    void SetUp() override
    {
        MidiDriverTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        FDefaultPool::resetForTesting();
        GCommandManager::reset();
    }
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
        for (const auto& capture : backend.captured(loop.destination))
            for (size_t at = 0; at + 3 <= capture.bytes.size(); at += 3) // only 3-byte messages here
                sent.push_back(Bytes(capture.bytes.begin() + long(at), capture.bytes.begin() + long(at) + 3));
        backend.clearCaptures();
        return sent;
    }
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
    loop = backend.addLoopback();
    POSXMidi* driver = connectDriver();
    auto* mixer = new ValueMixer("ZOV Mixer", 8);
    studio->addDevice(mixer, 0);
    const char* section = PUniRemote::kDeviceClass;
    const std::string driverName = driver->FNode::getName().text();
    FDefaultPool::setObject(section, "InputDevice", new CmString(driverName.c_str()), 0);
    FDefaultPool::setObject(section, "InputPort", new CmString("Loop 1"), 0);
    FDefaultPool::setObject(section, "OutputDevice", new CmString(driverName.c_str()), 0);
    FDefaultPool::setObject(section, "OutputPort", new CmString("Loop 1"), 0);
    auto* command = new CountingCommand;
    GCommandManager::instance().addCommand(command);

    remote = new PUniRemote(PUniRemote::kDeviceClass);
    remote->activatePorts();
    ASSERT_TRUE(remote->readDescriptionText(surfaceDescription()));
    ASSERT_TRUE(remote->getInputPort()->isConnected());
    ASSERT_TRUE(remote->getOutputPort()->isConnected());
    // Reading the description binds bank 0 and sends its state.
    EXPECT_EQ(takeSent(), (std::vector<Bytes>{{0xB0, 7, 0}, {0xB1, 7, 0}, {0xB2, 7, 0}, {0xB3, 7, 0},
                                              {0x90, 16, 0}, {0x90, 17, 0}, {0x90, 18, 0}, {0x90, 19, 0}}));

    // The model the bytes are checked against: eight faders and mutes, the bank, the runs.
    int32_t faders[8] = {}, mutes[8] = {}, bank = 0, runs = 0;
    for (int32_t k = 0; k < 200; ++k) {
        std::vector<Bytes> expectedBack;
        Bytes message;
        const int32_t kind = k % 10;
        if (kind < 6) { // a fader move
            const int32_t strip = k % 4, value = (k * 37) & 0x7F;
            message = {uint8_t(0xB0 | strip), 7, uint8_t(value)};
            faders[bank * 4 + strip] = value;
        } else if (kind < 8) { // a mute press, then its release
            const int32_t strip = (k / 10) % 4;
            message = {0x90, uint8_t(16 + strip), 127};
            mutes[bank * 4 + strip] ^= 1;
        } else if (kind == 8) { // play: on the press only
            message = {0x90, 94, uint8_t(k % 20 == 8 ? 100 : 0)};
            runs += k % 20 == 8 ? 1 : 0;
        } else { // the bank key every tenth message: the surface gets the new bank's state
            message = {0x90, 46, 127};
            bank ^= 1;
            for (int32_t strip = 0; strip < 4; ++strip)
                expectedBack.push_back({uint8_t(0xB0 | strip), 7, uint8_t(faders[bank * 4 + strip])});
            for (int32_t strip = 0; strip < 4; ++strip)
                expectedBack.push_back({0x90, uint8_t(16 + strip), uint8_t(mutes[bank * 4 + strip] * 64)});
        }
        deliver(message);
        if (kind == 6 || kind == 7)
            deliver({0x90, uint8_t(16 + (k / 10) % 4), 0}); // the release changes nothing
        ASSERT_EQ(takeSent(), expectedBack) << "message " << k;
        for (int32_t channel = 0; channel < 8; ++channel) {
            ASSERT_EQ(mixer->channel(channel)->queryParameterKind5(1025)->getValue(), faders[channel])
                << "message " << k << " channel " << channel;
            ASSERT_EQ(mixer->channel(channel)->queryParameterKind5(1027)->getValue(), mutes[channel])
                << "message " << k << " channel " << channel;
        }
        ASSERT_EQ(command->runs, runs) << "message " << k;
        ASSERT_EQ(remote->getBankValue()->getValue(), bank) << "message " << k;
    }
    // A fader moved in the program goes to its control once.
    mixer->channel(bank * 4 + 2)->queryParameterKind5(1025)->setValue(11);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(takeSent(), (std::vector<Bytes>{{0xB2, 7, 11}}));
    EXPECT_EQ(remote->getDroppedEvents(), 0);
}

}} // namespace
} // namespace lumetra::test
