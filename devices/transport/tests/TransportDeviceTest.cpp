// The transport device: its parameter table, its values and the process-wide device.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/transport/TransportDevice.h"
#include "foundation/object/FByteStream.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"
#include "transport/TransportActivity.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Rows that hold this marker skip the comparison of the starting integer. INT_MIN cannot be
// mistaken for a real expectation, since the other rows expect 0, 1 or 120.
constexpr int32_t kAny = INT_MIN; // the initial integer is not the entry's state

// The panel's parameters as the device must expose them, in index order.
struct Expected {
    // The lookup key for names and values. It is independent of the row's position: index 4 holds
    // tag 1.
    int32_t tag;
    const char* name;
    // Compared with getClassName() as a whole string, so a value of a derived class with its own
    // class name fails the row.
    const char* kind;
    int32_t initial;
};
// A row's position is the index the device must answer for it, so a new parameter goes in at the
// place where the device adds it. The tags follow no sorted order, and the last row uses tag 0,
// which is why 0 cannot mean "not found".
const Expected kTable[] = {
    {4017, "start", "UValue", 0},
    {4018, "stop", "UValue", 1},
    {4019, "forward", "UValue", 0},
    {4020, "rewind", "UValue", 0},
    {1, "returnToZero", "UValue", 0},
    {2, "gotoEnd", "UValue", 0},
    {4021, "record", "UValue", 0},
    {4096, "nudgeUp", "UValue", 0},
    {4097, "nudgeDown", "UValue", 0},
    {4022, "punchIn", "UValue", 0},
    {4023, "punchOut", "UValue", 0},
    {4024, "cycle", "UValue", 0},
    {4025, "time", "TTimeValue", 0},
    {4026, "displayTime", "TTimeValue", 0},
    {4030, "punchInTime", "TTimeValue", 0},
    {4031, "punchOutTime", "TTimeValue", 0},
    {4032, "cycleLeftTime", "TTimeValue", 0},
    {4033, "cycleRightTime", "TTimeValue", 0},
    {4034, "preRoll", "TPrerollValue", 0},
    {4035, "postRoll", "TPrerollValue", 0},
    {4027, "timeFormat", "TTimeDomainValue", kAny},
    {4028, "tempo", "TTempoValue", 120},
    {4029, "signature", "TSignatureValue", kAny},
    {4036, "syncActive", "UValue", 0},
    {4098, "message", "UStringValue", kAny},
    {4099, "metronomeOn", "UValue", 0},
    {4100, "masterOn", "UValue", 0},
    {4038, "editMode", "UValue", 0},
    {4039, "usePrePost", "UValue", 0},
    {4101, "recordMode", "UStringListValue", 0},
    {4102, "cycleRecordMode", "UStringListValue", 0},
    {4103, "recordFromLeftLocator", "UValue", 0},
    {4104, "midiInActivity", "UIntValue", 0},
    {4105, "midiOutActivity", "UIntValue", 0},
    {1500, "markerButtonL", "UValue", 0},
    {1501, "markerButtonR", "UValue", 0},
    {1502, "markerButton3", "UValue", 0},
    {1503, "markerButton4", "UValue", 0},
    {1504, "markerButton5", "UValue", 0},
    {1505, "markerButton6", "UValue", 0},
    {1506, "markerButton7", "UValue", 0},
    {1507, "markerButton8", "UValue", 0},
    {0, "markerWindow", "UValue", 0},
};
// Taken from the array, so the valid indexes follow the table by themselves: with 43 rows they run
// from 0 to 42.
constexpr int32_t kCount = int32_t(sizeof kTable / sizeof kTable[0]);

// Holds the reference that new gives and drops it at the end of the scope, also when a failed
// ASSERT leaves the test early. Use it as a named local and do not copy it, because a copy would
// release the same device a second time.
struct DeviceRef {
    TransportDevice* device = new TransportDevice;
    ~DeviceRef() { device->release(); }
};

// queryParameter() answers every kind of query with an integer, which here carries a pointer. A
// tag the device does not know comes back as 0 and so as nullptr, which the tests for unknown tags
// rely on.
UValue* valueOf(TransportDevice& device, int32_t tag)
{
    return reinterpret_cast<UValue*>(device.queryParameter(PDeviceNode::kQueryValue, tag, nullptr));
}

