// lumetra-cli score: the score model opened headless on an imported MIDI file.

#include "project/cli/tests/CliFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace lumetra::test {
namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CliScoreTest : public CliFixture {
protected:
    // Three tracks: 4/4, then 3/4 from bar 5; the first track plays in bar 1 and in bars 9 to
    // 12 (a pause long enough for two parts), the others in bar 2 and in bar 1.
    std::string importedProject()
    {
        const std::string csv = folder / "song.csv";
        std::ofstream(csv) << "0, 0, Header, 1, 4, 480\n"
                              "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n"
                              "1, 7680, Time_signature, 3, 2, 24, 8\n1, 19200, End_track\n"
                              "2, 0, Start_track\n2, 0, Title_t, \"Piano\"\n"
                              "2, 0, Note_on_c, 0, 60, 90\n2, 480, Note_off_c, 0, 60, 0\n"
                              "2, 13440, Note_on_c, 0, 64, 90\n2, 13920, Note_off_c, 0, 64, 0\n"
                              "2, 18720, Note_on_c, 0, 65, 90\n2, 19100, Note_off_c, 0, 65, 0\n2, 19100, End_track\n"
                              "3, 0, Start_track\n3, 0, Title_t, \"Bass\"\n"
                              "3, 1920, Note_on_c, 1, 36, 90\n3, 2400, Note_off_c, 1, 36, 0\n3, 2400, End_track\n"
                              "4, 0, Start_track\n4, 0, Title_t, \"Strings\"\n"
                              "4, 960, Note_on_c, 2, 48, 90\n4, 1440, Note_off_c, 2, 48, 0\n4, 1440, End_track\n"
                              "0, 0, End_of_file\n";
        return importedFrom("Song", csv);
    }
    // A new project named `name` with the MIDI file that csvmidi makes of `csv`.
    std::string importedFrom(const std::string& name, const std::string& csv)
    {
        const std::string midi = folder / (name + ".mid");
        EXPECT_EQ(runProgram("/usr/bin/csvmidi", {csv, midi}).code, 0);
        const std::string project = folder / (name + "/" + name + ".lpr");
        steps({{"new", folder / name}, {"import-midi", project, midi}});
        return project;
    }
};

