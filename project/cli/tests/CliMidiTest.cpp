// lumetra-cli midi: one MIDI function over a track's parts, its settings from --set, saved;
// Dissolve Part onto new tracks and Merge Midi over a range.

#include "project/cli/tests/CliFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <utility>
#include <vector>

namespace lumetra::test {
namespace {

// Runs lumetra-cli's midi, logical and drummap commands on a small MIDI project and checks their
// exit codes, their messages and the notes the project holds afterwards. project() turns a list of
// notes into a MIDI file and imports it into a new project; played() goes the other way, from an
// export back to a list of notes, and contents() reads the tracks and parts from info. The setup
// steps share one session, while a later cli() run opens the project from its file, so what a
// check sees has been saved. Within a test the runs build on each other, so their order matters.
// csvmidi and midicsv must be in /usr/bin.
class CliMidiTest : public CliFixture {
protected:
    // Start and end are ticks from the song's beginning, at 480 a quarter. Comparison covers all
    // four fields, so a test that leaves the velocity out of an expected note still demands 90.
    // PrintTo lets a failed comparison show the notes as numbers; it must stay a friend or move to
    // the namespace for googletest to find it.
    struct Note {
        int start;
        int pitch;
        int end;
        int velocity = 90;
        bool operator==(const Note&) const = default;
        friend void PrintTo(const Note& n, std::ostream* os)
        {
            *os << "{" << n.start << ", " << n.pitch << ", " << n.end << ", " << n.velocity << "}";
        }
    };
    // One MIDI track of two notes, pitches 60 and 64, the first up to the second's start,
    // the second up to 960 (by default a quarter each from 0 and 480).
    std::string project(int firstStart = 0, int secondStart = 480)
    {
        // The first note's end and the second's start are one number: project(130, 500) gives 130
        // to 500 and 500 to 960. Moving secondStart therefore changes both lengths, and it must
        // stay below 960 and above firstStart.
        return project({{firstStart, 60, secondStart}, {secondStart, 64, 960}});
    }
    // One MIDI track "Riff" of the notes (in order of their starts), at 120 beats a minute.
    std::string project(const std::vector<Note>& notes)
    {
        // Each note becomes two events with their times, since a MIDI track is one sequence in
        // time while a note here carries both of its ends. The time stays outside the text so that
        // the events can be sorted by number.
        std::vector<std::pair<int, std::string>> events;
        // The track's end goes at the latest note end, which need not be the last note's: a long
        // early note may outlast those after it.
        int last = 0;
        for (const Note& n : notes) {
            const std::string key = ", " + std::to_string(n.pitch) + ", ";
            events.emplace_back(n.start, "Note_on_c, 0" + key + std::to_string(n.velocity));
            events.emplace_back(n.end, "Note_off_c, 0" + key + "0");
            last = std::max(last, n.end);
        }
        // The sort must be stable and compare times alone. With {0, 60, 480} and {480, 64, 960}
        // both an off and an on fall at 480, and the off was put in first, so it stays first. For
        // two touching notes of one pitch the other order would end the new note at its own start.
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Both intermediate files have fixed names in the fixture's folder, so a second call in
        // the same test writes over the first one's.
        const std::string csv = folder / "riff.csv";
        std::ofstream out(csv);
        // The header gives format 1, two tracks and 480 ticks a quarter. The tempo of 500000
        // microseconds a quarter makes 120 beats a minute, so 480 ticks last half a second; the
        // tests that expect times in seconds depend on this.
        out << "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n"
               "2, 0, Start_track\n2, 0, Title_t, \"Riff\"\n";
        for (const auto& [time, event] : events)
            out << "2, " << time << ", " << event << "\n";
        out << "2, " << last << ", End_track\n0, 0, End_of_file\n";
        // The stream has to be closed before csvmidi starts, or the end of the text could still
        // lie in its buffer and the other program would read a cut file.
        out.close();
        const std::string midi = folder / "riff.mid";
        EXPECT_EQ(runProgram("/usr/bin/csvmidi", {csv, midi}).code, 0);
        const std::string file = folder / "Riff/Riff.lpr";
        // The project lands in the folder "Riff", which a test must delete before it calls
        // project() a second time, so that "new" starts from nothing. Both steps must succeed, as
        // stepsInOneSession asserts.
        stepsInOneSession({{"new", folder / "Riff"}, {"import-midi", file, midi}});
        return file;
    }
    // The project's notes as exported, in order of their starts.
    std::vector<Note> played(const std::string& file)
    {
        // The export goes through a file of a fixed name that each call overwrites. The project
        // file itself is only read for this, so played() may stand between two commands of a test.
        const std::string out = folder / "out.mid";
        EXPECT_EQ(cli({"export-midi", file, out}).code, 0);
        std::vector<Note> found;
        // midicsv prints one event a line, track after track and by time within a track. Notes
        // from several tracks therefore come grouped by track, and an expected list has to follow
        // that order.
        std::istringstream in(runProgram("/usr/bin/midicsv", {out}).out);
        for (std::string line; std::getline(in, line);) {
            int track = 0, time = 0, channel = 0, pitch = 0, velocity = 0;
            char kind[16] = {};
            // All six fields must match for a line to count as a note. Other events stop at the
            // literal "Note_" after two fields and are passed over. The set [a-z] ends at the
            // underscore, leaving "on" or "off", and its limit of 15 leaves room in kind for the
            // closing zero.
            if (std::sscanf(line.c_str(), "%d, %d, Note_%15[a-z]_c, %d, %d, %d", &track, &time, kind, &channel, &pitch,
                            &velocity) != 6)
                continue;
            // A note-on of velocity 0 is a note-off by the MIDI standard, so it falls through to
            // the search below instead of opening a note.
            if (std::string(kind) == "on" && velocity > 0) {
                // The end of -1 marks a note that still sounds. One that never gets its note-off
                // keeps it, and so differs from any expected note and has a negative length.
                found.push_back({time, pitch, -1, velocity});
                continue;
            }
            // An off closes the earliest open note of its pitch; the track and channel are not
            // compared. With two notes of pitch 60 open, the first off ends the one listed first,
            // and the break keeps it from ending both.
            for (Note& n : found)
                if (n.pitch == pitch && n.end < 0) {
                    n.end = time;
                    break;
                }
        }
        return found;
    }
    // The note-on pitches, starts and lengths in ticks of the project's MIDI as exported, in
    // order of their starts.
    std::vector<int> pitches(const std::string& file) { return each(file, [](const Note& n) { return n.pitch; }); }
    // Like pitches() and lengths(), this exports the project anew, so two of them in a row cost
    // two exports. A test that needs several fields at once does better with played().
    std::vector<int> starts(const std::string& file) { return each(file, [](const Note& n) { return n.start; }); }
    std::vector<int> lengths(const std::string& file)
    {
        return each(file, [](const Note& n) { return n.end - n.start; });
    }
    // The function is a plain pointer, which a lambda converts to only while it captures nothing.
    std::vector<int> each(const std::string& file, int (*of)(const Note&))
    {
        std::vector<int> found;
        for (const Note& n : played(file))
            found.push_back(of(n));
        return found;
    }
    // "KEY=VALUE", built by appending: the optimiser warns of a temporary's bound in a chain of +.
    static std::string settingOf(const char* key, int value)
    {
        std::string setting = key;
        setting += '=';
        setting += std::to_string(value);
        return setting;
    }
    // What `info` lists of the project's tracks and parts (lines from "Track 1").
    std::string contents(const std::string& file)
    {
        const CliRun shown = cli({"info", file});
        EXPECT_EQ(shown.code, 0) << shown.err;
        // Whatever info prints ahead of the first track is cut off, so the expected texts need not
        // hold it. If no track is listed, the whole output comes back and a failed comparison
        // shows what info said instead.
        const size_t at = shown.out.find("Track 1");
        return at == std::string::npos ? shown.out : shown.out.substr(at);
    }
};

TEST_F(CliMidiTest, TransposeTakesItsAmountFromSetAndSaves)
{
    // The notes are 60 and 64, so an Amount of 12 must give 72 and 76. The export that reads them
    // is a run of its own, which is what shows that the command saved its change.
    const std::string file = project();
    const CliRun run = cli({"midi", file, "Transpose", "--set", "Amount=12"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Transpose: 1 part, changed"), std::string::npos) << run.out;
    EXPECT_EQ(pitches(file), (std::vector<int>{72, 76}));
}

// Velocity's own "Type" (a name the quantize settings use too) chooses how the values act:
// add, scale in percent, or limit between Value 1 and Value 2. The notes play at 90.
TEST_F(CliMidiTest, VelocityTakesItsTypeAndValuesFromSet)
{
    // From 90: adding 10 gives 100, 50 percent gives 45, and 150 percent would be 135 but stops at
    // MIDI's 127. For a limit, Value 1 is the upper bound and Value 2 the lower: 80 and 10 bring
    // 90 down to 80, 120 and 100 lift it to 100.
    struct Case {
        std::vector<std::string> settings;
        int velocity;
    } cases[] = {
        {{"Type=0", "Value 1=10"}, 100},
        {{"Type=1", "Value 1=50"}, 45},
        {{"Type=1", "Value 1=150"}, 127},
        {{"Type=2", "Value 1=80", "Value 2=10"}, 80},
        {{"Type=2", "Value 1=120", "Value 2=100"}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings[0] + ", " + c.settings[1]);
        // Each case needs notes at velocity 90 again, so the project changed by the case before is
        // deleted and built anew.
        std::filesystem::remove_all(folder / "Riff");
        const std::string file = project();
        std::vector<std::string> args = {"midi", file, "Velocity"};
        for (const std::string& setting : c.settings) {
            args.push_back("--set");
            args.push_back(setting);
        }
        const CliRun run = cli(args);
        ASSERT_EQ(run.code, 0) << run.err;
        // Both notes are checked, so a function that treats only the first of a part's notes fails
        // here.
        EXPECT_EQ(each(file, [](const Note& n) { return n.velocity; }), (std::vector<int>{c.velocity, c.velocity}));
    }
}

// Every setting each function documents, set on the command line, acts as the function's
// definition gives: notes as (start, pitch, end, velocity) in ticks of 480 a quarter.
TEST_F(CliMidiTest, EverySettingOfEveryFunctionActs)
{
    using Notes = std::vector<Note>;
    // Two quarters that touch, at the default velocity of 90. Expected notes that name no velocity
    // thus also check that the function left it alone.
    const Notes riff = {{0, 60, 480}, {480, 64, 960}};
    // Short and loud, long and soft, short and soft, long and loud.
    const Notes mixed = {{0, 60, 60, 90}, {480, 62, 960, 10}, {960, 64, 1020, 10}, {1440, 65, 1920, 90}};
    // The three notes start together, so their order in the list decides which count as newest:
    // with Voices=1 only 67 remains, with Voices=2 both 64 and 67.
    const Notes chord = {{0, 60, 960}, {0, 64, 960}, {0, 67, 960}};
    // Quantize settings given to one run are still in force in the next, so a case names all six
    // of them and its result rests on no default. A new quantize setting that can move a note
    // belongs in this list too.
    const std::vector<std::string> quantize = {"Grid=3", "Type=0", "Swing=0", "Magnetic Area=0", "Tuplet=1",
                                               "Non Quantize=0"};
    const auto grid = [&](std::vector<std::string> settings) {
        // The base values go in front and the case's own after them, because the later --set of a
        // key is the one that holds: grid({"Type=1"}) passes Type=0, then Type=1, and quantizes to
        // triplets.
        settings.insert(settings.begin(), quantize.begin(), quantize.end());
        return settings;
    };
    // The limits are exclusive, as the rows show: a note of 60 ticks stays at Minimum Ticks=60 and
    // goes at 61. Combination 0 deletes what is under both limits, here just the short soft note;
    // 1 deletes what is under either and leaves the long loud one.
    const std::vector<std::string> deleteBy = {"Minimum Ticks=120", "Minimum Velocity=20", "Combination=0"};
    const auto deleting = [&](std::vector<std::string> settings) {
        settings.insert(settings.begin(), deleteBy.begin(), deleteBy.end());
        return settings;
    };
    // Two quantize rows in numbers. On the dotted grid of 360, 130 is nearer 0 and 500 nearer 360
    // (140 ticks against 220); the second note keeps its 460 ticks and ends at 820. A magnetic
    // area of 45 percent of 240 reaches 108 ticks, short of the 110 that 130 needs, while 46
    // percent reaches 110.4. The other note, 20 ticks from 480, moves in both.
    struct Case {
        const char* function;
        std::vector<std::string> settings;
        Notes before;
        Notes after;
    } cases[] = {
        {"Transpose", {"Amount=12"}, riff, {{0, 72, 480}, {480, 76, 960}}},
        {"Transpose", {"Amount=-60"}, riff, {{0, 0, 480}, {480, 4, 960}}},
        // Kept in the range by octaves: 76 goes down to 64, 55 up to 67.
        {"Transpose", {"Amount=12", "Use Range=1", "Top Note=74", "Bottom Note=0"}, riff, {{0, 72, 480}, {480, 64, 960}}},
        {"Transpose", {"Amount=-5", "Use Range=1", "Top Note=127", "Bottom Note=57"}, riff, {{0, 67, 480}, {480, 59, 960}}},
        {"Transpose", {"Amount=12", "Use Range=0", "Top Note=74", "Bottom Note=0"}, riff, {{0, 72, 480}, {480, 76, 960}}},
        // Velocity 90: add, a ratio in percent (up to its bound of 300), a limit.
        {"Velocity", {"Type=0", "Value 1=-89"}, riff, {{0, 60, 480, 1}, {480, 64, 960, 1}}},
        {"Velocity", {"Type=1", "Value 1=300"}, riff, {{0, 60, 480, 127}, {480, 64, 960, 127}}},
        {"Velocity", {"Type=2", "Value 1=127", "Value 2=95"}, riff, {{0, 60, 480, 95}, {480, 64, 960, 95}}},
        // Under 120 ticks, under velocity 20: one criterion, both, or either.
        {"Delete Notes", deleting({"Use Ticks=1", "Use Velocity=0"}), mixed, {mixed[1], mixed[3]}},
        {"Delete Notes", deleting({"Use Ticks=1", "Use Velocity=0", "Minimum Ticks=60"}), mixed, mixed},
        {"Delete Notes", deleting({"Use Ticks=1", "Use Velocity=0", "Minimum Ticks=61"}), mixed, {mixed[1], mixed[3]}},
        {"Delete Notes", deleting({"Use Ticks=0", "Use Velocity=1"}), mixed, {mixed[0], mixed[3]}},
        {"Delete Notes", deleting({"Use Ticks=0", "Use Velocity=1", "Minimum Velocity=10"}), mixed, mixed},
        {"Delete Notes", deleting({"Use Ticks=0", "Use Velocity=1", "Minimum Velocity=11"}), mixed, {mixed[0], mixed[3]}},
        {"Delete Notes", deleting({"Use Ticks=1", "Use Velocity=1", "Combination=0"}), mixed, {mixed[0], mixed[1], mixed[3]}},
        {"Delete Notes", deleting({"Use Ticks=1", "Use Velocity=1", "Combination=1"}), mixed, {mixed[3]}},
        {"Delete Notes", deleting({"Use Ticks=0", "Use Velocity=0"}), mixed, mixed},
        {"Fixed Velocity", {"Velocity=127"}, riff, {{0, 60, 480, 127}, {480, 64, 960, 127}}},
        {"Fixed Velocity", {"Velocity=1"}, riff, {{0, 60, 480, 1}, {480, 64, 960, 1}}},
        // The oldest voices give way; those starting with the newest go.
        {"Restrict Polyphony", {"Voices=1"}, chord, {chord[2]}},
        {"Restrict Polyphony", {"Voices=2"}, chord, {chord[1], chord[2]}},
        {"Restrict Polyphony", {"Voices=3"}, chord, chord},
        // Eighths (240): straight, triplet (160), dotted (360). A note keeps its length.
        {"Auto Quantize", grid({}), {{130, 60, 500}, {500, 64, 960}}, {{240, 60, 610}, {480, 64, 940}}},
        {"Auto Quantize", grid({"Type=1"}), {{130, 60, 500}, {500, 64, 960}}, {{160, 60, 530}, {480, 64, 940}}},
        {"Auto Quantize", grid({"Type=2"}), {{130, 60, 500}, {500, 64, 960}}, {{0, 60, 370}, {360, 64, 820}}},
        // A swing moves every second eighth by its share of the triplet's lag (80 ticks).
        {"Auto Quantize", grid({"Swing=50"}), {{250, 60, 500}, {500, 64, 960}}, {{280, 60, 530}, {480, 64, 940}}},
        {"Auto Quantize", grid({"Swing=100"}), {{250, 60, 500}, {500, 64, 960}}, {{320, 60, 570}, {480, 64, 940}}},
        // The magnetic area, in percent of the grid: 130 lies 110 ticks from 240.
        {"Auto Quantize", grid({"Magnetic Area=45"}), {{130, 60, 500}, {500, 64, 960}}, {{130, 60, 500}, {480, 64, 940}}},
        {"Auto Quantize", grid({"Magnetic Area=46"}), {{130, 60, 500}, {500, 64, 960}}, {{240, 60, 610}, {480, 64, 940}}},
        // Quarter triplets (320), quintuplet sixteenths (96).
        {"Auto Quantize", grid({"Grid=2", "Tuplet=3"}), {{130, 60, 500}, {500, 64, 960}}, {{0, 60, 370}, {640, 64, 1100}}},
        {"Auto Quantize", grid({"Grid=4", "Tuplet=5"}), {{130, 60, 500}, {500, 64, 960}}, {{96, 60, 466}, {480, 64, 940}}},
    };
    for (const Case& c : cases) {
        // The settings go into the trace, since many rows share a function and its name alone
        // would not tell which one failed.
        std::string settings;
        for (const std::string& setting : c.settings)
            settings += setting + " ";
        SCOPED_TRACE(std::string(c.function) + ": " + settings);
        // A leftover project would hold the notes of the case before, so the folder goes before
        // project() builds this case's own.
        std::filesystem::remove_all(folder / "Riff");
        const std::string file = project(c.before);
        std::vector<std::string> args = {"midi", file, c.function};
        for (const std::string& setting : c.settings) {
            args.push_back("--set");
            args.push_back(setting);
        }
        const CliRun run = cli(args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find(c.after == c.before ? "unchanged" : "changed"), std::string::npos) << run.out;
        // Whole notes are compared, so a row also fails when a function shifts an end or a
        // velocity it should have left alone.
        EXPECT_EQ(played(file), c.after);
    }
}

// A function's own settings are bounded as its dialog bounds them: taken at each bound,
// refused one beyond.
TEST_F(CliMidiTest, FunctionSettingsAreTakenAtTheirBoundsAndRefusedBeyond)
{
    // One project serves all the runs below. The refused ones must leave it untouched, so they
    // come first, before the accepted ones change its notes.
    const std::string file = project();
    const struct {
        const char* function;
        const char* key;
        int min;
        int max;
    } bounds[] = {
        {"Transpose", "Amount", -127, 127},      {"Transpose", "Top Note", 0, 127},
        {"Transpose", "Bottom Note", 0, 127},    {"Transpose", "Use Range", 0, 1},
        {"Velocity", "Type", 0, 2},              {"Velocity", "Value 1", -127, 300},
        {"Velocity", "Value 2", 0, 127},         {"Delete Notes", "Minimum Ticks", 1, 10000},
        {"Delete Notes", "Minimum Velocity", 0, 127}, {"Delete Notes", "Use Ticks", 0, 1},
        {"Delete Notes", "Use Velocity", 0, 1},  {"Delete Notes", "Combination", 0, 1},
        {"Fixed Velocity", "Velocity", 0, 127},  {"Restrict Polyphony", "Voices", 1, 100},
    };
    // The file's bytes are kept, not just its notes, so that a refused run that saved some other
    // change would show as well.
    const std::string bytes = testing::readFile(file);
    for (const auto& b : bounds) {
        const std::string range = std::string(b.key) + " takes " + std::to_string(b.min) + " to " + std::to_string(b.max);
        // For Voices, with 1 to 100, this tries 0 and 101. The error has to name the key with its
        // range, so a refusal for some other reason does not pass.
        for (int outside : {b.min - 1, b.max + 1}) {
            const std::string setting = settingOf(b.key, outside);
            const CliRun refused = cli({"midi", file, b.function, "--set", setting});
            EXPECT_EQ(refused.code, 1) << setting;
            EXPECT_NE(refused.err.find(range), std::string::npos) << refused.err;
        }
    }
    EXPECT_TRUE(testing::readFile(file) == bytes) << "a refused run changed the project";
    // Each bound and the value beside it are taken.
    for (const auto& b : bounds)
        for (int inside : {b.min, b.min + 1, b.max - 1, b.max}) {
            // For a switch of 0 to 1 the four values are 0, 1, 0 and 1 again, which does no harm.
            // The runs pile up on the same project and may delete or shift its notes, so only the
            // exit code is checked here.
            const std::string setting = settingOf(b.key, inside);
            const CliRun taken = cli({"midi", file, b.function, "--set", setting});
            EXPECT_EQ(taken.code, 0) << b.function << " " << setting << "\n" << taken.err;
        }
}

TEST_F(CliMidiTest, UnknownFunctionsSettingsAndTracksAreRefused)
{
    const std::string file = project();
    // The cases go from the function's name to the setting's, its value and the track. 0.5 is
    // refused as not whole, with no rounding. 5000000000 does not fit in 32 bits and must still
    // meet the range message, so it may not wrap into some smaller number on the way. Track 3 does
    // not exist because the project has one MIDI track.
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"midi", file, "Shuffle"}, "no MIDI function \"Shuffle\""},
        {{"midi", file, "Transpose", "--set", "Octaves=1"}, "has no setting \"Octaves\""},
        {{"midi", file, "Transpose", "--set", "Amount=0.5"}, "Amount takes a whole number, not 0.5"},
        {{"midi", file, "Transpose", "--set", "Amount=5000000000"}, "Amount takes -127 to 127"},
        {{"midi", file, "Restrict Polyphony", "--set", "Voices=0"}, "Voices takes 1 to 100"},
        {{"midi", file, "Restrict Polyphony", "--set", "Voices=101"}, "Voices takes 1 to 100"},
        {{"midi", file, "Legato", "--track", "3"}, "there is no track 3"},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments);
        EXPECT_NE(run.code, 0) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Nothing was changed by the refused runs; bounds inside the range are taken.
    EXPECT_EQ(pitches(file), (std::vector<int>{60, 64}));
    for (const char* voices : {"Voices=1", "Voices=100"})
        EXPECT_EQ(cli({"midi", file, "Restrict Polyphony", "--set", voices}).code, 0) << voices;
}

TEST_F(CliMidiTest, FixedAndQuantizeLengthsTakeTheLengthSnap)
{
    const std::string file = project();
    // 4: a sixteenth of 240 ticks; 3: a quarter.
    const CliRun fixed = cli({"midi", file, "Fixed Lengths", "--set", "Length Snap=4"});
    ASSERT_EQ(fixed.code, 0) << fixed.err;
    EXPECT_NE(fixed.out.find("Fixed Lengths: 1 part, changed"), std::string::npos) << fixed.out;
    // The notes began as 480 ticks each, so 240 shows that both were cut to the given length.
    EXPECT_EQ(lengths(file), (std::vector<int>{240, 240}));
    ASSERT_EQ(cli({"midi", file, "Quantize Lengths", "--set", "Length Snap=3"}).code, 0);
    // 240 ticks lies midway between 0 and 480 and comes out as 480, so the notes grow back to a
    // quarter each.
    EXPECT_EQ(lengths(file), (std::vector<int>{480, 480}));
    // Already whole quarters: nothing to do.
    const CliRun again = cli({"midi", file, "Quantize Lengths", "--set", "Length Snap=3"});
    EXPECT_NE(again.out.find("unchanged"), std::string::npos) << again.out;
    for (const char* bad : {"Length Snap=-1", "Length Snap=25"}) {
        const CliRun refused = cli({"midi", file, "Fixed Lengths", "--set", bad});
        EXPECT_NE(refused.code, 0) << bad;
        EXPECT_NE(refused.err.find("Length Snap takes 0 (linked to the quantize) to 24"), std::string::npos) << refused.err;
    }
    // Only acceptance is tested at the bounds. The lengths these runs leave behind are not looked
    // at, and nothing after them may count on the lengths.
    for (const char* bound : {"Length Snap=0", "Length Snap=1", "Length Snap=23", "Length Snap=24"})
        EXPECT_EQ(cli({"midi", file, "Fixed Lengths", "--set", bound}).code, 0) << bound;
    // Without a drum map O-Note Conversion has nothing to convert.
    const CliRun onotes = cli({"midi", file, "O-Note Conversion"});
    ASSERT_EQ(onotes.code, 0) << onotes.err;
    EXPECT_NE(onotes.out.find("O-Note Conversion: 1 part, unchanged"), std::string::npos) << onotes.out;
}

TEST_F(CliMidiTest, DissolvePartSplitsThePitchesOntoNewTracks)
{
    const std::string file = project();
    // One channel: nothing to split by channel.
    const CliRun channels = cli({"midi", file, "Dissolve Part"});
    ASSERT_EQ(channels.code, 0) << channels.err;
    // The command succeeds with 0 parts: having nothing to split is no error, and the project
    // still has its one part for the runs below.
    EXPECT_NE(channels.out.find("Dissolve Part: 0 parts, unchanged"), std::string::npos) << channels.out;
    const CliRun refused = cli({"midi", file, "Dissolve Part", "--set", "Separate Pitches=2"});
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.err.find("Separate Pitches takes 0 or 1"), std::string::npos) << refused.err;

