// The mixer model: channel order, selection, the device switches and the parameters a
// channel and a device answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

#include "devices/core/PStudio.h"
#include "devices/core/tests/SoloMuteTestSupport.h"
#include "foundation/object/FClassRegistry.h"
#include "mixer/model/PDeviceChannelValue.h"
#include "mixer/model/tests/MixerTestSupport.h"
#include "mixer/model/tests/RestartWalkSort.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::LinkedChannel;
using test::addLinked;
using test::channelNames;

struct DeviceDeleter {
    // The device is given up through release(), not delete, so the unique_ptr needs this deleter
    // to hold one.
    void operator()(PMixerDevice* device) const { device->release(); }
};
using DevicePtr = std::unique_ptr<PMixerDevice, DeviceDeleter>;

DevicePtr makeDevice() { return DevicePtr(new PMixerDevice("Mixer")); }

// Covers both ways of making the objects. By class name through the registry they carry
// placeholder names, and the channel answers position 0, 0; a channel added to a device starts at
// 100, 100. Both begin in mode 2.
TEST(MixerChannel, MadeByClassNameAndByDevice)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("PMixerChannel");
    ASSERT_NE(made, nullptr);
    auto* loaded = static_cast<PMixerChannel*>(made);
    EXPECT_STREQ(loaded->getName().text(), "Noname");
    PWindowPlace place{7, 7};
    int32_t mode = 0;
    loaded->getWindowPosition(place, mode);
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, 0);
    EXPECT_EQ(mode, 2);
    made->release();

    CmObject* device = FClassRegistry::getRegistry().createObject("PMixerDevice");
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(static_cast<PMixerDevice*>(device)->getName().text(), "Noname Device");
    device->release();

    auto mixer = makeDevice();
    LinkedChannel* channel = addLinked(*mixer, "Bass", 1);
    channel->getWindowPosition(place, mode);
    EXPECT_EQ(place.x, 100);
    EXPECT_EQ(place.y, 100);
    EXPECT_EQ(mode, 2);
    // The position and the mode are taken separately: 30 is stored although mode 0 is dropped and
    // the earlier 2 stays.
    channel->setWindowPosition({30, 40}, 0);
    channel->getWindowPosition(place, mode);
    EXPECT_EQ(place.x, 30);
    EXPECT_EQ(mode, 2) << "mode 0 is not stored";
    channel->setWindowPosition({30, 40}, 1);
    channel->getWindowPosition(place, mode);
    EXPECT_EQ(mode, 1) << "mode 1 is the lowest stored";
}

// Each insertion goes before the first channel whose id is not lower. With a5 and b10 in the list,
// c5 stops at a5 and gives c5, a5, b10, so equal ids end up with the latest in front.
TEST(MixerChannel, InsertSortedPutsEqualIdsBeforeTheExistingOne)
{
    auto mixer = makeDevice();
    addLinked(*mixer, "a5", 5);
    addLinked(*mixer, "b10", 10);
    addLinked(*mixer, "c5", 5);
    addLinked(*mixer, "d11", 11);
    addLinked(*mixer, "e0", 0);
    addLinked(*mixer, "f10", 10);
    // Unsigned: 0x80000000 sorts last, not first.
    addLinked(*mixer, "g-high", 0x80000000u);
    addLinked(*mixer, "h-max", 0xFFFFFFFFu);
    addLinked(*mixer, "i-below", 0xFFFFFFFEu);
    EXPECT_EQ(channelNames(*mixer), (std::vector<std::string>{"e0", "c5", "a5", "f10", "b10", "d11", "g-high",
                                                               "i-below", "h-max"}));
}

