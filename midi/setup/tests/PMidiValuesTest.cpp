// The MIDI value classes: their texts, typed entries, stepping, snapping to scales and the
// stored form of the note value.
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiNoteNames.h"
#include "midi/setup/PMidiValues.h"

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Drives the MIDI value classes mainly through their texts: a number is set and its text compared,
// or a text is typed and the resulting number compared, with odd entries showing what is clamped,
// ignored or kept. textOf copies the text into a std::string, because the CmStr it was read into
// ends with the call. The note name style is a global setting, so the fixture puts it back after
// each test. An Owner attached to a value counts the changes that are announced, which tells them
// from silent ones.
std::string textOf(const UValue& value)
{
    CmStr text;
    value.getString(text);
    return text.text();
}

// Counts the owner path.
class Owner : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++calls; }
    int32_t calls = 0;
};

class MidiValues : public ::testing::Test {
protected:
    void TearDown() override { setNoteNameStyle(kNoteStyleMidi); }
};

TEST_F(MidiValues, NoteTextsInEveryStyle)
{
    // The MIDI style shows the name and note / 12 - 2: 127 is ten octaves and 7, hence G8. The
    // classic styles show the octave by case and marks: 48 is a plain c and 60 has one quote, 36
    // is a plain C and 24 has one comma. Style 7 is unknown and falls back to the MIDI names.
    const struct {
        int16_t style;
        int32_t note;
        const char* text;
    } cases[] = {
        {kNoteStyleMidi, 60, "C3"},          {kNoteStyleMidi, 0, "C-2"},         {kNoteStyleMidi, 127, "G8"},
        {kNoteStyleMidi, 61, "C#3"},         {kNoteStyleMidiAndValue, 60, "C3/60"},
        {kNoteStyleMidiAndValue, 0, "C-2/0"}, {kNoteStyleSolfege, 60, "Do3"},    {kNoteStyleSolfege, 67, "Sol3"},
        {kNoteStyleClassic, 60, "c'"},       {kNoteStyleClassic, 72, "c''"},     {kNoteStyleClassic, 48, "c"},
        {kNoteStyleClassic, 36, "C"},        {kNoteStyleClassic, 24, "C,"},      {kNoteStyleClassic, 0, "C,,,"},
        {kNoteStyleClassic, 127, "g''''''"}, {kNoteStyleClassicGerman, 60, "c'"}, {kNoteStyleClassicGerman, 61, "cis'"},
        {kNoteStyleClassicGerman, 35, "H,"}, {kNoteStyleClassicGerman, 46, "Ais"}, {7, 60, "C3"},
    };
    for (const auto& c : cases) {
        setNoteNameStyle(c.style);
        PMidiNoteValue value(c.note);
        EXPECT_EQ(textOf(value), c.text) << "style " << c.style << " note " << c.note;
    }
}