TEST(TransportDeviceTable, EveryEntryInOrderWithItsTagNameKindAndState)
{
    DeviceRef ref;
    TransportDevice& device = *ref.device;
    // Asserted, not just expected: with a different count the rows below would be compared with
    // the wrong entries and bury the real cause.
    ASSERT_EQ(device.queryParameter(PDeviceNode::kQueryCount, 0, nullptr), kCount);
    EXPECT_EQ(device.getParameterCount(), kCount);
    for (int32_t index = 0; index < kCount; ++index) {
        const Expected& row = kTable[index];
        SCOPED_TRACE(row.name);
        // This query takes an index, while the name and value queries below take the tag. For
        // index 4 it must answer 1, and 1 is then what finds "returnToZero".
        EXPECT_EQ(device.queryParameter(PDeviceNode::kQueryTagAt, index, nullptr), row.tag);
        auto* name = reinterpret_cast<const char*>(device.queryParameter(PDeviceNode::kQueryName, row.tag, nullptr));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, row.name);
        UValue* value = valueOf(device, row.tag);
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->getClassName(), row.kind);
        EXPECT_EQ(value->getTag(), row.tag);
        EXPECT_EQ(value->getOwner(), &device);
        // In spite of its name this call answers the value itself, the same pointer that
        // getValue() gives for the name.
        EXPECT_EQ(device.getParameterTag(row.name), value);
        EXPECT_EQ(device.getValue(row.name), value);
        if (row.initial != kAny) {
            EXPECT_EQ(value->getValue(), row.initial);
        }
    }
    // Every value is a member of its own.
    for (int32_t a = 0; a < kCount; ++a)
        for (int32_t b = a + 1; b < kCount; ++b)
            EXPECT_NE(valueOf(device, kTable[a].tag), valueOf(device, kTable[b].tag)) << a << " " << b;
}

// The metronome setup shows the rolls in bars and beats: the device's own two values, taken
// off the display domain; every other tag has none.
TEST(TransportDeviceTable, TheRollValuesTurnMusicalForTheMetronomeSetup)
{
    DeviceRef ref;
    TransportDevice& device = *ref.device;
    // 4033 and 4036 are the table's neighbours of the two roll tags, 0 is a real parameter that is
    // no roll, and -1 is the answer for a missing index.
    for (int32_t tag : {4033, 4036, 0, -1})
        EXPECT_EQ(device.getRollValue(tag), nullptr) << tag;
    for (int32_t tag : {4034, 4035}) {
        SCOPED_TRACE(tag);
        // The table names these values TPrerollValue, so the cast also checks that this class can
        // be used as a TTimeValue.
        auto* value = dynamic_cast<TTimeValue*>(device.getRollValue(tag));
        ASSERT_NE(value, nullptr);
        // It must be the parameter itself and not a copy, or an edit in the setup would not reach
        // the device.
        EXPECT_EQ(value, valueOf(device, tag));
        EXPECT_FALSE(value->followsDisplayDomain());
        EXPECT_TRUE(value->getDomain().isMusical());
    }
}

