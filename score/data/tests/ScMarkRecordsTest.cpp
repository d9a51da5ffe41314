// The records of the other score marks: each archive form against a hand-written fixture
// and read back byte-equal, cut short and refused, and what their copies keep.
#include "foundation/object/FClass.h"
#include "score/data/ScMarkRecords.h"
#include "score/data/tests/ScoreDataTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

// Appends the ten bytes a coordinate takes in these fixtures: x and y as the bits of 32-bit
// floats, then a 16-bit word. That word is the second argument of coord.set(1.0f, 1, -8.0f) yet is
// stored last, so argument order and byte order differ.
void putCoord(Bytes& b)
{
    put32(b, 0x3F800000); // x 1.0
    put32(b, 0xC1000000); // y -8.0
    put16(b, 0x0001);
}

// Writes three 16-bit words for each of the kEntries entries, used or not, so the list has a fixed
// size. The first word is the staff, which is twice the selected index: index 2 gives 4. An unused
// entry has staff -1, stored as 0xFFFF, and zeros after it.
void putList(Bytes& b)
{
    // Entries 0 and 1: staves 0 and 4 (staves 0 and 2 selected), the rest unused.
    for (int i = 0; i < StaffPlacementList::kEntries; ++i) {
        put16(b, i == 0 ? 0 : i == 1 ? 4 : 0xFFFF);
        put16(b, 0);
        put16(b, 0);
    }
}

