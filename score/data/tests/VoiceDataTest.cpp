// A staff's settings as one value: its stored forms against a fixture made of the records'
// own bodies, equality that leaves the keys out, presets that move a staff's keys with
// their transposition, and the settings store's defaults on a first start.
#include "foundation/containers/CmLinkedList.h"
#include "foundation/presets/FFilePresetList.h"
#include "foundation/presets/tests/PresetFilesTestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/tests/TempFolder.h"
#include "score/data/VoiceData.h"
#include "score/data/tests/ScoreDataTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

TEST(VoiceDataTest, KeysMoveByFifthsWithTheTransposition)
{
    // Codes 0 to 7 count sharps, and 8 plus n stands for n flats, so 9 is F and 15 is seven flats.
    // newT and oldT are transpositions in semitones, and only their difference moves the key.
    struct Case {
        int16_t key, newT, oldT, moved;
    };
    // C up 2 is D; C down 3 is A; 7 flats up a semitone is C; up an octave nothing moves; F and C
    // up a semitone are F sharp and C sharp.
    const Case cases[] = {{0, 2, 0, 2}, {0, 0, 3, 3}, {15, 1, 0, 0}, {3, 12, 0, 3}, {9, 1, 0, 6}, {0, 1, 0, 7}};
    // A semitone up is seven fifths up, with twelve fifths leading back to the same key. Seven
    // flats up a semitone is -7 + 7 = 0, and F up a semitone is -1 + 7 = 6 sharps.
    for (const Case& c : cases)
        EXPECT_EQ(transposeKey(c.key, c.newT, c.oldT, false), c.moved) << c.key << " " << c.newT << "/" << c.oldT;
    // Codes 0 and 8 both mean no accidentals, so 8 must become 0 and not a flat key.
    EXPECT_EQ(toSignedKey(8), 0);
    EXPECT_EQ(toSignedKey(12), -4);
    EXPECT_EQ(toKeyCode(-4), 12);
    // With the last argument true, the key goes in and comes out signed instead of as a code: one
    // flat up two semitones is -1 + 2 = 1, from F to G.
    EXPECT_EQ(transposeKey(-1, 2, 0, true), 1);
}

// Changes a value in each record except the drums, and both names, so a part that is lost or read
// into the wrong place shows up. The upper key is no part of equality, so the tests check it
// separately.
VoiceData sample()
{
    VoiceData d;
    d.keyClef.upperKey = 2;
    d.quantize.quantize.notes = 240;
    d.polyphonic.splitNote = 48;
    d.instrument.transpose = -12;
    d.size.numLines = 1;
    d.longName = CmStr("Guitar");
    d.shortName = CmStr("Gtr.");
    return d;
}

TEST(VoiceDataTest, TheArchiveBodyIsTheRecordsInTheirOrderThenTheNames)
{
    VoiceData d = sample();
    Bytes fixture;
    // The order of this list is the stored order. Moving a record here or in the writer makes the
    // two bodies differ.
    for (CmObject* part : std::initializer_list<CmObject*>{&d.polyphonic, &d.keyClef, &d.quantize, &d.drum,
                                                           &d.instrument, &d.size}) {
        const Bytes body = contentsOf(*part);
        fixture.insert(fixture.end(), body.begin(), body.end());
    }
    putText(fixture, "Guitar");
    putText(fixture, "Gtr.");
    // The voicing's first bytes: voice 1 channel 0 with 178; "On" comes before "Optimize".
    ASSERT_GE(fixture.size(), 20u);
    EXPECT_EQ(fixture[0], 0);
    EXPECT_EQ(fixture[1], 178);
    // The eight voices take bytes 0 to 15, two for each. The split note follows at 18 and 19 with
    // the high byte first, so 48 is stored as 0, 48.
    EXPECT_EQ(fixture[16], 0); // on
    EXPECT_EQ(fixture[17], 0); // optimize
    EXPECT_EQ(fixture[18], 0);
    EXPECT_EQ(fixture[19], 48); // split note
    EXPECT_EQ(contentsOf(d), fixture);
    VoiceData back;
    ASSERT_TRUE(readContents(back, fixture));
    EXPECT_TRUE(back.isEqual(&d));
    EXPECT_EQ(back.keyClef.upperKey, 2);
    EXPECT_EQ(contentsOf(back), fixture);
    VoiceData cut;
    // The cut falls inside the short name, the last item. The long name lies complete before it
    // and must still not be taken over: the names change only when both could be read.
    EXPECT_FALSE(readContents(cut, Bytes(fixture.begin(), fixture.end() - 3)));
    EXPECT_TRUE(cut.longName.isEmpty());

    const std::string tree = treeOf(d);
    EXPECT_NE(tree.find("name=\"Name (long)\" value=\"Guitar\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("name=\"Sizes\""), std::string::npos) << tree;
    VoiceData fromTree;
    ASSERT_TRUE(readTree(fromTree, tree));
    EXPECT_TRUE(fromTree.isEqual(&d));
    EXPECT_EQ(fromTree.keyClef.upperKey, 2);
}

