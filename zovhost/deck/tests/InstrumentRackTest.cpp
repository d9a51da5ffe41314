// The instrument rack over the deck: an instrument's outputs get mixer channels (a stereo
// pair one, a mono output one, a plug-in that does not describe its outputs one per even
// output), the rack names their ids, removing the instrument removes exactly its channels,
// and the solo of its channels reaches the MIDI sources that feed it.

#include "zovhost/deck/tests/DeckTestSupport.h"

#include "devices/core/PMidiPort.h"
#include "foundation/messaging/FMessage.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/ANEffect.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A plug-in with `outputs` outputs that describes them (flags per output) or answers nothing.
struct PinnedSynth {
    ZovEffectRecord record{};
    std::vector<int32_t> pinFlags; // empty: effGetOutputProperties is not answered
    PinnedSynth(int32_t outputs, std::vector<int32_t> flags) : pinFlags(std::move(flags))
    {
        record.magic = kEffectMagic;
        record.dispatcher = &dispatch;
        record.numOutputs = outputs;
        record.flags = effFlagsIsSynth | effFlagsCanReplacing;
        record.uniqueID = 0x50696E53;
        record.object = this;
    }
    static intptr_t dispatch(ZovEffectRecord* r, int32_t op, int32_t index, intptr_t, void* ptr, float)
    {
        auto* self = static_cast<PinnedSynth*>(r->object);
        if (op != effGetOutputProperties || self->pinFlags.empty() || index < 0 ||
            index >= int32_t(self->pinFlags.size()))
            return 0;
        auto* pin = static_cast<ZovPinProperties*>(ptr);
        std::snprintf(pin->label, sizeof pin->label, "Out %d", int(index + 1));
        pin->flags = self->pinFlags[size_t(index)];
        return 1;
    }
};

// A MIDI source that records the messages handed to it.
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

class InstrumentRackTest : public DeckTest {
protected:
    void SetUp() override
    {
        DeckTest::SetUp();
        ZOVSynthDevice::startup();
        ZovSynthRack::startup();
        rack = ZovSynthRack::get();
        ASSERT_NE(rack, nullptr);
    }
    void TearDown() override
    {
        rack->removeAll();
        ZOVSynthDevice::shutdown();
        DeckTest::TearDown();
    }
    // The channels of the slot's operator, by output.
    std::vector<int32_t> outputsWithChannels(int32_t slot) const
    {
        std::vector<int32_t> outputs;
        if (ZovSynth* synth = rack->getSynth(slot))
            for (int32_t i = 0; i < ZovSynth::kMaxOutputs; ++i)
                if (synth->getOutputChannel(i))
                    outputs.push_back(i);
        return outputs;
    }

    ZovSynthRack* rack = nullptr;
};

struct Made {
    Made(int32_t outputs, std::vector<int32_t> flags, int32_t slot) : plugIn(outputs, std::move(flags)), effect("Pins")
    {
        effect.attachEffect(&plugIn.record);
        effect.setKind(kInstrumentKind);
        effect.setSlot(slot);
        effect.setActive(true);
    }
    PinnedSynth plugIn;
    ANEffect effect;
};