// A new record type joins by adding one row: a factory and its bytes worked out by hand, since
// bytes taken from the record itself would only compare the code with itself.
TEST(ScMarkRecordsTest, EveryRecordMatchesItsFixture)
{
    struct Case {
        const char* name;
        int16_t kind;
        // Called again for the record, for the one read into and for every shortened read, so it
        // must return a new object with the same field values and one reference for the caller to
        // give up.
        std::function<ScAttrib*()> make;
        Bytes bytes;
    };
    const bool selected[] = {true, false, true};
    std::vector<Case> cases;
    {
        Bytes b;
        putCoord(b);
        cases.push_back({"damper", 44, [] {
                             auto* r = new ScDamperAttrib();
                             r->coord.set(1.0f, 1, -8.0f);
                             return r;
                         }, b});
    }
    {
        Bytes b;
        putCoord(b);
        put16(b, 5);
        put16(b, 0xFFFE);
        cases.push_back({"arpeggio", 4, [] {
                             auto* r = new ScArpAttrib();
                             r->coord.set(1.0f, 1, -8.0f);
                             r->value1 = 5;
                             r->value2 = -2;
                             return r;
                         }, b});
    }
    {
        Bytes b;
        put16(b, 240);
        put16(b, 480);
        put32(b, 0x400F);
        cases.push_back({"quantize", 13, [] {
                             auto* r = new ScQuantizeAttrib();
                             r->notes = 240;
                             r->rests = 480;
                             r->flags = 0x400F;
                             return r;
                         }, b});
    }
    {
        Bytes b;
        put32(b, 7);
        put32(b, 0xFFFFFFFF);
        cases.push_back({"long value", -1, [] { return new ScLongValue(7, -1); }, b});
    }
    {
        Bytes b;
        putCoord(b);
        putList(b);
        put32(b, 3);
        put32(b, 9);
        cases.push_back({"rehearsal", -1, [selected] {
                             auto* r = new ScRehearsalData();
                             r->coord.set(1.0f, 1, -8.0f);
                             r->staffList.fillFrom(selected, 3);
                             r->value1 = 3;
                             r->value2 = 9;
                             return r;
                         }, b});
    }
    {
        Bytes b;
        put32(b, 0xFFFFFFF0); // y1 -16
        put32(b, 32);
        put16(b, 2);
        // A word the factory leaves at 0 sits between style and value2; without it value2 would
        // shift and the record would be 12 bytes instead of 14.
        put16(b, 0);
        put16(b, 1);
        cases.push_back({"line", 0, [] {
                             auto* r = new ScLineData();
                             r->y1 = -16;
                             r->y2 = 32;
                             r->style = 2;
                             r->value2 = 1;
                             return r;
                         }, b});
        // Octave and trill records with default fields are as long as a line record, 4 + 4 + 2 + 2
        // + 2 = 14 bytes, all zero. An ending adds its text after the same 14.
        cases.push_back({"octave", 1, [] { return new ScOctaveData(); }, Bytes(14, 0)});
        cases.push_back({"trill", 25, [] { return new ScTrillerData(); }, Bytes(14, 0)});
        Bytes ending = Bytes(14, 0);
        putText(ending, "1.");
        cases.push_back({"ending", 36, [] {
                             auto* r = new ScEndingData();
                             r->text = CmStr("1.");
                             return r;
                         }, ending});
    }
    {
        Bytes b;
        put16(b, 0xFFFD); // startX -3
        put16(b, 40);
        put32(b, 0x00000010);
        put32(b, 0xFFFFFFE0); // control y -32
        put16(b, 2);
        put16(b, 0xFFF8);
        // One byte for the style the constructor takes from kStyleThick, then one for autoShape;
        // with four 16-bit and two 32-bit coordinates the record is 18 bytes.
        put8(b, 87);
        put8(b, 0x0A);
        cases.push_back({"slur", 10, [] {
                             auto* r = new SlurData(SlurData::kStyleThick);
                             r->startX = -3;
                             r->startY = 40;
                             r->controlX = 16;
                             r->controlY = -32;
                             r->endX = 2;
                             r->endY = -8;
                             r->autoShape = 0x0A;
                             return r;
                         }, b});
    }
    {
        Bytes b;
        put32(b, 960);
        put16(b, 3);
        // Copied before the text is appended to b, so both cases share the six bytes of length and
        // number. A missing text is not left out: it is stored as a 32-bit zero, which makes ten
        // bytes.
        Bytes numberOnly = b;
        put32(numberOnly, 0); // no text
        putText(b, "3:2");
        cases.push_back({"tuplet", 5, [] {
                             auto* r = new ScTupletAttrib();
                             r->length = 960;
                             r->number = 3;
                             r->text = CmStr("3:2");
                             return r;
                         }, b});
        cases.push_back({"tuplet without text", 5, [] {
                             auto* r = new ScTupletAttrib();
                             r->length = 960;
                             r->number = 3;
                             return r;
                         }, numberOnly});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records are reference counted, so the pointer gives up its reference with release()
        // instead of delete, also when an ASSERT leaves the test early.
        std::unique_ptr<ScAttrib, void (*)(ScAttrib*)> record(c.make(), [](ScAttrib* r) { r->release(); });
        EXPECT_EQ(record->getKind(), c.kind);
        EXPECT_EQ(record->getSubtype(), 0);
        EXPECT_EQ(contentsOf(*record), c.bytes);
        std::unique_ptr<ScAttrib, void (*)(ScAttrib*)> back(c.make(), [](ScAttrib* r) { r->release(); });
        ASSERT_TRUE(readContents(*back, c.bytes));
        EXPECT_EQ(contentsOf(*back), c.bytes);
        std::unique_ptr<CmObject, void (*)(CmObject*)> copy(record->clone(), [](CmObject* o) { o->release(); });
        EXPECT_EQ(contentsOf(*copy), c.bytes);
        // Takes 1, 4, 7 and so on bytes off the end. For the 10-byte damper record that leaves 9,
        // 6, 3 and 0 bytes, so reads stop inside a field as well as before the first one. The
        // limit cut <= size keeps the end iterator from moving before begin().
        for (size_t cut = 1; cut <= c.bytes.size(); cut += 3) {
            std::unique_ptr<ScAttrib, void (*)(ScAttrib*)> damaged(c.make(), [](ScAttrib* r) { r->release(); });
            EXPECT_FALSE(readContents(*damaged, Bytes(c.bytes.begin(), c.bytes.end() - long(cut)))) << cut;
            EXPECT_EQ(contentsOf(*damaged), c.bytes) << "a refused read changes nothing";
        }
    }
}