// The unsorted mark and the result of sortChannels() are separate answers: the mark says that an
// id changed since the last sort, the result says whether a channel moved.
TEST(MixerChannel, ChangedIdMarksTheDeviceUnsortedAndTheSortRestoresOrder)
{
    auto mixer = makeDevice();
    LinkedChannel* a = addLinked(*mixer, "a", 1);
    addLinked(*mixer, "b", 2);
    addLinked(*mixer, "c", 3);
    EXPECT_TRUE(mixer->areChannelsUnsorted()) << "each channel got its id as a member of the device";
    // The ids were added in rising order, so nothing moves, yet the call clears the mark.
    EXPECT_FALSE(mixer->sortChannels());
    EXPECT_FALSE(mixer->areChannelsUnsorted());
    a->setChannelId(1);
    EXPECT_FALSE(mixer->areChannelsUnsorted()) << "the same id changes nothing";
    a->setChannelId(3);
    EXPECT_TRUE(mixer->areChannelsUnsorted());
    EXPECT_TRUE(mixer->sortChannels());
    EXPECT_FALSE(mixer->areChannelsUnsorted());
    // b (2) is lower than a (now 3) and moves before it; c (3) stays after a, whose id it
    // shares, because c never moves.
    EXPECT_EQ(channelNames(*mixer), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_FALSE(mixer->sortChannels()) << "an ordered list moves nothing";
}

// Channels with ids drawn from a small range (so that many are equal), built in a given
// order without sorting.
void fillUnsorted(PMixerDevice& device, const std::vector<uint32_t>& ids)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        // The name carries the position in ids, so channels with equal ids can still be told apart
        // when the orders are compared.
        auto* channel = new LinkedChannel(("ch" + std::to_string(i)).c_str(), &device, ids[i]);
        device.addChannel(channel);
    }
}

// Builds two devices from the same ids, sorts one with sortChannels() and the other with
// restartWalkSort(), and expects the same order and the same answer to whether anything moved.
// Comparing names and not just ids also checks how equal ids are arranged.
TEST(MixerChannel, SortMatchesTheRestartingWalk)
{
    std::mt19937 random(20261217);
    const std::vector<std::vector<uint32_t>> cases = [&] {
        std::vector<std::vector<uint32_t>> lists;
        // 352 is not a multiple of 3: ids 0 to 116 appear three times and 117 once.
        std::vector<uint32_t> shuffled(352);
        for (size_t i = 0; i < shuffled.size(); ++i)
            shuffled[i] = uint32_t(i / 3); // triples of equal ids
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        lists.push_back(shuffled);
        std::vector<uint32_t> reversed(352);
        // Filled through reverse iterators, so the list runs from 351 down to 0 and each
        // neighbouring pair is out of order.
        std::iota(reversed.rbegin(), reversed.rend(), 0u);
        lists.push_back(reversed);
        lists.push_back({3, 1, 2, 1, 3, 0, 0xFFFFFFFFu, 0x80000000u, 1});
        lists.push_back({});
        lists.push_back({7});
        return lists;
    }();
    for (const auto& ids : cases) {
        auto ours = makeDevice();
        auto reference = makeDevice();
        fillUnsorted(*ours, ids);
        fillUnsorted(*reference, ids);
        const bool movedReference = test::restartWalkSort(*reference);
        EXPECT_EQ(ours->sortChannels(), movedReference);
        EXPECT_EQ(channelNames(*ours), channelNames(*reference)) << ids.size() << " channels";
        // Checks the order without the reference, so an error shared by both sorts would still
        // show. Starting at 1 skips lists of fewer than two channels.
        for (int32_t i = 1; i < ours->getChannelCount(); ++i)
            EXPECT_LE(test::channelIdOf(ours->getChannel(i - 1)), test::channelIdOf(ours->getChannel(i)));
    }
}

// Selection is kept twice, as a switch in each channel (tag 4000) and as an index in the device's
// selected value, and selectChannel() has to keep both right. The modifier state decides whether
// the other channels are cleared.
TEST(MixerChannel, SelectionWithAndWithoutShift)
{
    test::SettableModifiers modifiers;
    auto mixer = makeDevice();
    LinkedChannel* a = addLinked(*mixer, "a", 1);
    LinkedChannel* b = addLinked(*mixer, "b", 2);
    LinkedChannel* c = addLinked(*mixer, "c", 3);
    UValue* selected = mixer->queryParameterKind5(PMixerDevice::kSelectedTag);
    ASSERT_NE(selected, nullptr);

    mixer->selectChannel(a);
    mixer->selectChannel(b);
    EXPECT_EQ(a->getParameterInt(4000), 0) << "without shift the others are deselected";
    EXPECT_EQ(b->getParameterInt(4000), 1);
    EXPECT_EQ(selected->getValue(), 1);

    modifiers.last = 1; // shift
    mixer->selectChannel(c);
    // b is selected already; picking it again leaves both b and c on and makes the index 1, that
    // of the channel picked last.
    mixer->selectChannel(b);
    EXPECT_EQ(b->getParameterInt(4000), 1) << "with shift a selected channel stays selected";
    EXPECT_EQ(c->getParameterInt(4000), 1) << "and the others keep their state";
    EXPECT_EQ(a->getParameterInt(4000), 0);
    EXPECT_EQ(selected->getValue(), 1);
    // The argument counts selected channels, not list positions: b is number 0 here although it
    // stands at index 1. Past the last one the answer is null.
    EXPECT_EQ(mixer->getSelectedChannel(0), b);
    EXPECT_EQ(mixer->getSelectedChannel(1), c);
    EXPECT_EQ(mixer->getSelectedChannel(2), nullptr);

    modifiers.last = 2; // option alone is not shift
    mixer->selectChannel(a);
    EXPECT_EQ(b->getParameterInt(4000), 0);
    EXPECT_EQ(c->getParameterInt(4000), 0);
    EXPECT_EQ(selected->getValue(), 0);

    // Null is accepted and leaves the existing selection as it was.
    mixer->selectChannel(nullptr);
    EXPECT_EQ(a->getParameterInt(4000), 1) << "none selects nothing";

    // The selected-channel value changed by a control selects through the device.
    modifiers.last = 0;
    selected->changeValue(2);
    EXPECT_EQ(c->getParameterInt(4000), 1);
    EXPECT_EQ(a->getParameterInt(4000), 0);
}

