// The inter-application devices over the deck with the test library: the scan, opening and
// closing, channels in the mixer (a pair's halves, the snapshot kept while off), the stored
// form, the blocks on the engine, the solo link and the quit guard.

#include "zovhost/rewire/tests/ReWireTestSupport.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "zovhost/busses/AHostBusses.h"
#include "engine/EngineCalls.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/rewire/ZOVReWireInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using namespace interapp;

using ReWireDevices = ReWireFixture<DeckTest>;
using ReWireEngine = ReWireFixture<DeckEngineTest>;

// Joins each port's fixed name and its display text as "name | display", in port order, so one
// comparison covers both names, the number of ports and their order.
std::vector<std::string> portNames(ZOVReWireDevice* device, bool inputs)
{
    std::vector<std::string> names;
    const int32_t n = inputs ? device->getNumInputs() : device->getNumOutputs();
    for (int32_t i = 0; i < n; ++i) {
        PPort* port = inputs ? device->getInput(i) : device->getOutput(i);
        names.push_back(std::string(port->getName().text()) + " | " + port->getPortName().text());
    }
    return names;
}

// The device's stored form, as write made it.
std::vector<uint8_t> stored(ZOVReWireDevice* device)
{
    FMemoryStream bytes;
    bytes.byteOrder = 1;
    {
        // The archive lives in its own block, so it is gone before the stream's bytes are copied.
        FBinaryArchive archive(&bytes, true);
        EXPECT_TRUE(device->write(archive));
    }
    const auto* data = static_cast<const uint8_t*>(bytes.getBuffer());
    return std::vector<uint8_t>(data, data + bytes.getSize());
}

// Takes the data by value: the stream reads straight from this copy, which lasts until the call
// ends.
bool load(ZOVReWireDevice* device, std::vector<uint8_t> data)
{
    FMemoryStream bytes(data.data(), int64_t(data.size()));
    bytes.byteOrder = 1;
    FBinaryArchive archive(&bytes, false);
    return device->read(archive);
}

// A stored form of n channels: the flags given (off past their end), snapshots of the lengths
// given (empty past their end), each filled with 0x55.
std::vector<uint8_t> storedForm(int32_t n, std::vector<bool> on, std::vector<int32_t> lengths)
{
    FMemoryStream bytes;
    bytes.byteOrder = 1;
    // The layout is a zero, the count, then per channel a two-byte flag, a four-byte length and
    // the snapshot, and four zeros at the end. One channel with a snapshot of 100 bytes makes 8 +
    // 6 + 100 + 16 = 130 bytes.
    bytes.writeInt32(0);
    bytes.writeInt32(n);
    for (int32_t i = 0; i < n; ++i) {
        bytes.writeBool(size_t(i) < on.size() && on[size_t(i)]);
        // Channels past the end of either list are still written, as off or with length 0, so the
        // form always has n complete entries.
        const int32_t length = size_t(i) < lengths.size() ? lengths[size_t(i)] : 0;
        bytes.writeInt32(length);
        if (length > 0) {
            std::vector<uint8_t> fill(size_t(length), 0x55);
            bytes.writeBytes(fill.data(), length);
        }
    }
    for (int k = 0; k < 4; ++k)
        bytes.writeInt32(0);
    const auto* data = static_cast<const uint8_t*>(bytes.getBuffer());
    return std::vector<uint8_t>(data, data + bytes.getSize());
}

// The tests change this value and read it back to see whether a channel's settings came through a
// snapshot.
UValue* volumeOf(ZOVChannel* channel) { return channel->queryParameterKind5(1025); }

