// Mixer-map chunks read into devices of the MIDI device manager: which chunks are read, what
// each record makes, where it lands in the tree and what the tree becomes once tidied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/misc/UConverter.h"
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "midi/devicemanager/tests/ArchiveFixture.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "project/oldimport/mixmap/PLumetraMixmap.h"
#include "project/oldimport/mixmap/PLumetraMixmapFilter.h"
#include "project/oldimport/mixmap/tests/MixmapFileWriter.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace {

using oldtest::Bytes;
using oldtest::ControlRecord;

// Builds small mixer-map files in memory, runs them through PLumetraMixmapFilter into a device
// manager and checks the devices, nodes, controls and labels that result. A case builds bytes with
// the chunk writers, calls import(), then walks the result from top(); sent() shows the bytes a
// control produces for a value. The manager lives as long as the case and gathers the devices of
// each import, so a case that imports repeatedly has to remove the earlier devices before it looks
// at device 0 again. The message filter registry is shared by the whole process and is restarted
// before each case.
class MixmapFilterTest : public ::testing::Test {
protected:
    // A folder of each case's own, gone with it: shards of this program run side by side.
    ::lumetra::testing::TempFolder config_;
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        // The registry is restarted only after the variable points at the case's folder, so
        // startUp() runs with that folder in force. The restart also drops message filters
        // registered by an earlier case, which would disturb checks on shared filters.
        MidiFilterRegistry::shutDown();
        MidiFilterRegistry::startUp();
    }
    // TearDown runs before the fixture's members are destroyed, so the variable is gone before the
    // folder it names.
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    // The file's chunks read by a filter of its own into the manager.
    bool import(const Bytes& file)
    {
        // The argument is const while the stream is given a writable pointer. This copy lives
        // until the function returns, after both the filter and the stream have been released.
        std::vector<uint8_t> bytes = file.data;
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        auto* filter = new PLumetraMixmapFilter;
        filter->setManager(&manager);
        filter->setStream(stream);
        // No target object is passed: the result arrives as devices in the manager set above, so
        // setManager() has to come before this call.
        const bool read = filter->importTo(nullptr);
        // The counts are fetched before the filter is released, and also when the import failed,
        // so a case can check how far a broken file got.
        controls = filter->getControlsMade();
        labels = filter->getLabelsMade();
        // The stream is created and released here, so the filter lets go of it before either of
        // them is released.
        filter->setStream(nullptr);
        filter->release();
        stream->release();
        return read;
    }

    // The installed device's top node.
    PLumetraMixmap* top(int32_t device = 0)
    {
        // Gives null both when there is no such device and when its root is of another type, which
        // is why callers assert on the result before using it.
        PMidiParameterDevice* installed = manager.getDevice(device);
        return installed ? dynamic_cast<PLumetraMixmap*>(installed->getRoot()) : nullptr;
    }

    // Declared after the folder and therefore destroyed before it.
    PMidiDeviceManager manager;
    // Both counts describe the latest import only; each call of import() overwrites them.
    int32_t controls = 0;
    int32_t labels = 0;
};

// The bytes a control sends for the value.
std::string sent(MixmapMessageFilter& control, int32_t value)
{
    // The message is a new object that belongs to this function and is released below. The two
    // words "none" and "refused" keep a control without a message apart from one whose value could
    // not be written.
    MidiKnownMessage* message = control.createMessage();
    if (!message)
        return "none";
    // The value goes in through the first main value of the control's message filter, not through
    // the control itself. For the bytes B0 07 and the value 100 the text becomes "B0 07 64".
    MidiValue* slot = control.getFilter()->getMainValue(0);
    std::string text;
    if (slot && slot->writeTo(*message, value)) {
        // Four characters hold the longest piece exactly: a space, two hex digits and the
        // terminator.
        char one[4];
        for (uint32_t i = 0; i < message->getLength(); ++i) {
            std::snprintf(one, sizeof one, i ? " %02X" : "%02X", unsigned(message->getByte(i)));
            text += one;
        }
    } else {
        text = "refused";
    }
    message->release();
    return text;
}

TEST_F(MixmapFilterTest, AFileOfOnlyTheEndMarkerInstallsNothingAndSucceeds)
{
    // The image consists of the S000 chunk alone, with no records, so success must not depend on
    // having found a control.
    EXPECT_TRUE(import(oldtest::mixerMapFile({})));
    EXPECT_EQ(manager.getDeviceCount(), 0);
}

