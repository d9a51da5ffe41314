// Banks: entries by layer, following the control map, the archive form and the labels.
#include <gtest/gtest.h>

#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Entry = PUniRemoteControlEntry;
using ValueEntry = PUniRemoteBankValueEntry;
using CommandEntry = PUniRemoteBankCommandEntry;

// Makes controls C0 to C4, the loop index serving as both name suffix and fourth argument. The
// caller holds the reference and must release it.
PUniRemoteControlMap* fiveControls()
{
    auto* map = new PUniRemoteControlMap("Five");
    for (int i = 0; i < 5; ++i)
        map->addControl(new Entry(("C" + std::to_string(i)).c_str(), 176, 0, uint16_t(i), 127, 1));
    return map;
}

// Gives -100 for a null entry as well as for one of another kind, since dynamic_cast passes null
// through. A missing entry thus fails the comparison instead of crashing the test.
int32_t tagOf(PUniDescription* entry)
{
    auto* value = dynamic_cast<ValueEntry*>(entry);
    return value ? value->tag : -100;
}

TEST(UniRemoteBank, NewEntriesHaveTheirDefaultsAndKinds)
{
    ValueEntry value;
    EXPECT_EQ(value.layer, -1);
    EXPECT_EQ(value.tag, 0);
    EXPECT_EQ(value.channel, 0);
    EXPECT_EQ(value.device, 0);
    EXPECT_EQ(value.flags, 0u);
    CommandEntry command;
    EXPECT_EQ(command.layer, -1);
    EXPECT_TRUE(command.category.isEmpty());
    EXPECT_EQ(PUniDescription().getKind(), 0);
    EXPECT_EQ(value.getKind(), 2);
    EXPECT_EQ(command.getKind(), 3);
    CmStr text;
    // Flags 0x101 set bits 0 and 8 and give two marks, each followed by a comma and a space. The
    // command form has no trailing separator, and the reused string must be replaced, not appended
    // to.
    ValueEntry(-1, 1, 0, 0, 0x101).getFlagsText(text);
    EXPECT_STREQ(text.text(), "P,T, ");
    CommandEntry(-1, "a", "b", 1).getFlagsText(text);
    EXPECT_STREQ(text.text(), "P");
    EXPECT_TRUE(PUniRemoteBank::classRecord()->isA("FShared"));
    EXPECT_TRUE(PUniStandardMIDIRemoteBank::classRecord()->isA("PUniRemoteBank"));
}

TEST(UniRemoteBank, LayersPickTheEntryAndTheChoiceStaysPerControl)
{
    auto* map = fiveControls();
    auto* bank = new PUniRemoteBank(map, "Bank");
    ASSERT_TRUE(bank->addLayer("Shift"));
    EXPECT_TRUE(bank->addLayer("Shift")); // already there: still true, not twice
    EXPECT_EQ(bank->getLayerCount(), 1);
    ASSERT_TRUE(bank->addEntry("C1", new ValueEntry(-1, 10, 0, 0, 0)));
    ASSERT_TRUE(bank->addEntryOnLayer("Shift", "C1", new ValueEntry(-1, 11, 0, 0, 0)));
    // A refused entry stays with the caller, so the same object can be offered twice and then
    // deleted here. Accepted entries are left to the bank.
    auto* orphan = new ValueEntry;
    EXPECT_FALSE(bank->addEntry("C9", orphan));
    EXPECT_FALSE(bank->addEntryOnLayer("Missing", "C1", orphan));
    delete orphan;
    // These lookups depend on their order, because asking for a layer changes state. Layer -1
    // reads the current choice: 10 at first, then 11 once layer 0 has been asked for.
    EXPECT_EQ(tagOf(bank->getEntry(1, -1)), 10);
    EXPECT_EQ(tagOf(bank->getEntry(1, 0)), 11); // becomes the current one
    EXPECT_EQ(tagOf(bank->getEntry(1, -1)), 11);
    EXPECT_EQ(bank->getEntry(1, 7), nullptr); // no such layer: the current one stays
    EXPECT_EQ(tagOf(bank->getEntry(1, -1)), 11);
    // Row 0 exists but was never filled, while 99 and -1 lie outside the five rows; all three give
    // null.
    EXPECT_EQ(bank->getEntry(0, -1), nullptr);
    EXPECT_EQ(bank->getEntry(99, -1), nullptr);
    EXPECT_EQ(bank->getEntry(-1, -1), nullptr);
    bank->release();
    map->release();
}