TEST_F(ReWireDevices, TheScanAddsEachLibraryDeviceWithItsPanel)
{
    EXPECT_TRUE(ZOVReWireDevice::isConnectionOpen());
    // Compares pointers, not names: the studio must hold the very objects the fixture found.
    EXPECT_EQ(studio->findDeviceByName("Test Synth"), synth);
    EXPECT_EQ(studio->findDeviceByName("Test Rack"), rack);
    EXPECT_EQ(synth->getAudioChannelCount(), 4);
    EXPECT_EQ(rack->getAudioChannelCount(), 40);
    std::vector<std::string> panels;
    for (int32_t i = 0; i < studio->getPanelMakerCount(); ++i) {
        CmStr name;
        studio->getPanelMakerName(i, name);
        panels.push_back(name.text());
    }
    EXPECT_NE(std::find(panels.begin(), panels.end(), "Test Synth"), panels.end());
    EXPECT_NE(std::find(panels.begin(), panels.end(), "Test Rack"), panels.end());
    // A device made by class name has no library device behind it.
    ZOVReWireDevice plain;
    EXPECT_STREQ(plain.getName().text(), "Noname Device");
    EXPECT_EQ(plain.getAudioChannelCount(), 0);
}

TEST_F(ReWireDevices, NoLibraryOrAnUnopenedConnectionMeansNoDevices)
{
    // An empty path and one that leads nowhere must end alike. The scan still answers true in both
    // cases; only the closed connection and the missing first device show that there is no
    // library.
    for (const char* path : {"", "/nonexistent/exchange.so"}) {
        // The scan's results are shared by all devices, so each case starts from a reset instead
        // of seeing what the one before it left.
        ZOVReWireDevice::resetForTesting();
        ::setenv(InterAppLibrary::kEnvironmentVariable, path, 1);
        EXPECT_TRUE(ZOVReWireDevice::scanDevices()) << path;
        EXPECT_FALSE(ZOVReWireDevice::isConnectionOpen()) << path;
        EXPECT_EQ(ZOVReWireDevice::findScanned(0), nullptr) << path;
    }
}

TEST_F(ReWireDevices, OpeningMakesThePortPairsAndClosingLetsTheDeviceGo)
{
    ASSERT_TRUE(synth->activatePorts());
    // The handle is the host's view and lib.isOpen the library's. Both are checked throughout,
    // since the last part of this test makes them differ.
    EXPECT_NE(synth->getHandle(), 0);
    EXPECT_EQ(lib.isOpen(0), 1);
    EXPECT_EQ(ZOVReWireDevice::getOpenDeviceCount(), 1);
    EXPECT_EQ(ZOVReWireDevice::getOpenDevice(0), synth);
    // The test library uses channels 1 and 2 of bus 0, and each gets one input and one output with
    // equal names.
    EXPECT_EQ(portNames(synth, true), (std::vector<std::string>{"Test Synth 0 1 | Test Synth Voice 1",
                                                                  "Test Synth 0 2 | Test Synth Voice 2"}));
    EXPECT_EQ(portNames(synth, false), portNames(synth, true));
    EXPECT_TRUE(synth->getInput(0)->acceptsEventClass("PMidiEvent"));

    // A bus channel the device stops using loses its pair at the next scan.
    lib.set(0, 2, 1 << 2);
    // The library's channel mask now holds bit 2 only. The message is the same one
    // processDeviceEvents posts when the device itself asks for a rescan.
    FMessage rescan("Rescan");
    EXPECT_TRUE(synth->handleMessage(&rescan));
    EXPECT_EQ(portNames(synth, true), (std::vector<std::string>{"Test Synth 0 2 | Test Synth Voice 2"}));
    EXPECT_EQ(synth->findInputPort(0, 1), nullptr);
    // Both channels are put back in the mask, so the next opening finds the full set again.
    lib.set(0, 2, (1 << 1) | (1 << 2));

    synth->activateChannel(0);
    ASSERT_TRUE(synth->isChannelActive(0));
    synth->deactivatePorts(false);
    EXPECT_EQ(synth->getHandle(), 0);
    EXPECT_EQ(lib.isOpen(0), 0);
    EXPECT_FALSE(synth->isChannelActive(0)) << "closing switches the channels off";
    // The channel must also leave the mixer; a cleared flag on the device alone would not be
    // enough.
    EXPECT_EQ(mixer.getChannelCount(), 0);
    EXPECT_EQ(ZOVReWireDevice::getOpenDeviceCount(), 0);

    // A library that keeps the device open still lets it go from the host.
    ASSERT_TRUE(synth->activatePorts());
    lib.set(0, 1, 1);
    // The library was just told to stay open. The host must drop its handle all the same, so the
    // two views differ here: handle 0, library still open.
    synth->deactivatePorts(false);
    EXPECT_EQ(synth->getHandle(), 0);
    EXPECT_EQ(lib.isOpen(0), 1);
    // Clears the flag again so that it does not affect later closings.
    lib.set(0, 1, 0);
}