TEST_F(MixmapFilterTest, AChannelControllerLandsOnItsChannelAndTakesThePlainByteWhateverItsFlagsSay)
{
    ControlRecord volume;
    // 0x23 & 0x0F is 3, the channel expected of the node below.
    volume.channel = 0x23; // the low four bits count
    volume.valueFlags = 4; // a two-byte kind, overridden by the channel message
    volume.port = 1;
    ASSERT_TRUE(import(oldtest::mixerMapFile({oldtest::controlChunk({volume})})));
    ASSERT_EQ(manager.getDeviceCount(), 1);
    PLumetraMixmap* node = top();
    // The port, channel and map levels each have a single child here, so tidying folds them into
    // one node that carries all three numbers.
    ASSERT_NE(node, nullptr);
    // Port 1, channel 3, map 0 merged into the port's node, named after the map.
    EXPECT_STREQ(manager.getDevice(0)->getName().text(), "Mixmap 1");
    EXPECT_EQ(node->getPort(), 1);
    EXPECT_EQ(node->getMixmapChannel(), 3);
    EXPECT_EQ(node->getMapNumber(), 0);
    ASSERT_EQ(node->getControlCount(), 1);
    MixmapMessageFilter* control = node->getControl(0);
    EXPECT_STREQ(control->getName().text(), "Volume");
    EXPECT_EQ(control->getKind(), MixmapMessageFilter::kHorizontalSlider);
    EXPECT_TRUE(control->isChannelMessage());
    // 100 is 0x64 and fills one byte despite the value flags. The status byte stays B0: channel 3
    // is held by the node and not written into the message.
    EXPECT_EQ(sent(*control, 100), "B0 07 64");
    EXPECT_EQ(control->getFrame().left, 10);
    // The record stores a height while the frame stores an edge: top 20 plus height 16 gives 36.
    EXPECT_EQ(control->getFrame().bottom, 36);
}

TEST_F(MixmapFilterTest, ARecordsFieldsMakeTheControlsNumberKindRestValueAndCondition)
{
    // The first six columns are written into the record; the last three are the kind, parameter
    // identifier and rest value expected from it.
    struct Case {
        int32_t type, shortNumber, number, flags, minimum, maximum;
        int32_t kind, identifier, rest;
    };
    // The identifier is 4096 plus the number field, or plus the byte at 1 when that field is -258.
    // The rest value is the minimum, or with flag 0x08 the middle: (0 + 127) / 2 gives 63. Types 0
    // and 10 lie outside the known kinds and give -1; type 6 is absent because it makes a label.
    const Case cases[] = {
        {1, 5, -258, 0, 0, 127, 0, 4096 + 5, 0},       // no number given: the byte at 1
        {9, -3, -258, 0x08, 0, 127, 0, 4096 - 3, 63}, // a signed byte; rest in the middle
        {2, 5, 12, 0x08, -64, 63, 1, 4096 + 12, 0},    // (-64 + 63) / 2 drops the fraction
        {3, 0, -257, 0, 10, 20, 2, 4096 - 257, 10},   // one above the mark is a number
        {4, 0, 0, 0x40, 0, 1, 4, 4096, 0},
        {5, 0, 1, 0, 0, 127, 3, 4097, 0},
        {7, 0, 1, 0, 0, 127, 3, 4097, 0},
        {8, 0, 1, 0, 0, 127, 3, 4097, 0},
        {0, 0, 1, 0, 0, 127, -1, 4097, 0},
        {10, 0, 1, 0, 0, 127, -1, 4097, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // Without this, top() would keep showing the first round's device. In the first round the
        // manager is still empty, so the call also has to cope with an index that has no device.
        manager.removeDeviceAt(0);
        ControlRecord record;
        record.type = c.type;
        record.shortNumber = c.shortNumber;
        record.number = c.number;
        record.flags = c.flags;
        record.minimum = c.minimum;
        record.maximum = c.maximum;
        record.lowText = "Lo";
        // "High" fills its four-byte field completely, so there is no terminator in the record and
        // the reader has to end the text itself.
        record.highText = "High";
        ASSERT_TRUE(import(oldtest::mixerMapFile({oldtest::controlChunk({record})})));
        ASSERT_NE(top(), nullptr);
        MixmapMessageFilter* control = top()->getControl(0);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getKind(), c.kind);
        EXPECT_EQ(control->getParameterId(), c.identifier);
        EXPECT_EQ(control->getDefaultValue(), c.rest);
        EXPECT_EQ(control->getControlFlags(), (c.flags & 0x40) ? 1 : 0);
        EXPECT_STREQ(control->getLowText(), "Lo");
        EXPECT_STREQ(control->getHighText(), "High");
        // The condition: the value inside the record's minimum and maximum.
        auto* condition = dynamic_cast<MidiValueCondition*>(control->getValue(control->getValueCount() - 1));
        // The condition is expected as the last of the control's values; a value appended behind
        // it would make this lookup fail.
        ASSERT_NE(condition, nullptr);
        EXPECT_EQ(condition->getMin(), c.minimum);
        EXPECT_EQ(condition->getMax(), c.maximum);
    }
}

