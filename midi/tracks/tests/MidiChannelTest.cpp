#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "model/MModelServices.h"
#include "foundation/object/FClass.h"
#include "framework/UValueProxy.h"
#include "foundation/misc/FComponentManager.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/effects/GenericCCPlug.h"
#include "midi/effects/ReGroover.h"
#include "midi/effects/tests/TimedEffectSupport.h"
#include "midi/io/PMidiInstrument.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/setup/PMidiValues.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/effects/TrackParaEffect.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "model/playback/PParamEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<uint8_t>;
using lumetra::testing::sixteenChannels;

struct Heard {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint16_t flags;
    double time;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h)
{
    return out << "{" << int(h.status) << "," << int(h.data1) << "," << int(h.data2) << ",0x" << std::hex << h.flags
               << std::dec << "," << h.time << "}";
}

// A port that writes down every event and the chain messages it receives.
class Ear : public PMidiInput, public PMidiInputHandler {
public:
    Ear() : PMidiInput(nullptr, "Ear") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        heard.push_back({event->getRawStatus(), event->getData1(), event->getData2(), event->getFlags(), event->getTime()});
    }
    bool handleMessage(FMessage* message) override
    {
        for (const char* name : {"Deactivate", "Relocate", "Advance", "Flush Track"})
            if (message->is(name))
                messages.push_back(name);
        return true;
    }
    std::vector<Heard> heard;
    std::vector<std::string> messages;
};

// A MIDI effect that moves notes up an octave while its slot is on, with two parameters
// and an editor; it counts the live nodes so that tests see what is released.
class Transposer : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(Transposer, PMidiEffectBase)
public:
    Transposer() : PMidiEffectBase("Transposer", nullptr, 0, true, false) { ++alive; }
    ~Transposer() override { --alive; }
    bool hasInspector() const override { return true; }
    UView* openEditor(int32_t mode, const char* title) override
    {
        lastMode = mode;
        lastTitle = title ? title : "";
        return nullptr;
    }
    int32_t countEffectParameters() const override { return 2; }
    void handleMidiEvent(int32_t input, PMidiEvent* event) override
    {
        if (isInsert() && getHost() && getHost()->isInsertSlotOn(getIndex())) {
            auto* moved = new PMidiEvent(*event);
            moved->setData1(uint8_t(event->getData1() + 12));
            getEffectOutput()->sendEvent(moved);
            moved->release();
            return;
        }
        PMidiEffectBase::handleMidiEvent(input, event);
    }
    static inline int alive = 0;
    static inline std::string lastTitle;
    static inline int32_t lastMode = -1;
};

void registerTransposer()
{
    static const bool once = [] {
        registerClass<Transposer>(PMidiEffectBase::classRecord(), &createDefaultInstance<Transposer>);
        return true;
    }();
    (void)once;
}

class MidiChannelTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        PMidiSetup::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        registerTransposer();
        FComponentManager::resetForTesting();
        PMidiEffectBase::registerNoEffectComponent();
        PMidiEffectBase::registerEffect("Transposer", [](CmObject*) -> CmObject* { return new Transposer; });
        PMidiChannel::setViewMakers(makers());
        updates().clear();
        track = new MMidiTrack(nullptr, PortReference());
        track->setMidiChannel(2);
        channel = track->getChannel();
        ear.connect(channel->getOutputPort());
        channel->addSlotView(&insertSlots, PMidiChannel::kInsertList);
        channel->addSlotView(&sendSlots, PMidiChannel::kSendList);
    }
    void TearDown() override
    {
        FMessenger::getMessenger()->dispatch();
        channel->removeSlotView(&insertSlots);
        channel->removeSlotView(&sendSlots);
        ear.disconnectAll();
        sendEar.disconnectAll();
        track->flushQueue();
        track->release();
        PMidiChannel::setViewMakers({});
        FComponentManager::resetForTesting();
        PMidiEffectBase::registerNoEffectComponent();
        PMidiMixerDevice::resetForTesting();
        PMidiSetup::resetForTesting();
        MidiIoTest::TearDown();
    }
    // A slot view of each kind: what reaches them, as (kind, row), once posted messages are
    // delivered.
    class SlotView : public CmObject {
    public:
        explicit SlotView(int32_t kind) : kind_(kind) {}
        bool handleMessage(FMessage* message) override
        {
            if (message->is("Update Slot"))
                updates().emplace_back(kind_, message->getInt("Index"));
            return true;
        }

    private:
        int32_t kind_;
    };
    static std::vector<std::pair<int32_t, int32_t>>& updates()
    {
        static std::vector<std::pair<int32_t, int32_t>> seen;
        return seen;
    }
    std::vector<std::pair<int32_t, int32_t>>& delivered()
    {
        FMessenger::getMessenger()->dispatch();
        return updates();
    }
    static PMidiChannel::ViewMakers makers() { return {}; }
    // A note into the chain's entry, as the track's output sends it.
    void play(uint8_t key, uint8_t channelNibble = 2)
    {
        auto* note = new PMidiEvent(uint8_t(0x90 | channelNibble), key, 100);
        note->setTime(1.0);
        track->getTrackOutputPort()->sendEvent(note);
        note->release();
    }
    std::vector<uint8_t> keys(const Ear& which) const
    {
        std::vector<uint8_t> out;
        for (const Heard& h : which.heard)
            out.push_back(h.data1);
        return out;
    }
    // The send's output goes to the second ear.
    void routeSend(int32_t index, bool pre)
    {
        ASSERT_TRUE(channel->setEffect(false, index, "Transposer"));
        channel->getSend(index)->getEffectOutput()->connect(&sendEar);
        channel->getSendPreValue(index).changeValue(pre ? 1 : 0);
    }

    SlotView insertSlots{PMidiChannel::kInsertList};
    SlotView sendSlots{PMidiChannel::kSendList};
    MMidiTrack* track = nullptr;
    PMidiChannel* channel = nullptr;
    Ear ear;
    Ear sendEar;
};

// ---- Volume and pan

TEST_F(MidiChannelTest, VolumeAndPanSendNothingUntilMovedThenControllersOnTheTracksChannel)
{
    // A new channel is off on both and says nothing, also when the track passes a note.
    EXPECT_EQ(channel->getVolumeValue().getValue(), PMidiChannel::kVolumeOff);
    EXPECT_EQ(channel->getPanValue().getValue(), PMidiChannel::kPanOff);
    play(60);
    ASSERT_EQ(ear.heard.size(), 1u);
    EXPECT_EQ(ear.heard[0].status, 0x92);
    ear.heard.clear();
    channel->getVolumeValue().changeValue(100);
    channel->getPanValue().changeValue(20);
    EXPECT_EQ(ear.heard, (std::vector<Heard>{{0xB2, 7, 100, 0x20, -1.0}, {0xB2, 10, 83, 0x20, -1.0}}));
}

TEST_F(MidiChannelTest, ControllerValuesAtEveryBound)
{
    struct Case {
        int32_t tag;
        int32_t value;
        int32_t sent; // -1: nothing
    };
    const Case cases[] = {
        {PMidiChannel::kVolumeTag, -1, -1}, {PMidiChannel::kVolumeTag, 0, 0},   {PMidiChannel::kVolumeTag, 1, 1},
        {PMidiChannel::kVolumeTag, 126, 126}, {PMidiChannel::kVolumeTag, 127, 127},
        {PMidiChannel::kPanTag, -64, -1},   {PMidiChannel::kPanTag, -63, 0},    {PMidiChannel::kPanTag, -62, 1},
        {PMidiChannel::kPanTag, 0, 63},     {PMidiChannel::kPanTag, 63, 126},   {PMidiChannel::kPanTag, 64, 127},
    };
    for (const Case& c : cases) {
        UIntValue& value = c.tag == PMidiChannel::kVolumeTag ? static_cast<UIntValue&>(channel->getVolumeValue())
                                                              : channel->getPanValue();
        value.setValue(c.value == 5 ? 6 : 5); // away from the case, quietly for the ear
        ear.heard.clear();
        value.changeValue(c.value);
        if (c.sent < 0) {
            EXPECT_TRUE(ear.heard.empty()) << c.tag << " " << c.value;
            continue;
        }
        ASSERT_EQ(ear.heard.size(), 1u) << c.tag << " " << c.value;
        EXPECT_EQ(ear.heard[0].data1, c.tag == PMidiChannel::kVolumeTag ? 7 : 10);
        EXPECT_EQ(ear.heard[0].data2, c.sent) << c.tag << " " << c.value;
    }
    // Out of range is held at the range's ends.
    channel->getVolumeValue().changeValue(128);
    EXPECT_EQ(channel->getVolumeValue().getValue(), 127);
    channel->getPanValue().changeValue(-65);
    EXPECT_EQ(channel->getPanValue().getValue(), -64);
}

