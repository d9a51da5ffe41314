// Remote controls: MIDI positions and bound values, touch brackets, presses and command
// buttons; MIDI remotes: stored assignments, suspension, the input queue and what they send.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/midi/PRemote.h"
#include "devices/midi/PRemoteControl.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "foundation/text/CmString.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"
#include "persistence/files/tests/TempFolder.h"
#include "ui/controls/UValue.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Counts the edit brackets it is given.
class CountingValue : public UIntValue {
public:
    CountingValue(int32_t min, int32_t max, int32_t value) : UIntValue(min, max) { setValue(value); }
    void beginEdit() override
    {
        // Counts first and then forwards, so the value still behaves as a normal UIntValue.
        ++begun;
        UIntValue::beginEdit();
    }
    void endEdit() override
    {
        ++ended;
        UIntValue::endEdit();
    }
    int32_t begun = 0;
    int32_t ended = 0;
};

TEST(RemoteControl, MidiPositionAndValueConvertInSinglePrecisionAndClamp)
{
    auto* value = new UIntValue(0, 1000);
    value->setValue(500);
    PRemoteFader fader("Fader");
    fader.bindValue(value);
    EXPECT_EQ(fader.getMidiValue(), 63); // 127 x 500 / 1000 = 63.5
    struct Case {
        int32_t midi, stored, value;
    };
    // Results are cut off, not rounded: 64 x 1000 / 127 is 503.9 and gives 503, and 126 gives 992.
    // Positions outside 0 to 127 are clamped before they are stored, so 128 reads back as 127 and
    // -5 as 0.
    for (const Case& c : {Case{127, 127, 1000}, Case{128, 127, 1000}, Case{126, 126, 992}, Case{64, 64, 503},
                          Case{200, 127, 1000}, Case{0, 0, 0}, Case{-1, 0, 0}, Case{-5, 0, 0}}) {
        fader.setMidiValue(c.midi);
        EXPECT_EQ(fader.getMidiValue(), c.stored) << c.midi;
        EXPECT_EQ(value->getValue(), c.value) << c.midi;
    }
    // Binding none keeps the position; a value without a range gives 0.
    fader.setMidiValue(64);
    fader.bindValue(nullptr);
    EXPECT_EQ(fader.getMidiValue(), 64);
    // With minimum and maximum equal there is no span to divide by, so the position has to be 0
    // and not a quotient.
    auto* flat = new UIntValue(5, 5);
    flat->setValue(5);
    fader.bindValue(flat);
    EXPECT_EQ(fader.getMidiValue(), 0);
    // The fader outlives the value, so it is unbound before the value is released.
    fader.bindValue(nullptr);
    flat->release();
    value->release();
    // A button has just two positions, 0 and 1, unlike the fader's 0 to 127.
    EXPECT_EQ(PRemoteButton().getMidiMaximum(), 1);
    EXPECT_EQ(PRemoteCommandButton().getMidiMaximum(), 1);
}

TEST(RemoteControl, TouchesOpenOneBracketAndPressesToggle)
{
    auto* value = new CountingValue(0, 1, 0);
    PRemoteButton button("Mute");
    button.bindValue(value);
    button.setTouched(true);
    // The repeated touch must not open a second bracket, or one release would leave an edit open.
    // The doubled release below checks the same for the end.
    button.setTouched(true);
    EXPECT_EQ(value->begun, 1);
    EXPECT_TRUE(button.isTouched());
    EXPECT_EQ(button.getFlags() & PRemoteControl::kTouched, PRemoteControl::kTouched);
    button.setTouched(false);
    button.setTouched(false);
    EXPECT_EQ(value->ended, 1);
    EXPECT_FALSE(button.isTouched());
    button.press(true);
    EXPECT_EQ(value->getValue(), 1);
    button.press(false); // a plain control toggles on either edge
    EXPECT_EQ(value->getValue(), 0);
    // A released touch ends the bracket the hardware left open.
    button.setTouched(true);
    button.releaseTouch();
    // Second end in total: one from the touch released earlier and one from releaseTouch.
    EXPECT_EQ(value->ended, 2);
    button.bindValue(nullptr);
    value->release();
}

TEST(RemoteControl, AControlWhoseValueGoesKeepsAPrivateOne)
{
    PRemoteFader fader("Fader");
    UValue* dying = nullptr;
    {
        // A value its owner holds as a member dies with the owner, bound or not.
        UIntValue member(0, 127);
        member.setValue(64);
        fader.bindValue(&member);
        // The address is kept for comparison alone; after the block it is not dereferenced.
        dying = &member;
    }
    ASSERT_NE(fader.getValue(), nullptr);
    EXPECT_NE(fader.getValue(), dying);
    // The replacement runs from 0 to 100, not over the 0 to 127 of the value that died, so
    // position 127 now maps to 100.
    EXPECT_EQ(fader.getValue()->getMin(), 0);
    EXPECT_EQ(fader.getValue()->getMax(), 100);
    fader.setMidiValue(127);
    EXPECT_EQ(fader.getValue()->getValue(), 100);
}