// The maximum is the channel count less one, held at 0 when there are no channels, so an empty
// device and one with a single channel both answer 0.
TEST(MixerChannel, SelectedChannelValueFollowsTheChannelCount)
{
    PDeviceChannelValue detached;
    EXPECT_EQ(detached.getMax(), 0);
    CmStr text("kept");
    detached.getString(text);
    EXPECT_STREQ(text.text(), "kept");

    auto mixer = makeDevice();
    UValue* selected = mixer->queryParameterKind5(PMixerDevice::kSelectedTag);
    EXPECT_EQ(selected->getMax(), 0) << "no channels";
    addLinked(*mixer, "one", 1);
    EXPECT_EQ(selected->getMax(), 0);
    addLinked(*mixer, "two", 2);
    addLinked(*mixer, "three", 3);
    EXPECT_EQ(selected->getMax(), 2);
    selected->setValue(2);
    EXPECT_EQ(selected->getValue(), 2);
    selected->setValue(3);
    EXPECT_EQ(selected->getValue(), 2) << "one past the last channel is clamped";
    selected->getString(text);
    EXPECT_STREQ(text.text(), "three");

    CmObject* copy = selected->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<PDeviceChannelValue*>(copy)->getDevice(), mixer.get());
    EXPECT_EQ(static_cast<UValue*>(copy)->getValue(), 2);
    copy->release();
}

// Each device switch sets a value in every channel and the device's own value with the same tag,
// on and off again.
TEST(MixerChannel, ReadAllAndWriteAllReachEveryChannelAndTheDevice)
{
    auto mixer = makeDevice();
    std::vector<LinkedChannel*> channels;
    for (uint32_t i = 0; i < 4; ++i)
        channels.push_back(addLinked(*mixer, ("ch" + std::to_string(i)).c_str(), i));
    struct Case {
        const char* name;
        int32_t switchTag;
        int32_t target;
    };
    // The tags cross over: 8192 drives the read enable 4016, and 8193 drives the write enable
    // 4015.
    for (const Case& c : {Case{"readAll", 8192, 4016}, Case{"writeAll", 8193, 4015}}) {
        UValue* all = mixer->getParameterTag(c.name);
        ASSERT_NE(all, nullptr) << c.name;
        EXPECT_EQ(all->getTag(), c.switchTag);
        all->changeValue(1);
        for (LinkedChannel* channel : channels)
            EXPECT_EQ(channel->getParameterInt(c.target), 1) << c.name;
        EXPECT_EQ(mixer->getParameterInt(c.target), 1) << c.name;
        all->changeValue(0);
        for (LinkedChannel* channel : channels)
            EXPECT_EQ(channel->getParameterInt(c.target), 0) << c.name;
        EXPECT_EQ(mixer->getParameterInt(c.target), 0) << c.name;
    }
}