TEST_F(MidiChannelTest, AutomationOfAnEffectsTagPlaysIntoTheQuantizerAndAControlRowButNotTheirShownValues)
{
    track->setMidiChannel(4);
    // As the program's start-up offers them (the fixture starts with the components reset).
    registerBuiltinEffect<ReGroover>(ReGroover::kComponent);
    registerBuiltinEffect<GenericCCPlug>(GenericCCPlug::kComponent);
    ASSERT_TRUE(channel->setEffect(true, 1, "Quantizer"));
    ASSERT_TRUE(channel->setEffect(true, 2, "Control"));
    auto* quantizer = dynamic_cast<ReGroover*>(channel->getInsert(1));
    ASSERT_NE(quantizer, nullptr);
    ear.heard.clear();
    // Insert 1's position 2 is the strength (1 to 100); insert 2's position 3 is row 3.
    channel->playAutomation(PMidiEffectBase::makeTag(false, 1, 2), -1.0, 0.5);
    EXPECT_EQ(quantizer->getRealTimeStrength(), 51);
    EXPECT_EQ(quantizer->getParameterTag("strength")->getValue(), 100);
    channel->playAutomation(PMidiEffectBase::makeTag(false, 2, 3), 2.0, 1.0);
    ASSERT_EQ(ear.heard.size(), 1u);
    EXPECT_EQ(ear.heard[0].status, 0xB4);
    EXPECT_EQ(ear.heard[0].data1, 3) << "row 3's controller";
    EXPECT_EQ(ear.heard[0].data2, 127);
    EXPECT_DOUBLE_EQ(ear.heard[0].time, 2.0);
    EXPECT_EQ(channel->getInsert(2)->getParameterTag("generic3")->getValue(), -1) << "the row stays off";
}

TEST_F(MidiChannelTest, NoControllerWithoutAMidiChannelAndAutomationClampsAtZero)
{
    track->setMidiChannel(-1);
    channel->getVolumeValue().changeValue(90);
    EXPECT_TRUE(ear.heard.empty());
    track->setMidiChannel(4);
    // Automation: stamped with the event's time, a negative position sends 0.
    channel->playAutomation(PMidiChannel::kVolumeTag, 2.5, 101.0 / 128.0);
    channel->playAutomation(PMidiChannel::kPanTag, 3.0, 0.0);
    channel->playAutomation(PMidiChannel::kPanTag, -1.0, 1.0);
    EXPECT_EQ(ear.heard, (std::vector<Heard>{{0xB4, 7, 100, 0x20, 2.5}, {0xB4, 10, 0, 0x20, 3.0},
                                             {0xB4, 10, 127, 0x20, -1.0}}));
    // The user holding the control wins over automation; unknown tags are swallowed.
    ear.heard.clear();
    channel->getVolumeValue().beginEdit();
    channel->playAutomation(PMidiChannel::kVolumeTag, 4.0, 0.5);
    channel->getVolumeValue().endEdit();
    channel->playAutomation(999, 4.0, 0.5);
    EXPECT_TRUE(ear.heard.empty());
    // Taking over a control that is off starts it at 100 (volume) and 0 (pan).
    channel->getVolumeValue().setValue(-1);
    channel->getPanValue().setValue(-64);
    channel->activateParameter(PMidiChannel::kVolumeTag);
    channel->activateParameter(PMidiChannel::kPanTag);
    EXPECT_EQ(channel->getVolumeValue().getValue(), 100);
    EXPECT_EQ(channel->getPanValue().getValue(), 0);
}

// ---- The chain

// The questions each effect asks for every event, answered by the channel in one call, get the
// answers of the switches they combine: every state of the channel's run and bypass switches,
// each slot on and off, and the indexes one past either end.
TEST_F(MidiChannelTest, EachEffectsOneCallQuestionAnswersAsTheSwitchesItCombines)
{
    int32_t processing = 0;
    for (int32_t state = 0; state < 8; ++state) {
        const bool running = (state & 1) != 0;
        // As the buttons are pressed: only a switch that changes.
        for (auto [value, on] : {std::pair{&channel->getInsertsBypassValue(), (state & 2) != 0},
                                 std::pair{&channel->getSendsBypassValue(), (state & 4) != 0}})
            if ((value->getValue() != 0) != on)
                value->changeValue(on ? 1 : 0);
        if (running)
            channel->startEffects();
        else
            channel->stopEffects();
        ASSERT_EQ(channel->isChannelActive(), running);
        ASSERT_EQ(channel->areInsertsBypassed(), (state & 2) != 0);
        ASSERT_EQ(channel->areSendsBypassed(), (state & 4) != 0);
        for (const bool on : {false, true}) {
            for (int32_t slot = 0; slot < PMidiChannel::kInsertSlots; ++slot)
                channel->setSlotSwitch(true, slot, on);
            for (int32_t send = 0; send < PMidiChannel::kSends; ++send)
                channel->setSlotSwitch(false, send, on);
            SCOPED_TRACE(::testing::Message() << "state " << state << ", slots " << (on ? "on" : "off"));
            for (int32_t slot = -1; slot <= PMidiChannel::kInsertSlots; ++slot) {
                EXPECT_EQ(channel->processesInsert(slot), channel->PMidiEffectHost::processesInsert(slot)) << slot;
                processing += channel->processesInsert(slot) ? 1 : 0;
            }
            for (int32_t send = -1; send <= PMidiChannel::kSends; ++send)
                EXPECT_EQ(channel->processesSend(send), channel->PMidiEffectHost::processesSend(send)) << send;
        }
    }
    // Running with the slots on: all six unbypassed, slot 0 alone while the inserts are.
    EXPECT_EQ(processing, PMidiChannel::kInsertSlots * 2 + 2);
    channel->stopEffects();
}

TEST_F(MidiChannelTest, InsertsTransformWhileOnAndBypassLeavesTheTrackParameterSlot)
{
    ASSERT_TRUE(channel->setEffect(true, 2, "Transposer"));
    EXPECT_EQ(channel->getInsertOnValue(2).getValue(), 1); // a real effect is switched on
    play(60);
    channel->getInsertOnValue(2).changeValue(0); // off: passes unchanged, still wired
    play(61);
    channel->getInsertOnValue(2).changeValue(1);
    channel->getInsertsBypassValue().changeValue(1);
    play(62);
    EXPECT_EQ(keys(ear), (std::vector<uint8_t>{72, 61, 62}));
    // Bypassed, the first splitter still feeds the track parameters, which feed the exit.
    PMidiEffectBase* trackPara = channel->getInsert(0);
    EXPECT_TRUE(channel->getSplitter(0)->getEffectOutput()->isConnectedTo(trackPara->getEffectInput()));
    EXPECT_TRUE(trackPara->getEffectOutput()->isConnectedTo(channel->getSplitter(1)->getEffectInput()));
    EXPECT_FALSE(channel->getInsert(2)->getEffectInput()->isConnected());
}

TEST_F(MidiChannelTest, PreAndPostSendsTakeTheirEventsBeforeAndAfterTheInserts)
{
    ASSERT_TRUE(channel->setEffect(true, 1, "Transposer"));
    routeSend(0, true);
    channel->getSendChannelValue(0).setValue(5);
    play(60);
    // Pre-insert: the note as the track sent it, on the send's channel.
    ASSERT_EQ(sendEar.heard.size(), 1u);
    EXPECT_EQ(sendEar.heard[0].status, 0x95);
    EXPECT_EQ(sendEar.heard[0].data1, 60);
    EXPECT_EQ(keys(ear), (std::vector<uint8_t>{72})); // the main path keeps its channel
    EXPECT_EQ(ear.heard[0].status, 0x92);
    sendEar.heard.clear();
    channel->getSendPreValue(0).changeValue(0);
    channel->getSendChannelValue(0).setValue(-1); // keeps the events' own channel
    play(60);
    ASSERT_EQ(sendEar.heard.size(), 1u);
    EXPECT_EQ(sendEar.heard[0].status, 0x92);
    EXPECT_EQ(sendEar.heard[0].data1, 72); // after the insert
    // Off, the send stays wired and passes nothing; bypassed, no send is wired.
    sendEar.heard.clear();
    channel->getSendOnValue(0).changeValue(0);
    play(60);
    EXPECT_TRUE(sendEar.heard.empty());
    EXPECT_TRUE(channel->getSend(0)->getEffectInput()->isConnected());
    channel->getSendOnValue(0).changeValue(1);
    channel->getSendsBypassValue().changeValue(1);
    play(60);
    EXPECT_TRUE(sendEar.heard.empty());
    for (int32_t i = 0; i < PMidiChannel::kSends; ++i)
        EXPECT_FALSE(channel->getSend(i)->getEffectInput()->isConnected()) << i;
}

