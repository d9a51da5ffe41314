/*
 * Checks how effects in insert and send slots number their parameters, get bypassed, pass events
 * on, store themselves and register as components. A typical test builds an effect for one slot of
 * a host with plain switches, connects a recording input to its output, feeds events to its input
 * and compares what arrived. The recorders stand on the stack and are disconnected before the
 * effects, made with new, are released. Component tests share the static FComponentManager and
 * therefore run in a fixture that resets it around each of them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PDeviceAutomation.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "foundation/object/CmObject.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClassRegistry.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/effects/tests/TimedEffectSupport.h"
#include "model/playback/PParamEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Host = SwitchHost;

// Recording end of a connection. It is its own handler, so MIDI events it receives come back
// through handleMidiEvent, where status and note are copied out by value. No event pointer is
// kept, so a test may release its event as soon as the call returns.
class Ear : public PMidiInput, public PMidiInputHandler {
public:
    Ear() : PMidiInput(nullptr, "Ear") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        statuses.push_back(event->getRawStatus());
        notes.push_back(event->getData1());
    }
    // Parameter events are counted here because handleMidiEvent takes a PMidiEvent and could not
    // report them. The event still goes on to the base class, which is what brings MIDI events to
    // the handler.
    intptr_t receiveEvent(CmObject* event) override
    {
        if (dynamic_cast<PParamEvent*>(event))
            ++parameters;
        return PMidiInput::receiveEvent(event);
    }
    bool handleMessage(FMessage* message) override
    {
        channel = message->getInt("Channel");
        return true;
    }
    std::vector<uint8_t> statuses;
    std::vector<uint8_t> notes;
    int32_t parameters = 0;
    // The tests forward channels from 0 to 16, so -100 still standing here means that no message
    // arrived.
    int32_t channel = -100;
};

// An effect that shows it processed an event: the note goes up by one, a live one by two.
class Transposer : public PMidiEffectBase {
public:
    using PMidiEffectBase::PMidiEffectBase;
    // A parameter event that gets this far is counted and answered as used without being passed
    // on. It therefore shows either in ownParameters or in the listening ear, not in both.
    bool processEvent(PEvent* event) override
    {
        if (dynamic_cast<PParamEvent*>(event)) {
            ++ownParameters;
            return true;
        }
        return shift(event, 1);
    }
    bool processLiveEvent(PEvent* event) override { return shift(event, 2); }
    int32_t ownParameters = 0;

private:
    // Changes a clone, so the caller's event keeps its note. The clone is released right after
    // passOn, so a receiver that wants it for longer has to retain it. The cast is unchecked: only
    // a PMidiEvent may come here, which is why processEvent sorts out parameter events first.
    bool shift(PEvent* event, int step)
    {
        auto* midi = static_cast<PMidiEvent*>(event->clone());
        midi->setData1(uint8_t(midi->getData1() + step));
        const bool sent = passOn(midi);
        midi->release();
        return sent;
    }
};

// The caller owns the one reference returned and has to release it, also after sending the event.
PMidiEvent* note(uint8_t status = 0x90, uint8_t key = 60)
{
    return new PMidiEvent(status, key, 100);
}

// Every slot has 128 tags. Inserts start at 60000 and sends at 60768, which is 60000 + 6 * 128, so
// insert 2, position 3 gives 60000 + 256 + 3 = 60259 and send 1, position 0 gives 60768 + 128 =
// 60896.
TEST(MidiEffectsTest, SlotTagsEncodeAndDecodeAtTheirBounds)
{
    struct Case {
        bool send;
        int32_t index;
        int32_t position;
        int32_t tag;
    };
    const Case cases[] = {
        {false, 2, 3, 60259}, {true, 1, 0, 60896}, {false, 0, 0, 60000},
        {false, 5, 127, 60767}, {true, 0, 0, 60768}, {true, 3, 127, 61279},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PMidiEffectBase::makeTag(c.send, c.index, c.position), c.tag);
        // The results start out wrong on purpose, the flag inverted and both numbers at -1, so a
        // decode that returns true without filling them in is noticed.
        bool send = !c.send;
        int32_t index = -1;
        int32_t position = -1;
        ASSERT_TRUE(PMidiEffectBase::decodeTag(c.tag, send, index, position)) << c.tag;
        EXPECT_EQ(send, c.send) << c.tag;
        EXPECT_EQ(index, c.index) << c.tag;
        EXPECT_EQ(position, c.position) << c.tag;
    }
    bool send = false;
    int32_t index = 0;
    int32_t position = 0;
    // The lowest int32_t is written as a difference because 2147483648 does not fit an int: a
    // wider literal would leave the braced list without a single element type.
    for (int32_t tag : {59998, 59999, 61280, 61281, 10052, -2147483647 - 1, 2147483647})
        EXPECT_FALSE(PMidiEffectBase::decodeTag(tag, send, index, position)) << tag;
    // Six insert slots and four send slots of 128 tags make 1280, so the valid range runs from
    // 60000 to 61279 with both ends included.
    for (int32_t tag : {60000, 60001, 61278, 61279})
        EXPECT_TRUE(PMidiEffectBase::decodeTag(tag, send, index, position)) << tag;
}

TEST(MidiEffectsTest, ParameterIdsKeepTheirOrderAndMapToTheSlotsTags)
{
    Host host;
    auto* effect = new PMidiEffectBase("Effect", &host, 2, true, false);
    // Added out of order and with one id twice. The effect sorts them and keeps the duplicate, so
    // the positions are 0 for 3, 1 and 2 for 7, and 3 for 12.
    for (int32_t id : {12, 3, 7, 7})
        effect->addParameter(id);
    EXPECT_EQ(effect->getParameterIds(), (std::vector<int32_t>{3, 7, 7, 12}));
    EXPECT_EQ(effect->countEffectParameters(), 4);
    struct Case {
        int32_t position;
        int32_t localId;
        int32_t tag;
    };
    // Insert 2 starts at 60256. A local id of -1 means that the position counts; otherwise the id
    // is looked up and the position ignored, so {9, 3} gives 60256. The doubled id 7 resolves to
    // its first place, 60257, and the unknown id 5 comes back as it is.
    const Case tags[] = {
        {0, -1, 60256}, {3, -1, 60259}, {0, 12, 60259}, {0, 7, 60257}, {0, 5, 5}, {9, 3, 60256},
    };
    for (const Case& c : tags)
        EXPECT_EQ(effect->makeParameterTag(c.position, c.localId), c.tag) << c.position << " " << c.localId;
    EXPECT_EQ(effect->getEffectParameterTag(-1), -1);
    EXPECT_EQ(effect->getEffectParameterTag(3), 60259);
    EXPECT_EQ(effect->getEffectParameterTag(4), -1);
    // Back to the local id only for this slot's own tags.
    struct Back {
        int32_t tag;
        int32_t id;
    };
    // Tags that are not this slot's come back unchanged. 60260 would be position 4 of four
    // parameters, 60259 - 128 is the same position in insert 1, and 60259 + 768 is that position
    // in send 2. Only 60256 to 60259 are turned into ids.
    const Back backs[] = {
        {60256, 3}, {60259, 12}, {60260, 60260}, {60259 - 128, 60259 - 128}, {60259 + 768, 60259 + 768},
        {59999, 59999}, {61280, 61280}, {1025, 1025},
    };
    for (const Back& b : backs)
        EXPECT_EQ(effect->localIdForTag(b.tag), b.id) << b.tag;
    // Without parameters no position is valid any more, so even the slot's first tag, 60256, is no
    // longer translated.
    effect->clearParameters();
    EXPECT_EQ(effect->countEffectParameters(), 0);
    EXPECT_EQ(effect->localIdForTag(60256), 60256);
    effect->release();
}

TEST(MidiEffectsTest, InsertsAreBypassedBySwitchesAndActivityButSlotZeroNotByBypassInserts)
{
    // Runs through all 48 combinations of slot, bypass, own switch and activity, with a new host
    // for each, so no switch carries over from one round to the next.
    for (int32_t index = 0; index < 6; ++index)
        for (bool bypass : {false, true})
            for (bool on : {false, true})
                for (bool active : {false, true}) {
                    Host host;
                    host.bypassInserts = bypass;
                    host.inserts[size_t(index)] = on;
                    host.active = active;
                    auto* insert = new Transposer("Insert", &host, index, true, false);
                    Ear ear;
                    insert->getEffectOutput()->connect(&ear);
                    // The general bypass spares slot 0, while inactivity and the slot's own switch
                    // affect every insert. With bypass set, the switch on and the host active,
                    // index 0 still processes and sends 61, but index 1 passes on 60.
                    const bool bypassed = (bypass && index > 0) || !active || !on;
                    EXPECT_EQ(insert->isBypassed(), bypassed) << index << bypass << on << active;
                    PMidiEvent* event = note();
                    insert->getEffectInput()->receiveEvent(event);
                    event->release();
                    // Bypassed: passed on unchanged; otherwise processed (transposed).
                    EXPECT_EQ(ear.notes, (std::vector<uint8_t>{uint8_t(bypassed ? 60 : 61)}))
                        << index << bypass << on << active;
                    // The ear is still connected to the effect's output, so the connection is cut
                    // while both ends exist.
                    ear.disconnectAll();
                    insert->release();
                }
}

TEST(MidiEffectsTest, SendsAreBypassedByBypassSendsOrTheirSwitchAndThenDropEvents)
{
    for (bool bypass : {false, true})
        for (bool on : {false, true})
            for (bool active : {false, true}) {
                Host host;
                host.bypassSends = bypass;
                host.sends[2] = on;
                host.active = active;
                auto* send = new Transposer("Send", &host, 2, false, true);
                Ear ear;
                send->getEffectOutput()->connect(&ear);
                // Activity is left out on purpose: unlike an insert, a send goes on working while
                // the host is inactive. The loop over active shows that it makes no difference.
                const bool bypassed = bypass || !on;
                EXPECT_EQ(send->isBypassed(), bypassed) << bypass << on << active;
                PMidiEvent* event = note();
                send->getEffectInput()->receiveEvent(event);
                event->release();
                // A bypassed send gives out nothing at all, where a bypassed insert would pass on
                // the unchanged 60. A send feeds a copy to another destination, so being off has
                // to mean silence there.
                EXPECT_EQ(ear.notes, bypassed ? std::vector<uint8_t>{} : std::vector<uint8_t>{61})
                    << bypass << on << active;
                ear.disconnectAll();
                send->release();
            }
    // Without a host nothing is bypassed.
    auto* loose = new Transposer("Loose", nullptr, 1, true, false);
    EXPECT_FALSE(loose->isBypassed());
    loose->release();
}

TEST(MidiEffectsTest, ParameterEventsGoToTheirOwnerOrPassOnAndLiveEventsTakeTheLivePath)
{
    Host host;
    host.inserts[1] = true;
    host.bypassSends = true;
    auto* insert = new Transposer("Insert", &host, 1, true, false);
    auto* send = new Transposer("Send", &host, 0, false, true);
    Ear afterInsert;
    Ear afterSend;
    insert->getEffectOutput()->connect(&afterInsert);
    send->getEffectOutput()->connect(&afterSend);
    // The effect sits in insert 1, whose tags start at 60128, while 60256 belongs to insert 2. The
    // event is still taken as its own, so what counts is the effect the event names and not the
    // slot its tag points to.
    auto* own = new PParamEvent(insert, 60256, 0.0, 0.5F);
    own->setSource(insert);
    // Names neither a node nor a source, so no effect here may use it up. The same event is sent
    // through the insert and then the send, and each ear has to count it once.
    auto* other = new PParamEvent(nullptr, 60384, 0.0, 0.5F);
    insert->getEffectInput()->receiveEvent(own);
    insert->getEffectInput()->receiveEvent(other);
    // A bypassed send still passes parameter events for later devices.
    send->getEffectInput()->receiveEvent(other);
    EXPECT_EQ(insert->ownParameters, 1);
    EXPECT_EQ(afterInsert.parameters, 1);
    EXPECT_EQ(afterSend.parameters, 1);
    PMidiEvent* live = note();
    // The flag alone picks processLiveEvent: note 60 arrives as 62, where the ordinary path would
    // have made it 61.
    live->setFlag(PMidiEvent::kLiveInputFlag, true);
    insert->getEffectInput()->receiveEvent(live);
    live->release();
    EXPECT_EQ(afterInsert.notes, (std::vector<uint8_t>{62}));
    own->release();
    other->release();
    afterInsert.disconnectAll();
    afterSend.disconnectAll();
    insert->release();
    send->release();
}

TEST(MidiEffectsTest, NoEffectPassesEventsThroughOnlyWhileConnectedAndSendsRechannelCopies)
{
    Host host;
    host.sends[1] = true;
    host.inserts[3] = true;
    auto* insert = new PMidiEffectBase(PMidiEffectBase::kNoEffect, &host, 3, true, false);
    PMidiEvent* event = note(0x93);
    // The result tells whether the event was passed on, so without a connected input it is false
    // even for an effect that lets everything through.
    EXPECT_FALSE(insert->processEvent(event)) << "no connection";
    Ear ear;
    insert->getEffectOutput()->connect(&ear);
    EXPECT_TRUE(insert->processEvent(event));
    EXPECT_EQ(ear.statuses, (std::vector<uint8_t>{0x93}));
    ear.disconnectAll();
    insert->release();
    struct Case {
        int32_t channel;
        uint8_t status;
    };
    // A send channel of -1 keeps the event's own channel, so 0x93 stays. Channels 0 to 15 replace
    // the low four bits of the status: 4 turns 0x93 into 0x94, and 15 turns it into 0x9F.
    const Case cases[] = {{-1, 0x93}, {0, 0x90}, {4, 0x94}, {15, 0x9F}};
    for (const Case& c : cases) {
        auto* send = new PMidiEffectBase(PMidiEffectBase::kNoEffect, &host, 1, false, true);
        // Set after the send has been built, so the test holds only if the channel is taken from
        // the host when an event comes through, not once at construction.
        host.channels[1] = c.channel;
        Ear out;
        send->getEffectOutput()->connect(&out);
        send->getEffectInput()->receiveEvent(event);
        EXPECT_EQ(out.statuses, (std::vector<uint8_t>{c.status})) << c.channel;
        out.disconnectAll();
        send->release();
    }
    EXPECT_EQ(event->getRawStatus(), 0x93) << "the caller's event is never changed";
    event->release();
}

// An input that reads its copy and then writes over every field of it, keeping it or not.
class Scribbler : public PMidiInput, public PMidiInputHandler {
public:
    explicit Scribbler(bool keeps) : PMidiInput(nullptr, "Scribbler"), keeps_(keeps) { setHandler(this); }
    // Gives back the references that handleMidiEvent took, so kept copies live exactly as long as
    // the input that kept them.
    ~Scribbler() override
    {
        for (PMidiEvent* event : kept)
            event->release();
    }
    // The fields of a copy as they were on arrival, taken before anything is written over. The
    // event's address is there to be compared only, never followed, since the copy may be gone by
    // the time the test looks at it.
    struct Seen {
        const PMidiEvent* event;
        uint8_t status, data1, data2;
        double time, length, offset;
        uint16_t flags;
        int32_t noteExtra;
        CmObject* origin;
        int32_t chase, counter;
    };
    // The order matters: first everything is read into seen, then the copy is scribbled over, so a
    // copy handed on to the next input without being restored would show up there as foreign
    // values.
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        seen.push_back({event, event->getRawStatus(), event->getData1(), event->getData2(), event->getTime(),
                        event->getLength(), event->getOffset(), event->getFlags(), event->getNoteExtra(),
                        event->getOrigin(), event->getChase(), event->getCounter()});
        event->setStatus(0xB0);
        event->setChannel(7);
        event->setData1(1);
        event->setData2(2);
        event->setTime(99.0);
        event->setLength(98.0);
        event->setOffset(97.0);
        event->setFlags(0x4000);
        event->setOrigin(this);
        event->setChase(1);
        event->setCounter(42);
        // Retaining is what tells the output that this copy is still in use and must not be handed
        // to another input or written over for the next event.
        if (keeps_) {
            event->retain();
            kept.push_back(event);
        }
    }
    std::vector<Seen> seen;
    std::vector<PMidiEvent*> kept;

private:
    bool keeps_;
};

// Inputs that change their copies, let them go or keep them: each input sees the event as it
// was sent, whatever the input before it did to its own copy, and a copy kept stays as its
// keeper left it.
TEST(MidiEffectsTest, EachInputSeesTheEventAsSentWhateverTheOthersDidToTheirCopies)
{
    PDuplicator output(nullptr, "Output");
    // Letting go, keeping, letting go and letting go again: copies are handed on between
    // the inputs that let go and past the one that keeps.
    Scribbler first(false);
    Scribbler keeper(true);
    Scribbler third(false);
    Scribbler fourth(false);
    std::vector<Scribbler*> inputs = {&first, &keeper, &third, &fourth};
    // Events are expected to reach the inputs in the order of connection, so this order decides
    // which input gets a copy that another one has already changed.
    for (Scribbler* input : inputs)
        ASSERT_TRUE(output.connect(input));
    CmObject* origin = &output; // any object: an origin is not counted
    std::vector<PMidiEvent*> sent;
    // Several events are sent because copies could also be reused from one send to the next.
    // Status, note, time and note extra depend on k, so values left over from an earlier event are
    // told apart from the right ones.
    for (int32_t k = 0; k < 3; ++k) {
        PMidiEvent* event = note(uint8_t(0x90 | k), uint8_t(60 + k));
        event->setTime(1.0 + k);
        event->setLength(0.5);
        event->setOffset(0.25);
        event->setFlags(PEvent::kFollowedFlag);
        event->setNoteExtra(5 + k);
        event->setOrigin(origin);
        // The reference is held until the end. The originals are needed for comparison, and as
        // long as they live no copy can have the same address by chance.
        sent.push_back(event);
        output.sendEvent(event);
    }
    for (size_t k = 0; k < sent.size(); ++k) {
        const PMidiEvent& event = *sent[k];
        EXPECT_EQ(event.getRawStatus(), uint8_t(0x90 | k)) << "the sender's event stays as it was";
        for (Scribbler* input : inputs) {
            SCOPED_TRACE(::testing::Message() << "event " << k << ", input " << (input - &first));
            ASSERT_EQ(input->seen.size(), sent.size());
            const Scribbler::Seen& seen = input->seen[k];
            // An input that got the original itself would have scribbled over the sender's event,
            // which the others still have to see unchanged.
            EXPECT_NE(seen.event, &event) << "a copy of its own";
            EXPECT_EQ(seen.status, event.getRawStatus());
            EXPECT_EQ(seen.data1, event.getData1());
            EXPECT_EQ(seen.data2, event.getData2());
            EXPECT_DOUBLE_EQ(seen.time, event.getTime());
            EXPECT_DOUBLE_EQ(seen.length, event.getLength());
            EXPECT_DOUBLE_EQ(seen.offset, event.getOffset());
            EXPECT_EQ(seen.flags, event.getFlags());
            // Compared with the number that was set rather than read back from the original, so
            // the note extra has to have survived in the copy.
            EXPECT_EQ(seen.noteExtra, int32_t(5 + k));
            EXPECT_EQ(seen.origin, origin);
            EXPECT_EQ(seen.chase, 0);
            EXPECT_EQ(seen.counter, 0);
            // The keeper's copy is still retained, so its address cannot have been given to a new
            // event. An equal address would mean that the kept copy itself was handed on.
            if (input == &third || input == &fourth) {
                EXPECT_NE(seen.event, keeper.seen[k].event) << "never the copy an input before kept";
            }
        }
    }
    ASSERT_EQ(keeper.kept.size(), sent.size());
    for (const PMidiEvent* copy : keeper.kept) {
        // Status 0xB0 with channel 7 gives 0xB7, the state in which the keeper left its copy. The
        // next events and the later inputs must not have touched it.
        EXPECT_EQ(copy->getRawStatus(), 0xB7) << "a kept copy is not written over";
        EXPECT_EQ(copy->getData1(), 1);
        EXPECT_DOUBLE_EQ(copy->getTime(), 99.0);
        EXPECT_EQ(copy->getCounter(), 42);
    }
    for (PMidiEvent* event : sent)
        event->release();
    output.disconnectAll();
}

TEST(MidiEffectsTest, ResetMidiThroughASendCarriesItsChannelAndGetsItsOwnBack)
{
    struct Case {
        int32_t sendChannel;
        bool hasChannel;
        int32_t original;
        int32_t seen;
    };
    // The message carries the send's channel plus one: 4 becomes 5 and 15 becomes 16, while -1, no
    // channel of its own, becomes 0. The channel that was in the message before does not influence
    // this.
    const Case cases[] = {{4, true, 3, 5}, {-1, true, 3, 0}, {15, false, 0, 16}, {0, false, 0, 1}};
    for (const Case& c : cases) {
        Host host;
        host.channels[2] = c.sendChannel;
        auto* send = new PMidiEffectBase("Send", &host, 2, false, true);
        Ear ear;
        send->getEffectOutput()->connect(&ear);
        FMessage reset("Reset MIDI");
        if (c.hasChannel)
            reset.setInt("Channel", c.original);
        // The send answers false although the ear answered true, so a caller does not take the
        // message as used up and can go on to other receivers.
        EXPECT_FALSE(send->handleMessage(&reset));
        EXPECT_EQ(ear.channel, c.seen) << c.sendChannel;
        int64_t after = -1;
        // The channel is put into the caller's message only for the forwarding. Afterwards the old
        // value is back, and a message that had no channel has no such attribute again, rather
        // than one holding 0 or the send's number.
        EXPECT_EQ(reset.getAttributes().getInt64(FMessage::hashName("Channel"), after), c.hasChannel);
        if (c.hasChannel) {
            EXPECT_EQ(after, c.original);
        }
        ear.disconnectAll();
        send->release();
    }
    // An insert forwards the message as it is; nothing is forwarded without a connection.
    Host host;
    auto* insert = new PMidiEffectBase("Insert", &host, 2, true, false);
    FMessage reset("Reset MIDI");
    reset.setInt("Channel", 3);
    Ear ear;
    insert->handleMessage(&reset);
    // Not connected yet, so the ear still holds its starting value.
    EXPECT_EQ(ear.channel, -100);
    insert->getEffectOutput()->connect(&ear);
    insert->handleMessage(&reset);
    EXPECT_EQ(ear.channel, 3);
    ear.disconnectAll();
    insert->release();
}

TEST(MidiEffectsTest, SlotNamesNameTheKindAndTheNumberUsersSee)
{
    struct Case {
        bool insert;
        int32_t index;
        const char* text;
    };
    // Inserts are shown by their index counting from 0, sends counting from 1: index 3 reads "Ins
    // 3" for an insert but "Snd 4" for a send.
    const Case cases[] = {{true, 0, "Vol Ins 0"}, {true, 2, "Vol Ins 2"}, {true, 5, "Vol Ins 5"},
                          {false, 0, "Vol Snd 1"}, {false, 3, "Vol Snd 4"}};
    for (const Case& c : cases) {
        auto* effect = new PMidiEffectBase("Effect", nullptr, c.index, c.insert, !c.insert);
        CmStr text("Vol");
        effect->appendSlotName(text);
        EXPECT_STREQ(text.text(), c.text);
        effect->release();
    }
}

TEST(MidiEffectsTest, SlotSwitchEventsSetTheHostsSwitches)
{
    Host host;
    auto* insert = new PMidiEffectBase("Insert", &host, 4, true, false);
    auto* send = new PMidiEffectBase("Send", &host, 2, false, true);
    PParamEvent on(nullptr, PMidiEffectBase::kInsertSwitchTag, 0.0, 1.0F);
    // A value of 0.25 already switches the send on, so the switch does not wait for 1 or for one
    // half.
    PParamEvent sendOn(nullptr, PMidiEffectBase::kSendSwitchTag, 0.0, 0.25F);
    PParamEvent other(nullptr, 10053, 0.0, 1.0F);
    EXPECT_TRUE(insert->applyParamEvent(on));
    EXPECT_TRUE(send->applyParamEvent(sendOn));
    // A tag that is not a slot switch is answered with false, so the caller knows that the event
    // still needs handling.
    EXPECT_FALSE(insert->applyParamEvent(other));
    EXPECT_TRUE(host.inserts[4]);
    EXPECT_TRUE(host.sends[2]);
    // Takes the other entry, receiveParamEvent, which has to reach the same switch. A value of 0
    // turns it off.
    PParamEvent off(nullptr, PMidiEffectBase::kInsertSwitchTag, 0.0, 0.0F);
    insert->receiveParamEvent(off);
    EXPECT_FALSE(host.inserts[4]);
    insert->release();
    send->release();
}

// Writes the effect, then an end marker.
FMemoryStream* stored(PMidiEffectBase& effect)
{
    auto* stream = new FMemoryStream;
    FBinaryArchive archive(stream, true);
    EXPECT_TRUE(effect.write(archive));
    // Written straight to the stream behind the effect's record. A reader that takes one byte too
    // many or too few finds something else here, so getting the marker back proves that the record
    // was consumed exactly.
    EXPECT_TRUE(stream->writeInt32(0x5EED));
    return stream;
}

TEST(MidiEffectsTest, StoredEffectsKeepTheirFieldsAndOnlyTheFirstPortPerDirection)
{
    Host host;
    auto* effect = new PMidiEffectBase("Arp", &host, 3, true, false);
    effect->setPlayInStop(true);
    FMemoryStream* stream = stored(*effect);
    // Into an empty device: the stored ports become its own.
    stream->rewind();
    // Made without arguments, so it has no ports yet and takes over those that come with the
    // record.
    auto* empty = new PMidiEffectBase;
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(empty->read(archive));
    }
    EXPECT_STREQ(empty->getName().text(), "Arp");
    EXPECT_EQ(empty->getIndex(), 3);
    EXPECT_TRUE(empty->isInsert());
    EXPECT_TRUE(empty->getPlayInStop());
    EXPECT_FALSE(empty->isNoEffect());
    EXPECT_EQ(empty->getNumInputs(), 1);
    EXPECT_EQ(empty->getNumOutputs(), 1);
    EXPECT_EQ(empty->getEffectInput(), empty->getInput(0));
    // A port read from the stream has to be tied to the effect that read it; otherwise events
    // arriving there would have no effect to go to.
    EXPECT_EQ(empty->getEffectInput()->getOwnerEffect(), empty);
    int32_t marker = 0;
    EXPECT_TRUE(stream->readInt32(marker));
    EXPECT_EQ(marker, 0x5EED);
    // Into a bound effect: its own ports stay, the stored ones are dropped.
    stream->rewind();
    auto* bound = new PMidiEffectBase("Other", &host, 1, true, false);
    // Kept to compare the addresses later: connections made to a bound effect would break if
    // reading replaced its ports.
    PPort* input = bound->getEffectInput();
    PPort* output = bound->getEffectOutput();
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(bound->read(archive));
    }
    EXPECT_EQ(bound->getNumInputs(), 1);
    EXPECT_EQ(bound->getNumOutputs(), 1);
    EXPECT_EQ(bound->getInput(0), input);
    EXPECT_EQ(bound->getOutput(0), output);
    EXPECT_TRUE(stream->readInt32(marker));
    EXPECT_EQ(marker, 0x5EED);
    // Read over without an effect.
    stream->rewind();
    {
        FBinaryArchive archive(stream, false);
        CmStr deviceName;
        // skipStored begins behind the device node's name and the two bytes for version and
        // choice, so these are read by hand first. Starting it elsewhere would shift every field
        // after them.
        ASSERT_TRUE(archive.readString(deviceName)); // the device node's own part
        uint8_t version = 0;
        uint8_t choice = 0;
        ASSERT_TRUE(stream->readUInt8(version) && stream->readUInt8(choice));
        EXPECT_TRUE(PMidiEffectBase::skipStored(archive));
    }
    EXPECT_TRUE(stream->readInt32(marker));
    EXPECT_EQ(marker, 0x5EED);
    FMemoryStream nothing;
    {
        FBinaryArchive archive(&nothing, false);
        // An empty stream has to be reported as a failure rather than as a record of length zero.
        EXPECT_FALSE(PMidiEffectBase::skipStored(archive));
    }
    stream->release();
    empty->release();
    bound->release();
    effect->release();
    FArchive::releaseKeptObjects();
}

// A record of the current form (class version 1) cut anywhere fails, and never reads past
// the cut.
TEST(MidiEffectsTest, ACutRecordFailsAtEachFieldWithoutReadingPastIt)
{
    Host host;
    auto* effect = new PMidiEffectBase("Arp", &host, 3, true, false);
    auto* whole = new FMemoryStream;
    {
        // Written as an object, so the record includes the class information that readObject needs
        // and that the version lookup below relies on.
        FBinaryArchive archive(whole, true);
        ASSERT_TRUE(archive.writeObject(effect, true));
    }
    const int64_t length = whole->getSize();
    // Begins with an empty stream and ends one byte before the full length, so each field is cut
    // off at its start and, where it has several bytes, in its middle too.
    for (int64_t cut = 0; cut < length; ++cut) {
        auto* stream = new FMemoryStream;
        stream->write(whole->getBuffer(), cut);
        stream->rewind();
        {
            FBinaryArchive archive(stream, false);
            CmObject* read = archive.readObject("PMidiEffectBase", true);
            // An expectation rather than an assertion, so one bad length does not hide the others.
            // If an object does come back, it is released below and the loop goes on.
            EXPECT_EQ(read, nullptr) << cut << " of " << length;
            if (read)
                read->release();
        }
        stream->release();
    }
    // Whole, it reads.
    whole->rewind();
    {
        FBinaryArchive archive(whole, false);
        // The version belongs to the archive and is known only once a record of the class has been
        // read. Until then it is 0, the same answer as for an unmarked record.
        EXPECT_EQ(archive.getStoredClassVersion("PMidiEffectBase"), 0) << "nothing read yet";
        auto* read = dynamic_cast<PMidiEffectBase*>(archive.readObject("PMidiEffectBase", true));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(archive.getStoredClassVersion("PMidiEffectBase"), PMidiEffectBase::kStoredVersion);
        EXPECT_STREQ(read->getName().text(), "Arp");
        EXPECT_EQ(read->getIndex(), 3);
        read->release();
    }
    whole->release();
    effect->release();
    FArchive::releaseKeptObjects();
}

// Builds before the effect stored a part of its own wrote the device part alone, unmarked
// (class version 0): such a record reads as the effect of that name with ports of its own,
// and what follows it stays in place for the next reader.
TEST(MidiEffectsTest, ARecordOfAnOlderBuildHoldsTheDevicePartAlone)
{
    Host host;
    for (const char* name : {"No Effect", "Splitter1  1", "Arp"}) {
        SCOPED_TRACE(name);
        auto* older = new PMidiEffectBase(name, &host, 0, false, false);
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            // The qualified call bypasses the effect's own override of write, which leaves just
            // the device part in the stream, followed directly by the marker.
            ASSERT_TRUE(older->PDevice::write(archive));
            ASSERT_TRUE(stream->writeInt32(0x5EED));
        }
        stream->rewind();
        auto* read = new PMidiEffectBase;
        {
            FBinaryArchive archive(stream, false);
            ASSERT_TRUE(read->read(archive));
        }
        EXPECT_STREQ(read->getName().text(), name);
        // The old form has no field for this, so being the placeholder has to follow from the name
        // alone: true for "No Effect", false for the other two.
        EXPECT_EQ(read->isNoEffect(), std::string(name) == "No Effect");
        EXPECT_EQ(read->getNumInputs(), 1);
        EXPECT_EQ(read->getNumOutputs(), 1);
        // Asserted because the next line goes through the pointer. The old record brings no effect
        // ports, so reading has to create them and tie them to the effect.
        ASSERT_NE(read->getEffectInput(), nullptr);
        EXPECT_EQ(read->getEffectInput()->getOwnerEffect(), read);
        int32_t marker = 0;
        // Finding the marker shows that the reader did not look for an effect part and swallow the
        // bytes of whatever comes next.
        EXPECT_TRUE(stream->readInt32(marker));
        EXPECT_EQ(marker, 0x5EED);
        read->release();
        stream->release();
        older->release();
    }
    FArchive::releaseKeptObjects();
}

TEST(MidiEffectsTest, AttributesNameEveryFieldAndEachPort)
{
    Host host;
    auto* effect = new PMidiEffectBase("Arp", &host, 2, true, false);
    effect->setPlayInStop(true);
    FAttributes attributes;
    ASSERT_TRUE(effect->saveAttributes(attributes));
    CmStr name;
    EXPECT_TRUE(attributes.getString("Name", name));
    EXPECT_STREQ(name.text(), "Arp");
    EXPECT_EQ(attributes.getInt("Index"), 2);
    EXPECT_EQ(attributes.getInt("IsInsert"), 1);
    EXPECT_EQ(attributes.getInt("PlayInStop"), 1);
    auto* copy = new PMidiEffectBase;
    ASSERT_TRUE(copy->loadAttributes(attributes));
    EXPECT_STREQ(copy->getName().text(), "Arp");
    EXPECT_EQ(copy->getIndex(), 2);
    EXPECT_TRUE(copy->isInsert());
    EXPECT_TRUE(copy->getPlayInStop());
    EXPECT_EQ(copy->getNumInputs(), 1);
    EXPECT_EQ(copy->getNumOutputs(), 1);
    copy->release();
    // "IsInsert" counts only above 0; "PlayInStop" whenever it is not 0.
    struct Case {
        int64_t isInsert;
        int64_t playInStop;
        bool insert;
        bool play;
    };
    // The two flags are read by different rules. With -1, "IsInsert" is false as it is not above
    // 0, while "PlayInStop" is true as it is not 0; a 2 in "IsInsert" still counts as true.
    const Case cases[] = {{-1, -1, false, true}, {0, 0, false, false}, {1, 1, true, true}, {2, 0, true, false}};
    for (const Case& c : cases) {
        FAttributes stored;
        stored.setString("Name", "X", true);
        stored.setInt("IsInsert", c.isInsert);
        stored.setInt("PlayInStop", c.playInStop);
        auto* loaded = new PMidiEffectBase;
        loaded->loadAttributes(stored);
        EXPECT_EQ(loaded->isInsert(), c.insert) << c.isInsert;
        EXPECT_EQ(loaded->getPlayInStop(), c.play) << c.playInStop;
        loaded->release();
    }
    effect->release();
}

TEST(MidiEffectsTest, ASendsRouteIsUnroutedUntilNamedAndSurvivesStorage)
{
    Host host;
    auto* send = new PMidiEffectBase("Send", &host, 0, false, true);
    auto* output = dynamic_cast<PExtendedDuplicator*>(send->getEffectOutput());
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->isRouted());
    // "No" as the device name stands for having no route. isRouted looks at this name, not at
    // whether a port name is given.
    EXPECT_STREQ(output->getRoute().deviceName.text(), "No");
    const std::string longName(400, 'd');
    struct Case {
        const char* device;
        const char* port;
        bool routed;
        size_t deviceLength;
    };
    // {"No", "In 1"} stays unrouted despite its port. An empty device name comes back with the two
    // characters of "No". The name of 400 characters is cut to 255 when it goes through the
    // stream, but still counts as a route.
    const Case cases[] = {{"Synth", "In 1", true, 5}, {"No", "In 1", false, 2}, {"", "x", false, 2},
                          {longName.c_str(), "p", true, 255}};
    for (const Case& c : cases) {
        output->setRoute(c.device, c.port);
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            ASSERT_TRUE(output->write(archive));
        }
        stream->rewind();
        PExtendedDuplicator read;
        {
            FBinaryArchive archive(stream, false);
            ASSERT_TRUE(read.read(archive));
        }
        EXPECT_EQ(read.isRouted(), c.routed) << c.device;
        EXPECT_EQ(size_t(read.getRoute().deviceName.length()), c.deviceLength);
        FAttributes attributes;
        ASSERT_TRUE(output->saveAttributes(attributes));
        PExtendedDuplicator loaded;
        loaded.loadAttributes(attributes);
        EXPECT_EQ(loaded.isRouted(), c.routed) << c.device;
        // The port name survives even where the route counts as unrouted, as with "x" beside an
        // empty device name.
        EXPECT_STREQ(loaded.getRoute().portName.text(), c.port);
        stream->release();
    }
    // Connecting names the route after the input and its device.
    auto* synth = new PMidiEffectBase("Synth", nullptr, 0, true, false);
    // The device name comes from the effect owning the input. It replaces the long name left over
    // from the last case above.
    output->connect(synth->getEffectInput());
    EXPECT_STREQ(output->getRoute().deviceName.text(), "Synth");
    EXPECT_TRUE(output->isRouted());
    output->disconnectAll();
    send->release();
    synth->release();
}

TEST(MidiEffectsTest, ThruFilterAndEndPointPassOnlyWhatTheyShould)
{
    auto* thru = new ThruFilter("Thru", nullptr, 1, true, false);
    auto* end = new PUnitEndPoint("End", nullptr, 0, false, false);
    PMidiEvent* played = note();
    PMidiEvent* live = note(0x90, 61);
    live->setFlag(PMidiEvent::kLiveInputFlag, true);
    // Neither has an input connected yet, so both report that nothing was passed on, as the plain
    // placeholder does.
    EXPECT_FALSE(thru->processEvent(played));
    EXPECT_FALSE(end->processEvent(played));
    Ear ear;
    // Both outputs lead to the same ear, so its list shows in one sequence what got through from
    // either of them.
    thru->getEffectOutput()->connect(&ear);
    end->getEffectOutput()->connect(&ear);
    EXPECT_TRUE(thru->processEvent(played));
    EXPECT_FALSE(thru->processEvent(live));
    // Sent through the input, where the flag selects the live path. With a null host the effect
    // cannot be bypassed, so it is the filter itself that keeps the event back.
    thru->getEffectInput()->receiveEvent(live); // the live path drops it too
    EXPECT_TRUE(end->processEvent(live));
    // 60 came through the filter and 61 through the end point. A live event slipping past the
    // filter would add another 61 in front.
    EXPECT_EQ(ear.notes, (std::vector<uint8_t>{60, 61}));
    ear.disconnectAll();
    played->release();
    live->release();
    thru->release();
    end->release();
}

// The component manager is static and outlives a test. Resetting it before and after keeps
// registrations from reaching other tests and keeps earlier ones from changing the counts here.
class MidiEffectsComponents : public ::testing::Test {
protected:
    void SetUp() override { FComponentManager::resetForTesting(); }
    void TearDown() override { FComponentManager::resetForTesting(); }
    // Gives every effect the same name, "made", so a test can tell whether the component's own
    // name was put in its place.
    static CmObject* makeNamed(CmObject*) { return new PMidiEffectBase("made", nullptr, 0, false, false); }
};

// The module layer's availability store, kept in memory.
class Availability : public FComponentModules {
public:
    int32_t scanModules() override { return 0; }
    bool readAvailability(const char*, const char*) override { return true; }
    // Records the calls in order as "category/name on" or "category/name off", so a single
    // comparison covers the selection, the order and the state.
    bool writeAvailability(const char* category, const char* name, bool available) override
    {
        written.push_back(std::string(category) + "/" + name + (available ? " on" : " off"));
        return true;
    }
    std::vector<std::string> written;
};

TEST_F(MidiEffectsComponents, TheSaveHookStoresWhichEffectsTheUserLeftAvailable)
{
    Availability store;
    FComponentModules* before = FComponentManager::getModules();
    // The manager now points to an object on this test's stack, so the previous modules are put
    // back before the function ends.
    FComponentManager::setModules(&store);
    PMidiEffectBase::registerNoEffectComponent();
    PMidiEffectBase::registerEffect("Kept", &makeNamed)->setAvailable(true);
    PMidiEffectBase::registerEffect("Hidden", &makeNamed)->setAvailable(false);
    FComponentManager::registerComponent("Audio", "Other", 1, &makeNamed);
    PMidiEffectBase::storeModuleAvailability();
    FComponentManager::setModules(before);
    // Every effect of the category, in the manager's order, and nothing of another.
    EXPECT_EQ(store.written, (std::vector<std::string>{"Midi Module Class/Hidden off", "Midi Module Class/Kept on",
                                                       "Midi Module Class/No Effect on"}));
}

TEST_F(MidiEffectsComponents, NoEffectIsAComponentThatMakesAPlaceholderAlsoAfterReading)
{
    PMidiEffectBase::registerNoEffectComponent();
    PMidiEffectBase::registerNoEffectComponent(); // once only
    EXPECT_EQ(FComponentManager::countComponents(PMidiEffectBase::kModuleCategory), 1);
    FComponent* component = FComponentManager::findComponent(PMidiEffectBase::kModuleCategory, "No Effect");
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getFlags(), 0x7FFFFFFF);
    PMidiEffectBase* placeholder = PMidiEffectBase::create(PMidiEffectBase::kNoEffect);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isNoEffect());
    // An unknown name and a null name both give null, so callers have to check the result before
    // using it.
    EXPECT_EQ(PMidiEffectBase::create("Nobody"), nullptr);
    EXPECT_EQ(PMidiEffectBase::create(nullptr), nullptr);
    FMemoryStream* stream = stored(*placeholder);
    stream->rewind();
    auto* copy = new PMidiEffectBase;
    // A default effect is not the placeholder by itself, so the same question answered with true
    // after reading shows that the state came from the record.
    EXPECT_FALSE(copy->isNoEffect());
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(copy->read(archive));
    }
    EXPECT_TRUE(copy->isNoEffect());
    EXPECT_TRUE(copy->isLoaded());
    // A component's effect takes the component's name.
    FComponentManager::registerComponent(PMidiEffectBase::kModuleCategory, "Arp", 0x7FFFFFFF, &makeNamed);
    PMidiEffectBase* arp = PMidiEffectBase::create("Arp");
    ASSERT_NE(arp, nullptr);
    // makeNamed called it "made"; create has replaced that with the name under which the component
    // is registered. Stored effects are found again by this name.
    EXPECT_STREQ(arp->getName().text(), "Arp");
    arp->release();
    copy->release();
    stream->release();
    placeholder->release();
    FArchive::releaseKeptObjects();
}

TEST_F(MidiEffectsComponents, TheSlotListOffersNoEffectFirstThenTheAvailableEffects)
{
    {
        PEffectListValue none;
        // With nothing registered the list is empty and its range runs from -1 to -1, so no index
        // is valid, not even 0.
        EXPECT_EQ(none.countStrings(), 0);
        EXPECT_EQ(none.getMin(), -1);
        EXPECT_EQ(none.getMax(), -1);
    }
    const char* category = PMidiEffectBase::kModuleCategory;
    FComponentManager::registerComponent(category, "Arpeggio", 0x7FFFFFFF, &makeNamed);
    FComponent* hidden = FComponentManager::registerComponent(category, "Hidden", 0x7FFFFFFF, &makeNamed);
    hidden->setAvailable(false);
    PMidiEffectBase::registerNoEffectComponent(); // after the others: still listed first
    PEffectListValue list;
    ASSERT_EQ(list.countStrings(), 2);
    EXPECT_STREQ(list.getStringAt(0), "No Effect");
    EXPECT_STREQ(list.getStringAt(1), "Arpeggio");
    EXPECT_EQ(list.getMin(), 0);
    EXPECT_EQ(list.getMax(), 1);
    EXPECT_STREQ(list.getSelectedName(), "No Effect");
    EXPECT_TRUE(list.selectName("Arpeggio"));
    // An effect that exists but is not available is missing from the list, so it cannot be
    // selected. The selection stays on "Arpeggio", as the rebuild confirms.
    EXPECT_FALSE(list.selectName("Hidden"));
    list.rebuild();
    EXPECT_STREQ(list.getSelectedName(), "Arpeggio");
    // An effect that is no longer offered stays listed, last, while a slot holds it.
    hidden->setAvailable(true);
    // The list holds texts taken when it was built, so a change of availability shows only after a
    // rebuild.
    list.rebuild();
    EXPECT_TRUE(list.selectName("Hidden"));
    hidden->setAvailable(false);
    list.rebuild();
    ASSERT_EQ(list.countStrings(), 3);
    EXPECT_STREQ(list.getStringAt(2), "Hidden");
    EXPECT_STREQ(list.getSelectedName(), "Hidden");
    EXPECT_EQ(list.getMax(), 2);
    // A list made after a component went offers it no more, nor one made anew.
    const auto arpeggio = [](const FComponent* c) { return c->getName().compare("Arpeggio") == 0; };
    // The lambda picks the component by name, and the result is the number removed. Pointers to a
    // removed component must not be used afterwards, so the list has to live on its own texts.
    EXPECT_EQ(FComponentManager::removeComponents(arpeggio), 1);
    list.rebuild();
    EXPECT_FALSE(list.containsString("Arpeggio"));
    // "Hidden" is unavailable and this new list has no selection that would keep it, so only "No
    // Effect" remains, whereas the older list may still show the name it holds.
    PEffectListValue later;
    ASSERT_EQ(later.countStrings(), 1);
    EXPECT_STREQ(later.getStringAt(0), "No Effect");
}

TEST_F(MidiEffectsComponents, ARebuildAnnouncesTheListOnlyWhenItsTextsChange)
{
    const char* category = PMidiEffectBase::kModuleCategory;
    PMidiEffectBase::registerNoEffectComponent();
    FComponentManager::registerComponent(category, "Arpeggio", 0x7FFFFFFF, &makeNamed);
    FComponent* later = FComponentManager::registerComponent(category, "Later", 0x7FFFFFFF, &makeNamed);
    later->setAvailable(false);
    PEffectListValue list;
    // Counts the announcements that reach it. Declared after the list, it is destroyed first, so
    // the dependency is taken back at the end of the test while both still exist.
    class Counter : public CmObject {
    public:
        void update(CmObject*, int32_t) override { ++heard; }
        int heard = 0;
    } counter;
    list.addDependent(&counter);
    const auto texts = [&list] {
        std::vector<std::string> all;
        for (int32_t i = 0; i < list.countStrings(); ++i)
            all.emplace_back(list.getStringAt(i));
        return all;
    };
    // The list's announcements are queued: a flush delivers what a rebuild queued.
    const auto announced = [&] {
        FDependencies::getTable().flushDeferred(&list);
        const bool any = counter.heard > 0;
        counter.heard = 0;
        return any;
    };
    using Texts = std::vector<std::string>;
    // The same texts: nothing heard, the selection kept.
    ASSERT_TRUE(list.selectName("Arpeggio"));
    (void)announced();
    // The call just before threw away what building the list and selecting had queued, so anything
    // heard from here on comes from this rebuild.
    list.rebuild();
    EXPECT_FALSE(announced());
    EXPECT_EQ(texts(), (Texts{"No Effect", "Arpeggio"}));
    EXPECT_STREQ(list.getSelectedName(), "Arpeggio");
    // A component that became available, and a kept name no longer selected, change the
    // list, and it is announced.
    later->setAvailable(true);
    list.rebuild();
    EXPECT_TRUE(announced());
    EXPECT_EQ(texts(), (Texts{"No Effect", "Arpeggio", "Later"}));
    EXPECT_STREQ(list.getSelectedName(), "Arpeggio");
    // Selected while it goes, it stays listed last: the same texts, nothing heard.
    ASSERT_TRUE(list.selectName("Later"));
    later->setAvailable(false);
    // Nothing was flushed since "Later" was selected, so the silence checked next covers both the
    // selection and the rebuild. Unavailable but selected, "Later" is kept at the end, where it
    // already stood.
    list.rebuild();
    EXPECT_FALSE(announced());
    EXPECT_EQ(texts(), (Texts{"No Effect", "Arpeggio", "Later"}));
    EXPECT_STREQ(list.getSelectedName(), "Later");
    ASSERT_TRUE(list.selectName("No Effect"));
    // "Later" stayed listed only because it was selected. With the selection gone the rebuild
    // drops it, the texts differ from before, and the change is announced.
    list.rebuild();
    EXPECT_TRUE(announced());
    EXPECT_EQ(texts(), (Texts{"No Effect", "Arpeggio"}));
    EXPECT_STREQ(list.getSelectedName(), "No Effect");
    // A text shown for a missing effect is not offered: the rebuild takes it away again.
    list.showMissing("Gone (missing)");
    ASSERT_TRUE(list.selectName("No Effect"));
    list.rebuild();
    EXPECT_TRUE(announced());
    EXPECT_EQ(texts(), (Texts{"No Effect", "Arpeggio"}));
    list.removeDependent(&counter);
}

TEST(MidiEffectsTest, EachClassAnswersItsOwnNameExactlyAndEveryBase)
{
    struct Case {
        const char* name;
        std::vector<const char*> bases;
    };
    const std::vector<Case> cases = {
        {"PMidiEffectBase", {"PDevice", "PDeviceNode", "FNode", "FShared", "CmObject"}},
        {"PUnitEndPoint", {"PMidiEffectBase", "PDevice", "PDeviceNode", "FNode", "CmObject"}},
        {"ThruFilter", {"PMidiEffectBase", "PDevice", "PDeviceNode", "FNode", "CmObject"}},
        {"PMidiEffect", {"PMidiEffectBase", "PDevice", "PDeviceNode", "FNode", "CmObject"}},
        {"PTestEffect", {"PMidiEffect", "PMidiEffectBase", "PDevice", "CmObject"}},
        {"PEventReader", {"PMidiInput", "PMultiInput", "PPort", "CmObject"}},
        {"PDuplicator", {"PMidiOutput", "PMultiOutput", "PPort", "CmObject"}},
        {"PExtendedDuplicator", {"PDuplicator", "PMultiOutput", "PPort", "CmObject"}},
        {"PMidiCableOutSocket", {"PMultiInput", "PPort", "CmObject"}},
        {"PMidiCableInSocket", {"PMultiOutput", "PPort", "CmObject"}},
        {"PpqOscillator", {"CmObject"}},
        {"MiniSequence", {"CmObject"}},
        {"NoteVector", {"CmObject"}},
        {"PEffectListValue", {"UStringListValue", "UValue", "CmObject"}},
    };
    for (const Case& c : cases) {
        // Objects are made by name through the registry, as a reader of stored data would need it,
        // so a class that is not registered already fails at the assertion below.
        CmObject* object = FClassRegistry::getRegistry().createObject(c.name);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_STREQ(object->getClassName(), c.name);
        EXPECT_TRUE(object->isA(c.name));
        EXPECT_TRUE(object->isTypeOf(c.name));
        for (const char* base : c.bases) {
            // isA holds for the class and its bases, isTypeOf for the exact class alone. Code that
            // has to tell an effect from its base class depends on this difference.
            EXPECT_TRUE(object->isA(base)) << c.name << " " << base;
            EXPECT_FALSE(object->isTypeOf(base)) << c.name << " " << base;
        }
        const std::string name = c.name;
        // "PMidiEffect" is the beginning of "PMidiEffectBase", so a comparison that stopped at the
        // shorter name would wrongly accept the base class here.
        EXPECT_EQ(object->isA("PMidiEffect"), name == "PMidiEffect" || name == "PTestEffect") << c.name;
        // The name without its first letter, such as "MidiEffectBase", must not match either,
        // which rules out a comparison that searches within the name.
        EXPECT_FALSE(object->isTypeOf(std::string(c.name).substr(1).c_str())) << c.name;
        object->release();
    }
}

// Counts the edits it applies itself.
class Edited : public PMidiEffectBase {
public:
    using PMidiEffectBase::PMidiEffectBase;
    // Reached when an edit is applied directly rather than recorded, so the length of applied
    // tells which way an edit went. A null value is noted with tag -1.
    bool parameterChanged(UValue* value, double time) override
    {
        applied.emplace_back(value ? value->getTag() : -1, time);
        return true;
    }
    std::vector<std::pair<int32_t, double>> applied;
};

TEST(MidiEffectsTest, EditsGoToTheHostsRecorderUnderTheChannelsTagOnlyWhenBracketedAndRecorded)
{
    Host host;
    auto* recorder = new Recorder;
    auto* effect = new Edited("Edited", &host, 3, true, false);
    // Three kinds of value: one with a local id that wants edit brackets, one with a local id that
    // does not, and one that wants them but already carries a channel tag.
    UValue bracketed;
    bracketed.setTag(12);
    bracketed.setWantsEditBrackets(true);
    UValue plain;
    plain.setTag(13);
    UValue channelWide;
    channelWide.setTag(60400);
    channelWide.setWantsEditBrackets(true);
    effect->addParameter(5);
    effect->addParameter(12);
    // No recorder yet: applied at once.
    effect->automateValue(&bracketed, 1.0);
    ASSERT_EQ(effect->applied.size(), 1u);
    EXPECT_EQ(effect->applied[0], (std::pair<int32_t, double>{12, 1.0}));
    host.recorder = recorder;
    // Even with a recorder present this one is applied at once, as it does not ask for brackets.
    // Recording takes both conditions, and the first edit above lacked the recorder.
    effect->automateValue(&plain, 2.0);
    effect->automateValue(&bracketed, 3.0);
    effect->automateValue(&channelWide, 4.0);
    EXPECT_EQ(effect->applied.size(), 2u) << "the plain value is applied";
    ASSERT_EQ(recorder->records.size(), 2u);
    EXPECT_EQ(recorder->records[0].node, effect);
    EXPECT_DOUBLE_EQ(recorder->records[0].time, 3.0);
    // Id 12 stands behind 5 and so has position 1; in insert 3 that makes 60000 + 3 * 128 + 1 =
    // 60385.
    EXPECT_EQ(recorder->records[0].tag, PMidiEffectBase::makeTag(false, 3, 1)) << "its place among the ids";
    // The value itself has taken on the channel's tag, so whoever looks at it after an edit finds
    // 60385 and no longer the local id 12.
    EXPECT_EQ(bracketed.getTag(), 60385);
    EXPECT_EQ(recorder->records[1].tag, 60400) << "a channel-wide tag stays";
    effect->release();
    recorder->release();
}

// An effect whose editor asks the skin's "isSend".
class AsksIsSend : public Edited {
public:
    using Edited::Edited;

protected:
    // Only an effect that answers true here has "isSend" evaluated. For the others the condition
    // is false even in a send slot, as the third case below shows.
    bool answersSendCondition() const override { return true; }
};

TEST(MidiEffectsTest, IsSendHoldsInASendSlotForTheEffectsThatAskIt)
{
    struct Case {
        bool asks;
        bool isSend;
        const char* name;
        bool holds;
    };
    // The condition holds only if the effect asks, the slot is a send and the name matches
    // exactly. "issend" fails on its case, and a null name is answered with false.
    for (const Case c : {Case{true, true, "isSend", true}, Case{true, false, "isSend", false},
                         Case{false, true, "isSend", false}, Case{true, true, "isInsert", false},
                         Case{true, true, "issend", false}, Case{true, true, nullptr, false}}) {
        Host host;
        PMidiEffectBase* effect = c.asks ? new AsksIsSend("Effect", &host, 1, !c.isSend, c.isSend)
                                         : new Edited("Effect", &host, 1, !c.isSend, c.isSend);
        EXPECT_EQ(effect->testCondition(c.name), c.holds) << c.asks << c.isSend << (c.name ? c.name : "none");
        effect->release();
    }
}

// A value of the effect's that tells of a change reaches it as an edit at the play time; the
// device node's automation switches stay the node's.
TEST(MidiEffectsTest, AnEditedValueIsAnEditAtThePlayTimeAndTheAutomationSwitchesStayTheNodes)
{
    auto* effect = new Edited("Edited", nullptr, 2, true, false);
    UIntValue value;
    value.setTag(8192);
    value.setMax(100);
    value.setValue(40);
    effect->update(&value, 1);
    ASSERT_EQ(effect->applied.size(), 1u);
    // The exact comparison works as long as the play time does not move between the update and
    // this line, that is, with the transport standing still.
    EXPECT_EQ(effect->applied[0], (std::pair<int32_t, double>{8192, gTransport().getPlayTimeSeconds()}));
    UIntValue readEnable;
    readEnable.setTag(PDeviceNode::kReadEnableTag);
    readEnable.setMax(1);
    // The two enable switches belong to the device node. If they were treated as edits too,
    // switching automation would itself be applied as a parameter change.
    effect->update(&readEnable, 1);
    UIntValue writeEnable;
    writeEnable.setTag(PDeviceNode::kWriteEnableTag);
    effect->update(&writeEnable, 1);
    EXPECT_EQ(effect->applied.size(), 1u) << "no edit of the switches";
    // An update without a sender has no value to take a tag from, so it is ignored and not
    // recorded as an edit with tag -1.
    effect->update(nullptr, 1);
    EXPECT_EQ(effect->applied.size(), 1u);
    effect->release();
}

TEST(MidiEffectsTest, ModelMessagesCompareTheModelAndMessageZeroClosesTheEditors)
{
    auto* effect = new PMidiEffectBase("Effect", nullptr, 1, true, false);
    auto* other = new PMidiEffectBase("Other", nullptr, 2, true, false);
    FMessage compare("ModelCompare");
    compare.setObject("Model", effect, 0);
    // The effect answers true only if it is the very object in the message, which lets a sender
    // find the one that shows a given model.
    EXPECT_TRUE(effect->handleModelMessage(&compare));
    EXPECT_FALSE(other->handleModelMessage(&compare));
    UValue edit;
    edit.setValue(1);
    effect->addEditorValue(&edit);
    // The cast makes this a numeric message id. A bare 0 is also a null pointer constant and could
    // be taken for the name that the other constructor expects.
    FMessage zero(uint32_t(0));
    EXPECT_TRUE(effect->handleModelMessage(&zero));
    // The value was registered as an editor value, and closing the editors has set it back from 1
    // to 0.
    EXPECT_EQ(edit.getValue(), 0);
    FMessage another("Something");
    EXPECT_FALSE(effect->handleModelMessage(&another));
    EXPECT_FALSE(effect->handleModelMessage(nullptr));
    other->release();
    effect->release();
}

TEST(MidiEffectsTest, ClosingTheEditorSwitchesOffItsValues)
{
    auto* effect = new PMidiEffectBase("Effect", nullptr, 0, true, false);
    UIntValue first{0, 1};
    UIntValue second{0, 1};
    first.setValue(1);
    second.setValue(1);
    effect->addEditorValue(&first);
    // Adding the same value twice must do no harm: it is switched off like the other one, and no
    // entry for it is left behind.
    effect->addEditorValue(&first);
    effect->addEditorValue(&second);
    // The result reports whether a window was open, not whether values were switched off. Both
    // values go to 0 although the answer is false.
    EXPECT_FALSE(effect->closeEditors()); // no window was open
    EXPECT_EQ(first.getValue(), 0);
    EXPECT_EQ(second.getValue(), 0);
    first.setValue(1);
    effect->closeEditors(); // the list was emptied
    // The value stays at 1 because the first closing removed it from the list. An editor opened
    // again has to register its values anew.
    EXPECT_EQ(first.getValue(), 1);
    effect->release();
}

}} // namespace
} // namespace lumetra::test