    // This local hides the fixture's pitches(), which is why the last check of the test has to
    // call it through this->.
    const CliRun pitches = cli({"midi", file, "Dissolve Part", "--set", "Separate Pitches=1"});
    ASSERT_EQ(pitches.code, 0) << pitches.err;
    EXPECT_NE(pitches.out.find("Dissolve Part: 1 part, changed"), std::string::npos) << pitches.out;
    // The source part stays on track 1 with its 2 events, and tracks 2 and 3 get one pitch each.
    // The new parts span the source's full 2.000 s, not just their own note, and take its name.
    EXPECT_EQ(contents(file), "Track 1: MIDI \"Riff\"\n"
                              "  Event 1: \"Riff\" at 0.000 s, length 2.000 s, 2 events\n"
                              "Track 2: MIDI \"Riff\"\n"
                              "  Event 1: \"Riff\" at 0.000 s, length 2.000 s, 1 events\n"
                              "Track 3: MIDI \"Riff\"\n"
                              "  Event 1: \"Riff\" at 0.000 s, length 2.000 s, 1 events\n");
    // The source part is muted: what plays is the two new tracks' notes.
    EXPECT_EQ(this->pitches(file), (std::vector<int>{60, 64}));
}

TEST_F(CliMidiTest, MergeMidiCopiesTheRangeOntoTheTrackAndErasesWhatLayBelow)
{
    const std::string file = project();
    // At 120 beats a minute half a second is the first quarter: the first note.
    const CliRun erased = cli({"midi", file, "Merge Midi", "--track", "1", "--from", "0", "--to", "0.5", "--set",
                               "Erase Destination=1"});
    ASSERT_EQ(erased.code, 0) << erased.err;
    EXPECT_NE(erased.out.find("Merge Midi: 1 part, changed"), std::string::npos) << erased.out;
    // The cut leaves Riff from 0.500 s for the remaining 1.500 s. It still lists 2 events although
    // the first note now lies before its start, so the count is of what the part holds, not of
    // what it plays.
    EXPECT_EQ(contents(file), "Track 1: MIDI \"Riff\"\n"
                              "  Event 1: \"Merged\" at 0.000 s, length 0.500 s, 1 events\n"
                              "  Event 2: \"Riff\" at 0.500 s, length 1.500 s, 2 events\n");
    // Without a track: onto a new one. The cut part gives only what it plays.
    ASSERT_EQ(cli({"midi", file, "Merge Midi", "--from", "0", "--to", "1"}).code, 0);
    // The new part has 2 events, one from "Merged" and one from the rest of Riff. Counting all
    // that both parts hold would give 3. Without Erase Destination, track 1 stays as it was.
    EXPECT_EQ(contents(file), "Track 1: MIDI \"Riff\"\n"
                              "  Event 1: \"Merged\" at 0.000 s, length 0.500 s, 1 events\n"
                              "  Event 2: \"Riff\" at 0.500 s, length 1.500 s, 2 events\n"
                              "Track 2: MIDI \"MIDI 02\"\n"
                              "  Event 1: \"Merged\" at 0.000 s, length 1.000 s, 2 events\n");
    // An empty range, from equal to to, is refused like a reversed one. The last case gives no
    // range at all, yet the message is about the setting: a value out of bounds is reported ahead
    // of the missing range.
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"midi", file, "Merge Midi", "--from", "0.5"}, "Merge Midi takes --from S and --to S, from before to"},
        {{"midi", file, "Merge Midi", "--from", "0.5", "--to", "0.5"}, "--from must be before --to"},
        {{"midi", file, "Merge Midi", "--from", "1", "--to", "0.5"}, "before --to"},
        {{"midi", file, "Merge Midi", "--set", "Erase Destination=2"}, "Erase Destination takes 0 or 1"},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments);
        EXPECT_NE(run.code, 0) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST_F(CliMidiTest, AutoQuantizeSetsTheGridThenQuantizesFromTheUnquantizedPlaces)
{
    // The notes run from 130 to 500 and from 500 to 960, both off the grids used below.
    const std::string file = project(130, 500);
    // An eighth grid: 130 goes to 240, 500 to 480.
    const CliRun eighths = cli({"midi", file, "Auto Quantize", "--set", "Grid=3"});
    ASSERT_EQ(eighths.code, 0) << eighths.err;
    EXPECT_NE(eighths.out.find("Auto Quantize: 1 part, changed"), std::string::npos) << eighths.out;
    // 130 lies 110 ticks from 240 and 130 from 0, so it goes up; 500 lies 20 from 480 and goes
    // down.
    EXPECT_EQ(starts(file), (std::vector<int>{240, 480}));
    // Sixteenths from where the notes were played, not from the eighths: 130 goes to 120.
    ASSERT_EQ(cli({"midi", file, "Auto Quantize", "--set", "Grid=4"}).code, 0);
    // The start tells the two ways apart: 240 is itself on the sixteenth grid, so quantizing the
    // already moved note would have left it there.
    EXPECT_EQ(starts(file), (std::vector<int>{120, 480}));
    ASSERT_EQ(cli({"midi", file, "Undo Quantize"}).code, 0);
    // The undo runs in a process of its own, so the unquantized places must have been kept in the
    // project file between the runs.
    EXPECT_EQ(starts(file), (std::vector<int>{130, 500}));
    // A note nearer the grid than the non-quantize range stays: 130 lies 10 ticks from 120.
    ASSERT_EQ(cli({"midi", file, "Auto Quantize", "--set", "Non Quantize=11"}).code, 0);
    // No Grid is given, and the sixteenths of the run before still hold. 130 is 10 ticks from 120,
    // less than 11, and stays; 500 is 20 from 480 and moves.
    EXPECT_EQ(starts(file), (std::vector<int>{130, 480}));
    ASSERT_EQ(cli({"midi", file, "Auto Quantize", "--set", "Non Quantize=10"}).code, 0);
    // At a range of 10 the same distance no longer counts as nearer, so the comparison is strict
    // and 130 goes to 120.
    EXPECT_EQ(starts(file), (std::vector<int>{120, 480}));
}