TEST_F(MidiValues, TypedNotesGiveTheirNumbers)
{
    // A note name gives (octave + 2) * 12 plus its pitch, so d#4 is 72 + 3 = 75. Otherwise the
    // text is a number, and a sign behind it works on the earlier value: 60 with 3+ is 63. The
    // comma is a decimal point: 2,5* on 60 makes 150, clamped to 127, where 2* would make 120. In
    // the classic style case counts, c being 48 and C 36.
    const struct {
        int16_t style;
        int32_t before;
        const char* text;
        int32_t after;
    } cases[] = {
        {kNoteStyleMidi, 0, "C3", 60},
        {kNoteStyleMidi, 0, "d#4", 75},
        {kNoteStyleMidi, 0, "  c 3", 60},
        {kNoteStyleMidi, 5, "C-2", 0}, // the shown text of note 0 reads back
        {kNoteStyleMidi, 5, "G8", 127},
        {kNoteStyleMidi, 5, "G9", 127},  // clamped to the range
        {kNoteStyleMidi, 5, "C8", 120},  // octave index 10, the highest
        {kNoteStyleMidi, 5, "C9", 120},  // 11 is held at 10
        {kNoteStyleMidi, 5, "C-3", 0},   // -1 is held at 0
        {kNoteStyleMidi, 5, "C99999999999", 120}, // octave index clamped to 10
        {kNoteStyleMidi, 5, "C", 24},    // no number: octave 0
        {kNoteStyleMidi, 60, "3+", 63},
        {kNoteStyleMidi, 60, "3-", 57},
        {kNoteStyleMidi, 30, "2*", 60},
        {kNoteStyleMidi, 60, "2/", 30},
        {kNoteStyleMidi, 60, "0/", 60},
        {kNoteStyleMidi, 60, "12", 12},
        {kNoteStyleMidi, 60, "2,5*", 127},
        {kNoteStyleMidi, 60, "x", 0},
        {kNoteStyleMidi, 60, "", 60},
        {kNoteStyleMidi, 60, "   ", 60},
        {kNoteStyleMidi, 60, "1e30", 127},
        {kNoteStyleMidi, 60, "nan", 0},
        {kNoteStyleMidiAndValue, 0, "C3/60", 60},
        {kNoteStyleSolfege, 0, "sol3", 67},
        {kNoteStyleSolfege, 0, "Do#3", 61},
        {kNoteStyleClassic, 0, "c'", 60},
        {kNoteStyleClassic, 0, "c''", 72},
        {kNoteStyleClassic, 0, "C,", 24},
        {kNoteStyleClassic, 0, "C,,,", 0},
        {kNoteStyleClassic, 0, "C,,,,,,", 0},
        {kNoteStyleClassic, 0, "c", 48},
        {kNoteStyleClassic, 0, "C", 36},
        {kNoteStyleClassic, 0, "g''''''", 127},
        {kNoteStyleClassicGerman, 0, "cis'", 61},
        {kNoteStyleClassicGerman, 0, "H,", 35},
    };
    for (const auto& c : cases) {
        setNoteNameStyle(c.style);
        // Blank text and a division by 0 keep this number, while a text with neither a name nor a
        // number, such as x, gives 0.
        PMidiNoteValue value(c.before);
        value.setString(c.text);
        EXPECT_EQ(value.getValue(), c.after) << "style " << c.style << " \"" << c.text << "\"";
    }
}

TEST_F(MidiValues, NameParts)
{
    // Nine characters may still name a note; a longer part matches nothing and is read as
    // a relative entry from where it stopped.
    PMidiNoteValue value(60);
    value.setString("C        3"); // spaces are dropped from the name part
    EXPECT_EQ(value.getValue(), 60);
    // Nine letters here and ten below name no note, so the digit behind them is taken as a plain
    // number.
    value.setString("abcdefghi5");
    EXPECT_EQ(value.getValue(), 5);
    value.setString("abcdefghij7");
    EXPECT_EQ(value.getValue(), 7);
}

TEST_F(MidiValues, NoteLimitsAcceptOnlyNotes)
{
    PMidiNoteValue value(36, 72);
    EXPECT_EQ(value.getMin(), 36);
    EXPECT_EQ(value.getMax(), 72);
    EXPECT_EQ(value.getValue(), 36);
    // One step outside 0..127 on either side. Such a limit is ignored, not clamped: a clamped -1
    // would have turned the minimum into 0.
    for (int32_t rejected : {-1, 128})
        value.setMin(rejected), value.setMax(rejected);
    EXPECT_EQ(value.getMin(), 36);
    EXPECT_EQ(value.getMax(), 72);
    value.setMax(127);
    value.setValue(127);
    EXPECT_EQ(value.getValue(), 127);
    value.setMax(100); // the value is clamped again
    EXPECT_EQ(value.getValue(), 100);
    value.setMin(0);
    value.setValue(-1);
    EXPECT_EQ(value.getValue(), 0);

    // Only a change is announced; a typed note goes through the owner.
    Owner owner;
    value.setOwner(&owner, 1);
    value.setString("C3");
    EXPECT_EQ(owner.calls, 1);
    // owner is created after value and destroyed before it, so value must not be left pointing at
    // it.
    value.setOwner(nullptr, 0);
}

