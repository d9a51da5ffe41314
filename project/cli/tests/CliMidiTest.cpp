// lumetra-cli midi: one MIDI function over a track's parts, its settings from --set, saved.

#include "project/cli/tests/CliFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace lumetra::test {
namespace {

class CliMidiTest : public CliFixture {
protected:
    // One MIDI track of two notes, pitches 60 and 64.
    std::string project()
    {
        const std::string csv = folder / "riff.csv";
        std::ofstream(csv) << "0, 0, Header, 1, 2, 480\n"
                              "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n"
                              "2, 0, Start_track\n2, 0, Title_t, \"Riff\"\n"
                              "2, 0, Note_on_c, 0, 60, 90\n2, 480, Note_off_c, 0, 60, 0\n"
                              "2, 480, Note_on_c, 0, 64, 90\n2, 960, Note_off_c, 0, 64, 0\n2, 960, End_track\n"
                              "0, 0, End_of_file\n";
        const std::string midi = folder / "riff.mid";
        EXPECT_EQ(runProgram("/usr/bin/csvmidi", {csv, midi}).code, 0);
        const std::string file = folder / "Riff/Riff.lpr";
        steps({{"new", folder / "Riff"}, {"import-midi", file, midi}});
        return file;
    }
    // The note-on pitches of the project's MIDI as exported.
    std::vector<int> pitches(const std::string& file)
    {
        const std::string out = folder / "out.mid";
        const CliRun exported = cli({"export-midi", file, out});
        EXPECT_EQ(exported.code, 0) << exported.err;
        const CliRun listed = runProgram("/usr/bin/midicsv", {out});
        std::vector<int> found;
        std::istringstream in(listed.out);
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find("Note_on_c, ");
            if (at == std::string::npos)
                continue;
            int channel = 0, pitch = 0, velocity = 0;
            if (std::sscanf(line.c_str() + at, "Note_on_c, %d, %d, %d", &channel, &pitch, &velocity) == 3 && velocity > 0)
                found.push_back(pitch);
        }
        return found;
    }
};

TEST_F(CliMidiTest, TransposeTakesItsAmountFromSetAndSaves)
{
    const std::string file = project();
    const CliRun run = cli({"midi", file, "Transpose", "--set", "Amount=12"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Transpose: 1 part, changed"), std::string::npos) << run.out;
    EXPECT_EQ(pitches(file), (std::vector<int>{72, 76}));
}

TEST_F(CliMidiTest, UnknownFunctionsSettingsAndTracksAreRefused)
{
    const std::string file = project();
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"midi", file, "Shuffle"}, "no MIDI function \"Shuffle\""},
        {{"midi", file, "Transpose", "--set", "Octaves=1"}, "has no setting \"Octaves\""},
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

} // namespace
} // namespace lumetra::test
