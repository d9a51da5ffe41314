// The track mixer window over a mixer of two audio channels and a group channel: the
// display filter, hidden strips, the arrow keys, the style buttons and the strips'
// coalesced rebuilds, driven through the headless host's keys and the values the skin's
// controls bind to.
#include <gtest/gtest.h>

#include <vector>

#include "devices/core/PStudio.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "mixer/track/PTrackEffectWindow.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UMenu.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/track/PTrackMixerStrips.h"
#include "mixer/track/PTrackMixerWindow.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/attributes/FAttributes.h"
#include "framework/GAction.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/ui/KeyCodes.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Window = ::lumetra::PTrackMixerWindow;
using Filter = ::lumetra::ChannelDisplayFilter;

// Builds a studio with an audio mixer and a track mixer device that has the audio mixer as a
// member, then opens the device's window and drains the pending work. A test body therefore starts
// from a window at rest. With withMidi set, two MIDI channels are added before the ports are
// activated and the window is created.
class TrackMixerWindowTest : public WindowTest {
protected:
    explicit TrackMixerWindowTest(bool withMidi = false)
    {
        // The gain table and the MIDI mixer are process-wide, so they are reset here as well as in
        // the destructor. Otherwise channels or gains from an earlier test would leak into this
        // one.
        ChannelGainTable::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile));
        studio = new PStudio();
        audio = new PMixerDevice("ZOV Mixer");
        // The channels end up at mixer indices 0, 1 and 2, which are the numbers selected()
        // reports, although Bus is constructed with number 96.
        guitar = add("Guitar", 0, 1, ZOVChannel::kDisk);
        piano = add("Piano", 1, 2, ZOVChannel::kDisk);
        bus = add("Bus", 96, 3, 2);
        device = new PTrackMixerDevice();
        // In the studio, so that stored paths find the nodes again.
        audio->retain();
        studio->addDevice(audio, 7);
        // The extra reference is the fixture's own. The destructor gives it back before the studio
        // is deleted, so the pointer stays good for the whole test.
        device->retain();
        studio->addDevice(device, 7);
        device->addMember(audio);
        if (withMidi) {
            // Ids between and after the audio channels' (whose kind fills the top byte).
            bass = addMidi("Bass", (1u << 24) + 1);
            choir = addMidi("Choir", (2u << 24));
        }
        device->activatePorts();
        set = device->getAttributesSet(0);
        // The cast gives null if the view is of another class, and the destructor allows for that
        // by checking the pointer before it closes the window.
        window = dynamic_cast<Window*>(device->createView(PTrackMixerDevice::kWindowView));
        settle();
    }
    ~TrackMixerWindowTest() override
    {
        // The window goes first, while the devices and channels it shows still exist. A test that
        // closes the window itself must set the pointer to null, or it would be closed twice.
        if (window)
            window->close();
        run();
        // Undoes the constructor's activatePorts, after the window is closed and before the device
        // reference is given back.
        device->deactivatePorts(false);
        PMidiMixerDevice::resetForTesting();
        device->release();
        audio->release();
        delete studio;
        ChannelGainTable::resetForTesting();
    }

    // The creation reference is given back once the MIDI mixer has the channel, so the returned
    // pointer is borrowed. It must not be used after the mixer has been reset.
    PMidiChannel* addMidi(const char* name, uint32_t id)
    {
        auto* channel = new PMidiChannel();
        channel->setName(name);
        channel->setChannelId(id);
        PMidiMixerDevice::instance().addMidiChannel(channel);
        channel->release();
        return channel;
    }

    // Kind and id are set before the insertion, so the channel is complete when the mixer sorts it
    // into place. In contrast to addMidi, no reference is released here.
    ZOVChannel* add(const char* name, int32_t number, uint32_t id, int32_t kind)
    {
        auto* channel = new ZOVChannel(name, audio, number, false);
        channel->setKind(kind);
        channel->setChannelId(id);
        audio->insertChannelSorted(channel);
        return channel;
    }

    // Lists the channels in strip order, leaving out views that are not channel strips. Tests
    // compare the whole vector, so a wrong order fails just as a missing strip does.
    std::vector<PDeviceNode*> shown() const
    {
        std::vector<PDeviceNode*> out;
        for (UView* strip : window->getStrips())
            if (auto* s = dynamic_cast<PChannelStrip*>(strip))
                out.push_back(s->getChannel());
        return out;
    }
    // Gives null when the channel has no strip at the moment, for instance because the filter
    // leaves it out. Look the strip up again after a filter change instead of keeping the old
    // pointer.
    PTrackMixerChannelStrip* stripOf(PDeviceNode* channel) const
    {
        for (UView* strip : window->getStrips())
            if (auto* s = dynamic_cast<PTrackMixerChannelStrip*>(strip); s && s->getChannel() == channel)
                return s;
        return nullptr;
    }
    // The idle loop's share: posted messages, then deferred change notices, until none
    // is left (posting from a handler waits for the next round).
    void settle()
    {
        run();
        // Messages come before notices, so a notice deferred by a message handler is flushed in
        // the same round, while a message posted by a notice waits for the next one. The limit of
        // eight rounds keeps handlers that go on posting from hanging the test.
        for (int round = 0; round < 8; ++round) {
            FMessenger::getMessenger()->dispatch();
            FDependencies::getTable().flushDeferred(nullptr);
        }
        run();
    }
    // Goes through the control strip's value rather than the window, so the path from the control
    // to the rebuilt strips is tested too. On return the strips match the new bits.
    void setFilter(int32_t bits)
    {
        window->getControlStrip()->getDisplayFilter().changeValue(bits);
        settle();
    }
    // The index of the selected channel, read from the device's own value rather than from the
    // window.
    int32_t selected() const { return device->queryParameterKind5(PMixerDevice::kSelectedTag)->getValue(); }
    // Sends the key through the host and then drains what it caused, so expectations may follow
    // directly.
    void press(uint8_t key)
    {
        host.key(key);
        settle();
    }

    LogEngine engine;
    PStudio* studio = nullptr;
    PMixerDevice* audio = nullptr;
    ZOVChannel* guitar = nullptr;
    ZOVChannel* piano = nullptr;
    ZOVChannel* bus = nullptr;
    PMidiChannel* bass = nullptr;
    PMidiChannel* choir = nullptr;
    PTrackMixerDevice* device = nullptr;
    PTrackMixerAttributesSet* set = nullptr;
    Window* window = nullptr;
};