TEST(TransportDeviceTable, IndexesAndNamesOutsideTheTableFindNothing)
{
    DeviceRef ref;
    TransportDevice& device = *ref.device;
    // The nearest index on either side of the valid range, where a bounds check that is off by one
    // would show.
    for (int32_t index : {-1, kCount}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(device.queryParameter(PDeviceNode::kQueryTagAt, index, nullptr), -1);
    }
    // The last valid index answers 0, a real tag, so callers must test for -1 and not for zero to
    // detect the end.
    EXPECT_EQ(device.queryParameter(PDeviceNode::kQueryTagAt, kCount - 1, nullptr), 0);
    // These tags sit beside used ones or in gaps: 3 follows 2, 1508 follows 1507, 4037 lies
    // between 4036 and 4038, and 4106 follows 4105. A lookup by range instead of by exact tag
    // would find something here.
    for (int32_t tag : {3, 999, 1508, 4016, 4037, 4106}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(valueOf(device, tag), nullptr);
    }
    // Names must match in full and in case: "Start" differs from "start" by one capital and
    // "starts" by one letter more. The marker buttons are called L, R and 3 to 8, so 1 and 9 do
    // not exist.
    for (const char* name : {"", "Start", "markerButton1", "markerButton9", "starts"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(device.getParameterTag(name), nullptr);
    }
    EXPECT_EQ(device.getParameterTag(nullptr), nullptr);
}

TEST(TransportDeviceTable, RangesTextsAndLimitsAsConstructed)
{
    DeviceRef ref;
    TransportDevice& device = *ref.device;
    EXPECT_STREQ(device.getName().text(), "Transport");

    for (int32_t tag : {TransportDevice::kTimeTag, TransportDevice::kDisplayTimeTag}) {
        // The static cast depends on the class names checked in the table test; if a kind changes
        // there, the casts in this test must change too.
        auto* time = static_cast<TTimeValue*>(valueOf(device, tag));
        EXPECT_EQ(time->getMaxRaw(), 1800.0);
        EXPECT_EQ(time->getMinRaw(), 0.0);
        // 1800.5 lies past the maximum and is held at 1800, while 1799.5 below stays as it is.
        // That shows a limit being applied and not a rounding to whole numbers.
        time->setRawValue(1800.5);
        EXPECT_EQ(time->getRawValue(), 1800.0);
        time->setRawValue(1799.5);
        EXPECT_EQ(time->getRawValue(), 1799.5);
    }
    for (int32_t tag : {TransportDevice::kPreRollTag, TransportDevice::kPostRollTag, TransportDevice::kTempoTag})
        EXPECT_TRUE(valueOf(device, tag)->wheelSteps()) << tag;

    auto* tempo = static_cast<TTempoValue*>(valueOf(device, TransportDevice::kTempoTag));
    EXPECT_EQ(tempo->getFloatMin(), 1.0f);
    EXPECT_EQ(tempo->getFloatMax(), 300.0f);

    // The table leaves the message's start open because it is a text and not an integer, so it is
    // checked here.
    CmStr text;
    valueOf(device, TransportDevice::kMessageTag)->getString(text);
    EXPECT_STREQ(text.text(), "Offline");

    struct Lists {
        int32_t tag;
        const char* first;
        const char* second;
    };
    // The order of the strings matters as well as their text: the index is what the settings
    // store, so swapping two entries would change what a saved 1 selects.
    for (const Lists& list : {Lists{TransportDevice::kRecordModeTag, "Normal", "Merge"},
                              Lists{TransportDevice::kCycleRecordModeTag, "Mix", "Overwrite Mode"}}) {
        auto* value = static_cast<UStringListValue*>(valueOf(device, list.tag));
        ASSERT_EQ(value->countStrings(), 2);
        EXPECT_STREQ(value->getStringAt(0), list.first);
        EXPECT_STREQ(value->getStringAt(1), list.second);
    }

    // The activity tests further down rely on these limits when they expect a sum to stop at 127.
    for (int32_t tag : {TransportDevice::kMidiInActivityTag, TransportDevice::kMidiOutActivityTag}) {
        UValue* meter = valueOf(device, tag);
        EXPECT_EQ(meter->getMin(), 0);
        EXPECT_EQ(meter->getMax(), 127);
    }
}

TEST(TransportDeviceTable, MarkerSwitchesAreOwnedWithTheirTags)
{
    DeviceRef ref;
    TransportDevice& device = *ref.device;
    // 999 and 1024 lie just outside the switches' range. 1500 and 0 are tags from the parameter
    // table, which must not be answered as switches.
    for (int32_t tag : {999, 1024, 1500, 0})
        EXPECT_EQ(device.getMarkerSwitch(tag), nullptr) << tag;
    // Both ends are included, which makes 24 switches. None of these tags stands in kTable, so the
    // table test does not cover them.
    for (int32_t tag = 1000; tag <= 1023; ++tag) {
        SCOPED_TRACE(tag);
        UValue* value = device.getMarkerSwitch(tag);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getTag(), tag);
        EXPECT_EQ(value->getOwner(), &device);
        EXPECT_EQ(value->getValue(), 0);
        // The first switch has no predecessor to compare with, since 999 answers nullptr.
        if (tag > 1000) {
            EXPECT_NE(value, device.getMarkerSwitch(tag - 1));
        }
    }
}

TEST(TransportDeviceTable, ClassNamesAndTheProcessWideDevice)
{
    // A plain pointer instead of DeviceRef, because the test has to choose the moment of the
    // release and look at the process-wide pointer afterwards.
    auto* device = new TransportDevice;
    EXPECT_STREQ(device->getClassName(), "TransportDevice");
    EXPECT_TRUE(device->isTypeOf("TransportDevice"));
    // isTypeOf() accepts the exact class alone, while isA() below also accepts the bases.
    EXPECT_FALSE(device->isTypeOf("PDevice"));
    for (const char* name : {"TransportDevice", "PDevice", "PDeviceNode", "FNode", "FShared", "CmObject"})
        EXPECT_TRUE(device->isA(name)) << name;
    EXPECT_FALSE(device->isA("PMidiDevice"));

    // A second device goes without taking the first's place.
    TransportDevice::setTransportDevice(device);
    auto* other = new TransportDevice;
    other->release();
    EXPECT_EQ(TransportDevice::getTransportDevice(), device);
    // One release must end the device and clear the pointer. setTransportDevice() therefore must
    // not hold a reference of its own, or the device would live on.
    device->release();
    EXPECT_EQ(TransportDevice::getTransportDevice(), nullptr);
}