TEST_F(ReWireDevices, APairsRightHalfSwitchedOnFirstCarriesTheMixerChannel)
{
    ASSERT_TRUE(synth->activatePorts());
    // Channels 0 and 1 form a pair. Starting with 1 makes it side 0 of the mixer channel and
    // leaves side 1 to channel 0, the reverse of their numbers.
    synth->activateChannel(1);
    ZOVChannel* channel = synth->getMixerChannel(1);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(synth->getMixerChannel(0), channel);
    EXPECT_EQ(synth->getChannelSide(1), 0);
    EXPECT_EQ(synth->getChannelSide(0), 1);
    EXPECT_TRUE(synth->isChannelActive(0));
    EXPECT_EQ(synth->getActiveCount(), 1) << "a pair counts once";
    EXPECT_TRUE(channel->isStereo());
    EXPECT_EQ(channel->getKind(), 10);
    EXPECT_STREQ(channel->getName().text(), "Out 2");
    // The qualified call skips the override and gives the base class's number: 0x86 on top, then
    // the device's index 0, then channel 1. The plain call further down gives the kind, 10, in the
    // top byte over the id that findChannelIdAll reports.
    EXPECT_EQ(channel->PMixerChannel::getChannelId(), 0x86000001u);
    uint32_t id = 0;
    ASSERT_TRUE(ZOVReWireDevice::findChannelIdAll(channel, id));
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(channel->getChannelId(), (10u << 24) | 1u);
    EXPECT_EQ(channel->getDeviceTrackType(), 7);
    // Both halves want audio; the other pair does not.
    const uint8_t* in = synth->getDriveInput();
    EXPECT_TRUE(getBit(in, drive_input::kWanted, 0));
    EXPECT_TRUE(getBit(in, drive_input::kWanted, 1));
    EXPECT_FALSE(getBit(in, drive_input::kWanted, 2));
    // The buffer pointers stand one after another, so channel 1's lies one pointer size past the
    // first.
    EXPECT_NE(getPointer<float>(in, drive_input::kBuffers + 1 * kPointerSize), nullptr);

    // Switching the pair off through either half takes both out.
    synth->deactivateChannel(0);
    EXPECT_FALSE(synth->isChannelActive(0));
    EXPECT_FALSE(synth->isChannelActive(1));
    EXPECT_FALSE(getBit(in, drive_input::kWanted, 1));
    // The buffer pointer must go along with the wanted bit, or the record would still offer the
    // device a place to write.
    EXPECT_EQ(getPointer<float>(in, drive_input::kBuffers + 1 * kPointerSize), nullptr);
    EXPECT_EQ(mixer.getChannelCount(), 0);

    // A mono device's channel is a mono mixer channel of its own.
    ASSERT_TRUE(rack->activatePorts());
    // Of 40 channels, 39 is the last valid index. Its neighbour 38 must stay off, since this
    // device has no pairs.
    rack->activateChannel(39);
    ASSERT_NE(rack->getMixerChannel(39), nullptr);
    EXPECT_FALSE(rack->getMixerChannel(39)->isStereo());
    EXPECT_EQ(rack->getMixerChannel(38), nullptr);
    // The rack is device 1 and 39 is 0x27, hence 0x86010027. The id from findChannelIdAll places
    // the device higher up, at bit 24: (1 << 24) + 39.
    EXPECT_EQ(rack->getMixerChannel(39)->PMixerChannel::getChannelId(), 0x86010027u);
    ASSERT_TRUE(ZOVReWireDevice::findChannelIdAll(rack->getMixerChannel(39), id));
    EXPECT_EQ(id, (1u << 24) + 39u);
}