// The expected bytes start with those of a plain ScTextAttrib holding the same text, so only the
// staff list after them is spelled out. Selecting index 1 gives staff 2 in the first entry.
TEST(ScMarkRecordsTest, AGlobalTextIsATextRecordWithItsStaves)
{
    ScGlobalTextAttrib global;
    global.style.text = CmStr("Coda");
    const bool selected[] = {false, true};
    global.staffList.fillFrom(selected, 2);
    ScTextAttrib plain;
    plain.style.text = CmStr("Coda");
    Bytes fixture = contentsOf(plain);
    Bytes list;
    put16(list, 2);
    put16(list, 0);
    put16(list, 0);
    for (int i = 1; i < StaffPlacementList::kEntries; ++i) {
        put16(list, 0xFFFF);
        put16(list, 0);
        put16(list, 0);
    }
    fixture.insert(fixture.end(), list.begin(), list.end());
    EXPECT_EQ(global.getKind(), 40);
    EXPECT_EQ(contentsOf(global), fixture);
    ScGlobalTextAttrib back;
    ASSERT_TRUE(readContents(back, fixture));
    EXPECT_TRUE(back.staffList == global.staffList);
    EXPECT_STREQ(back.style.text.text(), "Coda");
}

TEST(ScMarkRecordsTest, StavesArePlacedByTheFirstEightSelected)
{
    StaffPlacementList none;
    // With a null array and no selection the list still names staff 0 in its first entry, the same
    // staff as when index 0 is selected; the next entry is unused.
    none.fillFrom(nullptr, 0);
    EXPECT_EQ(none.staff[0], 0);
    EXPECT_EQ(none.staff[1], -1);
    bool many[130] = {};
    // Every odd index is selected, 65 of them, more than there are entries. The lowest ones win,
    // in ascending order: index 1 gives staff 2, index 3 gives 6, index 5 gives 10.
    for (int n = 0; n < 130; ++n)
        many[n] = n % 2 == 1;
    StaffPlacementList list;
    list.fillFrom(many, 130);
    for (int i = 0; i < StaffPlacementList::kEntries; ++i)
        EXPECT_EQ(list.staff[i], 2 * (2 * i + 1)) << i;
    // Only the first 128 are looked at: staff 128 alone is not found.
    bool last[129] = {};
    last[128] = true;
    // Index 128 lies past the limit, so this counts as no selection and falls back to staff 0.
    // Index 127 is the last one looked at and gives 2 * 127 = 254.
    list.fillFrom(last, 129);
    EXPECT_EQ(list.staff[0], 0);
    last[127] = true;
    list.fillFrom(last, 129);
    EXPECT_EQ(list.staff[0], 254);
}

TEST(ScMarkRecordsTest, ASpacerCopyStartsFreshAndSharesItsObject)
{
    auto* shared = new ScLongValue(1, 2);
    ScSpacerData spacer;
    spacer.attribFlags = ScAttrib::kSelectedFlag;
    spacer.values[0] = 3;
    spacer.setShared(shared);
    // One reference belongs to the test, from new, and one to the spacer, from setShared. The
    // clone adds a third and gives it back when released; the shared object itself is not copied.
    EXPECT_EQ(shared->getRetainCount(), 2);
    auto* copy = static_cast<ScSpacerData*>(spacer.clone());
    EXPECT_EQ(copy->attribFlags, 0);
    EXPECT_EQ(copy->values[0], 3);
    EXPECT_EQ(copy->getShared(), shared);
    EXPECT_EQ(shared->getRetainCount(), 3);
    copy->release();
    EXPECT_EQ(shared->getRetainCount(), 2);
    shared->release();
    // A copied text record owns its text.
    ScEndingData ending;
    ending.text = CmStr("1.");
    auto* other = static_cast<ScEndingData*>(ending.clone());
    other->text = CmStr("2.");
    EXPECT_STREQ(ending.text.text(), "1.");
    other->release();
}

