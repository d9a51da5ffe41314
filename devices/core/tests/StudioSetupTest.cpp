// The studio setup through a real settings file, and the project devices' state block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DeviceTestSupport.h"
#include "SoloMuteTestSupport.h"
#include "devices/core/PStudioSetup.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr const char* kCategory = "Device Class";

// A project device with a number and a label as its state; its state may hold texts only.
class StateDevice : public TestDevice {
public:
    using TestDevice::TestDevice;
    // The state goes out as the node's own part, then the number, then the label wrapped in a
    // CmString. read takes them in the same order, so a change here needs the same change there.
    bool write(FArchive& archive) override
    {
        auto* label = new CmString(this->label.c_str());
        const bool ok = PDeviceNode::write(archive) && archive.getStream()->writeInt32(state) &&
                        archive.writeObject(label, true);
        label->release();
        return ok;
    }
    // Both values are read into locals and stored only once the label has arrived, so input that
    // ends or holds a wrong object in between leaves state and label as they were.
    bool read(FArchive& archive) override
    {
        int32_t number = 0;
        if (!PDeviceNode::read(archive) || !archive.getStream()->readInt32(number))
            return false;
        CmObject* text = archive.readObject("CmString", true);
        if (!text)
            return false;
        state = number;
        label = static_cast<CmString*>(text)->text();
        text->release();
        return true;
    }
    const FClassFilter& getStateClasses() const override
    {
        // Made on the first call and kept for the life of the process. CmString is the only class
        // named, which is what makes the block with a setup object in the label's place fail
        // further down.
        static const FClassAllowList* classes = new FClassAllowList{"CmString"};
        return *classes;
    }
    int32_t state = 0;
    std::string label;
};

CmObject* makeSynth(CmObject*) { return new TestDevice("Test Synth"); }
CmObject* makeDrum(CmObject*) { return new TestDevice("Test Drum"); }
CmObject* makeNoDevice(CmObject*) { return new CmString("not a device"); }

void registerTestComponents()
{
    if (!FComponentManager::findComponent(kCategory, "Test Synth")) {
        FComponentManager::registerComponent(kCategory, "Test Synth", FComponent::kAnyNumber, &makeSynth);
        FComponentManager::registerComponent(kCategory, "Test Drum", FComponent::kAnyNumber, &makeDrum);
        FComponentManager::registerComponent(kCategory, "Not A Device", FComponent::kAnyNumber, &makeNoDevice);
    }
}

// Each test runs against its own settings folder. The usual path is load, add devices, restart,
// then restoreSetup, which alone brings the saved devices back: restart ends with just the fixed
// one.
class StudioSetupTest : public StudioTest {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // The settings folder is named before the pool is touched, and the allowance follows the
        // reset, the same order reopen keeps.
        FDefaultPool::resetForTesting();
        PStudioSetup::allowInSettings();
        registerTestComponents();
        StudioTest::SetUp();
        addFixed();
    }
    void TearDown() override
    {
        StudioTest::TearDown();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // What the program adds itself.
    void addFixed() { studio->addDevice(new TestDevice("Fixed"), PDeviceDescription::kFixed); }
    void addFromComponent(const char* name, uint32_t flags)
    {
        // The cast below is unchecked, so name must be a component that makes a PDevice, not "Not
        // A Device".
        CmObject* made = FComponentManager::createComponent(studio, kCategory, name);
        ASSERT_NE(made, nullptr);
        studio->addDevice(static_cast<PDevice*>(made), flags);
    }
    void load()
    {
        FDefaultPool::load("Defaults", "Test", 1);
        ASSERT_TRUE(FDefaultPool::applyLoaded());
    }
    // The program ends (saving) and starts again (loading) with a fresh studio.
    void restart()
    {
        // Puts the studio's present devices into the settings. Tests that place their own setup in
        // the pool call reopen directly, as this step would replace it.
        studio->saveSetup();
        reopen();
    }
    // The settings as they stand are written, then read by a fresh studio.
    void reopen()
    {
        // The file is written before studio and pool are dropped. The pool is then emptied, so
        // what load brings in can only have come through the file.
        ASSERT_TRUE(FDefaultPool::save());
        StudioTest::TearDown();
        FDefaultPool::resetForTesting();
        PStudioSetup::allowInSettings();
        StudioTest::SetUp();
        addFixed();
        load();
    }
    std::string names() const
    {
        std::string text;
        for (int32_t i = 0; i < studio->getDeviceCount(); ++i)
            text += std::string(i ? ", " : "") + studio->getDevice(i)->FNode::getName().text();
        return text;
    }
    PStudioSetup* stored() const
    {
        return static_cast<PStudioSetup*>(FDefaultPool::getObject("Studio", "DeviceList", "PStudioSetup", 0));
    }

    testing::TempFolder dir;
    // Installed for the whole test with no modifier down, so a key held at the keyboard cannot
    // make restoreSetup skip the setup.
    SettableModifiers keys;
};