TEST(UniRemoteBank, BanksFollowControlsAddedAndDeleted)
{
    auto* map = fiveControls();
    auto* bank = new PUniRemoteBank(map, "Bank");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(bank->addEntryAt(i, new ValueEntry(-1, 100 + i, 0, 0, 0)));
    // Removing row 2 drops tag 102 and moves the later rows down, so 103 is now found at index 2
    // and 104 at index 3.
    map->removeControlAt(2);
    ASSERT_EQ(bank->getEntryCount(), 4);
    const int32_t expected[] = {100, 101, 103, 104};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tagOf(bank->getEntry(i, -1)), expected[i]) << i;
    map->addControl(new Entry("New", 176, 0, 9, 127, 1));
    map->changed(1);
    ASSERT_EQ(bank->getEntryCount(), 5);
    // A row made for a control added later holds a plain entry, whereas an unfilled row of a bank
    // built over existing controls gives null.
    ASSERT_NE(bank->getEntry(4, -1), nullptr);
    EXPECT_EQ(bank->getEntry(4, -1)->getKind(), 0); // an empty entry binds nothing
    // The map goes first: the bank forgets it rather than point at it.
    map->release();
    EXPECT_EQ(bank->getControlMap(), nullptr);
    bank->release();
}

TEST(UniRemoteBank, TheArchiveFormKeepsNamesEntriesAndTheirOrder)
{
    auto* map = fiveControls();
    auto* bank = new PUniRemoteBank(map, "Mixing");
    bank->addDevice("ZOV Mixer");
    bank->addDevice("");
    bank->addLayer("Shift");
    // Row 0 gets two entries of different kinds to test order within a row. Row 3 follows two
    // empty rows, so the gaps must survive too, and its negative numbers and top flag bit test
    // sign and full width.
    bank->addEntryAt(0, new ValueEntry(-1, 1025, 3, 0, 0x1101));
    bank->addEntryAt(0, new CommandEntry(0, "Transport", "Start", 1));
    bank->addEntryAt(3, new ValueEntry(0, -1, -2, 1, 0x80000000u));
    FMemoryStream stream;
    {
        // The inner block ends the writing archive before the stream is rewound for reading.
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(bank->write(out));
    }
    stream.rewind();
    // Created without a name, so "Mixing" can come only from the stream.
    auto* back = new PUniRemoteBank(map, nullptr);
    {
        FBinaryArchive in(&stream, false);
        ASSERT_TRUE(back->read(in));
    }
    EXPECT_STREQ(back->getName().text(), "Mixing");
    EXPECT_EQ(back->getDeviceCount(), 1); // the empty name is not added back
    EXPECT_STREQ(back->getLayerName(0)->text(), "Shift");
    ASSERT_NE(back->getDescription()->getRow(0), nullptr);
    EXPECT_EQ(back->getDescription()->getRow(0)->getCount(), 2);
    // The cast checks that reading restored the concrete class, not merely some entry in the right
    // place.
    auto* value = dynamic_cast<ValueEntry*>(back->getDescription()->getRow(0)->entryAt(0));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->tag, 1025);
    EXPECT_EQ(value->channel, 3);
    EXPECT_EQ(value->flags, 0x1101u);
    auto* command = dynamic_cast<CommandEntry*>(back->getDescription()->getRow(0)->entryAt(1));
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->action.text(), "Start");
    EXPECT_EQ(command->layer, 0);
    // This entry was added on layer 0, yet -1 finds it because it is the only one in its row and
    // so the current choice.
    auto* last = dynamic_cast<ValueEntry*>(back->getEntry(3, -1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->flags, 0x80000000u);
    EXPECT_EQ(last->channel, -2);
    CmStr label;
    EXPECT_TRUE(back->getDeviceLabel(0, label));
    EXPECT_STREQ(label.text(), "ZOV Mixer");
    // With one device, index 4 is out of range: the call returns false but still fills the label
    // with the number as text.
    EXPECT_FALSE(back->getDeviceLabel(4, label));
    EXPECT_STREQ(label.text(), "4");
    // A truncated archive fails rather than make half a bank.
    const std::string bytes(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
    FMemoryStream shorter;
    // Dropping just the last three bytes leaves a valid beginning, so the read must notice a
    // failure that comes late.
    shorter.write(bytes.data(), int64_t(bytes.size() - 3));
    shorter.rewind();
    auto* broken = new PUniRemoteBank(map, nullptr);
    {
        FBinaryArchive in(&shorter, false);
        EXPECT_FALSE(broken->read(in));
    }
    // A bank whose read failed must still be releasable.
    broken->release();
    back->release();
    bank->release();
    map->release();
}

}} // namespace
} // namespace lumetra::test