TEST_F(MidiChannelTest, DoubleBypassToggleSendsDeactivateThenRelocate)
{
    channel->getInsertsBypassValue().changeValue(1);
    channel->getInsertsBypassValue().changeValue(0);
    EXPECT_EQ(ear.messages, (std::vector<std::string>{"Deactivate", "Relocate"}));
    channel->advance(3);
    FMessage flush("Flush Track");
    EXPECT_TRUE(channel->handleMessage(&flush));
    FMessage other("Something Else");
    EXPECT_FALSE(channel->handleMessage(&other));
    EXPECT_EQ(ear.messages, (std::vector<std::string>{"Deactivate", "Relocate", "Advance", "Flush Track"}));
    EXPECT_EQ(channel->getSplitter(0)->getLastPlayerState(), 3);
}

// The player's steps reach a timed insert, whose pattern leaves through the channel in the
// track's channel; a pass of the cycle later it plays again, moved by the cycle.
TEST_F(MidiChannelTest, ThePlayersStepsDriveATimedInsertThroughTheChannel)
{
    // Outlives the channel's effects whatever the test's end.
    static FakeClock clock;
    channel->startEffects();
    auto* pattern = new PTestEffect;
    pattern->setClock(&clock);
    channel->replaceInsert(pattern, 2);
    ASSERT_EQ(channel->getInsert(2), pattern);
    EXPECT_TRUE(pattern->isActivationRequested()) << "a running channel starts what it takes";
    channel->getInsertOnValue(2).changeValue(1);
    MPlayWindow window;
    window.cycleActive = true;
    window.cycleLength = 2.0;
    for (int32_t k = 0; k <= 40; ++k) {
        window.position = k * 0.1;
        window.cycleCount = k / 20;
        channel->advanceEffects(MMidiPlayer::playerState(window));
    }
    // Kick, snare and hat at the bar's start, as the pattern's first step makes them.
    ASSERT_EQ(ear.heard.size(), 28u);
    for (size_t pass : {size_t(0), size_t(14)}) {
        SCOPED_TRACE(pass);
        const double start = pass == 0 ? 0.0 : 2.0;
        EXPECT_EQ(ear.heard[pass], (Heard{0x92, 36, 100, PEvent::kTransportTimeFlag, start}));
        EXPECT_EQ(ear.heard[pass + 1], (Heard{0x92, 38, 100, PEvent::kTransportTimeFlag, start}));
        EXPECT_EQ(ear.heard[pass + 2], (Heard{0x92, 42, 100, PEvent::kTransportTimeFlag, start}));
        EXPECT_EQ(ear.heard[pass + 3], (Heard{0x92, 42, 100, PEvent::kTransportTimeFlag, start + 0.25}));
    }
    // Bypassed, the insert is out of the chain and its steps make nothing heard.
    ear.heard.clear();
    channel->getInsertsBypassValue().changeValue(1);
    for (int32_t k = 41; k <= 60; ++k) {
        window.position = k * 0.1;
        window.cycleCount = k / 20;
        channel->advanceEffects(MMidiPlayer::playerState(window));
    }
    EXPECT_TRUE(ear.heard.empty());
    // The pattern goes before the clock it was given.
    ASSERT_TRUE(channel->setEffect(true, 2, PMidiEffectBase::kNoEffect));
    EXPECT_TRUE(channel->getInsert(2)->isNoEffect());
}

// A test pattern that counts the idle passes it is given.
class IdleCounted : public PTestEffect {
public:
    void onIdle() override { ++idles; }
    int32_t idles = 0;
};

// Switch events that timed effects apply on the player's thread change the switches the
// chain reads at once; the slot values, which may rewire the chain, follow on the idle pass,
// which each insert and send gets too.
TEST_F(MidiChannelTest, SwitchEventsFromInsideTheChainWaitForTheIdlePassToMoveTheSlotValues)
{
    static FakeClock clock;
    channel->startEffects();
    auto* insert = new IdleCounted;
    insert->setClock(&clock);
    channel->replaceInsert(insert, 2);
    channel->getInsertOnValue(2).changeValue(1);
    auto* send = new IdleCounted;
    send->setClock(&clock);
    channel->replaceSend(send, 1);
    channel->getSendOnValue(1).changeValue(1);
    MPlayWindow window;
    window.position = 0.0;
    channel->advanceEffects(MMidiPlayer::playerState(window));
    const PParamEvent insertOff(nullptr, PMidiEffectBase::kInsertSwitchTag, 0.05, 0.0F);
    insert->receiveParamEvent(insertOff);
    const PParamEvent sendOff(nullptr, PMidiEffectBase::kSendSwitchTag, 0.05, 0.0F);
    send->receiveParamEvent(sendOff);
    window.position = 0.1;
    channel->advanceEffects(MMidiPlayer::playerState(window));
    EXPECT_FALSE(channel->isInsertSlotOn(2));
    EXPECT_FALSE(channel->isSendOn(1));
    EXPECT_EQ(channel->getInsertOnValue(2).getValue(), 1) << "not from the player's thread";
    EXPECT_EQ(channel->getSendOnValue(1).getValue(), 1);
    EXPECT_TRUE(channel->hasSwitchRequests());
    FMessage idle(PMidiChannel::kIdleMessage);
    EXPECT_EQ(insert->idles + send->idles, 0);
    EXPECT_TRUE(channel->handleMessage(&idle));
    EXPECT_EQ(insert->idles, 1);
    EXPECT_EQ(send->idles, 1);
    EXPECT_EQ(channel->getInsertOnValue(2).getValue(), 0);
    EXPECT_EQ(channel->getSendOnValue(1).getValue(), 0);
    EXPECT_FALSE(channel->hasSwitchRequests());
    // Outside the chain a switch moves its value at once.
    channel->setSlotSwitch(true, 2, true);
    EXPECT_EQ(channel->getInsertOnValue(2).getValue(), 1);
    EXPECT_TRUE(channel->isInsertSlotOn(2));
    ASSERT_TRUE(channel->setEffect(true, 2, PMidiEffectBase::kNoEffect));
    ASSERT_TRUE(channel->setEffect(false, 1, PMidiEffectBase::kNoEffect));
}

TEST_F(MidiChannelTest, RewiringWhileAnotherThreadSendsLosesAndDoublesNothing)
{
    ASSERT_TRUE(channel->setEffect(true, 1, "Transposer"));
    channel->getInsertOnValue(1).changeValue(0);
    constexpr int kEvents = 16000; // a 14-bit sequence number in the two data bytes
    std::atomic<bool> started{false};
    std::thread sender([&] {
        started = true;
        for (int i = 0; i < kEvents; ++i) {
            auto* event = new PMidiEvent(0xB2, uint8_t(i & 0x7F), uint8_t((i >> 7) & 0x7F));
            event->setTime(1.0);
            track->getTrackOutputPort()->sendEvent(event);
            event->release();
            std::this_thread::yield(); // a busy port, not a flood that outruns any ring
        }
    });
    while (!started)
        std::this_thread::yield();
    for (int round = 0; round < 300; ++round) {
        channel->getInsertsBypassValue().changeValue(round % 2 == 0 ? 1 : 0);
        channel->getSendPreValue(0).changeValue(round % 3 == 0 ? 1 : 0);
    }
    sender.join();
    // Every event arrives once, in order, untouched by the switched-off insert; one that
    // found the waiting ring full is counted, never half routed.
    const auto dropped = size_t(channel->getDroppedEventCount());
    EXPECT_EQ(ear.heard.size() + dropped, size_t(kEvents));
    int last = -1;
    for (const Heard& heard : ear.heard) {
        const int sequence = int(heard.data1) | (int(heard.data2) << 7);
        ASSERT_GT(sequence, last);
        last = sequence;
    }
}

// ---- Destination and switches

// A synth layer's finder: the node of a "Synth Input" device's port, or none.
PDeviceNode* gSynthNode = nullptr;
PDeviceNode* findSynthNode(PPort* port, int32_t, bool& handled)
{
    PDevice* owner = port ? port->getOwner() : nullptr;
    handled = owner && std::strcmp(owner->getName().text(), "Synth Input") == 0;
    return handled ? gSynthNode : nullptr;
}

