/*
 * Checks how the MIDI device manager keeps its devices: the stored record, the device file, and
 * the ways devices, nodes and banks are added and removed. Records are built by hand as bytes and
 * compared with what a manager writes, then read into a second manager, so writer and reader are
 * each held to the same fixed layout. The fixture gives each case its own configuration folder and
 * shuts the filter registry down, since registered filters would otherwise become part of the
 * record.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/core/PPresetBank.h"
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/tests/ArchiveFixture.h"
#include "midi/io/PMidiRomBank.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"

using namespace lumetra;
using lumetra::stored::Fixture;
using lumetra::testing::contentsOf;
using lumetra::testing::sixteenChannels;

namespace {

// The record of a manager without registered filters holding one device of sixteen
// channel nodes, by hand.
std::vector<uint8_t> oneDeviceRecord()
{
    // Three numbers open the record: the version 0, no filters, and one device.
    Fixture f;
    f.i32(0).i32(0).i32(1);
    // A class is written with its chain of bases only as far as they are new to the record. The
    // device spells out all six names, the root node below needs two, and the channel nodes need
    // just their own.
    f.begin({"PMidiParameterDevice", "PDevice", "PDeviceNode", "FNode", "FShared", "CmObject"})
        .i32(0x4D504420).i32(0);
    // The root has the channel -1 and the flag 0, where the channel nodes below have 0 to 15 and
    // the flag 1.
    f.begin({"PMidiDeviceNode", "PDeviceNode"}).i32(0x504D444E).i32(0).i8(-1).i16(0).i32(0);
    // The last number is the count of children, whose records follow at once. The root's own name
    // comes only after them.
    f.i32(2).text("").text("").i32(-1).i32(0).i32(16);
    for (int32_t channel = 0; channel < 16; ++channel) {
        char title[16];
        // Titles count from 1 while the stored channel counts from 0: channel 0 is "Channel 1",
        // channel 15 is "Channel 16".
        std::snprintf(title, sizeof title, "Channel %d", int(channel + 1));
        // The channel takes its routing index from its channel when its ports are made.
        f.begin({"PMidiDeviceNode"}).i32(0x504D444E).i32(0).i8(int8_t(channel)).i16(1).i32(0);
        f.i32(2).text("").text("").i32(channel).i32(0).i32(0).text(title).raw({2, 0}).end();
    }
    // This name and end close the root node. The same name on the next line belongs to the device
    // around it.
    f.text("Synth").raw({2, 0}).end();
    f.text("Synth").raw({2, 0}).i32(0).end();
    return f.bytes;
}

// Answers what the manager's read answers, so a case can also expect a failure. The bytes are
// taken by value and stay alive until the stream over them is released.
bool readInto(PMidiDeviceManager& manager, std::vector<uint8_t> bytes)
{
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    bool ok = false;
    {
        // The inner block ends the archive before the stream it reads from is released.
        FBinaryArchive archive(stream, false);
        ok = manager.read(archive);
    }
    stream->release();
    return ok;
}

class MidiDeviceManagerTest : public ::testing::Test {
protected:
    // The start-up hooks run once for the whole suite. SetUp and TearDown then only stop and
    // restart the filter registry around each case.
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        // A folder of each case's own: shards of this program run side by side.
        std::string pattern = ::testing::TempDir() + "/devicemanager-config-XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer, and the
        // folder's real name is in the pattern only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        config_ = pattern;
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // No filters registered: the record holds the devices alone.
        MidiFilterRegistry::shutDown();
    }
    void TearDown() override
    {
        // The registry is global, so it is started again for whatever runs next in this process.
        MidiFilterRegistry::startUp();
        ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the case.
        std::filesystem::remove_all(config_, ignored);
    }
    std::string config_;
};

} // namespace

TEST_F(MidiDeviceManagerTest, TheDeviceRecordHoldsVersionFiltersAndDevicesByteForByte)
{
    PMidiDeviceManager manager;
    EXPECT_STREQ(manager.getName().text(), "MIDI Device Manager");
    ASSERT_TRUE(manager.addDevice(sixteenChannels("Synth")));
    ASSERT_EQ(manager.getDeviceCount(), 1);
    // Adding the device makes its port pair. The channels' routing indices in the expected record
    // depend on this having happened before the manager is written.
    EXPECT_EQ(manager.getDevice(0)->getNumOutputs(), 1);
    EXPECT_EQ(stored::hex(contentsOf(manager)), stored::hex(oneDeviceRecord()));

    PMidiDeviceManager reader;
    // Reading starts from the bytes made by hand, not from the manager's own output, so an error
    // shared by writer and reader cannot cancel itself out.
    ASSERT_TRUE(readInto(reader, oneDeviceRecord()));
    ASSERT_EQ(reader.getDeviceCount(), 1);
    PMidiParameterDevice* device = reader.getDevice(0);
    EXPECT_STREQ(device->getName().text(), "Synth");
    ASSERT_NE(device->getRoot(), nullptr);
    EXPECT_EQ(device->getRoot()->getChildCount(), 16);
    EXPECT_EQ(device->getNumOutputs(), 1);
    EXPECT_EQ(device->getNumInputs(), 1);
    EXPECT_EQ(stored::hex(contentsOf(reader)), stored::hex(oneDeviceRecord()));

    // A record cut inside its device installs nothing of it and fails.
    std::vector<uint8_t> cut = oneDeviceRecord();
    cut.resize(cut.size() / 2);
    PMidiDeviceManager damaged;
    EXPECT_FALSE(readInto(damaged, cut));
    EXPECT_EQ(damaged.getDeviceCount(), 0);
}

TEST_F(MidiDeviceManagerTest, AFailedSaveLeavesTheDeviceFileAsItWas)
{
    {
        PMidiDeviceManager manager;
        manager.addDevice(sixteenChannels("Synth"));
        // The first save must succeed, or there would be no earlier file for the failed one to
        // leave alone.
        ASSERT_TRUE(manager.saveDevices());
        // A device without a root cannot be written: the save fails as a whole.
        manager.addDevice(new PMidiParameterDevice());
        EXPECT_FALSE(manager.saveDevices());
    }
    // A fresh manager sees only what is on disk: one device, although the manager above held two
    // at its second save.
    PMidiDeviceManager loaded;
    ASSERT_TRUE(loaded.loadDevices());
    ASSERT_EQ(loaded.getDeviceCount(), 1);
    EXPECT_STREQ(loaded.getDevice(0)->getName().text(), "Synth");
}

// A manager that changed nothing since it read the file leaves the file alone: nothing is
// written (every command line job reads the devices), and a list another program saved
// meanwhile stays. A change is written.
TEST_F(MidiDeviceManagerTest, ASaveWithoutAChangeLeavesTheFileAsAnotherProgramWroteIt)
{
    namespace fs = std::filesystem;
    // Looks through the whole configuration folder for a file whose name starts with "Midi
    // Devices"; rfind with position 0 matches at the start only. An empty path means there is
    // none, which is checked before the write time is asked for.
    const auto file = [this] {
        for (const auto& entry : fs::recursive_directory_iterator(config_))
            if (entry.path().filename().string().rfind("Midi Devices", 0) == 0)
                return entry.path();
        return fs::path();
    };
    {
        PMidiDeviceManager first;
        first.addDevice(sixteenChannels("Synth"));
        ASSERT_TRUE(first.saveDevices());
    }
    ASSERT_FALSE(file().empty());
    // From here on this manager holds the one-device list, which is out of date once the other
    // program has saved two.
    PMidiDeviceManager command;
    ASSERT_TRUE(command.loadDevices());
    {
        // The program saves a longer list while the command runs.
        PMidiDeviceManager program;
        ASSERT_TRUE(program.loadDevices());
        program.addDevice(sixteenChannels("Bass"));
        ASSERT_TRUE(program.saveDevices());
    }
    const auto written = fs::last_write_time(file());
    // A save that had nothing to do still answers true. The unchanged write time and the two
    // devices read back show that the file was not touched.
    EXPECT_TRUE(command.saveDevices());
    EXPECT_EQ(fs::last_write_time(file()), written) << "not written again";
    PMidiDeviceManager after;
    ASSERT_TRUE(after.loadDevices());
    EXPECT_EQ(after.getDeviceCount(), 2) << "the program's list stays";

    // A change is saved.
    command.addDevice(sixteenChannels("Pads"));
    EXPECT_TRUE(command.saveDevices());
    PMidiDeviceManager changed;
    ASSERT_TRUE(changed.loadDevices());
    EXPECT_EQ(changed.getDeviceCount(), 2);
    // The count is 2 either way, so the name decides. The file now holds the command's own list,
    // Synth and Pads, which has replaced the program's Synth and Bass as a whole.
    EXPECT_STREQ(changed.getDevice(1)->getName().text(), "Pads");
}

TEST_F(MidiDeviceManagerTest, DevicesAndNodesLeaveThroughTheManager)
{
    PMidiDeviceManager manager;
    PMidiParameterDevice* device = sixteenChannels("Synth");
    manager.addDevice(device);
    auto* channel = static_cast<PMidiDeviceNode*>(device->getRoot()->getChild(3));
    // The channel pointer must not be used after this call; the check goes through the parent's
    // count, which falls from 16 to 15.
    EXPECT_TRUE(manager.deleteNode(channel));
    EXPECT_EQ(device->getRoot()->getChildCount(), 15);
    auto* lonely = new PMidiDeviceNode(nullptr, "Alone", nullptr, -1);
    // The node belongs to no device of this manager, so the call is refused and the test still has
    // to release it. The same holds for the unknown device below.
    EXPECT_FALSE(manager.removeNode(lonely));
    lonely->release();
    PMidiParameterDevice* stranger = sixteenChannels("Other");
    EXPECT_FALSE(manager.removeDevice(stranger));
    stranger->release();
    EXPECT_TRUE(manager.removeDeviceAt(0));
    EXPECT_EQ(manager.getDeviceCount(), 0);
    // The list is empty by now, so index 0 is out of range and the answer is false.
    EXPECT_FALSE(manager.removeDeviceAt(0));
}

TEST_F(MidiDeviceManagerTest, AnEmptyDeviceHasSixteenChannelsOnOneEmptyBankThatItsFileKeeps)
{
    PMidiDeviceManager manager;
    // A null name and an empty one are both refused, and neither leaves a device behind.
    EXPECT_FALSE(manager.newEmptyDevice(nullptr));
    EXPECT_FALSE(manager.newEmptyDevice(""));
    EXPECT_EQ(manager.getDeviceCount(), 0);
    ASSERT_TRUE(manager.newEmptyDevice("Module"));
    // Names need not be unique: the second call adds another device beside the first.
    ASSERT_TRUE(manager.newEmptyDevice("Module"));
    ASSERT_EQ(manager.getDeviceCount(), 2);

    // Every channel node, on its own channel, holds the device's one bank.
    auto expectEmptyDevice = [](PMidiParameterDevice* device) {
        ASSERT_NE(device, nullptr);
        ASSERT_NE(device->getRoot(), nullptr);
        EXPECT_STREQ(device->getRoot()->getName().text(), device->getName().text());
        EXPECT_FALSE(device->getRoot()->isChannelNode());
        ASSERT_EQ(device->getBankCount(), 1);
        PPresetBank* bank = device->getBank(0);
        EXPECT_STREQ(bank->getName().text(), "Empty Bank");
        ASSERT_EQ(bank->getPresetCount(), 1);
        EXPECT_STREQ(bank->getPresetName(0), "Off");
        ASSERT_EQ(device->getRoot()->getChildCount(), 16);
        for (int32_t i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            auto* node = dynamic_cast<PMidiDeviceNode*>(device->getRoot()->getChild(i));
            ASSERT_NE(node, nullptr);
            // The name counts from 1 and the channel from 0, so the node at index 9 is "Channel
            // 10" on channel 9.
            EXPECT_EQ(node->getName().compare(("Channel " + std::to_string(i + 1)).c_str()), 0);
            EXPECT_TRUE(node->isChannelNode());
            EXPECT_EQ(node->getOwnChannel(), i);
            ASSERT_EQ(node->getPresetBankCount(), 1);
            // This is the same object, not an equal one. For a device read from a file it shows
            // that all sixteen channels were joined to one bank again rather than given a copy
            // each.
            EXPECT_EQ(node->getPresetBank(0), bank);
        }
        // The root is the port level: one port pair.
        EXPECT_EQ(device->getNumOutputs(), 1);
        EXPECT_EQ(device->getNumInputs(), 1);
    };
    expectEmptyDevice(manager.getDevice(0));
    expectEmptyDevice(manager.getDevice(1));

    // The file gives the same devices, the bank shared again.
    const std::vector<uint8_t> stored = contentsOf(manager);
    ASSERT_FALSE(stored.empty());
    PMidiDeviceManager reader;
    ASSERT_TRUE(readInto(reader, stored));
    ASSERT_EQ(reader.getDeviceCount(), 2);
    expectEmptyDevice(reader.getDevice(0));
    expectEmptyDevice(reader.getDevice(1));
    // Writing the loaded devices again gives the same bytes, so nothing was lost or doubled on the
    // way through the file.
    EXPECT_EQ(stored::hex(contentsOf(reader)), stored::hex(stored));
}

TEST_F(MidiDeviceManagerTest, EachChannelTakesTheFirstBankMeantForItElseTheDefaultBank)
{
    // Each bank starts with a reference held by the test, which is given up at the end of the
    // case.
    auto bank = [](const char* name) { return new PMidiRomBank(name); };
    PMidiRomBank* banks[] = {bank("Default"), bank("Three"), bank("Three Again"), bank("First"), bank("Last"),
                                bank("Beyond")};
    PMidiDeviceManager manager;
    // The default bank is meant for no channel; channels 0 and 15 are the ends, 16 is none.
    const std::vector<PMidiDeviceManager::ChannelBank> meant = {{banks[0], -1}, {banks[1], 3}, {banks[2], 3},
                                                                 {banks[3], 0},  {banks[4], 15}, {banks[5], 16}};
    ASSERT_TRUE(manager.installChannelDevice("Module", meant));
    PMidiParameterDevice* device = manager.getDevice(0);
    ASSERT_NE(device, nullptr);
    // All six banks belong to the device, including "Three Again" and "Beyond", which no channel
    // ends up using.
    ASSERT_EQ(device->getBankCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(device->getBank(i), banks[i]) << "the banks in their order";
    ASSERT_EQ(device->getRoot()->getChildCount(), 16);
    for (int32_t channel = 0; channel < 16; ++channel) {
        SCOPED_TRACE(channel);
        auto* node = static_cast<PMidiDeviceNode*>(device->getRoot()->getChild(channel));
        // Channel 3 is claimed twice and the earlier entry wins, so "Three" is expected and not
        // "Three Again". Channel 16 is past the last one, so "Beyond" reaches no node, and the
        // twelve... channels without a bank of their own get "Default".
        const char* wanted = channel == 0 ? "First" : channel == 3 ? "Three" : channel == 15 ? "Last" : "Default";
        ASSERT_EQ(node->getPresetBankCount(), 1);
        EXPECT_STREQ(node->getPresetBank(0)->getName().text(), wanted);
    }

    // Nothing is installed without a name, without banks or with a null bank among them.
    EXPECT_FALSE(manager.installChannelDevice("", meant));
    EXPECT_FALSE(manager.installChannelDevice(nullptr, meant));
    EXPECT_FALSE(manager.installChannelDevice("Module", {}));
    // One null bank refuses the whole list, even after a valid entry. The count below shows that
    // none of the four calls left a device behind.
    EXPECT_FALSE(manager.installChannelDevice("Module", {{banks[0], -1}, {nullptr, 2}}));
    EXPECT_EQ(manager.getDeviceCount(), 1);
    // Installing did not take over the test's references, so they are released here.
    for (PMidiRomBank* made : banks)
        made->release();
}

namespace {
// Stands in for the maker that is normally installed: a plain function, so that its address can be
// handed to setMixmapMaker.
PMidiDeviceNode* makeMapNode(const char* name) { return new PMidiDeviceNode(nullptr, name, nullptr, -1); }
} // namespace

TEST_F(MidiDeviceManagerTest, AMixerMapIsMadeByTheMakerTheMapsInstallAndNoneWithoutOne)
{
    PMidiDeviceManager manager;
    EXPECT_EQ(manager.createMixmap("Map"), nullptr);
    PMidiDeviceManager::setMixmapMaker(&makeMapNode);
    PMidiDeviceNode* map = manager.createMixmap("Map");
    // The maker is static and shared by every manager. It is reset before the checks, because a
    // failing ASSERT would leave the case early with the maker still set.
    PMidiDeviceManager::setMixmapMaker(nullptr);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->getName().text(), "Map");
    // The map was made for the caller, who has to release it.
    map->release();
}

TEST_F(MidiDeviceManagerTest, ARomBankIsStoredWithItsPresetsAndSubBanks)
{
    stored::Ref<PMidiRomBank> bank(new PMidiRomBank("Empty Bank"));
    bank->newSubBank("Sub", -1);
    Fixture f;
    // The bank's name is followed by its preset count of 1: a new bank already has the preset
    // "Off", though the test adds none. The sub-bank below is stored with no presets.
    f.begin({"PMidiRomBank", "PPresetBank", "FNode", "FShared", "CmObject"}).i32(0).text("Empty Bank").i32(1);
    f.begin({"PMidiPreset", "FShared", "CmObject"}).i32(0).text("Off").i32(0).end();
    f.i32(1);
    // The class and its bases are already named in this record, so the sub-bank needs only its own
    // class name.
    f.begin({"PMidiRomBank"}).i32(0).text("Sub").i32(0).i32(0).end();
    f.end();
    EXPECT_EQ(stored::hex(stored::written(bank.p)), stored::hex(f.bytes));
    stored::Ref<CmObject> read(stored::readBack(f.bytes, "PPresetBank"));
    // The record is read as a PPresetBank, so the cast shows that the stored class, and not just
    // its base, was made.
    auto* back = dynamic_cast<PMidiRomBank*>(read.p);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->getName().text(), "Empty Bank");
    ASSERT_EQ(back->getPresetCount(), 1);
    EXPECT_STREQ(back->getPresetName(0), "Off");
    ASSERT_EQ(back->getChildCount(), 1);
    EXPECT_STREQ(back->getChild(0)->getName().text(), "Sub");
    // A record cut inside its sub-bank gives no complete bank.
    std::vector<uint8_t> cut = f.bytes;
    cut.resize(cut.size() - 3);
    stored::Ref<CmObject> none(stored::readBack(cut, "PPresetBank"));
    // The outer bank's own fields lie before the cut, yet nothing is returned: a bank is given
    // whole or not at all.
    EXPECT_EQ(none.p, nullptr);
}
