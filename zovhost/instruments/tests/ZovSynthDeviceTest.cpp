// The instrument device: its ports and their names, what an input lets through and how it
// stamps it, the block delivery, the time information, the plug-ins' own MIDI, the listener
// requests and "Reset MIDI".

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "foundation/messaging/FMessage.h"
#include "transport/TGTransport.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"
#include "zovhost/plugins/tests/ScriptedEffect.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::ScriptedEffect;

// One scripted instrument as the plug-in manager makes it.
struct Instrument {
    // The wrapper keeps a pointer to the scripted plug-in's record, and kind, slot and active
    // state are set before a test hands the effect to the device.
    explicit Instrument(const char* name, int32_t slot = 0, int32_t kind = kInstrumentKind) : effect(name)
    {
        effect.attachEffect(&plugIn.record);
        effect.setKind(kind);
        effect.setSlot(slot);
        effect.setActive(true);
    }
    // Joins the blocks in delivery order. Nothing is cleared between calls, so a test that renders
    // twice sees the earlier events again at the front.
    std::vector<ZovMidiEvent> delivered() const
    {
        std::vector<ZovMidiEvent> all;
        for (const auto& block : plugIn.eventBlocks)
            all.insert(all.end(), block.begin(), block.end());
        return all;
    }
    // Declared before effect, so it is constructed first and destroyed last; the record that
    // effect is attached to exists for the whole life of the wrapper.
    ScriptedEffect plugIn{1, 0};
    ANEffect effect;
};

// A MIDI source that records what the device's outputs send it.
class Recorder : public PMidiInput {
public:
    Recorder() : PMidiInput(nullptr, "Recorder") {}
    // Copies the event, so a test can look at it after the sending call has returned. Anything
    // that is not a MIDI event is ignored but still answered with 1.
    intptr_t receiveEvent(CmObject* event) override
    {
        if (auto* midi = dynamic_cast<PMidiEvent*>(event))
            received.push_back(*midi);
        return 1;
    }
    std::vector<PMidiEvent> received;
};

// Each test gets a fresh device and a fixed rate of 44100 Hz, on which the sample positions and
// frame offsets expected below are based.
class ZovSynthDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The input settings belong to the class and not to one device, so they outlive a test.
        // They are reset before and after each one to keep a changed setting from leaking into the
        // next.
        ZOVSynthDevice::resetInputSettings();
        TGTransport::instance().setSampleRate(44100.0f);
    }
    void TearDown() override { ZOVSynthDevice::resetInputSettings(); }

    // Builds an event whose time is in seconds of transport time. The flag is or-ed in so that the
    // flags the constructor set remain.
    static PMidiEvent event(uint8_t status, uint8_t d1, uint8_t d2, double time)
    {
        PMidiEvent e(status, d1, d2);
        e.setTime(time);
        e.setFlags(uint16_t(e.getFlags() | PEvent::kTransportTimeFlag));
        return e;
    }

    testing::RecordingEngine engine;
    // The device is given up through release() instead of delete, hence the custom deleter. Being
    // declared after the engine, it goes away while the engine still exists.
    std::unique_ptr<ZOVSynthDevice, void (*)(ZOVSynthDevice*)> device{new ZOVSynthDevice,
                                                                       [](ZOVSynthDevice* d) { d->release(); }};
};

