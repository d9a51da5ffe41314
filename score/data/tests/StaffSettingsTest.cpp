// The staff settings records: each stored form against a hand-written fixture and read back
// equal, what reading normalises, equality across classes, and the voicing's modes, counts
// and presets.
#include "score/data/StaffSettings.h"
#include "score/data/tests/ScoreDataTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

// A record's fixture and the fields it reads into, in both forms.
struct StoredCase {
    // Goes into SCOPED_TRACE, so a failed check in the shared loop says which record it was about.
    const char* name;
    // Each call returns a new record with one reference, which the caller must release. It is a
    // function rather than one object because the test needs a fresh record for every damaged
    // input.
    std::function<CmObject*()> make; // a record holding the fixture's values
    Bytes bytes;
    // Left empty, the written tree is not compared with a text, but it is still read back and
    // checked for equality.
    std::string tree; // the root's members, as written
};

// Puts the members into the frame that treeOf writes around a record. The result is compared
// character for character, so the members must bring their own indentation and line ends.
std::string treeText(const std::string& members)
{
    return "<t>\n   <rootObjects>\n      <root name=\"r\">\n" + members + "      </root>\n   </rootObjects>\n\n</t>\n";
}

// The nine spaces are the depth of a member below the root, one step of three deeper than the root
// element. Values are written signed and in decimal, so flags of 0x400F appear as 16399.
std::string intMember(const char* key, int64_t value)
{
    return std::string("         <int name=\"") + key + "\" value=\"" + std::to_string(value) + "\"/>\n";
}

// Fields that a maker does not set are in the fixtures too, so these cases also pin the records'
// default values. A changed default fails here even if writing and reading still agree.
std::vector<StoredCase> storedCases()
{
    std::vector<StoredCase> cases;
    {
        // Five 16-bit values in the order upper key, lower key, upper clef, lower clef, flags.
        // 0xFFFD is -3 in two's complement, which the tree shows as -3.
        Bytes b;
        for (uint16_t v : {uint16_t(2), uint16_t(0xFFFD), uint16_t(0), uint16_t(1), uint16_t(4)})
            put16(b, v);
        cases.push_back({"key and clef",
                         [] {
                             auto* r = new StaffKeyClefAttrib();
                             r->upperKey = 2;
                             r->lowerKey = -3;
                             r->flags = 4;
                             return r;
                         },
                         b,
                         intMember("Upper Key", 2) + intMember("Lower Key", -3) + intMember("Upper Clef", 0) +
                             intMember("Lower Clef", 1) + intMember("Flags", 4)});
    }
    {
        // The binary form has only notes, rests and flags, eight bytes in all. The tree has a PPQ
        // member besides, so the two forms do not hold the same list of fields.
        Bytes b;
        put16(b, 240);
        put16(b, 120);
        put32(b, 0x400F);
        cases.push_back({"quantize",
                         [] {
                             auto* r = new StaffQuantizeAttrib();
                             r->quantize.notes = 240;
                             return r;
                         },
                         b,
                         intMember("PPQ", 480) + intMember("Notes", 240) + intMember("Rests", 120) +
                             intMember("Flags", 0x400F)});
    }
    {
        // The two pitches take one byte each and the three values after them two bytes each.
        // 0xFFF4 is -12, the default of "Fixed Up".
        Bytes b;
        put8(b, 36);
        put8(b, 48);
        put16(b, 0);
        put16(b, 0xFFF4);
        put16(b, 42);
        cases.push_back({"drums",
                         [] {
                             auto* r = new StaffDrumAttrib();
                             r->singleLowerPitch = 36;
                             r->singleUpperPitch = 48;
                             return r;
                         },
                         b,
                         intMember("Single Lower Pitch", 36) + intMember("Single Upper Pitch", 48) +
                             intMember("Flags", 0) + intMember("Fixed Up", -12) + intMember("Fixed Down", 42)});
    }
    {
        Bytes b;
        put16(b, 80);
        put16(b, 1);
        put16(b, 3);
        cases.push_back({"size",
                         [] {
                             auto* r = new StaffSizeAttrib();
                             r->system = 80;
                             r->numLines = 1;
                             return r;
                         },
                         b, intMember("System", 80) + intMember("Num Lines", 1) + intMember("Linespace", 3)});
    }
    {
        // Three 16-bit values, then one byte for each of the twelve strings, used or not, which
        // makes 18 bytes. The fixture's tree is empty, so only the binary form is compared with
        // fixed values.
        Bytes b;
        put16(b, 25);
        put16(b, 0xFFF4);
        put16(b, 0);
        for (uint8_t s : {64, 59, 55, 50, 45, 40, 0, 0, 0, 0, 0, 0})
            put8(b, s);
        cases.push_back({"instrument",
                         [] {
                             auto* r = new StaffInstrumentAttrib();
                             r->instrument = 25;
                             r->transpose = -12;
                             return r;
                         },
                         b, ""});
    }
    {
        // Channel and attributes alternate voice by voice, 16 bytes for the eight voices. A
        // channel of -1 becomes the byte 0xFF here, while the tree writes it as -1.
        Bytes b;
        const int8_t channels[8] = {0, 1, -1, -1, 2, 3, -1, -1};
        const uint8_t attributes[8] = {178, 36, 0, 0, 178, 36, 0, 0};
        for (int i = 0; i < 8; ++i) {
            put8(b, uint8_t(channels[i]));
            put8(b, attributes[i]);
        }
        put8(b, 0); // on
        put8(b, 1); // optimize
        put16(b, 0);
        std::string members;
        // The member names count voices from 1 and the arrays from 0, so channels[4], which is 2,
        // is written as "Channel 5".
        for (int i = 0; i < 8; ++i) {
            members += intMember(("Channel " + std::to_string(i + 1)).c_str(), channels[i]);
            members += intMember(("Attributes Chan " + std::to_string(i + 1)).c_str(), attributes[i]);
        }
        members += intMember("On", 0) + intMember("Optimize", 1) + intMember("Splitnote", 0);
        cases.push_back({"voicing",
                         [] {
                             auto* r = new Polyphonic();
                             r->optimize = 1;
                             return r;
                         },
                         b, members});
    }
    return cases;
}