class CountingCommand : public GCommand {
public:
    CountingCommand() : GCommand("Transport", "Loop", "Loop") {}
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

TEST(RemoteControl, ACommandButtonRunsItsCommandOnPressOnly)
{
    // The manager is shared by the whole process; clearing it before and after keeps commands of
    // other tests out of this one and this command out of theirs.
    GCommandManager::reset();
    auto* command = new CountingCommand;
    GCommandManager::instance().addCommand(command);
    PRemoteCommandButton button("F1", "Transport", "Loop");
    button.press(false);
    // The release edge runs nothing, unlike a plain control, which toggles on both edges.
    EXPECT_EQ(command->runs, 0);
    button.press(true);
    EXPECT_EQ(command->runs, 1);
    // A command nobody registered runs as a temporary one, which nothing handles.
    button.setCommand("Nowhere", "Nothing");
    button.press(true);
    // Still 1: after setCommand the button no longer reaches the old command.
    EXPECT_EQ(command->runs, 1);
    GCommandManager::reset();
}

// A MIDI remote that writes down what its idle passes hand it.
class Surface : public PMidiRemote {
public:
    explicit Surface(const char* name) : PMidiRemote(name)
    {
        for (const char* key : {"F1", "F2"}) {
            // The digit in the key picks the command: F1 gets Start and F2 gets Stop. These are
            // the assignments a remote has before any stored ones are read.
            auto* button = new PRemoteCommandButton(key, "Transport", key[1] == '1' ? "Start" : "Stop");
            addCommandButton(button);
            button->release();
        }
    }
    void processMidiEvent(PMidiEvent* event) override { processed.push_back(event->getData1()); }
    std::vector<int32_t> processed;
};

class Receiver : public PMidiInputHandler {
public:
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        // A sysex is recorded with all its bytes, F0 and F7 included; other events become three
        // numbers, status first.
        if (auto* sysex = dynamic_cast<PSysexEvent*>(event)) {
            std::vector<int32_t> bytes;
            for (int32_t i = 0; i < sysex->getDataLength(); ++i)
                bytes.push_back(sysex->getByte(i));
            heard.push_back(bytes);
        } else {
            heard.push_back({event->getRawStatus(), event->getData1(), event->getData2()});
        }
    }
    std::vector<std::vector<int32_t>> heard;
};

class MidiRemoteTest : public StudioTest {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // The configuration directory is redirected into the temporary folder first, so settings
        // saved by a test land there. The reset then clears what an earlier test left in the pool
        // before the studio is set up.
        FDefaultPool::resetForTesting();
        StudioTest::SetUp();
    }
    void TearDown() override
    {
        // The studio is taken down while the pool and the redirected directory are still in place.
        StudioTest::TearDown();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    static void idle(PMidiRemote& remote)
    {
        FMessage pass(PMidiRemote::kIdleMessage);
        EXPECT_TRUE(remote.handleMessage(&pass));
    }
    static void arrive(PMidiRemote& remote, uint8_t data1)
    {
        auto* event = new PMidiEvent(0xB0, data1, 1);
        // The call stands for delivery from a MIDI thread: it leaves the event to the remote's
        // queue, and the reference held here is given up right after.
        remote.getInputPort()->receiveEvent(event);
        event->release();
    }
    testing::TempFolder dir;
};

TEST_F(MidiRemoteTest, PortsAreNamedAfterTheRemoteAndStayUnregistered)
{
    auto* remote = new Surface("Desk");
    EXPECT_STREQ(remote->getInputPort()->getName().text(), "Desk Input");
    EXPECT_STREQ(remote->getOutputPort()->getName().text(), "Desk Output");
    EXPECT_EQ(remote->getInputPort()->getFlags() & PPort::kRegistered, 0);
    remote->release();
}

