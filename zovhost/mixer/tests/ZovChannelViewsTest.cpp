// The channel's views headless: the view kinds go to the makers the view layer installs
// (none here, so none is made), the skin's questions, the strip-width choices, the EQ
// display the channel keeps, and the set menu's value over the device's sets.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mixer/ui/PMixerSet.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UView.h"
#include "zovhost/mixer/ZovMixerSetValue.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Runs the channels inside the real mixer device singleton, with stand-alone maker functions in
// place of the view layer. Those functions note what they were asked for in a shared map, which
// the tests compare with the expected names and clients.
class ZovChannelViewsTest : public PlugInTest {
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        ChannelGainTable::resetForTesting();
        build("");
        // The device must be up before the deck is given its pointer. If startup fails, gtest
        // skips the test body but still runs TearDown.
        ASSERT_TRUE(ZOVMixerDevice::startup());
        deck.setMixer(ZOVMixerDevice::get());
        made.clear();
    }
    void TearDown() override
    {
        // The makers are static on the channel class and would outlive the test. The headless
        // checks expect null views and would fail if an earlier test's makers were still
        // installed.
        ZOVChannel::setViewMakers({});
        ZOVChannel::setStripMaker(nullptr);
        ZOVChannel::setSettingsWindowMaker(nullptr);
        ZOVMixerDevice::shutdown();
        ChannelGainTable::resetForTesting();
        PlugInTest::TearDown();
    }
    ZOVMixerDevice& mixer() { return *ZOVMixerDevice::get(); }
    ZOVChannel* channel(int32_t kind, bool stereo)
    {
        // The kind travels in the top byte of the id, so kind 2 becomes 0x02000000. The result may
        // be null, which callers check.
        ZOVChannel* c = mixer().createChannel(uint32_t(kind) << 24, kind != ZOVChannel::kDisk, stereo);
        // Creation may settle on another kind than the one asked for, so the kind is then set
        // directly.
        if (c && c->getKind() != kind)
            c->setKind(kind);
        deck.number();
        return c;
    }

    // Static because the maker functions have no fixture object to reach. SetUp empties it, so
    // entries do not carry over between tests.
    static inline std::map<std::string, UDescriptionClient*> made;
    static UView* layout(const char* name, UDescriptionClient* client)
    {
        made[name] = client;
        return new UView(URect(0, 0, 10, 10), name);
    }
    static UView* strip(ZOVChannel&, const char* name)
    {
        // The prefix keeps strips apart from layouts of the same name. A strip maker is given the
        // channel instead of a client, so there is no client to record.
        made[std::string("strip ") + name] = nullptr;
        return new UView(URect(0, 0, 10, 10), name);
    }

    LogEngine log;
    FakeDeck deck;
};

TEST_F(ZovChannelViewsTest, EveryKindReachesItsLayoutAndClient)
{
    ZOVChannel* c = channel(ZOVChannel::kDisk, false);
    ASSERT_NE(c, nullptr);
    // Headless: nothing is made for any kind.
    for (int32_t kind : {0, 1000, 1001, 1002, 1004, 1007, 4096, 4224, 4233})
        EXPECT_EQ(c->createView(kind), nullptr) << kind;

    // Only the first of the three makers is installed; together with the strip maker it serves
    // every row of the table below.
    ZOVChannel::setViewMakers({&layout, nullptr, nullptr});
    ZOVChannel::setStripMaker(&strip);
    struct Case {
        int32_t kind;
        const char* name;
        // True where the layout's client is the mixer device, false where it is the channel. Strip
        // rows do not use it.
        bool deviceClient;
    };
    const Case cases[] = {
        {1000, "strip ZOVChannelView", false},
        {1001, "strip ZOVChannelViewNormal", false},
        {1002, "TrackMixerControlStrip", true},
        {1003, "TrackMixerControlStripNormal", true},
        {1004, "ZOVInsertStrip", false},
        {1005, "ZOVSendStrip", false},
        {1006, "ZOVEQStrip", false},
        {4096, "strip ZOVChannelStripSmall", false},
        {4097, "strip ZOVChannelStripNormal", false},
        {4224, "ZOVChannelEmptyStripSmall", false},
        {4225, "ZOVChannelEmptyStrip", false},
        {4226, "ZOVChannelInsertStrip", false},
        {4227, "ZOVChannelEQStrip", false},
        {4228, "ZOVChannelEQStrip2", false},
        {4229, "ZOVChannelSendStrip", false},
        {4230, "ZOVChannelSendStrip2", false},
        {4231, "ZOVChannelStrip6", false},
        {4232, "ZOVChannelStrip7", false},
        {4233, "ZOVChannelStrip8", false},
    };
    for (const Case& k : cases) {
        // Emptied for each kind, so a size of 1 afterwards means this one call asked for exactly
        // one name.
        made.clear();
        UView* view = c->createView(k.kind);
        ASSERT_NE(view, nullptr) << k.kind;
        ASSERT_EQ(made.size(), 1u) << k.kind;
        EXPECT_EQ(made.begin()->first, k.name) << k.kind;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Strip rows are skipped because their recorded client is null.
        if (std::string(k.name).rfind("strip ", 0) != 0) {
            // The cast gives both branches one common pointer type, so the comparison is made
            // between addresses of the client base.
            UDescriptionClient* expected = k.deviceClient ? static_cast<UDescriptionClient*>(&mixer()) : c;
            EXPECT_EQ(made.begin()->second, expected) << k.kind;
        }
        view->release();
    }
    // Neighbours of the table give none.
    for (int32_t kind : {-1, 999, 1008, 4095, 4098, 4223, 4234})
        EXPECT_EQ(c->createView(kind), nullptr) << kind;
}