TEST_F(ZovSynthDeviceTest, PortsTakeTheDisplayNameOrThePlugInNameNumberedFromTwo)
{
    Instrument first("Synth", 0), second("Synth", 1), third("Synth", 2);
    Instrument named("Other", 3);
    ASSERT_TRUE(device->addEffectPorts(&first.effect));
    ASSERT_TRUE(device->addEffectPorts(&second.effect));
    ASSERT_TRUE(device->addEffectPorts(&third.effect));
    EXPECT_STREQ(device->findInputForEffect(&first.effect)->getName().text(), "Synth");
    EXPECT_STREQ(device->findInputForEffect(&second.effect)->getName().text(), "Synth 2");
    EXPECT_STREQ(device->findInputForEffect(&third.effect)->getName().text(), "Synth 3");
    EXPECT_STREQ(device->findOutputForEffect(&third.effect)->getName().text(), "Synth 3");
    // Asking twice keeps the ports.
    EXPECT_TRUE(device->addEffectPorts(&first.effect));
    EXPECT_EQ(device->getSynthInputCount(), 3);
    // A null effect is refused and adds no ports.
    EXPECT_FALSE(device->addEffectPorts(nullptr));

    // A new plug-in in the insert slot of another one replaces that one's ports.
    Instrument oldInsert("Old", 0, kInsertEffectKind), newInsert("New", 0, kInsertEffectKind);
    // Kind, slot and channel now agree for both inserts, which makes them occupants of the same
    // place. The instrument "first" also has slot 0 but is of another kind, so its ports stay and
    // the count becomes 3 + 1 = 4.
    oldInsert.effect.setChannel(4);
    newInsert.effect.setChannel(4);
    ASSERT_TRUE(device->addEffectPorts(&oldInsert.effect));
    ASSERT_TRUE(device->addEffectPorts(&newInsert.effect));
    EXPECT_EQ(device->findInputForEffect(&oldInsert.effect), nullptr);
    EXPECT_NE(device->findInputForEffect(&newInsert.effect), nullptr);
    EXPECT_EQ(device->getSynthInputCount(), 4);

    // A display name that is taken gives the plug-in's name numbered, not the display name's.
    ZovSynthRack::startup(); // the rack keeps the instruments' display names
    // "Synth" already belongs to the first instrument. The fallback is "Other 2" although no port
    // is called plain "Other", and the chosen name is written back as the display name.
    named.effect.setInstrumentName("Synth");
    ASSERT_TRUE(device->addEffectPorts(&named.effect));
    EXPECT_STREQ(device->findInputForEffect(&named.effect)->getName().text(), "Other 2");
    EXPECT_EQ(named.effect.getInstrumentName(), "Other 2");
    ZovSynthRack::shutdown();
    // oldInsert is left out because its ports already went when newInsert took its place. The
    // instruments are locals and the device is a fixture member, so the ports are removed before
    // the effects are destroyed.
    for (Instrument* i : {&first, &second, &third, &named, &newInsert})
        device->removeEffectPorts(&i->effect);
    EXPECT_EQ(device->getSynthInputCount(), 0);
}