TEST_F(ReWireDevices, SwitchingOffAndOnRestoresTheChannelsSettings)
{
    ASSERT_TRUE(synth->activatePorts());
    synth->activateChannel(2);
    ZOVChannel* channel = synth->getMixerChannel(2);
    ASSERT_NE(channel, nullptr);
    // The changed value is taken relative to the default, so the test does not depend on the
    // volume's scale and the result surely differs from a fresh channel's.
    const double unity = volumeOf(channel)->getValue();
    volumeOf(channel)->setValue(unity / 2);
    synth->renameChannel(2, "Lead");
    std::string shown;
    ASSERT_TRUE(synth->getChannelDisplayName(2, shown));
    EXPECT_EQ(shown, "Lead");
    // The mixer channel goes away here, and its settings are kept in the device until the channel
    // is switched on again.
    synth->deactivateChannel(2);
    ASSERT_TRUE(synth->getChannelDisplayName(2, shown));
    EXPECT_EQ(shown, "Out 3") << "without mixer channel the device's own name";
    synth->renameChannel(2, "Ignored"); // no mixer channel: nothing

    synth->activateChannel(2);
    // The mixer channel is fetched anew, because the pointer from before the switch-off no longer
    // stands for this channel.
    channel = synth->getMixerChannel(2);
    ASSERT_NE(channel, nullptr);
    EXPECT_DOUBLE_EQ(volumeOf(channel)->getValue(), unity / 2);
    // "Lead" also shows that the rename made while the channel was off left no trace in the kept
    // settings.
    EXPECT_STREQ(channel->getName().text(), "Lead");
    EXPECT_EQ(channel->getKind(), 10) << "the restored settings keep the ReWire kind";
}

TEST_F(ReWireDevices, TheStoredFormKeepsSwitchesAndSnapshotsAndDropsChannelsTheDeviceLacks)
{
    ASSERT_TRUE(synth->activatePorts());
    synth->activateChannel(0);
    ZOVChannel* channel = synth->getMixerChannel(0);
    ASSERT_NE(channel, nullptr);
    // One channel that is on and one that is off are given different marks, a quarter of the
    // volume and a name, so the two ways a snapshot gets into the form can be told apart.
    const double unity = volumeOf(channel)->getValue();
    volumeOf(channel)->setValue(unity / 4);
    // Channel 2 was on and is off now: its settings from then are kept and written.
    synth->activateChannel(2);
    synth->renameChannel(2, "Bass");
    synth->deactivateChannel(2);
    const std::vector<uint8_t> form = stored(synth);
    // int32 0, count 4, then per channel a 16-bit flag and a length-prefixed snapshot.
    ASSERT_GE(form.size(), 8u + 4u * 6u + 16u);
    // The count 4 reads 0, 0, 0, 4: the stream's byte order puts the highest byte first.
    EXPECT_EQ(std::vector<uint8_t>(form.begin(), form.begin() + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 4}));
    // The form ends in four 32-bit zeros, the 16 bytes counted in the minimum size above.
    EXPECT_EQ(std::vector<uint8_t>(form.end() - 16, form.end()), std::vector<uint8_t>(16, 0));

    // The mixer is emptied first, so the channels found after loading were made by the load.
    synth->releaseChannels();
    EXPECT_EQ(mixer.getChannelCount(), 0);
    ASSERT_TRUE(load(synth, form));
    ASSERT_TRUE(synth->isChannelActive(0));
    // Channel 1 is on as the other half of channel 0's pair.
    EXPECT_TRUE(synth->isChannelActive(1));
    EXPECT_FALSE(synth->isChannelActive(2));
    EXPECT_DOUBLE_EQ(volumeOf(synth->getMixerChannel(0))->getValue(), unity / 4);
    // Channel 2 was stored as off, so loading makes no mixer channel for it; its name shows up
    // once it is switched on.
    synth->activateChannel(2);
    ASSERT_NE(synth->getMixerChannel(2), nullptr);
    EXPECT_STREQ(synth->getMixerChannel(2)->getName().text(), "Bass");

    // 40 stored channels into a device of 4: the first four count, the rest are read and dropped.
    synth->releaseChannels();
    std::vector<bool> on(40, true);
    // With the first pair off and the second on, only one mixer channel may result. A count above
    // 1 would mean that stored channels beyond the device's four had been used.
    on[0] = on[1] = false;
    ASSERT_TRUE(load(synth, storedForm(40, on, {})));
    EXPECT_FALSE(synth->isChannelActive(0));
    EXPECT_TRUE(synth->isChannelActive(2));
    EXPECT_EQ(mixer.getChannelCount(), 1);
}