TEST_F(MidiRemoteTest, AssignmentsAreStoredOnFirstActivationAndReadBackAfter)
{
    EXPECT_FALSE(FDefaultPool::load("Defaults", "Lumetra", 1)); // no settings file yet
    // Applying succeeds although the load found no file, so a first start can go on with an empty
    // pool.
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    auto* remote = new Surface("Desk");
    // Activation writes the assignments that the constructor made into the pool, under the
    // remote's name and the button's key.
    ASSERT_TRUE(remote->activatePorts());
    for (const char* key : {"F1", "F2"})
        ASSERT_NE(dynamic_cast<PCommandDesc*>(studio->getDefaultObject("Desk", key)), nullptr) << key;
    EXPECT_STREQ(static_cast<PCommandDesc*>(studio->getDefaultObject("Desk", "F1"))->command.text(), "Start");
    // The user reassigns F1; the settings file carries it to the next start.
    studio->setDefaultObject("Desk", "F1", new PCommandDesc("Edit", "Undo"));
    remote->deactivatePorts(false);
    remote->release();
    ASSERT_TRUE(FDefaultPool::save());
    // Emptying the pool stands for a restart: what the second remote finds can come from the saved
    // file alone.
    FDefaultPool::resetForTesting();
    FDefaultPool::allowObjectClass("PCommandDesc"); // as the registration allows it (the reset forgot it)
    ASSERT_TRUE(FDefaultPool::load("Defaults", "Lumetra", 1));
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    auto* restarted = new Surface("Desk");
    ASSERT_TRUE(restarted->activatePorts());
    // The constructor assigned Transport and Start to this button, so reading Edit and Undo shows
    // that the stored assignment replaced it. F2 was not reassigned and keeps Stop.
    EXPECT_STREQ(restarted->getCommandButton(0)->getCategory(), "Edit");
    EXPECT_STREQ(restarted->getCommandButton(0)->getCommand(), "Undo");
    EXPECT_STREQ(restarted->getCommandButton(1)->getCategory(), "Transport");
    EXPECT_STREQ(restarted->getCommandButton(1)->getCommand(), "Stop");
    restarted->release();
}

class Idle : public MIdleHook {
public:
    void addIdleReceiver(CmObject* receiver) override { receivers.push_back(receiver); }
    // Erases each matching entry, so an empty list afterwards means that no registration is left.
    void removeIdleReceiver(CmObject* receiver) override { std::erase(receivers, receiver); }
    std::vector<CmObject*> receivers;
};

TEST_F(MidiRemoteTest, ActivationWiresThePortsFromTheSettingsAndFollowsIdleAndTransport)
{
    Idle hook;
    // The global service points at a local object here, so it is set back to null at the end of
    // the test before the hook goes out of scope.
    MModelServices::instance().idle = &hook;
    auto* surface = new TestDevice("Surface");
    // Names cross over: what the surface sends goes out through its output and enters the remote's
    // input, and the reverse for the other pair.
    auto* fromSurface = new PMidiOutput(surface, "Out");
    auto* toSurface = new PMidiInput(surface, "In");
    surface->addOutput(fromSurface, true);
    surface->addInput(toSurface, true);
    studio->addDevice(surface, 0);
    // The settings are stored under the name "Desk", which is also the name of the remote created
    // below; activation finds them through it.
    for (auto [key, text] : {std::pair<const char*, const char*>{"InputDevice", "Surface"}, {"InputPort", "Out"},
                             {"OutputDevice", "Surface"}, {"OutputPort", "In"}})
        studio->setDefaultObject("Desk", key, new CmString(text));
    auto* remote = new Surface("Desk");
    PMidiOutput stray(nullptr, "Stray");
    ASSERT_TRUE(stray.connect(remote->getInputPort()));
    // The count is taken beforehand because other clients may already be registered; the checks
    // compare against it and not against a fixed number.
    const int32_t clients = gTransport().getClientCount();
    ASSERT_TRUE(remote->activatePorts());
    EXPECT_TRUE(remote->getInputPort()->isConnectedTo(fromSurface));
    EXPECT_FALSE(remote->getInputPort()->isConnectedTo(&stray)); // disconnected from all first
    EXPECT_TRUE(remote->getOutputPort()->isConnectedTo(toSurface));
    EXPECT_EQ(hook.receivers, (std::vector<CmObject*>{remote}));
    EXPECT_EQ(gTransport().getClientCount(), clients + 1);
    // Input from the surface waits for the idle pass.
    auto* knob = new PMidiEvent(0xB0, 21, 64);
    fromSurface->sendEvent(knob);
    knob->release();
    // The event has been sent, but it sits in the remote's queue until a pass takes it out.
    EXPECT_TRUE(remote->processed.empty());
    idle(*remote);
    EXPECT_EQ(remote->processed, (std::vector<int32_t>{21}));
    // Deactivation always lets go of idle, transport and both ports.
    remote->deactivatePorts(false);
    EXPECT_TRUE(hook.receivers.empty());
    EXPECT_EQ(gTransport().getClientCount(), clients);
    EXPECT_EQ(remote->getInputPort()->isConnected(), 0);
    EXPECT_EQ(remote->getOutputPort()->isConnected(), 0);
    // A stored device that is gone leaves the ports as they are.
    studio->setDefaultObject("Desk", "InputDevice", new CmString("Gone"));
    ASSERT_TRUE(stray.connect(remote->getInputPort()));
    ASSERT_TRUE(remote->activatePorts());
    // Since the named device cannot be found, activation does not reach the step that disconnects
    // the input from everything, and the earlier connection survives.
    EXPECT_TRUE(remote->getInputPort()->isConnectedTo(&stray));
    remote->deactivatePorts(false);
    remote->release();
    MModelServices::instance().idle = nullptr;
}