// The untouched window shows all three channels. After that, each filter word is checked in three
// places: the strips shown, the stored attribute and the first switch of the control strip.
TEST_F(TrackMixerWindowTest, FilterBitsPickTheChannelsShownAndAreStored)
{
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getDisplayFilter().bits, Filter::kAll);
    EXPECT_EQ(shown(), (std::vector<PDeviceNode*>{guitar, piano, bus}));
    struct Case {
        int32_t bits;
        std::vector<PDeviceNode*> expected;
    };
    // Bit 1 takes the two disk channels and bit 2 the group channel. Bit 16 is for MIDI channels,
    // of which this fixture has none, so 16 shows as little as 0 does. The word 3 is 1 + 2 and
    // shows all three.
    const Case cases[] = {
        {1, {guitar, piano}}, {2, {bus}}, {16, {}}, {0, {}}, {3, {guitar, piano, bus}}, {Filter::kAll, {guitar, piano, bus}},
    };
    for (const Case& c : cases) {
        setFilter(c.bits);
        EXPECT_EQ(shown(), c.expected) << c.bits;
        // The filter belongs to the window as a whole, so it is stored under the device and not
        // under a channel.
        EXPECT_EQ(set->getAttributes(device, false)->getInt64Value(PTrackMixerAttributesSet::kFilterKey), c.bits);
        // The control strip's switches follow the word.
        EXPECT_EQ(window->getControlStrip()->getFilterSwitch(0).getValue(), c.bits & 1) << c.bits;
    }
}