TEST_F(MidiValues, NoteArchiveForm)
{
    PMidiNoteValue value(10, 90);
    value.setValue(64);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(value.write(archive));
    }
    // Minimum, maximum and value, four bytes each with the high byte first. There is no header or
    // version, so the order alone gives the meaning.
    const uint8_t expected[12] = {0, 0, 0, 10, 0, 0, 0, 90, 0, 0, 0, 64};
    ASSERT_EQ(stream->getSize(), 12);
    EXPECT_EQ(std::memcmp(stream->getBuffer(), expected, 12), 0);
    stream->seek(0, 0);
    PMidiNoteValue back;
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(back.read(archive));
    }
    EXPECT_EQ(back.getMin(), 10);
    EXPECT_EQ(back.getMax(), 90);
    EXPECT_EQ(back.getValue(), 64);

    // Stored limits outside 0..127 are ignored; the value is clamped to what is kept.
    stream->seek(0, 0);
    stream->writeInt32(-5);
    stream->writeInt32(1000);
    // The three numbers overwrite the same 12 bytes. The read still succeeds: -5 and 1000 are
    // dropped, the limits stay 0..127, and 500 is held at 127.
    stream->writeInt32(500);
    stream->seek(0, 0);
    PMidiNoteValue hostile;
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(hostile.read(archive));
    }
    EXPECT_EQ(hostile.getMin(), 0);
    EXPECT_EQ(hostile.getMax(), 127);
    EXPECT_EQ(hostile.getValue(), 127);
    stream->release();
}

TEST_F(MidiValues, ProgramAndBank)
{
    PProgramValue program(-1);
    EXPECT_EQ(textOf(program), "Off");
    // Programs are shown from 1 and kept from 0, so 128 is 127, and 0 gives -1, which is Off.
    // Larger numbers are clamped. Text that does not begin with a digit is Off too, including a
    // leading space and the empty text.
    const struct {
        const char* text;
        int32_t program;
        const char* shown;
    } programs[] = {
        {"1", 0, "1"}, {"128", 127, "128"}, {"129", 127, "128"}, {"0", -1, "Off"},
        {"x", -1, "Off"}, {"", -1, "Off"}, {" 5", -1, "Off"}, {"99999999999", 127, "128"},
    };
    for (const auto& c : programs) {
        program.setValue(40);
        program.setString(c.text);
        EXPECT_EQ(program.getValue(), c.program) << c.text;
        EXPECT_EQ(textOf(program), c.shown) << c.text;
    }
    // The number is set to 0 silently before the typed one goes through the owner.
    Owner owner;
    program.setOwner(&owner, 1);
    program.setString("1");
    // The typed 1 means program 0, the number already set silently, and the owner must still hear
    // of it once.
    EXPECT_EQ(owner.calls, 1);
    program.setOwner(nullptr, 0);

    // Banks are shown as they are kept, without the shift by one. The top is 127 * 128 + 127 =
    // 16383, and half of it, 8191.5, loses its fraction.
    PBankValue bank(0);
    EXPECT_TRUE(bank.wheelSteps());
    EXPECT_EQ(textOf(bank), "0");
    bank.setString("16383");
    EXPECT_EQ(textOf(bank), "16383");
    bank.setString("16384");
    EXPECT_EQ(bank.getValue(), 16383);
    bank.setString("2/");
    EXPECT_EQ(bank.getValue(), 8191);
    bank.setString("Off");
    EXPECT_EQ(bank.getValue(), -1);
    EXPECT_EQ(textOf(bank), "Off");
}

TEST_F(MidiValues, ControllersAndSwitches)
{
    PControllerValue controller(7);
    EXPECT_EQ(textOf(controller), "Main Volume");
    controller.setString("Sustain");
    EXPECT_EQ(controller.getValue(), 64);
    std::vector<int32_t> switches;
    // Runs one step past both ends of the controller range, so -1 and 128 are shown to be no
    // switches either.
    for (int32_t n = -1; n <= 128; ++n)
        if (isSwitchController(n))
            switches.push_back(n);
    EXPECT_EQ(switches, (std::vector<int32_t>{64, 65, 123, 124, 125, 126, 127}));
}