TEST(ScMarkRecordsTest, ATupletTextClaimingMoreThanIsStoredIsRefused)
{
    Bytes b;
    put32(b, 960);
    put16(b, 3);
    put32(b, 5); // four characters and a zero byte claimed, two stored
    put8(b, '3');
    put8(b, 0);
    ScTupletAttrib tuplet;
    tuplet.number = 7;
    // number is 7 here but 3 in the stored bytes, where it comes before the bad text length. A
    // reader that assigned fields as it went would leave 3 behind and fail the comparison.
    const Bytes before = contentsOf(tuplet);
    EXPECT_FALSE(readContents(tuplet, b));
    EXPECT_EQ(contentsOf(tuplet), before) << "a refused read changes nothing";
}

TEST(ScMarkRecordsTest, CopiesOfSlursAndTupletsKeepTheirOwnFields)
{
    SlurData slur(SlurData::kStyleThin);
    EXPECT_EQ(slur.style, 84);
    EXPECT_EQ(slur.controlX, 0);
    EXPECT_EQ(slur.controlY, 0);
    slur.controlY = -12;
    slur.attribFlags = ScAttrib::kSelectedFlag;
    auto* slurCopy = static_cast<SlurData*>(slur.clone());
    EXPECT_TRUE(*slurCopy == slur);
    EXPECT_EQ(slurCopy->getRetainCount(), 1);
    slurCopy->release();

    ScTupletAttrib tuplet;
    tuplet.text = CmStr("triplet");
    auto* tupletCopy = static_cast<ScTupletAttrib*>(tuplet.clone());
    tupletCopy->text = CmStr("x");
    EXPECT_STREQ(tuplet.text.text(), "triplet");
    tupletCopy->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra::test {
namespace {

// A spacer's record holds its offset, target kind and target event; the event is stored from
// class version 1 on, so an older record (version 0) ends after the three values.
TEST(ScMarkRecordsTest, ASpacerRecordReadsItsTargetEventFromVersionOneOn)
{
    auto* target = new ScLongValue(1, 2);
    auto* spacer = new ScSpacerData();
    spacer->values[0] = 3;
    spacer->values[1] = 10;
    spacer->values[2] = -10;
    spacer->setShared(target);
    // setShared took its own reference, so after this the spacer alone keeps the target alive.
    target->release();
    EXPECT_EQ(ScSpacerData::classRecord()->getVersion(), 1);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(spacer, true));
    }
    // The original spacer is given up before the read, so the values checked below can come only
    // from the stream.
    spacer->release();
    stream.rewind();
    FBinaryArchive in(&stream, false);
    CmObject* read = in.readObject("ScSpacerData", true);
    auto* back = dynamic_cast<ScSpacerData*>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->values[0], 3);
    EXPECT_EQ(back->values[1], 10);
    EXPECT_EQ(back->values[2], -10);
    auto* value = dynamic_cast<ScLongValue*>(back->getShared());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->value2, 2);
    read->release();

    // Version 0: three values and nothing more, read without a target event.
    Bytes old;
    put16(old, 3);
    put16(old, 0x000A);
    put16(old, 0xFFF6);
    ScSpacerData plain;
    plain.setShared(new ScLongValue(5, 6));
    // Drops the reference from new, leaving the spacer as the only holder. The target is set on
    // purpose: reading a version-0 record must clear it, not keep the old one.
    plain.getShared()->release();
    ASSERT_TRUE(readContents(plain, old));
    EXPECT_EQ(plain.values[2], -10);
    EXPECT_EQ(plain.getShared(), nullptr);
    // A version-0 record cut short is refused.
    EXPECT_FALSE(readContents(plain, Bytes(old.begin(), old.end() - 1)));
}

} // namespace
} // namespace lumetra::test