// Checks the mapping from kind to bit directly, without the window. A channel has at most one bit,
// even where its kind word has two set.
TEST_F(TrackMixerWindowTest, ChannelBitsComeFromTheExactClassAndTheKindWord)
{
    struct Case {
        int32_t kind;
        uint32_t bit;
    };
    // Where a kind combines 2 with another bit, the other one wins: 3 gives 1, 6 gives 4 and 10
    // gives 8. The 2 counts when it stands alone, and a kind of 0 gives no bit.
    for (const Case& c : {Case{1, 1}, Case{3, 1}, Case{2, 2}, Case{4, 4}, Case{6, 4}, Case{8, 8}, Case{10, 8}, Case{0, 0}}) {
        bus->setKind(c.kind);
        EXPECT_EQ(Filter::bitOf(bus), c.bit) << c.kind;
    }
    // An instance of the base class itself, not of ZOVChannel, so it gets no bit.
    PMixerChannel plain("Plain", audio, 0);
    EXPECT_EQ(Filter::bitOf(&plain), 0u);
    Filter all;
    EXPECT_FALSE(all.accepts(&plain)) << "a channel with no bit is never shown";
    // The channel lives on the stack, so the mixer has to let go of it before the scope ends.
    audio->removeChannel(&plain);
}

TEST_F(TrackMixerWindowTest, AHiddenStripGoesOnceTheRemovalIsHandledAndHideableShowsItAgain)
{
    // With the hideable bit set, hidden channels stay visible and the removal below would never
    // show. The bit is therefore cleared first.
    setFilter(Filter::kAll & ~Filter::kHideable);
    PTrackMixerChannelStrip* strip = stripOf(piano);
    ASSERT_NE(strip, nullptr);
    // The strip is still present right after the change, because its removal waits in the message
    // queue. Once settle() has run, this pointer must not be used again.
    strip->getHiddenValue().changeValue(1);
    EXPECT_EQ(shown().size(), 3u) << "the removal is posted";
    settle();
    EXPECT_EQ(shown(), (std::vector<PDeviceNode*>{guitar, bus}));
    ASSERT_NE(set->getAttributes(piano, false), nullptr);
    // The hidden state is stored under the channel, so it outlives the strip that set it.
    EXPECT_EQ(set->getAttributes(piano, false)->getInt64Value(PTrackMixerAttributesSet::kHiddenKey), 1);
    // The "Hideable" bit shows hidden channels too.
    setFilter(Filter::kAll);
    EXPECT_EQ(shown(), (std::vector<PDeviceNode*>{guitar, piano, bus}));
    // Its view menu's "Hideable" shows it again for good.
    PTrackMixerChannelStrip* back = stripOf(piano);
    // This is a new strip for the same channel. It comes up with its hidden value at 1, which
    // shows that the state was read back from the stored attributes.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getHiddenValue().getValue(), 1);
    // Choosing the menu item toggles the hidden value, here from 1 back to 0. Both the value and
    // the stored attribute have changed without waiting for the message loop.
    back->getViewMenu()->changeValue(PTrackMixerChannelStrip::kHiddenTag);
    EXPECT_EQ(back->getHiddenValue().getValue(), 0);
    EXPECT_EQ(set->getAttributes(piano, false)->getInt64Value(PTrackMixerAttributesSet::kHiddenKey), 0);
}