TEST_F(MixmapFilterTest, ARolandExclusiveIsLengthenedCarriesTheChecksumAndIsNoChannelMessage)
{
    ControlRecord exclusive;
    exclusive.message = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0xF7, 0xFF};
    // Index 8 is where F7 stands in the template, so the value is inserted ahead of the closing
    // byte, which has to move back.
    exclusive.valuePosition = 8;
    exclusive.valueFlags = 2;
    // An exclusive message carries no channel, so this number must leave no trace in the tree.
    exclusive.channel = 5;
    ASSERT_TRUE(import(oldtest::mixerMapFile({oldtest::controlChunk({exclusive})})));
    PLumetraMixmap* node = top();
    ASSERT_NE(node, nullptr);
    // No channel level: the map sits right under its port.
    EXPECT_EQ(node->getMixmapChannel(), -1);
    MixmapMessageFilter* control = node->getControl(0);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->isChannelMessage());
    EXPECT_EQ(control->getChecksum(), MidiFilterRegistry::get()->getChecksum());
    MidiKnownMessage* message = control->createMessage();
    ASSERT_NE(message, nullptr);
    // The template has nine bytes before the 0xFF that ends it. The finished message has thirteen,
    // and F7 has moved from index 8 to index 12.
    EXPECT_EQ(message->getLength(), 13u);
    EXPECT_EQ(message->getByte(12), 0xF7);
    message->release();
}

TEST_F(MixmapFilterTest, EqualMessagesAreKnownOnceAndRecordsWithoutAMessageMakeNothing)
{
    // An exclusive message the catalogue does not know.
    ControlRecord first;
    first.message = {0xF0, 0x43, 0x10, 0x00, 0xF7, 0xFF};
    first.valuePosition = 3;
    // The second record copies the first one's message and value position, and differs only in
    // name and place, so both must lead to the same message filter.
    ControlRecord second = first, empty, outside;
    second.name = "Again";
    second.left = 200;
    // 0xFF ends the template, so a message starting with it has no bytes at all.
    empty.message = {0xFF};
    outside.valuePosition = 16; // past the template
    // Counted before the import because the registry and manager may already know filters; only
    // the difference matters.
    const int32_t known = manager.getFilterCount();
    ASSERT_TRUE(import(oldtest::mixerMapFile({oldtest::controlChunk({first, second, empty, outside})})));
    EXPECT_EQ(controls, 2);
    ASSERT_NE(top(), nullptr);
    ASSERT_EQ(top()->getControlCount(), 2);
    // The pointers are compared: both controls share one filter object, which is why the manager's
    // count rises by one and not by two.
    EXPECT_EQ(top()->getControl(0)->getFilter(), top()->getControl(1)->getFilter());
    EXPECT_EQ(manager.getFilterCount(), known + 1);
}