TEST(MixerChannel, DeviceParameterNamesAndTags)
{
    auto mixer = makeDevice();
    const struct {
        const char* name;
        int32_t tag;
    } rows[] = {{"readAll", 8192}, {"writeAll", 8193},  {"selected", 4000},   {"copy", 8196},
                {"paste", 8197},   {"init", 8198},      {"meterFast", 8200}, {"meterHold", 8201}};
    for (const auto& row : rows) {
        UValue* byName = mixer->getParameterTag(row.name);
        ASSERT_NE(byName, nullptr) << row.name;
        EXPECT_EQ(byName, mixer->queryParameterKind5(row.tag)) << row.name;
        EXPECT_EQ(byName->getOwner(), mixer.get());
        EXPECT_EQ(byName->getTag(), row.tag);
    }
    EXPECT_EQ(mixer->queryParameterKind5(8199), mixer->queryParameterKind5(8198)) << "init answers both tags";
    EXPECT_EQ(mixer->getParameterTag("viewMaster"), nullptr) << "no window";
    EXPECT_EQ(mixer->getParameterTag("Readall"), nullptr);

    // The lamps belong to the studio, so they can be compared only while one exists.
    if (PStudio* studio = PStudio::getStudio()) {
        EXPECT_EQ(mixer->getParameterTag("soloDisplay"), &studio->getSoloLamp());
        EXPECT_EQ(mixer->getParameterTag("muteDisplay"), &studio->getMuteLamp());
        EXPECT_EQ(mixer->queryParameterKind5(8194), &studio->getSoloLamp());
    }

    // Plays the part of a mixer window and lends the device its viewMaster value. The lookup must
    // hand out that very object, with the window's object as owner and tag 0.
    struct Window : PMixerWindowLink {
        UValue viewMaster;
        CmObject object;
        UValue* getViewMasterValue() override { return &viewMaster; }
        CmObject* getWindowObject() override { return &object; }
    } window;
    mixer->setMixerWindow(&window);
    UValue* master = mixer->getParameterTag("viewMaster");
    EXPECT_EQ(master, &window.viewMaster);
    EXPECT_EQ(master->getOwner(), &window.object);
    EXPECT_EQ(master->getTag(), 0);
    // window is destroyed before mixer, being declared later, so it is unlinked here to keep the
    // device from pointing at a dead object.
    mixer->setMixerWindow(nullptr);
}

TEST(MixerChannel, ChannelParametersAndNames)
{
    auto mixer = makeDevice();
    LinkedChannel* first = addLinked(*mixer, "Drums", 1);
    LinkedChannel* second = addLinked(*mixer, "Bass", 2);
    UValue* name = first->queryParameterKind5(1024);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getOwner(), first);
    EXPECT_EQ(name->getTag(), 1024);
    EXPECT_EQ(first->queryParameterKind5(4015), first->getWriteEnableValue());
    EXPECT_EQ(first->queryParameterKind5(4016), first->getReadEnableValue());
    EXPECT_EQ(first->queryParameterKind5(4000), &first->getSelectionValue());
    // A layout's name field binds the same value by name.
    EXPECT_EQ(first->getParameterTag("name"), name);
    EXPECT_EQ(first->getValue("name"), name);
    EXPECT_EQ(first->getParameterTag("readEnable"), first->getReadEnableValue());

    // A channel has two names: the one shown, which may repeat, and the node name from FNode,
    // which may not. The qualified call is needed to reach the second.
    second->setName("Drums");
    EXPECT_STREQ(second->getName().text(), "Drums") << "the name value keeps the given text";
    EXPECT_STRNE(second->FNode::getName().text(), "Drums") << "the node name is made unique";
}

// Calls that cannot be carried out answer false: a null channel, an index outside the list, or a
// channel no longer in it.
TEST(MixerChannel, ChannelListOperationsAnswerAndNotify)
{
    auto mixer = makeDevice();
    EXPECT_FALSE(mixer->removeChannelAt(0)) << "no channels node";
    EXPECT_FALSE(mixer->insertChannel(nullptr, 0));
    LinkedChannel* channel = addLinked(*mixer, "a", 1);
    EXPECT_FALSE(mixer->removeChannelAt(1)) << "one past the end";
    EXPECT_FALSE(mixer->removeChannelAt(-1));
    EXPECT_TRUE(mixer->removeChannelAt(0));
    EXPECT_EQ(mixer->getChannelCount(), 0);
    // Removal did not destroy the channel, so the same pointer can be added again.
    EXPECT_TRUE(mixer->addChannel(channel));
    EXPECT_TRUE(mixer->removeChannel(channel));
    EXPECT_FALSE(mixer->removeChannel(channel));
    // Out of the device, the channel is left for the test to release.
    channel->release();
}

}} // namespace
} // namespace lumetra
