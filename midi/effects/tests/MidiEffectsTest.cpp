#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "foundation/messaging/FMessage.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffectValues.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A host with chosen switches and send channels.
class Host : public PMidiEffectHost {
public:
    bool isInsertSlotOn(int32_t slot) const override { return slot >= 0 && slot < 6 && inserts[size_t(slot)]; }
    bool isSendOn(int32_t index) const override { return index >= 0 && index < 4 && sends[size_t(index)]; }
    int32_t getSendChannel(int32_t index) const override { return index >= 0 && index < 4 ? channels[size_t(index)] : -1; }
    bool inserts[6] = {};
    bool sends[4] = {};
    int32_t channels[4] = {0, 0, 0, 0};
};

class Ear : public PMidiInput, public PMidiInputHandler {
public:
    Ear() : PMidiInput(nullptr, "Ear") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override { statuses.push_back(event->getRawStatus()); }
    bool handleMessage(FMessage* message) override
    {
        channel = message->getInt("Channel");
        return true;
    }
    std::vector<uint8_t> statuses;
    int32_t channel = -100;
};

TEST(MidiEffectsTest, EffectTagsRoundTripWithinTheirSlotsAndIndexes)
{
    struct Case {
        bool send;
        int32_t slot;
        int32_t index;
        bool valid;
    };
    const Case cases[] = {
        {false, -1, 0, false}, {false, 0, 0, true}, {false, 5, 0, true},  {false, 6, 0, false},
        {true, -1, 0, false},  {true, 0, 0, true},  {true, 3, 0, true},    {true, 4, 0, false},
        {false, 2, -1, false}, {false, 2, 499, true}, {false, 2, 500, false},
    };
    for (const Case& c : cases) {
        const int32_t tag = PMidiEffectBase::encodeEffectTag(c.send, c.slot, c.index);
        EXPECT_EQ(tag != -1, c.valid) << c.send << " " << c.slot << " " << c.index;
        if (!c.valid)
            continue;
        bool send = !c.send;
        int32_t slot = -1;
        int32_t index = -1;
        ASSERT_TRUE(PMidiEffectBase::decodeEffectTag(tag, send, slot, index));
        EXPECT_EQ(send, c.send);
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(index, c.index);
    }
    bool send = false;
    int32_t slot = 0;
    int32_t index = 0;
    // Below the range, the own tags of the channel; the unused insert slots 6-9; past the end.
    for (int32_t tag : {19999, 1025, 10070, 20000 + 6 * 500, 20000 + 5000 + 4 * 500, 30000, 60000})
        EXPECT_FALSE(PMidiEffectBase::decodeEffectTag(tag, send, slot, index)) << tag;
}

TEST(MidiEffectsTest, InsertsPassWhileOffSendsPassNothingAndGiveTheirChannel)
{
    Host host;
    auto* insert = new PMidiEffectBase("Insert", &host, 2, true, false);
    auto* send = new PMidiEffectBase("Send", &host, 1, false, true);
    Ear afterInsert;
    Ear afterSend;
    insert->getEffectOutput()->connect(&afterInsert);
    send->getEffectOutput()->connect(&afterSend);
    auto* note = new PMidiEvent(0x93, 60, 100);
    insert->getEffectInput()->receiveEvent(note); // off: unchanged
    send->getEffectInput()->receiveEvent(note);   // off: nothing
    host.sends[1] = true;
    host.channels[1] = 9;
    send->getEffectInput()->receiveEvent(note);
    host.channels[1] = -1;
    send->getEffectInput()->receiveEvent(note);
    EXPECT_EQ(afterInsert.statuses, (std::vector<uint8_t>{0x93}));
    EXPECT_EQ(afterSend.statuses, (std::vector<uint8_t>{0x99, 0x93}));
    EXPECT_EQ(note->getRawStatus(), 0x93) << "the send's event is a copy";
    note->release();
    // "Reset MIDI" through a send names the send's channel, counted from 1.
    host.channels[1] = 4;
    FMessage reset("Reset MIDI");
    send->handleMessage(&reset);
    EXPECT_EQ(reset.getInt("Channel"), 5);
    afterInsert.disconnectAll();
    afterSend.disconnectAll();
    insert->release();
    send->release();
}

TEST(MidiEffectsTest, NoEffectIsAPlaceholderAlsoAfterReading)
{
    PMidiEffectBase* placeholder = PMidiEffectBase::create(PMidiEffectBase::kNoEffect);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isPlaceholder());
    EXPECT_EQ(PMidiEffectBase::create("Nobody"), nullptr);
    EXPECT_EQ(PMidiEffectBase::create(nullptr), nullptr);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(placeholder->write(archive));
    }
    stream->rewind();
    auto* copy = new PMidiEffectBase;
    EXPECT_FALSE(copy->isPlaceholder());
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(copy->read(archive));
    }
    EXPECT_TRUE(copy->isPlaceholder());
    EXPECT_TRUE(copy->isLoaded());
    copy->release();
    stream->release();
    placeholder->release();
}

TEST(MidiEffectsTest, TheSlotListOffersNoEffectFirstThenTheVisibleEffects)
{
    PMidiEffectBase::resetMakersForTesting();
    PEffectListValue before;
    EXPECT_EQ(before.countStrings(), 1);
    EXPECT_STREQ(before.getSelectedName(), PMidiEffectBase::kNoEffect);
    PMidiEffectBase::registerMaker("Arpeggio", [] { return new PMidiEffectBase("Arpeggio", nullptr, 0, false, false); },
                                   true);
    PMidiEffectBase::registerMaker("Hidden", [] { return new PMidiEffectBase("Hidden", nullptr, 0, false, false); },
                                   false);
    PMidiEffectBase::registerMaker(PMidiEffectBase::kNoEffect, nullptr, true); // never replaced
    PEffectListValue list;
    ASSERT_EQ(list.countStrings(), 2);
    EXPECT_STREQ(list.getStringAt(1), "Arpeggio");
    EXPECT_TRUE(list.selectName("Arpeggio"));
    EXPECT_FALSE(list.selectName("Hidden"));
    EXPECT_STREQ(list.getSelectedName(), "Arpeggio");
    // A rebuild keeps the chosen entry while it is offered, else falls back to "No Effect".
    list.rebuild();
    EXPECT_STREQ(list.getSelectedName(), "Arpeggio");
    PMidiEffectBase::resetMakersForTesting();
    list.rebuild();
    EXPECT_STREQ(list.getSelectedName(), PMidiEffectBase::kNoEffect);
    EXPECT_EQ(PMidiEffectBase::create("Hidden"), nullptr); // its maker is gone with the others
}

TEST(MidiEffectsTest, ClosingTheEditorSwitchesOffItsValues)
{
    auto* effect = new PMidiEffectBase("Effect", nullptr, 0, true, false);
    UIntValue first{0, 1};
    UIntValue second{0, 1};
    first.setValue(1);
    second.setValue(1);
    effect->addEditorValue(&first);
    effect->addEditorValue(&first);
    effect->addEditorValue(&second);
    EXPECT_FALSE(effect->closeEditor()); // no window was open
    EXPECT_EQ(first.getValue(), 0);
    EXPECT_EQ(second.getValue(), 0);
    first.setValue(1);
    effect->closeEditor(); // the list was emptied
    EXPECT_EQ(first.getValue(), 1);
    effect->release();
}

}} // namespace
} // namespace lumetra::test