TEST_F(ZovSynthDeviceTest, AnInputFiltersTransposesAndQueuesANoteWithLengthTwice)
{
    Instrument synth("Synth");
    ASSERT_TRUE(device->addEffectPorts(&synth.effect));
    ZOVSynthInput& input = *device->findInputForEffect(&synth.effect);

    // Dereferencing the temporary unique_ptr gives an lvalue that lives until the end of the
    // statement, which a plain temporary event would not be.
    EXPECT_FALSE(input.receiveMidi(*std::make_unique<PMidiEvent>(event(0x90, 0, 100, 0.0)))) << "lowest key is 1";
    struct Case {
        int32_t transpose;
        int key;
        int heard;
    };
    // A key moved out of 0 to 127 is folded back by an octave: 127 + 1 = 128 becomes 116, and 1 -
    // 2 = -1 becomes 11. 60 + 12 = 72 is in range and stays.
    for (const Case& c : {Case{1, 127, 116}, Case{-2, 1, 11}, Case{12, 60, 72}}) {
        input.transpose = c.transpose;
        PMidiEvent note = event(0x90, uint8_t(c.key), 90, 0.0);
        EXPECT_TRUE(input.receiveEvent(&note));
        EXPECT_EQ(note.getData1(), c.key) << "the caller's event is left alone";
    }
    input.transpose = 0;
    // A note-on of 1 s at 5 s: the note-on, then its note-off with the note-off velocity.
    PMidiEvent held = event(0x93, 64, 80, 5.0);
    held.setLength(1.0);
    held.setData3(33);
    EXPECT_TRUE(input.receiveEvent(&held));
    // Marked automation and other channels than the filter's are refused.
    PMidiEvent automated = event(0x90, 60, 90, 0.0);
    automated.setFlags(uint16_t(automated.getFlags() | 0x40));
    EXPECT_FALSE(input.receiveEvent(&automated));
    // The filter is compared with the zero-based channel in the status byte: 0x91 carries 1, not
    // 5, so the note is refused. A filter of -1 lets every channel through.
    input.channelFilter = 5;
    PMidiEvent other = event(0x91, 60, 90, 0.0);
    EXPECT_FALSE(input.receiveEvent(&other));
    input.channelFilter = -1;

    // The first block takes the three transposed notes at time 0. The second starts at 220500 -
    // 100 = 220400, so the note-on at 5 s falls on frame 100. The third starts at 264600 - 10 =
    // 264590, so the note-off at 6 s falls on frame 10.
    device->renderBlockAt(0, 512);
    device->renderBlockAt(int32_t(5.0 * 44100) - 100, 512);
    device->renderBlockAt(int32_t(6.0 * 44100) - 10, 512);
    const std::vector<ZovMidiEvent> all = synth.delivered();
    // Three transposed notes, one note-on and its note-off. The refused events leave no trace.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(uint8_t(all[0].midiData[1]), 116);
    EXPECT_EQ(uint8_t(all[1].midiData[1]), 11);
    EXPECT_EQ(uint8_t(all[2].midiData[1]), 72);
    EXPECT_EQ(uint8_t(all[3].midiData[0]), 0x93);
    EXPECT_EQ(all[3].deltaFrames, 100);
    // The generated note-off keeps the note's channel, 0x93 giving 0x83, and takes its velocity
    // from the third data value, not from the note-on's 80.
    EXPECT_EQ(uint8_t(all[4].midiData[0]), 0x83);
    EXPECT_EQ(uint8_t(all[4].midiData[2]), 33);
    EXPECT_EQ(all[4].deltaFrames, 10);
}

TEST_F(ZovSynthDeviceTest, ABlockTakesAtMost1024EventsAndTheRestComeNext)
{
    Instrument synth("Synth");
    ASSERT_TRUE(device->addEffectPorts(&synth.effect));
    ZOVSynthInput& input = *device->findInputForEffect(&synth.effect);
    // The ring holds 1024 until a delivery drains it into the pool; the pool holds 1024.
    for (int i = 0; i < 1000; ++i) {
        PMidiEvent e = event(0xB0, 7, uint8_t(i % 128), 0.0);
        input.receiveEvent(&e);
    }
    // The block covers sample -512 alone while the events are due at 0, so nothing is sent.
    // Without this call the ring would have to take 1000 + 500 events, more than its 1024 places.
    device->renderBlockAt(-512, 1); // due later: stays queued, the ring is drained
    for (int i = 0; i < 500; ++i) {
        PMidiEvent e = event(0xB0, 7, uint8_t(i % 128), 0.0);
        input.receiveEvent(&e);
    }
    // A block without due events does not reach the plug-in at all, not even as an empty list.
    ASSERT_TRUE(synth.plugIn.eventBlocks.empty());
    device->renderBlockAt(0, 512);
    device->renderBlockAt(512, 512);
    ASSERT_EQ(synth.plugIn.eventBlocks.size(), 2u);
    EXPECT_EQ(synth.plugIn.eventBlocks[0].size(), 1024u);
    // 1000 + 500 - 1024 = 476. These events were due at sample 0 and are late by now, yet they are
    // delivered in the next block instead of being dropped.
    EXPECT_EQ(synth.plugIn.eventBlocks[1].size(), 476u);
}