TEST(StaffSettingsTest, EveryRecordMatchesItsFixturesAndReadsBackEqual)
{
    for (const StoredCase& c : storedCases()) {
        SCOPED_TRACE(c.name);
        // The records are reference counted, so the deleter gives the reference back with
        // release() instead of deleting the object.
        std::unique_ptr<CmObject, void (*)(CmObject*)> record(c.make(), [](CmObject* o) { o->release(); });
        EXPECT_EQ(contentsOf(*record), c.bytes);
        std::unique_ptr<CmObject, void (*)(CmObject*)> back(record->clone(), [](CmObject* o) { o->release(); });
        ASSERT_TRUE(back->isEqual(record.get()));
        ASSERT_TRUE(readContents(*back, c.bytes));
        EXPECT_TRUE(back->isEqual(record.get()));
        EXPECT_EQ(contentsOf(*back), c.bytes);
        // Every third length short of the full body must be refused, the empty input included. The
        // ten bytes of the key and clef record are cut to 0, 3, 6 and 9, so cuts fall between
        // fields as well as inside them.
        for (size_t cut = 0; cut < c.bytes.size(); cut += 3) {
            std::unique_ptr<CmObject, void (*)(CmObject*)> damaged(c.make(), [](CmObject* o) { o->release(); });
            EXPECT_FALSE(readContents(*damaged, Bytes(c.bytes.begin(), c.bytes.begin() + long(cut)))) << cut;
        }
        const std::string tree = treeOf(*record);
        if (!c.tree.empty()) {
            EXPECT_EQ(tree, treeText(c.tree));
        }
        // The text read here is the one the record has just written, so this round trip also
        // covers the instrument, which has no fixture text.
        std::unique_ptr<CmObject, void (*)(CmObject*)> fromTree(record->clone(), [](CmObject* o) { o->release(); });
        ASSERT_TRUE(readTree(*fromTree, tree));
        EXPECT_TRUE(fromTree->isEqual(record.get()));
    }
}