TEST_F(MixmapFilterTest, WhichChunksAreReadByIdVersionAndRecordSize)
{
    // Each chunk is placed ahead of a good control chunk. If the reader took a wrong length for
    // it, the control behind would not be found.
    const struct {
        const char* what;
        Bytes chunk;
        bool read; // the control behind it still reads
    } cases[] = {
        {"S400 version 1 is stepped over", oldtest::controlChunk({ControlRecord()}, 1), true},
        {"S600 version 0, 156", oldtest::mapChunk(0, 156, {0}), true},
        {"S600 version 1, 1052", oldtest::mapChunk(1, 1052, {0, 1}), true},
        {"S600 version 1, 1051", oldtest::mapChunk(1, 1051, {0}), true},
        {"S600 version 1, 1053", oldtest::mapChunk(1, 1053, {0}), true},
        {"S600 version 2, 2076", oldtest::mapChunk(2, 2076, {0}), true},
        {"S600 version 3, 2076", oldtest::mapChunk(3, 2076, {0}), true},
        {"an unknown chunk", Bytes().chunk("XY00", 2, 3, Bytes().zeros(6)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing at index 0 until the manager is empty avoids following indexes that shift with
        // each removal.
        while (manager.getDeviceCount() > 0)
            manager.removeDeviceAt(0);
        ControlRecord after;
        after.name = "After";
        EXPECT_EQ(import(oldtest::mixerMapFile({c.chunk, oldtest::controlChunk({after})})), c.read);
        ASSERT_EQ(manager.getDeviceCount(), 1);
        // Exactly one control is expected. Had the S401 chunk been read as well, its record with
        // the default name "Volume" would be counted here too.
        ASSERT_EQ(top()->getControlCount(), 1);
        EXPECT_STREQ(top()->getControl(0)->getName().text(), "After");
    }
}

TEST_F(MixmapFilterTest, ShortAndLongRecordsReadTheirAreaAndACutRecordFailsKeepingTheOnesBefore)
{
    // 40 bytes: the rest zero, the number field "not given", so the byte at 1 counts.
    ControlRecord shortOne;
    shortOne.shortNumber = 9;
    Bytes cutBody = shortOne.build();
    // The fields up to the message take 2 + 8 + 12 + 16 = 38 bytes, and the value position with
    // the byte after it makes 40. Flags, port, channel, map and range are therefore all cut off.
    cutBody.data.resize(40);
    ASSERT_TRUE(import(oldtest::mixerMapFile({Bytes().chunk("S400", 1, 40, cutBody)})));
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->getControl(0)->getParameterId(), 4096 + 9);
    EXPECT_EQ(top()->getControl(0)->getDefaultValue(), 0);
    manager.removeDeviceAt(0);

    // 64 bytes: four skipped after each record.
    ControlRecord a, b;
    b.name = "Second";
    b.left = 300;
    Bytes longBody;
    // The chunk announces 64 bytes per record while 60 carry data. A reader that moved on by 60
    // would start the second record on the four zero bytes and lose its name.
    longBody.append(a.build()).zeros(4).append(b.build()).zeros(4);
    ASSERT_TRUE(import(oldtest::mixerMapFile({Bytes().chunk("S400", 2, 64, longBody)})));
    ASSERT_EQ(top()->getControlCount(), 2);
    EXPECT_STREQ(top()->getControl(1)->getName().text(), "Second");
    manager.removeDeviceAt(0);

    // Two records announced, one and a half there: the first is kept, the import fails.
    Bytes cut;
    cut.append(a.build()).append(b.build());
    // 90 bytes are the first record's 60 and only 30 of the second. The file has no end marker
    // either.
    cut.data.resize(90);
    Bytes file;
    file.chunk("S400", 2, 60, cut);
    EXPECT_FALSE(import(file));
    EXPECT_EQ(controls, 1);
}

TEST_F(MixmapFilterTest, NamesGoToTheirMapsOrAllToASingleMap)
{
    ControlRecord one;
    // Three names meet one map, so each replaces the one before and "Last" remains. The device
    // takes the same name as its node.
    ASSERT_TRUE(import(oldtest::mixerMapFile({oldtest::controlChunk({one}), oldtest::nameChunk({"Desk", "Rack", "Last"})})));
    ASSERT_NE(top(), nullptr);
    EXPECT_STREQ(top()->getName().text(), "Last");
    EXPECT_STREQ(manager.getDevice(0)->getName().text(), "Last");
    manager.removeDeviceAt(0);

    // Three maps on three ports: record 1 names map 1.
    std::vector<ControlRecord> records(3);
    // Separate ports keep the three maps in three devices, each folded down to its map, so the
    // device name shows the map's name.
    for (int32_t i = 0; i < 3; ++i) {
        records[size_t(i)].map = i;
        records[size_t(i)].port = i;
    }
    // Here the names come before the controls, so they are read before any map exists and have to
    // be kept until then. Above, the order is the other way round.
    ASSERT_TRUE(import(oldtest::mixerMapFile({oldtest::nameChunk({"Desk", "Rack", "Last"}), oldtest::controlChunk(records)})));
    ASSERT_EQ(manager.getDeviceCount(), 3);
    std::vector<std::string> names;
    for (int32_t i = 0; i < 3; ++i)
        names.push_back(manager.getDevice(i)->getName().text());
    EXPECT_EQ(names, (std::vector<std::string>{"Desk", "Rack", "Last"}));
}

TEST_F(MixmapFilterTest, ALabelAroundControlsBecomesTheirMapAndASmallerLabelInsideFollowsIt)
{
    // As edges, a spans 10 to 30 both ways and b spans 40 to 60 by 10 to 30, so the group's 0 to
    // 100 by 0 to 50 holds both. The inner label ends at 7 from the top and encloses neither, but
    // itself lies within the group.
    ControlRecord a, b, c;
    a.left = 10, a.top = 10, a.width = 20, a.height = 20;
    b.left = 40, b.top = 10, b.width = 20, b.height = 20;
    b.name = "Pan";
    c.left = 400, c.top = 10, c.width = 20, c.height = 20;
    c.name = "Far";
    const ControlRecord group = oldtest::labelRecord("Group", 0, 0, 100, 50);
    const ControlRecord inner = oldtest::labelRecord("Inner", 2, 2, 30, 5);
    ControlRecord plain = oldtest::labelRecord("Alone", 600, 600, 10, 10);
    plain.flags = 0x18; // style 16, text hidden
    // The inner label is written before the group, yet below the group's label comes first in its
    // map: the label that made the map leads, whatever the order in the file.
    ASSERT_TRUE(import(oldtest::mixerMapFile({oldtest::controlChunk({a, b, c, inner, group, plain})})));
    EXPECT_EQ(labels, 3);
    PLumetraMixmap* node = top();
    ASSERT_NE(node, nullptr);
    // The far control stays; the group's two went into a map named after the label.
    ASSERT_EQ(node->getControlCount(), 1);
    EXPECT_STREQ(node->getControl(0)->getName().text(), "Far");
    ASSERT_EQ(node->getChildCount(), 1);
    auto* grouped = dynamic_cast<PLumetraMixmap*>(node->getChild(0));
    ASSERT_NE(grouped, nullptr);
    EXPECT_STREQ(grouped->getName().text(), "Group");
    ASSERT_EQ(grouped->getControlCount(), 2);
    EXPECT_STREQ(grouped->getControl(0)->getName().text(), "Volume");
    EXPECT_STREQ(grouped->getControl(1)->getName().text(), "Pan");
    ASSERT_EQ(grouped->getObjectCount(), 2);
    EXPECT_STREQ(grouped->getObject(0)->getText(), "Group");
    EXPECT_STREQ(grouped->getObject(1)->getText(), "Inner");
    EXPECT_EQ(grouped->getObject(0)->getFlags(), MixmapLabel::kShowText);
    EXPECT_EQ(grouped->getObject(0)->getBackground(), 2);
    EXPECT_EQ(grouped->getObject(0)->getAlignment(), 17);
    // Enclosed by nothing, the last stays with the port.
    ASSERT_EQ(node->getObjectCount(), 1);
    EXPECT_STREQ(node->getObject(0)->getText(), "Alone");
    EXPECT_EQ(node->getObject(0)->getFlags(), 0);
    EXPECT_EQ(node->getObject(0)->getAlignment(), 16);
}

TEST_F(MixmapFilterTest, ALabelsStyleComesFromItsTwoStyleBits)
{
    // Bits 0x08 and 0x10 choose the style together: neither gives 17, 0x08 gives 0, 0x10 gives 18
    // and both give 16. The last entry adds 0x40, which shows the text and must not alter the
    // style.
    const struct {
        int32_t flags;
        int8_t style;
    } cases[] = {{0x00, 17}, {0x08, 0}, {0x10, 18}, {0x18, 16}, {0x40 | 0x10, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        while (manager.getDeviceCount() > 0)
            manager.removeDeviceAt(0);
        // The label ends at 10 both ways while the control starts at 10 by 20, so it encloses
        // nothing and stays an object of the top node instead of starting a map.
        ControlRecord label = oldtest::labelRecord("Text", 0, 0, 10, 10);
        label.flags = c.flags;
        ControlRecord control;
        ASSERT_TRUE(import(oldtest::mixerMapFile({oldtest::controlChunk({control, label})})));
        ASSERT_NE(top(), nullptr);
        ASSERT_EQ(top()->getObjectCount(), 1);
        EXPECT_EQ(top()->getObject(0)->getAlignment(), c.style);
    }
}

// The manager's stored form (its device file) keeps the installed maps whole.
TEST_F(MixmapFilterTest, TheInstalledMapsComeBackFromTheManagersStoredForm)
{
    ControlRecord volume, exclusive;
    exclusive.message = {0xF0, 0x43, 0x10, 0x00, 0xF7, 0xFF};
    exclusive.valuePosition = 3;
    exclusive.port = 1;
    exclusive.name = "Sys";
    // The label is on port 0 and encloses the volume control there. The exclusive control has the
    // same frame but sits on port 1, so it must not be drawn into the group.
    const ControlRecord group = oldtest::labelRecord("Group", 0, 0, 200, 100);
    ASSERT_TRUE(import(oldtest::mixerMapFile({oldtest::controlChunk({volume, exclusive, group})})));
    ASSERT_EQ(manager.getDeviceCount(), 2);
    const std::vector<uint8_t> stored = stored::written(&manager);
    ASSERT_FALSE(stored.empty());
    // What is read back is a second manager, independent of the fixture's own and released at the
    // end of the case.
    auto* reader = dynamic_cast<PMidiDeviceManager*>(stored::readBack(stored, "PMidiDeviceManager"));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->getDeviceCount(), 2);
    auto* first = dynamic_cast<PLumetraMixmap*>(reader->getDevice(0)->getRoot());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getChildCount(), 1);
    auto* grouped = dynamic_cast<PLumetraMixmap*>(first->getChild(0));
    ASSERT_NE(grouped, nullptr);
    EXPECT_STREQ(grouped->getName().text(), "Group");
    ASSERT_EQ(grouped->getControlCount(), 1);
    EXPECT_EQ(sent(*grouped->getControl(0), 100), "B0 07 64");
    auto* second = dynamic_cast<PLumetraMixmap*>(reader->getDevice(1)->getRoot());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getControlCount(), 1);
    // Value position 3 is the 00 byte, so 100 replaces it. This also shows that the message filter
    // came back with the control.
    EXPECT_EQ(sent(*second->getControl(0), 100), "F0 43 10 64 F7");
    reader->release();
}