TEST_F(MidiChannelTest, TheDestinationIsTheInstrumentsNodeForTheTracksChannelOrTheSynthsNode)
{
    ear.disconnectAll();
    EXPECT_EQ(channel->findDestination(), nullptr); // no connection
    auto* instrument = new PMidiInstrument("Keys");
    auto* in = new PMidiInput(instrument, "In", nullptr);
    instrument->addInput(in, false);
    instrument->createChannels();
    channel->getOutputPort()->connect(in);
    ASSERT_NE(instrument->findChannel(2), nullptr);
    EXPECT_EQ(channel->findDestination(), instrument->findChannel(2));
    EXPECT_EQ(channel->getInstrument(), instrument);
    // A synth input connected first is found before the instrument, through the finder.
    auto* synth = new PMidiInstrument("Synth Input");
    auto* synthIn = new PMidiInput(synth, "In", nullptr);
    synth->addInput(synthIn, false);
    channel->getOutputPort()->disconnectAll();
    channel->getOutputPort()->connect(synthIn);
    channel->getOutputPort()->connect(in);
    gSynthNode = synth;
    PMidiChannel::setSynthFinder(&findSynthNode);
    EXPECT_EQ(channel->findDestination(), synth);
    gSynthNode = nullptr; // a synth without a channel of the track's: on to the instrument
    EXPECT_EQ(channel->findDestination(), instrument->findChannel(2));
    PMidiChannel::setSynthFinder(nullptr);
    channel->getOutputPort()->disconnectAll();
    synth->release();
    instrument->release();

    // An installed device answers its node routed to the track's channel.
    PMidiParameterDevice* installed = sixteenChannels("Installed");
    ASSERT_TRUE(installed->getRoot()->createPorts());
    channel->getOutputPort()->connect(installed->getInput(0));
    EXPECT_EQ(channel->findDestination(), installed->getRoot()->getChild(2));
    channel->getOutputPort()->disconnectAll();
    installed->release();
}

TEST_F(MidiChannelTest, SwitchesFollowTheTrackAndTheChannelValueMovesTheTracksChannel)
{
    track->setMidiChannel(5);
    track->changed(1);
    EXPECT_EQ(channel->getChannelValue().getValue(), 5);
    channel->getChannelValue().changeValue(9);
    EXPECT_EQ(track->getMidiChannel(), 9);
    // Solo is refused while defeated; mute only sets the value.
    EXPECT_TRUE(channel->setMute(true));
    EXPECT_EQ(channel->getMuteValue().getValue(), 1);
    channel->setSoloDefeat(1);
    EXPECT_TRUE(channel->setSolo(true));
    EXPECT_EQ(channel->getSoloValue().getValue(), 0);
    // Clip resets the meter's peak, clip and maximum.
    channel->getPeakValue().setValue(1);
    channel->getMeterMaxValue().setValue(1);
    channel->getClipValue().changeValue(1);
    EXPECT_EQ(channel->getPeakValue().getValue(), 0);
    EXPECT_EQ(channel->getMeterMaxValue().getValue(), 0);
    EXPECT_EQ(channel->getClipValue().getValue(), 0);
    // The track parameters' bypass switches slot 0 off and on again.
    channel->getTrackParamsBypassValue().changeValue(1);
    EXPECT_FALSE(channel->isInsertSlotOn(0));
    EXPECT_EQ(channel->getInsertOnValue(0).getValue(), 0);
    channel->getTrackParamsBypassValue().changeValue(0);
    EXPECT_TRUE(channel->isInsertSlotOn(0));
    // Running is a flag of the node, between start and stop.
    channel->startEffects();
    EXPECT_TRUE(channel->isActive());
    EXPECT_TRUE(channel->getInsert(3)->isStarted());
    channel->stopEffects();
    EXPECT_FALSE(channel->isRunning());
    EXPECT_FALSE(channel->getSend(3)->isStarted());
}

// The keys held, as the window server would tell them.
class Keys : public PModifierSource {
public:
    uint32_t getModifiers() override { return held; }
    uint32_t getLastModifiers() override { return held; }
    uint32_t held = 0;
};

TEST_F(MidiChannelTest, TheEditButtonOpensTheSettingsWindowAndWithCommandBypassesTheInserts)
{
    static std::vector<std::pair<bool, bool>> opened;
    opened.clear();
    PMidiChannel::ViewMakers made = makers();
    made.openSettings = [](PMidiChannel&, bool takeOver, bool fresh) { opened.emplace_back(takeOver, fresh); };
    PMidiChannel::setViewMakers(made);
    Keys keys;
    PModifierSource::set(&keys);
    struct Case {
        uint32_t keys;
        bool bypassToggled;
        std::pair<bool, bool> window; // take over an open one, open a new one
    };
    for (const Case& c : {Case{0, false, {true, false}}, Case{PMidiChannel::kOptionKey, false, {false, true}},
                          Case{PMidiChannel::kCommandKey, true, {}}}) {
        keys.held = c.keys;
        opened.clear();
        const int32_t bypass = channel->getInsertsBypassValue().getValue();
        channel->getSelectionValue().setValue(0);
        channel->getEnableInsertValue().changeValue(1);
        EXPECT_EQ(channel->getInsertsBypassValue().getValue() != bypass, c.bypassToggled) << c.keys;
        if (c.bypassToggled) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        ASSERT_EQ(opened.size(), 1u) << c.keys;
        EXPECT_EQ(opened[0], c.window) << c.keys;
        EXPECT_EQ(channel->getEnableInsertValue().getValue(), 0) << "the button springs back";
        EXPECT_EQ(channel->getSelectionValue().getValue(), 1) << "the channel is selected";
    }
    // The strip's edit switch does the same and springs back.
    keys.held = 0;
    opened.clear();
    channel->getEditValue().changeValue(1);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(channel->getEditValue().getValue(), 0);
    PModifierSource::set(nullptr);
}

// ---- Effect slots

TEST_F(MidiChannelTest, SetEffectTakesInsertsZeroToFiveAndSendsZeroToThree)
{
    struct Case {
        bool insert;
        int32_t slot;
        bool taken;
    };
    for (const Case& c : {Case{true, -1, false}, Case{true, 0, true}, Case{true, 5, true}, Case{true, 6, false},
                          Case{false, -1, false}, Case{false, 0, true}, Case{false, 3, true}, Case{false, 4, false}})
        EXPECT_EQ(channel->setEffect(c.insert, c.slot, PMidiEffectBase::kNoEffect), c.taken)
            << c.insert << " " << c.slot;
    // "Update Slot" rows: insert slot - 1, send index.
    EXPECT_EQ(delivered(), (std::vector<std::pair<int32_t, int32_t>>{{0, -1}, {0, 4}, {1, 0}, {1, 3}}));
}

TEST_F(MidiChannelTest, SetEffectRefusesANameNoComponentOffersAndKeepsTheSlot)
{
    ASSERT_TRUE(channel->setEffect(true, 1, "Transposer"));
    PMidiEffectBase* kept = channel->getInsert(1);
    PMidiEffectBase* send = channel->getSend(0);
    ASSERT_NE(kept, nullptr);
    for (const char* name : {"Transposer ", "transposer", "No Such Effect"}) {
        EXPECT_FALSE(channel->setEffect(true, 1, name)) << name;
        EXPECT_EQ(channel->getInsert(1), kept) << name;
        EXPECT_FALSE(channel->setEffect(false, 0, name)) << name;
        EXPECT_EQ(channel->getSend(0), send) << name;
    }
}

TEST_F(MidiChannelTest, ChoosingAnEffectSwitchesItOnAndOpensItsEditorAndNoEffectReleasesIt)
{
    const int before = Transposer::alive;
    channel->getName(); // the editor's title starts with it
    // The slot's menu, as the user picks from it.
    channel->getSendTypeValue(0).setString("Transposer");
    EXPECT_EQ(Transposer::alive, before + 1);
    EXPECT_EQ(channel->getSendOnValue(0).getValue(), 1);
    EXPECT_EQ(channel->getSendEditValue(0).getValue(), 1);
    EXPECT_EQ(Transposer::lastTitle, std::string(channel->getName().text()) + " Send 0");
    EXPECT_EQ(Transposer::lastMode, 1) << "an editor window of its own";
    channel->getInsertTypeValue(5).setString("Transposer");
    EXPECT_EQ(Transposer::lastTitle, std::string(channel->getName().text()) + " Insert 5");
    EXPECT_EQ(delivered(), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {0, 4}}));
    // Set from code, the editor closes again.
    ASSERT_TRUE(channel->setEffect(true, 4, "Transposer"));
    EXPECT_EQ(channel->getInsertEditValue(4).getValue(), 0);
    EXPECT_EQ(channel->getInsertOnValue(4).getValue(), 1);
    EXPECT_EQ(Transposer::alive, before + 3);
    // Children: inserts 1-5 then the sends, placeholders among them; slot 0 is none.
    EXPECT_EQ(channel->getChildCount(), 9);
    EXPECT_EQ(channel->getChild(4), channel->getInsert(5));
    EXPECT_EQ(channel->getChild(5), channel->getSend(0));
    EXPECT_EQ(channel->getChild(9), nullptr);
    // Slot 0 keeps the track parameters whatever is chosen for it.
    ASSERT_TRUE(channel->setEffect(true, 0, "Transposer"));
    EXPECT_NE(channel->getTrackParaEffect(), nullptr);
    ASSERT_TRUE(channel->setEffect(true, 4, PMidiEffectBase::kNoEffect));
    ASSERT_TRUE(channel->setEffect(false, 0, PMidiEffectBase::kNoEffect));
    EXPECT_EQ(Transposer::alive, before + 1);
    EXPECT_EQ(Transposer::alive, before + 1);
    EXPECT_TRUE(channel->getSend(0)->isPlaceholder());
    EXPECT_EQ(channel->getSendOnValue(0).getValue(), 0);
    EXPECT_EQ(channel->getSendEditValue(0).getValue(), 0);
    // An effect that nobody can make is refused and leaves the slot as it was.
    EXPECT_FALSE(channel->setEffect(true, 5, "Nobody Makes This"));
    EXPECT_FALSE(channel->getInsert(5)->isPlaceholder());
    EXPECT_EQ(channel->getInsertActiveValue().getValue(), 1);
    EXPECT_EQ(channel->getSendActiveValue().getValue(), 0);
}