TEST(StaffSettingsTest, ReadingNormalisesAsTheScoreShowsIt)
{
    // Drum and instrument flags stay as stored: the staff shows after a reload what it showed
    // when it was saved.
    Bytes drums;
    // The body of a drum record: two pitch bytes, the flags 7, then zero for both fixed values.
    put8(drums, 36);
    put8(drums, 48);
    put16(drums, 7);
    put16(drums, 0);
    put16(drums, 0);
    StaffDrumAttrib drum;
    ASSERT_TRUE(readContents(drum, drums));
    EXPECT_EQ(drum.flags, 7);
    StaffInstrumentAttrib tablature;
    tablature.flags = 0x5;
    StaffInstrumentAttrib instrumentBack;
    ASSERT_TRUE(readContents(instrumentBack, contentsOf(tablature)));
    EXPECT_EQ(instrumentBack.flags, 0x5);
    StaffInstrumentAttrib fromTree;
    ASSERT_TRUE(readTree(fromTree, treeOf(tablature)));
    EXPECT_EQ(fromTree.flags, 0x5);
    StaffDrumAttrib drumFromTree;
    ASSERT_TRUE(readTree(drumFromTree, treeOf(drum)));
    EXPECT_EQ(drumFromTree.flags, 7);
    // A stored size stays as stored, and the score shows it: its size, lines and line space.
    StaffSizeAttrib size;
    size.system = 80;
    size.numLines = 4;
    size.linespace = 5;
    // One record takes all the reads below. Each read replaces the stored value under test, so
    // nothing has to be reset between the rounds.
    StaffSizeAttrib back;
    ASSERT_TRUE(readContents(back, contentsOf(size)));
    EXPECT_EQ(back.system, 80);
    EXPECT_EQ(back.shownSystem(), 80);
    EXPECT_EQ(back.shownLines(), 4);
    EXPECT_EQ(back.shownLinespace(), 5);
    // Size and line space shown are held to what the staff settings offer (25 to 250 %, line
    // spaces 1 to 8); the stored values stay.
    for (const auto& [stored, shown] : std::vector<std::pair<int16_t, int16_t>>{
             {-100, 25}, {24, 25}, {25, 25}, {26, 26}, {249, 249}, {250, 250}, {251, 250}, {32767, 250}}) {
        // The pairs lie on both sides of each limit: 24 shows as 25 and 26 as itself, 249 as
        // itself and 251 as 250. The limits apply in shownSystem(), not while reading, so saving
        // again does not alter the stored number.
        size.system = stored;
        ASSERT_TRUE(readContents(back, contentsOf(size)));
        EXPECT_EQ(back.system, stored);
        EXPECT_EQ(back.shownSystem(), shown) << stored;
    }
    for (const auto& [stored, shown] : std::vector<std::pair<int16_t, int16_t>>{
             {-1, 1}, {0, 1}, {1, 1}, {2, 2}, {7, 7}, {8, 8}, {9, 8}, {32767, 8}}) {
        size.linespace = stored;
        ASSERT_TRUE(readContents(back, contentsOf(size)));
        EXPECT_EQ(back.linespace, stored);
        EXPECT_EQ(back.shownLinespace(), shown) << stored;
    }
    // Size and line space go back to values within their limits, so that only the line count
    // varies in the next loop.
    size.system = 80;
    size.linespace = 5;
    // The lines shown are held to what the staff options offer; the stored count stays.
    for (const auto& [stored, shown] : std::vector<std::pair<int16_t, int16_t>>{
             {-1, 0}, {0, 0}, {1, 1}, {126, 126}, {127, 127}, {128, 127}, {32767, 127}}) {
        // Zero is a valid count here, unlike for the line space, whose lowest shown value is 1. So
        // -1 shows as 0, and 128 shows as 127.
        size.numLines = stored;
        ASSERT_TRUE(readContents(back, contentsOf(size)));
        EXPECT_EQ(back.numLines, stored);
        EXPECT_EQ(back.shownLines(), shown) << stored;
    }
    // "PPQ" is not read.
    StaffQuantizeAttrib quantize;
    // Notes of 60 stay 60 and are not rescaled from 960 to the 480 that the record writes. "Rests"
    // is missing from this text, so it keeps its default of 120.
    ASSERT_TRUE(readTree(quantize, treeText(intMember("PPQ", 960) + intMember("Notes", 60))));
    EXPECT_EQ(quantize.quantize.notes, 60);
    EXPECT_EQ(quantize.quantize.rests, 120);
    // A stored polyphonic staff loads polyphonic, with its split note, as any other staff.
    for (const auto& [on, split] : {std::pair{1, 0}, std::pair{1, 48}, std::pair{0, 48}, std::pair{0, 0}}) {
        Polyphonic stored;
        stored.on = uint8_t(on);
        stored.splitNote = int16_t(split);
        // A voice changed from its default shows that the voices come back along with the mode and
        // the split note.
        stored.voices[2] = {7, 0x41};
        Polyphonic binary;
        ASSERT_TRUE(readContents(binary, contentsOf(stored)));
        EXPECT_TRUE(binary.equals(stored)) << on << "/" << split;
        Polyphonic tree;
        ASSERT_TRUE(readTree(tree, treeOf(stored)));
        EXPECT_TRUE(tree.equals(stored)) << on << "/" << split;
    }
}