TEST_F(InstrumentRackTest, OutputsGetChannelsByTheirPairsAndTheRackNamesTheirIds)
{
    Made pair(2, {kZovPinIsStereo, kZovPinIsStereo}, 0);
    rack->createInstrument(&pair.effect, 0);
    ASSERT_NE(rack->getSynth(0), nullptr);
    EXPECT_EQ(outputsWithChannels(0), (std::vector<int32_t>{0}));
    ZOVChannel* stereo = rack->getSynth(0)->getOutputChannel(0);
    EXPECT_TRUE(stereo->isStereo());
    EXPECT_STREQ(stereo->getName().text(), "Out 1");
    EXPECT_EQ(stereo->getKind(), ZOVChannel::kSubmixer | ZOVChannel::kSynth);

    Made mono(4, {0, 0, 0, 0}, 1);
    rack->createInstrument(&mono.effect, 1);
    EXPECT_EQ(outputsWithChannels(1), (std::vector<int32_t>{0, 1, 2, 3}));
    ZOVChannel* third = rack->getSynth(1)->getOutputChannel(3);
    EXPECT_FALSE(third->isStereo());
    EXPECT_EQ(third->PMixerChannel::getChannelId(), 0x87010003u) << "the id it was made with";
    uint32_t word = 0;
    ASSERT_TRUE(rack->getChannelId(third, word));
    EXPECT_EQ(word, 0x00010003u);
    EXPECT_EQ(rack->findInstrumentOfChannel(third), &mono.effect);
    EXPECT_EQ(third->getChannelId(), uint32_t(ZOVChannel::kSubmixer | ZOVChannel::kSynth) << 24 | 0x00010003u);
    EXPECT_EQ(mixer.getChannelCount(), 5);

    // Removing an instrument removes exactly its own channels.
    rack->removeInstrument(0);
    EXPECT_EQ(rack->getSynth(0), nullptr);
    EXPECT_EQ(mixer.getChannelCount(), 4);
    EXPECT_EQ(outputsWithChannels(1).size(), 4u);

    // Without descriptions: a stereo channel on each even output, none on the odd ones.
    Made silent(4, {}, 0);
    rack->createInstrument(&silent.effect, 0);
    EXPECT_EQ(outputsWithChannels(0), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(rack->getSynth(0)->getOutputChannel(2)->isStereo());
    rack->removeAll();
    EXPECT_EQ(mixer.getChannelCount(), 0);
}

TEST_F(InstrumentRackTest, TheLastChannelToLeaveSoloUnsolosTheMidiSources)
{
    Made two(2, {0, 0}, 1);
    rack->createInstrument(&two.effect, 1);
    ASSERT_EQ(outputsWithChannels(1).size(), 2u);
    ZOVSynthInput* input = ZOVSynthDevice::get()->findInputForEffect(&two.effect);
    ASSERT_NE(input, nullptr);
    Source keys;
    ASSERT_TRUE(keys.connect(input));
    ZOVChannel* a = rack->getSynth(1)->getOutputChannel(0);
    ZOVChannel* b = rack->getSynth(1)->getOutputChannel(1);
    std::vector<ZOVChannel*> channels;
    ZovSynthRack::collectChannels(&two.effect, channels);
    EXPECT_EQ(channels, (std::vector<ZOVChannel*>{a, b}));
    // As the studio solos a switch: its flag, then the owner.
    const auto solo = [](ZOVChannel* c, bool on) {
        c->setSolo(on ? 1 : 0);
        c->applySolo(on);
    };
    solo(a, true);
    solo(b, true);
    EXPECT_EQ(keys.heard, (std::vector<std::string>{"SoloOn", "SoloOn"}));
    solo(a, false);
    EXPECT_EQ(keys.heard.size(), 2u) << "the other channel still solos the sources";
    solo(b, false);
    EXPECT_EQ(keys.heard, (std::vector<std::string>{"SoloOn", "SoloOn", "SoloOff"}));
    keys.disconnect(input);
    rack->removeAll();
}

TEST_F(InstrumentRackTest, StoredChannelsReturnAndAnImportMergesAPairsPan)
{
    Made mono(2, {0, 0}, 0);
    rack->createInstrument(&mono.effect, 0);
    ZovSynth* synth = rack->getSynth(0);
    ASSERT_NE(synth, nullptr);
    ZOVChannel* a = synth->getOutputChannel(0);
    ZOVChannel* b = synth->getOutputChannel(1);
    UValue* aVolume = a->queryParameterKind5(ZOVChannel::kTagVolume);
    UValue* bPan = b->queryParameterKind5(ZOVChannel::kTagPan);
    aVolume->setValue(20000);
    bPan->setValue(10000);
    const float aPanStored = a->queryParameterKind5(ZOVChannel::kTagPan)->getNormalized();
    const float bPanStored = bPan->getNormalized();
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(synth->writeChannels(out));
    }
    const std::vector<uint8_t> stored(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    aVolume->setValue(1000);
    bPan->setValue(3000);
    const auto readInto = [&](ZovSynth& target) {
        std::vector<uint8_t> copy = stored;
        FMemoryStream in(copy.data(), int64_t(copy.size()));
        FBinaryArchive archive(&in, false);
        return target.readChannels(archive);
    };
    ASSERT_TRUE(readInto(*synth));
    EXPECT_EQ(aVolume->getValue(), 20000);
    EXPECT_EQ(bPan->getValue(), 10000);
    EXPECT_EQ(a->getKind(), ZOVChannel::kSubmixer | ZOVChannel::kSynth);

    // Into a stereo pair: the second output has no channel; its data is dropped, unless an
    // old-generation project is being imported, which merges the pair's pans.
    Made pair(2, {kZovPinIsStereo, kZovPinIsStereo}, 1);
    rack->createInstrument(&pair.effect, 1);
    ZovSynth* paired = rack->getSynth(1);
    ASSERT_NE(paired, nullptr);
    UValue* pairPan = paired->getOutputChannel(0)->queryParameterKind5(ZOVChannel::kTagPan);
    ASSERT_TRUE(readInto(*paired));
    EXPECT_FLOAT_EQ(pairPan->getNormalized(), aPanStored);
    ZOVMixerDevice* mixerDevice = ZOVMixerDevice::get();
    ASSERT_NE(mixerDevice, nullptr);
    mixerDevice->setImporting(true);
    ASSERT_TRUE(readInto(*paired));
    mixerDevice->setImporting(false);
    EXPECT_NEAR(pairPan->getNormalized(), (aPanStored + bPanStored) / 2.0f, 1e-4f);
    rack->removeAll();
}

}} // namespace
} // namespace lumetra::testing
