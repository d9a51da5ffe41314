// Chord names from a root and further keys: every row of the table by its intervals, the
// octave fold and its bounds, the slash bass, and the names under the note-name styles.
#include "audio/processing/tones/PChordDetection.h"
#include "foundation/object/FClassRegistry.h"
#include "midi/setup/PMidiNoteNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

struct Detected {
    bool found;
    std::string text;
};

// Runs one detection with a fresh object. The text starts as a marker, so a failed match that
// wrote to it would show up in the comparison.
Detected detect(int8_t root, std::vector<int8_t> keys)
{
    PChordDetection chords;
    std::string text = "untouched";
    const bool found = chords.detect(root, keys.data(), int32_t(keys.size()), text);
    return {found, text};
}

class ChordDetection : public ::testing::Test {
protected:
    // The note-name style outlives a test, so it is put back even after a failed assertion;
    // otherwise later tests would see German or solfege names.
    void TearDown() override { setNoteNameStyle(kNoteStyleMidi); }
};

// Each row built from its intervals above C4; the last row's intervals name the minor
// chord, which comes first.
TEST_F(ChordDetection, EveryRowIsFoundByItsIntervals)
{
    struct Row {
        std::vector<int> intervals;
        const char* name;
    };
    // These 25 rows follow the order of the table's first 25. The 26th cannot be reached through
    // detect and is checked directly below.
    const Row rows[] = {
        {{4, 7}, "C"},           {{3, 7}, "Cmin"},          {{4, 6}, "C-5"},       {{3, 6}, "Cdim"},
        {{4, 8}, "C+5"},         {{5, 7}, "Csus4"},         {{5, 7, 10}, "C7 sus4"}, {{4, 7, 10}, "C7"},
        {{4, 7, 11}, "Cmaj7"},   {{3, 7, 10}, "Cm7"},       {{3, 6, 10}, "Cm7/-5"}, {{2, 4, 7, 10}, "C7/9"},
        {{1, 4, 7, 10}, "C7/-9"}, {{3, 4, 7, 10}, "C7/+9"}, {{3, 6, 9}, "C0 7"},   {{4, 7, 9}, "C6"},
        {{3, 7, 9}, "Cm6"},      {{2, 4, 7, 9}, "C6/9"},    {{5, 7, 11}, "Cmaj7/4"}, {{4, 6, 10}, "C7/+11"},
        {{2, 4, 7}, "C9"},       {{1, 4, 7}, "C-9"},        {{3, 4, 7}, "C+9"},    {{2, 7}, "C2"},
        {{1, 7}, "C-2"},
    };
    for (const Row& row : rows) {
        std::vector<int8_t> keys;
        for (int i : row.intervals)
            keys.push_back(int8_t(60 + i));
        const Detected d = detect(60, keys);
        EXPECT_TRUE(d.found) << row.name;
        EXPECT_EQ(d.text, row.name);
    }
    // Pins the shadowed row: index 25 keeps its suffix and shares its mask with index 1, so moving
    // or changing either row fails here.
    EXPECT_EQ(PChordDetection::kChords[25].suffix, std::string("+2"));
    EXPECT_EQ(PChordDetection::kChords[25].mask, PChordDetection::kChords[1].mask);
}

TEST_F(ChordDetection, OctavesBassAndMisses)
{
    struct Case {
        const char* what;
        int8_t root;
        std::vector<int8_t> keys;
        bool found;
        const char* text;
    };
    // The cases sit on both sides of each bound. Key 83 is 23 above the root and folds to 11,
    // while 84 is 24 above and folds to 12, which is rejected. Key 108 leaves 36 after the fold; a
    // shift count wrapped to five bits would give 4 and, with 67, read as a major triad. In the
    // last case the bass is the root's own pitch class, and the slash is still written.
    const Case cases[] = {
        {"major triad", 60, {64, 67}, true, "C"},
        {"minor over a bass below the root", 60, {63, 67, 57}, true, "Cmin/A"},
        {"the lowest of the keys below is the bass", 60, {55, 52, 64, 67}, true, "C/E"},
        {"the root and its octave add nothing", 60, {60, 72, 64, 67}, true, "C"},
        {"eleven semitones up is the last bit", 60, {64, 67, 71}, true, "Cmaj7"},
        {"an octave and four up folds once", 60, {76, 79}, true, "C"},
        {"twenty-three up folds to eleven", 60, {64, 67, 83}, true, "Cmaj7"},
        {"twenty-four up lies beyond the table", 60, {64, 67, 84}, false, "untouched"},
        {"four octaves up must not wrap onto a low bit", 60, {67, 108}, false, "untouched"},
        {"the widest interval an int8 key can reach", -128, {-124, -121, 127}, false, "untouched"},
        {"a root alone is no chord", 60, {}, false, "untouched"},
        {"root and octave alone are no chord", 60, {60, 72}, false, "untouched"},
        {"an unknown set leaves the text", 60, {61, 62}, false, "untouched"},
        {"a negative root is named by its pitch class", -3, {1, 4}, true, "A"},
        {"a negative bass too", 2, {-1, 6, 9}, true, "D/B"},
        {"the highest key as root", 127, {119, 122, 127}, false, "untouched"},
        {"the highest key as root with keys below", 115, {119, 122, 103}, true, "G/G"},
    };
    for (const Case& c : cases) {
        const Detected d = detect(c.root, c.keys);
        EXPECT_EQ(d.found, c.found) << c.what;
        EXPECT_EQ(d.text, c.text) << c.what;
    }
    PChordDetection chords;
    std::string text = "untouched";
    // The loop tests the pointer before the count, so a null array is not read although the count
    // says 3. Only the root's bit remains, and no row has that alone.
    EXPECT_FALSE(chords.detect(60, nullptr, 3, text)) << "no keys";
    const int8_t keys[] = {64, 67};
    EXPECT_FALSE(chords.detect(60, keys, -1, text)) << "a negative count is no keys";
    EXPECT_EQ(text, "untouched");
}

TEST_F(ChordDetection, NamesFollowTheNoteNameStyle)
{
    struct Case {
        int16_t style;
        int8_t root;
        std::vector<int8_t> keys;
        const char* text;
    };
    // Suffixes stay the same in every style; only the root and bass names change. Root 61 with 64
    // and 68 gives intervals 3 and 7, and 59 below it becomes the bass, hence "Cismin/H".
    const Case cases[] = {
        {kNoteStyleMidi, 71, {75, 78}, "B"},
        {kNoteStyleClassicGerman, 71, {75, 78}, "H"},
        {kNoteStyleClassicGerman, 61, {64, 68, 59}, "Cismin/H"},
        {kNoteStyleSolfege, 69, {72, 76}, "Lamin"},
        {kNoteStyleMidi, 66, {70, 73, 63}, "F#/D#"},
    };
    for (const Case& c : cases) {
        // The style has to be set before detect, which looks the names up during the call.
        setNoteNameStyle(c.style);
        const Detected d = detect(c.root, c.keys);
        EXPECT_TRUE(d.found) << c.text;
        EXPECT_EQ(d.text, c.text);
    }
}

TEST_F(ChordDetection, IsMadeByName)
{
    // Creation by name relies on registerGeneratorClasses having run. The unique_ptr owns the
    // object, and the cast pointer below only borrows it.
    std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject("PChordDetection"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("CmObject"));
    auto* chords = dynamic_cast<PChordDetection*>(made.get());
    ASSERT_NE(chords, nullptr);
    const int8_t keys[] = {64, 67};
    std::string text;
    EXPECT_TRUE(chords->detect(60, keys, 2, text));
    EXPECT_EQ(text, "C");
}

}} // namespace
} // namespace lumetra::testing