TEST_F(MidiValues, KeysByName)
{
    PMidiKeyValue key(0);
    EXPECT_EQ(textOf(key), "C");
    key.setString(" f# ");
    EXPECT_EQ(key.getValue(), 6);
    EXPECT_EQ(textOf(key), "F#");
    key.setString("Q");
    EXPECT_EQ(key.getValue(), 6); // no match changes nothing
    // The digit does not spoil the match: B is key 11, and the octave plays no part in a key.
    key.setString("B7");
    EXPECT_EQ(key.getValue(), 11);
    // Eleven characters (spaces dropped) may still match; twelve match nothing.
    key.setString("abcdefghijk");
    EXPECT_EQ(key.getValue(), 11);
    key.setString("D          ");
    EXPECT_EQ(key.getValue(), 2);
    key.setString("abcdefghijkl");
    EXPECT_EQ(key.getValue(), 2);
    setNoteNameStyle(kNoteStyleClassicGerman);
    key.setString("h");
    EXPECT_EQ(key.getValue(), 11);
    EXPECT_EQ(textOf(key), "H");
}

TEST_F(MidiValues, EveryScaleSnapsOntoItsNotes)
{
    // The notes of each scale on C, as pitch classes.
    const std::vector<std::vector<int>> notes = {
        {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 11}, {0, 2, 3, 5, 7, 9, 11}, {0, 2, 3, 5, 6, 7, 9, 10},
        {0, 2, 4, 7, 9},        {0, 1, 4, 6, 7, 9, 10}, {0, 2, 3, 6, 7, 9, 11}, {0, 2, 3, 4, 7, 9},
        {0, 3, 4, 7, 8, 11},    {0, 2, 4, 5, 6, 8, 10}, {0, 2, 3, 7, 8},        {0, 2, 3, 6, 7, 8, 11},
        {0, 1, 4, 5, 6, 8, 10}, {0, 1, 3, 6, 7, 8, 10}, {0, 4, 6, 7, 11},       {0, 3, 4, 6, 7, 9, 10},
        {0, 1, 5, 7, 8},        {0, 2, 5, 7, 8},        {0, 1, 4, 5, 6, 8, 11}, {0, 2, 3, 5, 6, 8, 9, 11},
        {0, 2, 4, 6, 8, 10},    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    };
    // The loops index the table by scale number, so its size has to agree before they run.
    ASSERT_EQ(int32_t(notes.size()), PMidiScaleValue::kScaleCount);
    for (int32_t scale = 0; scale < PMidiScaleValue::kScaleCount; ++scale)
        for (int32_t key = 0; key < 12; ++key)
            for (int32_t note = 0; note < 128; ++note) {
                const int32_t snapped = PMidiScaleValue::snapToScale(scale, note, key);
                // In C++ the result of % keeps the sign, so 12 is added to bring it into 0..11. A
                // snapped note of -2 in key 1 gives -3, which becomes pitch 9.
                const int pitch = ((snapped - key) % 12 + 12) % 12;
                const auto& in = notes[size_t(scale)];
                EXPECT_NE(std::find(in.begin(), in.end(), pitch), in.end())
                    << "scale " << scale << " key " << key << " note " << note;
                EXPECT_LE(std::abs(snapped - note), 2);
                const int32_t clamped = PMidiScaleValue::snapToScaleClamped(scale, note, key);
                EXPECT_EQ(clamped, std::clamp(snapped, 0, 127));
            }
    // A scale note can be equally near on both sides, and the pitch decides the direction: 61 lies
    // between 60 and 62 and goes up, while 70 lies between 69 and 71 and goes down.
    EXPECT_EQ(PMidiScaleValue::snapToScale(0, 61, 0), 62);
    EXPECT_EQ(PMidiScaleValue::snapToScale(0, 70, 0), 69);
    EXPECT_EQ(PMidiScaleValue::snapToScale(0, 63, 2), 64);
    // Not clamped; the clamped twin keeps notes.
    EXPECT_EQ(PMidiScaleValue::snapToScale(10, 127, 1), 128); // Balinese, d = 6: +1
    EXPECT_EQ(PMidiScaleValue::snapToScaleClamped(10, 127, 1), 127);
    // Note 1, one step up, is in the scale and nearer, so snapping does not simply pick the
    // nearest note.
    EXPECT_EQ(PMidiScaleValue::snapToScale(4, 0, 1), -2);     // Pentatonic, d = 11: -2
    EXPECT_EQ(PMidiScaleValue::snapToScaleClamped(4, 0, 1), 0);
    // Outside the tables nothing moves.
    EXPECT_EQ(PMidiScaleValue::snapToScale(22, 61, 0), 61);
    EXPECT_EQ(PMidiScaleValue::snapToScale(-1, 61, 0), 61);
    EXPECT_EQ(PMidiScaleValue::snapToScale(0, -13, 0), -13);
}