// A song hands the chunks it does not know to the program's mixer-map filter: its maps become
// devices of the installed manager when the song's chunks end, and a second song makes its
// own.
TEST_F(MixmapFilterTest, ASongsMixerMapChunksBecomeDevicesOfTheInstalledManager)
{
    // The previously installed manager is remembered and put back after the loop, since the
    // fixture's manager ends with the case.
    PMidiDeviceManager* installed = PMidiDeviceManager::get();
    PMidiDeviceManager::install(&manager);
    for (const char* name : {"Desk", "Cut", "Rack"}) {
        SCOPED_TRACE(name);
        oldtest::SongLayout song;
        // The single control gives the song a map and the name chunk names it, so each installed
        // device can be traced to its song.
        song.chunks.append(oldtest::controlChunk({ControlRecord()})).append(oldtest::nameChunk({name}));
        std::vector<uint8_t> bytes = song.build().data;
        // A song cut inside its chunks installs none of its maps, and leaves none behind.
        if (std::string(name) == "Cut") {
            const char id[] = "M200";
            auto at = std::search(bytes.begin(), bytes.end(), id, id + 4);
            ASSERT_NE(at, bytes.end());
            // The name record alone has 30 bytes, so 20 bytes from the chunk's id always cut into
            // it. The control chunk before it is still whole, which makes this the case where a
            // finished map must nevertheless not be installed.
            bytes.resize(size_t(at - bytes.begin()) + 20);
        }
        auto* root = new MRoot(nullptr, "Song");
        root->setFlag(MRoot::kUnattached, false);
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        auto* filter = new PLumetraSongFilter(PLumetraSongFilter::kSong);
        filter->setStream(stream);
        // The song holds no arrangement, so its import as a whole fails after its chunks.
        filter->importTo(root);
        // The program's mixer-map filter holds no tree of the song once it is read.
        auto* listed = dynamic_cast<PLumetraMixmapFilter*>(
            UConverter::getConverter().findFileFilterForClass("PMidiDeviceManager"));
        // This is the filter kept by the converter and used again for the next song, so a tree
        // left in it would leak into that song's devices.
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->getMixmap(), nullptr);
        filter->setStream(nullptr);
        filter->release();
        stream->release();
        root->release();
    }
    PMidiDeviceManager::install(installed);
    MProject::resetForTesting();
    ASSERT_EQ(manager.getDeviceCount(), 2);
    EXPECT_STREQ(manager.getDevice(0)->getName().text(), "Desk");
    EXPECT_STREQ(manager.getDevice(1)->getName().text(), "Rack");
    ASSERT_NE(top(1), nullptr);
    // One control means that "Rack" holds only its own; the control read from the cut song did not
    // carry over.
    EXPECT_EQ(top(1)->getControlCount(), 1);
}

} // namespace
} // namespace lumetra