// A search wraps when it starts at the end it is heading for, not when it reaches that end on the
// way. With filter 1, Right from Piano (1) finds Bus (2) hidden and stays at 1. Right from Bus
// starts at the end, so it wraps to Guitar (0).
TEST_F(TrackMixerWindowTest, ArrowsWrapOnceAndSkipWhatTheFilterHides)
{
    struct Case {
        int32_t bits;
        ZOVChannel* from;
        uint8_t key;
        int32_t expected;
    };
    // The expected numbers are channel indices: Guitar 0, Piano 1, Bus 2. Some cases start on a
    // channel the filter hides, since a selection can outlast a filter change.
    const Case cases[] = {
        {Filter::kAll, guitar, ui::kKeyRight, 1}, // a plain step
        {Filter::kAll, bus, ui::kKeyRight, 0},    // past the end to the first
        {Filter::kAll, guitar, ui::kKeyLeft, 2},  // before the first to the last
        {1, piano, ui::kKeyRight, 1},             // only hidden channels follow: nothing
        {1, bus, ui::kKeyRight, 0},               // wrapped to a shown one
        {2, bus, ui::kKeyRight, 2},               // wrapped, then on to the only one shown
        {2, guitar, ui::kKeyLeft, 2},             // wrapped to the last, which is shown
        {1, bus, ui::kKeyLeft, 1},                // skips back over nothing hidden
    };
    for (const Case& c : cases) {
        setFilter(c.bits);
        device->selectChannel(c.from);
        // Delivers the notices of the selection just made, so that the key press starts from the
        // new channel and not from the previous case's.
        FDependencies::getTable().flushDeferred(nullptr);
        press(c.key);
        EXPECT_EQ(selected(), c.expected) << c.bits << " " << c.from->getName().text() << " " << int(c.key);
        // The selection is kept twice, as an index in the device and as a flag on the channel, and
        // the two have to agree.
        EXPECT_EQ(device->getChannel(selected())->getParameterInt(PMixerDevice::kSelectedTag), 1);
    }
}

// One key press moves the volume by a 128th of its range, in whole numbers, and leaves the other
// channels alone.
TEST_F(TrackMixerWindowTest, UpAndDownStepTheSelectedVolumeByAHundredTwentyEighthOfItsRange)
{
    UValue* volume = piano->queryParameterKind5(Window::kVolumeTag);
    UValue* other = guitar->queryParameterKind5(Window::kVolumeTag);
    ASSERT_TRUE(volume && other);
    const int32_t step = (volume->getMax() - volume->getMin()) / 128;
    EXPECT_EQ(step, 255);
    device->selectChannel(piano);
    // Both volumes start at the same value, so an accidental change to the other channel shows. Up
    // gives 25856 + 255 = 26111, and the two Downs then give 25856 and 25601.
    volume->setValue(25856);
    other->setValue(25856);
    press(ui::kKeyUp);
    EXPECT_EQ(volume->getValue(), 25856 + step);
    EXPECT_EQ(other->getValue(), 25856) << "only the selected channel";
    press(ui::kKeyDown);
    press(ui::kKeyDown);
    EXPECT_EQ(volume->getValue(), 25856 - step);
    // At the ends the value stays within its range.
    for (int32_t start : {volume->getMax() - step + 1, volume->getMax() - step, volume->getMax()}) {
        volume->setValue(start);
        press(ui::kKeyUp);
        EXPECT_EQ(volume->getValue(), std::min(start + step, volume->getMax())) << start;
    }
    EXPECT_EQ(controller->getLastModifiers() & UKeyCode::kOption, 0u) << "the option bit is cleared afterwards";
}

// Pressing a style button sets the shared style value at once, while the strips take it over when
// the message loop runs.
TEST_F(TrackMixerWindowTest, StyleButtonsForInsertsOrSendsSelectWideAndEveryStripFollows)
{
    PTrackMixerControlStrip* strip = window->getControlStrip();
    struct Case {
        int32_t button;
        int32_t style;
    };
    // Button 0 selects narrow (0), and buttons 1, 2, 5 and 7 select wide (1). Going back to 0 in
    // between gives each wide button a real change to make.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{0, 0}, Case{2, 1}, Case{0, 0}, Case{5, 1}, Case{0, 0}, Case{7, 1}}) {
        strip->getStyleButton(c.button).changeValue(1);
        EXPECT_EQ(strip->getStyleValue().getValue(), c.style) << c.button;
        EXPECT_EQ(strip->getStyleButton(c.button).getValue(), 0) << "the button springs back";
        settle();
        // Looks the strips up after settle() and checks all those shown, not just the first.
        for (PDeviceNode* channel : shown())
            EXPECT_EQ(stripOf(channel)->getViewType()->getValue(), c.style) << c.button;
        ASSERT_NE(set->getAttributes(guitar, false), nullptr);
        EXPECT_EQ(set->getAttributes(guitar, false)->getInt64Value(PTrackMixerAttributesSet::kViewKey), c.style);
    }
    // The view menu's items do the same: 1100 narrow, 1101 wide, 1204 the MIDI bit.
    strip->getViewMenu()->changeValue(1100);
    EXPECT_EQ(strip->getStyleValue().getValue(), 0);
    strip->getViewMenu()->changeValue(1101);
    EXPECT_EQ(strip->getStyleValue().getValue(), 1);
    strip->getViewMenu()->changeValue(1204);
    EXPECT_EQ(strip->getDisplayFilter().getValue(), Filter::kAll & ~Filter::kMidi);
}

