// A channel's parameter table and its own rules: the 83 rows, panner and plug-in tags, the
// channel id of each kind, bands 1 and 4 following their Q position, and the EQ reset that
// touches only what differs from the defaults.

#include <gtest/gtest.h>

#include <cstring>

#include "devices/core/PStudio.h"
#include "mixer/model/PMixerDevice.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using C = ZOVChannel;

// Text queries answer with a pointer packed into an integer, and this turns it back. It may be
// used for name and title answers but not for counts, tags or flags, which are plain numbers.
const char* text(intptr_t answer) { return reinterpret_cast<const char*>(answer); }

// Spot checks along the table: a row inserted or removed in the middle shifts the later indices
// and fails here, even if the total is corrected.
TEST_F(ZovChannelTest, TheTableHasItsEightyThreeRows)
{
    ZOVChannel channel("Audio 1", nullptr, 0, false);
    EXPECT_EQ(channel.getParameterCount(), 83);
    EXPECT_EQ(channel.queryParameter(PDeviceNode::kQueryCount, 0, nullptr), 83);
    struct Row {
        int32_t index;
        int32_t tag;
        const char* name;
        const char* title;
        const char* shortTitle;
        bool brackets;
        bool linked;
    };
    // Names and titles count differently: "eqType0" has the title "EQ 1 Type", while insert and
    // send names already start at 1. Within a group the tag grows with the row: row 37 is tag
    // 5036, so row 40, three further, is 5039.
    const Row rows[] = {
        {0, 4015, "writeEnable", "Write Enable", "Write Enable", false, true},
        {7, 1026, "pan", "Pan Left-Right", "Pan", true, false},
        {8, C::kTagPanFrontRear, "panY", "Pan Front-Rear", "PanFR", true, false},
        {33, C::kTagEqBypass, "eqBypass", "EQ Bypass", "EQByp.", true, true},
        {37, 5036, "eqType0", "EQ 1 Type", "Type1", false, true},
        {40, 5039, "eqType3", "EQ 4 Type", "Type4", false, true},
        {56, C::kTagBandQ0 + 3, "eqQ3", "EQ 4 Quality", "Q4", true, true},
        {57, 5032, "insertType1", "Insert Type 1", "Ins 1", false, false},
        {62, 5035, "insertEdit2", "Insert Edit 2", "InsEd2", false, false},
        {74, C::kTagSendPre0 + 3, "sendPre4", "Send 4 Pre / Post", "FXPre4", true, true},
        {78, 5083, "sendEdit4", "Send 4 Edit", "FXEdit4", false, true},
        {82, 1053, "sendBus4", "Send 4 Bus", "FXBus4", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The index is used for this one query; the queries below take the tag that it returns.
        EXPECT_EQ(channel.queryParameter(PDeviceNode::kQueryTagAt, row.index, nullptr), row.tag);
        EXPECT_STREQ(text(channel.queryParameter(PDeviceNode::kQueryName, row.tag, nullptr)), row.name);
        EXPECT_STREQ(text(channel.queryParameter(PDeviceNode::kQueryTitle, row.tag, nullptr)), row.title);
        EXPECT_STREQ(text(channel.queryParameter(PDeviceNode::kQueryShortTitle, row.tag, nullptr)), row.shortTitle);
        EXPECT_EQ(channel.queryParameter(PDeviceNode::kQueryBrackets, row.tag, nullptr), row.brackets);
        EXPECT_EQ(channel.queryParameter(PDeviceNode::kQueryFlag4000, row.tag, nullptr), row.linked);
    }
    // The last row and one past it.
    EXPECT_EQ(channel.queryParameter(PDeviceNode::kQueryTagAt, 82, nullptr), 1053);
    // Rows run from 0 to 82, so 83 is the first index outside, and the answer is -1 instead of a
    // tag.
    EXPECT_EQ(channel.queryParameter(PDeviceNode::kQueryTagAt, 83, nullptr), -1);

    // Every value is bound to its tag, with the bracket and group flags of its row.
    EXPECT_EQ(channel.queryParameterKind5(1026), &channel.pan_);
    // The binding holds both ways: the tag finds the value, and the value knows its tag. The flags
    // on the value must also match its row, so pan is not group linked here just as in row 7.
    EXPECT_EQ(channel.pan_.getTag(), 1026);
    EXPECT_TRUE(channel.volume_.wantsEditBrackets());
    EXPECT_TRUE(channel.volume_.getFlags() & PMixerChannel::kGroupLinked);
    EXPECT_FALSE(channel.pan_.getFlags() & PMixerChannel::kGroupLinked);
    EXPECT_EQ(channel.queryParameterKind5(C::kTagBandQ0 + 2), &channel.bands_[2].q);
    EXPECT_EQ(channel.queryParameterKind5(C::kTagSendBus0 + 3), &channel.sends_[3].bus);
}

TEST_F(ZovChannelTest, PannerAndPlugInTagsLieOutsideTheCount)
{
    ZOVChannel channel("Audio 1", nullptr, 0, false);
    CmStr name;
    // The name's number is the tag minus 1065, so the 32 panner tags run from 1066 to 1097, and
    // the tags on either side have no name.
    ASSERT_TRUE(channel.getParameterName(1066, name));
    EXPECT_STREQ(name.text(), "Panner 1");
    ASSERT_TRUE(channel.getParameterName(1097, name));
    EXPECT_STREQ(name.text(), "Panner 32");
    EXPECT_FALSE(channel.getParameterName(1065, name));
    EXPECT_FALSE(channel.getParameterName(1098, name));
    // A panner tag has a name but no value object, so callers must be ready for null.
    EXPECT_EQ(channel.queryParameterKind5(1066), nullptr);
    ASSERT_TRUE(channel.getParameterName(1026, name));
    EXPECT_STREQ(name.text(), "Pan Left-Right");

    struct Case {
        int32_t tag;
        bool automatable;
    };
    // Mostly the edges of ranges: 1066 to 1097 and 6000 to 10095 are automatable, their neighbours
    // outside are not. 8202 lies inside the second range and is refused all the same, so that
    // exception has to be tested before the range.
    for (const Case& c : {Case{8202, false}, {1065, false}, {1066, true}, {1097, true}, {1098, false},
                          {5999, false}, {6000, true}, {10095, true}, {10096, false}, {1025, true}, {1028, false},
                          {C::kTagSendOn0, true}, {5080, false}})
        EXPECT_EQ(channel.isAutomatable(c.tag), c.automatable) << c.tag;
}

TEST_F(ZovChannelTest, TheChannelIdCarriesTheKindAndItsWord)
{
    ZOVChannel audio("Audio 1", nullptr, 95, false);
    audio.setChannelFormat(95);
    EXPECT_EQ(audio.getKind(), C::kDisk);
    // The top byte is the kind, and the number sits above the lowest byte: 95 is 0x5F, which gives
    // 0x01005F00.
    EXPECT_EQ(audio.getChannelId(), 0x01005F00u);
    ZOVChannel group("Group 1", nullptr, 96, false);
    group.setChannelFormat(96);
    EXPECT_EQ(group.getKind(), C::kSubmixer);
    EXPECT_EQ(group.getChannelId(), 0x02000000u);
    ZOVChannel last("Group 256", nullptr, 351, false);
    // Group numbers start again at 96: 351 - 96 = 255 = 0xFF, which gives 0x0200FF00.
    last.setChannelFormat(351);
    EXPECT_EQ(last.getChannelId(), 0x0200FF00u);

    // A group channel's stored id below 0x90000000 is reduced by 0x70000000, wrapping.
    struct Case {
        uint32_t stored;
        uint32_t kept;
    };
    // Unsigned arithmetic wraps: 0x02000100 - 0x70000000 gives 0x92000100, and 0 gives 0x90000000.
    // From 0x90000000 upwards the id is kept as it is, so the two middle rows mark the exact
    // limit.
    for (const Case& c : {Case{0x02000100u, 0x92000100u}, {0x8FFFFFFFu, 0x1FFFFFFFu}, {0x90000000u, 0x90000000u},
                          {0x90000001u, 0x90000001u}, {0u, 0x90000000u}}) {
        group.setChannelId(c.stored);
        // The qualified call reads the id stored in the base class, not the one that ZOVChannel
        // works out from kind and number.
        EXPECT_EQ(group.PChannel::getChannelId(), c.kept) << std::hex << c.stored;
    }
    // An audio channel stores the id unchanged, and a synth channel does not take it over, so its
    // stored id stays 0.
    audio.setChannelId(0x02000100u);
    EXPECT_EQ(audio.PChannel::getChannelId(), 0x02000100u);
    ZOVChannel synth("Synth", nullptr, 120, false);
    synth.setKind(C::kSynth);
    synth.setChannelId(0x04000100u);
    EXPECT_EQ(synth.PChannel::getChannelId(), 0u);
}

// Bands 1 and 4 switch between shelf, peak and pass filters by Q position; 2 and 3 never.
TEST_F(ZovChannelTest, OuterBandsFollowTheirQPosition)
{
    struct Case {
        int32_t band;
        int32_t q;
        int32_t type;
    };
    // The limits lie 300 steps from either end: up to 300 is a shelf, from 32767 - 300 = 32467 a
    // pass filter, and between them a peak. The rows test the last value on each side of a limit.
    const Case cases[] = {
        {0, 300, C::kLowShelf}, {0, 301, C::kPeak},     {0, 32466, C::kPeak},  {0, 32467, C::kHighPass},
        {3, 300, C::kHighShelf}, {3, 301, C::kPeak},    {3, 32466, C::kPeak},  {3, 32467, C::kLowPass},
        {1, 300, C::kPeak},     {2, 32467, C::kPeak},
    };
    for (const Case& c : cases) {
        ZOVChannel channel("Audio 1", nullptr, 0, false);
        channel.setChannelFormat(0);
        channel.resetChannel();
        // Starts from a peak filter with Q in the middle, so that the tested Q alone decides
        // whether the type changes.
        channel.bands_[size_t(c.band)].type.setValue(C::kPeak);
        channel.bands_[size_t(c.band)].q.setType(0);
        channel.bands_[size_t(c.band)].q.setValue(16000);
        engine.log.clear();
        channel.bands_[size_t(c.band)].q.changeValue(c.q);
        EXPECT_EQ(channel.bands_[size_t(c.band)].type.getValue(), c.type) << c.band << " " << c.q;
        // The Q value keeps its own copy of the filter type, with 0 for a peak, and it has to
        // follow the band's type.
        EXPECT_EQ(channel.bands_[size_t(c.band)].q.getFilterType(), c.type == C::kPeak ? 0 : c.type);
        // The type goes to the engine just when it really changed: a Q that leaves the band a peak
        // sends no id 20.
        const bool typeSent = engine.joined().find(" id 20 ") != std::string::npos;
        EXPECT_EQ(typeSent, c.type != C::kPeak) << engine.joined();
        // The automatic type change must close any edit bracket it opens; one left open would make
        // automation treat the type as held by the user.
        EXPECT_FALSE(channel.bands_[size_t(c.band)].type.isEditing());
    }
}

// The bracketed edits of a reset are what automation writing records; unchanged fields
// must make none.
TEST_F(ZovChannelTest, AnEqResetChangesOnlyWhatDiffers)
{
    ZOVChannel channel("Audio 1", nullptr, 0, false);
    channel.setChannelFormat(0);
    channel.resetChannel();
    engine.log.clear();
    // After resetChannel() the fields already hold their defaults, so the reset sends nothing.
    channel.eqReset_.changeValue(1);
    EXPECT_TRUE(engine.log.empty()) << engine.joined();

    // Back to 0 first, so that the next changeValue(1) is a change again and triggers the reset.
    channel.eqReset_.setValue(0);
    // Three different kinds of field in three different bands are moved off their defaults, which
    // gives 3 × 2 = 6 engine lines below.
    channel.bands_[1].gain.setValue(100);
    channel.bands_[3].frequency.setFrequency(5000.0f);
    channel.bands_[0].on.setValue(1);
    engine.log.clear();
    channel.eqReset_.changeValue(1);
    EXPECT_EQ(engine.log.size(), 6u) << engine.joined(); // each field twice: bracket start, then the default
    EXPECT_EQ(channel.bands_[1].gain.getValue(), C::kDefaultBandGain);
    // The frequency is held as a control position, so reading it back may give a little under
    // 12000; adding 0.5 rounds it before the cut to a whole number.
    EXPECT_EQ(int32_t(channel.bands_[3].frequency.getFrequency() + 0.5f), 12000);
    EXPECT_EQ(channel.bands_[0].on.getValue(), 0);
    // The reset switched off the one band that was on, so the summary flag has to fall too.
    EXPECT_EQ(channel.eqActive_.getValue(), 0);
}

TEST_F(ZovChannelTest, ResetGivesTheDefaultChannel)
{
    ZOVChannel channel("Audio 1", nullptr, 12, true);
    channel.setChannelFormat(12);
    // Volume and a send switch are moved first, so the test shows that the reset really writes and
    // does not just find the defaults in place.
    channel.volume_.setValue(100);
    channel.sends_[2].on.setValue(1);
    channel.resetChannel();
    EXPECT_EQ(channel.volume_.getValue(), 25856);
    EXPECT_EQ(channel.pan_.getValue(), 16383);
    for (int32_t b = 0; b < C::kBands; ++b) {
        const C::Band& band = channel.bands_[size_t(b)];
        EXPECT_EQ(band.type.getValue(), C::kBandDefaults[size_t(b)].type);
        EXPECT_EQ(band.q.getValue(), C::kBandDefaults[size_t(b)].q);
        EXPECT_EQ(band.gain.getValue(), 16383);
        EXPECT_EQ(int32_t(band.frequency.getFrequency() + 0.5f), int32_t(C::kBandDefaults[size_t(b)].frequency));
        EXPECT_EQ(band.lowerBound.getFloatValue(), 20.0f);
        EXPECT_EQ(band.upperBound.getFloatValue(), 20000.0f);
    }
    for (int32_t s = 0; s < C::kSends; ++s) {
        EXPECT_EQ(channel.sends_[size_t(s)].bus.getKind(), ZOVBusValue::kSendByOutput);
        EXPECT_EQ(channel.sends_[size_t(s)].on.getValue(), 0);
    }
    EXPECT_EQ(channel.inputBus_.getKind(), ZOVBusValue::kStereoInput);
    const ChannelGainRecord* record = ChannelGainTable::instance().getRecord(12);
    // The reset also has to reach the gain table, or the channel would show the default volume
    // while the table still held the old one.
    EXPECT_EQ(record->volume, 25856);
    EXPECT_EQ(record->pan, 16383);
}

// Registers itself as the global source of modifier keys for as long as it lives, so a test
// presses keys by setting last. The destructor clears the pointer, which would otherwise outlive
// the object.
class Modifiers : public PModifierSource {
public:
    Modifiers() { PModifierSource::set(this); }
    ~Modifiers() { PModifierSource::set(nullptr); }
    uint32_t getModifiers() override { return last; }
    uint32_t getLastModifiers() override { return last; }
    uint32_t last = 0;
};

constexpr uint32_t kShift = 1;
constexpr uint32_t kOption = 2;
constexpr uint32_t kCommand = 4;

// Command-click on an output bus or insert switch sets every channel of the mixer; with
// shift, only the selected ones; a plain click only the channel itself.
TEST_F(ZovChannelTest, CommandClickAppliesToEveryOrEverySelectedChannel)
{
    // Declared before the device and the channels, so it is destroyed after them and remains a
    // valid source as long as they exist.
    Modifiers modifiers;
    PMixerDevice device("Mixer");
    std::vector<ZOVChannel*> channels;
    for (int32_t n = 0; n < 3; ++n) {
        auto* channel = new ZOVChannel(("Audio " + std::to_string(n + 1)).c_str(), &device, n, false);
        channel->setChannelFormat(uint32_t(n));
        channel->resetChannel();
        device.addChannel(channel);
        channels.push_back(channel);
    }
    // The third channel alone is selected, so the shift row can tell "selected" from "every" and
    // from "clicked".
    channels[2]->getSelectionValue().setValue(1);
    auto values = [&](int32_t tag) {
        std::vector<int32_t> v;
        for (ZOVChannel* channel : channels)
            v.push_back(channel->queryParameterKind5(tag)->getValue());
        return v;
    };
    struct Case {
        uint32_t modifiers;
        int32_t tag;
        std::vector<int32_t> expected;
    };
    // With command and shift the clicked channel is set although it is not selected: {1, 0, 1}.
    // Shift without command does not spread.
    const Case cases[] = {
        {0, C::kTagInsertOn0, {1, 0, 0}},
        {kCommand, C::kTagInsertOn0 + 1, {1, 1, 1}},
        {kCommand | kShift, C::kTagInsertOn0, {1, 0, 1}},
        {kShift, C::kTagInsertOn0 + 1, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        // Both switches are cleared in every channel, so a row cannot pass on what the row before
        // left behind.
        for (ZOVChannel* channel : channels)
            for (int32_t slot = 0; slot < 2; ++slot)
                channel->inserts_[size_t(slot)].activeValue_.setValue(0);
        modifiers.last = c.modifiers;
        channels[0]->queryParameterKind5(c.tag)->changeValue(1);
        EXPECT_EQ(values(c.tag), c.expected) << c.modifiers << " " << c.tag;
    }
    // The spread value acts on each channel as its own change would.
    EXPECT_EQ(channels[1]->insertOnMask_, 2);
    // Still 1 from the command-click on the second slot: the later rows cleared the switch with
    // setValue, which does not update the mask or this flag.
    EXPECT_EQ(channels[1]->insertActive_.getValue(), 1);
    // Other tags do not spread.
    modifiers.last = kCommand;
    channels[0]->eqBypass_.changeValue(1);
    EXPECT_EQ(channels[1]->eqBypass_.getValue(), 0);
}

TEST_F(ZovChannelTest, AnInsertSwitchIsRefusedWhileTheInsertsAreBypassed)
{
    ZOVChannel channel("Audio 1", nullptr, 0, false);
    channel.setChannelFormat(0);
    channel.resetChannel();
    // The mask has one bit for each slot: slot 1 gives 1 << 1 = 2.
    channel.inserts_[1].activeValue_.changeValue(1);
    EXPECT_EQ(channel.insertOnMask_, 2);
    EXPECT_EQ(channel.insertActive_.getValue(), 1);
    channel.insertsBypass_.setValue(1);
    // The refusal puts the value back to 0 and leaves the mask as it was, so switch and mask still
    // agree.
    channel.inserts_[0].activeValue_.changeValue(1);
    EXPECT_EQ(channel.inserts_[0].activeValue_.getValue(), 0);
    EXPECT_EQ(channel.insertOnMask_, 2);
    channel.insertsBypass_.setValue(0);
    // Once the last bit is gone, the mask is 0 and insertActive_ falls with it.
    channel.inserts_[1].activeValue_.changeValue(0);
    EXPECT_EQ(channel.insertOnMask_, 0);
    EXPECT_EQ(channel.insertActive_.getValue(), 0);
}

// Option-click toggles solo defeat; a plain click on a defeated channel only lifts it.
TEST_F(ZovChannelTest, OptionClickOnSoloTogglesSoloDefeat)
{
    Modifiers modifiers;
    ZOVChannel channel("Audio 1", nullptr, 0, false);
    channel.setChannelFormat(0);
    channel.resetChannel();
    modifiers.last = kOption;
    // The option-click arrives as a change of solo to 1. The channel toggles the defeat instead
    // and sets solo back to 0, so the next changeValue(1) is a real change again.
    channel.solo_.changeValue(1);
    EXPECT_EQ(channel.soloDefeat_.getValue(), 1);
    EXPECT_EQ(channel.isSoloDefeat(), 1);
    EXPECT_EQ(channel.solo_.getValue(), 0);
    channel.solo_.changeValue(1);
    EXPECT_EQ(channel.soloDefeat_.getValue(), 0);
    EXPECT_EQ(channel.solo_.getValue(), 0);

    // Defeats the channel once more, so the plain click below has something to lift.
    channel.solo_.changeValue(1);
    EXPECT_EQ(channel.isSoloDefeat(), 1);
    modifiers.last = 0;
    channel.solo_.changeValue(1);
    EXPECT_EQ(channel.soloDefeat_.getValue(), 0);
    EXPECT_EQ(channel.isSoloDefeat(), 0);
    EXPECT_EQ(channel.solo_.getValue(), 0) << "the click lifts the defeat, it does not solo";
    // With the defeat gone, a second plain click solos the channel as usual.
    channel.solo_.changeValue(1);
    EXPECT_EQ(channel.solo_.getValue(), 1);
}

}} // namespace
} // namespace lumetra::testing