TEST_F(ReWireDevices, ASnapshotLengthPastTheLimitMakesLoadingFail)
{
    struct Case {
        int32_t length;
        bool loads;
    };
    // The limit itself still loads and one more fails, which pins the comparison to the exact
    // value. A negative length must be refused as well, not taken as a huge or an empty one.
    for (const Case& c : {Case{0, true}, Case{999999, true}, Case{ZOVReWireDevice::kMaxSnapshot, true},
                          Case{ZOVReWireDevice::kMaxSnapshot + 1, false}, Case{-1, false}}) {
        // A vector cannot have a negative size, so the form is built with length 0 for that case
        // and the field is overwritten afterwards.
        std::vector<uint8_t> form = storedForm(1, {false}, {std::max(c.length, 0)});
        // The length field of channel 0 follows its flag, at byte 10.
        putI32(form.data(), 10, 0);
        // Writes the length highest byte first, as the stream reads it: 999999 is 0x000F423F and
        // becomes 00 0F 42 3F, while -1 becomes four bytes of FF.
        for (int b = 0; b < 4; ++b)
            form[size_t(10 + b)] = uint8_t(uint32_t(c.length) >> (24 - 8 * b));
        EXPECT_EQ(load(synth, form), c.loads) << c.length;
    }
    // A length beyond the bytes that remain fails too.
    std::vector<uint8_t> cut = storedForm(1, {false}, {100});
    // Of the 130 bytes 70 remain. Flag and length end at byte 14, so only 56 of the promised 100
    // snapshot bytes are there.
    cut.resize(cut.size() - 60);
    EXPECT_FALSE(load(synth, cut));
}

TEST_F(ReWireDevices, TheMixerChannelsSoloReachesTheSourcesAndTheirSoloComesBack)
{
    ASSERT_TRUE(synth->activatePorts());
    synth->activateChannel(0);
    synth->activateChannel(2);
    // Stands in for a MIDI source connected to the device and notes what it is told. Messages
    // other than the two solo ones are noted too, as "other", so an unexpected one makes the
    // comparisons fail.
    class Source : public PMidiOutput {
    public:
        Source() : PMidiOutput(nullptr, "Keys") {}
        bool handleMessage(FMessage* message) override
        {
            heard.push_back(message->is("SoloOn") ? "SoloOn" : message->is("SoloOff") ? "SoloOff" : "other");
            return true;
        }
        std::vector<std::string> heard;
    };
    auto* source = new Source();
    ASSERT_TRUE(source->connect(synth->getInput(0)));
    ZOVChannel* first = synth->getMixerChannel(0);
    ZOVChannel* second = synth->getMixerChannel(2);
    // Each channel that gets soloed sends its own "SoloOn", even when another one is soloed
    // already.
    studio->setSoloLinked(first, true);
    EXPECT_EQ(source->heard, (std::vector<std::string>{"SoloOn"}));
    studio->setSoloLinked(second, true);
    EXPECT_EQ(source->heard, (std::vector<std::string>{"SoloOn", "SoloOn"}));
    // Another of the device's channels is still soloed: nothing is sent.
    studio->setSoloLinked(first, false);
    EXPECT_EQ(source->heard.size(), 2u);
    // Reporting the change directly answers true because the channel belongs to a device, but
    // sends nothing while the second channel is soloed.
    EXPECT_TRUE(ZOVReWireDevice::channelSoloChangedAll(first, false));
    EXPECT_EQ(source->heard.size(), 2u);
    // This was the last soloed channel, so now the single "SoloOff" goes out.
    studio->setSoloLinked(second, false);
    EXPECT_EQ(source->heard, (std::vector<std::string>{"SoloOn", "SoloOn", "SoloOff"}));
    EXPECT_FALSE(ZOVReWireDevice::channelSoloChangedAll(nullptr, true)) << "not a channel of any device";

    // "SoloOn" from a connected output solos every channel of the device, counted.
    source->heard.clear();
    FMessage on("SoloOn"), off("SoloOff");
    // The input hands the message to its owner device, so this call and the next raise the same
    // count to 2, and two "SoloOff" messages are needed to end the solo.
    EXPECT_TRUE(synth->getInput(0)->handleMessage(&on));
    EXPECT_TRUE(synth->handleMessage(&on));
    EXPECT_TRUE(first->isSolo());
    EXPECT_TRUE(second->isSolo());
    EXPECT_TRUE(synth->handleMessage(&off));
    EXPECT_TRUE(first->isSolo()) << "one SoloOn is still counted";
    EXPECT_TRUE(synth->handleMessage(&off));
    EXPECT_FALSE(first->isSolo());
    EXPECT_FALSE(second->isSolo());
    EXPECT_TRUE(source->heard.empty()) << "the device's own solo is not sent back";
    // The connection is taken down before the source is released, so the input is not left
    // connected to an object that is gone.
    source->disconnectAll();
    source->release();
}