// A view change asks for a rebuild and does not carry it out, so several changes before the loop
// runs cost one rebuild, which uses the last value.
TEST_F(TrackMixerWindowTest, TwoQuickViewChangesRebuildTheStripOnce)
{
    PTrackMixerChannelStrip* strip = stripOf(guitar);
    ASSERT_NE(strip, nullptr);
    // Counts are compared with this starting value, because the strip has already been built while
    // the window was opening.
    const int32_t builds = strip->getBuildCount();
    strip->getViewType()->changeValue(0);
    strip->getViewType()->changeValue(1);
    EXPECT_EQ(strip->getBuildCount(), builds) << "nothing before the loop runs";
    settle();
    EXPECT_EQ(strip->getBuildCount(), builds + 1);
    EXPECT_EQ(set->getAttributes(guitar, false)->getInt64Value(PTrackMixerAttributesSet::kViewKey), 1);
    // Narrow builds the small menu strip over the channel's narrow strip.
    strip->getViewType()->changeValue(0);
    settle();
    EXPECT_EQ(strip->getBuildCount(), builds + 2);
    EXPECT_EQ(strip->getWidth(), 48);
}

// A restored snapshot has to reach the open window as well as the stored set.
TEST_F(TrackMixerWindowTest, ARecalledSetReappliesFilterAndStyles)
{
    // The window already starts with all bits on, so going by way of 3 makes the next call a real
    // change that writes the full filter into the set before the snapshot is taken.
    setFilter(3);
    setFilter(Filter::kAll);
    FMemoryStream* before = device->createSnapshot(set);
    ASSERT_NE(before, nullptr);
    // Moves the filter and one strip's style away from the snapshot, so that the restore has
    // something to undo.
    setFilter(1);
    stripOf(guitar)->getViewType()->changeValue(0);
    settle();
    EXPECT_EQ(shown(), (std::vector<PDeviceNode*>{guitar, piano}));
    ASSERT_TRUE(device->restoreSnapshot(set, before));
    // The caller owns the snapshot stream and releases it once the set has been restored from it.
    before->release();
    // The restore reaches the window by way of deferred notices. They are flushed first, and
    // settle() then runs the messages they post.
    FDependencies::getTable().flushDeferred(nullptr);
    settle();
    EXPECT_EQ(shown(), (std::vector<PDeviceNode*>{guitar, piano, bus}));
    EXPECT_EQ(window->getControlStrip()->getDisplayFilter().getValue(), Filter::kAll);
}

TEST_F(TrackMixerWindowTest, ClosingStoresTheScrollPositionAndDetachesFromTheDevice)
{
    EXPECT_EQ(device->getMixerWindow(), window);
    window->close();
    // Keeps the fixture's destructor from closing the window a second time.
    window = nullptr;
    settle();
    EXPECT_EQ(device->getMixerWindow(), nullptr);
    // Checks that a scroll position was stored, not which one.
    EXPECT_NE(set->getAttributes(device, false)->find(PTrackMixerAttributesSet::kScrollKey), nullptr);
}


