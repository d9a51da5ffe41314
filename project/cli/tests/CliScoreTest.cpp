// lumetra-cli score: the score model opened headless on an imported MIDI file.

#include "model/MRoot.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/PdfPages.h"
#include "model/MTrackEvent.h"
#include "project/cli/tests/CliFixture.h"
#include "project/cli/tests/ProjectInSession.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapFiles.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/StaffAttributeAccess.h"
#include "score/data/StaffSettings.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace lumetra::test {
namespace {

// The dump's lines, without the x the spacing gave each chord and bar line (`keepX` keeps it).
std::vector<std::string> linesOf(const std::string& text, bool keepX = false)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!keepX)
            if (const size_t at = line.find(", x "); at != std::string::npos) {
                const size_t end = line.find(',', at + 4);
                line.erase(at, end == std::string::npos ? std::string::npos : end - at);
            }
        lines.push_back(line);
    }
    return lines;
}

// The dump's lines without its layout's (`Layout:` and `System K:`, and the bar numbers and
// separators it made on the staves).
std::vector<std::string> withoutLayout(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.rfind("Layout: ", 0) != 0 && line.rfind("System ", 0) != 0 &&
            line.rfind("Bar number of staff ", 0) != 0 && line.rfind("Separator of staff ", 0) != 0)
            kept.push_back(line);
    return kept;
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
    // A chromatic melody in D major, a cluster and a triplet run, and a bass line in the bass
    // clef; the key and the clef are stored on the tracks as the staff settings store them.
    // The melody's part ends on the bar line after its last note, so the score has three bars.
    std::string spelledProject()
    {
        const std::string csv = folder / "spelled.csv";
        std::ofstream(csv) << "0, 0, Header, 1, 4, 480\n"
                              "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n"
                              "1, 3840, End_track\n"
                              "2, 0, Start_track\n2, 0, Title_t, \"Melody\"\n"
                              "2, 0, Note_on_c, 0, 62, 90\n2, 240, Note_off_c, 0, 62, 0\n"
                              "2, 240, Note_on_c, 0, 63, 90\n2, 480, Note_off_c, 0, 63, 0\n"
                              "2, 480, Note_on_c, 0, 64, 90\n2, 720, Note_off_c, 0, 64, 0\n"
                              "2, 720, Note_on_c, 0, 65, 90\n2, 960, Note_off_c, 0, 65, 0\n"
                              "2, 960, Note_on_c, 0, 66, 90\n2, 1200, Note_off_c, 0, 66, 0\n"
                              "2, 1200, Note_on_c, 0, 67, 90\n2, 1440, Note_off_c, 0, 67, 0\n"
                              "2, 1440, Note_on_c, 0, 68, 90\n2, 1680, Note_off_c, 0, 68, 0\n"
                              "2, 1680, Note_on_c, 0, 69, 90\n2, 1920, Note_off_c, 0, 69, 0\n"
                              "2, 1920, Note_on_c, 0, 72, 90\n2, 2400, Note_off_c, 0, 72, 0\n"
                              "2, 2400, Note_on_c, 0, 73, 90\n2, 2880, Note_off_c, 0, 73, 0\n"
                              "2, 2880, Note_on_c, 0, 74, 90\n2, 3840, Note_off_c, 0, 74, 0\n2, 3840, End_track\n"
                              "3, 0, Start_track\n3, 0, Title_t, \"Piano\"\n"
                              "3, 0, Note_on_c, 1, 60, 90\n3, 0, Note_on_c, 1, 62, 90\n"
                              "3, 0, Note_on_c, 1, 64, 90\n3, 0, Note_on_c, 1, 65, 90\n"
                              "3, 960, Note_off_c, 1, 60, 0\n3, 960, Note_off_c, 1, 62, 0\n"
                              "3, 960, Note_off_c, 1, 64, 0\n3, 960, Note_off_c, 1, 65, 0\n"
                              "3, 960, Note_on_c, 1, 67, 90\n3, 1120, Note_off_c, 1, 67, 0\n"
                              "3, 1120, Note_on_c, 1, 69, 90\n3, 1280, Note_off_c, 1, 69, 0\n"
                              "3, 1280, Note_on_c, 1, 71, 90\n3, 1440, Note_off_c, 1, 71, 0\n"
                              "3, 1440, Note_on_c, 1, 72, 90\n3, 1920, Note_off_c, 1, 72, 0\n3, 1920, End_track\n"
                              "4, 0, Start_track\n4, 0, Title_t, \"Bass\"\n"
                              "4, 0, Note_on_c, 2, 36, 90\n4, 480, Note_off_c, 2, 36, 0\n"
                              "4, 480, Note_on_c, 2, 43, 90\n4, 960, Note_off_c, 2, 43, 0\n"
                              "4, 960, Note_on_c, 2, 48, 90\n4, 1440, Note_off_c, 2, 48, 0\n"
                              "4, 1440, Note_on_c, 2, 50, 90\n4, 1920, Note_off_c, 2, 50, 0\n4, 1920, End_track\n"
                              "0, 0, End_of_file\n";
        const std::string project = importedFrom("Spelled", csv);
        {
            ProjectInSession open(folder.path(), project);
            EXPECT_NE(open.document(), nullptr) << open.error;
            if (!open.document())
                return project;
            const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(open.document()->getRoot());
            EXPECT_EQ(tracks.size(), 3u);
            if (tracks.size() != 3)
                return project;
            const auto store = [](MTrackEvent* track, int16_t key, int16_t clef) {
                StaffKeyClefAttrib keyClef;
                keyClef.upperKey = key;
                keyClef.upperClef = clef;
                MSetStaffParam* command = StaffAttributeAccess(track).setKeyClef(keyClef);
                EXPECT_NE(command, nullptr);
                if (!command)
                    return;
                command->execute();
                command->release();
            };
            store(tracks[0], 2, 0);
            store(tracks[2], 0, 1);
            EXPECT_TRUE(open.save());
        }
        return project;
    }
    // Three tracks over 24 bars of 4/4: quarters, halves and whole notes.
    std::string longProject()
    {
        const std::string csv = folder / "long.csv";
        std::ofstream out(csv);
        out << "0, 0, Header, 1, 4, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n"
               "1, 0, Time_signature, 4, 2, 24, 8\n1, 46080, End_track\n";
        const struct {
            const char* name;
            int32_t step;
            int32_t pitch;
        } tracks[] = {{"Piano", 480, 60}, {"Bass", 960, 36}, {"Strings", 1920, 48}};
        int32_t number = 2;
        for (const auto& track : tracks) {
            out << number << ", 0, Start_track\n" << number << ", 0, Title_t, \"" << track.name << "\"\n";
            for (int32_t t = 0, i = 0; t < 46080; t += track.step, ++i)
                out << number << ", " << t << ", Note_on_c, 0, " << track.pitch + (i * 5) % 12 << ", 90\n"
                    << number << ", " << t + track.step << ", Note_off_c, 0, " << track.pitch + (i * 5) % 12 << ", 0\n";
            out << number << ", 46080, End_track\n";
            ++number;
        }
        out << "0, 0, End_of_file\n";
        out.close();
        return importedFrom("Long", csv);
    }
    // The dump's layout lines.
    static std::vector<std::string> layoutOf(const std::string& out)
    {
        std::vector<std::string> lines;
        for (const std::string& line : linesOf(out, true))
            if (line.rfind("Layout: ", 0) == 0 || line.rfind("System ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // The program itself (`lumetra --cli`), which draws scores.
    CliRun drawing(std::vector<std::string> arguments)
    {
        arguments = withHomes(folder.path(), std::move(arguments));
        arguments.insert(arguments.begin(), "--cli");
        return runProgram(LUMETRA_APP, arguments);
    }
    // A new project named `name` with the MIDI file that csvmidi makes of `csv`.
    std::string importedFrom(const std::string& name, const std::string& csv)
    {
        const std::string midi = folder / (name + ".mid");
        EXPECT_EQ(runProgram("/usr/bin/csvmidi", {csv, midi}).code, 0);
        const std::string project = folder / (name + "/" + name + ".lpr");
        stepsInOneSession({{"new", folder / name}, {"import-midi", project, midi}});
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
    };
    // Four bars a line: three lines of a staff a track.
    for (int32_t staff = 0; staff < 9; ++staff)
        expected.push_back("Staff " + std::to_string(staff + 1) + ": track index " + std::to_string(staff % 3) +
                           ", rows 1, system " + std::to_string(staff / 3 + 1));
    // Each bar with its beats and beat groups.
    const char* fourFour = "4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920";
    const char* threeFour = "3/4, multi-rest 0, beats 480 960 1440, groups 1440";
    const int32_t barStarts[] = {0, 1920, 3840, 5760, 7680, 9120, 10560, 12000, 13440, 14880, 16320, 17760};
    for (int32_t bar = 0; bar < 12; ++bar)
        expected.push_back("Bar " + std::to_string(bar + 1) + ": start " + std::to_string(barStarts[bar]) +
                           ", length " + (bar < 4 ? "1920, " : "1440, ") + (bar < 4 ? fourFour : threeFour));
    // Each staff as the builder made it: its start (quantize, clef and key from the default
    // staff settings, around the opening bar line), a bar line at every bar start, the final
    // bar at the end; bars without notes hold one whole-bar rest, and the others their notes
    // and the rests that fill them, cut at the beats a reader counts.
    const std::vector<std::map<int32_t, std::vector<std::string>>> bars = {
        {{0,
          {"chord: tick 0, length 480, group head, stem up 80", "note: tick 0, pitch 60, head 2, length 480, step 10",
           "rest chord: tick 480, length 480",
           "rest: tick 480", "rest chord: tick 960, length 960", "rest: tick 960"}},
         // A rest of two beats in 3/4 from the second beat is cut at the beat.
         {13440,
          {"chord: tick 13440, length 480, group head, stem up 80",
           "note: tick 13440, pitch 64, head 2, length 480, step 8",
           "rest chord: tick 13920, length 480", "rest: tick 13920", "rest chord: tick 14400, length 480",
           "rest: tick 14400"}},
         // 18720 to 19100 ends on the sixteenth grid at 19080: a dotted eighth and a sixteenth rest.
         {17760,
          {"rest chord: tick 17760, length 960", "rest: tick 17760", "chord: tick 18720, length 360, group head, stem up 80",
           "note: tick 18720, pitch 65, head 2, length 360, step 7", "rest chord: tick 19080, length 120",
           "rest: tick 19080"}}},
        {{1920,
          // Below the staff a stem reaches the middle line.
          {"chord: tick 1920, length 480, group head, stem up 240",
           "note: tick 1920, pitch 36, head 2, length 480, step 24",
           "rest chord: tick 2400, length 480", "rest: tick 2400", "rest chord: tick 2880, length 960",
           "rest: tick 2880"}}},
        {{0,
          {"rest chord: tick 0, length 960", "rest: tick 0", "chord: tick 960, length 480, group head, stem up 156",
           "note: tick 960, pitch 48, head 2, length 480, step 17", "rest chord: tick 1440, length 480",
           "rest: tick 1440"}}},
    };
    // Each line's staves: the start (quantize, clef and key around the opening bar line) at the
    // line's first bar, and the bar line that closes the line, the final bar at the end.
    for (int32_t line = 0; line < 3; ++line)
        for (size_t staff = 0; staff < bars.size(); ++staff) {
            const std::string prefix = "Staff " + std::to_string(3 * line + int32_t(staff) + 1) + " ";
            for (int32_t bar = 4 * line; bar < 4 * line + 4; ++bar) {
                const int32_t start = barStarts[bar];
                const std::string tick = std::to_string(start);
                const bool opens = bar == 4 * line;
                if (opens)
                    expected.push_back(prefix + "quantize: tick " + tick + ", notes 120, rests 120, flags 0x400F");
                expected.push_back(prefix + "measure: tick " + tick + ", barline 0");
                if (opens) {
                    expected.push_back(prefix + "clef: tick " + tick + ", kind 0 \"Treble\"");
                    expected.push_back(prefix + "key: tick " + tick + ", code 0 \"C maj/A min\"");
                }
                // A time signature at the start and at the change to 3/4 (a line's start).
                if (start == 0 || start == 7680)
                    expected.push_back(prefix + "time: tick " + tick + (start == 0 ? ", 4/4" : ", 3/4"));
                // The layout names every track: each line of its staff opens with the name.
                if (opens)
                    expected.push_back(prefix + "name: tick " + tick);
                if (const auto found = bars[staff].find(start); found != bars[staff].end()) {
                    for (const std::string& l : found->second)
                        expected.push_back(prefix + l);
                } else {
                    expected.push_back(prefix + "rest chord: tick " + tick + ", length " + (bar < 4 ? "1920" : "1440"));
                    expected.push_back(prefix + "rest: tick " + tick + ", whole bar");
                }
            }
            expected.push_back(line < 2 ? prefix + "measure: tick " + std::to_string(barStarts[4 * line + 4]) + ", barline 0"
                                        : prefix + "measure: tick 19200, barline 2");
            // The first line ends before the change to 3/4 and announces it; the second ends
            // where nothing changes.
            if (line == 0)
                expected.push_back(prefix + "time: tick 7680, 3/4, line end");
        }
    const std::vector<std::string> lines = withoutLayout(linesOf(run.out));
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;

    // One track: its parts alone, and the bars they cover.
    const CliRun bass = cli({"score", project, "--tracks", "2", "--dump"});
    ASSERT_EQ(bass.code, 0) << bass.err;
    const std::vector<std::string> bassLines = withoutLayout(linesOf(bass.out));
    ASSERT_EQ(bassLines.size(), 19u) << bass.out;
    EXPECT_EQ(bassLines[0], "Score: tracks 1, parts 1");
    EXPECT_EQ(bassLines[3], "Range: ticks 1920 to 3840, shown ticks 1920 to 3840");
    EXPECT_EQ(bassLines[5], std::string("Bar 1: start 1920, length 1920, ") + fourFour);
    EXPECT_EQ(bassLines[6], "Staff 1 quantize: tick 1920, notes 120, rests 120, flags 0x400F");
    EXPECT_EQ(bassLines[7], "Staff 1 measure: tick 1920, barline 0");
    EXPECT_EQ(bassLines[8], "Staff 1 clef: tick 1920, kind 0 \"Treble\"");
    EXPECT_EQ(bassLines[9], "Staff 1 key: tick 1920, code 0 \"C maj/A min\"");
    EXPECT_EQ(bassLines[10], "Staff 1 time: tick 1920, 4/4");
    EXPECT_EQ(bassLines[11], "Staff 1 name: tick 1920");
    EXPECT_EQ(bassLines[12], "Staff 1 chord: tick 1920, length 480, group head, stem up 240");
    EXPECT_EQ(bassLines[13], "Staff 1 note: tick 1920, pitch 36, head 2, length 480, step 24");
    EXPECT_EQ(bassLines[14], "Staff 1 rest chord: tick 2400, length 480");
    EXPECT_EQ(bassLines[18], "Staff 1 measure: tick 3840, barline 2");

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
    // Every staff starts with the default settings' treble clef (no clef follows a track's
    // range) and the conductor track's two sharps in place of the settings' C major. Rests follow the
    // beat groups: 7/8 as 3 + 2 + 2 eighths, 17/8 in quarters and a last eighth; the horn's
    // whole bar of 17/8 is a breve tied to an eighth at the last beat.
    const int32_t barStarts[] = {0, 1440, 3120, 7200};
    const int32_t barLengths[] = {1440, 1680, 4080, 4080};
    const char* signatures[] = {"6/8", "7/8", "17/8"};
    std::vector<std::string> bassThird = {"chord: tick 3120, length 480, group head, stem up 264",
                                          "note: tick 3120, pitch 33, head 2, length 480, step 26"};
    for (int32_t t = 3600; t < 6960; t += 480)
        for (const char* form : {"rest chord: tick %d, length 480", "rest: tick %d"}) {
            char line[64];
            std::snprintf(line, sizeof line, form, t);
            bassThird.push_back(line);
        }
    bassThird.insert(bassThird.end(), {"rest chord: tick 6960, length 240", "rest: tick 6960"});
    const std::vector<std::map<int32_t, std::vector<std::string>>> bars = {
        {{0,
          {"chord: tick 0, length 720, group head, stem down 80", "note: tick 0, pitch 74, head 2, length 720, step 2",
           "rest chord: tick 720, length 720",
           "rest: tick 720"}}},
        {{1440,
          {"chord: tick 1440, length 480, group head, stem up 228",
           "note: tick 1440, pitch 38, head 2, length 480, step 23",
           "rest chord: tick 1920, length 240", "rest: tick 1920", "rest chord: tick 2160, length 480",
           "rest: tick 2160", "rest chord: tick 2640, length 480", "rest: tick 2640"}},
         {3120, bassThird}},
        {{3120,
          {"chord: tick 3120, length 3840, group head",
           "note: tick 3120, pitch 62, head 29, length 3840, tie forward, step 9",
           "chord: tick 6960, length 240, group head, stem up 80",
           "note: tick 6960, pitch 62, head 2, length 240, tie back, continuation, step 9"}}},
    };
    for (size_t staff = 0; staff < 3; ++staff) {
        const std::string prefix = "Staff " + std::to_string(staff + 1) + " ";
        for (const char* line : {"quantize: tick 0, notes 120, rests 120, flags 0x400F", "measure: tick 0, barline 0",
                                 "clef: tick 0, kind 0 \"Treble\"", "key: tick 0, code 2 \"D maj/B min\""})
            expected.push_back(prefix + line);
        for (size_t bar = 0; bar < 4; ++bar) {
            const std::string tick = std::to_string(barStarts[bar]);
            if (bar > 0)
                expected.push_back(prefix + "measure: tick " + tick + ", barline 0");
            // A signature at each change: the fourth bar goes on in 17/8.
            if (bar < 3)
                expected.push_back(prefix + "time: tick " + tick + ", " + signatures[bar]);
            if (bar == 0)
                expected.push_back(prefix + "name: tick 0");
            if (const auto found = bars[staff].find(barStarts[bar]); found != bars[staff].end()) {
                for (const std::string& line : found->second)
                    expected.push_back(prefix + line);
            } else {
                expected.push_back(prefix + "rest chord: tick " + tick + ", length " + std::to_string(barLengths[bar]));
                expected.push_back(prefix + "rest: tick " + tick + ", whole bar");
            }
        }
        expected.push_back(prefix + "measure: tick 11280, barline 2");
    }
    const std::vector<std::string> lines = withoutLayout(linesOf(run.out));
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;
}

TEST_F(CliScoreTest, TheDumpShowsTheBuiltNotesRestsAndTies)
{
    // A melody in 4/4 then 3/4: a quarter, a half note across the bar line, a chord played a
    // few ticks apart, four sixteenths, a run of triplet eighths; and a bass line below 60.
    const std::string csv = folder / "built.csv";
    std::ofstream(csv) << "0, 0, Header, 1, 3, 480\n"
                          "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n"
                          "1, 3840, Time_signature, 3, 2, 24, 8\n1, 6720, End_track\n"
                          "2, 0, Start_track\n2, 0, Title_t, \"Melody\"\n"
                          "2, 0, Note_on_c, 0, 72, 90\n2, 480, Note_off_c, 0, 72, 0\n"
                          "2, 1440, Note_on_c, 0, 74, 90\n2, 2398, Note_on_c, 0, 60, 90\n2, 2400, Note_off_c, 0, 74, 0\n"
                          "2, 2400, Note_on_c, 0, 64, 90\n2, 2403, Note_on_c, 0, 67, 90\n"
                          "2, 2870, Note_off_c, 0, 60, 0\n2, 2880, Note_off_c, 0, 64, 0\n2, 2880, Note_on_c, 0, 65, 90\n"
                          "2, 2890, Note_off_c, 0, 67, 0\n2, 3000, Note_off_c, 0, 65, 0\n"
                          "2, 3000, Note_on_c, 0, 67, 90\n2, 3120, Note_off_c, 0, 67, 0\n"
                          "2, 3120, Note_on_c, 0, 69, 90\n2, 3240, Note_off_c, 0, 69, 0\n"
                          "2, 3240, Note_on_c, 0, 71, 90\n2, 3360, Note_off_c, 0, 71, 0\n"
                          "2, 3840, Note_on_c, 0, 72, 90\n2, 4000, Note_off_c, 0, 72, 0\n"
                          "2, 4000, Note_on_c, 0, 74, 90\n2, 4160, Note_off_c, 0, 74, 0\n"
                          "2, 4160, Note_on_c, 0, 76, 90\n2, 4320, Note_off_c, 0, 76, 0\n2, 6720, End_track\n"
                          "3, 0, Start_track\n3, 0, Title_t, \"Bass\"\n"
                          "3, 0, Note_on_c, 1, 36, 90\n3, 1920, Note_off_c, 1, 36, 0\n"
                          "3, 1920, Note_on_c, 1, 43, 90\n3, 2880, Note_off_c, 1, 43, 0\n"
                          "3, 3840, Note_on_c, 1, 41, 90\n3, 5280, Note_off_c, 1, 41, 0\n3, 6720, End_track\n"
                          "0, 0, End_of_file\n";
    const std::string project = importedFrom("Built", csv);
    const CliRun run = cli({"score", project, "--tracks", "1,2", "--dump"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> start = {"quantize: tick 0, notes 120, rests 120, flags 0x400F",
                                            "measure: tick 0, barline 0", "clef: tick 0, kind 0 \"Treble\"",
                                            "key: tick 0, code 0 \"C maj/A min\"", "time: tick 0, 4/4",
                                            "name: tick 0"};
    std::vector<std::string> melody = start;
    melody.insert(melody.end(), {
        "chord: tick 0, length 480, group head, stem down 80", "note: tick 0, pitch 72, head 2, length 480, step 3",
        // The rest from the second beat to the fourth is cut at the half bar.
        "rest chord: tick 480, length 480", "rest: tick 480", "rest chord: tick 960, length 480", "rest: tick 960",
        // The half note across the bar line: a quarter tied to a quarter.
        "chord: tick 1440, length 480, group head, stem down 80",
        "note: tick 1440, pitch 74, head 2, length 480, tie forward, step 2", "measure: tick 1920, barline 0",
        "chord: tick 1920, length 480, group head, stem down 80",
        "note: tick 1920, pitch 74, head 2, length 480, tie back, continuation, step 2",
        // Three notes played within five ticks of each other are one chord of quarters.
        // Its stem, up from the notes' average, reaches from the highest note.
        "chord: tick 2400, length 480, group head, stem up 80", "note: tick 2400, pitch 60, head 2, length 480, step 10",
        "note: tick 2400, pitch 64, head 2, length 480, step 8", "note: tick 2400, pitch 67, head 2, length 480, step 6",
        // The sixteenths of a beat are one beam group.
        "chord: tick 2880, length 120, group head, stem up 102", "note: tick 2880, pitch 65, head 2, length 120, step 7",
        "chord: tick 3000, length 120, stem up 96", "note: tick 3000, pitch 67, head 2, length 120, step 6",
        "chord: tick 3120, length 120, stem up 90", "note: tick 3120, pitch 69, head 2, length 120, step 5",
        "chord: tick 3240, length 120, stem up 84", "note: tick 3240, pitch 71, head 2, length 120, step 4",
        "rest chord: tick 3360, length 480", "rest: tick 3360",
        // The triplet eighths switch the display quantize to triplets from their beat on.
        // and get a bracket of their own.
        "quantize: tick 3840, notes 80, rests 80, flags 0x400F", "measure: tick 3840, barline 0",
        "time: tick 3840, 3/4", "tuplet: tick 3840, length 480, number 3, automatic",
        "chord: tick 3840, length 160, group head, stem down 84", "note: tick 3840, pitch 72, head 2, length 160, step 3",
        "chord: tick 4000, length 160, stem down 88", "note: tick 4000, pitch 74, head 2, length 160, step 2",
        "chord: tick 4160, length 160, stem down 92", "note: tick 4160, pitch 76, head 2, length 160, step 1",
        "rest chord: tick 4320, length 480", "rest: tick 4320", "rest chord: tick 4800, length 480", "rest: tick 4800",
        "measure: tick 5280, barline 0", "rest chord: tick 5280, length 1440", "rest: tick 5280, whole bar",
        "measure: tick 6720, barline 2"});
    std::vector<std::string> bass = start;
    bass.insert(bass.end(), {
        // A whole note has no stem.
        "chord: tick 0, length 1920, group head", "note: tick 0, pitch 36, head 0, length 1920, step 24",
        "measure: tick 1920, barline 0", "chord: tick 1920, length 960, group head, stem up 192",
        "note: tick 1920, pitch 43, head 1, length 960, step 20", "rest chord: tick 2880, length 960", "rest: tick 2880",
        "measure: tick 3840, barline 0", "time: tick 3840, 3/4", "chord: tick 3840, length 1440, group head, stem up 204",
        "note: tick 3840, pitch 41, head 1, length 1440, step 21",
        "measure: tick 5280, barline 0", "rest chord: tick 5280, length 1440", "rest: tick 5280, whole bar",
        "measure: tick 6720, barline 2"});
    std::vector<std::string> expected;
    for (const std::string& line : melody)
        expected.push_back("Staff 1 " + line);
    for (const std::string& line : bass)
        expected.push_back("Staff 2 " + line);
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(run.out))
        if (line.rfind("Staff 1 ", 0) == 0 || line.rfind("Staff 2 ", 0) == 0)
            lines.push_back(line);
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;
}

TEST_F(CliScoreTest, TheDumpShowsStepsAccidentalsStemsAndBeamGroups)
{
    const std::string project = spelledProject();
    const CliRun run = cli({"score", project, "--tracks", "1,2,3", "--dump"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> melody = {
        "quantize: tick 0, notes 120, rests 120, flags 0x400F", "measure: tick 0, barline 0",
        "clef: tick 0, kind 0 \"Treble\"", "key: tick 0, code 2 \"D maj/B min\"", "time: tick 0, 4/4",
        "name: tick 0",
        // Eighths beamed by beat; D sharp and G sharp take sharps, F its natural, and the F
        // sharp of the key after it a sharp again.
        "chord: tick 0, length 240, group head, stem up 84", "note: tick 0, pitch 62, head 2, length 240, step 9",
        "chord: tick 240, length 240, stem up 84", "note: tick 240, pitch 63, head 2, length 240, step 9, sharp",
        "chord: tick 480, length 240, group head, stem up 85", "note: tick 480, pitch 64, head 2, length 240, step 8",
        "chord: tick 720, length 240, stem up 84", "note: tick 720, pitch 65, head 2, length 240, step 7, natural",
        "chord: tick 960, length 240, group head, stem up 84", "note: tick 960, pitch 66, head 2, length 240, step 7, sharp",
        "chord: tick 1200, length 240, stem up 84", "note: tick 1200, pitch 67, head 2, length 240, step 6",
        "chord: tick 1440, length 240, group head, stem up 86",
        "note: tick 1440, pitch 68, head 2, length 240, step 6, sharp", "chord: tick 1680, length 240, stem up 84",
        "note: tick 1680, pitch 69, head 2, length 240, step 5",
        // A new bar: C natural, then the key's C sharp shown again, D; stems down from the top.
        "measure: tick 1920, barline 0", "chord: tick 1920, length 480, group head, stem down 80",
        "note: tick 1920, pitch 72, head 2, length 480, step 3, natural",
        "chord: tick 2400, length 480, group head, stem down 80",
        "note: tick 2400, pitch 73, head 2, length 480, step 3, sharp",
        "chord: tick 2880, length 960, group head, stem down 80", "note: tick 2880, pitch 74, head 1, length 960, step 2",
        "measure: tick 3840, barline 0", "rest chord: tick 3840, length 1920", "rest: tick 3840, whole bar",
        "measure: tick 5760, barline 2"};
    const std::vector<std::string> piano = {
        "quantize: tick 0, notes 120, rests 120, flags 0x400F", "measure: tick 0, barline 0",
        "clef: tick 0, kind 0 \"Treble\"", "key: tick 0, code 0 \"C maj/A min\"", "time: tick 0, 4/4",
        "name: tick 0",
        // The cluster's D and F stand right of the up stem.
        "chord: tick 0, length 960, group head, stem up 80", "note: tick 0, pitch 60, head 1, length 960, step 10",
        "note: tick 0, pitch 62, head 1, length 960, step 9, displaced",
        "note: tick 0, pitch 64, head 1, length 960, step 8",
        "note: tick 0, pitch 65, head 1, length 960, step 7, displaced",
        // The triplet run is one group under a bracket of a quarter's length.
        "quantize: tick 960, notes 80, rests 80, flags 0x400F", "tuplet: tick 960, length 480, number 3, automatic",
        "chord: tick 960, length 160, group head, stem up 92", "note: tick 960, pitch 67, head 2, length 160, step 6",
        "chord: tick 1120, length 160, stem up 88", "note: tick 1120, pitch 69, head 2, length 160, step 5",
        "chord: tick 1280, length 160, stem up 84", "note: tick 1280, pitch 71, head 2, length 160, step 4",
        "chord: tick 1440, length 480, group head, stem down 80", "note: tick 1440, pitch 72, head 2, length 480, step 3",
        "measure: tick 1920, barline 0", "rest chord: tick 1920, length 1920", "rest: tick 1920, whole bar",
        "measure: tick 3840, barline 0", "rest chord: tick 3840, length 1920", "rest: tick 3840, whole bar",
        "measure: tick 5760, barline 2"};
    const std::vector<std::string> bass = {
        "quantize: tick 0, notes 120, rests 120, flags 0x400F", "measure: tick 0, barline 0",
        "clef: tick 0, kind 1 \"Bass\"", "key: tick 0, code 0 \"C maj/A min\"", "time: tick 0, 4/4",
        "name: tick 0",
        // In the bass clef C2 sits below the staff (its stem reaching the middle line) and D3
        // on the middle line, its stem down.
        "chord: tick 0, length 480, group head, stem up 96", "note: tick 0, pitch 36, head 2, length 480, step 12",
        "chord: tick 480, length 480, group head, stem up 80", "note: tick 480, pitch 43, head 2, length 480, step 8",
        "chord: tick 960, length 480, group head, stem up 80", "note: tick 960, pitch 48, head 2, length 480, step 5",
        "chord: tick 1440, length 480, group head, stem down 80", "note: tick 1440, pitch 50, head 2, length 480, step 4",
        "measure: tick 1920, barline 0", "rest chord: tick 1920, length 1920", "rest: tick 1920, whole bar",
        "measure: tick 3840, barline 0", "rest chord: tick 3840, length 1920", "rest: tick 3840, whole bar",
        "measure: tick 5760, barline 2"};
    std::vector<std::string> expected;
    for (const auto& [number, staff] : {std::pair{1, &melody}, std::pair{2, &piano}, std::pair{3, &bass}})
        for (const std::string& line : *staff)
            expected.push_back("Staff " + std::to_string(number) + " " + line);
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(run.out))
        if (line.rfind("Staff ", 0) == 0 && line.find(':') > line.find(' ', 6))
            lines.push_back(line);
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;
}

// The spacing puts the chords of one tick at one x on every staff, in the order of their
// ticks, each bar line where its bar ends, and a whole-bar rest between its bar's lines.
TEST_F(CliScoreTest, EveryLineOpensInTheKeyInForceThatItsNotesAreSpeltIn)
{
    // A scale up from D in quarters over nine bars; the conductor's keys: D major, F major from
    // bar 3 (inside the first line), A major from bar 5 (where the second line starts).
    const std::string csv = folder / "keys.csv";
    {
        std::ofstream out(csv);
        out << "0, 0, Header, 1, 2, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n"
               "1, 0, Time_signature, 4, 2, 24, 8\n1, 0, Key_signature, 2, \"major\"\n"
               "1, 3840, Key_signature, -1, \"major\"\n1, 7680, Key_signature, 3, \"major\"\n1, 17280, End_track\n"
               "2, 0, Start_track\n2, 0, Title_t, \"Melody\"\n";
        const int32_t scale[] = {62, 64, 66, 67, 69, 71, 73, 74};
        for (int32_t i = 0; i < 36; ++i)
            out << "2, " << 480 * i << ", Note_on_c, 0, " << scale[i % 8] << ", 90\n2, " << 480 * (i + 1)
                << ", Note_off_c, 0, " << scale[i % 8] << ", 0\n";
        out << "2, 17280, End_track\n0, 0, End_of_file\n";
    }
    const std::string project = importedFrom("Keys", csv);
    const CliRun run = cli({"score", project, "--tracks", "2", "--dump"});
    ASSERT_EQ(run.code, 0) << run.err;

    std::vector<std::string> expected = {
        "Score: tracks 1, parts 1", "Track index 0: track 2 \"Melody\"", "Part 1: track index 0, ticks 0 to 19200",
        "Range: ticks 0 to 19200, shown ticks 0 to 19200", "Staff 1: track index 0, rows 1, system 1",
        "Staff 2: track index 0, rows 1, system 2", "Staff 3: track index 0, rows 1, system 3",
    };
    for (int32_t bar = 0; bar < 10; ++bar)
        expected.push_back("Bar " + std::to_string(bar + 1) + ": start " + std::to_string(1920 * bar) +
                           ", length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920");
    // Each line's start, and the key each bar is spelt in: a line opens with the key in force
    // (never the settings' C major), without naturals unless a key event changes it there.
    const std::map<int32_t, std::vector<std::string>> opening = {
        {0, {"clef: tick 0, kind 0 \"Treble\"", "key: tick 0, code 2 \"D maj/B min\"", "time: tick 0, 4/4"}},
        {4, {"clef: tick 7680, kind 0 \"Treble\"", "key: tick 7680, code 3 \"A maj/F# min\", naturals 1"}},
        {8, {"clef: tick 15360, kind 0 \"Treble\"", "key: tick 15360, code 3 \"A maj/F# min\""}},
    };
    // The accidentals a bar's notes take in its key (D, D, F, F, then A).
    const std::map<std::pair<int32_t, int32_t>, std::string> accidentals = {
        {{2, 66}, ", sharp"}, {{3, 71}, ", natural"}, {{3, 73}, ", sharp"}, {{4, 67}, ", natural"},
        {{6, 67}, ", natural"}, {{8, 67}, ", natural"},
    };
    const int32_t scale[] = {62, 64, 66, 67, 69, 71, 73, 74};
    for (int32_t bar = 0; bar < 10; ++bar) {
        const std::string prefix = "Staff " + std::to_string(bar / 4 + 1) + " ";
        const int32_t start = 1920 * bar;
        const auto opens = opening.find(bar);
        if (opens != opening.end())
            expected.push_back(prefix + "quantize: tick " + std::to_string(start) + ", notes 120, rests 120, flags 0x400F");
        expected.push_back(prefix + "measure: tick " + std::to_string(start) + ", barline 0");
        if (opens != opening.end()) {
            for (const std::string& line : opens->second)
                expected.push_back(prefix + line);
            expected.push_back(prefix + "name: tick " + std::to_string(start));
        }
        if (bar == 2)
            expected.push_back(prefix + "key: tick 3840, code 9 \"F maj/D min\", naturals 2");
        if (bar == 9) {
            expected.push_back(prefix + "rest chord: tick 17280, length 1920");
            expected.push_back(prefix + "rest: tick 17280, whole bar");
        }
        for (int32_t beat = 0; beat < 4 && bar < 9; ++beat) {
            const int32_t pitch = scale[(bar % 2) * 4 + beat], tick = start + 480 * beat;
            const auto accidental = accidentals.find({bar, pitch});
            expected.push_back(prefix + "chord: tick " + std::to_string(tick) + ", length 480, group head, stem " +
                               (pitch > 69 ? "down" : "up") + " 80");
            expected.push_back(prefix + "note: tick " + std::to_string(tick) + ", pitch " + std::to_string(pitch) +
                               ", head 2, length 480, step " + std::to_string(9 - (bar % 2) * 4 - beat) +
                               (accidental != accidentals.end() ? accidental->second : ""));
        }
        if (bar % 4 == 3)
            expected.push_back(prefix + "measure: tick " + std::to_string(start + 1920) + ", barline 0");
    }
    expected.push_back("Staff 3 measure: tick 19200, barline 2");
    const std::vector<std::string> lines = withoutLayout(linesOf(run.out));
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;
}

TEST_F(CliScoreTest, TheDumpShowsTheXOfEveryColumnAndBarLine)
{
    const std::string project = spelledProject();
    const CliRun run = cli({"score", project, "--tracks", "1,2,3", "--dump"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Per tick, the x of each staff's chord; per staff, its bar lines and whole-bar rests.
    std::map<int32_t, std::map<int32_t, int32_t>> columns;
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> barLines, barRests;
    for (const std::string& line : linesOf(run.out, true)) {
        int staff = 0, tick = 0, x = 0, length = 0, barline = 0;
        if (std::sscanf(line.c_str(), "Staff %d chord: tick %d, length %d, x %d", &staff, &tick, &length, &x) == 4)
            columns[tick][staff] = x;
        else if (std::sscanf(line.c_str(), "Staff %d rest chord: tick %d, length %d, x %d", &staff, &tick, &length,
                             &x) == 4)
            barRests[staff].push_back({tick, x});
        else if (std::sscanf(line.c_str(), "Staff %d measure: tick %d, barline %d, x %d", &staff, &tick, &barline, &x) == 4)
            barLines[staff].push_back({tick, x});
    }
    ASSERT_EQ(columns.size(), 13u) << run.out;
    int32_t previous = 0;
    for (const auto& [tick, staves] : columns) {
        const int32_t x = staves.begin()->second;
        for (const auto& [staff, at] : staves)
            EXPECT_EQ(at, x) << "tick " << tick << ", staff " << staff;
        EXPECT_GT(x, previous) << "tick " << tick;
        previous = x;
    }
    // The melody's eighths split each beat in two, evenly.
    const int32_t first = columns.at(0).at(1), second = columns.at(240).at(1), third = columns.at(480).at(1);
    EXPECT_NEAR(second - first, third - second, 1);
    ASSERT_EQ(barLines[1].size(), 4u);
    for (int32_t staff = 2; staff <= 3; ++staff)
        EXPECT_EQ(barLines[staff], barLines[1]) << staff;
    for (size_t bar = 1; bar < barLines[1].size(); ++bar) {
        const auto [tick, x] = barLines[1][bar];
        EXPECT_EQ(tick, int32_t(bar) * 1920);
        // The last chord before the bar line stands left of it, the first after it right.
        auto after = columns.lower_bound(tick);
        if (after != columns.begin()) {
            EXPECT_LT(std::prev(after)->second.begin()->second, x) << tick;
        }
        if (after != columns.end()) {
            EXPECT_GT(after->second.begin()->second, x) << tick;
        }
    }
    // The piano's and the bass's second and third bars are whole-bar rests.
    for (int32_t staff = 2; staff <= 3; ++staff) {
        ASSERT_EQ(barRests[staff].size(), 2u) << staff;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_GT(barRests[staff][i].second, barLines[1][i + 1].second) << staff;
            EXPECT_LT(barRests[staff][i].second, barLines[1][i + 2].second) << staff;
        }
    }
}

// A signature change inside a bar (7/8 from bar 5, 3/4 at tick 9000, 480 into a bar): the map's
// bar of the new signature starts before the running bar ends, and the line's bars follow
// the bar lines, so every bar is spaced.
TEST_F(CliScoreTest, ASignatureChangeInsideABarStillSpacesEveryBar)
{
    const std::string csv = folder / "changes.csv";
    std::ofstream out(csv);
    out << "0, 0, Header, 1, 2, 480\n"
           "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n"
           "1, 7680, Time_signature, 7, 3, 24, 8\n1, 9000, Time_signature, 3, 2, 24, 8\n1, 14400, End_track\n"
           "2, 0, Start_track\n";
    for (int32_t t = 0; t < 14400; t += 480)
        out << "2, " << t << ", Note_on_c, 0, 67, 90\n2, " << t + 480 << ", Note_off_c, 0, 67, 0\n";
    out << "2, 14400, End_track\n0, 0, End_of_file\n";
    out.close();
    const std::string project = importedFrom("Changes", csv);
    const CliRun run = cli({"score", project, "--tracks", "1", "--dump"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find("Score Error"), std::string::npos) << run.out;
    // Along each line's staff the bar lines move right; every line starts at 0.
    int32_t previous = -1, lines = 0, previousStaff = 0;
    for (const std::string& line : linesOf(run.out, true)) {
        int staff = 0, tick = 0, barline = 0, x = 0;
        if (std::sscanf(line.c_str(), "Staff %d measure: tick %d, barline %d, x %d", &staff, &tick, &barline, &x) != 4)
            continue;
        ++lines;
        if (staff != previousStaff) {
            EXPECT_EQ(x, 0) << line;
            previousStaff = staff;
        } else {
            EXPECT_GT(x, previous) << line;
        }
        previous = x;
    }
    EXPECT_GT(lines, 8);
    EXPECT_GT(previousStaff, 1);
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

TEST_F(CliScoreTest, ATrackSplitByItsSettingsShowsItsLowNotesOnALowerStaffWithTheLowerClef)
{
    // A piano playing C5 over C3, then E5 over G2; its stored settings split it at middle C
    // with the bass clef below. The flute is not split.
    const std::string csv = folder / "split.csv";
    std::ofstream(csv) << "0, 0, Header, 1, 3, 480\n"
                          "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n"
                          "1, 1920, End_track\n"
                          "2, 0, Start_track\n2, 0, Title_t, \"Piano\"\n"
                          "2, 0, Note_on_c, 0, 72, 90\n2, 0, Note_on_c, 0, 48, 90\n"
                          "2, 960, Note_off_c, 0, 72, 0\n2, 960, Note_off_c, 0, 48, 0\n"
                          "2, 960, Note_on_c, 0, 76, 90\n2, 960, Note_on_c, 0, 43, 90\n"
                          "2, 1920, Note_off_c, 0, 76, 0\n2, 1920, Note_off_c, 0, 43, 0\n2, 1920, End_track\n"
                          "3, 0, Start_track\n3, 0, Title_t, \"Flute\"\n"
                          "3, 0, Note_on_c, 1, 59, 90\n3, 1920, Note_off_c, 1, 59, 0\n3, 1920, End_track\n"
                          "0, 0, End_of_file\n";
    const std::string project = importedFrom("Split", csv);
    {
        ProjectInSession open(folder.path(), project);
        ASSERT_NE(open.document(), nullptr) << open.error;
        const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(open.document()->getRoot());
        ASSERT_EQ(tracks.size(), 2u);
        Polyphonic split;
        split.setMode(Polyphonic::kSplit);
        split.splitNote = 60;
        StaffKeyClefAttrib keyClef;
        keyClef.lowerClef = 1;
        for (MSetStaffParam* command :
             {StaffAttributeAccess(tracks[0]).setPolyphonic(split), StaffAttributeAccess(tracks[0]).setKeyClef(keyClef)}) {
            ASSERT_NE(command, nullptr);
            command->execute();
            command->release();
        }
        ASSERT_TRUE(open.save());
    }
    const CliRun run = cli({"score", project, "--tracks", "1,2", "--dump"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The notes by the split, each staff a whole one: the lower with its own clef, key, time,
    // bar lines, chords and rests; the flute's B3 stays on its one staff. No name on the lower
    // staff: the track's name stands once, beside the pair.
    const auto staff = [](int32_t number, bool named, const char* clef, const std::vector<std::string>& notes) {
        const std::string prefix = "Staff " + std::to_string(number) + " ";
        std::vector<std::string> lines = {"quantize: tick 0, notes 120, rests 120, flags 0x400F",
                                          "measure: tick 0, barline 0", clef, "key: tick 0, code 0 \"C maj/A min\"",
                                          "time: tick 0, 4/4"};
        if (named)
            lines.push_back("name: tick 0");
        lines.insert(lines.end(), notes.begin(), notes.end());
        for (const char* line : {"measure: tick 1920, barline 0", "rest chord: tick 1920, length 1920",
                                 "rest: tick 1920, whole bar", "measure: tick 3840, barline 2"})
            lines.push_back(line);
        for (std::string& line : lines)
            line = prefix + line;
        return lines;
    };
    std::vector<std::string> expected = {
        "Score: tracks 2, parts 2", "Track index 0: track 1 \"Piano\"", "Track index 1: track 2 \"Flute\"",
        "Part 1: track index 0, ticks 0 to 3840", "Part 2: track index 1, ticks 0 to 3840",
        "Range: ticks 0 to 3840, shown ticks 0 to 3840", "Staff 1: track index 0, rows 2, system 1",
        "Staff 2: track index 0, rows 2, system 1", "Staff 3: track index 1, rows 1, system 1",
        "Bar 1: start 0, length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920",
        "Bar 2: start 1920, length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920",
    };
    for (const std::vector<std::string>& lines :
         {staff(1, true, "clef: tick 0, kind 0 \"Treble\"",
                {"chord: tick 0, length 960, group head, stem down 80", "note: tick 0, pitch 72, head 1, length 960, step 3",
                 "chord: tick 960, length 960, group head, stem down 80",
                 "note: tick 960, pitch 76, head 1, length 960, step 1"}),
          staff(2, false, "clef: tick 0, kind 1 \"Bass\"",
                {"chord: tick 0, length 960, group head, stem up 80", "note: tick 0, pitch 48, head 1, length 960, step 5",
                 "chord: tick 960, length 960, group head, stem up 80",
                 "note: tick 960, pitch 43, head 1, length 960, step 8"}),
          staff(3, true, "clef: tick 0, kind 0 \"Treble\"",
                {"chord: tick 0, length 1920, group head", "note: tick 0, pitch 59, head 0, length 1920, step 11"})})
        expected.insert(expected.end(), lines.begin(), lines.end());
    const std::vector<std::string> lines = withoutLayout(linesOf(run.out));
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;
}

// Two voices on one staff, each by its MIDI channel, and a piano part shown as two voices of
// one staff, parted at middle C: each voice its own chords, rests and stems.
TEST_F(CliScoreTest, VoicesOfAPolyphonicStaffKeepTheirOwnNotesRestsAndStems)
{
    // The choir's channel 1: E5 D5 C5 and a rest; channel 2: C4 as a half, a rest and G4,
    // then B3 in bar 2; one note on channel 3, which no voice has. The piano plays E5 over C3,
    // then C5 over G3, on one channel.
    const std::string csv = folder / "voices.csv";
    std::ofstream(csv) << "0, 0, Header, 1, 3, 480\n"
                          "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n"
                          "1, 3840, End_track\n"
                          "2, 0, Start_track\n2, 0, Title_t, \"Choir\"\n"
                          "2, 0, Note_on_c, 0, 76, 90\n2, 0, Note_on_c, 1, 60, 90\n"
                          "2, 480, Note_off_c, 0, 76, 0\n2, 480, Note_on_c, 0, 74, 90\n"
                          "2, 960, Note_off_c, 0, 74, 0\n2, 960, Note_off_c, 1, 60, 0\n2, 960, Note_on_c, 0, 72, 90\n"
                          "2, 1440, Note_off_c, 0, 72, 0\n2, 1440, Note_on_c, 1, 67, 90\n"
                          "2, 1920, Note_off_c, 1, 67, 0\n2, 1920, Note_on_c, 1, 59, 90\n"
                          "2, 2880, Note_on_c, 2, 79, 90\n2, 3360, Note_off_c, 2, 79, 0\n"
                          "2, 3840, Note_off_c, 1, 59, 0\n2, 3840, End_track\n"
                          "3, 0, Start_track\n3, 0, Title_t, \"Piano\"\n"
                          "3, 0, Note_on_c, 2, 76, 90\n3, 0, Note_on_c, 2, 48, 90\n"
                          "3, 960, Note_off_c, 2, 76, 0\n3, 960, Note_off_c, 2, 48, 0\n"
                          "3, 960, Note_on_c, 2, 72, 90\n3, 960, Note_on_c, 2, 55, 90\n"
                          "3, 1920, Note_off_c, 2, 72, 0\n3, 1920, Note_off_c, 2, 55, 0\n3, 3840, End_track\n"
                          "0, 0, End_of_file\n";
    const std::string project = importedFrom("Voices", csv);
    {
        ProjectInSession open(folder.path(), project);
        ASSERT_NE(open.document(), nullptr) << open.error;
        const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(open.document()->getRoot());
        ASSERT_EQ(tracks.size(), 2u);
        // As the polyphonic page makes them: Staff Mode "Polyphonic" and the preset "Optimize
        // Two Voices" (voice 1 on channel 1, stems auto; voice 2 on channel 2, stems down); the
        // piano first "Split" at its default, then "Polyphonic".
        Polyphonic byChannel;
        byChannel.setMode(Polyphonic::kPolyphonic);
        byChannel.applyPreset(1);
        Polyphonic bySplit;
        bySplit.setMode(Polyphonic::kSplit);
        bySplit.setMode(Polyphonic::kPolyphonic);
        bySplit.applyPreset(1);
        for (MSetStaffParam* command : {StaffAttributeAccess(tracks[0]).setPolyphonic(byChannel),
                                        StaffAttributeAccess(tracks[1]).setPolyphonic(bySplit)}) {
            ASSERT_NE(command, nullptr);
            command->execute();
            command->release();
        }
        ASSERT_TRUE(open.save());
    }
    // Read back from the saved project, which keeps both staves polyphonic.
    const CliRun run = cli({"score", project, "--tracks", "1,2", "--dump"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto voice = [](int32_t number, bool upper, const std::vector<std::string>& music) {
        const std::string prefix = "Staff " + std::to_string(number) + " ";
        std::vector<std::string> lines = {"quantize: tick 0, notes 120, rests 120, flags 0x400F",
                                          "measure: tick 0, barline 0", "clef: tick 0, kind 0 \"Treble\"",
                                          "key: tick 0, code 0 \"C maj/A min\""};
        // The second voice shares the first one's lines: no signature or name of its own.
        lines.push_back(upper ? "time: tick 0, 4/4" : "time: tick 0, 4/4, hidden");
        if (upper)
            lines.push_back("name: tick 0");
        lines.insert(lines.end(), music.begin(), music.end());
        lines.push_back("measure: tick 5760, barline 2");
        for (std::string& line : lines)
            line = prefix + line;
        return lines;
    };
    std::vector<std::string> expected = {
        "Score: tracks 2, parts 2", "Track index 0: track 1 \"Choir\"", "Track index 1: track 2 \"Piano\"",
        "Part 1: track index 0, ticks 0 to 5760", "Part 2: track index 1, ticks 0 to 3840",
        "Range: ticks 0 to 5760, shown ticks 0 to 5760",
        // A header a voice, on one staff.
        "Staff 1: track index 0, rows 1, system 1, voice 1, channel 1",
        "Staff 2: track index 0, rows 1, system 1, voice 2, channel 2, on the staff above",
        "Staff 3: track index 1, rows 1, system 1, voice 1, channel 1",
        "Staff 4: track index 1, rows 1, system 1, voice 2, channel 2, on the staff above",
        "Bar 1: start 0, length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920",
        "Bar 2: start 1920, length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920",
        "Bar 3: start 3840, length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920",
    };
    for (const std::vector<std::string>& lines : {
             // Channel 1's notes, stems up; its rests above the middle line, and where both
             // voices rest a whole bar, one rest in the middle.
             voice(1, true,
                   {"chord: tick 0, length 480, group head, stem up 68", "note: tick 0, pitch 76, head 2, length 480, step 1",
                    "chord: tick 480, length 480, group head, stem up 68",
                    "note: tick 480, pitch 74, head 2, length 480, step 2",
                    "chord: tick 960, length 480, group head, stem up 68",
                    "note: tick 960, pitch 72, head 2, length 480, step 3", "rest chord: tick 1440, length 480",
                    "rest: tick 1440, position 0", "measure: tick 1920, barline 0", "rest chord: tick 1920, length 1920",
                    "rest: tick 1920, whole bar, position -1", "measure: tick 3840, barline 0",
                    "rest chord: tick 3840, length 1920", "rest: tick 3840, whole bar, position 3"}),
             // Channel 2's, stems down, its rest low, the shared whole-bar rest not drawn; the
             // G5 on channel 3 is in neither voice.
             voice(2, false,
                   {"chord: tick 0, length 960, group head, stem down 68",
                    "note: tick 0, pitch 60, head 1, length 960, step 10", "rest chord: tick 960, length 480",
                    "rest: tick 960, position 8", "chord: tick 1440, length 480, group head, stem down 68",
                    "note: tick 1440, pitch 67, head 2, length 480, step 6", "measure: tick 1920, barline 0",
                    "chord: tick 1920, length 1920, group head", "note: tick 1920, pitch 59, head 0, length 1920, step 11",
                    "measure: tick 3840, barline 0", "rest chord: tick 3840, length 1920",
                    "rest: tick 3840, whole bar, hidden, position 7"}),
             // The piano's notes from middle C up, stems up: not one chord from E5 to C3.
             voice(3, true,
                   {"chord: tick 0, length 960, group head, stem up 68", "note: tick 0, pitch 76, head 1, length 960, step 1",
                    "chord: tick 960, length 960, group head, stem up 68",
                    "note: tick 960, pitch 72, head 1, length 960, step 3", "measure: tick 1920, barline 0",
                    "rest chord: tick 1920, length 1920", "rest: tick 1920, whole bar, position 3",
                    "measure: tick 3840, barline 0", "rest chord: tick 3840, length 1920",
                    "rest: tick 3840, whole bar, position 3"}),
             // Below it, stems down, on the same treble staff.
             voice(4, false,
                   {"chord: tick 0, length 960, group head, stem down 68",
                    "note: tick 0, pitch 48, head 1, length 960, step 17",
                    "chord: tick 960, length 960, group head, stem down 68",
                    "note: tick 960, pitch 55, head 1, length 960, step 13", "measure: tick 1920, barline 0",
                    "rest chord: tick 1920, length 1920", "rest: tick 1920, whole bar, hidden, position 7",
                    "measure: tick 3840, barline 0", "rest chord: tick 3840, length 1920",
                    "rest: tick 3840, whole bar, hidden, position 7"})})
        expected.insert(expected.end(), lines.begin(), lines.end());
    const std::vector<std::string> lines = withoutLayout(linesOf(run.out));
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;
}
// A channel-10 part shown by the staff's drum settings with the default drum map: a kit on a
// polyphonic staff in the drum clef (cymbals a voice with stems up, drums one with stems down),
// and hand percussion on a single line, without accidentals, its stems fixed.
TEST_F(CliScoreTest, DrumStavesShowTheirSoundsWhereTheDrumMapNotatesThem)
{
    // The kit: a crash and the closed hi-hat in eighths over bass drum and snare; bar 2 an
    // open hi-hat and a low tom. The percussion: cowbell, tambourine, an open triangle.
    const std::string csv = folder / "drums.csv";
    std::ofstream out(csv);
    out << "0, 0, Header, 1, 4, 480\n"
           "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n1, 3840, End_track\n"
           "2, 0, Start_track\n2, 0, Title_t, \"Kit\"\n";
    const struct {
        int32_t tick, length, pitch;
    } kit[] = {{0, 240, 49}, {0, 480, 36},   {240, 240, 42},  {480, 240, 42},  {480, 480, 38},
               {720, 240, 42}, {960, 240, 42}, {960, 480, 36}, {1200, 240, 42}, {1440, 240, 42},
               {1440, 480, 38}, {1680, 240, 42}, {1920, 960, 46}, {1920, 960, 45}},
      percussion[] = {{0, 480, 56}, {480, 480, 54}, {960, 960, 81}},
      bongos[] = {{0, 480, 60}, {480, 480, 61}, {960, 480, 60}, {1440, 480, 61}};
    const auto notes = [&out](int32_t track, const auto& list) {
        std::vector<std::pair<int32_t, std::string>> lines;
        for (const auto& n : list) {
            lines.push_back({2 * n.tick + 1, ", Note_on_c, 9, " + std::to_string(n.pitch) + ", 90"});
            lines.push_back({2 * (n.tick + n.length), ", Note_off_c, 9, " + std::to_string(n.pitch) + ", 0"});
        }
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, text] : lines)
            out << track << ", " << at / 2 << text << "\n";
        out << track << ", 3840, End_track\n";
    };
    notes(2, kit);
    out << "3, 0, Start_track\n3, 0, Title_t, \"Percussion\"\n";
    notes(3, percussion);
    out << "4, 0, Start_track\n4, 0, Title_t, \"Bongos\"\n";
    notes(4, bongos);
    out << "0, 0, End_of_file\n";
    out.close();
    const std::string project = importedFrom("Drums", csv);
    {
        ProjectInSession open(folder.path(), project);
        ASSERT_NE(open.document(), nullptr) << open.error;
        const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(open.document()->getRoot());
        ASSERT_EQ(tracks.size(), 3u);
        // The bongos' own drum map: the high one notated as C sharp 5, the low one as A sharp
        // 4 with a cross head.
        PDrumMap bongoMap("Bongos");
        for (const auto& [pitch, display, head] : {std::tuple{60, 73, 0}, std::tuple{61, 70, 3}}) {
            PDrumMapEntry sound = *bongoMap.getSoundForNote(pitch, PDrumMap::kModePitch);
            sound.displayNote = int8_t(display);
            sound.headSymbol = int8_t(head);
            ASSERT_TRUE(bongoMap.setSound(pitch, sound));
        }
        std::string error;
        ASSERT_TRUE(writeDrumMapFile(bongoMap, folder / "Bongos.drm", error)) << error;
        // As Staff Settings make them: "Use Drum Map", the clef "Drum" and two voices of one
        // staff ("Polyphonic", "Optimize Two Voices") for the kit; "Use Drum Map", "Single
        // Line" from 50 to 60, "No Accidentals" and "Fixed Stems" for the percussion.
        StaffDrumAttrib byMap;
        byMap.flags = 0x1;
        StaffKeyClefAttrib drumClef;
        drumClef.upperClef = 9;
        Polyphonic twoVoices;
        twoVoices.setMode(Polyphonic::kPolyphonic);
        twoVoices.applyPreset(1);
        StaffDrumAttrib singleLine;
        singleLine.flags = 0x1 | 0x2 | 0x4 | 0x8;
        singleLine.singleLowerPitch = 50;
        singleLine.singleUpperPitch = 60;
        StaffSizeAttrib oneLine;
        oneLine.numLines = 1;
        StaffDrumAttrib quiet;
        quiet.flags = 0x1 | 0x4;
        const StaffAttributeAccess kitStaff(tracks[0]), percussionStaff(tracks[1]), bongoStaff(tracks[2]);
        for (MSetStaffParam* command :
             {kitStaff.setDrum(byMap), kitStaff.setKeyClef(drumClef), kitStaff.setPolyphonic(twoVoices),
              percussionStaff.setDrum(singleLine), percussionStaff.setSize(oneLine), percussionStaff.setKeyClef(drumClef),
              bongoStaff.setDrum(quiet), bongoStaff.setKeyClef(drumClef)}) {
            ASSERT_NE(command, nullptr);
            command->execute();
            command->release();
        }
        ASSERT_TRUE(open.save());
    }
    // The bongos take their map as a user gives it them.
    const CliRun loaded = cli({"drummap", project, "--track", "3", "--load", folder / "Bongos.drm"});
    ASSERT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_EQ(loaded.out, "Track 3: drum map \"Bongos\"\n");
    const CliRun run = cli({"score", project, "--tracks", "1,2,3", "--dump"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto staff = [](int32_t number, bool shown, const std::vector<std::string>& music) {
        const std::string prefix = "Staff " + std::to_string(number) + " ";
        std::vector<std::string> lines = {"quantize: tick 0, notes 120, rests 120, flags 0x400F",
                                          "measure: tick 0, barline 0", "clef: tick 0, kind 9 \"Drum\"",
                                          "key: tick 0, code 0 \"C maj/A min\""};
        lines.push_back(shown ? "time: tick 0, 4/4" : "time: tick 0, 4/4, hidden");
        if (shown)
            lines.push_back("name: tick 0");
        lines.insert(lines.end(), music.begin(), music.end());
        lines.push_back("measure: tick 3840, barline 2");
        for (std::string& line : lines)
            line = prefix + line;
        return lines;
    };
    // The closed hi-hat's eighths, each a cross head on G5's space above the staff.
    std::vector<std::string> cymbals = {"chord: tick 0, length 240, group head, stem up 76",
                                        "note: tick 0, pitch 49, head 2, length 240, step -1",
                                        "chord: tick 240, length 240, stem up 85",
                                        "note: tick 240, pitch 42, head 3, length 240, step 1"};
    for (int32_t t = 480; t < 1920; t += 240) {
        const std::string tick = std::to_string(t);
        cymbals.push_back("chord: tick " + tick + ", length 240" + (t % 480 == 0 ? ", group head" : "") + ", stem up 72");
        cymbals.push_back("note: tick " + tick + ", pitch 42, head 3, length 240, step 1");
    }
    cymbals.insert(cymbals.end(), {"measure: tick 1920, barline 0",
                                   // The open hi-hat's half note keeps the head of its length.
                                   "chord: tick 1920, length 960, group head, stem up 68",
                                   "note: tick 1920, pitch 46, head 1, length 960, step 1",
                                   "rest chord: tick 2880, length 960", "rest: tick 2880, position 1"});
    std::vector<std::string> expected = {
        "Score: tracks 3, parts 3", "Track index 0: track 1 \"Kit\"", "Track index 1: track 2 \"Percussion\"",
        "Track index 2: track 3 \"Bongos\"", "Part 1: track index 0, ticks 0 to 3840",
        "Part 2: track index 1, ticks 0 to 3840", "Part 3: track index 2, ticks 0 to 3840",
        "Range: ticks 0 to 3840, shown ticks 0 to 3840",
        "Staff 1: track index 0, rows 1, system 1, voice 1, channel 1",
        "Staff 2: track index 0, rows 1, system 1, voice 2, channel 2, on the staff above",
        "Staff 3: track index 1, rows 1, system 1", "Staff 4: track index 2, rows 1, system 1",
        "Bar 1: start 0, length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920",
        "Bar 2: start 1920, length 1920, 4/4, multi-rest 0, beats 480 960 1440 1920, groups 960 1920",
    };
    for (const std::vector<std::string>& lines : {
             // The map's first voice: crash and hi-hats, stems up, whatever their channel.
             staff(1, true, cymbals),
             // Its second: bass drum on F4, snare on C5, the low tom on C4 with its slashed head.
             staff(2, false,
                   {"chord: tick 0, length 480, group head, stem down 68",
                    "note: tick 0, pitch 36, head 2, length 480, step 7",
                    "chord: tick 480, length 480, group head, stem down 80",
                    "note: tick 480, pitch 38, head 2, length 480, step 3",
                    "chord: tick 960, length 480, group head, stem down 68",
                    "note: tick 960, pitch 36, head 2, length 480, step 7",
                    "chord: tick 1440, length 480, group head, stem down 80",
                    "note: tick 1440, pitch 38, head 2, length 480, step 3", "measure: tick 1920, barline 0",
                    "chord: tick 1920, length 960, group head, stem down 68",
                    "note: tick 1920, pitch 45, head 14, length 960, step 10", "rest chord: tick 2880, length 960",
                    "rest: tick 2880, position 9"}),
             // One line: cowbell and tambourine (50 to 60) on it, the triangle above it; the
             // stems end where the settings fix them (42 units down), however high the note.
             staff(3, true,
                   {"chord: tick 0, length 480, group head, stem down 120",
                    "note: tick 0, pitch 56, head 2, length 480, step 4",
                    "chord: tick 480, length 480, group head, stem down 120",
                    "note: tick 480, pitch 54, head 2, length 480, step 4",
                    "chord: tick 960, length 960, group head, stem down 132",
                    "note: tick 960, pitch 81, head 1, length 960, step 3", "measure: tick 1920, barline 0",
                    "rest chord: tick 1920, length 1920", "rest: tick 1920, whole bar"}),
             // The track's own map: C sharp 5 and B flat 4, neither with its accidental; the
             // low bongo's cross head.
             staff(4, true,
                   {"chord: tick 0, length 480, group head, stem down 80",
                    "note: tick 0, pitch 60, head 2, length 480, step 3",
                    "chord: tick 480, length 480, group head, stem down 80",
                    "note: tick 480, pitch 61, head 3, length 480, step 4",
                    "chord: tick 960, length 480, group head, stem down 80",
                    "note: tick 960, pitch 60, head 2, length 480, step 3",
                    "chord: tick 1440, length 480, group head, stem down 80",
                    "note: tick 1440, pitch 61, head 3, length 480, step 4", "measure: tick 1920, barline 0",
                    "rest chord: tick 1920, length 1920", "rest: tick 1920, whole bar"})})
        expected.insert(expected.end(), lines.begin(), lines.end());
    expected.insert(expected.end(),
                    {"Staff 1 drums: map \"GM Map\"", "Staff 2 drums: map \"GM Map\"",
                     "Staff 3 settings: lines 1, line space 3, size 100, tablature off, strings 64 59 55 50 45 40",
                     "Staff 3 drums: map \"GM Map\", single line 50 to 60, no accidentals, fixed stems -12 and 42",
                     "Staff 4 drums: map \"Bongos\", no accidentals"});
    const std::vector<std::string> lines = withoutLayout(linesOf(run.out));
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i + 1;

    // Drawn as the program draws it.
    const std::filesystem::path picture = std::filesystem::path(folder.path()) / "drums.png";
    const CliRun drawn = drawing({"score", project, "--tracks", "1,2,3", "--png", picture.string(), "--resolution", "100"});
    ASSERT_EQ(drawn.code, 0) << drawn.err;
    const std::optional<raster::PixelMap> page = raster::readPngFile(folder / "drums-1.png");
    ASSERT_TRUE(page.has_value());
    lumetra::testing::expectGolden(*page, LUMETRA_CLI_TEST_DATA, "cli-score-drum-staves");
}


struct DumpedSystem {
    int page = 0, first = 0, last = 0, from = 0, to = 0, y = 0;
    std::vector<int> widths;
};

std::vector<DumpedSystem> systemsOf(const std::vector<std::string>& layout)
{
    std::vector<DumpedSystem> systems;
    for (const std::string& line : layout) {
        DumpedSystem s;
        int number = 0, consumed = 0;
        if (std::sscanf(line.c_str(), "System %d: page %d, bars %d to %d, ticks %d to %d, y %d, widths%n", &number,
                        &s.page, &s.first, &s.last, &s.from, &s.to, &s.y, &consumed) != 7)
            continue;
        std::istringstream widths(line.substr(size_t(consumed)));
        for (int w = 0; widths >> w;)
            s.widths.push_back(w);
        systems.push_back(s);
    }
    return systems;
}

// The score of three tracks over 24 bars: in edit mode fitted to the window's line, four bars
// at most a line, the project untouched; on pages (--page) a new layout stored with the
// project, which the next run reads back, a stored change of it included.
TEST_F(CliScoreTest, TheScoreIsLaidOutInLinesAndItsPageLayoutIsStoredWithTheProject)
{
    const std::string project = longProject();
    const CliRun edit = cli({"score", project, "--tracks", "1,2,3", "--dump"});
    ASSERT_EQ(edit.code, 0) << edit.err;
    const std::vector<std::string> editLayout = layoutOf(edit.out);
    ASSERT_FALSE(editLayout.empty()) << edit.out;
    EXPECT_EQ(editLayout[0].rfind("Layout: \"Layout Piano\", new, edit mode, line width 2320, systems ", 0), 0u)
        << editLayout[0];
    const std::vector<DumpedSystem> lines = systemsOf(editLayout);
    ASSERT_GE(lines.size(), 6u);
    int expectedFirst = 1, expectedFrom = 0;
    for (const DumpedSystem& s : lines) {
        EXPECT_EQ(s.first, expectedFirst);
        EXPECT_EQ(s.from, expectedFrom);
        EXPECT_LE(s.last - s.first + 1, 4);
        EXPECT_EQ(int(s.widths.size()), s.last - s.first + 1);
        int sum = 0;
        for (const int w : s.widths)
            sum += w;
        // The line is filled up to the whole units the bars could share; the last, of one
        // closing bar, keeps its natural width.
        EXPECT_LE(sum, 2320) << s.first;
        if (&s == &lines.back())
            EXPECT_LT(4 * sum, 3 * 2320) << s.first;
        else
            EXPECT_GT(sum, 2320 - 2 * int(s.widths.size())) << s.first;
        expectedFirst = s.last + 1;
        expectedFrom = s.to;
    }
    EXPECT_GE(expectedFrom, 46080);
    EXPECT_EQ(edit.out.find("Score Error"), std::string::npos) << edit.out;
    // Nothing was stored: the next edit run makes its layout anew.
    EXPECT_EQ(layoutOf(cli({"score", project, "--tracks", "1,2,3", "--dump"}).out), editLayout);

    const CliRun page = cli({"score", project, "--tracks", "1,2,3", "--dump", "--page"});
    ASSERT_EQ(page.code, 0) << page.err;
    std::vector<std::string> pageLayout = layoutOf(page.out);
    ASSERT_FALSE(pageLayout.empty()) << page.out;
    EXPECT_EQ(pageLayout[0].rfind("Layout: \"Layout Piano\", new, page mode, ", 0), 0u) << pageLayout[0];
    const std::vector<DumpedSystem> pageLines = systemsOf(pageLayout);
    ASSERT_GE(pageLines.size(), 6u);
    EXPECT_EQ(pageLines[0].page, 1);
    for (size_t i = 0; i + 1 < pageLines.size(); ++i)
        EXPECT_EQ(pageLines[i].last - pageLines[i].first + 1, 4) << i;
    // The second run finds the stored layout: the same lines and pages.
    const CliRun again = cli({"score", project, "--tracks", "1,2,3", "--dump", "--page"});
    ASSERT_EQ(again.code, 0) << again.err;
    std::vector<std::string> againLayout = layoutOf(again.out);
    ASSERT_FALSE(againLayout.empty());
    EXPECT_EQ(againLayout[0].rfind("Layout: \"Layout Piano\", stored, page mode, ", 0), 0u) << againLayout[0];
    EXPECT_EQ(std::vector<std::string>(againLayout.begin() + 1, againLayout.end()),
              std::vector<std::string>(pageLayout.begin() + 1, pageLayout.end()));

    // Two bars on the stored first line: the next run shows them so.
    {
        ProjectInSession open(folder.path(), project);
        ASSERT_NE(open.document(), nullptr) << open.error;
        PLayoutTrack* layouts = PLayoutTrack::existing(open.document()->getRoot());
        ASSERT_NE(layouts, nullptr);
        ASSERT_EQ(layouts->getEventCount(), 1);
        auto* layout = static_cast<MLayout*>(layouts->getEvent(0));
        EXPECT_EQ(layout->trackIds->getCount(), 3);
        layout->markerTree->setBarCount(*layout->markerTree->firstSystem(), 2);
        open.document()->getRoot()->setModified();
        ASSERT_TRUE(open.save());
    }
    const std::vector<DumpedSystem> changed = systemsOf(layoutOf(cli({"score", project, "--tracks", "1,2,3", "--dump", "--page"}).out));
    ASSERT_GE(changed.size(), 2u);
    EXPECT_EQ(changed[0].last, 2);
    EXPECT_EQ(changed[1].first, 3);
    EXPECT_EQ(changed[1].last, 6);
    // Two of the tracks: a layout of their own; the three tracks keep theirs.
    const std::vector<std::string> two = layoutOf(cli({"score", project, "--tracks", "1,2", "--dump", "--page"}).out);
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(two[0].rfind("Layout: \"Layout Piano\", new, page mode, ", 0), 0u) << two[0];
    const std::vector<std::string> three = layoutOf(cli({"score", project, "--tracks", "1,2,3", "--dump", "--page"}).out);
    ASSERT_FALSE(three.empty());
    EXPECT_EQ(three[0].rfind("Layout: \"Layout Piano\", stored, ", 0), 0u) << three[0];
    EXPECT_EQ(systemsOf(three)[0].last, 2);
}

// Auto layout from the command line: lines of the asked-for bars laid out into pages, each
// line's bars justified, the layout stored; the bars of a line are 1 to 20 and need --page.
TEST_F(CliScoreTest, AutoLayoutMakesLinesOfTheBarsAskedForIntoPagesAndStoresThem)
{
    const std::string project = longProject();
    for (const char* refused : {"0", "21", "x"}) {
        const CliRun bad = cli({"score", project, "--tracks", "1,2,3", "--dump", "--page", "--auto-layout", refused});
        EXPECT_NE(bad.code, 0) << refused;
        EXPECT_NE(bad.err.find("--auto-layout takes the bars of a line, from 1 to 20"), std::string::npos) << bad.err;
    }
    const CliRun noPage = cli({"score", project, "--tracks", "1,2,3", "--dump", "--auto-layout", "3"});
    EXPECT_NE(noPage.code, 0);
    EXPECT_NE(noPage.err.find("--auto-layout needs --page"), std::string::npos) << noPage.err;

    const std::vector<DumpedSystem> plain =
        systemsOf(layoutOf(cli({"score", project, "--tracks", "1,2,3", "--dump", "--page"}).out));
    ASSERT_FALSE(plain.empty());
    const int lastBar = plain.back().last;
    for (const int bars : {1, 3, 20}) {
        SCOPED_TRACE(bars);
        const CliRun run = cli({"score", project, "--tracks", "1,2,3", "--dump", "--page", "--auto-layout",
                                std::to_string(bars)});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out.find("Auto layout failed"), std::string::npos) << run.out;
        const std::vector<DumpedSystem> lines = systemsOf(layoutOf(run.out));
        ASSERT_FALSE(lines.empty()) << run.out;
        int pages = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const DumpedSystem& s = lines[i];
            // Every line but the last holds the bars asked for, the whole score in order; twenty
            // of these bars do not fit a line at their closest, so those lines hold fewer.
            if (i + 1 < lines.size()) {
                if (bars <= 3) {
                    EXPECT_EQ(s.last - s.first + 1, bars) << i;
                } else {
                    EXPECT_LT(s.last - s.first + 1, bars) << i;
                }
                EXPECT_GE(s.last - s.first + 1, 1) << i;
            }
            EXPECT_EQ(s.first, i ? lines[i - 1].last + 1 : 1);
            EXPECT_GE(s.page, pages);
            EXPECT_LE(s.page, pages + 1) << "pages follow one another";
            pages = s.page;
        }
        EXPECT_EQ(lines.back().last, lastBar);
        if (bars == 1) {
            EXPECT_GT(pages, 1) << "a line of three staves a bar fills more than a page";
        }
        // Stored: the next plain run shows the same lines and pages.
        const CliRun again = cli({"score", project, "--tracks", "1,2,3", "--dump", "--page"});
        ASSERT_EQ(again.code, 0) << again.err;
        const std::vector<std::string> layout = layoutOf(again.out);
        ASSERT_FALSE(layout.empty());
        EXPECT_EQ(layout[0].rfind("Layout: \"Layout Piano\", stored, page mode, ", 0), 0u) << layout[0];
        const std::vector<DumpedSystem> stored = systemsOf(layout);
        ASSERT_EQ(stored.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(stored[i].page, lines[i].page) << i;
            EXPECT_EQ(stored[i].widths, lines[i].widths) << i;
        }
    }
}

// The score's pages into a PDF file: lumetra-cli draws no score and refuses, writing
// nothing; the program that draws (`lumetra --cli`) lays the score out on pages, runs auto
// layout when asked, prints every page and stores the new layout, which the next run finds
// (the same pages, no new layout).
TEST_F(CliScoreTest, ThePagesArePrintedIntoAPdfFile)
{
    if (!haveTool("pdfinfo") || !haveTool("pdftoppm"))
        GTEST_SKIP() << "pdfinfo and pdftoppm (poppler-utils) read the printed file";
    const std::string project = longProject();
    const std::filesystem::path pdf = std::filesystem::path(folder.path()) / "score.pdf";
    const CliRun refused = cli({"score", project, "--tracks", "1,2,3", "--pdf", pdf.string()});
    EXPECT_EQ(refused.code, 4);
    EXPECT_NE(refused.err.find("lumetra-cli draws no score: print it with `lumetra --cli score ...`"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(pdf));
    const CliRun noName = cli({"score", project, "--tracks", "1,2,3", "--pdf", ""});
    EXPECT_NE(noName.code, 0);
    EXPECT_NE(noName.err.find("--pdf takes the name of the PDF file to write"), std::string::npos) << noName.err;

    auto program = [this](std::vector<std::string> arguments) {
        arguments = withHomes(folder.path(), std::move(arguments));
        arguments.insert(arguments.begin(), "--cli");
        return runProgram(LUMETRA_APP, arguments);
    };
    auto pagesOf = [](const std::filesystem::path& file) {
        FILE* info = ::popen(("pdfinfo '" + file.string() + "' 2>/dev/null").c_str(), "r");
        int pages = -1;
        char line[512];
        while (info && std::fgets(line, sizeof line, info))
            if (std::sscanf(line, "Pages: %d", &pages) == 1)
                break;
        if (info)
            ::pclose(info);
        return pages;
    };
    // A file that cannot be written: the pages are not printed and nothing is stored.
    const std::filesystem::path nowhere = std::filesystem::path(folder.path()) / "missing" / "score.pdf";
    const CliRun unwritable = program({"score", project, "--tracks", "1,2,3", "--pdf", nowhere.string()});
    EXPECT_EQ(unwritable.code, 5);
    EXPECT_NE(unwritable.err.find("the score was not printed"), std::string::npos) << unwritable.err;
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    const CliRun printed = program({"score", project, "--tracks", "1,2,3", "--pdf", pdf.string(), "--auto-layout", "4"});
    ASSERT_EQ(printed.code, 0) << printed.err;
    int pages = 0;
    char said[64] = {};
    ASSERT_EQ(std::sscanf(printed.out.c_str(), "Printed %d %63s", &pages, said), 2) << printed.out;
    EXPECT_NE(printed.out.find(" to " + pdf.string()), std::string::npos) << printed.out;
    EXPECT_EQ(printed.out.find("Layout: "), std::string::npos) << "no listing without --dump";
    EXPECT_GE(pages, 2) << "24 bars of three staves in lines of four bars fill more than a page";
    EXPECT_EQ(pagesOf(pdf), pages);
    const std::string prefix = (std::filesystem::path(folder.path()) / "page").string();
    ASSERT_EQ(std::system(("pdftoppm -r 72 -png -f 1 -l 1 '" + pdf.string() + "' '" + prefix + "'").c_str()), 0);
    std::filesystem::path first;
    for (const char* suffix : {"-1.png", "-01.png", "-001.png"})
        if (std::filesystem::exists(prefix + suffix))
            first = prefix + suffix;
    ASSERT_FALSE(first.empty());
    const std::optional<raster::PixelMap> page = raster::readPngFile(first.string());
    ASSERT_TRUE(page.has_value());
    lumetra::testing::expectGolden(*page, LUMETRA_CLI_TEST_DATA, "cli-score-pdf-page-1");

    // The stored layout: the same pages, and no layout added to the project.
    const std::filesystem::path again = std::filesystem::path(folder.path()) / "again.pdf";
    const CliRun second = program({"score", project, "--tracks", "1,2,3", "--pdf", again.string(), "--dump"});
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_NE(second.out.find("Layout: \"Layout Piano\", stored, page mode, "), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("Printed " + std::to_string(pages) + " pages to "), std::string::npos) << second.out;
    EXPECT_EQ(pagesOf(again), pages);
    ProjectInSession open(folder.path(), project);
    ASSERT_NE(open.document(), nullptr) << open.error;
    PLayoutTrack* layouts = PLayoutTrack::existing(open.document()->getRoot());
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(layouts->getEventCount(), 1);
}

// The score's pages as pictures, one PNG a page at the resolution asked (the printable page of
// the printer's A4 sheet, 559 by 806 points, in pixels), and a PDF at the resolution but never
// below 300 dpi. lumetra-cli refuses to draw; options outside their bounds change nothing; a
// resolution whose page would not fit a picture writes nothing.
TEST_F(CliScoreTest, ThePagesAreExportedAsPicturesAtTheResolution)
{
    const std::string project = longProject();
    const std::filesystem::path root(folder.path());
    auto program = [this](std::vector<std::string> arguments) {
        arguments = withHomes(folder.path(), std::move(arguments));
        arguments.insert(arguments.begin(), "--cli");
        return runProgram(LUMETRA_APP, arguments);
    };
    auto picturesIn = [](const std::filesystem::path& dir, const std::string& base) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (const std::string name = entry.path().filename().string();
                name.rfind(base + "-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
                names.push_back(name);
        std::sort(names.begin(), names.end());
        return names;
    };

    const CliRun refused = cli({"score", project, "--tracks", "1,2,3", "--png", (root / "score.png").string()});
    EXPECT_EQ(refused.code, 4);
    EXPECT_NE(refused.err.find("lumetra-cli draws no score"), std::string::npos) << refused.err;
    EXPECT_TRUE(picturesIn(root, "score").empty());

    const struct {
        std::vector<std::string> options;
        const char* said;
    } malformed[] = {
        {{"--png", ""}, "--png takes the name of the pictures to write"},
        {{"--png", "a.png", "--resolution", "71"}, "--resolution takes dots per inch, from 72 to 2400, not \"71\""},
        {{"--png", "a.png", "--resolution", "2401"}, "--resolution takes dots per inch, from 72 to 2400, not \"2401\""},
        {{"--png", "a.png", "--resolution", "300dpi"}, "--resolution takes dots per inch"},
        {{"--dump", "--resolution", "300"}, "--resolution needs --pdf or --png"},
        {{"--png", "a.png", "--pdf", "a.pdf"}, "score takes --pdf or --png, not both"},
    };
    for (const auto& c : malformed) {
        std::vector<std::string> arguments = {"score", project, "--tracks", "1,2,3"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CliRun run = program(arguments);
        EXPECT_EQ(run.code, 1) << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    EXPECT_TRUE(picturesIn(root, "a").empty());

    // At the lowest resolution, the highest and those a page may have as a picture: every page
    // a picture of the printable page's pixels; none where the page would be too large.
    const struct {
        const char* resolution; // none: the pictures' default
        int32_t width, height;  // 0: refused
    } sizes[] = {
        {nullptr, 559, 806}, {"72", 559, 806}, {"73", 567, 817}, {"150", 1165, 1679}, {"2400", 0, 0},
    };
    int32_t pages = 0;
    for (const auto& c : sizes) {
        const std::string base = std::string("score") + (c.resolution ? c.resolution : "");
        std::vector<std::string> arguments = {"score", project, "--tracks", "1,2,3", "--png", (root / (base + ".png")).string(),
                                              "--auto-layout", "4", "--dump"};
        if (c.resolution) {
            arguments.push_back("--resolution");
            arguments.push_back(c.resolution);
        }
        const CliRun run = program(arguments);
        const std::vector<std::string> names = picturesIn(root, base);
        if (c.width == 0) {
            EXPECT_EQ(run.code, 5) << c.resolution;
            EXPECT_NE(run.err.find("the score was not exported: a page at 2400 dpi would be 18633 x 26867 pixels, "
                                   "more than a picture may hold"),
                      std::string::npos)
                << run.err;
            EXPECT_TRUE(names.empty());
            continue;
        }
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<std::string> layout = layoutOf(run.out);
        ASSERT_FALSE(layout.empty());
        ASSERT_EQ(std::sscanf(layout[0].substr(layout[0].rfind(", pages ")).c_str(), ", pages %d", &pages), 1) << layout[0];
        EXPECT_GE(pages, 2);
        EXPECT_NE(run.out.find("Exported " + std::to_string(pages) + " pictures as " + (root / base).string() + "-N.png"),
                  std::string::npos)
            << run.out;
        ASSERT_EQ(names.size(), size_t(pages)) << base;
        for (int32_t page = 1; page <= pages; ++page) {
            const std::optional<raster::PixelMap> picture =
                raster::readPngFile((root / (base + "-" + std::to_string(page) + ".png")).string());
            ASSERT_TRUE(picture.has_value()) << base << " page " << page;
            EXPECT_EQ(picture->width(), c.width) << base << " page " << page;
            EXPECT_EQ(picture->height(), c.height) << base << " page " << page;
        }
        if (!c.resolution) {
            const std::optional<raster::PixelMap> first = raster::readPngFile((root / "score-1.png").string());
            ASSERT_TRUE(first.has_value());
            lumetra::testing::expectGolden(*first, LUMETRA_CLI_TEST_DATA, "cli-score-picture-page-1");
        }
    }

    // A PDF's pages are vectors on the grid of the resolution, never coarser than 300 dpi: path
    // operators and text, and no picture.
    for (const char* resolution : {"299", "300", "301"}) {
        SCOPED_TRACE(resolution);
        const std::filesystem::path pdf = root / (std::string("score") + resolution + ".pdf");
        const CliRun run = program({"score", project, "--tracks", "1,2,3", "--pdf", pdf.string(), "--resolution", resolution});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("Printed " + std::to_string(pages) + " pages to " + pdf.string()), std::string::npos)
            << run.out;
        const auto read = lumetra::testing::readPdfPages(pdf.string());
        ASSERT_TRUE(read);
        ASSERT_EQ(read->size(), size_t(pages));
        for (const lumetra::testing::PdfPage& page : *read) {
            EXPECT_EQ(page.pictures, 0);
            EXPECT_GT(page.count("f"), 0) << "filled paths";
            EXPECT_GT(page.count("l") + page.count("re"), 0) << "lines or rectangles";
            EXPECT_GT(page.count("c"), 0) << "the symbols' curves";
            EXPECT_GT(page.count("Tj") + page.count("TJ"), 0) << "text";
        }
    }
}

// The PDF's pages drawn back match the pictures of the same pages at the same resolution: every
// ink pixel of one has ink of the other within two pixels, and the amounts of ink agree within
// 1 % (they differ by 0.15 % here). Ink is a pixel darker than mid grey. Both place every shape on the same grid of 300 dpi;
// an edge through a pixel is decided by the raster core's pixel centres on one side and by
// poppler's coverage on the other (a pixel), and text is hinted to whole pixels in the pictures
// but set as the font's outlines in the PDF (one more): within one pixel a few pixels of text
// are left over, within two none. A symbol or line missing or moved by three pixels, or the
// staff lines drawn twice as thick, fails. The PDF's text reads as the staves' names.
TEST_F(CliScoreTest, ThePdfsVectorPagesMatchThePicturesOfThePages)
{
    if (!haveTool("pdftoppm") || !haveTool("pdftotext"))
        GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) read the printed file";
    const std::string project = longProject();
    const std::filesystem::path root(folder.path());
    auto program = [this](std::vector<std::string> arguments) {
        arguments = withHomes(folder.path(), std::move(arguments));
        arguments.insert(arguments.begin(), "--cli");
        return runProgram(LUMETRA_APP, arguments);
    };
    const CliRun pictures = program({"score", project, "--tracks", "1,2,3", "--png", (root / "page.png").string(),
                                     "--resolution", "300", "--auto-layout", "4"});
    ASSERT_EQ(pictures.code, 0) << pictures.err;
    const std::filesystem::path pdf = root / "score.pdf";
    const CliRun printed = program({"score", project, "--tracks", "1,2,3", "--pdf", pdf.string()});
    ASSERT_EQ(printed.code, 0) << printed.err;
    const auto read = lumetra::testing::readPdfPages(pdf.string());
    ASSERT_TRUE(read);
    ASSERT_GE(read->size(), 2u);
    // The printable area starts 18 points (75 pixels at 300 dpi) into the sheet.
    constexpr int kBorder = 75;
    for (size_t page = 1; page <= read->size(); ++page) {
        SCOPED_TRACE(page);
        const auto picture = raster::readPngFile((root / ("page-" + std::to_string(page) + ".png")).string());
        ASSERT_TRUE(picture);
        const auto drawn = lumetra::testing::renderPdfArea(pdf.string(), int(page), 300, kBorder, kBorder, picture->width(),
                                         picture->height(), (root / ("drawn-" + std::to_string(page))).string());
        ASSERT_TRUE(drawn);
        const lumetra::testing::InkComparison ink = lumetra::testing::compareInk(*picture, *drawn, 2);
        EXPECT_GT(ink.inkA, picture->width()) << "a page of staves";
        EXPECT_EQ(ink.unmatched, 0) << "in columns " << ink.left << " to " << ink.right << ", rows " << ink.top << " to "
                                    << ink.bottom;
        EXPECT_LE(std::abs(ink.inkA - ink.inkB) * 100, ink.inkA) << ink.inkA << " ink pixels against " << ink.inkB;
    }
    FILE* text = ::popen(("pdftotext -f 1 -l 1 '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
    ASSERT_NE(text, nullptr);
    std::string words;
    char chunk[512];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, text)) > 0;)
        words.append(chunk, n);
    ::pclose(text);
    EXPECT_NE(words.find("Piano"), std::string::npos) << words;
}

// The rows of a picture that a staff line crosses: rows at least half as wide as the picture
// in black pixels, runs of such rows taken as one line (its first row).
std::vector<int32_t> staffLineRows(const raster::PixelMap& picture)
{
    std::vector<int32_t> rows;
    bool inLine = false;
    for (int32_t y = 0; y < picture.height(); ++y) {
        int32_t dark = 0;
        for (int32_t x = 0; x < picture.width(); ++x)
            dark += (picture.value(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
        const bool line = dark * 2 >= picture.width();
        if (line && !inLine)
            rows.push_back(y);
        inLine = line;
    }
    return rows;
}

// The staves' size and line space from their settings, on the page: the lines of the staff
// with a line space of 5 at 150 % are 5/3 × 1.5 as far apart as those of a plain staff, those of
// the staff at half size half as far; the first system's line rows, the whole dump and the
// picture (looked at) show it.
TEST_F(CliScoreTest, TheStavesSizeAndLineSpaceAreDrawn)
{
    const std::string project = longProject();
    {
        ProjectInSession open(folder.path(), project);
        ASSERT_NE(open.document(), nullptr) << open.error;
        const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(open.document()->getRoot());
        ASSERT_EQ(tracks.size(), 3u);
        const auto store = [](MTrackEvent* track, int16_t system, int16_t linespace) {
            StaffSizeAttrib size;
            size.system = system;
            size.linespace = linespace;
            MSetStaffParam* command = StaffAttributeAccess(track).setSize(size);
            ASSERT_NE(command, nullptr);
            command->execute();
            command->release();
        };
        store(tracks[1], 50, 3);
        store(tracks[2], 150, 5);
        ASSERT_TRUE(open.save());
    }
    const std::filesystem::path root(folder.path());
    std::vector<std::string> arguments = {"score", project, "--tracks", "1,2,3", "--png", (root / "sized.png").string(),
                                          "--resolution", "100", "--dump"};
    arguments = withHomes(folder.path(), std::move(arguments));
    arguments.insert(arguments.begin(), "--cli");
    const CliRun run = runProgram(LUMETRA_APP, arguments);
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* line : {"Staff 2 settings: lines 5, line space 3, size 50, tablature off",
                             "Staff 3 settings: lines 5, line space 5, size 150, tablature off"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    const std::optional<raster::PixelMap> page = raster::readPngFile((root / "sized-1.png").string());
    ASSERT_TRUE(page.has_value());
    lumetra::testing::expectGolden(*page, LUMETRA_CLI_TEST_DATA, "cli-score-sized-staves");
    const std::vector<int32_t> rows = staffLineRows(*page);
    ASSERT_GE(rows.size(), 15u) << "three staves of five lines";
    std::vector<int32_t> gaps;
    for (size_t staff = 0; staff < 3; ++staff)
        gaps.push_back((rows[staff * 5 + 4] - rows[staff * 5]) / 4);
    EXPECT_NEAR(double(gaps[1]), gaps[0] * 0.5, 1.0) << "half size halves the line space";
    EXPECT_NEAR(double(gaps[2]), gaps[0] * 5.0 / 3.0 * 1.5, 1.0) << "line space 5 against 3, at 150 %";
}

// Every system of the page stands whole on it, however tall the staves' settings make them: the
// line spaces at the settings' limit of 8, one below and one above it (shown as 8), and the sizes
// at and beside their limits of 25 and 250 %. The pictures of the pages hold each system's 15
// staff lines (three staves of five) or none of them, and the 24 bars' six systems once over all
// pages (a system that ran off the page's foot lost its lower lines).
TEST_F(CliScoreTest, TheSystemsOfTallStavesStandWholeOnTheirPages)
{
    const std::string project = longProject();
    const struct {
        int16_t system;
        int16_t linespace;
    } cases[] = {{100, 7}, {100, 8}, {100, 9}, {24, 3}, {25, 3}, {26, 3}, {249, 3}, {250, 3}, {251, 3}, {250, 8}};
    const std::filesystem::path root(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.system << ", line space " << c.linespace);
        {
            ProjectInSession open(folder.path(), project);
            ASSERT_NE(open.document(), nullptr) << open.error;
            for (MTrackEvent* track : PAddTracks::listTracks(open.document()->getRoot())) {
                StaffSizeAttrib size;
                size.system = c.system;
                size.linespace = c.linespace;
                MSetStaffParam* command = StaffAttributeAccess(track).setSize(size);
                ASSERT_NE(command, nullptr);
                command->execute();
                command->release();
            }
            ASSERT_TRUE(open.save());
        }
        const std::string stem = "tall-" + std::to_string(c.system) + "-" + std::to_string(c.linespace);
        // The lines of a quarter-size staff stand a pixel or two apart at 100 dpi: such pages are
        // drawn finer.
        std::vector<std::string> arguments = {"score", project, "--tracks", "1,2,3", "--png",
                                              (root / (stem + ".png")).string(), "--resolution",
                                              c.system <= 26 ? "300" : "100"};
        arguments = withHomes(folder.path(), std::move(arguments));
        arguments.insert(arguments.begin(), "--cli");
        const CliRun run = runProgram(LUMETRA_APP, arguments);
        ASSERT_EQ(run.code, 0) << run.err;
        size_t lines = 0;
        int32_t pages = 0;
        for (int32_t page = 1; std::filesystem::exists(root / (stem + "-" + std::to_string(page) + ".png")); ++page) {
            const std::optional<raster::PixelMap> picture =
                raster::readPngFile((root / (stem + "-" + std::to_string(page) + ".png")).string());
            ASSERT_TRUE(picture.has_value());
            const std::vector<int32_t> rows = staffLineRows(*picture);
            EXPECT_EQ(rows.size() % 15, 0u) << "page " << page << " cuts a system: " << rows.size() << " staff lines";
            lines += rows.size();
            pages = page;
            // Where the names stand on these pages is measured by
            // TheStaffNamesStandBetweenTheirStaffAndTheStaffAbove.
        }
        EXPECT_GE(pages, 1);
        EXPECT_EQ(lines, 6u * 15u) << "each of the six systems once, whole";
    }
}

// A picture's ink (every pixel that is not white) in 8-connected pieces: each pixel's piece
// (-1 for white) and each piece's box.
struct InkPieces {
    struct Box {
        int32_t left, top, right, bottom;
    };
    std::vector<int32_t> pieceOf;
    std::vector<Box> boxes;
    int32_t width = 0;
    int32_t at(int32_t x, int32_t y) const { return pieceOf[size_t(y) * size_t(width) + size_t(x)]; }
};

InkPieces inkPieces(const raster::PixelMap& picture)
{
    InkPieces pieces;
    const int32_t w = picture.width(), h = picture.height();
    pieces.width = w;
    pieces.pieceOf.assign(size_t(w) * size_t(h), -1);
    const auto ink = [&](int32_t x, int32_t y) {
        const raster::Rgb c = picture.color(x, y);
        return c.red != 0xFFFF || c.green != 0xFFFF || c.blue != 0xFFFF;
    };
    std::vector<std::pair<int32_t, int32_t>> pending;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (pieces.at(x, y) >= 0 || !ink(x, y))
                continue;
            const auto piece = int32_t(pieces.boxes.size());
            pieces.boxes.push_back({x, y, x, y});
            InkPieces::Box& box = pieces.boxes.back();
            pending.assign(1, {x, y});
            pieces.pieceOf[size_t(y) * size_t(w) + size_t(x)] = piece;
            while (!pending.empty()) {
                const auto [px, py] = pending.back();
                pending.pop_back();
                box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px), std::max(box.bottom, py)};
                for (int32_t ny = std::max(py - 1, 0); ny <= std::min(py + 1, h - 1); ++ny)
                    for (int32_t nx = std::max(px - 1, 0); nx <= std::min(px + 1, w - 1); ++nx)
                        if (pieces.at(nx, ny) < 0 && ink(nx, ny)) {
                            pieces.pieceOf[size_t(ny) * size_t(w) + size_t(nx)] = piece;
                            pending.push_back({nx, ny});
                        }
            }
        }
    return pieces;
}

// The bar number over the staff whose top line is on `top` (lines `space` apart), at its line's
// start: its ink is the one piece that ends within two spaces above the top line, no wider than
// two spaces (one digit), and its box widened by one pixel holds no other ink (a number touching
// an accidental would be one piece with the staff).
void expectNumberStandsClear(const raster::PixelMap& page, int32_t top, int32_t space)
{
    const InkPieces pieces = inkPieces(page);
    // Pieces ending within two spaces above the top line: the number alone (the staff's name
    // stands higher).
    std::vector<int32_t> numbers;
    for (size_t i = 0; i < pieces.boxes.size(); ++i)
        if (pieces.boxes[i].bottom < top && pieces.boxes[i].bottom >= top - 2 * space)
            numbers.push_back(int32_t(i));
    ASSERT_EQ(numbers.size(), 1u) << "the bar number stands apart from the staff";
    const InkPieces::Box& n = pieces.boxes[size_t(numbers.front())];
    EXPECT_LT(n.right - n.left, space * 2) << "one digit";
    int32_t others = 0;
    for (int32_t y = std::max(n.top - 1, 0); y <= std::min(n.bottom + 1, page.height() - 1); ++y)
        for (int32_t x = std::max(n.left - 1, 0); x <= std::min(n.right + 1, page.width() - 1); ++x)
            others += pieces.at(x, y) >= 0 && pieces.at(x, y) != numbers.front() ? 1 : 0;
    EXPECT_EQ(others, 0) << "ink of the key or clef within a pixel of the number's box " << n.left << "," << n.top
                         << " to " << n.right << "," << n.bottom;
}

// Bar number 1 over the key at the first line's start, in a file whose key is a key-signature
// meta event, from no accidental to seven sharps and seven flats, printed at 72 dpi.
TEST_F(CliScoreTest, TheFirstBarNumberStandsClearOfTheKeysAccidentals)
{
    for (int32_t accidentals = -7; accidentals <= 7; ++accidentals) {
        SCOPED_TRACE(::testing::Message() << "key " << accidentals);
        const std::string name = "Key" + std::to_string(accidentals + 7);
        const std::string csv = folder / (name + ".csv");
        std::ofstream(csv) << "0, 0, Header, 1, 2, 480\n"
                              "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n"
                              "1, 0, Key_signature, " << accidentals << ", \"major\"\n1, 7680, End_track\n"
                              "2, 0, Start_track\n2, 0, Title_t, \"Melody\"\n"
                              "2, 0, Note_on_c, 0, 69, 90\n2, 7680, Note_off_c, 0, 69, 0\n2, 7680, End_track\n"
                              "0, 0, End_of_file\n";
        const std::string project = importedFrom(name, csv);
        const std::string png = (std::filesystem::path(folder.path()) / (name + ".png")).string();
        const CliRun run = drawing({"score", project, "--tracks", "2", "--png", png});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::optional<raster::PixelMap> page =
            raster::readPngFile((std::filesystem::path(folder.path()) / (name + "-1.png")).string());
        ASSERT_TRUE(page.has_value());
        const std::vector<int32_t> rows = staffLineRows(*page);
        ASSERT_GE(rows.size(), 5u);
        expectNumberStandsClear(*page, rows[0], (rows[4] - rows[0]) / 4);
    }
}

// The bar number at the second line's start, where a key change from C major at bar 5 opens the
// line: to each key from seven flats to seven sharps, in lines of four bars at 72 dpi, the
// number stands clear of the changed key's accidentals as the first line's number does of its key.
TEST_F(CliScoreTest, ABarNumberAtALaterLinesStartStandsClearOfTheKeyChangedTo)
{
    for (int32_t accidentals = -7; accidentals <= 7; ++accidentals) {
        SCOPED_TRACE(::testing::Message() << "key " << accidentals << " from bar 5");
        const std::string name = "Change" + std::to_string(accidentals + 7);
        const std::string csv = folder / (name + ".csv");
        std::ofstream out(csv);
        out << "0, 0, Header, 1, 2, 480\n"
               "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n"
               "1, 0, Key_signature, 0, \"major\"\n1, 7680, Key_signature, "
            << accidentals << ", \"major\"\n1, 15360, End_track\n2, 0, Start_track\n2, 0, Title_t, \"Melody\"\n";
        for (int32_t bar = 0; bar < 8; ++bar)
            out << "2, " << bar * 1920 << ", Note_on_c, 0, 69, 90\n2, " << (bar + 1) * 1920 << ", Note_off_c, 0, 69, 0\n";
        out << "2, 15360, End_track\n0, 0, End_of_file\n";
        out.close();
        const std::string project = importedFrom(name, csv);
        const std::string png = (std::filesystem::path(folder.path()) / (name + ".png")).string();
        const CliRun run = drawing({"score", project, "--tracks", "2", "--png", png, "--auto-layout", "4"});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::optional<raster::PixelMap> page =
            raster::readPngFile((std::filesystem::path(folder.path()) / (name + "-1.png")).string());
        ASSERT_TRUE(page.has_value());
        const std::vector<int32_t> rows = staffLineRows(*page);
        ASSERT_GE(rows.size(), 10u) << "two lines of one staff";
        expectNumberStandsClear(*page, rows[5], (rows[9] - rows[5]) / 4);
    }
}

// Each staff's name above its staff stands between the staff's top line and the bottom line of
// the staff above (the page's top for a page's first staff), however far apart the staves'
// lines are: the line spaces at the settings' limits of 1 and 8, one below and one above each
// (shown as the limit), the default of 3, and the largest size with the widest line space. The
// pages drawn with the tracks' names and without them give the names' pixels.
TEST_F(CliScoreTest, TheStaffNamesStandBetweenTheirStaffAndTheStaffAbove)
{
    const std::string project = longProject();
    const std::filesystem::path root(folder.path());
    const struct {
        int16_t system;
        int16_t linespace;
    } cases[] = {{100, 0}, {100, 1}, {100, 2}, {100, 3}, {100, 7}, {100, 8}, {100, 9}, {250, 8}};
    const auto pagesOf = [&](const std::string& stem) {
        std::vector<raster::PixelMap> pages;
        std::vector<std::string> arguments = {"score", project, "--tracks", "1,2,3", "--png",
                                              (root / (stem + ".png")).string(), "--resolution", "150"};
        const CliRun run = drawing(arguments);
        EXPECT_EQ(run.code, 0) << run.err;
        for (int32_t page = 1; std::filesystem::exists(root / (stem + "-" + std::to_string(page) + ".png")); ++page) {
            std::optional<raster::PixelMap> picture =
                raster::readPngFile((root / (stem + "-" + std::to_string(page) + ".png")).string());
            EXPECT_TRUE(picture.has_value());
            if (picture)
                pages.push_back(std::move(*picture));
        }
        return pages;
    };
    const auto setTracks = [&](const StaffSizeAttrib* size, const char* const* names) {
        ProjectInSession open(folder.path(), project);
        ASSERT_NE(open.document(), nullptr) << open.error;
        const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(open.document()->getRoot());
        ASSERT_EQ(tracks.size(), 3u);
        for (size_t t = 0; t < tracks.size(); ++t) {
            if (size) {
                MSetStaffParam* command = StaffAttributeAccess(tracks[t]).setSize(*size);
                ASSERT_NE(command, nullptr);
                command->execute();
                command->release();
            }
            if (names)
                tracks[t]->setName(names[t]);
        }
        ASSERT_TRUE(open.save());
    };
    const char* const named[] = {"Piano", "Bass", "Strings"};
    const char* const unnamed[] = {"", "", ""};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.system << ", line space " << c.linespace);
        StaffSizeAttrib size;
        size.system = c.system;
        size.linespace = c.linespace;
        setTracks(&size, named);
        const std::string stem = "names-" + std::to_string(c.system) + "-" + std::to_string(c.linespace);
        const std::vector<raster::PixelMap> with = pagesOf(stem);
        setTracks(nullptr, unnamed);
        const std::vector<raster::PixelMap> without = pagesOf(stem + "-unnamed");
        ASSERT_FALSE(with.empty());
        ASSERT_GE(with.size(), without.size()) << "names take room and never give it";
        bool moved = with.size() != without.size();
        for (size_t p = 0; p < with.size() && !moved; ++p)
            moved = staffLineRows(with[p]).size() != staffLineRows(without[p]).size();
        if (moved) {
            // The names' room moved lines to later pages (measured by
            // ANameAboveItsStaffMovesTheLinesItLeavesNoRoomForToTheNextPage), so no page shows
            // the same staves with and without names: each page still holds whole staves.
            for (size_t p = 0; p < with.size(); ++p)
                EXPECT_EQ(staffLineRows(with[p]).size() % 5, 0u) << "page " << p + 1 << " holds whole staves";
            continue;
        }
        for (size_t p = 0; p < with.size(); ++p) {
            SCOPED_TRACE(::testing::Message() << "page " << p + 1);
            const std::vector<int32_t> rows = staffLineRows(with[p]);
            const std::vector<int32_t> unnamedRows = staffLineRows(without[p]);
            ASSERT_EQ(rows.size() % 5, 0u) << "staves of five lines";
            if (rows != unnamedRows) {
                // A name over the ledger notes of the staff above moved its staff down (measured
                // against that ink by ANameAboveItsStaffStandsClearOfTheLedgerNotesOfTheStaffAbove):
                // names give room and never take it, and the pictures no longer differ by the
                // names alone.
                for (size_t r = 0; r < rows.size(); ++r)
                    EXPECT_GE(rows[r], unnamedRows[r]) << "staff line " << r + 1;
                continue;
            }
            const size_t staves = rows.size() / 5;
            // The names' pixels above each staff, and those that stand on or between a staff's lines.
            std::vector<int32_t> above(staves, 0);
            int32_t onStaff = 0;
            int32_t firstOnStaff = -1;
            for (int32_t y = 0; y < with[p].height(); ++y)
                for (int32_t x = 0; x < with[p].width(); ++x) {
                    if (with[p].value(x, y) == without[p].value(x, y))
                        continue;
                    size_t k = 0;
                    while (k < staves && rows[k * 5] <= y)
                        ++k;
                    if (k > 0 && y <= rows[k * 5 - 1]) {
                        ++onStaff;
                        if (firstOnStaff < 0)
                            firstOnStaff = y;
                    } else if (k < staves) {
                        ++above[k];
                    }
                }
            EXPECT_EQ(onStaff, 0) << "name pixels within a staff's lines, the first on row " << firstOnStaff;
            for (size_t k = 0; k < staves; ++k)
                EXPECT_GT(above[k], 0) << "staff " << k + 1 << " (top line on row " << rows[k * 5]
                                       << ") has its name above it";
        }
    }
}

// A staff's name above it stands clear of the low ledger notes of the staff above at the
// layout's default staff distance: the upper staff's lowest note one to four ledger lines below
// it, under the name, a short and a long name. The upper staff drawn alone gives its ink (the
// page's first staff stands where it does with the second); the name's ink is what the two-staff
// page adds above the lower staff's top line outside the pieces that reach the lower staff, and
// its box widened by a pixel holds none of the upper staff's ink.
TEST_F(CliScoreTest, ANameAboveItsStaffStandsClearOfTheLedgerNotesOfTheStaffAbove)
{
    const std::filesystem::path root(folder.path());
    const struct {
        int32_t lowest;
        const char* name;
    } cases[] = {{60, "Violin in the gallery"}, {57, "Violin in the gallery"}, {53, "Violin in the gallery"},
                 {50, "Violin in the gallery"}, {53, "Vl"},   {50, "Vl"}};
    int32_t index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lowest note " << c.lowest << ", name \"" << c.name << "\"");
        const std::string name = "Ledger" + std::to_string(index++);
        const std::string csv = folder / (name + ".csv");
        std::ofstream out(csv);
        out << "0, 0, Header, 1, 3, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n"
               "1, 0, Time_signature, 4, 2, 24, 8\n1, 3840, End_track\n2, 0, Start_track\n2, 0, Title_t, \"Flute\"\n";
        // The lowest note first, under the name, and again later in the bar.
        const int32_t pitches[] = {c.lowest, 67, c.lowest, 64, 72, 71, 69, 67};
        for (int32_t i = 0; i < 8; ++i)
            out << "2, " << i * 480 << ", Note_on_c, 0, " << pitches[i] << ", 90\n2, " << (i + 1) * 480
                << ", Note_off_c, 0, " << pitches[i] << ", 0\n";
        out << "2, 3840, End_track\n3, 0, Start_track\n3, 0, Title_t, \"" << c.name << "\"\n";
        for (int32_t i = 0; i < 8; ++i)
            out << "3, " << i * 480 << ", Note_on_c, 1, 76, 90\n3, " << (i + 1) * 480 << ", Note_off_c, 1, 76, 0\n";
        out << "3, 3840, End_track\n0, 0, End_of_file\n";
        out.close();
        const std::string project = importedFrom(name, csv);
        const auto pageOf = [&](const std::string& tracks, const std::string& stem) {
            const CliRun run = drawing({"score", project, "--tracks", tracks, "--png", (root / (stem + ".png")).string(),
                                        "--resolution", "150"});
            EXPECT_EQ(run.code, 0) << run.err;
            return raster::readPngFile((root / (stem + "-1.png")).string());
        };
        const std::optional<raster::PixelMap> upper = pageOf("1", name + "-upper");
        const std::optional<raster::PixelMap> both = pageOf("1,2", name + "-both");
        ASSERT_TRUE(upper.has_value());
        ASSERT_TRUE(both.has_value());
        ASSERT_EQ(upper->width(), both->width());
        ASSERT_EQ(upper->height(), both->height());
        const std::vector<int32_t> rows = staffLineRows(*both);
        const std::vector<int32_t> alone = staffLineRows(*upper);
        ASSERT_GE(rows.size(), 10u) << "two staves of five lines";
        ASSERT_GE(alone.size(), 5u);
        ASSERT_EQ(std::vector<int32_t>(rows.begin(), rows.begin() + 5), std::vector<int32_t>(alone.begin(), alone.begin() + 5))
            << "the first staff stands where it stands alone";
        const auto ink = [](const raster::PixelMap& p, int32_t x, int32_t y) {
            const raster::Rgb color = p.color(x, y);
            return color.red != 0xFFFF || color.green != 0xFFFF || color.blue != 0xFFFF;
        };
        const InkPieces pieces = inkPieces(*both);
        const int32_t lowerTop = rows[5];
        int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
        for (int32_t y = rows[4]; y < lowerTop; ++y)
            for (int32_t x = 0; x < both->width(); ++x) {
                if (!ink(*both, x, y) || ink(*upper, x, y))
                    continue;
                const int32_t piece = pieces.at(x, y);
                if (pieces.boxes[size_t(piece)].bottom >= lowerTop)
                    continue; // the lower staff's clef and what else reaches its lines
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
        ASSERT_LE(left, right) << "the lower staff's name is drawn between the staves";
        int32_t touching = 0;
        for (int32_t y = std::max(top - 1, 0); y <= std::min(bottom + 1, both->height() - 1); ++y)
            for (int32_t x = std::max(left - 1, 0); x <= std::min(right + 1, both->width() - 1); ++x)
                touching += ink(*upper, x, y) ? 1 : 0;
        EXPECT_EQ(touching, 0) << "the upper staff's ink within a pixel of the name's box " << left << "," << top
                               << " to " << right << "," << bottom;
    }
}

// A line whose staff names need more room than its page has left goes to the next page: 48 bars
// of a flute whose every bar opens on a note four ledger lines below its staff, under the name of
// the violin below ("Violin in the gallery"), against the same bars opening on C5. On every page
// of the low flute's pictures each system stands whole (its ten staff lines, above the page's
// foot), every system once over all pages; the name above each staff stands clear of the ink of
// the staff above it (its letters are pieces of ink of their own, as many on every system, none
// within a pixel of a staff's ink); the low flute takes more pages, and the PDF prints as many
// pages as the dump lists.
TEST_F(CliScoreTest, ANameAboveItsStaffMovesTheLinesItLeavesNoRoomForToTheNextPage)
{
    const std::filesystem::path root(folder.path());
    static constexpr int32_t kBars = 48;
    const auto projectOf = [&](const std::string& name, int32_t opening) {
        const std::string csv = folder / (name + ".csv");
        std::ofstream out(csv);
        out << "0, 0, Header, 1, 3, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n1, "
            << kBars * 1920 << ", End_track\n2, 0, Start_track\n2, 0, Title_t, \"Flute\"\n";
        // The last note ends before the last bar line, so the part closes there (no empty bar).
        const auto end = [](int32_t i) { return i + 1 == kBars * 4 ? (i + 1) * 480 - 240 : (i + 1) * 480; };
        for (int32_t i = 0; i < kBars * 4; ++i) {
            const int32_t pitch = i % 4 == 0 ? opening : 67;
            out << "2, " << i * 480 << ", Note_on_c, 0, " << pitch << ", 90\n2, " << end(i) << ", Note_off_c, 0, "
                << pitch << ", 0\n";
        }
        out << "2, " << kBars * 1920 << ", End_track\n3, 0, Start_track\n3, 0, Title_t, \"Violin in the gallery\"\n";
        for (int32_t i = 0; i < kBars * 4; ++i)
            out << "3, " << i * 480 << ", Note_on_c, 1, 76, 90\n3, " << end(i) << ", Note_off_c, 1, 76, 0\n";
        out << "3, " << kBars * 1920 << ", End_track\n0, 0, End_of_file\n";
        out.close();
        return importedFrom(name, csv);
    };
    // The pages' count of the dump and the pictures of the pages.
    const auto pagesOf = [&](const std::string& project, const std::string& stem, int32_t& listed,
                             size_t& systems) {
        const CliRun run = drawing({"score", project, "--tracks", "1,2", "--png", (root / (stem + ".png")).string(),
                                    "--resolution", "100", "--dump"});
        EXPECT_EQ(run.code, 0) << run.err;
        const std::vector<std::string> layout = layoutOf(run.out);
        listed = layout.empty() ? 0 : std::atoi(layout[0].substr(layout[0].rfind("pages ") + 6).c_str());
        systems = layout.empty() ? 0 : layout.size() - 1;
        std::vector<raster::PixelMap> pages;
        for (int32_t page = 1; std::filesystem::exists(root / (stem + "-" + std::to_string(page) + ".png")); ++page)
            if (std::optional<raster::PixelMap> picture =
                    raster::readPngFile((root / (stem + "-" + std::to_string(page) + ".png")).string()))
                pages.push_back(std::move(*picture));
        return pages;
    };
    const std::string low = projectOf("LowFlute", 50), high = projectOf("HighFlute", 72);
    int32_t lowListed = 0, highListed = 0;
    size_t lowSystems = 0, highSystems = 0;
    const std::vector<raster::PixelMap> lowPages = pagesOf(low, "low", lowListed, lowSystems);
    const std::vector<raster::PixelMap> highPages = pagesOf(high, "high", highListed, highSystems);
    ASSERT_FALSE(lowPages.empty());
    EXPECT_EQ(int32_t(lowPages.size()), lowListed) << "a picture for each page the dump lists";
    EXPECT_EQ(int32_t(highPages.size()), highListed);
    EXPECT_EQ(lowSystems, highSystems) << "the same lines";
    EXPECT_GT(lowPages.size(), highPages.size()) << "the names' room over the low notes takes pages";
    size_t lines = 0;
    int32_t letters = -1;
    for (size_t p = 0; p < lowPages.size(); ++p) {
        SCOPED_TRACE(::testing::Message() << "page " << p + 1);
        const raster::PixelMap& page = lowPages[p];
        const std::vector<int32_t> rows = staffLineRows(page);
        ASSERT_EQ(rows.size() % 10, 0u) << "whole systems of two staves: " << rows.size() << " staff lines";
        ASSERT_FALSE(rows.empty());
        EXPECT_LT(rows.back() + 2, page.height()) << "the page's last system stands above its foot";
        lines += rows.size();
        const InkPieces pieces = inkPieces(page);
        // The pieces that reach a staff's lines: the staves with what their stems and bar lines
        // join to them (the low notes' ledger lines and heads among them).
        std::vector<bool> ofStaff(pieces.boxes.size(), false);
        for (size_t i = 0; i < pieces.boxes.size(); ++i)
            for (size_t k = 0; k < rows.size() / 5; ++k)
                ofStaff[i] = ofStaff[i] || (pieces.boxes[i].top <= rows[k * 5 + 4] && pieces.boxes[i].bottom >= rows[k * 5]);
        // Each staff under another: the name's letters between the two, clear of the staves' ink.
        for (size_t k = 1; k < rows.size() / 5; ++k) {
            SCOPED_TRACE(::testing::Message() << "staff " << k + 1 << " of the page");
            const int32_t from = rows[k * 5 - 1] + 2, to = rows[k * 5] - 1;
            int32_t count = 0;
            for (size_t i = 0; i < pieces.boxes.size(); ++i) {
                const InkPieces::Box& b = pieces.boxes[i];
                if (ofStaff[i] || b.top < from || b.bottom > to)
                    continue;
                ++count;
                int32_t touching = 0;
                for (int32_t y = std::max(b.top - 1, 0); y <= std::min(b.bottom + 1, page.height() - 1); ++y)
                    for (int32_t x = std::max(b.left - 1, 0); x <= std::min(b.right + 1, page.width() - 1); ++x)
                        touching += pieces.at(x, y) >= 0 && ofStaff[size_t(pieces.at(x, y))] ? 1 : 0;
                EXPECT_EQ(touching, 0) << "a staff's ink within a pixel of the name's piece " << b.left << "," << b.top
                                       << " to " << b.right << "," << b.bottom;
            }
            // The violin's name under the flute, the flute's under the violin of the line before.
            if (k % 2 == 1) {
                if (letters < 0)
                    letters = count;
                EXPECT_EQ(count, letters) << "the violin's name whole, its letters apart from the flute's ink";
                EXPECT_GT(count, 3) << "the violin's name above its staff";
            } else {
                EXPECT_GT(count, 0) << "the flute's name above its staff";
            }
        }
    }
    EXPECT_EQ(lines, lowSystems * 10) << "each system once, whole";
    // The PDF holds the pages the dump lists.
    const std::string pdf = (root / "low.pdf").string();
    const CliRun printed = drawing({"score", low, "--tracks", "1,2", "--pdf", pdf});
    ASSERT_EQ(printed.code, 0) << printed.err;
    EXPECT_NE(printed.out.find("Printed " + std::to_string(lowListed) + " pages to " + pdf), std::string::npos)
        << printed.out;
}

// On every line the chords stand left to right, however narrow the line is for what its bars
// hold: twelve bars of sixteenths with accidentals at the sizes 25, 100 and 250 % in the lines
// of twelve bars an auto layout made at 25 % (too narrow at 100 % and 250 %) and in auto layouts
// of one, six and twelve bars a line. Per staff of the page's dump (a line's staff), each chord's
// x is at least the x of the chord or bar line before it, and each bar line's at least that of
// the chord before it.
TEST_F(CliScoreTest, TheChordsOfALineStandLeftToRightHoweverNarrowTheLine)
{
    const std::string csv = folder / "narrow.csv";
    {
        std::ofstream out(csv);
        out << "0, 0, Header, 1, 2, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n"
               "1, 0, Time_signature, 4, 2, 24, 8\n1, 23040, End_track\n2, 0, Start_track\n2, 0, Title_t, \"Melody\"\n";
        for (int32_t i = 0; i < 192; ++i) {
            const int32_t pitch = 60 + (i * 7) % 13;
            out << "2, " << i * 120 << ", Note_on_c, 0, " << pitch << ", 90\n2, " << (i + 1) * 120
                << ", Note_off_c, 0, " << pitch << ", 0\n";
        }
        out << "2, 23040, End_track\n0, 0, End_of_file\n";
    }
    const std::string project = importedFrom("Narrow", csv);
    const std::string png = folder / "narrow.png";
    const auto setSize = [&](int16_t percent) {
        ProjectInSession open(folder.path(), project);
        ASSERT_NE(open.document(), nullptr) << open.error;
        const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(open.document()->getRoot());
        ASSERT_EQ(tracks.size(), 1u);
        StaffSizeAttrib size;
        size.system = percent;
        MSetStaffParam* command = StaffAttributeAccess(tracks[0]).setSize(size);
        ASSERT_NE(command, nullptr);
        command->execute();
        command->release();
        ASSERT_TRUE(open.save());
    };
    const auto expectLeftToRight = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> arguments = {"score", project, "--tracks", "1", "--png", png, "--dump"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const CliRun run = drawing(arguments);
        ASSERT_EQ(run.code, 0) << run.err;
        // The staves of the page drawn last (the first): the lines of later pages are laid
        // out when their page is drawn.
        std::map<int32_t, int32_t> pageOfSystem, systemOfStaff;
        for (const std::string& line : linesOf(run.out, true)) {
            int number = 0, page = 0, track = 0, rows = 0, system = 0;
            if (std::sscanf(line.c_str(), "System %d: page %d", &number, &page) == 2)
                pageOfSystem[number] = page;
            else if (std::sscanf(line.c_str(), "Staff %d: track index %d, rows %d, system %d", &number, &track, &rows,
                                 &system) == 4)
                systemOfStaff[number] = system;
        }
        std::map<int32_t, int32_t> last; // per staff, the x of its last chord or bar line
        int32_t chords = 0, backwards = 0;
        for (const std::string& line : linesOf(run.out, true)) {
            int staff = 0, tick = 0, x = 0, length = 0, barline = 0;
            const bool chord =
                std::sscanf(line.c_str(), "Staff %d chord: tick %d, length %d, x %d", &staff, &tick, &length, &x) == 4;
            if (!chord &&
                std::sscanf(line.c_str(), "Staff %d measure: tick %d, barline %d, x %d", &staff, &tick, &barline, &x) != 4)
                continue;
            chords += chord ? 1 : 0;
            if (pageOfSystem[systemOfStaff[staff]] != 1)
                continue;
            if (last.count(staff) && x < last[staff] && ++backwards <= 3)
                ADD_FAILURE() << line << " stands left of the x " << last[staff] << " before it";
            last[staff] = x;
        }
        EXPECT_EQ(backwards, 0);
        EXPECT_EQ(chords, 192) << run.out;
    };
    const struct {
        int16_t percent;
        bool storedTwelve;
        std::vector<const char*> bars;
    } cases[] = {{25, true, {"1", "6", "12"}}, {100, true, {"1", "6", "12"}}, {250, true, {"1", "6", "12"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.percent << " %");
        if (c.storedTwelve) {
            // Lines of twelve bars made at the smallest size, then drawn at this one.
            setSize(25);
            const CliRun made = drawing({"score", project, "--tracks", "1", "--png", png, "--auto-layout", "12"});
            ASSERT_EQ(made.code, 0) << made.err;
            setSize(c.percent);
            SCOPED_TRACE("the stored lines");
            expectLeftToRight({});
        }
        setSize(c.percent);
        for (const char* bars : c.bars) {
            SCOPED_TRACE(::testing::Message() << "auto layout of " << bars << " bars a line");
            expectLeftToRight({"--auto-layout", bars});
        }
    }
}

// With the names beside the staves the later lines show the short names and take their room,
// not the widest long name's: the first line starts right of "Pianoforte in the hall", the later
// ones right of the widest short name, every line still ending at the page's right edge. With the
// names over the staves again (the lines just widened) and beside without short names every line
// starts where the first does. Measured on the page's picture: the left and right ends of each
// line's staff lines.
TEST_F(CliScoreTest, LaterLinesBesideTheirShortNamesStartLeftOfTheFirst)
{
    const std::string project = longProject();
    const std::filesystem::path root(folder.path());
    const CliRun made = drawing({"score", project, "--tracks", "1,2,3", "--png", (root / "made.png").string()});
    ASSERT_EQ(made.code, 0) << made.err;
    const struct {
        const char* what;
        bool shortNames, beside, laterLeft;
    } cases[] = {{"short names beside", true, true, true},
                 {"short names over the staves", true, false, false},
                 {"no short names beside", false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ProjectInSession open(folder.path(), project);
            ASSERT_NE(open.document(), nullptr) << open.error;
            const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(open.document()->getRoot());
            ASSERT_EQ(tracks.size(), 3u);
            tracks[0]->setName("Pianoforte in the hall");
            const char* const shorts[] = {"Pno.", "Bs.", "Str."};
            for (size_t t = 0; t < tracks.size(); ++t) {
                MSetStaffParam* command = StaffAttributeAccess(tracks[t]).setShortName(c.shortNames ? shorts[t] : "");
                ASSERT_NE(command, nullptr);
                command->execute();
                command->release();
            }
            PLayoutTrack* layouts = PLayoutTrack::existing(open.document()->getRoot());
            ASSERT_NE(layouts, nullptr);
            ASSERT_EQ(layouts->getEventCount(), 1);
            auto* layout = static_cast<MLayout*>(layouts->getEvent(0));
            layout->pageValues[6] = int16_t(c.beside ? layout->pageValues[6] | MLayout::kNamesBeside
                                                     : layout->pageValues[6] & ~MLayout::kNamesBeside);
            open.document()->getRoot()->setModified();
            ASSERT_TRUE(open.save());
        }
        const std::string stem = std::string("beside-") + (c.shortNames ? "s" : "") + (c.beside ? "b" : "");
        const CliRun run = drawing({"score", project, "--tracks", "1,2,3", "--png", (root / (stem + ".png")).string(),
                                    "--resolution", "100"});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::optional<raster::PixelMap> page = raster::readPngFile((root / (stem + "-1.png")).string());
        ASSERT_TRUE(page.has_value());
        const std::vector<int32_t> rows = staffLineRows(*page);
        ASSERT_GE(rows.size(), 30u) << "two lines of three staves";
        // Each line's ends: its first staff's top line, from its first to its last black pixel.
        std::vector<std::pair<int32_t, int32_t>> ends;
        for (size_t line = 0; line * 15 < rows.size(); ++line) {
            const int32_t y = rows[line * 15];
            int32_t left = -1, right = -1;
            for (int32_t x = 0; x < page->width(); ++x)
                if ((page->value(x, y) & 0xFFFFFF) == 0) {
                    left = left < 0 ? x : left;
                    right = x;
                }
            ends.push_back({left, right});
        }
        for (size_t line = 1; line < ends.size(); ++line) {
            SCOPED_TRACE(::testing::Message() << "line " << line + 1);
            EXPECT_NEAR(ends[line].second, ends[0].second, 1) << "every line ends at the right edge";
            if (c.laterLeft)
                EXPECT_LT(ends[line].first, ends[0].first - 20) << "a later line starts left of the first";
            else
                EXPECT_EQ(ends[line].first, ends[0].first) << "every line starts where the first does";
        }
    }
}

} // namespace
} // namespace lumetra::test
