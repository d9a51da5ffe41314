// Chord symbol records: the archive form against a hand-written fixture, texts cut and
// terminated within their 16 bytes, the tree form with its numbers kept apart from the
// texts, and chord type values compared.
#include "score/data/ChordData.h"
#include "score/data/tests/ScoreDataTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

// Appends exactly 16 bytes, padded with zeros. A text of 16 characters or more fills the field and
// leaves no terminator, which the cutting test below depends on.
void putField(Bytes& out, const char* text)
{
    char field[16] = {};
    std::memcpy(field, text, std::min<size_t>(std::strlen(text), 16));
    out.insert(out.end(), field, field + 16);
}

// The layout is 2 bytes of mask, 6 single bytes, four text fields of 16 and 2 bytes of y, 74 in
// all. Root and type vary by test; the tensions, the bass and the numbers are fixed. Negative
// values are stored in two's complement: 0xFF is -1 and 0xFFF6 is -10.
Bytes chordFixture(const char* root, const char* type)
{
    Bytes b;
    put16(b, 0x0048); // mask 72
    for (uint8_t v : {uint8_t(5), uint8_t(0xFF), uint8_t(2), uint8_t(1), uint8_t(0), uint8_t(3)})
        put8(b, v); // type, cross -1, bass, voice, small, key
    putField(b, root);
    putField(b, type);
    putField(b, "9 13");
    putField(b, "E");
    put16(b, 0xFFF6); // y -10
    return b;
}

// The later tests build on these defaults: the tree test expects mask 72 and root "C" without
// setting them.
TEST(ChordDataTest, ANewRecordIsAChordOnC)
{
    ChordData chord;
    EXPECT_EQ(chord.getKind(), 22);
    EXPECT_EQ(chord.getSubtype(), 0);
    EXPECT_EQ(chord.mask, 72);
    EXPECT_STREQ(chord.rootText, "C");
    EXPECT_STREQ(chord.typeText, "");
    EXPECT_EQ(chord.type, 0);
    EXPECT_EQ(chord.y, 0);
}