// ---- Parameters and skin names

TEST_F(MidiChannelTest, ParameterTableThenTheEffectsThenIndexPlusSixtyThousand)
{
    // The track parameters of slot 0 follow the table: fourteen of them.
    EXPECT_EQ(channel->getParameterCount(), 43);
    EXPECT_EQ(channel->getParameterTagAt(0), 1024);
    EXPECT_EQ(channel->getParameterTagAt(28), 10070);
    EXPECT_EQ(channel->getParameterTagAt(29), PMidiEffectBase::makeTag(false, 0, 0));
    EXPECT_EQ(channel->getParameterTagAt(42), PMidiEffectBase::makeTag(false, 0, 13));
    EXPECT_EQ(channel->getParameterTagAt(43), 43 + 60000);
    EXPECT_EQ(channel->getParameterTagAt(-1), -1);
    ASSERT_TRUE(channel->setEffect(true, 3, "Transposer"));
    ASSERT_TRUE(channel->setEffect(false, 1, "Transposer"));
    EXPECT_EQ(channel->getParameterCount(), 47);
    EXPECT_EQ(channel->getParameterTagAt(43), PMidiEffectBase::makeTag(false, 3, 0));
    EXPECT_EQ(channel->getParameterTagAt(44), PMidiEffectBase::makeTag(false, 3, 1));
    EXPECT_EQ(channel->getParameterTagAt(45), PMidiEffectBase::makeTag(true, 1, 0));
    EXPECT_EQ(channel->getParameterTagAt(47), 47 + 60000);
    CmStr transpose;
    ASSERT_TRUE(channel->getParameterName(PMidiEffectBase::makeTag(false, 0, 0), transpose));
    EXPECT_STREQ(transpose.text(), "Transpose");
    // A key hands out its value registered: owner, tag and edit brackets from its row.
    UValue* trackParaOn = channel->getParameterTag("Trackpara On/Off");
    ASSERT_EQ(trackParaOn, &channel->getInsertOnValue(0));
    EXPECT_EQ(trackParaOn->getTag(), 10052);
    EXPECT_TRUE(trackParaOn->wantsEditBrackets());
    CmStr name;
    ASSERT_TRUE(channel->getParameterName(10023, name));
    EXPECT_STREQ(name.text(), "Track Parameters Active");
    ASSERT_TRUE(channel->getParameterName(4001, name));
    EXPECT_STREQ(name.text(), "MIDI Thru");
}

TEST_F(MidiChannelTest, SkinNamesFollowTheCurrentSlot)
{
    struct Case {
        const char* name;
        int32_t slot;
        UValue* expected;
    };
    const Case cases[] = {
        {"insertEdit5", -1, &channel->getInsertEditValue(5)},
        {"insertEdit1", -1, &channel->getInsertEditValue(1)},
        {"insertEdit6", -1, nullptr},
        {"insertEdit55", -1, nullptr},
        {"insertEdit", -1, nullptr},
        {"insertEdit", 5, &channel->getInsertEditValue(5)},
        {"insertEdit", 6, nullptr},
        {"insert", 2, &channel->getInsertTypeValue(2)},
        {"insertOn", 0, &channel->getInsertOnValue(0)},
        {"send", 3, &channel->getSendTypeValue(3)},
        {"send", 4, nullptr},
        {"sendOn", 1, &channel->getSendOnValue(1)},
        {"sendOut", 2, &channel->getSendOutValue(2)},
        {"sendChannel", 0, &channel->getSendChannelValue(0)},
        {"sendEdit", 3, &channel->getSendEditValue(3)},
        {"sendPre", 1, &channel->getSendPreValue(1)},
        {"sendPre", -1, nullptr},
        {"volume", -1, &channel->getVolumeValue()},
        {"meter", -1, &track->getActivityValue()},
        {"noSuchName", -1, nullptr},
    };
    for (const Case& c : cases) {
        channel->setCurrentSlot(c.slot);
        EXPECT_EQ(channel->getValue(c.name), c.expected) << c.name << " " << c.slot;
    }
    EXPECT_EQ(channel->getSlotCount(PMidiChannel::kInsertList), 5);
    EXPECT_EQ(channel->getSlotCount(PMidiChannel::kSendList), 4);
    // A slot column asks with its own kinds.
    EXPECT_EQ(channel->countSlots(USlotColumn::kInsertSlots), 5);
    EXPECT_EQ(channel->countSlots(USlotColumn::kSendSlots), 4);
    ASSERT_TRUE(channel->setEffect(true, 1, "Transposer"));
    EXPECT_FALSE(channel->isSlotEmpty(0, 0));
    EXPECT_TRUE(channel->isSlotEmpty(4, 0));
    EXPECT_TRUE(channel->isSlotEmpty(5, 0));
    EXPECT_TRUE(channel->isSlotEmpty(-1, 1));
}

TEST_F(MidiChannelTest, ChoiceValuesOfViewTypes)
{
    for (int32_t kind : {-1, 2}) {
        EXPECT_EQ(channel->createChoiceValue(kind), nullptr) << kind;
    }
    for (int32_t kind : {0, 1}) {
        auto* choice = dynamic_cast<UStringListValue*>(channel->createChoiceValue(kind));
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->countStrings(), kind == 1 ? 4 : 2);
        EXPECT_STREQ(choice->getStringAt(1), "Wide");
        if (kind == 1) {
            EXPECT_STREQ(choice->getStringAt(3), "Sends");
        }
        choice->release();
    }
}

// ---- Storage

// The channel's own record: written alone and read back into a channel made by class name.
Bytes writeChannel(PMidiChannel& channel, int16_t byteOrder)
{
    auto* stream = new FMemoryStream;
    stream->byteOrder = byteOrder;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(channel.write(archive));
    }
    Bytes bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return bytes;
}

bool readChannel(PMidiChannel& channel, const Bytes& bytes, int16_t byteOrder)
{
    static FClassAllowList allowed{"PMidiChannel", "PMidiEffectBase", "TrackParaEffect", "Transposer", "PEventReader",
                                   "PDuplicator", "PExtendedDuplicator", "FKeptRecord"};
    auto* stream = new FMemoryStream;
    stream->byteOrder = byteOrder;
    stream->write(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    bool read = false;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        read = channel.read(archive);
    }
    stream->release();
    return read;
}

// The bytes with every occurrence of one text replaced by another of its length.
Bytes renamedText(Bytes bytes, const std::string& from, const std::string& to)
{
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), from.begin(), from.end())) != bytes.end();)
        at = std::copy(to.begin(), to.end(), at);
    return bytes;
}

int32_t wordAt(const Bytes& bytes, size_t at, bool bigEndian)
{
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word |= uint32_t(bytes[at + i]) << (bigEndian ? 8 * (3 - i) : 8 * i);
    return int32_t(word);
}

// The chain's wiring is rebuilt by each channel, never stored: a port stored with its
// connections would come back wired by name to whatever bears that name.
TEST_F(MidiChannelTest, AReadChannelWritesBackTheBytesItRead)
{
    ASSERT_TRUE(channel->setEffect(true, 2, "Transposer"));
    ASSERT_TRUE(channel->setEffect(false, 1, "Transposer"));
    const Bytes first = writeChannel(*channel, 1);
    auto* copy = new PMidiChannel;
    ASSERT_TRUE(readChannel(*copy, first, 1));
    const Bytes second = writeChannel(*copy, 1);
    EXPECT_EQ(second.size(), first.size());
    EXPECT_TRUE(second == first);
    auto* again = new PMidiChannel;
    ASSERT_TRUE(readChannel(*again, second, 1));
    EXPECT_TRUE(writeChannel(*again, 1) == first);
    again->release();
    copy->release();
}