TEST_F(CliScoreTest, TheDumpListsTheContextTheStavesAndTheBars)
{
    const std::string project = importedProject();
    // Given out of order, the tracks still come in the project's order.
    const CliRun run = cli({"score", project, "--tracks", "3,1,2", "--dump"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> expected = {
        "Score: tracks 3, parts 4",
        "Track index 0: track 1 \"Piano\"",
        "Track index 1: track 2 \"Bass\"",
        "Track index 2: track 3 \"Strings\"",
        "Part 1: track index 0, ticks 0 to 1920",
        "Part 2: track index 0, ticks 13440 to 19200",
        "Part 3: track index 1, ticks 1920 to 3840",
        "Part 4: track index 2, ticks 0 to 1920",
        "Range: ticks 0 to 19200, shown ticks 0 to 19200",
        "Staff 1: track index 0, rows 1, system 1",
        "Staff 2: track index 1, rows 1, system 1",
        "Staff 3: track index 2, rows 1, system 1",
    };
    // Each bar with its beats and beat groups.
    const char* fourFour = "4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920";
    const char* threeFour = "3/4, multi-rest 0, beats 480 960 1440, groups 1440";
    const int32_t barStarts[] = {0, 1920, 3840, 5760, 7680, 9120, 10560, 12000, 13440, 14880, 16320, 17760};
    for (int32_t bar = 0; bar < 12; ++bar)
        expected.push_back("Bar " + std::to_string(bar + 1) + ": start " + std::to_string(barStarts[bar]) +
                           ", length " + (bar < 4 ? "1920, " : "1440, ") + (bar < 4 ? fourFour : threeFour));
    // Each staff: its start (quantize, clef and key from the default staff settings, in the
    // elements' order around the opening bar line), a single bar line at every bar start, the
    // final bar at the end, and its notes under their chords.
    const std::vector<std::vector<std::pair<int32_t, std::vector<std::string>>>> notes = {
        {{0, {"chord: tick 0, length 480", "note: tick 0, pitch 60, head 2, length 480"}},
         {13440, {"chord: tick 13440, length 480", "note: tick 13440, pitch 64, head 2, length 480"}},
         {18720, {"chord: tick 18720, length 380", "note: tick 18720, pitch 65, head 2, length 380"}}},
        {{1920, {"chord: tick 1920, length 480", "note: tick 1920, pitch 36, head 2, length 480"}}},
        {{960, {"chord: tick 960, length 480", "note: tick 960, pitch 48, head 2, length 480"}}},
    };
    for (size_t staff = 0; staff < notes.size(); ++staff) {
        const std::string prefix = "Staff " + std::to_string(staff + 1) + " ";
        size_t next = 0;
        auto notesBefore = [&](int32_t tick) {
            for (; next < notes[staff].size() && notes[staff][next].first < tick; ++next)
                for (const std::string& line : notes[staff][next].second)
                    expected.push_back(prefix + line);
        };
        for (int32_t start : barStarts) {
            notesBefore(start);
            if (start == 0)
                expected.push_back(prefix + "quantize: tick 0, notes 120, rests 120, flags 0x400F");
            expected.push_back(prefix + "measure: tick " + std::to_string(start) + ", barline 0");
            if (start == 0) {
                expected.push_back(prefix + "clef: tick 0, kind 0 \"Treble\"");
                expected.push_back(prefix + "key: tick 0, code 0 \"C maj/A min\"");
            }
        }
        notesBefore(19200);
        expected.push_back(prefix + "measure: tick 19200, barline 2");
    }
    const std::vector<std::string> lines = linesOf(run.out);
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;

    // One track: its parts alone, and the bars they cover.
    const CliRun bass = cli({"score", project, "--tracks", "2", "--dump"});
    ASSERT_EQ(bass.code, 0) << bass.err;
    const std::vector<std::string> bassLines = linesOf(bass.out);
    ASSERT_EQ(bassLines.size(), 13u) << bass.out;
    EXPECT_EQ(bassLines[0], "Score: tracks 1, parts 1");
    EXPECT_EQ(bassLines[3], "Range: ticks 1920 to 3840, shown ticks 1920 to 3840");
    EXPECT_EQ(bassLines[5], std::string("Bar 1: start 1920, length 1920, ") + fourFour);
    EXPECT_EQ(bassLines[6], "Staff 1 quantize: tick 1920, notes 120, rests 120, flags 0x400F");
    EXPECT_EQ(bassLines[7], "Staff 1 measure: tick 1920, barline 0");
    EXPECT_EQ(bassLines[8], "Staff 1 clef: tick 1920, kind 0 \"Treble\"");
    EXPECT_EQ(bassLines[9], "Staff 1 key: tick 1920, code 0 \"C maj/A min\"");
    EXPECT_EQ(bassLines[10], "Staff 1 chord: tick 1920, length 480");
    EXPECT_EQ(bassLines[11], "Staff 1 note: tick 1920, pitch 36, head 2, length 480");
    EXPECT_EQ(bassLines[12], "Staff 1 measure: tick 3840, barline 2");

    const CliRun json = cli({"--json", "score", project, "--tracks", "2", "--dump"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"score\":{\"lines\":[\"Score: tracks 1, parts 1\",", 0), 0u) << json.out;
}

TEST_F(CliScoreTest, TheDumpShowsEachStaffsStartAndEachBarsBeatsInCompoundAndOddMeters)
{
    // A flute, a bass in the bass range and a horn; two sharps as a key-signature meta event;
    // bars of 6/8, 7/8 and 17/8.
    const std::string csv = folder / "meters.csv";
    std::ofstream(csv) << "0, 0, Header, 1, 4, 480\n"
                          "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 6, 3, 24, 8\n"
                          "1, 0, Key_signature, 2, \"major\"\n"
                          "1, 1440, Time_signature, 7, 3, 24, 8\n1, 3120, Time_signature, 17, 3, 24, 8\n"
                          "1, 7200, End_track\n"
                          "2, 0, Start_track\n2, 0, Title_t, \"Flute\"\n"
                          "2, 0, Note_on_c, 0, 74, 90\n2, 720, Note_off_c, 0, 74, 0\n2, 720, End_track\n"
                          "3, 0, Start_track\n3, 0, Title_t, \"Bass\"\n"
                          "3, 1440, Note_on_c, 1, 38, 90\n3, 1920, Note_off_c, 1, 38, 0\n"
                          "3, 3120, Note_on_c, 1, 33, 90\n3, 3600, Note_off_c, 1, 33, 0\n3, 3600, End_track\n"
                          "4, 0, Start_track\n4, 0, Title_t, \"Horn\"\n"
                          "4, 3120, Note_on_c, 2, 62, 90\n4, 7200, Note_off_c, 2, 62, 0\n4, 7200, End_track\n"
                          "0, 0, End_of_file\n";
    const std::string project = importedFrom("Meters", csv);
    const CliRun run = cli({"score", project, "--tracks", "2,3,4", "--dump"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> expected = {
        "Score: tracks 3, parts 3",
        "Track index 0: track 2 \"Flute\"",
        "Track index 1: track 3 \"Bass\"",
        "Track index 2: track 4 \"Horn\"",
        "Part 1: track index 0, ticks 0 to 1440",
        "Part 2: track index 1, ticks 1440 to 7200",
        "Part 3: track index 2, ticks 3120 to 11280", // parts end on a bar line
        "Range: ticks 0 to 11280, shown ticks 0 to 11280",
        "Staff 1: track index 0, rows 1, system 1",
        "Staff 2: track index 1, rows 1, system 1",
        "Staff 3: track index 2, rows 1, system 1",
        // 6/8 in two dotted quarters, 7/8 as 3 + 2 + 2 eighths, 17/8 as eight pairs and a single.
        "Bar 1: start 0, length 1440, 6/8, multi-rest 0, beats 720 1440, groups 720 1440",
        "Bar 2: start 1440, length 1680, 7/8, multi-rest 0, beats 720 1200 1680, groups 720 1200 1680",
        "Bar 3: start 3120, length 4080, 17/8, multi-rest 0, beats 480 960 1440 1920 2400 2880 3360 3840 4080, "
        "groups 480 960 1440 1920 2400 2880 3360 3840 4080",
        "Bar 4: start 7200, length 4080, 17/8, multi-rest 0, beats 480 960 1440 1920 2400 2880 3360 3840 4080, "
        "groups 480 960 1440 1920 2400 2880 3360 3840 4080",
    };
    // Every staff starts with the default settings' treble clef and C major: the key-signature
    // meta event stays a meta event, and no clef follows a track's range.
    const std::vector<std::vector<std::string>> notes = {
        {"chord: tick 0, length 720", "note: tick 0, pitch 74, head 2, length 720"},
        {},
        {},
    };
    const std::vector<std::vector<std::pair<int32_t, std::vector<std::string>>>> later = {
        {},
        {{1440, {"chord: tick 1440, length 480", "note: tick 1440, pitch 38, head 2, length 480"}},
         {3120, {"chord: tick 3120, length 480", "note: tick 3120, pitch 33, head 2, length 480"}}},
        {{3120, {"chord: tick 3120, length 4080", "note: tick 3120, pitch 62, head 29, length 4080"}}},
    };
    for (size_t staff = 0; staff < 3; ++staff) {
        const std::string prefix = "Staff " + std::to_string(staff + 1) + " ";
        for (const char* line : {"quantize: tick 0, notes 120, rests 120, flags 0x400F", "measure: tick 0, barline 0",
                                 "clef: tick 0, kind 0 \"Treble\"", "key: tick 0, code 0 \"C maj/A min\""})
            expected.push_back(prefix + line);
        for (const std::string& line : notes[staff])
            expected.push_back(prefix + line);
        for (const int32_t bar : {1440, 3120, 7200}) {
            expected.push_back(prefix + "measure: tick " + std::to_string(bar) + ", barline 0");
            for (const auto& [tick, lines] : later[staff])
                if (tick == bar)
                    for (const std::string& line : lines)
                        expected.push_back(prefix + line);
        }
        expected.push_back(prefix + "measure: tick 11280, barline 2");
    }
    const std::vector<std::string> lines = linesOf(run.out);
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;
}

TEST_F(CliScoreTest, TracksThatHoldNoScoreAreRefused)
{
    const std::string project = importedProject();
    step({"add-track", project, "--kind", "Audio"});
    const struct {
        std::vector<std::string> arguments;
        int code;
        const char* says;
    } cases[] = {
        {{"score", project, "--tracks", "5", "--dump"}, 4, "there is no track 5"},
        {{"score", project, "--tracks", "4", "--dump"}, 4, "track 4 is not a MIDI track"},
        {{"score", project, "--tracks", "0", "--dump"}, 1, "--tracks takes track numbers"},
        {{"score", project, "--tracks", "1,", "--dump"}, 1, "--tracks takes track numbers"},
        {{"score", project, "--tracks", "1,x", "--dump"}, 1, "--tracks takes track numbers"},
        {{"score", project, "--tracks", "1"}, 1, "score needs --tracks and --dump"},
        {{"score", project, "--dump"}, 1, "score needs --tracks and --dump"},
        {{"score", project, "--dump=yes", "--tracks", "1"}, 1, "--dump takes no value"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.code, c.code) << joined(c.arguments) << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << joined(c.arguments) << "\n" << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

} // namespace
} // namespace lumetra::test