TEST_F(ZovChannelViewsTest, TheSettingsWindowKindSelectsTheChannelEveryTime)
{
    ZOVChannel* a = channel(ZOVChannel::kDisk, false);
    ZOVChannel* b = channel(ZOVChannel::kDisk, false);
    // Static locals can be used by the lambda without a capture.
    static UView* window = nullptr;
    static int asked = 0;
    // Set again at run time, since a static initialiser runs only once and the test may be
    // repeated in one process.
    asked = 0;
    window = new UView(URect(0, 0, 50, 50), "settings");
    ZOVChannel::setSettingsWindowMaker([](ZOVChannel&) {
        ++asked;
        return window;
    });
    // Selecting the other channel first makes the change to the asked channel visible. Doing it
    // twice shows that the selection happens on later requests too, and the count of 2 that the
    // maker is asked each time.
    mixer().selectChannel(b);
    EXPECT_EQ(a->createView(0), window);
    EXPECT_EQ(mixer().getSelectedChannel(0), a);
    mixer().selectChannel(b);
    EXPECT_EQ(a->createView(0), window);
    EXPECT_EQ(mixer().getSelectedChannel(0), a);
    EXPECT_EQ(asked, 2);
    // Both requests returned this same view, so it is released once.
    window->release();
}

TEST_F(ZovChannelViewsTest, PropertiesFollowKindStereoAndPanner)
{
    ZOVChannel* mono = channel(ZOVChannel::kDisk, false);
    ZOVChannel* group = channel(ZOVChannel::kSubmixer, true);
    ZOVChannel* synth = channel(ZOVChannel::kSynth, true);
    ASSERT_TRUE(mono && group && synth);
    const char* const names[] = {"stereo", "surround", "pan", "disk", "synth", "rewire", "submixer"};
    // Gives one digit per name, in the order of the list. "0011000" therefore means pan and disk,
    // and "1010001" means stereo, pan and submixer.
    auto answers = [&](ZOVChannel* c) {
        std::string out;
        for (const char* name : names)
            out += c->hasProperty(name) ? '1' : '0';
        return out;
    };
    EXPECT_EQ(answers(mono), "0011000");
    EXPECT_EQ(answers(group), "1010001");
    EXPECT_EQ(answers(synth), "1010100");
    // The panner: 1 surround, 2 none.
    mono->queryParameterKind5(ZOVChannel::kTagPanner)->setValue(1);
    EXPECT_EQ(answers(mono), "0111000");
    mono->queryParameterKind5(ZOVChannel::kTagPanner)->setValue(2);
    EXPECT_EQ(answers(mono), "0001000");
    // Exact names only, and the skin's condition is the same question.
    for (const char* other : {"Stereo", "disk ", "", "mono"})
        EXPECT_FALSE(mono->hasProperty(other)) << other;
    EXPECT_FALSE(mono->hasProperty(nullptr));
    EXPECT_TRUE(mono->testCondition("disk"));
    EXPECT_FALSE(mono->testCondition("Disk"));
}