// The key commands in registration order: name, character, virtual key, modifiers
// (1 Shift, 4 Command); no character and no virtual key is a keyless record.
struct ExpectedKey {
    // Not unique in the table. A name that comes back, such as "Return to Zero", adds a further
    // key to the same command.
    const char* name;
    // A row sets this or the virtual key, not both; a row with neither still registers its
    // command.
    char character;
    uint8_t virtualKey;
    uint8_t modifiers;
};
// Row order decides both the order in which commands first appear and the order of the keys within
// a command. The test of key lookups picks rows by position, so inserting a row above them changes
// what it checks.
const ExpectedKey kKeys[] = {
    {"Start", 0, 19, 0},
    {"Stop", 0, 24, 0},
    {"StartStop", 0, 7, 0},
    {"StartStop Preview", 0, 0, 0},
    {"Record", 0, 34, 0},
    {"Rewind", 0, 37, 0},
    {"Forward", 0, 35, 0},
    {"Return to Zero", 0, 38, 0},
    {"Return to Zero", ',', 0, 0},
    {"Goto End", 0, 0, 0},
    {"Cycle", 0, 39, 0},
    {"AutoPunch In", 'i', 0, 0},
    {"AutoPunch Out", 'o', 0, 0},
    {"Nudge Up", 0, 35, 4},
    {"Nudge Down", 0, 37, 4},
    {"Restart", 0, 0, 0},
    {"To Left Locator", 0, 25, 0},
    {"To Right Locator", 0, 26, 0},
    {"To Marker 3", 0, 27, 0},
    {"To Marker 4", 0, 28, 0},
    {"To Marker 5", 0, 29, 0},
    {"To Marker 6", 0, 30, 0},
    {"To Marker 7", 0, 31, 0},
    {"To Marker 8", 0, 32, 0},
    {"To Marker 9", 0, 33, 0},
    {"Locate Next Marker", 'n', 0, 1},
    {"Locate Previous Marker", 'b', 0, 1},
    {"Play to Next Marker", 0, 0, 0},
    {"Recall Cycle Marker 1", 0, 25, 1},
    {"Recall Cycle Marker 2", 0, 26, 1},
    {"Recall Cycle Marker 3", 0, 27, 1},
    {"Recall Cycle Marker 4", 0, 28, 1},
    {"Recall Cycle Marker 5", 0, 29, 1},
    {"Recall Cycle Marker 6", 0, 30, 1},
    {"Recall Cycle Marker 7", 0, 31, 1},
    {"Recall Cycle Marker 8", 0, 32, 1},
    {"Recall Cycle Marker 9", 0, 33, 1},
    {"Set Left Locator", 0, 25, 4},
    {"Set Right Locator", 0, 26, 4},
    {"Set Marker 3", 0, 27, 4},
    {"Set Marker 4", 0, 28, 4},
    {"Set Marker 5", 0, 29, 4},
    {"Set Marker 6", 0, 30, 4},
    {"Set Marker 7", 0, 31, 4},
    {"Set Marker 8", 0, 32, 4},
    {"Set Marker 9", 0, 33, 4},
    {"To Left Locator", '1', 0, 1},
    {"To Right Locator", '2', 0, 1},
    {"To Marker 3", '3', 0, 1},
    {"To Marker 4", '4', 0, 1},
    {"To Marker 5", '5', 0, 1},
    {"To Marker 6", '6', 0, 1},
    {"To Marker 7", '7', 0, 1},
    {"To Marker 8", '8', 0, 1},
    {"To Marker 9", '9', 0, 1},
    {"Set Left Locator", '1', 0, 4},
    {"Set Right Locator", '2', 0, 4},
    {"Set Marker 3", '3', 0, 4},
    {"Set Marker 4", '4', 0, 4},
    {"Set Marker 5", '5', 0, 4},
    {"Set Marker 6", '6', 0, 4},
    {"Set Marker 7", '7', 0, 4},
    {"Set Marker 8", '8', 0, 4},
    {"Set Marker 9", '9', 0, 4},
    {"Input Position", 'P', 0, 1},
    {"Input Left Locator", 'L', 0, 1},
    {"Input Right Locator", 'R', 0, 1},
    {"Insert Marker", 0, 21, 0},
    {"Metronome Setup", 0, 0, 0},
    {"Metronome On", 'c', 0, 0},
    {"Sync Online", 't', 0, 0},
    {"Sync Setup", 0, 0, 0},
    {"Mastertrack On/Off", 0, 0, 0},
    {"Start Record at Left Locator", 0, 0, 0},
};

TEST(TransportDeviceKeys, TheTableHoldsEveryRecordInOrder)
{
    // Filled in by getKeyTable(); the table has no end marker that this test could look for.
    int32_t count = 0;
    const GKeyTableEntry* table = TransportDevice::getKeyTable(count);
    // The loop reads both arrays with the same index, so unequal lengths must stop the test before
    // it runs past the shorter one.
    ASSERT_EQ(count, int32_t(std::size(kKeys)));
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(kKeys[i].name);
        EXPECT_STREQ(table[i].category, "Transport");
        EXPECT_STREQ(table[i].name, kKeys[i].name);
        EXPECT_EQ(table[i].key.character, kKeys[i].character);
        EXPECT_EQ(table[i].key.virtualKey, kKeys[i].virtualKey);
        EXPECT_EQ(table[i].key.modifiers, kKeys[i].modifiers);
    }
}