TEST(ChordDataTest, TheArchiveFormMatchesItsFixtureAndKeepsFifteenCharacters)
{
    const char* fifteen = "maj7(#11,b13)ad";
    ChordData chord;
    // Fifteen characters are the longest text that still leaves room for the terminator in a
    // 16-byte field.
    ASSERT_TRUE(readContents(chord, chordFixture("Bb", fifteen)));
    EXPECT_STREQ(chord.rootText, "Bb");
    EXPECT_STREQ(chord.typeText, fifteen);
    EXPECT_STREQ(chord.tensionsText, "9 13");
    EXPECT_STREQ(chord.bassText, "E");
    EXPECT_EQ(chord.type, 5);
    EXPECT_EQ(chord.cross, -1);
    EXPECT_EQ(chord.key, 3);
    EXPECT_EQ(chord.y, -10);
    // Comparing the bytes written back also checks the zero padding after each text, which the
    // string comparisons above cannot see.
    EXPECT_EQ(contentsOf(chord), chordFixture("Bb", fifteen));
    auto* copy = static_cast<ChordData*>(chord.clone());
    EXPECT_EQ(contentsOf(*copy), chordFixture("Bb", fifteen));
    copy->release();

    // Sixteen characters without a zero are cut at the fifteenth.
    ChordData full;
    // The stored field has no zero, so the reader has to put one in the last byte, and that costs
    // the final "f".
    ASSERT_TRUE(readContents(full, chordFixture("C", "0123456789abcdef")));
    EXPECT_STREQ(full.typeText, "0123456789abcde");
    const Bytes whole = chordFixture("C", "7");
    // The cuts fall inside the mask, right after it, two bytes into the root field (which starts
    // at offset 8), and one byte before the end of y. Each must make the read fail.
    for (size_t cut : {size_t(1), size_t(2), size_t(10), size_t(whole.size() - 1)}) {
        ChordData damaged;
        EXPECT_FALSE(readContents(damaged, Bytes(whole.begin(), whole.begin() + long(cut)))) << cut;
        EXPECT_STREQ(damaged.rootText, "C");
    }
    ChordData set;
    // Of these 19 letters the first 15, A to O, remain: setText keeps to the same limit as
    // reading.
    ChordData::setText(set.rootText, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_STREQ(set.rootText, "ABCDEFGHIJKLMNO");
}

// The type and the bass each exist as a number and as a text, so the numbers are stored as "Type
// Num" and "Bass Num" while the plain keys hold the texts. The comparison is on the whole string,
// so key order and layout count as well.
TEST(ChordDataTest, TheTreeKeepsTheNumbersBesideTheTexts)
{
    ChordData chord;
    chord.type = 5;
    chord.bass = 2;
    ChordData::setText(chord.typeText, "7");
    ChordData::setText(chord.bassText, "G");
    const std::string tree = "<t>\n"
                             "   <rootObjects>\n"
                             "      <root name=\"r\">\n"
                             "         <int name=\"Mask\" value=\"72\"/>\n"
                             "         <int name=\"Type Num\" value=\"5\"/>\n"
                             "         <int name=\"Cross\" value=\"0\"/>\n"
                             "         <int name=\"Bass Num\" value=\"2\"/>\n"
                             "         <int name=\"Voice\" value=\"0\"/>\n"
                             "         <int name=\"Small\" value=\"0\"/>\n"
                             "         <int name=\"Key\" value=\"0\"/>\n"
                             "         <int name=\"Y\" value=\"0\"/>\n"
                             "         <string name=\"Root\" value=\"C\"/>\n"
                             "         <string name=\"Type\" value=\"7\"/>\n"
                             "         <string name=\"Tensions\" value=\"\"/>\n"
                             "         <string name=\"Bass\" value=\"G\"/>\n"
                             "      </root>\n"
                             "   </rootObjects>\n"
                             "\n"
                             "</t>\n";
    EXPECT_EQ(treeOf(chord), tree);
    ChordData back;
    ASSERT_TRUE(readTree(back, tree));
    EXPECT_EQ(back.type, 5);
    EXPECT_EQ(back.bass, 2);
    // The binary form covers the fields in one comparison, including those not checked singly
    // above.
    EXPECT_EQ(contentsOf(back), contentsOf(chord));

    // A tree without the numbers: the type comes from the number the text begins with.
    struct Case {
        const char* typeText;
        int8_t type;
    };
    // Only leading digits count: "13sus" gives 13, while "maj7" starts with a letter and gives 0
    // although it contains a 7.
    for (const Case& c : {Case{"7", 7}, Case{"maj7", 0}, Case{"13sus", 13}}) {
        ChordData older;
        const std::string text = "<t><rootObjects><root name=\"r\"><string name=\"Type\" value=\"" +
                                 std::string(c.typeText) + "\"/></root></rootObjects></t>";
        ASSERT_TRUE(readTree(older, text));
        EXPECT_EQ(older.type, c.type) << c.typeText;
        EXPECT_STREQ(older.typeText, c.typeText);
        // Texts and numbers differ when absent: the root loses its default "C", but the mask keeps
        // its 72.
        EXPECT_STREQ(older.rootText, "") << "a missing text is empty";
        EXPECT_EQ(older.mask, 72) << "a missing number keeps its default";
    }
}

// Both texts have to match, and a record of another class is unequal, not an error. A default-made
// value equals one built from two empty texts.
TEST(ChordTypeStringTest, EqualByBothTextsAndStoredInOrder)
{
    ChordTypeString a("maj7", "9");
    ChordTypeString b("maj7", "9");
    ChordTypeString c("maj7", "");
    ChordTypeString none;
    ChordTypeString empty("", "");
    ChordData other;
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(&other));
    EXPECT_TRUE(none.isEqual(&empty));
    // The stored form is the two texts one after the other, in the order of the constructor's
    // arguments.
    Bytes fixture;
    putText(fixture, "maj7");
    putText(fixture, "9");
    EXPECT_EQ(contentsOf(a), fixture);
    ChordTypeString back;
    ASSERT_TRUE(readContents(back, fixture));
    EXPECT_TRUE(back.isEqual(&a));
    ChordTypeString fromTree;
    ASSERT_TRUE(readTree(fromTree, treeOf(a)));
    EXPECT_TRUE(fromTree.isEqual(&a));
}

}} // namespace
} // namespace lumetra