TEST_F(ZovSynthDeviceTest, ResetMidiSendsFourEventsOnTheGivenChannelThroughTheFilter)
{
    Instrument synth("Synth");
    ASSERT_TRUE(device->addEffectPorts(&synth.effect));
    ZOVSynthInput& input = *device->findInputForEffect(&synth.effect);
    FMessage reset("Reset MIDI");
    // The message counts channels from one, so 3 appears as 2 in the low half of the status bytes.
    reset.setInt("Channel", 3);
    EXPECT_TRUE(input.handleMessage(&reset));
    device->renderBlockAt(0, 512);
    std::vector<ZovMidiEvent> all = synth.delivered();
    ASSERT_EQ(all.size(), 4u);
    // In MIDI terms: reset all controllers, channel pressure 0, pitch bend at its centre (64 x 128
    // = 8192) and sustain pedal off. The order is checked too.
    const uint8_t expected[4][3] = {{0xB2, 121, 0}, {0xD2, 0, 127}, {0xE2, 0, 64}, {0xB2, 64, 0}};
    for (size_t i = 0; i < 4; ++i) {
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(uint8_t(all[i].midiData[b]), expected[i][b]) << i << " byte " << b;
        EXPECT_EQ(all[i].deltaFrames, 0);
    }
    // Filtered to another channel, nothing arrives; without a channel all sixteen reset.
    input.channelFilter = 0;
    // A reset that the filter swallows still counts as handled. The second message makes 16 x 4 =
    // 64 events, of which the filter passes the four of channel 1, so the total grows from 4 to 8.
    EXPECT_TRUE(input.handleMessage(&reset));
    FMessage all16("Reset MIDI");
    EXPECT_TRUE(input.handleMessage(&all16));
    device->renderBlockAt(512, 512);
    all = synth.delivered();
    ASSERT_EQ(all.size(), 8u) << "channel 1's four only";
    for (size_t i = 4; i < 8; ++i)
        EXPECT_EQ(uint8_t(all[i].midiData[0]) & 0x0F, 0);
}

TEST_F(ZovSynthDeviceTest, TimeInformationFlagsCycleFoldAndMidiClock)
{
    ZovTimeSnapshot s;
    s.hasTempoMap = true;
    s.sampleRate = 44100.0;
    s.tempo = 120.0; // 960 ticks a second
    s.playing = true;
    s.cycleOn = true;
    s.leftSeconds = 1.0;
    s.rightSeconds = 2.0;
    s.positionSeconds = 1.5;
    s.hasSignature = true;
    // Carries the transport state from one call to the next. fillTimeInfo compares against it and
    // adds flag 1 on a difference, so the three calls below depend on their order.
    uint32_t last = 0;
    ZovTimeInfo info{};
    ZOVSynthDevice::fillTimeInfo(s, 88300.0, 0.0, info, last);
    // The cycle runs from sample 44100 to 88200. Position 88300 lies past its end and is folded
    // back by 44101, the cycle's 44100 samples plus one, to 44199.
    EXPECT_DOUBLE_EQ(info.samplePos, 88300.0 - 44101.0);
    EXPECT_EQ(info.flags, 2 + 4 + 0x1700 + 0x2800 + 0xC000 + 1);
    // The same flags again: no transport change; the automation switches add 64 and 128.
    s.automationWrite = true;
    s.automationRead = true;
    ZOVSynthDevice::fillTimeInfo(s, 1000.0, 0.0, info, last);
    // Flag 1 is missing although 64 and 128 are new, so the automation switches do not count as a
    // change of transport.
    EXPECT_EQ(info.flags, 2 + 4 + 0x1700 + 0x2800 + 0xC000 + 64 + 128);
    // Stopped, outside the cycle, without a signature: changed again.
    s = ZovTimeSnapshot{};
    s.hasTempoMap = true;
    s.sampleRate = 44100.0;
    s.tempo = 120.0;
    const double at965 = 965.0 / 960.0 * 44100.0;
    ZOVSynthDevice::fillTimeInfo(s, at965, 0.0, info, last);
    // Compared with the first call, 2 goes with playing, 4 with the cycle and 0x2800 with the
    // signature; 1 is back because the transport state differs from the last call.
    EXPECT_EQ(info.flags, 0x1700 + 0xC000 + 1);
    EXPECT_NEAR(info.ppqPos, 965.0 / 480.0, 1e-9);
    // The clock at or before 965 ticks is at 960: five ticks back.
    EXPECT_EQ(info.samplesToNextClock, int32_t(960.0 / 960.0 * 44100.0 - at965));
    EXPECT_LT(info.samplesToNextClock, 0);

    // Without a tempo map the device answers none.
    ZovTimeSnapshot none;
    device->publishTimeSnapshot(none);
    EXPECT_EQ(device->getTimeInfo(), nullptr);
    device->publishTimeSnapshot(s);
    ZovTimeInfo* first = device->getTimeInfo();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device->getTimeInfo(), first) << "one record a block";
}