TEST_F(ZovChannelViewsTest, ChoiceListsOfStripWidths)
{
    ZOVChannel* c = channel(ZOVChannel::kDisk, false);
    struct Case {
        int32_t kind;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {0, {"Narrow", "Wide"}},
        {1, {"Narrow", "Wide", "Inserts", "EQs", "EQ +", "Sends", "Sends +"}},
    };
    for (const Case& k : cases) {
        // Kind 0 offers the two widths, and kind 1 the same two followed by five section choices.
        // The range starts at 0, so the maximum is one less than the number of texts: 1 and 6.
        UValue* value = c->createChoiceValue(k.kind);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getMin(), 0);
        EXPECT_EQ(value->getMax(), int32_t(k.texts.size()) - 1);
        for (int32_t i = 0; i < int32_t(k.texts.size()); ++i) {
            value->setValue(i);
            CmStr text;
            value->getString(text);
            EXPECT_STREQ(text.text(), k.texts[size_t(i)].c_str());
        }
        value->release();
    }
    for (int32_t kind : {-1, 2})
        EXPECT_EQ(c->createChoiceValue(kind), nullptr) << kind;
}

TEST_F(ZovChannelViewsTest, TheChannelKeepsOnlyTheLastEqDisplay)
{
    ZOVChannel* c = channel(ZOVChannel::kDisk, false);
    auto* first = new UView(URect(0, 0, 10, 10), "first");
    auto* second = new UView(URect(0, 0, 10, 10), "second");
    // The channel takes a reference of its own on the display it keeps, and gives it up when
    // another display replaces it.
    c->keepEqDisplay(first);
    c->keepEqDisplay(second);
    EXPECT_EQ(c->getEqDisplay(), second);
    first->release(); // the channel released its reference already
    // The display going away is forgotten.
    second->changed(2);
    EXPECT_EQ(c->getEqDisplay(), nullptr);
    // Two references are left: the one from creation and the one the channel took, which it does
    // not release when it forgets the display.
    second->release();
    second->release();
}

TEST_F(ZovChannelViewsTest, TheSetValueNamesTheDeviceSets)
{
    ZovMixerSets& sets = mixer().getMixerSets();
    ASSERT_EQ(sets.getCount(), 2);
    ZovMixerSetValue plain(false);
    ZovMixerSetValue edit(true);
    // The plain value maps directly to the set index, so two sets give a maximum of 1. The edit
    // value puts "EDIT" at 0 and shifts the sets up by one, which gives 2.
    EXPECT_EQ(plain.getMax(), 1);
    EXPECT_EQ(edit.getMax(), 2);
    auto text = [](ZovMixerSetValue& v, int32_t n) {
        v.setValue(n);
        CmStr t;
        v.getString(t);
        return std::string(t.text());
    };
    EXPECT_EQ(text(plain, 0), " 1  All");
    EXPECT_EQ(text(plain, 1), " 2  All but Tracks");
    EXPECT_EQ(text(edit, 0), "EDIT");
    EXPECT_EQ(text(edit, 2), " 2  All but Tracks");
    // A third set read from a record widens the range once asked again.
    {
        // Serves only as a source of set records to write; the device's own sets are what gets
        // read into.
        auto* three = new ZovMixerSets();
        FMemoryStream stream;
        {
            FBinaryArchive archive(&stream, true);
            ASSERT_TRUE(stream.writeInt32(3));
            // The count comes first in the stream and that many sets follow. The indices run 0, 1,
            // 0, so the third record is a copy of the first.
            for (int32_t i = 0; i < 3; ++i)
                ASSERT_TRUE(three->getSet(i % 2)->write(archive));
        }
        // Reading has to begin at the count, so the stream goes back to its start before the
        // reading archive is used.
        stream.rewind();
        FBinaryArchive archive(&stream, false);
        ASSERT_TRUE(sets.read(archive));
        three->release();
    }
    // The value takes its range from the sets when asked to, so this call must follow any change
    // in their number. Three sets plus "EDIT" give 0 to 3.
    edit.updateRange();
    EXPECT_EQ(edit.getMin(), 0);
    EXPECT_EQ(edit.getMax(), 3);
    EXPECT_EQ(text(edit, 0), "EDIT");
    // Value 3 is the set at index 2, the copy of the first. It still reads " 1", so the number
    // shown comes with the set's record and not from its place in the list.
    EXPECT_EQ(text(edit, 3), " 1  All");
}

}} // namespace
} // namespace lumetra::testing