TEST_F(CliMidiTest, AutoQuantizeSettingsAreTakenAtTheirBoundsAndRefusedBeyond)
{
    const std::string file = project();
    struct Bound {
        const char* key;
        int min;
        int max;
    } bounds[] = {{"Grid", 0, 7},    {"Type", 0, 2},   {"Swing", 0, 100}, {"Magnetic Area", 0, 75},
                  {"Tuplet", 1, 64}, {"Non Quantize", 0, 240}};
    for (const Bound& b : bounds) {
        // The expected text is built from the table, so a row whose bounds differ from the
        // program's fails on the message as well as on the exit code.
        const std::string range = std::string(b.key) + " takes " + std::to_string(b.min) + " to " + std::to_string(b.max);
        for (int outside : {b.min - 1, b.max + 1}) {
            const CliRun refused = cli({"midi", file, "Auto Quantize", "--set", settingOf(b.key, outside)});
            EXPECT_NE(refused.code, 0) << b.key << outside;
            EXPECT_NE(refused.err.find(range), std::string::npos) << refused.err;
        }
        // A swing needs a straight grid without a tuplet, whatever the runs before left.
        for (int inside : {b.min, b.min + 1, b.max - 1, b.max}) {
            // The tested value comes last and so replaces the Type or Tuplet set before it when
            // the key is one of these. For Swing=100 the two put the grid straight and without a
            // tuplet first, or the run could be refused for a reason other than its bound.
            const CliRun taken = cli({"midi", file, "Auto Quantize", "--set", "Type=0", "--set", "Tuplet=1", "--set",
                                      settingOf(b.key, inside)});
            EXPECT_EQ(taken.code, 0) << b.key << inside << taken.err;
        }
    }
    // Triplet and dotted grids are each refused together with a swing, though both values lie
    // within their own bounds: the rule is about the combination.
    for (const char* type : {"Type=1", "Type=2"}) {
        const CliRun swung = cli({"midi", file, "Auto Quantize", "--set", type, "--set", "Swing=30"});
        EXPECT_NE(swung.code, 0) << type;
        EXPECT_NE(swung.err.find("Swing needs a straight grid without a tuplet"), std::string::npos) << swung.err;
    }
    // The smallest swing and the smallest tuplet above 1 are enough for the refusal, here on a
    // straight grid.
    const CliRun tuplet = cli({"midi", file, "Auto Quantize", "--set", "Type=0", "--set", "Tuplet=2", "--set", "Swing=1"});
    EXPECT_NE(tuplet.err.find("Swing needs a straight grid without a tuplet"), std::string::npos) << tuplet.err;
    // The quantize functions other than Auto take none of them.
    EXPECT_NE(cli({"midi", file, "Quantize", "--set", "Grid=3"}).err.find("has no setting \"Grid\""), std::string::npos);
}