TEST_F(MidiValues, ScaleNames)
{
    PMidiScaleValue scale(0);
    EXPECT_EQ(textOf(scale), "Major");
    // The whole name has to be compared before a digit is looked for, or this text would give
    // scale 2.
    scale.setString("Japanese 2");
    EXPECT_EQ(scale.getValue(), 17);
    EXPECT_EQ(textOf(scale), "Japanese 2");
    scale.setString("Japanese 1");
    EXPECT_EQ(scale.getValue(), 16);
    scale.setString("No Scale");
    EXPECT_EQ(scale.getValue(), 21);
    scale.setString("scale 5");
    EXPECT_EQ(scale.getValue(), 5);
    scale.setString("99");
    EXPECT_EQ(scale.getValue(), 21);
    scale.setString("major"); // exact comparison: no digit gives 0
    EXPECT_EQ(scale.getValue(), 0);
    EXPECT_STREQ(PMidiScaleValue::getScaleName(22), "No Scale");
    EXPECT_STREQ(PMidiScaleValue::getScaleName(-1), "No Scale");
}

TEST_F(MidiValues, ChannelsAndVoices)
{
    PMidiChannelValue channel;
    EXPECT_EQ(channel.getValue(), -1);
    EXPECT_EQ(channel.getType(), UValue::kTypeReversedNumber);
    EXPECT_EQ(textOf(channel), "ANY");
    // Typed channels run from 1 to 16. Unlike a program, a number outside is not clamped to the
    // near end but gives -1, shown as ANY. Empty text keeps the channel.
    const struct {
        const char* text;
        int32_t channel;
    } channels[] = {{"0", -1}, {"1", 0}, {"16", 15}, {"17", -1}, {"x", -1}, {"-3", -1}, {"99999999999", -1}};
    for (const auto& c : channels) {
        channel.setValue(4);
        channel.setString(c.text);
        EXPECT_EQ(channel.getValue(), c.channel) << c.text;
    }
    channel.setValue(4);
    channel.setString("");
    EXPECT_EQ(channel.getValue(), 4);
    EXPECT_EQ(textOf(channel), "5");

    PVoiceValue voice(0);
    EXPECT_EQ(textOf(voice), "1");
    // Voices 1 to 8 are kept as 0 to 7. Here an entry outside leaves the earlier voice, 3, as it
    // was.
    const struct {
        const char* text;
        int32_t voice;
    } voices[] = {{"0", 3}, {"1", 0}, {"8", 7}, {"9", 3}, {"x", 3}};
    for (const auto& c : voices) {
        voice.setValue(3);
        voice.setString(c.text);
        EXPECT_EQ(voice.getValue(), c.voice) << c.text;
    }
}