// An effect of a class the program does not know (a module that is gone) leaves its slot
// empty and its record as it was: saved again it is kept byte for byte, and once its class
// is known again it is the effect it was.
TEST_F(MidiChannelTest, AnEffectOfAClassTheProgramDoesNotKnowIsKeptWholeThroughLoadAndSave)
{
    ASSERT_TRUE(channel->setEffect(true, 2, "Transposer"));
    ASSERT_TRUE(channel->setEffect(false, 1, "Transposer"));
    channel->getSendPreValue(1).changeValue(1);
    const Bytes first = writeChannel(*channel, 1);
    const Bytes unknown = renamedText(first, "Transposer", "Transposed");
    auto* gone = new PMidiChannel;
    ASSERT_TRUE(readChannel(*gone, unknown, 1));
    EXPECT_TRUE(gone->getInsert(2)->isPlaceholder());
    EXPECT_TRUE(gone->getSend(1)->isPlaceholder());
    EXPECT_EQ(gone->getUnknownEffectClass(true, 2), "Transposed");
    EXPECT_EQ(gone->getUnknownEffectClass(false, 1), "Transposed");
    EXPECT_EQ(gone->getUnknownEffectClass(true, 3), "");
    const Bytes saved = writeChannel(*gone, 1);
    // Saved and read again while the class is still unknown, the record does not change.
    auto* still = new PMidiChannel;
    ASSERT_TRUE(readChannel(*still, saved, 1));
    EXPECT_EQ(still->getUnknownEffectClass(true, 2), "Transposed");
    EXPECT_TRUE(writeChannel(*still, 1) == saved);
    // The class known again: the slots hold the effects they held.
    auto* back = new PMidiChannel;
    ASSERT_TRUE(readChannel(*back, renamedText(saved, "Transposed", "Transposer"), 1));
    EXPECT_EQ(back->getInsert(2)->getClassName(), std::string("Transposer"));
    EXPECT_EQ(back->getSend(1)->getClassName(), std::string("Transposer"));
    EXPECT_EQ(back->getUnknownEffectClass(true, 2), "");
    EXPECT_TRUE(back->isSendPre(1));
    // Another effect chosen in the slot replaces the kept one.
    ASSERT_TRUE(still->setEffect(true, 2, "Transposer"));
    EXPECT_EQ(still->getUnknownEffectClass(true, 2), "");
    const Bytes replaced = writeChannel(*still, 1);
    auto* mixed = new PMidiChannel;
    ASSERT_TRUE(readChannel(*mixed, replaced, 1));
    EXPECT_EQ(mixed->getInsert(2)->getClassName(), std::string("Transposer"));
    EXPECT_EQ(mixed->getUnknownEffectClass(false, 1), "Transposed");
    for (PMidiChannel* c : {gone, still, back, mixed})
        c->release();
}

TEST_F(MidiChannelTest, ObjectStreamKeepsEffectsMasksBypassVolumePanAndSendChannelsInBothByteOrders)
{
    ASSERT_TRUE(channel->setEffect(true, 4, "Transposer"));
    ASSERT_TRUE(channel->setEffect(false, 2, "Transposer"));
    channel->getSendPreValue(2).changeValue(1);
    channel->getInsertOnValue(0).changeValue(0);
    channel->getSendsBypassValue().changeValue(1);
    channel->getInsertsBypassValue().changeValue(1);
    channel->getVolumeValue().changeValue(100);
    channel->getPanValue().changeValue(-1); // stored as 128 like an off volume
    const int32_t sendChannels[4] = {3, -1, 15, 0};
    for (int32_t i = 0; i < 4; ++i)
        channel->getSendChannelValue(i).setValue(sendChannels[i]);
    for (int16_t order : {int16_t(1), int16_t(0)}) {
        const Bytes bytes = writeChannel(*channel, order);
        // The record ends: volume, pan, four send channels.
        const size_t tail = bytes.size() - 24;
        EXPECT_EQ(wordAt(bytes, tail, order == 1), 100);
        EXPECT_EQ(wordAt(bytes, tail + 4, order == 1), 128);
        EXPECT_EQ(wordAt(bytes, tail + 12, order == 1), -1);
        auto* copy = new PMidiChannel;
        ASSERT_TRUE(readChannel(*copy, bytes, order)) << order;
        EXPECT_EQ(copy->getInsert(4)->getClassName(), std::string("Transposer"));
        EXPECT_TRUE(copy->getInsert(3)->isPlaceholder());
        EXPECT_NE(copy->getTrackParaEffect(), nullptr);
        EXPECT_EQ(copy->getSend(2)->getClassName(), std::string("Transposer"));
        EXPECT_TRUE(copy->getSend(1)->isPlaceholder());
        EXPECT_TRUE(copy->isInsertSlotOn(4));
        EXPECT_FALSE(copy->isInsertSlotOn(0));
        EXPECT_EQ(copy->getTrackParamsBypassValue().getValue(), 1);
        EXPECT_TRUE(copy->isSendOn(2));
        EXPECT_TRUE(copy->isSendPre(2));
        EXPECT_FALSE(copy->isSendOn(0));
        EXPECT_TRUE(copy->areInsertsBypassed());
        EXPECT_TRUE(copy->areSendsBypassed());
        EXPECT_EQ(copy->getInsertsBypassValue().getValue(), 1);
        EXPECT_EQ(copy->getVolumeValue().getValue(), 100);
        EXPECT_EQ(copy->getPanValue().getValue(), -1);
        // Read alone, the record has no track version above 3: the send channels stay.
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(copy->getSendChannel(i), 0) << i;
        copy->release();
    }
}

// A record of the channel's form with chosen counts, written field by field.
struct StoredCounts {
    int32_t inserts;
    int32_t sends;
    int32_t claimedInserts; // the count field (may exceed what follows)
    int32_t claimedSends;
};

Bytes writeCounts(PMidiChannel& model, const StoredCounts& counts)
{
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(model.PMixerChannel::write(archive));
        stream->writeInt32(counts.claimedSends);
        stream->writeInt32(0xF);
        stream->writeInt32(0);
        stream->writeBool(false);
        stream->writeBool(false);
        archive.writeObject(model.getSplitter(0), true);
        archive.writeObject(model.getSplitter(1), true);
        stream->writeInt32(counts.claimedInserts);
        for (int32_t s = 0; s < counts.inserts; ++s) {
            auto* effect = new Transposer;
            archive.writeObject(effect, true);
            effect->release();
        }
        stream->writeInt32(0x3F);
        for (int32_t i = 0; i < counts.sends; ++i)
            archive.writeObject(nullptr, false);
        stream->writeInt32(0); // the input transformer: no modules
        stream->writeInt32(128);
        stream->writeInt32(128);
    }
    Bytes bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return bytes;
}

TEST_F(MidiChannelTest, StoredCountsAtTheirBoundsAndPastTheBytesLeft)
{
    struct Case {
        StoredCounts counts;
        bool read;
        int kept; // Transposers alive in the copy
    };
    const Case cases[] = {
        {{5, 3, 5, 3}, true, 5},
        {{6, 4, 6, 4}, true, 6},
        {{7, 5, 7, 5}, true, 6}, // the seventh insert and fifth send are released
        {{0, 0, 0, 0}, true, 0},
        {{1, 0, 0x7FFFFFFF, 0}, false, 0},
        {{1, 1, 1, 0x7FFFFFFF}, false, 0},
        {{1, 0, -1, 0}, false, 0},
    };
    for (const Case& c : cases) {
        const Bytes bytes = writeCounts(*channel, c.counts);
        const int before = Transposer::alive;
        auto* copy = new PMidiChannel;
        EXPECT_EQ(readChannel(*copy, bytes, 1), c.read) << c.counts.claimedInserts << " " << c.counts.claimedSends;
        if (c.read) {
            EXPECT_EQ(Transposer::alive - before, c.kept) << c.counts.inserts;
            EXPECT_EQ(copy->getVolumeValue().getValue(), -1); // 128 reads back as off
            EXPECT_EQ(copy->getPanValue().getValue(), -1);
            // Every slot holds a node.
            for (int32_t s = 0; s < PMidiChannel::kInsertSlots; ++s)
                EXPECT_NE(copy->getInsert(s), nullptr) << s;
            for (int32_t i = 0; i < PMidiChannel::kSends; ++i) {
                ASSERT_NE(copy->getSend(i), nullptr) << i;
                EXPECT_TRUE(copy->getSend(i)->isPlaceholder());
                EXPECT_EQ(copy->isSendOn(i), i < c.counts.sends) << i; // the mask covers stored sends
            }
        }
        copy->release();
        EXPECT_EQ(Transposer::alive, before) << c.counts.inserts;
    }
}