// The default preset (Value 1 add 0) and an action that gives every event its own value change
// nothing: the run says so and neither makes an undo step nor writes the file again.
TEST_F(CliMidiTest, LogicalPresetRunsTheDefaultPresetWhichChangesNoNote)
{
    const std::string file = project();
    // The time and the bytes answer different questions: the time shows a file written again with
    // the same content, the bytes a change of content. Both are taken before the first run.
    const auto before = std::filesystem::last_write_time(file);
    const std::string bytes = testing::readFile(file);
    const CliRun run = cli({"midi", file, "Logical Preset"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Logical Preset: 1 part, unchanged"), std::string::npos) << run.out;
    // The condition does match the note 60, and adding 0 leaves it at 60. "Unchanged" is thus
    // judged by the result and not by whether an event was selected.
    const CliRun added = cli({"logical", file, "--track", "1", "--condition", "Value1 = 60", "--action", "Value1 add 0",
                              "--function", "Transform"});
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_NE(added.out.find("logical: 1 part, unchanged"), std::string::npos) << added.out;
    EXPECT_EQ(std::filesystem::last_write_time(file), before) << "not saved";
    EXPECT_TRUE(testing::readFile(file) == bytes);
    EXPECT_EQ(pitches(file), (std::vector<int>{60, 64}));
}

TEST_F(CliMidiTest, LogicalAppliesItsPresetToTheTracksParts)
{
    const std::string file = project();
    const CliRun transformed = cli({"logical", file, "--track", "1", "--condition", "Value1 = 60", "--action",
                                    "Value1 add 12", "--function", "Transform"});
    ASSERT_EQ(transformed.code, 0) << transformed.err;
    EXPECT_NE(transformed.out.find("logical: 1 part, changed"), std::string::npos) << transformed.out;
    // Only the note that meets the condition moves: 60 becomes 72 and 64 stays.
    EXPECT_EQ(pitches(file), (std::vector<int>{72, 64}));
    // Function 0 removes the events that match, here the 64, so 72 is left alone. The function can
    // be given by number, as here, or by name, as above.
    ASSERT_EQ(cli({"logical", file, "--track", "1", "--part", "1", "--condition", "Value1 = 64", "--function", "0"}).code,
              0);
    EXPECT_EQ(pitches(file), (std::vector<int>{72}));
    // Nothing matches: the project stays as it was.
    const std::string before = contents(file);
    // No note has the pitch 1, so the deletion finds nothing. That is a success with exit code 0,
    // not an error.
    const CliRun none = cli({"logical", file, "--track", "1", "--condition", "Value1 = 1", "--function", "0"});
    ASSERT_EQ(none.code, 0) << none.err;
    EXPECT_NE(none.out.find("unchanged"), std::string::npos) << none.out;
    // A copy goes into a new part over the same span of the track.
    const CliRun copied = cli({"logical", file, "--track", "1", "--condition", "( Type is 144 ) ", "--action",
                               "Value1 add 1", "--function", "Copy", "--json"});
    // Spaces after the closing bracket of the condition are accepted, while a space ahead of an
    // action is refused in the next test.
    ASSERT_EQ(copied.code, 0) << copied.err;
    EXPECT_NE(copied.out.find("\"changed\":true"), std::string::npos) << copied.out;
    // The original 72 stays and its copy gets the added 1, so the action applies to the copy
    // alone.
    EXPECT_EQ(pitches(file), (std::vector<int>{72, 73}));
    EXPECT_NE(contents(file), before);
}

TEST_F(CliMidiTest, LogicalRefusesBadScriptsAndLeavesTheProject)
{
    const std::string file = project();
    const std::string before = contents(file);
    // Valid arguments that go ahead of each case's own. Only the case's part can then be what is
    // refused, and a case may give --track or --function again, as the later one holds: --function
    // 7 replaces the 1.
    const std::vector<std::string> ok{"--track", "1", "--function", "1"};
    // The scripts fail on an unknown name, a missing value, an open bracket and a leading space in
    // the action. Part numbers start at 1, so both 0 and 2 are refused for a track with one part,
    // each with a message of its own.
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* message;
    } cases[] = {
        {{"--condition", "Velocity = 3"}, 1, "--condition does not read"},
        {{"--condition", "Value1 ="}, 1, "--condition does not read"},
        {{"--condition", "( Value1 = 60"}, 1, "brackets"},
        {{"--condition", "Value1 = 60", "--action", " Value1 add 1"}, 1, "--action does not read"},
        {{"--condition", "Value1 = 60", "--action", "Value1 add"}, 1, "--action does not read"},
        {{"--condition", "Value1 = 60", "--part", "2"}, 1, "has 1 MIDI part, not 2"},
        {{"--condition", "Value1 = 60", "--part", "0"}, 1, "--part takes a part number"},
        {{"--condition", "Value1 = 60", "--function", "7"}, 1, "--function takes 0 to 6"},
        {{"--condition", "Value1 = 60", "--function", "-1"}, 1, "--function takes 0 to 6"},
        {{"--condition", "Value1 = 60", "--track", "2"}, 1, "there is no track 2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"logical", file};
        arguments.insert(arguments.end(), ok.begin(), ok.end());
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, c.code) << c.message << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Here the condition is missing altogether, which is refused with the list of what the command
    // takes.
    EXPECT_NE(cli({"logical", file, "--track", "1", "--function", "1"}).err.find("takes --track N, --condition"),
              std::string::npos);
    // Checked once after all the refusals, for the parts and then for the notes. One that had
    // changed the project would show here, though not which one it was.
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(pitches(file), (std::vector<int>{60, 64}));
    // The bounds of --function are taken.
    for (const char* function : {"0", "6", "Select"})
        EXPECT_EQ(cli({"logical", file, "--track", "1", "--condition", "Value1 = 1", "--function", function}).code, 0)
            << function;
}

TEST_F(CliMidiTest, DrumMapLoadsAFileOntoTheTrackAndTheProjectKeepsIt)
{
    const std::string file = project();
    // An old drum map file: one sounds chunk of one record ("Kick", O-note 36), then S000.
    std::vector<uint8_t> bytes{'D', '1', '0', '0', 0, 1, 0, 0, 0, 24};
    // The name is copied in from byte 12 and the rest stays zero. That leaves room for twelve
    // characters; a longer name would be written past the end of the record.
    std::vector<uint8_t> record(24, 0);
    record[1] = 9;
    record[2] = 36;
    const std::string name = "Kick";
    std::copy(name.begin(), name.end(), record.begin() + 12);
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), {'S', '0', '0', '0', 0, 0, 0, 0, 0, 0});
    const std::string rock = folder / "Rock.drm";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a command reads it.
    std::ofstream(rock, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    // Without --load the command only reports, and a track with no map is a normal answer with
    // exit code 0.
    const CliRun none = cli({"drummap", file, "--track", "1"});
    ASSERT_EQ(none.code, 0) << none.err;
    EXPECT_NE(none.out.find("Track 1: no drum map"), std::string::npos) << none.out;
    const CliRun loaded = cli({"drummap", file, "--track", "1", "--load", rock});
    ASSERT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("Track 1: drum map \"Rock.drm\""), std::string::npos) << loaded.out;
    // Opened again, the track has its map from the project's pool.
    const CliRun kept = cli({"drummap", file, "--track", "1"});
    EXPECT_NE(kept.out.find("Track 1: drum map \"Rock.drm\""), std::string::npos) << kept.out;
    // A second map of the same name is numbered.
    const CliRun again = cli({"drummap", file, "--track", "1", "--load", rock});
    // The same file is loaded a second time, so the number comes from the name already in the
    // project and not from any difference in the map.
    EXPECT_NE(again.out.find("Track 1: drum map \"Rock.drm 2\""), std::string::npos) << again.out;

    const std::string damaged = folder / "Damaged.drm";
    // The first 20 of the 44 bytes: the file starts as an old drum map does but breaks off inside
    // its record.
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 20);
    // The exit codes differ by cause: 1 for arguments that do not fit the command or the project,
    // 4 for a file that cannot be opened or read as a drum map.
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* message;
    } cases[] = {
        {{"drummap", file}, 1, "drummap takes --track N"},
        {{"drummap", file, "--track", "0"}, 1, "there is no track 0"},
        {{"drummap", file, "--track", "2"}, 1, "there is no track 2"},
        {{"drummap", file, "--track", "1", "--load", damaged}, 4, "is neither a drum map file nor an old drum map"},
        {{"drummap", file, "--track", "1", "--load", folder / "missing.drm"}, 4, "cannot open"},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The refused loads left the map the track had.
    EXPECT_NE(cli({"drummap", file, "--track", "1"}).out.find("\"Rock.drm 2\""), std::string::npos);
}

} // namespace
} // namespace lumetra::test