// Hands the window a context menu message directly and looks at what was added to the menu. The
// menu and the message are locals, so the window has to be done with them when handleMessage
// returns.
TEST_F(TrackMixerWindowTest, TheContextMenuOffersTheMixerFilesAndTheMeterSwitches)
{
    UContextMenu menu;
    FMessage message(UContextMenu::kContextMenuMessage);
    message.setObject("ContextMenu", &menu, 0);
    window->handleMessage(&message);
    // The eight tags from 5072 to 5079 are the mixer file items.
    for (int32_t tag = 5072; tag <= 5079; ++tag)
        EXPECT_NE(menu.getMenu()->findItemByTag(tag), nullptr) << tag;
    for (int32_t tag : {PMixerDevice::kMeterFastTag, PMixerDevice::kMeterHoldTag})
        EXPECT_NE(menu.getMenu()->findItemByTag(tag), nullptr) << tag;
    EXPECT_EQ(menu.countActions(), 0) << "the link items perform their actions themselves";
}

TEST_F(TrackMixerWindowTest, SoloMuteAndCopyActOnTheSelectedChannelsAndAskingActsOnNothing)
{
    // Wraps a named Edit action in a message and returns the window's answer, 1 when it takes the
    // action and 0 when it does not. Id 2000 performs the action, while 2001 asks whether it could
    // be performed.
    auto send = [&](const char* name, uint32_t id) {
        FMessage message(id);
        message.setObject("Action", new GAction("Edit", name), 1);
        return offerMessage(window, &message);
    };
    // Must come before the first selection, since it depends on no channel being selected.
    EXPECT_EQ(send("Copy", 2000), 0) << "no channel selected: the mixer window's";
    device->selectChannel(piano);
    // Kept to tell asking from doing: the value must be unchanged after 2001 and different after
    // 2000.
    const int32_t solo = piano->getParameterInt(Window::kSoloTag);
    EXPECT_EQ(send("Solo", 2001), 1);
    EXPECT_EQ(piano->getParameterInt(Window::kSoloTag), solo);
    EXPECT_EQ(send("Solo", 2000), 1);
    EXPECT_NE(piano->getParameterInt(Window::kSoloTag), solo);
    EXPECT_EQ(guitar->getParameterInt(Window::kSoloTag), 0) << "only the selected channel";
    EXPECT_EQ(send("Copy", 2000), 1);
    // Copying goes through the audio mixer that holds the channel, whose copy value is 1
    // afterwards.
    EXPECT_EQ(audio->queryParameterKind5(PMixerDevice::kCopyTag)->getValue(), 1);
    EXPECT_EQ(controller->getLastModifiers() & UKeyCode::kShift, 0u);
}

TEST_F(TrackMixerWindowTest, TheWindowsAttributesCarryTheMasterSwitchAndTheScrollPosition)
{
    FAttributes attributes;
    ASSERT_TRUE(window->saveAttributes(attributes));
    EXPECT_EQ(attributes.getInt("master"), 0);
    // A scroll position of 0 is possible, so -1 makes it visible if getInt64 leaves the variable
    // untouched.
    int64_t position = -1;
    EXPECT_TRUE(attributes.getInt64("hPos", position));
    EXPECT_EQ(position, window->getScrollPosition());
    // Reuses the saved attributes with the master switch turned on, so the scroll position is
    // loaded back unchanged.
    attributes.setInt("master", 1);
    window->loadAttributes(attributes);
    // Without a ZOV mixer no master strip can be shown; the switch is stored all the same.
    EXPECT_EQ(window->getMasterStrip(), nullptr);
    EXPECT_EQ(set->getAttributes(device, false)->getInt64Value(PTrackMixerAttributesSet::kMasterKey), 1);
}

class TrackMixerMidiTest : public TrackMixerWindowTest {
protected:
    // The settings windows' common strip is the process-wide track mixer's.
    TrackMixerMidiTest() : TrackMixerWindowTest(true) { PTrackMixerDevice::resetForTesting(device); }
    // Runs before the base destructor, so the process-wide pointer is cleared while the device it
    // refers to still exists.
    ~TrackMixerMidiTest() override { PTrackMixerDevice::resetForTesting(); }
};