TEST(StaffSettingsTest, RecordsAreEqualOnlyToTheirOwnClass)
{
    StaffSizeAttrib a, b;
    StaffKeyClefAttrib key;
    StaffDrumAttrib drum;
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&key));
    EXPECT_FALSE(a.isEqual(&drum));
    EXPECT_FALSE(a.isEqual(nullptr));
    // isA() answers for base classes too, but these records derive from CmObject without being
    // FShared.
    EXPECT_FALSE(a.isA("FShared"));
    EXPECT_TRUE(a.isA("CmObject"));
    // None of the comparisons above may keep a reference, so the count is still the one the record
    // started with.
    EXPECT_EQ(a.getRetainCount(), 1);
    StaffInstrumentAttrib guitar, other;
    // The last of the twelve strings differs and nothing else, so equality has to look at the
    // whole array.
    other.strings[11] = 30;
    EXPECT_FALSE(guitar.isEqual(&other));
    Polyphonic voicing;
    // clone() hands over a reference of its own, which is released at the end of the test.
    auto* copy = static_cast<Polyphonic*>(voicing.clone());
    EXPECT_TRUE(voicing.isEqual(copy));
    EXPECT_FALSE(voicing.isEqual(&a));
    copy->release();
}

TEST(StaffSettingsTest, TheVoicingsModesCountsAndPresets)
{
    Polyphonic p;
    // The mode is not a field of its own: with on at 0 and no split note, a new voicing is single.
    EXPECT_EQ(p.getMode(), Polyphonic::kSingle);
    // Choosing split with no split note set fills in 60. Going back to single clears it to 0,
    // since a remaining note would still mean split.
    p.setMode(Polyphonic::kSplit);
    EXPECT_EQ(p.splitNote, 60);
    EXPECT_EQ(p.getMode(), Polyphonic::kSplit);
    EXPECT_EQ(p.countStaves(), 2);
    EXPECT_EQ(p.countVoices(), 2);
    p.setMode(Polyphonic::kSingle);
    EXPECT_EQ(p.splitNote, 0);
    EXPECT_EQ(p.countStaves(), 1);
    // All used voices count now. The default channels 0, 1, -1, -1, 2, 3, -1, -1 use two voices on
    // each staff, which makes four, whereas split counted one for each staff.
    p.setMode(Polyphonic::kPolyphonic);
    EXPECT_EQ(p.getMode(), Polyphonic::kPolyphonic);
    EXPECT_EQ(p.countStaves(), 2);
    EXPECT_EQ(p.countVoices(), 4);
    // An unknown mode is ignored and the current one stays.
    p.setMode(7);
    EXPECT_EQ(p.getMode(), Polyphonic::kPolyphonic);

    // Starts at -2, which neither call gives back, so both results must have been written by
    // scanVoices. The second argument is the end of the range, not a count: voices 2 and 3 are
    // unused, hence -1, although voice 4 is in use.
    int32_t first = -2;
    EXPECT_TRUE(p.scanVoices(0, 4, first));
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(p.scanVoices(2, 4, first));
    EXPECT_EQ(first, -1);

    // Preset 1: two voices on one staff; on and the split note stay.
    p.splitNote = 55;
    p.applyPreset(1);
    EXPECT_EQ(p.countStaves(), 1);
    EXPECT_EQ(p.countVoices(), 2);
    EXPECT_EQ(p.on, 1);
    EXPECT_EQ(p.splitNote, 55);
    // Preset 0 leaves one voice on the upper staff. The scan then returns false but still reports
    // voice 0 as the first, so false alone does not mean that the range is empty.
    p.applyPreset(0);
    EXPECT_FALSE(p.scanVoices(0, 4, first));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(p.countStaves(), 2);
    p.applyPreset(2);
    // Preset 2 brings back the default voices. The expected value is therefore a new voicing given
    // only the on state and split note that presets leave alone.
    EXPECT_TRUE(p.equals([] {
        Polyphonic d;
        d.on = 1;
        d.splitNote = 55;
        return d;
    }()));
    // Indexes outside 0 ... 2 change nothing.
    Polyphonic before = p;
    p.applyPreset(3);
    p.applyPreset(-1);
    EXPECT_TRUE(p.equals(before));
}

}} // namespace
} // namespace lumetra