TEST(VoiceDataTest, TheTreeHoldsTheNamesThenTheRecordsInTheirOrderAndAMissingNameKeepsItsValue)
{
    VoiceData d = sample();
    const std::string tree = treeOf(d);
    // Each key must be found further on than the one before, which checks the order without fixing
    // the rest of the text.
    size_t last = 0;
    for (const char* key : {"name=\"Name (long)\"", "name=\"Name (short)\"", "name=\"Polyphonic\"", "name=\"KeyClef\"",
                            "name=\"Quantize\"", "name=\"Drum\"", "name=\"Instrument\"", "name=\"Sizes\""}) {
        const size_t at = tree.find(key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << tree;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    // Without the names and the size record, the reader keeps what it had of them.
    std::string cut = tree;
    for (const char* key : {"Name (long)", "Name (short)"}) {
        const size_t at = cut.find(std::string("<string name=\"") + key);
        ASSERT_NE(at, std::string::npos);
        // Removes the whole element up to and including its "/>", hence the 2, so that the text
        // stays well formed.
        cut.erase(at, cut.find("/>", at) + 2 - at);
    }
    const size_t sizes = cut.find("<member name=\"Sizes\"");
    ASSERT_NE(sizes, std::string::npos);
    // The 9 is the length of "</member>". The size record goes with everything inside it.
    cut.erase(sizes, cut.find("</member>", sizes) + 9 - sizes);
    // The two values set here differ from both the defaults and the sample, so finding them
    // afterwards shows that a missing member neither resets nor fills the field. The short name is
    // not set and so stays empty.
    VoiceData kept;
    kept.longName = CmStr("Old");
    kept.size.linespace = 6;
    ASSERT_TRUE(readTree(kept, cut)) << cut;
    EXPECT_STREQ(kept.longName.text(), "Old");
    EXPECT_TRUE(kept.shortName.isEmpty());
    EXPECT_EQ(kept.size.linespace, 6);
    // The members that are still in the text are read as usual, although others around them are
    // gone.
    EXPECT_EQ(kept.keyClef.upperKey, 2);
    EXPECT_EQ(kept.polyphonic.splitNote, 48);
}

TEST(VoiceDataTest, EqualityLeavesTheKeysOut)
{
    VoiceData a = sample();
    VoiceData b = sample();
    // Both keys differ and the settings still count as equal. The clefs sit in the same record but
    // do count: the sample has the default lower clef 1, so 0 makes a difference.
    b.keyClef.upperKey = 5;
    b.keyClef.lowerKey = 9;
    EXPECT_TRUE(a.isEqual(&b));
    b.keyClef.lowerClef = 0;
    EXPECT_FALSE(a.isEqual(&b));
    VoiceData c = sample();
    c.shortName = CmStr();
    EXPECT_FALSE(a.isEqual(&c));
    StaffSizeAttrib other;
    EXPECT_FALSE(a.isEqual(&other));
    auto* copy = static_cast<VoiceData*>(a.clone());
    EXPECT_TRUE(copy->isEqual(&a));
    // The clone has names of its own, so changing one leaves the original as it was.
    copy->shortName = CmStr("x");
    EXPECT_STREQ(a.shortName.text(), "Gtr.");
    copy->release();
}

TEST(VoiceDataTest, APresetKeepsTheStaffsKeysMovedByItsTransposition)
{
    VoiceData staff;
    staff.keyClef.upperKey = 0;  // C major
    staff.keyClef.lowerKey = 10; // two flats
    VoiceData preset = sample();
    // Replaces the sample's -12. The staff starts at transposition 0, so its keys have to move by
    // two semitones.
    preset.instrument.transpose = 2;
    // These keys must not reach the staff. If they were copied, or moved in place of the staff's
    // own, the results would not be 2 and 0.
    preset.keyClef.upperKey = 7;
    preset.keyClef.lowerKey = 7;
    EXPECT_EQ(staff.assignTransposed(preset), 1);
    EXPECT_EQ(staff.keyClef.upperKey, 2) << "C major becomes D major";
    // Code 10 is two flats, and -2 + 2 gives 0.
    EXPECT_EQ(staff.keyClef.lowerKey, 0) << "B flat major becomes C major";
    EXPECT_EQ(staff.instrument.transpose, 2);
    EXPECT_STREQ(staff.longName.text(), "Guitar");
}

TEST(VoiceDataTest, APresetFromElsewhereHoldsStaffSettingsOnly)
{
    auto* settings = new VoiceData(sample());
    VoiceDataPreset preset(settings, "Guitar");
    // The preset keeps its own reference to the settings, so the test can give up its reference at
    // once and the preset still has them.
    settings->release();
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(&preset, true));
    }
    Bytes bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    {
        FMemoryStream in(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive archive(&in, false);
        // The reader makes the object from the stored class name, and the caller owns the result,
        // released below.
        CmObject* read = archive.readObject("VoiceDataPreset", true);
        ASSERT_NE(read, nullptr);
        auto* back = static_cast<VoiceDataPreset*>(read);
        ASSERT_NE(back->getSettings(), nullptr);
        // The settings are compared by value, since reading makes a new record.
        EXPECT_TRUE(back->getSettings()->isEqual(preset.getSettings()));
        EXPECT_STREQ(back->name.text(), "Guitar");
        back->release();
    }
    // A preset whose settings are another class's record is refused.
    auto* wrong = new StaffSizeAttrib();
    FMemoryStream other;
    {
        // Writes by hand what a preset's body holds, an object and then a name, but with a size
        // record where the staff settings belong. The stream itself is complete, so the class is
        // the only reason to refuse it.
        FBinaryArchive archive(&other, true);
        archive.writeObject(wrong, true);
        archive.writeString(CmStr("Guitar"));
    }
    wrong->release();
    Bytes otherBytes(other.getBuffer(), other.getBuffer() + other.getSize());
    FMemoryStream in(otherBytes.data(), int64_t(otherBytes.size()));
    FBinaryArchive archive(&in, false);
    VoiceDataPreset refused;
    // readContents fills an existing preset from the body alone, which fits the stream above,
    // written without a preset around it. After the refusal the preset holds no settings.
    EXPECT_FALSE(archive.readContents(&refused));
    EXPECT_EQ(refused.getSettings(), nullptr);
}

TEST(VoiceDataTest, TheFirstStartMakesTheDefaultsAndLaterStartsKeepThem)
{
    // Entries left by an earlier test would count as stored settings, so the section is emptied to
    // make this a first start.
    FDefaultPool::removeSection(VoiceData::kSection, 0);
    ASSERT_TRUE(VoiceData::prepareDefaults());
    auto* stored = dynamic_cast<VoiceData*>(
        FDefaultPool::getObject(VoiceData::kSection, VoiceData::kDefaultKey, "VoiceData", 0));
    ASSERT_NE(stored, nullptr);
    // The temporary lives until the end of the full expression, long enough for the comparison.
    EXPECT_TRUE(stored->isEqual(&*std::make_unique<VoiceData>()));
    auto* list = dynamic_cast<CmLinkedList*>(
        FDefaultPool::getObject(VoiceData::kSection, VoiceData::kPresetListKey, "CmLinkedList", 0));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(list->getOwnershipMode(), CmContainer::kModeShared);
    // Changes the pool's own object in place. A second prepareDefaults() must find the entry and
    // leave it, so the same pointer comes back with the changed name.
    stored->longName = CmStr("Kept");
    ASSERT_TRUE(VoiceData::prepareDefaults());
    auto* again = dynamic_cast<VoiceData*>(
        FDefaultPool::getObject(VoiceData::kSection, VoiceData::kDefaultKey, "VoiceData", 0));
    ASSERT_EQ(again, stored);
    EXPECT_STREQ(again->longName.text(), "Kept");
    // The pool outlives the test, so the changed default must not stay in it for the next one.
    FDefaultPool::removeSection(VoiceData::kSection, 0);
}

TEST(VoiceDataTest, TheStaffPresetListComesBackFromTheSettingsFile)
{
    testing::TempFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // Drops what earlier tests left in memory, so that the load below starts from the new, empty
    // folder.
    FDefaultPool::resetForTesting();
    VoiceData::allowStoredClasses();
    FDefaultPool::load("Defaults", "Test", 1); // a first start: no file yet
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    // Runs after the loaded entries are applied, so it only has to add what the file did not
    // bring.
    ASSERT_TRUE(VoiceData::prepareDefaults());
    auto* list = dynamic_cast<CmLinkedList*>(
        FDefaultPool::getObject(VoiceData::kSection, VoiceData::kPresetListKey, "CmLinkedList", 0));
    ASSERT_NE(list, nullptr);
    // Two presets sharing one record, and one of their own.
    auto* shared = new VoiceData(sample());
    // The list takes over the new preset's reference, so the test does not release it. The
    // settings are different: each preset keeps its own reference to them, and the test releases
    // its own afterwards.
    list->addLast(new VoiceDataPreset(shared, "Guitar"));
    list->addLast(new VoiceDataPreset(shared, "Guitar 2"));
    shared->release();
    auto* bass = new VoiceData();
    bass->keyClef.upperClef = 3;
    list->addLast(new VoiceDataPreset(bass, "Bass"));
    bass->release();
    auto* stored = dynamic_cast<VoiceData*>(
        FDefaultPool::getObject(VoiceData::kSection, VoiceData::kDefaultKey, "VoiceData", 0));
    ASSERT_NE(stored, nullptr);
    stored->shortName = CmStr("Dflt");
    ASSERT_TRUE(FDefaultPool::save());

    // Empties the pool, so everything found from here on must come from the file. The classes are
    // allowed again before loading, as on the first start.
    FDefaultPool::resetForTesting();
    VoiceData::allowStoredClasses();
    ASSERT_TRUE(FDefaultPool::load("Defaults", "Test", 1)) << "every entry reads";
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    ASSERT_TRUE(VoiceData::prepareDefaults());
    auto* back = dynamic_cast<CmLinkedList*>(
        FDefaultPool::getObject(VoiceData::kSection, VoiceData::kPresetListKey, "CmLinkedList", 0));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getCount(), 3);
    // The list's ownership mode must come back too, not only its entries.
    EXPECT_EQ(back->getOwnershipMode(), CmContainer::kModeShared);
    const char* names[] = {"Guitar", "Guitar 2", "Bass"};
    VoiceDataPreset* presets[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        presets[i] = dynamic_cast<VoiceDataPreset*>(back->at(i));
        ASSERT_NE(presets[i], nullptr) << i;
        ASSERT_NE(presets[i]->getSettings(), nullptr) << i;
        EXPECT_STREQ(presets[i]->name.text(), names[i]);
    }
    EXPECT_TRUE(presets[0]->getSettings()->isEqual(&*std::make_unique<VoiceData>(sample())));
    EXPECT_EQ(presets[0]->getSettings()->keyClef.upperKey, 2);
    // Compares pointers, not values: both presets must refer to one record after loading, as they
    // did before saving.
    EXPECT_EQ(presets[0]->getSettings(), presets[1]->getSettings()) << "a shared record stays shared";
    EXPECT_EQ(presets[2]->getSettings()->keyClef.upperClef, 3);
    auto* defaults = dynamic_cast<VoiceData*>(
        FDefaultPool::getObject(VoiceData::kSection, VoiceData::kDefaultKey, "VoiceData", 0));
    ASSERT_NE(defaults, nullptr);
    // The stored default wins over a newly made one, although prepareDefaults() ran after loading.
    EXPECT_STREQ(defaults->shortName.text(), "Dflt");

    // The entries read from the temporary folder go before the variable that pointed there is
    // removed.
    FDefaultPool::resetForTesting();
    ::unsetenv("XDG_CONFIG_HOME");
}