TEST_F(MidiRemoteTest, OnlyADocumentSwitchCyclesThePorts)
{
    auto* remote = new Surface("Desk");
    ASSERT_TRUE(remote->activatePorts());
    // The argument separates the two cases: true leaves the ports up, while false takes them down
    // until the matching resume.
    remote->suspend(true); // the application goes to the background
    EXPECT_TRUE(remote->isActive());
    remote->resume(true);
    remote->suspend(false); // another project document
    EXPECT_FALSE(remote->isActive());
    remote->resume(false);
    EXPECT_TRUE(remote->isActive());
    // A remote that was not active stays down across a switch.
    remote->deactivatePorts(false);
    // The remote is already down, so suspend has nothing to remember and resume must not bring it
    // up.
    remote->suspend(false);
    remote->resume(false);
    EXPECT_FALSE(remote->isActive());
    remote->release();
}

TEST_F(MidiRemoteTest, QueuedInputIsProcessedInOrderOnTheNextIdlePassAndBounded)
{
    auto* remote = new Surface("Desk");
    // The numbers are out of order on purpose: a queue that sorted its content would return 1, 2,
    // 3.
    for (uint8_t data1 : {uint8_t(3), uint8_t(1), uint8_t(2)})
        arrive(*remote, data1);
    EXPECT_TRUE(remote->processed.empty()); // nothing on the delivering thread
    idle(*remote);
    EXPECT_EQ(remote->processed, (std::vector<int32_t>{3, 1, 2}));
    remote->processed.clear();
    // The main thread held: the first kMaxQueued wait in the ring and the newest in one slot
    // after them, so only those between are dropped and counted (the delivering thread never
    // takes one out from under the main thread), and a fader's last position always arrives.
    struct Case {
        int32_t arriving;
        int64_t dropped;
    };
    constexpr int32_t kRing = PMidiRemote::kMaxQueued;
    int64_t droppedBefore = 0;
    // The lengths straddle both limits. With kRing + 2 arrivals, events 0 to kRing - 1 fill the
    // ring, event kRing takes the slot and is replaced by event kRing + 1, so exactly one is
    // dropped.
    for (const Case& c : {Case{kRing - 1, 0}, Case{kRing, 0}, Case{kRing + 1, 0}, Case{kRing + 2, 1},
                          Case{5000, 5000 - kRing - 1}}) {
        for (int32_t i = 0; i < c.arriving; ++i)
            arrive(*remote, uint8_t(i & 0x7F));
        idle(*remote);
        // At most the ring plus the one slot can survive, however many arrive.
        const int32_t kept = std::min(c.arriving, kRing + 1);
        ASSERT_EQ(int32_t(remote->processed.size()), kept) << c.arriving;
        EXPECT_EQ(remote->processed.front(), 0) << c.arriving;
        EXPECT_EQ(remote->processed[std::min(c.arriving, kRing) - 1], (std::min(c.arriving, kRing) - 1) & 0x7F)
            << c.arriving; // the ring kept the oldest
        // The newest event is last in processing order. Of 5000 arrivals it has index 4999, whose
        // low seven bits are 7.
        EXPECT_EQ(remote->processed.back(), (c.arriving - 1) & 0x7F) << c.arriving;
        // The drop counter runs on over the life of the remote, so each case looks at the
        // difference from the case before.
        EXPECT_EQ(remote->getDroppedEvents() - droppedBefore, c.dropped) << c.arriving;
        droppedBefore = remote->getDroppedEvents();
        remote->processed.clear();
        // The slot is free again: the next message goes through the ring.
        arrive(*remote, 9);
        idle(*remote);
        EXPECT_EQ(remote->processed, (std::vector<int32_t>{9})) << c.arriving;
        remote->processed.clear();
    }
    remote->release();
}