TEST_F(ReWireDevices, QuittingIsRefusedOnceWhileAPanelApplicationRuns)
{
    ASSERT_TRUE(synth->activatePorts());
    ASSERT_TRUE(rack->activatePorts());
    EXPECT_TRUE(ZOVReWireDevice::canQuitAll());
    EXPECT_TRUE(alerts.records().empty());
    lib.set(0, 0, 1);
    lib.set(1, 0, 1);
    // Both devices report a running panel, but the question ends at the first refusal. That leaves
    // one alert, which names the synth.
    EXPECT_FALSE(ZOVReWireDevice::canQuitAll());
    ASSERT_EQ(alerts.records().size(), 1u) << "the later devices are not asked";
    EXPECT_EQ(alerts.records()[0].request.message,
              "Can not quit because Test Synth is still open. Close Test Synth and try again.");
    lib.set(0, 0, 0);
    lib.set(1, 0, 0);
}

// Without the variable the program's setting names the library; the variable, when set,
// goes before it.
TEST_F(ReWireDevices, TheSettingNamesTheLibraryWhenTheVariableDoesNot)
{
    // A null variable means unset, which differs from a variable that is set to a wrong path.
    struct Case {
        const char* variable;
        const char* setting;
        bool open;
    };
    // The last two rows decide the order of precedence: a wrong variable is not rescued by a good
    // setting, and a good variable is not spoiled by a wrong one.
    const Case cases[] = {
        {nullptr, INTERAPP_TEST_LIBRARY, true},
        {nullptr, "", false},
        {nullptr, "/nonexistent/exchange.so", false},
        {"/nonexistent/exchange.so", INTERAPP_TEST_LIBRARY, false},
        {INTERAPP_TEST_LIBRARY, "/nonexistent/exchange.so", true},
    };
    for (const Case& c : cases) {
        ZOVReWireDevice::resetForTesting();
        if (c.variable)
            ::setenv(InterAppLibrary::kEnvironmentVariable, c.variable, 1);
        else
            ::unsetenv(InterAppLibrary::kEnvironmentVariable);
        FDefaultPool::setString(InterAppLibrary::kSettingsSection, InterAppLibrary::kSettingsKey, c.setting);
        const std::string label = std::string(c.variable ? c.variable : "(unset)") + " / " + c.setting;
        // The scan answers true in every row; whether a library was found shows only in the
        // connection and the first scanned device.
        EXPECT_TRUE(ZOVReWireDevice::scanDevices()) << label;
        EXPECT_EQ(ZOVReWireDevice::isConnectionOpen(), c.open) << label;
        EXPECT_EQ(ZOVReWireDevice::findScanned(0) != nullptr, c.open) << label;
    }
    // The setting outlives this test's objects, so it is emptied again at the end.
    FDefaultPool::setString(InterAppLibrary::kSettingsSection, InterAppLibrary::kSettingsKey, "");
}