TEST(TransportDeviceKeys, RegisteringGivesEachCommandItsKeysAndKeylessOnesNone)
{
    // The manager is shared by the whole process, so commands left by an earlier test would spoil
    // the count below. The reset at the end is skipped when an ASSERT fails, which makes this one
    // necessary.
    GCommandManager::reset();
    TransportDevice::registerKeyCommands();
    GCommandManager& manager = GCommandManager::instance();

    // The rows are folded into one entry per command: order takes each name at its first
    // appearance, and keys collects its keys in row order. "Return to Zero" becomes one command
    // with two keys, virtual key 38 and then the comma.
    std::vector<std::string> order;
    std::map<std::string, std::vector<UKeyCode>> keys;
    for (const ExpectedKey& row : kKeys) {
        // Has to come before the access below, which creates the entry and would make every name
        // look known.
        if (!keys.count(row.name))
            order.push_back(row.name);
        // The access creates an empty list for keyless rows too, so "Restart" is expected to exist
        // with a key count of 0.
        auto& list = keys[row.name];
        if (row.character || row.virtualKey)
            list.push_back(UKeyCode(int8_t(row.character), row.virtualKey, row.modifiers));
    }
    GCommandCategory* category = manager.findCategory("Transport");
    ASSERT_NE(category, nullptr);
    // Compared with the number of different names, not of rows, since repeated names must not
    // create second commands.
    ASSERT_EQ(category->countCommands(), int32_t(order.size()));
    for (const std::string& name : order) {
        SCOPED_TRACE(name);
        GCommand* command = manager.findCommand("Transport", name.c_str());
        ASSERT_NE(command, nullptr);
        const auto& expected = keys[name];
        ASSERT_EQ(command->countKeys(), int32_t(expected.size()));
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_TRUE(command->getKey(int32_t(k)).equals(expected[k])) << k;
    }
    // A key claimed by the table reaches its command.
    for (const ExpectedKey& row : {kKeys[2], kKeys[8], kKeys[49]}) {
        SCOPED_TRACE(row.name);
        std::vector<GKeyCommand*> found;
        // Asserted because found[0] below may be read only when the lookup has put something into
        // the list.
        ASSERT_TRUE(manager.findAssignmentByKey(UKeyCode(int8_t(row.character), row.virtualKey, row.modifiers), found));
        EXPECT_STREQ(found[0]->getCommand().text(), row.name);
    }
    GCommandManager::reset();
}

// --- Settings and preferences -------------------------------------------------------------

struct SettingsFixture : ::testing::Test {
    // The settings pool is shared by the process. It is emptied on both sides of each test, so
    // none starts with the entries of another or leaves its own behind.
    void SetUp() override { FDefaultPool::resetForTesting(); }
    void TearDown() override { FDefaultPool::resetForTesting(); }
};
using TransportDeviceSettings = SettingsFixture;

int32_t stored(const char* key)
{
    // No test expects -99, so a missing key fails the caller's comparison as well as the lookup
    // check.
    int32_t value = -99;
    EXPECT_TRUE(FDefaultPool::lookupInt("Transport", key, value)) << key;
    return value;
}

TEST_F(TransportDeviceSettings, ActivationReadsTheOptionsButNeverSync)
{
    // Each row gives what the pool holds before activation and what the device's value must be
    // afterwards.
    struct Row {
        const char* key;
        int32_t stored;
        int32_t tag;
        int32_t expected;
    };
    // A list index beyond the list is kept inside it.
    const Row rows[] = {
        {"MetronomeOn", 1, TransportDevice::kMetronomeOnTag, 1},
        {"EditMode", 1, TransportDevice::kEditModeTag, 1},
        {"UsePrePost", 1, TransportDevice::kUsePrePostTag, 1},
        {"RecordMode", 1, TransportDevice::kRecordModeTag, 1},
        {"CycleRecordMode", 2, TransportDevice::kCycleRecordModeTag, 1},
        {"RecordFromLeftLoc", 0, TransportDevice::kRecordFromLeftLocatorTag, 0},
        {"SyncActive", 1, TransportDevice::kSyncActiveTag, 0},
    };
    for (const Row& row : rows)
        FDefaultPool::setInt("Transport", row.key, row.stored);
    DeviceRef ref;
    // Set to 1 so that the stored 0 has something to change; from the initial 0 a setting that is
    // never read would pass as well.
    valueOf(*ref.device, TransportDevice::kRecordFromLeftLocatorTag)->setValue(1);
    // Both the value and the stored entry are 1 and the expected result is 0, so activation has to
    // switch sync off actively and not merely skip the entry.
    valueOf(*ref.device, TransportDevice::kSyncActiveTag)->setValue(1);
    EXPECT_TRUE(ref.device->activatePorts());
    for (const Row& row : rows)
        EXPECT_EQ(valueOf(*ref.device, row.tag)->getValue(), row.expected) << row.key;
    EXPECT_EQ(ref.device->getCycleRecordMode(), 1);
    EXPECT_TRUE(ref.device->isEditModeOn());
    EXPECT_TRUE(ref.device->isPrePostOn());
}