// MIDI and audio strips are mixed in one row by channel id instead of standing in two groups.
TEST_F(TrackMixerMidiTest, MidiAndAudioStripsStandInIdOrderAndTheFilterTellsThemApart)
{
    EXPECT_EQ(shown(), (std::vector<PDeviceNode*>{guitar, bass, piano, bus, choir}));
    ASSERT_NE(stripOf(bass), nullptr);
    bool content = false;
    // Searches the direct children, since the channel's own strip sits beside the menu strip
    // inside the track mixer's strip.
    for (UView* child = stripOf(bass)->getFirstChild(); child; child = stripOf(bass)->getChildAfter(child))
        content = content || dynamic_cast<PMidiChannelStrip*>(child) != nullptr;
    EXPECT_TRUE(content) << "the MIDI channel's own strip below the menu strip";
    struct Case {
        int32_t bits;
        std::vector<PDeviceNode*> expected;
    };
    // The word 17 is 16 + 1, so it shows MIDI and disk channels together and leaves out the group
    // channel, with the id order kept.
    for (const Case& c : {Case{16, {bass, choir}}, Case{1, {guitar, piano}}, Case{17, {guitar, bass, piano, choir}}}) {
        setFilter(c.bits);
        EXPECT_EQ(shown(), c.expected) << c.bits;
    }
}

// The step rule is the same as for audio: the range from -1 to 127 spans 128, and 128 / 128 gives
// a step of 1.
TEST_F(TrackMixerMidiTest, UpArrowRaisesAMidiVolumeByOne)
{
    UValue* volume = bass->queryParameterKind5(Window::kVolumeTag);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->getMin(), -1);
    EXPECT_EQ(volume->getMax(), 127);
    device->selectChannel(bass);
    struct Step {
        int32_t from;
        uint8_t key;
        int32_t to;
    };
    // The starts at 127 and -1 check that the value stays at either end and neither leaves the
    // range nor wraps.
    for (const Step& s : {Step{100, ui::kKeyUp, 101}, Step{126, ui::kKeyUp, 127}, Step{127, ui::kKeyUp, 127},
                          Step{0, ui::kKeyDown, -1}, Step{-1, ui::kKeyDown, -1}}) {
        volume->setValue(s.from);
        press(s.key);
        EXPECT_EQ(volume->getValue(), s.to) << s.from;
    }
}

// The settings window lays its parts out side by side, and parts that do not apply to the channel
// keep their container at zero width.
TEST_F(TrackMixerMidiTest, AMidiChannelsSettingsWindowHoldsTwoPartsAndNoFileItems)
{
    auto* settings = dynamic_cast<::lumetra::PTrackEffectWindow*>(bass->createView(0));
    ASSERT_NE(settings, nullptr);
    settle();
    EXPECT_STREQ(settings->getName().text(), "MIDI Channel Settings - Bass");
    UView* common = settings->getContainer(::lumetra::PTrackEffectWindow::kCommonType);
    UView* own = settings->getChannelView();
    ASSERT_TRUE(common && own);
    EXPECT_GT(common->getFrame().getWidth(), 0);
    // The channel's own part starts exactly where the common part ends, so the unused containers
    // leave no gap.
    EXPECT_EQ(own->getFrame().left, common->getFrame().right);
    for (int32_t type : {1004, 1005, 1006})
        EXPECT_EQ(settings->getContainer(type)->getFrame().getWidth(), 0) << type;
    EXPECT_EQ(settings->getBounds().getWidth(), own->getFrame().right) << "as narrow as its two parts";
    EXPECT_FALSE(settings->isMetering());
    UContextMenu menu;
    FMessage message(UContextMenu::kContextMenuMessage);
    message.setObject("ContextMenu", &menu, 0);
    // The message counts as handled even though a MIDI channel adds no items to the menu.
    EXPECT_TRUE(settings->handleMessage(&message));
    EXPECT_EQ(menu.countItems(), 0);
    // Selecting an audio channel in the track mixer moves the window and rebuilds it.
    device->selectChannel(guitar);
    // The same window object moves to Guitar, and container 1004, empty for the MIDI channel, now
    // has a width.
    EXPECT_EQ(settings->getChannel(), guitar);
    EXPECT_GT(settings->getContainer(1004)->getFrame().getWidth(), 0);
    // Closed and settled here, because the fixture's destructor knows only about the mixer window.
    settings->close();
    settle();
}

}} // namespace
} // namespace lumetra::testing