TEST_F(MidiChannelTest, TrackRecordCarriesTheChannelAndItsSendChannelsFromVersionFour)
{
    channel->getVolumeValue().changeValue(90);
    channel->getPanValue().changeValue(-20);
    channel->getSendChannelValue(1).setValue(9);
    channel->getSendOnValue(3).changeValue(1);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(archive.writeSharedObject(track));
    }
    Bytes bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    for (int16_t version : {int16_t(3), int16_t(4)}) {
        Bytes patched = bytes;
        const char* name = "MMidiTrack";
        const size_t length = std::strlen(name);
        for (size_t i = 0; i + length + 3 <= patched.size(); ++i)
            if (std::memcmp(&patched[i], name, length) == 0 && patched[i + length] == 0 &&
                (i == 0 || patched[i - 1] < 'A')) {
                patched[i + length + 1] = uint8_t(uint16_t(version) >> 8);
                patched[i + length + 2] = uint8_t(version);
                break;
            }
        auto* in = new FMemoryStream;
        in->write(patched.data(), int64_t(patched.size()));
        in->rewind();
        CmObject* object = nullptr;
        {
            FBinaryArchive archive(in, false);
            archive.setClassFilter(&MMidiTrackEvent::archiveClasses());
            object = archive.readSharedObject("MTrack");
        }
        in->release();
        auto* copy = dynamic_cast<MMidiTrack*>(object);
        ASSERT_NE(copy, nullptr) << version;
        PMidiChannel* read = copy->getChannel();
        ASSERT_NE(read, nullptr);
        EXPECT_NE(read, channel);
        EXPECT_EQ(read->getTrack(), copy);
        EXPECT_TRUE(read->isLoaded());
        EXPECT_EQ(read->getVolumeValue().getValue(), 90);
        EXPECT_EQ(read->getPanValue().getValue(), -20);
        EXPECT_TRUE(read->isSendOn(3));
        EXPECT_EQ(read->getSendChannel(1), version > 3 ? 9 : 0) << version;
        // The track's output still feeds the chain.
        EXPECT_TRUE(copy->getTrackOutputPort()->isConnectedTo(read->getInputPort()));
        copy->release();
    }
}

// A track whose channel holds an effect of a class this file may not hold (one the program
// has but the stored allow-list does not name) is kept: the effect is never made, its record
// is kept and written back as it was, and the slot says it holds an effect not in this
// program. Once the class may be read, it is the effect it was.
TEST_F(MidiChannelTest, ATrackWithAnEffectOfAClassTheFileMayNotHoldIsKeptAndTheSlotSaysSo)
{
    ASSERT_TRUE(channel->setEffect(true, 2, "Transposer"));
    ASSERT_TRUE(channel->setEffect(false, 1, "Transposer"));
    const auto written = [](CmObject* object) {
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            EXPECT_TRUE(archive.writeSharedObject(object));
        }
        Bytes bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
        stream->release();
        return bytes;
    };
    const auto read = [](const Bytes& bytes, const FClassFilter* filter) {
        auto* in = new FMemoryStream;
        in->write(bytes.data(), int64_t(bytes.size()));
        in->rewind();
        CmObject* object = nullptr;
        {
            FBinaryArchive archive(in, false);
            archive.setClassFilter(filter);
            object = archive.readSharedObject("MTrack");
            EXPECT_EQ(archive.getError(), kArchiveNoError) << archive.getFailure();
        }
        in->release();
        return dynamic_cast<MMidiTrack*>(object);
    };
    const int before = Transposer::alive;
    MMidiTrack* kept = read(written(track), &MMidiTrackEvent::archiveClasses());
    ASSERT_NE(kept, nullptr) << "the track went with the effect";
    EXPECT_EQ(Transposer::alive, before) << "an effect the file may not hold was made";
    PMidiChannel* held = kept->getChannel();
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->getInsert(2)->isPlaceholder());
    EXPECT_EQ(held->getUnknownEffectClass(true, 2), "Transposer");
    EXPECT_EQ(held->getUnknownEffectClass(false, 1), "Transposer");
    EXPECT_EQ(held->getUnknownEffectClass(true, 3), "");
    EXPECT_STREQ(held->getInsertTypeValue(2).getSelectedName(), "Transposer (Not in this program)");
    EXPECT_STREQ(held->getSendTypeValue(1).getSelectedName(), "Transposer (Not in this program)");
    EXPECT_STREQ(held->getInsertTypeValue(3).getSelectedName(), PMidiEffectBase::kNoEffect);

    // Written back, the kept records read as the effects they were where the class may be read.
    const Bytes again = written(kept);
    MMidiTrack* back = read(again, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getChannel()->getInsert(2)->getClassName(), std::string("Transposer"));
    EXPECT_EQ(back->getChannel()->getSend(1)->getClassName(), std::string("Transposer"));
    // And read once more under the allow-list, the record is still as it was.
    MMidiTrack* still = read(again, &MMidiTrackEvent::archiveClasses());
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->getChannel()->getUnknownEffectClass(true, 2), "Transposer");
    for (MMidiTrack* t : {kept, back, still})
        t->release();
}

// The track's own parameters come back with the channel's record, played and shown, and the
// channel knows again that they act.
TEST_F(MidiChannelTest, TheTrackParametersOfSlotZeroAreKeptWithTheChannel)
{
    TrackParaEffect* parameters = channel->getTrackParaEffect();
    ASSERT_NE(parameters, nullptr);
    for (const auto& [name, value] : {std::pair{"transpose", -12}, std::pair{"delay", 20}, std::pair{"scale", 4},
                                      std::pair{"range1Target", int(TrackParaEffect::kNoteLimit)},
                                      std::pair{"range1Max", 72}, std::pair{"range1Min", 60}})
        parameters->getParameterTag(name)->changeValue(value);
    static_cast<URationalValue*>(parameters->getParameterTag("velocityCompression"))->changeFraction(3, 4);
    auto check = [](PMidiChannel& copy, const char* form) {
        TrackParaEffect* kept = copy.getTrackParaEffect();
        ASSERT_NE(kept, nullptr) << form;
        EXPECT_STREQ(kept->getName().text(), TrackParaEffect::kName) << form;
        for (const auto& [name, value] : {std::pair{"transpose", -12}, std::pair{"delay", 20}, std::pair{"scale", 4},
                                          std::pair{"range1Target", 3}, std::pair{"range1Min", 60},
                                          std::pair{"range1Max", 72}})
            EXPECT_EQ(kept->getParameterTag(name)->getValue(), value) << form << " " << name;
        auto* fraction = static_cast<URationalValue*>(kept->getParameterTag("velocityCompression"));
        EXPECT_EQ(fraction->getNumerator(), 3) << form;
        EXPECT_EQ(fraction->getDenominator(), 4) << form;
        EXPECT_EQ(kept->getRealTimeTranspose(), -12) << form;
        EXPECT_EQ(copy.getTrackParamsActiveValue().getValue(), 1) << form;
    };
    auto* read = new PMidiChannel;
    ASSERT_TRUE(readChannel(*read, writeChannel(*channel, 1), 1));
    check(*read, "binary");
    read->release();
}

TEST_F(MidiChannelTest, AttributesKeepEverySendsChannel)
{
    ASSERT_TRUE(channel->setEffect(true, 2, "Transposer"));
    channel->getSendPreValue(1).changeValue(1);
    channel->getSendOnValue(1).changeValue(1);
    channel->getInsertsBypassValue().changeValue(1);
    channel->getVolumeValue().changeValue(64);
    const int32_t sendChannels[4] = {1, 2, -1, 15};
    for (int32_t i = 0; i < 4; ++i)
        channel->getSendChannelValue(i).setValue(sendChannels[i]);
    auto* tree = new FAttributes;
    ASSERT_TRUE(channel->saveAttributes(*tree));
    int64_t single = 0;
    ASSERT_TRUE(tree->getInt64("Midi Send Channel", single));
    EXPECT_EQ(single, 15); // the single key keeps the fourth send's only
    auto* copy = new PMidiChannel;
    ASSERT_TRUE(copy->loadAttributes(*tree));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(copy->getSendChannel(i), sendChannels[i]) << i;
    EXPECT_EQ(copy->getInsert(2)->getClassName(), std::string("Transposer"));
    EXPECT_TRUE(copy->isSendOn(1));
    EXPECT_TRUE(copy->isSendPre(1));
    EXPECT_TRUE(copy->areInsertsBypassed());
    EXPECT_EQ(copy->getVolumeValue().getValue(), 64);
    copy->release();
    // A tree with the single key only (written elsewhere) gives every send that channel.
    tree->removeAll();
    tree->setInt("Midi Send Channel", 7);
    copy = new PMidiChannel;
    ASSERT_TRUE(copy->loadAttributes(*tree));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(copy->getSendChannel(i), 7) << i;
    copy->release();
    tree->release();
}