// Keeps the lengths of the system-exclusive messages it is handed, in order.
class SysexSurface : public PMidiRemote {
public:
    SysexSurface() : PMidiRemote("Desk") {}
    void processMidiEvent(PMidiEvent* event) override
    {
        auto* sysex = dynamic_cast<PSysexEvent*>(event);
        // Short messages are noted as the negated first data byte, so they cannot be confused with
        // lengths: 5 becomes -5.
        seen.push_back(sysex ? sysex->getDataLength() : -event->getData1());
        // The byte before the closing F7 carries a mark set by the sender; reading it shows that
        // the end of a long message arrived and not just its length.
        if (sysex && sysex->getDataLength() > 1)
            last = sysex->getByte(sysex->getDataLength() - 2);
    }
    std::vector<int32_t> seen;
    int32_t last = 0;
};

TEST_F(MidiRemoteTest, SystemExclusiveIsQueuedInOrderUpToItsLengthAndItsRing)
{
    auto* remote = new SysexSurface;
    auto sysexOf = [&](int32_t length) {
        std::vector<uint8_t> bytes(size_t(length), 0x11);
        bytes.front() = 0xF0;
        // The mark is the low seven bits of the length, which keeps it a valid data byte.
        bytes[size_t(length) - 2] = uint8_t(length & 0x7F);
        bytes.back() = 0xF7;
        auto* event = new PSysexEvent(bytes.data(), length);
        remote->getInputPort()->receiveEvent(event);
        event->release();
    };
    constexpr int32_t kLongest = PMidiRemote::kMaxSysexLength;
    arrive(*remote, 5);
    sysexOf(kLongest - 1);
    sysexOf(kLongest);
    sysexOf(kLongest + 1); // too long: dropped, counted
    arrive(*remote, 6);
    idle(*remote);
    // Short messages and sysex have separate limits, yet they come out in the order in which they
    // arrived. The longest allowed length is still accepted.
    EXPECT_EQ(remote->seen, (std::vector<int32_t>{-5, kLongest - 1, kLongest, -6}));
    // The mark is from the message of exactly kLongest bytes: the longer one was dropped, and
    // short messages do not touch last.
    EXPECT_EQ(remote->last, kLongest & 0x7F);
    EXPECT_EQ(remote->getDroppedEvents(), 1);
    // The sysex ring holds kMaxQueuedSysex; the next one waiting is dropped.
    remote->seen.clear();
    for (int32_t i = 0; i < PMidiRemote::kMaxQueuedSysex + 1; ++i)
        sysexOf(8);
    idle(*remote);
    EXPECT_EQ(int32_t(remote->seen.size()), PMidiRemote::kMaxQueuedSysex);
    // One drop from the message that was too long, and one from the message beyond the full ring.
    EXPECT_EQ(remote->getDroppedEvents(), 2);
    remote->release();
}

TEST_F(MidiRemoteTest, ControlChangesAndSysexLeaveTheOutputExactly)
{
    auto* remote = new Surface("Desk");
    Receiver receiver;
    auto* input = new PMidiInput(nullptr, "Capture", &receiver);
    // Connected before anything is sent, because the output reaches the receiver within the send
    // call and the results are read without waiting.
    remote->getOutputPort()->connect(input);
    remote->sendControlChange(2, 7, 100);
    // The channel keeps four bits, so 1F becomes F and the status BF. The data bytes keep eight:
    // 1A5 becomes A5 and 180 becomes 80.
    remote->sendControlChange(0x1F, 0x1A5, 0x180); // every byte masked
    remote->sendShortMessage(0x1E5, 0, 64);
    // An F7 sits in the middle on purpose. Sending ends at the first one, so four of the six bytes
    // leave.
    const uint8_t sysex[] = {0xF0, 0x7E, 0x01, 0xF7, 0x55, 0xF7};
    remote->sendSysex(sysex, int32_t(sizeof sysex));
    ASSERT_EQ(receiver.heard.size(), 4u);
    EXPECT_EQ(receiver.heard[0], (std::vector<int32_t>{0xB2, 7, 100}));
    EXPECT_EQ(receiver.heard[1], (std::vector<int32_t>{0xBF, 0xA5, 0x80}));
    EXPECT_EQ(receiver.heard[2], (std::vector<int32_t>{0xE5, 0, 64}));
    EXPECT_EQ(receiver.heard[3], (std::vector<int32_t>{0xF0, 0x7E, 0x01, 0xF7}));
    // The receiver and its input are detached before the input is released, so the remote's port
    // keeps no connection to it.
    remote->getOutputPort()->disconnectAll();
    input->release();
    remote->release();
}

}} // namespace
} // namespace lumetra::test