// --- Blocks on the engine ----------------------------------------------------------------------------

TEST_F(ReWireEngine, PlayModeGoesFromStartedToRunningAndBackToStopped)
{
    ASSERT_TRUE(deck->activatePorts());
    ASSERT_TRUE(engineRunning());
    ASSERT_TRUE(synth->activatePorts());
    std::vector<uint8_t> seen(drive_input::kSize);
    std::vector<int32_t> modes;
    // Mode 0 is stopped, 2 the first block of a run and 1 each block after it. The second start,
    // after the stop, must give 2 again and not 1.
    for (bool running : {false, true, true, true, false, true}) {
        synth->driveBlock(running);
        lib.lastInput(0, seen.data());
        modes.push_back(getI32(seen.data(), drive_input::kPlayMode));
    }
    EXPECT_EQ(modes, (std::vector<int32_t>{0, 2, 1, 1, 0, 2}));
    // From here on the checks read the record of the last block, which is still in the buffer.
    EXPECT_EQ(getI32(seen.data(), 0), int32_t(drive_input::kSize));
    EXPECT_EQ(getI32(seen.data(), drive_input::kFrames), engineGetBlockSize());
    EXPECT_EQ(getI32(seen.data(), drive_input::kTempo), 120000) << "the default map's 120 BPM";
    EXPECT_EQ(getI32(seen.data(), drive_input::kNumerator), 4);
    EXPECT_EQ(getI32(seen.data(), drive_input::kDenominator), 4);
    // The last block was sent with 2, but the device has already moved on to 1, the mode for the
    // next block.
    EXPECT_EQ(synth->getPlayMode(), 1) << "a started block is followed by running ones";
}

TEST_F(ReWireEngine, ADeliveredChannelIsCopiedIntoItsBusStrip)
{
    ASSERT_TRUE(deck->activatePorts());
    ASSERT_TRUE(synth->activatePorts());
    // Switching on channel 1 makes it side 0, so the loop over the sides below also covers a pair
    // whose right half came first.
    synth->activateChannel(1);
    ZOVChannel* channel = synth->getMixerChannel(1);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(channel->isBusStrip());
    // A note for the device: its sine comes back in both halves of the pair.
    auto* input = synth->findInputPort(0, 1);
    ASSERT_NE(input, nullptr);
    PMidiEvent note(0x90, 69, 100);
    // A time below 0 sends the note through the immediate ring, so the next block takes it at
    // offset 0 without waiting for the timer. That path queues no note-off, so the tone is still
    // sounding in the second block.
    note.setTime(-1.0);
    ASSERT_TRUE(input->receiveEvent(&note));
    synth->driveBlock(true);
    synth->driveBlock(true);
    AHostBusses* busses = AHostBusses::get();
    ASSERT_NE(busses, nullptr);
    for (int32_t side : {0, 1}) {
        // The two halves lie in neighbouring strips: the side is added to the channel's number,
        // and subtracting the first strip's number turns that into an index.
        BusStripRecord* record = busses->getBusStrip(channel->getNumber() + side - ZOVChannel::kFirstBusStrip);
        ASSERT_NE(record, nullptr) << side;
        float* bus = busses->getBusStripBus(record);
        ASSERT_NE(bus, nullptr) << side;
        float peak = 0.0f;
        for (int32_t f = 0; f < engineGetBlockSize(); ++f)
            peak = std::max(peak, std::abs(bus[f]));
        // The samples need not hit the exact crest of the sine, so the peak is allowed to lie
        // between 0.19 and 0.21.
        EXPECT_NEAR(peak, 0.2f, 0.01f) << side;
    }
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing

