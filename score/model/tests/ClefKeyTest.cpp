// Clef kinds, key codes and their transposition, and the clef and key elements.

#include "foundation/object/FClassRegistry.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "score/data/ScMarkRecords.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Note.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/ScRelink.h"
#include "score/model/ScorePainter.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumetra::test {
namespace {

// Walks kinds 0 to 16 and compares each record field by field, so a slip in one column of the
// table fails on its own line with the kind printed. The menu order is checked as a round trip:
// kind to position and back must give the same kind, which rules out two kinds sharing a position.
TEST(ScoreClefs, TheTableTheNamesAndTheMenuOrder)
{
    // The initialisers are positional, so their order must match the fields below. A null name
    // marks a kind that has a record but no name, which holds for kind 15 alone.
    struct Case {
        int16_t kind;
        int16_t glyph, smallGlyph;
        int8_t line, octave, offset, smallOffset, octaveX, keyRow, keyShift;
        const char* name;
    } cases[] = {
        {0, 187, 117, 6, 0, 0, 0, 0, 0, 0, "Treble"},      {1, 188, 118, 6, 0, 0, 0, 0, 0, 2, "Bass"},
        {2, 188, 118, 6, 8, 9, 9, 0, 0, 2, "Bass 8vb"},     {3, 188, 118, 6, 15, 9, 9, 0, 0, 2, "Bass 15vb"},
        {4, 189, 119, 4, 0, 0, 0, 0, 0, 1, "Alto"},         {5, 189, 119, 2, 0, 0, 0, 0, 1, 0, "Tenor"},
        {6, 189, 119, 8, 0, 0, 0, 0, 2, 0, "Sopran"},       {7, 187, 117, 6, 15, -3, -2, 3, 0, 0, "Treble 15va"},
        {8, 187, 117, 6, 8, -3, -2, 5, 0, 0, "Treble 8va"}, {9, 19, 19, 2, 0, 0, 0, 0, 0, 0, "Drum"},
        {10, 187, 117, 6, 8, 14, 13, 5, 0, 0, "Treble 8vb"}, {11, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Tablature"},
        {12, 188, 118, 8, 0, 0, 0, 0, 4, 0, "Baritone"},    {13, 189, 119, 6, 0, 0, 0, 0, 3, 0, "Mezzosopran"},
        {14, 188, 118, 4, 0, 0, 0, 0, 1, 1, "Subbass"},     {15, 209, 209, 7, 0, 0, 0, 0, 0, 0, nullptr},
        {16, 188, 118, 6, 8, -2, 0, 5, 0, 2, "Bass 8va"},
    };
    for (const Case& c : cases) {
        const ClefRecord& r = clefRecord(c.kind);
        EXPECT_EQ(r.glyph, c.glyph) << c.kind;
        EXPECT_EQ(r.smallGlyph, c.smallGlyph) << c.kind;
        EXPECT_EQ(r.line, c.line) << c.kind;
        EXPECT_EQ(r.octaveNumber, c.octave) << c.kind;
        EXPECT_EQ(r.octaveOffset, c.offset) << c.kind;
        EXPECT_EQ(r.smallOctaveOffset, c.smallOffset) << c.kind;
        EXPECT_EQ(r.octaveX, c.octaveX) << c.kind;
        EXPECT_EQ(r.keyRow, c.keyRow) << c.kind;
        EXPECT_EQ(r.keyShift, c.keyShift) << c.kind;
        // A std::string must not be built from a null pointer, so a missing name becomes "(none)"
        // on both sides. This way kind 15 passes just when clefName() gives null for it.
        EXPECT_EQ(clefName(c.kind) ? std::string(clefName(c.kind)) : "(none)", c.name ? c.name : "(none)") << c.kind;
        // Every kind has one menu position, and that position gives it back.
        EXPECT_EQ(clefKindAt(clefMenuIndex(c.kind)), c.kind) << c.kind;
    }
    // Kinds outside the table: no name, no menu position, the treble clef's row for use.
    struct Outside {
        // Kind 16 closes the table and sits in the middle of the menu, at 7, so menu position and
        // kind number are not interchangeable. The neighbours on either side of the table, 17 and
        // -1, both get 17, one past the last position 16.
        int16_t kind, menuIndex;
    } outside[] = {{16, 7}, {17, 17}, {-1, 17}};
    for (const Outside& o : outside)
        EXPECT_EQ(clefMenuIndex(o.kind), o.menuIndex) << o.kind;
    EXPECT_EQ(clefName(17), nullptr);
    EXPECT_EQ(clefName(-1), nullptr);
    EXPECT_EQ(clefRecord(17).glyph, 187);
    EXPECT_EQ(clefRecord(-1).glyph, 187);
    // The way back from the menu: kind 15 takes the last position, 16, and a position outside 0 to
    // 16 falls back to kind 0. An unknown kind sent through both functions therefore comes back as
    // treble: 17 gives position 17, which gives kind 0.
    EXPECT_EQ(clefKindAt(0), 0);
    EXPECT_EQ(clefKindAt(16), 15);
    EXPECT_EQ(clefKindAt(17), 0);
    EXPECT_EQ(clefKindAt(-1), 0);
}

// Objects are made through the class registry by their string names, so this fails when a class is
// not registered under its name. Clones are checked with values that differ from a fresh object's.
TEST(ScoreClefs, TheClefAndKeySymbolsAndTheirInsertRecordsAreMadeByName)
{
    FClassRegistry& registry = FClassRegistry::getRegistry();
    struct Case {
        const char* name;
        const char* element;
        int16_t eventKind;
        int16_t code;
    } cases[] = {{"ScClefSymbol", "Clef", 34, 8416}, {"ScKeySymbol", "Key", 33, 8417}};
    for (const Case& c : cases) {
        // dynamic_cast gives null for a null object as well as for one of the wrong type, so the
        // assertion after it covers both before the pointer is used.
        auto* symbol = dynamic_cast<ScSymbol*>(registry.createObject(c.name));
        ASSERT_NE(symbol, nullptr) << c.name;
        EXPECT_STREQ(symbol->getElementClass(), c.element);
        EXPECT_EQ(symbol->getEventKind(), c.eventKind) << c.name;
        EXPECT_EQ(symbol->getInsertMode(), 2) << c.name;   // a click on a staff
        EXPECT_EQ(symbol->getInsertStyle(), -1) << c.name; // an event of its own
        EXPECT_EQ(symbol->glyph, c.code) << c.name;
        EXPECT_EQ(symbol->group, 0) << c.name;
        EXPECT_EQ(symbol->placementCode, 0) << c.name;
        EXPECT_EQ(symbol->id, 0) << c.name;
        // A fresh symbol has group 0, so a clone showing 5 proves that the field was copied and
        // not just set up again by construction.
        symbol->group = 5;
        auto* copy = static_cast<ScSymbol*>(symbol->clone());
        EXPECT_TRUE(copy->isA(c.name));
        EXPECT_EQ(copy->group, 5);
        EXPECT_EQ(copy->glyph, c.code);
        // The symbols are ended with delete, while the insert records further down are ended with
        // release(). Keep each kind of object to its own way.
        delete copy;
        delete symbol;
    }
    auto* clef = dynamic_cast<MultiInsertClef*>(registry.createObject("MultiInsertClef"));
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->value, 0);
    clef->value = 7;
    auto* clefCopy = static_cast<MultiInsertClef*>(clef->clone());
    EXPECT_EQ(clefCopy->value, 7);
    clefCopy->release();
    clef->release();
    auto* key = dynamic_cast<MultiInsertKeyParameter*>(registry.createObject("MultiInsertKeyParameter"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->values[0], 0);
    EXPECT_EQ(key->values[1], 0);
    key->values[0] = 3;
    key->values[1] = -2;
    // The two values differ in size and sign, so a clone that swapped them or copied just the
    // first would be caught.
    auto* keyCopy = static_cast<MultiInsertKeyParameter*>(key->clone());
    EXPECT_EQ(keyCopy->values[0], 3);
    EXPECT_EQ(keyCopy->values[1], -2);
    keyCopy->release();
    key->release();
}

// Codes 1 to 7 count sharps and 9 to 15 count flats, with 8 left unused between them. The signed
// form of a flat key is 8 minus the code, so 12 becomes -4. The menu runs from seven sharps down
// to seven flats, at 7 minus the signed form: -4 lands at 11. Position 15 means that the code has
// no place in the menu.
TEST(ScoreKeys, CodesSignedFormsAndMenuOrder)
{
    struct Case {
        int16_t code, signedKey, menu;
        const char* name;
    } cases[] = {
        {0, 0, 7, "C maj/A min"},    {1, 1, 6, "G maj/E min"},     {7, 7, 0, "C# maj/A# min"},
        {8, 0, 15, nullptr},         {9, -1, 8, "F maj/D min"},    {12, -4, 11, "Ab maj/F min"},
        {15, -7, 14, "Cb maj/Ab min"},
        // Outside the codes: C major for use, no menu position.
        {16, 0, 15, nullptr},        {-1, 0, 15, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toSignedKey(c.code), c.signedKey) << c.code;
        EXPECT_EQ(keyMenuIndex(c.code), c.menu) << c.code;
        EXPECT_EQ(keyName(c.code) ? std::string(keyName(c.code)) : "(none)", c.name ? c.name : "(none)") << c.code;
    }
    // The reverse direction: a negative count n becomes 8 - n, so -4 gives 12. Zero must come back
    // as code 0 and not as the unused 8.
    struct Back {
        int16_t signedKey, code;
    } back[] = {{-4, 12}, {-7, 15}, {-1, 9}, {0, 0}, {7, 7}};
    for (const Back& b : back)
        EXPECT_EQ(toKeyCode(b.signedKey), b.code) << b.signedKey;
    // The ends of the menu are seven sharps at 0 and seven flats at 14. Position 15, which
    // keyMenuIndex() gives for a code without a place, reads back as C major.
    EXPECT_EQ(keyAt(0), 7);
    EXPECT_EQ(keyAt(14), 15);
    EXPECT_EQ(keyAt(15), 0);
    // A stored key keeps six bits; a value past the 16 codes is C major for use.
    struct Stored {
        // The six-bit mask is applied first and the range check second. 66 loses its 64 and
        // becomes 2, while -1 becomes 63, which is past 15 and so turns into 0.
        int32_t stored;
        int16_t usable;
    } stored[] = {{15, 15}, {16, 0}, {63, 0}, {64 + 2, 2}, {-1, 0}};
    for (const Stored& s : stored)
        EXPECT_EQ(usableKeyCode(s.stored), s.usable) << s.stored;
}

// The expected results follow one sum: take new minus old semitones modulo 12, multiply by 7 for
// the fifths, reduce modulo 12 again and add the signed key. A total above 7 loses 12, which swaps
// a key with too many sharps for the same pitch in flats. For D up a semitone this is 2 + 7 = 9,
// then -3, which is code 11.
TEST(ScoreKeys, TransposeMovesByFifthsModuloTheOctave)
{
    struct Case {
        int16_t key, newT, oldT;
        // Says how both the key and the result are written. With true they are signed counts, so
        // -3 moved by 5 gives -3 + 11 = 8 and then -4; with false they are key codes, and the same
        // -4 would read 12.
        bool signedForm;
        int16_t result;
    } cases[] = {
        {0, 2, 0, false, 2},    // C up a tone: D major
        {0, 0, 3, false, 3},    // C down three semitones: A major
        {15, 1, 0, false, 0},   // seven flats up a semitone: C major
        {0, 1, 0, false, 7},    // C up a semitone: seven fifths, C sharp major
        {2, 1, 0, false, 11},   // D up a semitone: nine fifths, above 7: E flat major
        {0, 12, 0, false, 0},   {0, -12, 0, false, 0}, {0, 11, 0, false, 5},
        {0, 13, 0, false, 7},   // thirteen is one past the octave
        {2, 0, 2, false, 0},    {7, 1, 0, false, 2},   // 7 + 7 = 14, less 12
        {-3, 5, 0, true, -4},   {6, 6, 0, true, 0},
    };
    // The two transpositions are passed new first, old second. Swapping them reverses the
    // direction: (0, 3) moves C down to A major.
    for (const Case& c : cases)
        EXPECT_EQ(transposeKey(c.key, c.newT, c.oldT, c.signedForm), c.result)
            << c.key << " " << c.newT << " " << c.oldT;
}

TEST(ScoreKeys, TransposeCodesAndAccidentalPositions)
{
    // Codes 1 to 64 move up by that many semitones, and 65 to 126 move down by the code less 64,
    // so 126 gives -62. Code 127 is a stored transposition of zero and must stay distinct from
    // kNoTranspose, which stands for no transposition at all. Codes outside 0 to 127 also give
    // kNoTranspose.
    struct Code {
        int32_t code;
        int8_t transpose;
    } codes[] = {{0, kNoTranspose}, {127, 0},  {1, 1},    {64, 64},   {65, -1},
                 {126, -62},        {128, kNoTranspose}, {-1, kNoTranspose}};
    for (const Code& c : codes)
        EXPECT_EQ(keyTransposeFromCode(c.code), c.transpose) << c.code;
    // Row 0 (treble): sharps F C G D A E B, flats B E A D G C F.
    const int8_t sharps[7] = {0, 3, -1, 2, 5, 1, 4}, flats[7] = {4, 1, 5, 2, 6, 3, 7};
    // Sharps take entries 0 to 6 and flats 8 to 14, hence the 8 added for the second array. Entry
    // 7 belongs to neither run.
    for (int16_t i = 0; i < 7; ++i) {
        EXPECT_EQ(keyAccidentalPosition(0, i), sharps[i]) << i;
        EXPECT_EQ(keyAccidentalPosition(0, int16_t(8 + i)), flats[i]) << i;
    }
    EXPECT_EQ(keyAccidentalPosition(4, 3), -1);
    EXPECT_EQ(keyAccidentalPosition(4, 14), 4);
    EXPECT_EQ(keyAccidentalPosition(2, 1), 8);
    EXPECT_EQ(keyAccidentalPosition(5, 1), 3); // a row past the table: row 0
    // Entries outside both runs answer 0, which is also the real position of the first sharp in
    // row 0. A caller therefore can't use 0 to detect a bad entry.
    EXPECT_EQ(keyAccidentalPosition(0, 7), 0);
    EXPECT_EQ(keyAccidentalPosition(0, 16), 0);
}

// The naturals come back as a half-open range of accidental entries of the previous key. Going
// from three sharps to one keeps entry 0 and cancels 1 and 2, so the range is 1 to 3. For flats
// the entries start at 8: from two flats to one, just entry 9 is cancelled, giving 9 to 10.
TEST(ScoreKeys, NaturalsCancelThePreviousKey)
{
    struct Case {
        // Signed, unlike the key itself, because -1 stands for having no previous key.
        int8_t previous;
        uint8_t key;
        uint16_t switches;
        bool naturals;
        int16_t from, to;
    } cases[] = {
        {3, 10, 0, true, 0, 3},    // three sharps, then two flats: three naturals
        {3, 1, 0, true, 1, 3},     // fewer sharps: the two dropped
        {10, 9, 0, true, 9, 10},   // fewer flats
        {10, 0, 0, true, 8, 10},   // flats to C major
        {3, 0, 0, true, 0, 3},
        {3, 3, 0, false, 0, 0},    // the same key
        {-1, 3, 0, false, 0, 0},   // no previous key
        {1, 5, 0, false, 0, 0},    // more sharps
        // Switch 0x0800: naturals only before C major.
        {3, 10, Key::kSwitchNoNaturals, false, 0, 0},
        {3, 0, Key::kSwitchNoNaturals, true, 0, 3},
    };
    for (const Case& c : cases) {
        // The key is never put on a staff here. Both key fields are set by hand and the switches
        // are passed in, so the answer depends on the row alone.
        Key key;
        key.previousKey = c.previous;
        key.key = c.key;
        int16_t from = 0, to = 0;
        EXPECT_EQ(key.cancellationRange(from, to, c.switches), c.naturals) << int(c.previous) << " " << int(c.key);
        // The range is compared just where naturals are expected; the zeros in the other rows are
        // fillers and say nothing about what the call leaves in from and to.
        if (c.naturals) {
            EXPECT_EQ(from, c.from) << int(c.previous) << " " << int(c.key);
            EXPECT_EQ(to, c.to) << int(c.previous) << " " << int(c.key);
        }
    }
    // After three naturals, two flats: entries 8 and 9.
    Key twoFlats;
    twoFlats.key = 10;
    EXPECT_EQ(twoFlats.firstEntry(), 8);
    EXPECT_EQ(twoFlats.accidentalCount(), 2);
}

// Three staves with a window; clef and key events carry a record of two values.
class ScoreClefKeyElements : public ::testing::Test {
protected:
    // All three staves cover the same four spans of 1920 ticks, and three rows per system put them
    // side by side in one system. The staves are appended before assignSystems() runs, so that it
    // has them to assign.
    void SetUp() override
    {
        score.shownStart = 0;
        score.shownEnd = 4 * 1920;
        score.staffRowsPerSystem = 3;
        for (int16_t i = 0; i < 3; ++i)
            staves[i] = appendStaff(score, i, 0, 4 * 1920);
        score.assignSystems();
        // Staff 0 gets a clef and key other than treble and C major, so a test can tell an element
        // that took the staff's values from one that fell back to code 0.
        staves[0]->currentClef = kClefBass;
        staves[0]->currentKey = 2;
    }
    void TearDown() override
    {
        // Gives back the fixture's own reference to each event made by eventWith(). The score is a
        // member, so it is destroyed after this function has run.
        for (MEvent* event : events)
            event->release();
        part->release();
    }
    // Builds a stored event for a clef or a key. For a clef the two values are its kind and its
    // horizontal shift, for a key its key code and its transposition code. The note is just a
    // carrier, and its pitch plays no part in the checks. The event is remembered in events for
    // TearDown(), and the local reference to the record is dropped once the event has it.
    ScEventRef* eventWith(int32_t first, int32_t second)
    {
        auto* event = new MMidiNote(60, 100);
        auto* record = new ScLongValue(first, second);
        setScoreAttributes(event, record);
        record->release();
        events.push_back(event);
        return new ScEventRef(event, part);
    }
    // Makes an element and puts it on a staff the way the tests need it. The event and the time
    // are set before attach(), because the values read afterwards depend on both: the same stored
    // shift counts at tick 960 and is ignored at tick 0. Without a reference the element has no
    // event, and takes its values from the staff.
    template <class T>
    T* add(Voice* staff, int32_t at, ScEventRef* ref = nullptr)
    {
        auto* element = new T();
        element->eventRef = ref;
        element->time = at;
        element->insertInStaff(staff, at);
        element->attach(staff);
        return element;
    }

    // Must stay above score, which is built with its address: members are constructed in the order
    // of declaration and destroyed in reverse, so the frame outlives the score.
    RecordingFrame frame;
    Score score{&frame, nullptr};
    Voice* staves[3] = {};
    MContext* part = new MContext();
    std::vector<MEvent*> events;
};

TEST_F(ScoreClefKeyElements, AStaffStartTakesTheStaffsClefAndKey)
{
    Clef* clef = add<Clef>(staves[0], 0);
    Key* key = add<Key>(staves[0], 0);
    EXPECT_EQ(clef->kind, kClefBass);
    EXPECT_EQ(clef->shift, 0);
    EXPECT_EQ(key->key, 2);
    EXPECT_EQ(key->transpose, kNoTranspose);
    EXPECT_EQ(key->flags & Key::kShowsTranspose, 0u);
    // At the same tick a clef ranks before a key, 4 against 5, and a clef change ranks lower
    // still, at 2.
    EXPECT_EQ(clef->getOrder(), 4);
    EXPECT_EQ(key->getOrder(), 5);
    EXPECT_TRUE(clef->isKindOf(kElClef));
    ChangeClef change;
    // isKindOf() accepts a clef change as a clef, while isKind() wants the exact kind. Code that
    // must find both sorts of clef has to use isKindOf().
    EXPECT_TRUE(change.isKindOf(kElClef));
    EXPECT_FALSE(change.isKind(kElClef));
    EXPECT_EQ(change.getOrder(), 2);
}

TEST_F(ScoreClefKeyElements, EventsGiveKindShiftKeyAndTransposition)
{
    staves[0]->dims = nullptr;
    // The unit is read from the staff, after dims is cleared, so the expected shifts follow it
    // instead of a fixed number. Stored shifts are in sixteenths of it: with a unit of 8, say, 32
    // gives 16, -8 gives -4, and 3 gives 24 / 16, cut to 1.
    const int32_t u = staves[0]->scaledUnit();
    struct Case {
        int32_t at, second;
        int16_t shift;
    } cases[] = {
        {960, 32, int16_t(32 * u / 16)},
        {960, -8, int16_t(-8 * u / 16)},
        {960, 3, int16_t(3 * u / 16)}, // truncated toward zero
        {0, 32, 0},                    // at the display start: no shift
    };
    for (const Case& c : cases) {
        Clef* clef = add<Clef>(staves[0], c.at, eventWith(kClefDrum, c.second));
        EXPECT_EQ(clef->kind, kClefDrum) << c.at << " " << c.second;
        EXPECT_EQ(clef->shift, c.shift) << c.at << " " << c.second;
    }
    // A stored kind outside the table is kept; it is used as the treble clef.
    Clef* odd = add<Clef>(staves[0], 480, eventWith(40, 0));
    // The raw kind stays in the element and usableKind() maps it on demand, so table lookups
    // should go through usableKind().
    EXPECT_EQ(odd->kind, 40);
    EXPECT_EQ(odd->usableKind(), kClefTreble);

    struct KeyCase {
        // The first value is cut to six bits, so 67 becomes 3 while 40 fits and stays. The second
        // goes through the transposition codes: 70 gives 64 - 70 = -6. The label depends on a
        // transposition being stored, not on its size, so 127 shows one although it moves nothing.
        int32_t first, second;
        uint8_t key;
        int8_t transpose;
        bool label;
    } keys[] = {
        {2, 0, 2, kNoTranspose, false}, {10, 127, 10, 0, true}, {1, 5, 1, 5, true},
        {9, 70, 9, -6, true},           {64 + 3, 0, 3, kNoTranspose, false}, {40, 0, 40, kNoTranspose, false},
    };
    for (const KeyCase& k : keys) {
        Key* key = add<Key>(staves[1], 960, eventWith(k.first, k.second));
        EXPECT_EQ(key->key, k.key) << k.first;
        EXPECT_EQ(key->transpose, k.transpose) << k.first;
        EXPECT_EQ((key->flags & Key::kShowsTranspose) != 0, k.label) << k.first;
    }
    // 40 is kept as stored and is C major for the tables.
    Key stored;
    stored.key = 40;
    EXPECT_EQ(stored.usableKey(), 0);
    EXPECT_EQ(stored.accidentalCount(), 0);
}

TEST_F(ScoreClefKeyElements, AClefOrKeyAtTheDisplayEndHidesByItsSwitch)
{
    // Clef and key have separate switches, and each hides just its own element. The position must
    // be the display end itself: in the last row both switches are on, but one tick earlier both
    // elements stay visible.
    struct Case {
        uint16_t switches;
        int32_t at;
        bool clefHidden, keyHidden;
    } cases[] = {
        {0, 4 * 1920, false, false},
        {Clef::kSwitchHideAtSystemStart, 4 * 1920, true, false},
        {Key::kSwitchHideAtSystemStart, 4 * 1920, false, true},
        {uint16_t(Clef::kSwitchHideAtSystemStart) | uint16_t(Key::kSwitchHideAtSystemStart), 4 * 1920 - 1, false, false},
    };
    for (const Case& c : cases) {
        // The switches belong to the frame, so they are set before the elements of this case are
        // added. Elements from earlier cases stay on the staff but are not looked at again.
        frame.switches = c.switches;
        Clef* clef = add<Clef>(staves[2], c.at);
        Key* key = add<Key>(staves[2], c.at);
        EXPECT_EQ(clef->isHidden(), c.clefHidden) << c.switches;
        EXPECT_EQ(key->isHidden(), c.keyHidden) << c.switches;
    }
}

TEST_F(ScoreClefKeyElements, DeletingAClefEventRebuildsItsStaffAndTheStavesOfMovedNotes)
{
    // A note of the third staff drawn on the second; the first staff holds only the clef.
    auto* moved = new Note();
    moved->time = 480;
    // Draws this note of staff 2 one staff higher, on staff 1, while it still belongs to the list
    // of staff 2.
    moved->staffMove = -1;
    moved->insertInStaff(staves[2], 480);
    auto* plain = new Note();
    plain->time = 480;
    plain->insertInStaff(staves[1], 480);
    Clef* clef = add<Clef>(staves[0], 960, eventWith(kClefTreble, 0));
    Key* key = add<Key>(staves[0], 1440, eventWith(3, 0));
    Clef* atStart = add<Clef>(staves[0], 0, eventWith(kClefTreble, 0));
    Clef* withoutEvent = add<Clef>(staves[0], 480);
    for (El* element : std::vector<El*>{clef, key}) {
        // Emptied for each element, so that the single update expected below is the one this
        // element posted.
        frame.posted.clear();
        ScoreAction action;
        action.code = 2;
        action.score = &score;
        action.staff = staves[0];
        // The action answers with the element's own address when it was carried out and with 0
        // when it was not.
        EXPECT_EQ(element->handleAction(action), reinterpret_cast<intptr_t>(element));
        ASSERT_EQ(frame.posted.size(), 1u);
        const ScMask& update = frame.posted[0];
        EXPECT_EQ(update.kind, ScMask::kStaffKinds);
        // Staff 0 is named because the deleted event stands there, and staff 2 because it owns the
        // moved note. Staff 1 shows that note but has just an unmoved note of its own, so it stays
        // out.
        EXPECT_TRUE(update.hasStaff(0));
        EXPECT_FALSE(update.hasStaff(1));
        EXPECT_TRUE(update.hasStaff(2));
        EXPECT_FALSE(update.hasStaff(3));
        EXPECT_FALSE(update.hasRange());
    }
    // At the display start, or without an event, nothing is deleted.
    frame.posted.clear();
    // The two reasons are tested apart: atStart has an event but stands at tick 0, and
    // withoutEvent stands at 480 but has no event.
    for (El* element : std::vector<El*>{atStart, withoutEvent}) {
        ScoreAction action;
        action.code = 2;
        action.score = &score;
        action.staff = staves[0];
        EXPECT_EQ(element->handleAction(action), 0);
    }
    EXPECT_TRUE(frame.posted.empty());
}

// Compares three clefs: one without an event, one with a stored event, and a clef change without
// an event that was never attached. The answers differ by sort, so the expected values have one
// column for each.
TEST_F(ScoreClefKeyElements, WhatTheyAnswerByToolAndAction)
{
    Clef* plain = add<Clef>(staves[0], 0);
    Clef* stored = add<Clef>(staves[0], 960, eventWith(kClefBass, 0));
    auto* change = new ChangeClef();
    change->insertInStaff(staves[0], 480);
    // The answer is a number, not just yes or no: operation 8 with tool 0 gives 2 for the clef
    // change. Operations 2 and 3 are refused by the stored clef alone, and operation 10 is
    // accepted by it alone, with tool 1.
    struct Case {
        int16_t tool, operation;
        uint16_t plain, stored, change;
    } cases[] = {
        {0, 0, 1, 1, 1},  {0, 5, 1, 1, 1},  {0, 16, 1, 1, 1}, {0, 2, 1, 0, 1}, {0, 3, 1, 0, 1},
        {1, 2, 0, 0, 0},  {0, 10, 0, 0, 0}, {1, 10, 0, 1, 0}, {0, 8, 0, 0, 2}, {1, 8, 0, 0, 0},
        {0, 1, 0, 0, 0},  {0, 17, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The tool is looked up through the frame at the time of the call, so the same three
        // elements can serve for all rows.
        frame.tool = c.tool;
        EXPECT_EQ(plain->supports(c.operation), c.plain) << c.tool << " " << c.operation;
        EXPECT_EQ(stored->supports(c.operation), c.stored) << c.tool << " " << c.operation;
        EXPECT_EQ(change->supports(c.operation), c.change) << c.tool << " " << c.operation;
    }
    ScoreAction action;
    action.score = &score;
    // Code 4 works on the clef without an event and is refused by the stored one, code 9 is
    // carried out by the stored one, and code 1 is refused by it.
    action.code = 4;
    EXPECT_EQ(plain->handleAction(action), reinterpret_cast<intptr_t>(plain));
    EXPECT_EQ(stored->handleAction(action), 0);
    action.code = 9;
    EXPECT_EQ(stored->handleAction(action), reinterpret_cast<intptr_t>(stored));
    action.code = 1;
    EXPECT_EQ(stored->handleAction(action), 0);
}

TEST_F(ScoreClefKeyElements, RelinkCarriesTheClefAndKeyIntoTheNextSystem)
{
    struct Case {
        uint16_t switches;
        bool changeHidden;
    } cases[] = {{0, false}, {Clef::kSwitchHideAtSystemStart, true}};
    for (const Case& c : cases) {
        frame.switches = c.switches;
        Score two{&frame, nullptr};
        two.shownStart = 0;
        two.shownEnd = 2 * 1920;
        Voice* first = appendStaff(two, 0, 0, 1920);
        // The second staff continues row 0 where the first one ends, at tick 1920. It gets no clef
        // or key of its own here, so relinking has to make them.
        Voice* next = appendStaff(two, 0, 1920, 2 * 1920, true);
        two.assignSystems();
        first->currentClef = kClefTreble;
        auto* startClef = new Clef();
        startClef->insertInStaff(first, 0);
        startClef->attach(first);
        auto* startKey = new Key();
        startKey->insertInStaff(first, 0);
        startKey->attach(first);
        // A stored change to the bass clef on the next system's first tick.
        auto* change = new ChangeClef();
        change->eventRef = eventWith(kClefBass, 0);
        change->time = 1920;
        change->insertInStaff(first, 1920);
        change->attach(first);
        // The context carries state from one element to the next: staff is the line being walked,
        // continuing the one after it, and clef and key end up holding what stands at the start of
        // that next line.
        ScRelinkContext context;
        context.score = &two;
        context.staff = first;
        context.continuing = next;
        // Elements are relinked in list order, so a later change overrides an earlier one. The
        // step to e->next comes after relink(), which means that relink() must leave e itself in
        // the list.
        for (El* e = first->next; e && !e->isListEnd(); e = e->next)
            e->relink(context);
        ASSERT_NE(context.clef, nullptr);
        auto* made = static_cast<Clef*>(context.clef);
        // The made clef shows the change at tick 1920 and not the treble clef the first line
        // opened with.
        EXPECT_EQ(made->kind, kClefBass) << c.switches;
        EXPECT_NE(made->flags & El::kPurge, 0u);
        EXPECT_EQ(made->time, 1920);
        EXPECT_EQ(next->currentClef, kClefTreble); // set when the start clef was made
        // The change stands at the very end of the first line, so with the switch on it is hidden
        // there and the bass clef shows just on the next line.
        EXPECT_EQ(change->isHidden(), c.changeHidden) << c.switches;
        ASSERT_NE(context.key, nullptr);
        // The key needs the clef in force as well, because the clef decides the row from which its
        // sharps and flats take their positions.
        EXPECT_EQ(static_cast<Key*>(context.key)->clef, kClefBass);
    }
}

TEST_F(ScoreClefKeyElements, RelinkShowsTheKeyAndClefInForceOnTheNextSystemsOwnStart)
{
    // The next system opens with the settings' key and clef (C major, treble) or with events;
    // the line before opens in D major and changes to F major and the bass clef.
    struct Case {
        // Say whether the next line's own key and clef come from stored events. The remaining
        // columns are the values expected after relinking; where key and previous are equal, as
        // with 9 and 9, no naturals are drawn.
        bool keyEvent, clefEvent;
        int16_t key, previous, clef;
    } cases[] = {
        // The line's own start shows what is in force, with no naturals before it.
        {false, false, 9, 9, kClefBass},
        // Events at the next line's start keep what they change to.
        {true, false, 3, 0, kClefBass},
        {false, true, 9, 9, kClefAlto},
    };
    for (const Case& c : cases) {
        Score two{&frame, nullptr};
        two.shownStart = 0;
        two.shownEnd = 2 * 1920;
        Voice* first = appendStaff(two, 0, 0, 1920);
        Voice* next = appendStaff(two, 0, 1920, 2 * 1920, true);
        two.assignSystems();
        auto* startKey = new Key();
        // This key is inserted but not attached, so its value is set by hand. The elements made by
        // add() below get theirs set outright too, which keeps the test independent of what
        // attach() read.
        startKey->key = 2;
        startKey->insertInStaff(first, 0);
        auto* change = add<Key>(first, 960, eventWith(9, 0));
        change->key = 9;
        add<Clef>(first, 1440, eventWith(kClefBass, 0))->kind = kClefBass;
        // With an event the clef goes through add(); without one it is just inserted at tick 1920,
        // and its time and kind are filled in here.
        Clef* nextClef = c.clefEvent ? add<Clef>(next, 1920, eventWith(kClefAlto, 0)) : new Clef();
        nextClef->kind = c.clefEvent ? kClefAlto : kClefTreble;
        if (!c.clefEvent) {
            nextClef->time = 1920;
            nextClef->insertInStaff(next, 1920);
        }
        Key* nextKey = c.keyEvent ? add<Key>(next, 1920, eventWith(3, 0)) : new Key();
        nextKey->key = c.keyEvent ? 3 : 0;
        if (!c.keyEvent) {
            nextKey->time = 1920;
            nextKey->insertInStaff(next, 1920);
        }
        ScRelinkContext context;
        context.score = &two;
        context.staff = first;
        context.continuing = next;
        for (El* e = first->next; e && !e->isListEnd(); e = e->next)
            e->relink(context);
        // The next line has its own start elements in this test, so relinking must reuse these
        // very objects and not make new ones.
        EXPECT_EQ(context.key, nextKey);
        EXPECT_EQ(context.clef, nextClef);
        std::vector<El*> keys, clefs;
        // Gathers the keys and clefs left on the next line. An extra one made by relinking would
        // lengthen a vector and fail the comparison, even if the values were right.
        for (El* e = next->next; e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElKey || e->getKind() == kElClef)
                (e->getKind() == kElKey ? keys : clefs).push_back(e);
        EXPECT_EQ(keys, std::vector<El*>{nextKey}) << "one key: the drawn one is the one in force";
        EXPECT_EQ(clefs, std::vector<El*>{nextClef});
        EXPECT_EQ(nextKey->key, c.key) << c.keyEvent;
        EXPECT_EQ(nextKey->previousKey, c.previous) << c.keyEvent;
        EXPECT_EQ(nextClef->kind, c.clef) << c.clefEvent;
        EXPECT_EQ(next->currentClef, c.clef) << c.clefEvent;
        if (!c.keyEvent)
            EXPECT_EQ(nextKey->clef, c.clef) << "its sharps and flats stand for the clef in force";
    }
}

// A painter that gives every clef a box 20 units wide.
class ClefBoxPainter : public ScorePainter {
public:
    // Notes, rests and measures get empty answers and draw nothing, so clefs are the sole source
    // of widths in the layout test.
    uint16_t noteBounds(const Note&, ScRect&, int16_t) override { return 0; }
    void drawNote(const Note&) override {}
    void drawChord(const Chord&, const ScRect&) override {}
    uint8_t headWidthUnits(const Chord&) override { return 0; }
    uint16_t restBounds(const Rest&, ScRect&, int16_t) override { return 0; }
    void drawRest(const Rest&, const ScRect&) override {}
    uint16_t measureBounds(const Measure&, ScRect&, int16_t) override { return 0; }
    void drawMeasure(const Measure&, const ScRect&) override {}
    bool clefBounds(const Clef&, ScRect& out) override
    {
        // Only the width, 20 - 0, enters the expected numbers; returning true tells the caller
        // that the box was filled in.
        out = ScRect{0, -10, 20, 30};
        return true;
    }
};

TEST(ScoreClefLayout, AClefChangeReservesRoomLeftOfItsChordAndStandsInIt)
{
    ClefBoxPainter painter;
    // The painter is shared by the whole program while this one lives on the stack, so it has to
    // be taken out again before the test ends.
    setScorePainter(&painter);
    const int16_t gap = ScDimInfo::current()->clefGap;
    Chord chord;
    chord.x = 400;
    chord.leftExtent = 12;
    chord.accidentalWidth = 6;
    Chord other;
    ChangeClef change;
    change.anchor = &chord;
    ScLayoutContext context;
    // Another chord laid out: no room taken.
    context.chord = &other;
    change.adjustLayout(context);
    // The change is anchored to chord while other is being laid out, so neither chord may grow.
    EXPECT_EQ(chord.leftExtent, 12);
    EXPECT_EQ(other.leftExtent, 0);
    // Its own chord: the clef's width and a gap.
    context.chord = &chord;
    change.adjustLayout(context);
    EXPECT_EQ(chord.leftExtent, 12 + 20 + gap);
    EXPECT_TRUE(change.prepareLayout(context));
    // The clef stands left of the chord's extent and accidentals, with half the gap on each side.
    // With a gap of 4, the extent is 36 and x is 400 - 36 - 6 + 2 = 360; the clef then ends at
    // 380, two units before the chord's old left edge at 400 - 12 - 6 = 382.
    EXPECT_FLOAT_EQ(change.x, float(400 - (12 + 20 + gap) - 6 + (gap >> 1)));
    // A staff-start clef takes no room of a chord; without an anchor nothing moves.
    Clef start;
    // Same anchor and same chord in the context as before, so just the element's type can make the
    // difference.
    start.anchor = &chord;
    start.adjustLayout(context);
    EXPECT_EQ(chord.leftExtent, 12 + 20 + gap);
    ChangeClef loose;
    loose.x = 77;
    // Without an anchor the layout step still reports success and leaves x as it was.
    EXPECT_TRUE(loose.prepareLayout(context));
    EXPECT_EQ(loose.x, 77);
    // Clears the shared pointer before the local painter is destroyed, so that later tests don't
    // call into a dead object.
    setScorePainter(nullptr);
}

} // namespace
} // namespace lumetra::test