using StaffPresetFiles = testing::PresetFolderTest;

TEST_F(StaffPresetFiles, AStaffPresetIsAFileOfTheStaffSettingsListAndReadsBackAsItsSettings)
{
    VoiceData::allowStoredClasses();
    FPresetList* list = FPresetPool::getFileList(VoiceData::kPresetListName, true);
    ASSERT_NE(list, nullptr);
    auto* guitar = new VoiceData(sample());
    // The result is the new preset's index, or negative on failure. As above, the list keeps what
    // it needs and the test releases its own reference.
    EXPECT_GE(list->addPreset(guitar, "Guitar", true), 0);
    guitar->release();
    auto* plain = new VoiceData();
    EXPECT_GE(list->addPreset(plain, "Plain", true), 0);
    plain->release();
    // Gives the list back before it is asked for again, so the second call does not work on the
    // one just filled.
    list->relinquish();
    EXPECT_TRUE(std::filesystem::is_directory(userPresets() + "/Staff Settings"));

    // Read anew from the folder, as the next run would.
    FPresetList* again = FPresetPool::getFileList(VoiceData::kPresetListName, true);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->getPresetCount(), 2);
    EXPECT_STREQ(again->getPresetName(0), "Guitar");
    // The returned object carries a reference for the caller, released after the checks. The cast
    // below relies on the isA check before it.
    FShared* object = again->getPresetObject(0);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->isA("VoiceData"));
    const auto* back = static_cast<const VoiceData*>(object);
    EXPECT_TRUE(back->isEqual(&*std::make_unique<VoiceData>(sample())));
    // Equality passes over the keys, so the upper key needs its own check.
    EXPECT_EQ(back->keyClef.upperKey, 2) << "the preset keeps its keys too";
    EXPECT_STREQ(back->shortName.text(), "Gtr.");
    object->release();
    FShared* second = again->getPresetObject(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isEqual(&*std::make_unique<VoiceData>()));
    second->release();
    again->relinquish();
}

}} // namespace
} // namespace lumetra