TEST_F(TransportDeviceSettings, MissingEntriesKeepTheValuesAndSavingWritesEveryKey)
{
    DeviceRef ref;
    TransportDevice& device = *ref.device;
    // The pool is empty here, so every lookup misses and the values must stay at their initial
    // state.
    device.activatePorts();
    EXPECT_EQ(device.getRecordMode(), 0);
    EXPECT_FALSE(device.isEditModeOn());

    valueOf(device, TransportDevice::kMetronomeOnTag)->setValue(1);
    valueOf(device, TransportDevice::kRecordModeTag)->setValue(1);
    valueOf(device, TransportDevice::kRecordFromLeftLocatorTag)->setValue(1);
    valueOf(device, TransportDevice::kSyncActiveTag)->setValue(1);
    // Three options are left at 0 and must be written all the same: stored() fails for an absent
    // key, so a save limited to changed values would show.
    device.saveSettings();
    EXPECT_EQ(stored("MetronomeOn"), 1);
    EXPECT_EQ(stored("EditMode"), 0);
    EXPECT_EQ(stored("UsePrePost"), 0);
    EXPECT_EQ(stored("RecordMode"), 1);
    EXPECT_EQ(stored("CycleRecordMode"), 0);
    EXPECT_EQ(stored("RecordFromLeftLoc"), 1);
    // Sync is saved although activation does not take it back, as the activation test shows.
    EXPECT_EQ(stored("SyncActive"), 1);
}

TEST_F(TransportDeviceSettings, PreferenceDefaults)
{
    // The fixture has emptied the pool, so these answers are the built-in defaults and not stored
    // choices.
    EXPECT_FALSE(TransportDevice::returnsToStartOnStop());
    EXPECT_TRUE(TransportDevice::deactivatesPunchInOnStop());
    EXPECT_FALSE(TransportDevice::stopsAfterAutomaticPunchOut());
}

// The base fixture is set up first and taken down last, so the studio exists during both pairs of
// resets.
struct StartUpFixture : StudioTest {
    void SetUp() override
    {
        StudioTest::SetUp();
        FDefaultPool::resetForTesting();
        GCommandManager::reset();
    }
    void TearDown() override
    {
        GCommandManager::reset();
        FDefaultPool::resetForTesting();
        StudioTest::TearDown();
    }
};
using TransportDeviceStartUp = StartUpFixture;

TEST_F(TransportDeviceStartUp, TheHookAddsTheDeviceRegistersItsKeysAndDefaultsRecordFromLeft)
{
    // The hook is expected to do three things: add the device to the studio, register the key
    // commands and store a default for recording from the left locator.
    ASSERT_TRUE(startTransportDevice());
    TransportDevice* device = TransportDevice::getTransportDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(studio->findDeviceByName("Transport"), device);
    EXPECT_NE(GCommandManager::instance().findCommand("Transport", "StartStop"), nullptr);
    EXPECT_EQ(stored("RecordFromLeftLoc"), 1);
    // The value itself starts at 0, as the table shows; it becomes 1 when activation reads the
    // default that the hook has stored.
    device->activatePorts();
    EXPECT_EQ(valueOf(*device, TransportDevice::kRecordFromLeftLocatorTag)->getValue(), 1);
    // The test holds no reference of its own. Clearing the studio must end the device, which in
    // turn clears the process-wide pointer.
    studio->clear();
    EXPECT_EQ(TransportDevice::getTransportDevice(), nullptr);
}

TEST_F(TransportDeviceStartUp, AStoredRecordFromLeftIsKept)
{
    // Stored before the hook runs. The hook may fill in a missing entry but must not overwrite a 0
    // that is already there.
    FDefaultPool::setInt("Transport", "RecordFromLeftLoc", 0);
    ASSERT_TRUE(startTransportDevice());
    EXPECT_EQ(stored("RecordFromLeftLoc"), 0);
    studio->clear();
}

// --- The stream form ---------------------------------------------------------------------

std::vector<uint8_t> written(TransportDevice& device)
{
    // The inner block ends the archive while its stream still exists and before the bytes are
    // taken. They are copied into the vector because the buffer goes with the stream.
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(device.write(archive));
    }
    std::vector<uint8_t> bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return bytes;
}

bool readInto(TransportDevice& device, const std::vector<uint8_t>& bytes)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position behind the last byte, so without the rewind the archive would
    // find nothing to read.
    stream->rewind();
    bool read = false;
    {
        FBinaryArchive archive(stream, false);
        read = device.read(archive);
    }
    stream->release();
    return read;
}