// Four devices are present, counting the one SetUp adds. The fixed one and the kNotSaved drum are
// left out; kNotListed does not keep a device out, so the synth and the second drum remain.
TEST_F(StudioSetupTest, FixedAndUnsavedDevicesStayOutOfTheSetup)
{
    addFromComponent("Test Synth", 0);
    addFromComponent("Test Drum", PDeviceDescription::kNotSaved);
    addFromComponent("Test Drum", PDeviceDescription::kNotListed);
    PStudioSetup setup;
    // Were fill to append rather than start afresh, this entry would make the count 3.
    setup.addClassName("dropped by fill");
    setup.fill(*studio);
    ASSERT_EQ(setup.getCount(), 2);
    EXPECT_STREQ(PStudioSetup::getClassNameOf(setup.getElement(0)).text(), "Test Synth");
    EXPECT_STREQ(PStudioSetup::getClassNameOf(setup.getElement(1)).text(), "Test Drum");
}

TEST_F(StudioSetupTest, ASetupRoundTripsThroughTheSettingsFile)
{
    load();
    addFromComponent("Test Synth", 0);
    addFromComponent("Test Synth", 0);
    addFromComponent("Test Drum", 0);
    EXPECT_EQ(names(), "Fixed, Test Synth, Test Synth 2, Test Drum");
    restart();
    EXPECT_EQ(names(), "Fixed");
    ASSERT_EQ(studio->restoreSetup(), 1);
    EXPECT_EQ(names(), "Fixed, Test Synth, Test Synth 2, Test Drum");
    EXPECT_EQ(studio->getDeviceFlags(studio->getDevice(1)), 0u);
}

TEST_F(StudioSetupTest, AnUnknownClassIsDroppedFromTheStoredSetup)
{
    load();
    auto* setup = new PStudioSetup();
    setup->addClassName("Test Drum");
    setup->addClassName("Gone Device");
    // Has a component, but one that makes a text: it must be dropped just like "Gone Device",
    // which has none.
    setup->addClassName("Not A Device");
    setup->addClassName("Test Synth");
    FDefaultPool::setObject("Studio", "DeviceList", setup, 0);
    reopen();

    ASSERT_EQ(studio->restoreSetup(), 1);
    EXPECT_EQ(names(), "Fixed, Test Drum, Test Synth");
    ASSERT_NE(stored(), nullptr);
    // The restore also shortens the setup in the pool from four names to two, so "Test Synth" has
    // moved from element 3 to element 1.
    ASSERT_EQ(stored()->getCount(), 2);
    EXPECT_STREQ(PStudioSetup::getClassNameOf(stored()->getElement(1)).text(), "Test Synth");
}

TEST_F(StudioSetupTest, ShiftAloneSkipsTheSetupAndShiftWithAnotherModifierDoesNot)
{
    load();
    addFromComponent("Test Synth", 0);
    restart();
    // The order counts, since all cases share one studio: the shift case needs it still without
    // the synth. After the second case the synth is already there, and the later ones must not add
    // another. A skipped restore answers 1 as well.
    const struct {
        uint32_t modifiers;
        const char* expected;
    } cases[] = {
        {PStudio::kShiftKey, "Fixed"},
        {PStudio::kShiftKey | 2, "Fixed, Test Synth"},
        {PStudio::kShiftKey | PStudio::kCommandKey, "Fixed, Test Synth"},
        {0, "Fixed, Test Synth"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.modifiers);
        keys.now = entry.modifiers;
        ASSERT_EQ(studio->restoreSetup(), 1);
        EXPECT_EQ(names(), entry.expected);
    }
}