TEST(ZovSynthSampleCounter, AtATimePastTwoToTheThirtyOneSamplesTheCounterWrapsAsItsAdditionsDo)
{
    // At a rate of 1 Hz seconds equal samples, which puts the cases exactly on the edge. Casting a
    // double outside the int32_t range is undefined in C++, so the expected values spell out the
    // wrap by 2^32: 48000 x 46200 = 2217600000 becomes -2077367296.
    constexpr double kLimit = 2147483648.0; // 2^31 samples
    const struct {
        double rate;
        double seconds;
        int32_t count;
    } cases[] = {
        {48000.0, 1.0, 48000},
        {1.0, kLimit - 1.0, INT32_MAX},
        {1.0, kLimit, INT32_MIN},
        {1.0, kLimit + 1.0, INT32_MIN + 1},
        // A machine up for 12 hours 50 minutes, at 48 kHz.
        {48000.0, 46200.0, int32_t(int64_t(48000) * 46200 - (int64_t(1) << 32))},
        {44100.0, -1.0, -44100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZOVSynthDevice::countAt(c.rate, c.seconds), c.count) << c.rate << " Hz, " << c.seconds << " s";
}

TEST_F(ZovSynthDeviceTest, PlugInMidiLeavesThroughItsOutputAtTheSongPosition)
{
    Instrument synth("Synth");
    ASSERT_TRUE(device->addEffectPorts(&synth.effect));
    Recorder target;
    ASSERT_TRUE(device->findOutputForEffect(&synth.effect)->connect(&target));
    ZovMidiEvent records[3] = {};
    ZovEvent* pointers[3] = {};
    for (int i = 0; i < 3; ++i) {
        records[i].type = kZovMidiType;
        records[i].deltaFrames = 10 * i;
        records[i].midiData[0] = char(0x90);
        records[i].midiData[1] = char(60 + i);
        records[i].midiData[2] = char(i == 1 ? 0 : 100);
        pointers[i] = reinterpret_cast<ZovEvent*>(&records[i]);
    }
    // The event list has a variable length: a header followed by pointers to the records. The
    // buffer has room for the header and three pointers, and the records must outlive the call
    // because only their addresses are stored.
    std::vector<unsigned char> block(sizeof(ZovEvents) + 3 * sizeof(ZovEvent*));
    auto* events = reinterpret_cast<ZovEvents*>(block.data());
    events->numEvents = 3;
    std::memcpy(zovEventList(events), pointers, sizeof pointers);
    EXPECT_EQ(device->sendPlugInEvents(&synth.effect, events), 1);
    ASSERT_EQ(target.received.size(), 3u);
    // The song stands at 0, so the time in seconds is just the frame offset divided by the rate:
    // 0, 10 and 20 samples.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(target.received[size_t(i)].getTime() * 44100.0, 10.0 * i, 1e-6);
    EXPECT_EQ(target.received[1].getStatus(), 0x80) << "a note-on of velocity 0 is a note-off";
    Instrument silent("Silent", 1);
    EXPECT_EQ(device->sendPlugInEvents(&silent.effect, events), 0) << "no output port";
    // The recorder is a local and is destroyed before the fixture's device, so the connection is
    // cut first.
    target.disconnectAll();
}

TEST_F(ZovSynthDeviceTest, AtMostFifteenListenersAndADepartingOneLeavesEveryEntry)
{
    Instrument synth("Synth");
    ASSERT_TRUE(device->addEffectPorts(&synth.effect));
    std::vector<std::unique_ptr<Instrument>> listeners;
    ZovEventsListenerRecord signIn;
    std::snprintf(signIn.command, sizeof signIn.command, "%s", "signInForZovEventListeners");
    for (int i = 0; i < 16; ++i) {
        listeners.push_back(std::make_unique<Instrument>("Listener", 5 + i));
        EXPECT_EQ(device->handleListenerRequest(&listeners.back()->effect, &signIn), i < 15 ? 1 : 0) << i;
    }
    EXPECT_EQ(device->getListenerCount(), 15);
    ZovEventsListenerRecord bad = signIn;
    // The tag is checked as well as the command: the same sign-in text with a zero tag is refused.
    bad.tag = 0;
    EXPECT_EQ(device->handleListenerRequest(&synth.effect, &bad), 0);

    ZovEventsListenerRecord ask;
    std::snprintf(ask.command, sizeof ask.command, "%s", "getZovEventsListener");
    // The index runs over the instruments that have ports, not over the sign-in list: fifteen
    // listeners are signed in, yet index 0 gives "Synth" and index 1 gives nothing.
    ask.index = 0;
    ASSERT_EQ(device->handleListenerRequest(&synth.effect, &ask), 1);
    EXPECT_STREQ(ask.name, "Synth");
    EXPECT_EQ(ask.effect, &synth.plugIn.record);
    ask.index = 1;
    EXPECT_EQ(device->handleListenerRequest(&synth.effect, &ask), 0);

    // An instrument signed in twice is removed completely when its ports go; the others hear.
    Instrument twice("Twice", 30);
    ZovEventsListenerRecord signOut;
    std::snprintf(signOut.command, sizeof signOut.command, "%s", "signOutForZovEventListeners");
    // Frees two places, 15 - 2 = 13, for the double sign-in below. Signing out a second time finds
    // no entry and answers 0.
    for (int i : {14, 13}) {
        EXPECT_EQ(device->handleListenerRequest(&listeners[size_t(i)]->effect, &signOut), 1);
        EXPECT_EQ(device->handleListenerRequest(&listeners[size_t(i)]->effect, &signOut), 0);
    }
    ASSERT_TRUE(device->addEffectPorts(&twice.effect));
    EXPECT_EQ(device->handleListenerRequest(&twice.effect, &signIn), 1);
    EXPECT_EQ(device->handleListenerRequest(&twice.effect, &signIn), 1);
    EXPECT_EQ(device->getListenerCount(), 15);
    device->removeEffectPorts(&twice.effect);
    EXPECT_EQ(device->getListenerCount(), 13);
    // Listeners are told about ports made after they signed in. "Synth" had its ports before that,
    // so only the coming and going of "Twice" is counted.
    EXPECT_EQ(listeners[0]->plugIn.count(effVendorSpecific), 2) << "added, then removed";
    // As the plug-in manager closes them: a listener without ports leaves the list too.
    device->removeEffectPorts(&synth.effect);
    for (const auto& listener : listeners)
        device->removeEffectPorts(&listener->effect);
    EXPECT_EQ(device->getListenerCount(), 0);
}

TEST(ZovSynthRackIds, AChannelIdCarriesKindSlotAndOutput)
{
    // The top byte is fixed at 0x87, the first argument lands in bits 16 and up, and the second in
    // the low byte: 127 gives 0x7F.
    EXPECT_EQ(ZovSynth::channelId(1, 3), 0x87010003u);
    EXPECT_EQ(ZovSynth::channelId(0, 0), 0x87000000u);
    EXPECT_EQ(ZovSynth::channelId(1, 127), 0x8701007Fu);
}

}} // namespace
} // namespace lumetra