struct StreamFixture : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // The device passes its cycle, punch and locator state on to the one global transport, which
    // outlives each device. It is put back by hand, or a later check could pass on values left
    // from before.
    static void reset()
    {
        gTransport().setCycleOn(false);
        gTransport().setPunchInOn(false);
        gTransport().setPunchOutOn(false);
        gTransport().setLocators(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 0.0));
    }
    // A device whose streamed values all differ from a new one's.
    static void fill(TransportDevice& device)
    {
        static_cast<TTimeValue*>(valueOf(device, TransportDevice::kTimeTag))->setRawValue(42.0);
        device.setLocators(TTime(gSecondsDomain, 4.0), TTime(gSecondsDomain, 12.5));
        for (int32_t tag : {TransportDevice::kCycleTag, TransportDevice::kPunchInTag, TransportDevice::kPunchOutTag,
                            TransportDevice::kMetronomeOnTag, TransportDevice::kSyncActiveTag})
            valueOf(device, tag)->setValue(1);
        // Pre-roll and post-roll get different times, as the two locators do, so that a swapped
        // pair in the stream would be noticed.
        static_cast<TTimeValue*>(valueOf(device, TransportDevice::kPreRollTag))->setRawValue(2.0);
        static_cast<TTimeValue*>(valueOf(device, TransportDevice::kPostRollTag))->setRawValue(3.5);
    }
};
using TransportDeviceStream = StreamFixture;

TEST_F(TransportDeviceStream, ARoundTripRestoresTheStateButNotThePosition)
{
    DeviceRef source;
    fill(*source.device);
    const std::vector<uint8_t> bytes = written(*source.device);
    ASSERT_GE(bytes.size(), 4u);
    // The tag leads, big-endian.
    EXPECT_EQ(bytes[0], 0x54);
    // With the byte before and the two after, this spells 0x54320000, the number the wrong-tag
    // test varies.
    EXPECT_EQ(bytes[1], 0x32);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x00);
    // fill() has already changed the global transport. Without this reset the checks on it below
    // would succeed even if reading passed nothing on.
    reset();

    DeviceRef target;
    TransportDevice& device = *target.device;
    ASSERT_TRUE(readInto(device, bytes));
    // The source stood at 42.0, so the 0.0 shows that the position is left out on purpose.
    EXPECT_EQ(device.getPositionTime().getValue(), 0.0);
    EXPECT_EQ(device.getLeftLocatorTime().getValue(), 4.0);
    EXPECT_EQ(device.getRightLocatorTime().getValue(), 12.5);
    EXPECT_EQ(device.getPrerollTime().getValue(), 2.0);
    EXPECT_EQ(device.getPostrollTime().getValue(), 3.5);
    EXPECT_TRUE(device.isCycleOn());
    for (int32_t tag : {TransportDevice::kPunchInTag, TransportDevice::kPunchOutTag, TransportDevice::kMetronomeOnTag,
                        TransportDevice::kSyncActiveTag})
        EXPECT_EQ(valueOf(device, tag)->getValue(), 1) << tag;
    // The transport took the locators, the punch times and switches and the cycle.
    EXPECT_EQ(gTransport().getLeftLocator().getValue(), 4.0);
    EXPECT_EQ(gTransport().getRightLocator().getValue(), 12.5);
    // fill() sets no punch times; 4.0 and 12.5 are the locators' times, which serve as the punch
    // range too.
    EXPECT_EQ(gTransport().getPunchInTime().getValue(), 4.0);
    EXPECT_EQ(gTransport().getPunchOutTime().getValue(), 12.5);
    EXPECT_TRUE(gTransport().isCycleOn());
    EXPECT_TRUE(gTransport().isPunchInOn());
    EXPECT_TRUE(gTransport().isPunchOutOn());
}

TEST_F(TransportDeviceStream, AWrongTagOrAShortStreamChangesNothing)
{
    DeviceRef source;
    fill(*source.device);
    const std::vector<uint8_t> bytes = written(*source.device);
    reset();
    // Looks at the device and at the global transport, so a read that applies some fields before
    // it fails is caught. Reading has to collect the whole record first and apply it afterwards.
    auto untouched = [](TransportDevice& device) {
        EXPECT_EQ(device.getLeftLocatorTime().getValue(), 0.0);
        EXPECT_EQ(device.getRightLocatorTime().getValue(), 0.0);
        EXPECT_EQ(device.getPrerollTime().getValue(), 0.0);
        EXPECT_FALSE(device.isCycleOn());
        EXPECT_EQ(valueOf(device, TransportDevice::kMetronomeOnTag)->getValue(), 0);
        EXPECT_EQ(gTransport().getRightLocator().getValue(), 0.0);
        EXPECT_FALSE(gTransport().isPunchInOn());
    };
    // Zero, the number just below the tag, the one just above, the tag with its bytes reversed,
    // and all bits set. The reversed one would pass if the byte order were ignored.
    for (uint32_t tag : {0u, 0x54320000u - 1, 0x54320000u + 1, 0x00003254u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(tag);
        std::vector<uint8_t> wrong = bytes;
        // Spread with the highest byte first, like the real tag: 0x5431FFFF becomes 54 31 FF FF.
        wrong[0] = uint8_t(tag >> 24);
        wrong[1] = uint8_t(tag >> 16);
        wrong[2] = uint8_t(tag >> 8);
        wrong[3] = uint8_t(tag);
        DeviceRef target;
        EXPECT_FALSE(readInto(*target.device, wrong));
        untouched(*target.device);
    }
    // Every length short of the whole stream fails; the whole one reads.
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        DeviceRef target;
        EXPECT_FALSE(readInto(*target.device, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length))));
        untouched(*target.device);
    }
    // The counterpart to the loop: the same bytes at full length are accepted, so the failures
    // came from the missing end.
    DeviceRef whole;
    EXPECT_TRUE(readInto(*whole.device, bytes));
}