TEST_F(StudioSetupTest, ApplyingKeepsFixedDevicesAndAnActiveStudioActive)
{
    addFromComponent("Test Drum", 0);
    studio->activate();
    PStudioSetup setup;
    setup.addClassName("Test Synth");
    ASSERT_EQ(studio->applySetup(&setup), 1);
    EXPECT_EQ(names(), "Fixed, Test Synth");
    EXPECT_TRUE(studio->isActive());
}

// What the program's start-up made before the setup is restored stays the same object where
// the setup names its class (no component makes "Own Player"), as often as the setup names it;
// a removable device the setup does not name goes, and what it names and lacks is made.
TEST_F(StudioSetupTest, ARestoreKeepsTheDevicesTheStartUpMadeOfTheClassesItNames)
{
    load();
    studio->addDevice(new TestDevice("Own Player"), 0);
    addFromComponent("Test Synth", 0);
    addFromComponent("Test Synth", 0);
    EXPECT_EQ(names(), "Fixed, Own Player, Test Synth, Test Synth 2");
    restart();
    struct Case {
        const char* what;
        std::vector<const char*> madeAtStart;
        const char* after;
    };
    // In the second case the start has a player, a drum and three synths. The setup covers the
    // player and two synths, so the drum and the third synth go.
    const Case cases[] = {
        {"the start made the player", {"Own Player"}, "Fixed, Own Player, Test Synth, Test Synth 2"},
        {"one synth made at the start, one more than the setup names goes",
         {"Own Player", "Test Drum", "Test Synth", "Test Synth", "Test Synth"},
         "Fixed, Own Player, Test Synth, Test Synth 2"},
        // Last: the setup then forgets the class no component makes.
        {"the start made nothing: the player cannot be made", {}, "Fixed, Test Synth, Test Synth 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reopen();
        // Borrowed pointers: restoreSetup may release some of these devices, so afterwards only
        // the front one is looked at, which the setup names in both cases that fill the list.
        std::vector<PDevice*> made;
        for (const char* name : c.madeAtStart) {
            made.push_back(new TestDevice(name));
            studio->addDevice(made.back(), 0);
        }
        ASSERT_EQ(studio->restoreSetup(), 1);
        EXPECT_EQ(names(), c.after);
        // The kept ones are the objects the start made.
        if (!made.empty() && std::string(made.front()->FNode::getName().text()) == "Own Player") {
            ASSERT_GE(studio->getDeviceCount(), 2);
            EXPECT_EQ(studio->getDevice(1), made.front());
        }
    }
}

TEST_F(StudioSetupTest, EarlierItemsAreStillReadAndTheirValuesMayOnlyBeTexts)
{
    load();
    // An item names its class through its class name.
    auto* setup = new PStudioSetup();
    auto* item = new PStudioSetupItem();
    item->setName("whatever");
    item->setClassNameText("Test Drum");
    item->setObject(new CmString("value"));
    auto* numbered = new PStudioSetupItem();
    numbered->setClassNameText("Test Synth");
    numbered->setNumber(42);
    ASSERT_TRUE(setup->addElement(item));
    ASSERT_TRUE(setup->addElement(numbered));
    CmString* notAnElement = new CmString("x");
    EXPECT_TRUE(setup->addElement(notAnElement));
    setup->removeElement(notAnElement);
    ASSERT_EQ(setup->getCount(), 2);
    FDefaultPool::setObject("Studio", "DeviceList", setup, 0);
    reopen();
    ASSERT_EQ(studio->restoreSetup(), 1);
    EXPECT_EQ(names(), "Fixed, Test Drum, Test Synth");

    // An item whose value is any other object is not read.
    FMemoryStream bytes;
    {
        FBinaryArchive out(&bytes, true);
        PStudioSetupItem item;
        item.setClassNameText("Test Drum");
        item.setObject(new PStudioSetup());
        ASSERT_TRUE(out.writeObject(&item, false));
    }
    bytes.rewind();
    FBinaryArchive in(&bytes, false);
    // The filter holds while the item's value is read too. The setup inside makes the whole item
    // fail, rather than coming back without its value.
    in.setClassFilter(&PStudioSetup::archiveClasses());
    EXPECT_EQ(in.readObject("PStudioSetupItem", false), nullptr);
}

TEST_F(StudioSetupTest, ASetupWithAnotherClassOfElementIsRefused)
{
    FMemoryStream list;
    {
        FBinaryArchive out(&list, true);
        // The layout read expects, by hand: an int16, then the element count, 2 for the two
        // objects below, then the elements. The first is of a class a setup takes, so the refusal
        // comes from the second.
        list.writeInt16(1);
        list.writeInt32(2);
        auto* name = new CmString("Test Synth");
        auto* other = new PStudioSetup();
        ASSERT_TRUE(out.writeObject(name, true));
        ASSERT_TRUE(out.writeObject(other, true));
        name->release();
        other->release();
    }
    list.rewind();
    FBinaryArchive in(&list, false);
    PStudioSetup setup;
    EXPECT_FALSE(setup.read(in));
    // A count beyond what the bytes can hold.
    FMemoryStream damaged;
    damaged.writeInt16(1);
    // Announces 2147483647 elements with no byte after it; read must refuse instead of making room
    // for them.
    damaged.writeInt32(0x7FFFFFFF);
    damaged.rewind();
    FBinaryArchive reader(&damaged, false);
    EXPECT_FALSE(setup.read(reader));
    EXPECT_EQ(setup.getCount(), 0);
}

// ---- the project device block

class ProjectBlockTest : public StudioTest {
protected:
    // Plain stands between the project devices without the flag, so the block has to pass over it
    // while keeping the other two.
    void SetUp() override
    {
        StudioTest::SetUp();
        one = add("One", PDeviceDescription::kProjectDevice, 5, "first");
        add("Plain", 0, 6, "plain");
        two = add("Two", PDeviceDescription::kProjectDevice, 7, "second");
    }
    StateDevice* add(const char* name, uint32_t flags, int32_t state, const char* label)
    {
        auto* device = new StateDevice(name);
        device->state = state;
        device->label = label;
        studio->addDevice(device, flags);
        return device;
    }
    std::string written()
    {
        FMemoryStream stream;
        {
            FBinaryArchive archive(&stream, true);
            EXPECT_EQ(studio->writeProjectDevices(archive), 1);
        }
        return std::string(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
    }
    bool read(const std::string& bytes)
    {
        FMemoryStream stream(const_cast<char*>(bytes.data()), int64_t(bytes.size()));
        FBinaryArchive archive(&stream, false);
        return studio->readProjectDevices(archive);
    }
    // The studio holds these devices, so a test that calls studio->clear() must not use the two
    // pointers afterwards.
    StateDevice* one = nullptr;
    StateDevice* two = nullptr;
};

TEST_F(ProjectBlockTest, ProjectDevicesRoundTrip)
{
    const std::string bytes = written();
    ASSERT_GE(bytes.size(), 4u);
    // The count comes first, high byte first: 2, as Plain is not part of it.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\0\2", 4));
    one->state = 0;
    one->label.clear();
    two->state = 0;
    ASSERT_TRUE(read(bytes));
    EXPECT_EQ(one->state, 5);
    EXPECT_EQ(one->label, "first");
    EXPECT_EQ(two->state, 7);
    // Reading leaves the studio in its loading state until projectLoaded is called; the truncated
    // reads below leave it there as well.
    EXPECT_TRUE(studio->isProjectLoading());
    studio->projectLoaded();
    EXPECT_FALSE(studio->isProjectLoading());
}

TEST_F(ProjectBlockTest, ABlockWithoutProjectDevicesIsFourBytes)
{
    studio->clear();
    EXPECT_EQ(written(), std::string(4, '\0'));
    EXPECT_TRUE(read(std::string(4, '\0')));
}

TEST_F(ProjectBlockTest, ATruncatedBlockStopsWhereItEnds)
{
    const std::string bytes = written();
    one->state = 0;
    two->state = 0;
    // Each cut: what was read before keeps its new state, the rest keeps its own.
    for (size_t cut : {size_t(0), size_t(2), size_t(4), size_t(6), bytes.size() / 2, bytes.size() - 1}) {
        // Cuts 0 and 2 end before the count is whole, 4 right after it, and 6 inside the length of
        // the first name. Only Two is checked here, since One depends on how far the cut reaches.
        SCOPED_TRACE(cut);
        one->state = 0;
        two->state = 0;
        EXPECT_FALSE(read(bytes.substr(0, cut)));
        EXPECT_TRUE(studio->isProjectLoading());
        EXPECT_EQ(two->state, 0);
    }
    one->state = 0;
    // One byte short: One's part is whole and brings back 5, while Two's lacks its last byte and
    // changes nothing.
    EXPECT_FALSE(read(bytes.substr(0, bytes.size() - 1)));
    EXPECT_EQ(one->state, 5);
    EXPECT_EQ(two->state, 0);
}

TEST_F(ProjectBlockTest, ABlockReachesOnlyAProjectDeviceOfExactlyThatName)
{
    const std::string bytes = written();
    // Only the case differs, and that is enough: the part for "One" finds no device and is passed
    // over, the read still succeeds and Two gets its 7.
    studio->renameDevice(one, "one");
    one->state = 0;
    two->state = 0;
    ASSERT_TRUE(read(bytes));
    EXPECT_EQ(one->state, 0);
    EXPECT_EQ(two->state, 7);

    // A device of the name that is no project device is not reached either.
    studio->renameDevice(one, "Renamed");
    PDevice* plain = studio->findDeviceByName("Plain");
    // Now the name matches to the letter, but the device has no kProjectDevice flag, so the 5 in
    // the block must not reach it.
    studio->renameDevice(plain, "One");
    static_cast<StateDevice*>(plain)->state = 0;
    ASSERT_TRUE(read(bytes));
    EXPECT_EQ(static_cast<StateDevice*>(plain)->state, 0);
}

TEST_F(ProjectBlockTest, ADeviceStateMakesOnlyTheClassesItsDeviceAllows)
{
    // One's state with a setup object where its label belongs.
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        stream.writeInt32(1);
        archive.writeString(CmStr("One"));
        FMemoryStream block;
        {
            FBinaryArchive state(&block, true);
            // The node part is written as it should be and the 99 is readable, so the read gets as
            // far as the label before it meets the wrong class.
            one->PDeviceNode::write(state);
            block.writeInt32(99);
            auto* hostile = new PStudioSetup();
            state.writeObject(hostile, true);
            hostile->release();
        }
        ASSERT_TRUE(block.write(archive));
    }
    const std::string bytes(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
    EXPECT_FALSE(read(bytes));
    EXPECT_EQ(one->state, 5);

    // A block size beyond the bytes that follow.
    std::string huge = bytes.substr(0, 4) + bytes.substr(4, bytes.size() - 4);
    const size_t sizeAt = 4 + 4 + 4; // count, then the name "One" (int32 length + 4 bytes)
    ASSERT_LT(sizeAt + 4, huge.size());
    huge.replace(sizeAt, 4, std::string("\x7F\xFF\xFF\xFF", 4));
    EXPECT_FALSE(read(huge));
}

TEST_F(ProjectBlockTest, ResettingReleasesTheProjectDevicesOnly)
{
    std::vector<std::string> seen;
    struct Releasing : StateDevice {
        Releasing(const char* name, std::vector<std::string>& log) : StateDevice(name), log(log) {}
        void releaseResources() override { log.push_back(FNode::getName().text()); }
        std::vector<std::string>& log;
    };
    studio->clear();
    studio->addDevice(new Releasing("P", seen), PDeviceDescription::kProjectDevice);
    studio->addDevice(new Releasing("Q", seen), 0);
    studio->addDevice(new Releasing("R", seen), PDeviceDescription::kProjectDevice | PDeviceDescription::kFixed);
    // Drops whatever adding the devices may have logged, so only the reset is measured.
    seen.clear();
    EXPECT_EQ(studio->resetProjectDevices(), 1);
    // Q has no project flag; R's kFixed does not exempt it. The order is that of the device list.
    EXPECT_EQ(seen, (std::vector<std::string>{"P", "R"}));
}

}} // namespace
} // namespace lumetra::test