TEST_F(MidiChannelTest, AttributeTreeThroughAnArchiveLoadsIntoANewChannel)
{
    ASSERT_TRUE(channel->setEffect(false, 3, "Transposer"));
    channel->getSendChannelValue(3).setValue(11);
    channel->getPanValue().changeValue(-30);
    auto* tree = new FAttributes;
    ASSERT_TRUE(channel->saveAttributes(*tree));
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(archive.writeSharedObject(tree));
    }
    tree->release();
    stream->rewind();
    // A tree is stored under the class name "Attributes".
    static FClassAllowList allowed{"Attributes",      "FIntList",   "FObjectList",  "FSubList",    "PMidiEffectBase",
                                   "TrackParaEffect", "Transposer", "PEventReader", "PDuplicator", "PExtendedDuplicator"};
    CmObject* read = nullptr;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        read = archive.readSharedObject("FAttributes");
    }
    stream->release();
    auto* stored = dynamic_cast<FAttributes*>(read);
    ASSERT_NE(stored, nullptr);
    auto* copy = new PMidiChannel;
    ASSERT_TRUE(copy->loadAttributes(*stored));
    EXPECT_EQ(copy->getSend(3)->getClassName(), std::string("Transposer"));
    EXPECT_EQ(copy->getSend(3)->getHost(), static_cast<PMidiEffectHost*>(copy));
    EXPECT_EQ(copy->getSendChannel(3), 11);
    EXPECT_EQ(copy->getPanValue().getValue(), -30);
    copy->release();
    read->release();
    FArchive::releaseKeptObjects();
}

// ---- The Midi Mixer: copy and paste of a channel, sorting on the idle pass

TEST_F(MidiChannelTest, AProgramsEndLeavesTheMidiMixerAsTheNextProgramFindsIt)
{
    PMidiMixerDevice& mixer = PMidiMixerDevice::instance();
    ASSERT_TRUE(mixer.addMidiChannel(channel));
    // A channel is listed in the device's one folder of channels, which stays while one is in it.
    EXPECT_EQ(mixer.getChildCount(), 1);
    EXPECT_FALSE(mixer.dropEmptyChannelNode());
    EXPECT_EQ(mixer.getChannelCount(), 1);
    PMidiMixerDevice::shutdown();
    EXPECT_EQ(mixer.getChannelCount(), 0);
    EXPECT_EQ(mixer.getChildCount(), 0) << "no empty channel folder for the next program's browser";
    EXPECT_FALSE(mixer.dropEmptyChannelNode());
    // The next program's first channel makes the folder again.
    ASSERT_TRUE(mixer.addMidiChannel(channel));
    EXPECT_EQ(mixer.getChannel(0), channel);
    EXPECT_EQ(mixer.getChildCount(), 1);
}

TEST_F(MidiChannelTest, TheMidiMixerPastesTheCopiedChannelsSettingsIntoTheSelectedOneWhichKeepsItsName)
{
    PMidiMixerDevice& mixer = PMidiMixerDevice::instance();
    ASSERT_TRUE(channel->setEffect(true, 4, "Transposer"));
    ASSERT_TRUE(channel->setEffect(false, 2, "Transposer"));
    channel->getSendPreValue(2).changeValue(1);
    channel->getSendsBypassValue().changeValue(1);
    channel->getVolumeValue().changeValue(100);
    channel->getPanValue().changeValue(-10);
    const int32_t sendChannels[4] = {3, -1, 15, 0};
    for (int32_t i = 0; i < 4; ++i)
        channel->getSendChannelValue(i).setValue(sendChannels[i]);
    auto* other = new MMidiTrack(nullptr, PortReference());
    other->setMidiChannel(2);
    PMidiChannel* target = other->getChannel();
    target->getNameValue().setText("Target");
    Ear heard;
    heard.connect(target->getOutputPort());
    ASSERT_TRUE(mixer.addMidiChannel(channel));
    ASSERT_TRUE(mixer.addMidiChannel(target));
    UValue* copy = mixer.queryParameterKind5(PMixerDevice::kCopyTag);
    UValue* paste = mixer.queryParameterKind5(PMixerDevice::kPasteTag);

    // Nothing kept yet: paste changes nothing.
    mixer.selectChannel(target);
    paste->changeValue(1);
    EXPECT_EQ(paste->getValue(), 0);
    EXPECT_TRUE(target->getInsert(4)->isPlaceholder());

    mixer.selectChannel(channel);
    copy->changeValue(1);
    EXPECT_TRUE(mixer.hasCopy());
    EXPECT_EQ(paste->getValue(), 1) << "paste enabled";
    copy->changeValue(0);
    EXPECT_TRUE(mixer.hasCopy()) << "switched off with a channel selected, the copy stays";

    mixer.selectChannel(target);
    paste->changeValue(1);
    EXPECT_STREQ(target->getName().text(), "Target");
    EXPECT_EQ(target->getInsert(4)->getClassName(), std::string("Transposer"));
    EXPECT_TRUE(target->isInsertSlotOn(4));
    EXPECT_EQ(target->getSend(2)->getClassName(), std::string("Transposer"));
    EXPECT_TRUE(target->isSendPre(2));
    EXPECT_TRUE(target->areSendsBypassed());
    EXPECT_FALSE(target->areInsertsBypassed());
    EXPECT_EQ(target->getVolumeValue().getValue(), 100);
    EXPECT_EQ(target->getPanValue().getValue(), -10);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(target->getSendChannelValue(i).getValue(), sendChannels[i]) << i;
    EXPECT_EQ(target->getParameterInt(PMixerDevice::kSelectedTag), 1);
    EXPECT_EQ(paste->getValue(), 1);
    // The source keeps its own effects, and the pasted chain plays: the insert transposes.
    EXPECT_NE(channel->getInsert(4), target->getInsert(4));
    auto* note = new PMidiEvent(0x92, 60, 100);
    note->setTime(1.0);
    other->getTrackOutputPort()->sendEvent(note);
    note->release();
    EXPECT_EQ(keys(heard), std::vector<uint8_t>{72});

    // Copy with nothing selected forgets the copy and disables paste.
    channel->getSelectionValue().setValue(0);
    target->getSelectionValue().setValue(0);
    copy->changeValue(1);
    EXPECT_FALSE(mixer.hasCopy());
    EXPECT_EQ(paste->getValue(), 0);

    heard.disconnectAll();
    mixer.removeMidiChannel(target);
    mixer.removeMidiChannel(channel);
    ASSERT_TRUE(target->setEffect(true, 4, PMidiEffectBase::kNoEffect));
    ASSERT_TRUE(target->setEffect(false, 2, PMidiEffectBase::kNoEffect));
    ASSERT_TRUE(channel->setEffect(true, 4, PMidiEffectBase::kNoEffect));
    ASSERT_TRUE(channel->setEffect(false, 2, PMidiEffectBase::kNoEffect));
    other->flushQueue();
    other->release();
}

class IdleReceivers : public MIdleHook {
public:
    void addIdleReceiver(CmObject* receiver) override { receivers.push_back(receiver); }
    void removeIdleReceiver(CmObject* receiver) override { std::erase(receivers, receiver); }
    std::vector<CmObject*> receivers;
};

TEST_F(MidiChannelTest, TheMidiMixerSortsAListMarkedUnsortedOnTheIdlePassItGetsWhileActive)
{
    PMidiMixerDevice& mixer = PMidiMixerDevice::instance();
    // Idle passes while its ports are active.
    IdleReceivers idle;
    MModelServices::instance().idle = &idle;
    mixer.activatePorts();
    mixer.activatePorts();
    EXPECT_EQ(idle.receivers, (std::vector<CmObject*>{&mixer})) << "once";
    mixer.deactivatePorts(false);
    EXPECT_TRUE(idle.receivers.empty());
    MModelServices::instance().idle = nullptr;

    auto* second = new MMidiTrack(nullptr, PortReference());
    auto* third = new MMidiTrack(nullptr, PortReference());
    PMidiChannel* channels[3] = {channel, second->getChannel(), third->getChannel()};
    // Keys 7, 8 and 9; then out of order as a changed key leaves it: the highest first.
    for (uint32_t i = 0; i < 3; ++i)
        channels[i]->setChannelId(7 + i);
    ASSERT_TRUE(mixer.addMidiChannel(channels[0]));
    ASSERT_TRUE(mixer.addMidiChannel(channels[1]));
    channels[2]->retain();
    ASSERT_TRUE(mixer.insertChannel(channels[2], 0));
    mixer.setChannelsUnsorted();
    EXPECT_EQ(mixer.getChannel(0), channels[2]);
    FMessage pass(PMidiChannel::kIdleMessage);
    EXPECT_TRUE(mixer.handleMessage(&pass));
    EXPECT_FALSE(mixer.areChannelsUnsorted());
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(mixer.getChannel(i), channels[i]) << i;
    // Sorted already: another pass moves nothing.
    EXPECT_TRUE(mixer.handleMessage(&pass));
    EXPECT_EQ(mixer.getChannel(0), channels[0]);
    // A new selection value is applied again from the idle loop.
    mixer.queryParameterKind5(PMixerDevice::kSelectedTag)->changeValue(2);
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(&mixer));
    FMessenger::getMessenger()->dispatch();
    EXPECT_EQ(mixer.getSelectedChannel(0), channels[2]);
    EXPECT_EQ(mixer.getSelectedChannel(1), nullptr);
    for (PMidiChannel* listed : channels)
        mixer.removeMidiChannel(listed);
    second->release();
    third->release();
}


}} // namespace
} // namespace lumetra::test