// --- MIDI activity meters -----------------------------------------------------------------

TEST(TransportDeviceMeters, ALevelRaisesAMeterBelowItAndEachPassLowersItBy3)
{
    struct Row {
        int32_t reading;
        int32_t level;
        int32_t shown;
    };
    // A level counts only when it is above the reading, and then it is added to the reading, not
    // put in its place. 99 meets 100 and gives 199, held at 127, while a reading of 100 stays at
    // 100.
    const Row rows[] = {
        {20, 100, 120},  // below: the level is added
        {120, 100, 120}, // above: nothing
        {100, 100, 100}, // at the level: nothing
        {99, 100, 127},  // one below: added, clamped
        {27, 100, 127},  // the sum at the limit
        {26, 100, 126},  // one below it
        {0, 0, 0},
        {0, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.reading << " + " << row.level);
        DeviceRef ref;
        TransportDevice& device = *ref.device;
        // On a new device the reading is 0, so the first call brings the meter exactly to the
        // row's reading: 0 + 20 = 20.
        device.showMidiInActivity(row.reading);
        device.showMidiOutActivity(row.reading);
        // Goes to the input meter alone; the output meter keeps the plain reading and shows that
        // the two do not affect each other. No pass runs in between, so the reading has not
        // dropped yet.
        device.showMidiInActivity(row.level);
        device.applyActivityMeters();
        EXPECT_EQ(valueOf(device, TransportDevice::kMidiInActivityTag)->getValue(), row.shown);
        EXPECT_EQ(valueOf(device, TransportDevice::kMidiOutActivityTag)->getValue(), row.reading);
    }
    DeviceRef ref;
    ref.device->showMidiInActivity(7);
    // A pass shows the reading first and lowers it afterwards, so the first pass still shows 7.
    // After 4 and 1 the reading stops at 0 instead of going to -2.
    for (int32_t expected : {7, 4, 1, 0, 0}) {
        ref.device->applyActivityMeters();
        EXPECT_EQ(valueOf(*ref.device, TransportDevice::kMidiInActivityTag)->getValue(), expected);
    }
}

TEST(TransportDeviceMeters, TheProcessWideDeviceIsTheActivityDisplayWhileThreadsFeedIt)
{
    auto* device = new TransportDevice;
    TransportDevice::setTransportDevice(device);
    // Holds the threads back until all of them exist, so that they feed the meters together and
    // alongside the passes below.
    std::atomic<bool> go{false};
    std::vector<std::thread> feeders;
    for (int32_t i = 0; i < 3; ++i)
        feeders.emplace_back([&go, i] {
            while (!go.load())
                std::this_thread::yield();
            for (int32_t n = 0; n < 2000; ++n) {
                // The levels run from 1 to 127 and start over, so every value of the meter's range
                // except 0 is sent.
                if (i % 2)
                    TransportActivity::showMidiOutActivity(1 + n % 127);
                else
                    TransportActivity::showMidiInActivity(1 + n % 127);
            }
        });
    go.store(true);
    // The exact readings depend on how the threads are scheduled, so just the range is checked
    // while they run.
    for (int32_t pass = 0; pass < 500; ++pass) {
        device->applyActivityMeters();
        for (int32_t tag : {TransportDevice::kMidiInActivityTag, TransportDevice::kMidiOutActivityTag}) {
            const int32_t shown = valueOf(*device, tag)->getValue();
            ASSERT_GE(shown, 0);
            ASSERT_LE(shown, 127);
        }
    }
    // Joined before the last checks, so that no level arrives between a call and the look at its
    // result.
    for (std::thread& feeder : feeders)
        feeder.join();
    TransportActivity::showMidiInActivity(10);
    TransportActivity::showMidiOutActivity(10);
    device->applyActivityMeters();
    // What the threads left is unknown, but 10 is a sure lower limit: a reading of 4 becomes 14,
    // and one of 10 or more stays at least as high.
    EXPECT_GE(valueOf(*device, TransportDevice::kMidiInActivityTag)->getValue(), 10);
    EXPECT_GE(valueOf(*device, TransportDevice::kMidiOutActivityTag)->getValue(), 10);
    // The device going takes the display away: later calls reach nothing.
    device->release();
    EXPECT_EQ(TransportDevice::getTransportDevice(), nullptr);
    // Passes when the call returns without touching the released device; there is no value left to
    // look at.
    TransportActivity::showMidiInActivity(50);
}

}} // namespace
} // namespace lumetra::test