TEST_F(MidiValues, TicksTexts)
{
    PTicksValue ticks;
    EXPECT_TRUE(ticks.wheelSteps());
    EXPECT_EQ(ticks.getMax(), 4800000);
    // A quarter note is 480 ticks. T takes two thirds and a dot adds half: a 32nd is 60, so 32T is
    // 40 and 32. is 90. Lengths without a name, 1920 among them, are shown as plain numbers.
    const struct {
        int32_t ticks;
        const char* text;
    } cases[] = {{0, "Source"}, {40, "32T"}, {90, "32."}, {480, "4th"}, {960, "2th"}, {1440, "2."},
                 {1920, "1920"}, {1, "1"}, {4800000, "4800000"}};
    for (const auto& c : cases) {
        ticks.setValue(c.ticks);
        EXPECT_EQ(textOf(ticks), c.text);
        ticks.setValue(7);
        ticks.setString(c.text);
        EXPECT_EQ(ticks.getValue(), c.ticks) << c.text;
    }
    // A note-value text is a plain set: the owner hears nothing.
    Owner owner;
    ticks.setOwner(&owner, 1);
    ticks.setString("8th");
    EXPECT_EQ(ticks.getValue(), 240);
    EXPECT_EQ(owner.calls, 0);
    // Unlike the note value above, a typed calculation goes through the owner: 240 * 2 is 480.
    ticks.setString("2*");
    EXPECT_EQ(ticks.getValue(), 480);
    EXPECT_EQ(owner.calls, 1);
    ticks.setString("4800001");
    EXPECT_EQ(ticks.getValue(), 4800000);
    ticks.setOwner(nullptr, 0);
}

TEST_F(MidiValues, TicksStepThroughTheTable)
{
    PTicksValue ticks;
    std::vector<int32_t> up;
    ticks.setValue(0);
    for (int i = 0; i < 14; ++i) {
        ticks.increment();
        up.push_back(ticks.getValue());
    }
    EXPECT_EQ(up, (std::vector<int32_t>{40, 60, 90, 120, 180, 240, 360, 480, 720, 960, 1440, 1920, 2880, 2880}));

    std::vector<int32_t> down;
    for (int i = 0; i < 15; ++i) {
        ticks.decrement();
        down.push_back(ticks.getValue());
    }
    // The way down differs from the way up. It passes triplet lengths such as 1280 and 640, where
    // going up has dotted ones such as 1440 and 720. Below 40 comes 1, which is where it stays.
    EXPECT_EQ(down, (std::vector<int32_t>{1920, 1280, 960, 640, 480, 320, 240, 160, 120, 80, 60, 40, 1, 1, 1}));

    // A number between two entries goes to the next one in the given direction: 41 goes up to 60
    // and down to 40. Above the table a step up changes nothing, so 4000 is not pulled back to
    // 2880.
    const struct {
        int32_t value;
        bool up;
        int32_t next;
    } cases[] = {
        {39, true, 40},     {40, true, 60},     {41, true, 60},     {480, true, 720},   {2879, true, 2880},
        {2880, true, 2880}, {4000, true, 4000}, {2881, false, 2880}, {2880, false, 1920}, {41, false, 40},
        {40, false, 1},     {39, false, 1},     {0, false, -1},     {4800000, false, 2880},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PTicksValue::nextStep(c.value, c.up), c.next) << c.value << (c.up ? " up" : " down");
    ticks.setValue(0);
    // nextStep gives -1 for 0, so it is the limit of the value itself that holds the number at 0.
    ticks.decrement();
    EXPECT_EQ(ticks.getValue(), 0);
}

TEST_F(MidiValues, PanAndPanVolume)
{
    PMidiPanValue pan;
    // The lowest number, -64, is no position but Off, and 0 has its own text for the centre.
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {{-64, "Off"}, {-63, "-63"}, {-1, "-1"}, {0, "< C >"}, {1, "1"}, {64, "64"}};
    for (const auto& c : cases) {
        pan.setValue(c.value);
        EXPECT_EQ(textOf(pan), c.text);
    }

    PMidiPanVolumeValue both;
    EXPECT_EQ(textOf(both), "");
    both.setString("12"); // no inner value: nothing to change, nothing fails
    PVelocityValue volume(100);
    // The text comes from the volume when there is one and otherwise from the pan, which still
    // holds 64 from the last row above.
    both.setValues(&pan, nullptr);
    EXPECT_EQ(textOf(both), "64");
    both.setValues(&pan, &volume);
    EXPECT_EQ(textOf(both), "100");
    // Typed text goes to the volume, the value that is being shown, and the pan keeps its number.
    both.setString("90");
    EXPECT_EQ(volume.getValue(), 90);
    EXPECT_EQ(pan.getValue(), 64);
    EXPECT_EQ(both.getMax(), 127);
}

}} // namespace
} // namespace lumetra
