// lumetra-cli as a user runs it: the job from a new project to its exports, the form of
// every subcommand's output, the options and their bounds, and bad inputs that must
// leave the project file as it was.
#include "project/cli/DemoInputs.h"
#include "project/cli/tests/CliFixture.h"
#include "project/cli/tests/JsonValue.h"
#include "platform/audio/tests/JackTestServer.h"

#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "platform/bundle/Bundle.h"
#include "zovhost/plugins/AFxManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <set>
#include <regex>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::CliRun;
using test::fileState;

class CliTest : public test::CliProjectFixture {};

TEST_F(CliTest, NewMakesTheFolderAndTheProjectNamedAfterIt)
{
    const CliRun run = cli({"new", folder / "Songs/First"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string file = folder / "Songs/First/First.lpr";
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(run.out, "Project \"First\" (" + file + "): 44100 Hz, 16 bits, 0 tracks\n");

    const CliRun named = cli({"new", folder / "Songs/First", "--name", "Second", "--rate", "48000", "--bits", "24"});
    ASSERT_EQ(named.code, 0) << named.err;
    const CliRun info = cli({"info", folder / "Songs/First/Second.lpr"});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out, "Project \"Second\" (" + (folder / "Songs/First/Second.lpr") + "): 48000 Hz, 24 bits, 0 tracks\n");
}

TEST_F(CliTest, NumbersAreCheckedAtTheirBounds)
{
    struct Case {
        std::vector<std::string> options;
        int code;
    };
    const Case cases[] = {
        {{"--rate", "9999"}, 1},    {{"--rate", "10000"}, 4}, {{"--rate", "10001"}, 4},
        {{"--rate", "1023999"}, 4}, {{"--rate", "1024000"}, 4}, {{"--rate", "1024001"}, 1},
        {{"--rate", "44100.5"}, 1}, {{"--rate", "+44100"}, 1}, {{"--rate", ""}, 1},
        {{"--bits", "15"}, 1},      {{"--bits", "16"}, 0},    {{"--bits", "24"}, 0},
        {{"--bits", "32"}, 1},      {{"--answer", "0"}, 1},   {{"--answer", "1"}, 0},
        {{"--answer", "3"}, 0},     {{"--answer", "4"}, 0},   {{"--answer", "-1"}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string dir = folder / ("p" + std::to_string(n++));
#pragma GCC diagnostic pop
        std::vector<std::string> arguments = {"new", dir};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, c.code) << c.options[0] << " " << c.options[1] << "\n" << run.err;
        EXPECT_EQ(std::filesystem::exists(dir), c.code == 0) << c.options[0] << " " << c.options[1];
        if (c.code == 1) {
            EXPECT_NE(run.err.find(c.options[0]), std::string::npos) << run.err;
        }
        // Taken as a number, a rate is the device's to run at: the virtual device offers
        // 44.1 to 96 kHz, not the stored form's bounds.
        if (c.code == 4) {
            EXPECT_NE(run.err.find("Samplerate could not be set."), std::string::npos) << run.err;
        }
    }
}

TEST_F(CliTest, UnsafeProjectNamesAreRefusedAndNothingIsMade)
{
    for (const char* name : {"a/b", ".", "..", ".hidden", ""}) {
        const CliRun run = cli({"new", folder / "Unsafe", "--name", name});
        EXPECT_EQ(run.code, 1) << name;
        EXPECT_NE(run.err.find("project name"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "Unsafe")) << name;
    }
    // What the file system cannot take is made valid.
    const CliRun run = cli({"new", folder / "Safe", "--name", "Take*1?"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "Safe/Take_1_.lpr"));
}

TEST_F(CliTest, TheCommandLineItselfIsChecked)
{
    const std::string project = newProject();
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* message; // in stderr, or in stdout for exit 0
    };
    const Case cases[] = {
        {{}, 1, "usage: lumetra-cli"},
        {{"--help"}, 0, "usage: lumetra-cli"},
        {{"frobnicate", project}, 1, "unknown command \"frobnicate\""},
        {{"info", project, "--quiet"}, 1, "unknown option \"--quiet\""},
        {{"info", project, "--kind", "MIDI"}, 1, "info takes no option \"--kind\""},
        {{"info"}, 1, "info takes 1 operand, not 0"},
        {{"info", project, "extra"}, 1, "info takes 1 operand, not 2"},
        {{"add-track", project}, 1, "add-track needs --kind"},
        {{"import-audio", project, "x.wav", "--track", "1"}, 1, "import-audio needs --track and --at"},
        {{"info", project, "--audio", "pulse"}, 1, "--audio takes"},
        {{"info", project, "--audio", "jack:x"}, 1, "--audio takes"},
        {{"info", project, "--audio", "JACK"}, 1, "--audio takes"},
        {{"info", project, "--audio", "alsa:"}, 1, "--audio takes"},
        {{"--json", "info", project}, 0, "{\"project\":"},
        {{"info", "--json", project}, 0, "{\"project\":"},
        {{"info", project, "--answer=2"}, 0, "Project \"Song\""},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments);
        const std::string line = test::joined(c.arguments);
        EXPECT_EQ(run.code, c.code) << line << "\n" << run.err;
        EXPECT_NE((c.code == 0 ? run.out : run.err).find(c.message), std::string::npos) << line << "\n" << run.err;
        // A line that names the fault, and the hint: not the whole usage.
        if (c.code == 1 && !c.arguments.empty()) {
            EXPECT_EQ(run.err.find("usage: lumetra-cli"), std::string::npos) << line << "\n" << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << line << "\n" << run.err;
            EXPECT_TRUE(run.err.ends_with("\nTry \"lumetra-cli --help\" for the usage.\n")) << line << "\n" << run.err;
        }
    }
}

// docs/cli.md lists every command, global option and exit code that --help lists, and no other.
TEST_F(CliTest, TheDocumentNamesTheCommandsOptionsAndExitCodesTheHelpDoes)
{
    const CliRun help = cli({"--help"});
    ASSERT_EQ(help.code, 0);
    std::ifstream file(LUMETRA_CLI_DOCUMENT);
    ASSERT_TRUE(file) << LUMETRA_CLI_DOCUMENT;
    const std::string document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto words = [](const std::string& text, const std::regex& pattern) {
        std::set<std::string> found;
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            found.insert((*it)[1].str());
        return found;
    };
    // The lines below a title line of the help, as long as they are indented.
    const auto section = [](const std::string& text, const std::string& title) {
        const size_t from = text.find("\n" + title + ":\n");
        std::string body;
        if (from == std::string::npos)
            return body;
        std::istringstream lines(text.substr(from + title.size() + 3));
        for (std::string line; std::getline(lines, line) && line.starts_with("  ");)
            body += line + "\n";
        return body;
    };
    // The help's commands: the first word of each line the commands section begins with two
    // blanks and a letter; the document's: its synopsis lines.
    const std::set<std::string> helpCommands = words(section(help.out, "commands"), std::regex("(?:^|\n)  ([a-z][a-z-]*)"));
    const std::set<std::string> documentCommands =
        words(document, std::regex("\n    lumetra(?:-cli| --cli) ([a-z][a-z-]*)"));
    EXPECT_GE(helpCommands.size(), 20u);
    EXPECT_EQ(documentCommands, helpCommands);
    // Every global option of the help is described in the document.
    const std::set<std::string> options = words(section(help.out, "global options"), std::regex("(--[a-z-]+)"));
    EXPECT_GE(options.size(), 6u);
    for (const std::string& option : options)
        EXPECT_NE(document.find("`" + option), std::string::npos) << option;
    // The exit codes: the help's numbers, each in the document's list.
    const std::set<std::string> helpCodes = words(section(help.out, "exit codes"), std::regex("(?:^|  )([0-9]+) "));
    const size_t list = document.find("Exit codes, for every command:");
    ASSERT_NE(list, std::string::npos);
    const std::string paragraph = document.substr(list, document.find("\n\n", list) - list);
    const std::set<std::string> documentCodes = words(paragraph, std::regex("[ ;:] ?([0-9]+)(?=[ ,])"));
    EXPECT_EQ(documentCodes, helpCodes);
}

TEST_F(CliTest, TrackKindsAndTheirRefusals)
{
    const std::string project = newProject();
    struct Step {
        const char* kind;
        int code;
        const char* output; // stdout on success, else in stderr
    };
    const Step steps[] = {
        {"MIDI", 0, "Track 1: MIDI \"MIDI 01\"\n"},
        {"MIDI", 0, "Track 2: MIDI \"MIDI 02\"\n"},
        {"Marker", 0, "Track 3: Marker \"Marker\"\n"},
        {"Marker", 4, "This project already contains a marker track!\n"},
        {"Video", 0, "Track 4: Video \"Video\"\n"},
        {"Video", 4, "This project already contains a video track!\n"},
        {"Drums", 1, "unknown track kind \"Drums\""},
        {"midi", 1, "unknown track kind \"midi\""},
    };
    for (const Step& step : steps) {
        const test::FileState before = fileState(project);
        const CliRun run = cli({"add-track", project, "--kind", step.kind});
        EXPECT_EQ(run.code, step.code) << step.kind << "\n" << run.err;
        if (step.code == 0) {
            EXPECT_EQ(run.out, step.output) << step.kind;
        } else {
            EXPECT_NE(run.err.find(step.output), std::string::npos) << run.err;
            EXPECT_TRUE(fileState(project) == before) << step.kind << ": the project file changed";
        }
    }
    // The saved project lists its one marker track.
    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    size_t markerTracks = 0;
    for (size_t at = info.out.find(": Marker \"Marker\""); at != std::string::npos;
         at = info.out.find(": Marker \"Marker\"", at + 1))
        ++markerTracks;
    EXPECT_EQ(markerTracks, 1u) << info.out;
    EXPECT_NE(info.out.find("Track 4: Video \"Video\"\n"), std::string::npos) << info.out;
}

// import-video does what File > Import > "Videofile..." does: the movie into the pool, its
// clip onto the video track (made the first time) at --at, else at 0; what is no movie
// leaves the project as it was.
TEST_F(CliTest, MoviesGoOntoTheOneVideoTrack)
{
    const std::string project = newProject();
    const std::string movie = folder / "Clouds.mov";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -nostdin -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 "
                           "-c:v libx264 -pix_fmt yuv420p '" + movie + "' >/dev/null 2>&1").c_str()),
              0);
    const std::string text = folder / "notes.mov";
    {
        std::ofstream out(text);
        out << "not a movie\n";
    }
    // The same pictures named as MPEG-4 movies, and remuxed into Matroska.
    for (const char* name : {"Clouds.mp4", "Clouds.m4v"})
        std::filesystem::copy_file(movie, folder / name);
    const std::string matroska = folder / "Clouds.mkv";
    const std::string remux = "ffmpeg -v error -y -nostdin -i '" + movie + "' -c copy '" + matroska + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(remux.c_str()), 0);
    struct Step {
        std::vector<std::string> extra;
        std::string file;
        int code;
        const char* output; // stdout on success, else in stderr
    };
    const Step steps[] = {
        {{"--at", "1.5"}, movie, 0,
         "Track 1: Video \"Video\"\nEvent 1: \"Clouds\" at 1.500 s, length 2.000 s, "
         "25 fps   50 Frames   2.000 s   160 x 120\n"},
        {{}, movie, 0,
         "Track 1: Video \"Video\"\nEvent 1: \"Clouds\" at 0.000 s, length 2.000 s, "
         "25 fps   50 Frames   2.000 s   160 x 120\n"},
        {{"--at", "4"}, folder / "Clouds.mp4", 0,
         "Track 1: Video \"Video\"\nEvent 3: \"Clouds\" at 4.000 s, length 2.000 s, "
         "25 fps   50 Frames   2.000 s   160 x 120\n"},
        {{"--at", "6"}, folder / "Clouds.m4v", 0,
         "Track 1: Video \"Video\"\nEvent 4: \"Clouds\" at 6.000 s, length 2.000 s, "
         "25 fps   50 Frames   2.000 s   160 x 120\n"},
        {{"--at", "8"}, matroska, 0,
         "Track 1: Video \"Video\"\nEvent 5: \"Clouds\" at 8.000 s, length 2.000 s, "
         "25 fps   50 Frames   2.000 s   160 x 120\n"},
        {{}, text, 2, "is not a movie with pictures that can be read"},
        {{}, folder / "missing.mov", 2, "cannot read the movie"},
        {{"--at", "-0.5"}, movie, 1, "--at takes a time in seconds"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.file);
        const test::FileState before = fileState(project);
        std::vector<std::string> arguments = {"import-video", project, step.file};
        arguments.insert(arguments.end(), step.extra.begin(), step.extra.end());
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, step.code) << run.err;
        if (step.code == 0) {
            EXPECT_EQ(run.out, step.output);
        } else {
            EXPECT_NE(run.err.find(step.output), std::string::npos) << run.err;
            EXPECT_TRUE(fileState(project) == before) << "the project file changed";
        }
    }
    // Reopened: one video track with both events, and the track kind refused once more.
    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find(", 1 tracks\nTrack 1: Video \"Video\"\n"
                            "  Event 1: \"Clouds\" at 0.000 s, length 2.000 s\n"
                            "  Event 2: \"Clouds\" at 1.500 s, length 2.000 s\n"
                            "  Event 3: \"Clouds\" at 4.000 s, length 2.000 s\n"
                            "  Event 4: \"Clouds\" at 6.000 s, length 2.000 s\n"
                            "  Event 5: \"Clouds\" at 8.000 s, length 2.000 s\n"),
              std::string::npos)
        << info.out;
    EXPECT_EQ(cli({"add-track", project, "--kind", "Video"}).code, 4);
    // The Matroska movie gone: its event is offline, the others are not.
    std::filesystem::remove(matroska);
    const CliRun gone = cli({"info", project});
    EXPECT_NE(gone.out.find("  Event 4: \"Clouds\" at 6.000 s, length 2.000 s\n"
                            "  Event 5: \"Clouds\" at 8.000 s, length 2.000 s (offline)\n"),
              std::string::npos)
        << gone.out << gone.err;
}

// The promised 48 audio tracks, stereo ones too: each stereo track takes a pair of the
// deck's 96 track channels, and the preview pair lies beyond them. The 47th, the 48th
// (which also turns stereo) and the 49th, refused with the project as it was.
TEST_F(CliTest, FortyEightStereoAudioTracksAndNotOneMore)
{
    const std::string project = newProject();
    const std::string stereo = sine();
    const std::string imported = "Event 1: \"sine\" at 0.000 s, length 2.000 s\n";
    const auto added = [](int32_t n) {
        return "Track " + std::to_string(n) + ": Audio \"Audio " + (n < 10 ? "0" : "") + std::to_string(n) + "\"\n";
    };
    // The tracks below the limit in one session, each saved and opened again by the next line;
    // the last one the limit allows, and the one past it, in runs of the tool of their own.
    std::vector<std::vector<std::string>> lines;
    std::string printed;
    for (int32_t n = 1; n < 48; ++n) {
        lines.push_back({"add-track", project, "--kind", "Audio"});
        lines.push_back({"import-audio", project, stereo, "--track", std::to_string(n), "--at", "0"});
        printed += added(n) + imported;
    }
    const CliRun below = test::runInOneSession(LUMETRA_TEST_SESSION, test::withHomes(folder.path(), {}), lines);
    ASSERT_EQ(below.code, 0) << below.err;
    EXPECT_EQ(below.out, printed);
    const CliRun last = cli({"add-track", project, "--kind", "Audio"});
    ASSERT_EQ(last.code, 0) << last.err;
    EXPECT_EQ(last.out, added(48));
    const CliRun import = cli({"import-audio", project, stereo, "--track", "48", "--at", "0"});
    ASSERT_EQ(import.code, 0) << import.err;
    EXPECT_EQ(import.out, imported);
    const test::FileState before = fileState(project);
    const CliRun refused = cli({"add-track", project, "--kind", "Audio"});
    EXPECT_EQ(refused.code, 4);
    EXPECT_NE(refused.err.find("Can not add more tracks. The audio track count is at the limit."), std::string::npos)
        << refused.err;
    EXPECT_TRUE(fileState(project) == before);
    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find(", 48 tracks\n"), std::string::npos) << info.out;
}

TEST_F(CliTest, DeviceTrackClassesAreSavedAndReopened)
{
    const std::string project = projectFile();
    stepsInOneSession({{"new", folder / "Song"}, {"add-track", project, "--kind", "Group Channel"}});
    ASSERT_FALSE(HasFailure());
    const CliRun master = cli({"add-track", project, "--kind", "Master Automation"});
    ASSERT_EQ(master.code, 0) << master.err;
    EXPECT_NE(master.out.find(": Master Automation \""), std::string::npos) << master.out;

    const test::FileState before = fileState(project);
    const CliRun again = cli({"add-track", project, "--kind", "Master Automation"});
    EXPECT_EQ(again.code, 4);
    EXPECT_NE(again.err.find("There can be only one master automation track!"), std::string::npos) << again.err;
    EXPECT_TRUE(fileState(project) == before) << "the refusal left the file alone";

    // Reopened, the project lists the group channel, the master automation folder and
    // the track inside it.
    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find(": Group Channel \""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(": Folder \"Master Automation\""), std::string::npos) << info.out;
    size_t masters = 0;
    for (size_t at = info.out.find(": Master Automation \""); at != std::string::npos;
         at = info.out.find(": Master Automation \"", at + 1))
        ++masters;
    EXPECT_EQ(masters, 1u) << info.out;
}

TEST_F(CliTest, MidiFilesGoInAndComeBackOut)
{
    const std::string project = newProject();
    const CliRun imported = cli({"import-midi", project, bar()});
    ASSERT_EQ(imported.code, 0) << imported.err;

    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find(": MIDI \"Notes\"\n  Event 1: \"Notes\" at 0.000 s, length 4.000 s, 4 events\n"),
              std::string::npos)
        << info.out;

    for (int type : {0, 1}) {
        const std::string out = folder / ("back" + std::to_string(type) + ".mid");
        const CliRun exported = cli({"export-midi", project, out, "--type", std::to_string(type)});
        ASSERT_EQ(exported.code, 0) << exported.err;
        EXPECT_NE(exported.err.find("Export Midifile as\n(answered: Type " + std::to_string(type) + ")\n"),
                  std::string::npos)
            << exported.err;
        int division = 0, format = -1;
        const std::vector<test::SmfNote> notes = test::smfNotes(testing::readFile(out), division, format);
        EXPECT_EQ(format, type);
        ASSERT_EQ(notes.size(), 4u) << type;
        for (size_t i = 0; i < 4; ++i) {
            const int64_t quarter = division;
            EXPECT_EQ(notes[i], (test::SmfNote{int64_t(i) * quarter, cli::kDemoNotes[i], cli::kDemoVelocity, quarter}))
                << "note " << i << " of type " << type;
        }
    }
    EXPECT_EQ(test::folderEntries(folder.path()),
              (std::vector<std::string>{"Song", "back0.mid", "back1.mid", "bar.mid", "config", "data"}))
        << "no temporary file is left";
}

TEST_F(CliTest, ExportMidiOfAProjectWithoutMidiTracksIsRefused)
{
    const std::string project = newProject();
    const CliRun run = cli({"export-midi", project, folder / "none.mid"});
    EXPECT_EQ(run.code, 4);
    EXPECT_NE(run.err.find("This project contains no MIDI track!\n"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "none.mid"));
}

TEST_F(CliTest, InfoAsJsonHoldsTheFieldsOfTheTextLines)
{
    const std::string project = projectFile();
    stepsInOneSession({{"new", folder / "Song"}, {"import-midi", project, bar()}});
    ASSERT_FALSE(HasFailure());
    const CliRun run = cli({"info", project, "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    test::JsonValue value;
    ASSERT_TRUE(test::JsonReader(run.out).read(value)) << run.out;
    const test::JsonValue& p = value["project"];
    EXPECT_EQ(p["name"].text, "Song");
    EXPECT_EQ(p["file"].text, project);
    EXPECT_EQ(p["rate"].value, 44100);
    EXPECT_EQ(p["bits"].value, 16);
    ASSERT_EQ(p["tracks"].kind, test::JsonValue::array);
    const test::JsonValue& notes = p["tracks"][p["tracks"].items.size() - 1];
    EXPECT_EQ(notes["kind"].text, "MIDI");
    EXPECT_EQ(notes["name"].text, "Notes");
    EXPECT_EQ(notes["number"].value, double(p["tracks"].items.size()));
    ASSERT_EQ(notes["events"].items.size(), 1u);
    EXPECT_EQ(notes["events"][0]["name"].text, "Notes");
    EXPECT_EQ(notes["events"][0]["start"].value, 0.0);
    EXPECT_EQ(notes["events"][0]["length"].value, 4.0) << "the part ends on the bar line after the file's last bar";
    EXPECT_EQ(notes["events"][0]["events"].value, 4);
}

// The 16-bit samples of a Wave file's data chunk (interleaved), or none.
std::vector<int16_t> waveSamples(const std::string& path, int& channels, int& rate)
{
    const std::string bytes = testing::readFile(path);
    std::vector<int16_t> samples;
    auto le = [&](size_t at, int count) {
        uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | uint8_t(bytes[at + size_t(i)]);
        return value;
    };
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le(at + 4, 4);
        if (bytes.compare(at, 4, "fmt ") == 0) {
            channels = int(le(at + 10, 2));
            rate = int(le(at + 12, 4));
        }
        if (bytes.compare(at, 4, "data") == 0) {
            for (size_t i = 0; i + 1 < size && at + 8 + i + 1 < bytes.size(); i += 2)
                samples.push_back(int16_t(le(at + 8 + i, 2)));
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

// Outside tools make the inputs: sox the audio files, csvmidi the MIDI files.
void runTool(const std::string& program, const std::vector<std::string>& arguments)
{
    const CliRun run = test::runProgram(program, arguments);
    ASSERT_EQ(run.code, 0) << program << " " << test::joined(arguments) << "\n" << run.err;
}

void sox(const std::string& out, int rate, int channels, double seconds, const std::string& type = "")
{
    std::vector<std::string> arguments = {"-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16"};
    if (!type.empty())
        arguments.insert(arguments.end(), {"-t", type});
    arguments.insert(arguments.end(), {out, "synth", std::to_string(seconds), "sine", "440"});
    runTool("/usr/bin/sox", arguments);
}

// A 16-bit stereo sine of exactly `frames` frames at 44.1 kHz.
void soxFrames(const std::string& out, int64_t frames)
{
    // The rate before -n is the generator's: its samples are the file's frames.
    runTool("/usr/bin/sox", {"-r", "44100", "-n", "-r", "44100", "-c", "2", "-b", "16", out, "synth",
                             std::to_string(frames) + "s", "sine", "440"});
}

class CliJobTest : public CliTest {
protected:
    // The job up to the mixdown; the project's file. Its commands run in one process of the
    // session tool, followed there by the set-up lines `after`, but each in a run of the tool
    // of its own where the job's runs are checked (`ownRuns`).
    std::string buildJob(bool ownRuns = false, const std::vector<std::vector<std::string>>& after = {})
    {
        const std::string project = folder / "Job/Job.lpr";
        const std::vector<std::vector<std::string>> steps = {
            {"new", folder / "Job"},
            {"add-track", project, "--kind", "Audio"},
            {"import-audio", project, sine(), "--track", "1", "--at", "1.0"},
            {"add-track", project, "--kind", "MIDI"},
            {"import-midi", project, bar()},
        };
        if (!ownRuns) {
            std::vector<std::vector<std::string>> lines = steps;
            lines.insert(lines.end(), after.begin(), after.end());
            const CliRun run = test::runInOneSession(LUMETRA_TEST_SESSION, test::withHomes(folder.path(), {}), lines);
            EXPECT_EQ(run.code, 0) << run.err;
            return project;
        }
        for (const std::vector<std::string>& step : steps) {
            const CliRun run = cli(step);
            EXPECT_EQ(run.code, 0) << step[0] << "\n" << run.err;
        }
        return project;
    }
};

TEST_F(CliJobTest, TheJobBuildsAProjectThatReopensWithItsTracksAndExportsBack)
{
    const std::string project = buildJob(true);
    const std::string mix = folder / "mix.wav";
    const test::FileState before = fileState(project);
    const CliRun mixdown = cli({"export-mixdown", project, mix, "--from", "0", "--to", "5"});
    ASSERT_EQ(mixdown.code, 0) << mixdown.err;
    EXPECT_EQ(mixdown.out, "Mixdown: " + mix + ", 220500 frames, 5.000 s, 44100 Hz, 16-bit, 2 channels\n");
    EXPECT_TRUE(fileState(project) == before) << "a mixdown does not save the project";
    int channels = 0, rate = 0;
    const std::vector<int16_t> samples = waveSamples(mix, channels, rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    ASSERT_EQ(samples.size(), size_t(2 * 5 * 44100));
    EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + 2 * 44100, [](int16_t v) { return v == 0; }))
        << "silence before the event at 1 s";

    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out, "Project \"Job\" (" + project +
                            "): 44100 Hz, 16 bits, 3 tracks\n"
                            "Track 1: Audio \"Audio 01\"\n"
                            "  Event 1: \"sine\" at 1.000 s, length 2.000 s\n"
                            "Track 2: MIDI \"MIDI 01\"\n"
                            "Track 3: MIDI \"Notes\"\n"
                            "  Event 1: \"Notes\" at 0.000 s, length 4.000 s, 4 events\n");
    const CliRun json = cli({"info", project, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    test::JsonValue value;
    ASSERT_TRUE(test::JsonReader(json.out).read(value)) << json.out;
    const test::JsonValue& tracks = value["project"]["tracks"];
    ASSERT_EQ(tracks.items.size(), 3u);
    EXPECT_EQ(tracks[0]["kind"].text, "Audio");
    EXPECT_EQ(tracks[0]["events"][0]["name"].text, "sine");
    EXPECT_EQ(tracks[0]["events"][0]["start"].value, 1.0);
    EXPECT_EQ(tracks[0]["events"][0]["length"].value, 2.0);
    EXPECT_EQ(tracks[0]["events"][0]["events"].kind, test::JsonValue::null) << "an event is no part";
    EXPECT_EQ(tracks[2]["events"][0]["events"].value, 4);

    const std::string back = folder / "back.mid";
    ASSERT_EQ(cli({"export-midi", project, back}).code, 0);
    int division = 0, format = -1;
    const std::vector<test::SmfNote> notes = test::smfNotes(testing::readFile(back), division, format);
    EXPECT_EQ(format, 1);
    ASSERT_EQ(notes.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(notes[i], (test::SmfNote{int64_t(i) * division, cli::kDemoNotes[i], cli::kDemoVelocity, division}));
}

// An Ogg Vorbis mixdown plays in the reference decoder for the length asked; the pool does not
// take compressed files yet, so importing one is refused.
TEST_F(CliJobTest, AnOggVorbisMixdownPlaysElsewhereAndIsNotImported)
{
    const std::string project = buildJob();
    const std::string mix = folder / "mix.ogg";
    const CliRun run = cli({"export-mixdown", project, mix, "--from", "0", "--to", "5", "--format", "Ogg Vorbis File"});
    ASSERT_EQ(run.code, 0) << run.err;
    if (::access("/usr/bin/oggdec", X_OK) != 0)
        GTEST_SKIP() << "vorbis-tools are not installed";
    const CliRun decoded = test::runProgram("/usr/bin/oggdec", {"-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", "-", mix});
    ASSERT_EQ(decoded.code, 0) << decoded.err;
    EXPECT_EQ(decoded.out.size(), size_t(5 * 44100 * 2 * 2));
    const CliRun checked = test::runProgram("/usr/bin/ogginfo", {mix});
    EXPECT_EQ(checked.code, 0) << checked.out;
    EXPECT_EQ(checked.out.find("WARNING"), std::string::npos) << checked.out;

    const CliRun import = cli({"import-audio", project, mix, "--track", "1", "--at", "8.0"});
    EXPECT_EQ(import.code, 4);
    EXPECT_NE(import.err.find("is compressed audio, which the pool does not convert yet"), std::string::npos)
        << import.err;
}

// An MP3 mixdown, its format chosen by name, is what the reference tools read: its rate and
// channels as ffprobe reports them, as many samples as mpg123 decodes as the command says;
// importing it is refused as for every compressed file.
TEST_F(CliJobTest, AnMp3MixdownPlaysElsewhereAndIsNotImported)
{
    if (::access("/usr/bin/mpg123", X_OK) != 0 || ::access("/usr/bin/ffprobe", X_OK) != 0)
        GTEST_SKIP() << "mpg123 or ffprobe is not installed";
    const std::string project = buildJob();
    const std::string mix = folder / "Mischung ü.mp3";
    const CliRun run =
        cli({"export-mixdown", project, mix, "--from", "0", "--to", "5", "--format", "MPEG Layer 3 File", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    test::JsonValue value;
    ASSERT_TRUE(test::JsonReader(run.out).read(value)) << run.out;
    EXPECT_EQ(value["mixdown"]["rate"].value, 44100);
    EXPECT_EQ(value["mixdown"]["channels"].value, 2);
    const CliRun probe = test::runProgram(
        "/usr/bin/ffprobe", {"-v", "error", "-of", "csv=p=0", "-show_entries", "stream=codec_name,sample_rate,channels", mix});
    ASSERT_EQ(probe.code, 0) << probe.err;
    // The stream's line alone: without a tag ffprobe ends it with an empty field and a blank line.
    std::string stream = probe.out.substr(0, probe.out.find('\n'));
    while (!stream.empty() && stream.back() == ',')
        stream.pop_back();
    EXPECT_EQ(stream, "mp3,44100,2") << probe.out;
    const CliRun decoded = test::runProgram("/usr/bin/mpg123", {"-q", "-s", "-e", "s16", mix});
    ASSERT_EQ(decoded.code, 0) << decoded.err;
    // The Info frame tells the decoder the encoder's delay and padding: the samples exported.
    EXPECT_EQ(value["mixdown"]["frames"].value, 5 * 44100);
    EXPECT_EQ(decoded.out.size(), size_t(5 * 44100 * 4));

    const CliRun import = cli({"import-audio", project, mix, "--track", "1", "--at", "8.0"});
    EXPECT_EQ(import.code, 4);
    EXPECT_NE(import.err.find("is compressed audio, which the pool does not convert yet"), std::string::npos)
        << import.err;
}

// The tags of an export are the ones --tag gives and no others: without any, an MP3 file ends
// in no ID3v1 tag and an Ogg file holds no comment; with some, id3v2 -l and vorbiscomment -l
// list exactly those fields. "Bit Rate" and "Quality" reach the encoders (ffprobe's bit rate;
// Ogg's nominal bit rate falls with the quality); bad names, values and tags exit 1.
TEST_F(CliJobTest, AnExportCarriesTheTagsGivenAndTheEncoderOptionsSet)
{
    for (const char* tool : {"/usr/bin/id3v2", "/usr/bin/vorbiscomment", "/usr/bin/ffprobe"})
        if (::access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed";
    const std::string project = buildJob();
    const auto mixdown = [&](const std::string& mix, const char* format, std::vector<std::string> more) {
        std::vector<std::string> args = {"export-mixdown", project, mix, "--to", "2", "--format", format};
        args.insert(args.end(), more.begin(), more.end());
        return cli(args);
    };
    const auto probe = [](const std::string& what, const std::string& file) {
        return test::runProgram("/usr/bin/ffprobe", {"-v", "error", "-of", "csv=p=0", "-show_entries", what, file}).out;
    };

    const std::string plainMp3 = folder / "plain.mp3";
    ASSERT_EQ(mixdown(plainMp3, "MPEG Layer 3 File", {}).code, 0);
    EXPECT_EQ(test::runProgram("/usr/bin/id3v2", {"-l", plainMp3}).out, plainMp3 + ": No ID3 tag\n");
    // The first field: the LAME tag's radio gain follows as side data.
    EXPECT_EQ(std::stol(probe("stream=bit_rate", plainMp3)), 320000) << "the default";
    const std::string taggedMp3 = folder / "tagged.mp3";
    const CliRun tagged = mixdown(taggedMp3, "MPEG Layer 3 File",
                                  {"--set", "Bit Rate=192", "--set", "Quality=0", "--tag", "title=Night Song",
                                   "--tag", "artist=Ann Example", "--tag", "year=2024"});
    ASSERT_EQ(tagged.code, 0) << tagged.err;
    EXPECT_EQ(std::stol(probe("stream=bit_rate", taggedMp3)), 192000);
    const std::string listed = test::runProgram("/usr/bin/id3v2", {"-l", taggedMp3}).out;
    EXPECT_NE(listed.find("Title  : Night Song"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Artist: Ann Example"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Year: 2024, Genre: Unknown (255)"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Album  :                                 Year"), std::string::npos) << "no album";
    EXPECT_EQ(listed.find("Comment: Comment"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("The Title"), std::string::npos) << listed;

    const std::string plainOgg = folder / "plain.ogg";
    ASSERT_EQ(mixdown(plainOgg, "Ogg Vorbis File", {}).code, 0);
    EXPECT_EQ(test::runProgram("/usr/bin/vorbiscomment", {"-l", plainOgg}).out, "");
    const std::string taggedOgg = folder / "tagged.ogg";
    const CliRun taggedRun = mixdown(taggedOgg, "Ogg Vorbis File",
                                     {"--set", "Quality=0", "--tag", "album=First Light", "--tag", "comment=take 3"});
    ASSERT_EQ(taggedRun.code, 0) << taggedRun.err;
    EXPECT_EQ(test::runProgram("/usr/bin/vorbiscomment", {"-l", taggedOgg}).out, "ALBUM=First Light\nCOMMENT=take 3\n");
    EXPECT_LT(std::stol(probe("stream=bit_rate", taggedOgg)), std::stol(probe("stream=bit_rate", plainOgg)))
        << "Fast is a lower quality than the default Highest";

    struct Refused {
        const char* what;
        const char* format;
        std::vector<std::string> more;
        const char* says;
    };
    for (const Refused& r : std::vector<Refused>{
             {"a bit rate the encoder lacks", "MPEG Layer 3 File", {"--set", "Bit Rate=191"}, "320, 256, 224, 192"},
             {"quality above the menu", "MPEG Layer 3 File", {"--set", "Quality=3"}, "from 0 to 2"},
             {"quality below the menu", "Ogg Vorbis File", {"--set", "Quality=-1"}, "from 0 to 2"},
             {"a fractional item", "Ogg Vorbis File", {"--set", "Quality=0.5"}, "from 0 to 2"},
             {"an unknown tag", "MPEG Layer 3 File", {"--tag", "genre=Blues"}, "there is no tag \"genre\""},
             {"year 0", "Ogg Vorbis File", {"--tag", "year=0"}, "from 1 to 9999"},
             {"year 10000", "Ogg Vorbis File", {"--tag", "year=10000"}, "from 1 to 9999"},
             {"a tag without a value form", "Ogg Vorbis File", {"--tag", "title"}, "--tag takes KEY=VALUE"},
             {"a tag on a Wave file", "Wave File", {"--tag", "title=x"}, "holds no tags"}}) {
        SCOPED_TRACE(r.what);
        const std::string mix = folder / (std::string("refused") + (std::string(r.format) == "Wave File" ? ".wav" : ".x"));
        const CliRun run = mixdown(mix, r.format, r.more);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(mix));
    }
    // The bounds themselves: year 1 and 9999, quality 2.
    for (const std::vector<std::string>& more : std::vector<std::vector<std::string>>{
             {"--tag", "year=1"}, {"--tag", "year=9999", "--set", "Quality=2"}}) {
        const CliRun run = mixdown(folder / "bound.ogg", "Ogg Vorbis File", more);
        EXPECT_EQ(run.code, 0) << run.err;
    }
}

// The channel mode of every MPEG-1 Layer III frame of a file without an ID3v2 tag (0 stereo,
// 1 joint stereo, 3 mono); empty when a frame's header is broken.
std::vector<int> mp3FrameModes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const int kRates[] = {44100, 48000, 32000};
    static const int kBitRates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    std::vector<int> modes;
    size_t at = 0;
    while (at + 4 <= bytes.size() && !(bytes[at] == 'T' && bytes[at + 1] == 'A' && bytes[at + 2] == 'G')) {
        const uint8_t* h = bytes.data() + at;
        const int bitRate = (h[2] >> 4) & 15, rate = (h[2] >> 2) & 3;
        if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA || bitRate == 0 || bitRate == 15 || rate == 3)
            return {};
        modes.push_back(h[3] >> 6);
        at += size_t(144 * kBitRates[bitRate] * 1000 / kRates[rate] + ((h[2] >> 1) & 1));
    }
    return modes;
}

// "Mode" chooses stereo, joint stereo or mono: each frame says it, the decode has the
// channels it says, and the bit rate chosen before stays.
TEST_F(CliJobTest, AnMp3ExportTakesTheModeSetAndDecodesAsIt)
{
    for (const char* tool : {"/usr/bin/mpg123", "/usr/bin/ffprobe"})
        if (::access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed";
    const std::string project = buildJob();
    struct Case {
        std::vector<std::string> more;
        int frameMode, channels;
        long bitRate;
    } cases[] = {
        {{}, 1, 2, 320000}, // the switches' default: joint stereo
        {{"--set", "Mode=0"}, 0, 2, 320000},
        {{"--set", "Mode=1"}, 1, 2, 320000},
        {{"--set", "Mode=2"}, 3, 1, 320000},
        {{"--set", "Bit Rate=128", "--set", "Mode=2"}, 3, 1, 128000},
        {{"--set", "Mode=2", "--set", "Bit Rate=96"}, 3, 1, 96000},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& m : c.more)
            what += m + " ";
        SCOPED_TRACE(what);
        const std::string mix = folder / "mode.mp3";
        std::vector<std::string> args = {"export-mixdown", project, mix, "--to", "2", "--format", "MPEG Layer 3 File"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const CliRun run = cli(args);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<int> modes = mp3FrameModes(mix);
        ASSERT_GT(modes.size(), 70u) << "two seconds of frames";
        EXPECT_EQ(std::count(modes.begin(), modes.end(), c.frameMode), std::ptrdiff_t(modes.size()));
        const auto probe = [&](const char* what) {
            return test::runProgram("/usr/bin/ffprobe", {"-v", "error", "-of", "csv=p=0", "-show_entries", what, mix}).out;
        };
        EXPECT_EQ(std::stoi(probe("stream=channels")), c.channels);
        EXPECT_EQ(std::stol(probe("stream=bit_rate")), c.bitRate);
        // mpg123's decode: two seconds of 16-bit frames of that many channels, not silent.
        const std::string decoded = test::runProgram("/usr/bin/mpg123", {"-q", "-s", mix}).out;
        EXPECT_EQ(decoded.size(), size_t(2 * c.channels) * 88200);
        EXPECT_NE(decoded.find_first_not_of('\0'), std::string::npos);
        std::filesystem::remove(mix);
    }
    for (const char* value : {"-1", "3", "0.5"}) {
        const std::string mix = folder / "refused.mp3";
        const CliRun run = cli({"export-mixdown", project, mix, "--to", "2", "--format", "MPEG Layer 3 File", "--set",
                                std::string("Mode=") + value});
        EXPECT_EQ(run.code, 1) << value;
        EXPECT_NE(run.err.find("\"Mode\" takes 0 (Stereo), 1 (Joint Stereo) or 2 (Mono)"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(mix)) << value;
    }
}

// An AC-3 mixdown, its format chosen by name, is what the reference tools read: an ac3
// stream at the project's rate, its samples padded out to whole frames of 1536.
TEST_F(CliJobTest, AnAc3MixdownPlaysElsewhere)
{
    if (::access("/usr/bin/ffmpeg", X_OK) != 0 || ::access("/usr/bin/ffprobe", X_OK) != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string project = buildJob();
    const std::string mix = folder / "Mischung ü.ac3";
    const CliRun run =
        cli({"export-mixdown", project, mix, "--from", "0", "--to", "5", "--format", "Dolby Digital File", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const CliRun probe = test::runProgram("/usr/bin/ffprobe", {"-v", "error", "-of", "csv=p=0", "-show_entries",
                                                               "stream=codec_name,sample_rate,channels,bit_rate", mix});
    ASSERT_EQ(probe.code, 0) << probe.err;
    EXPECT_EQ(probe.out, "ac3,44100,2,448000\n");
    const CliRun decoded = test::runProgram("/usr/bin/ffmpeg", {"-v", "error", "-i", mix, "-f", "s16le", "-"});
    ASSERT_EQ(decoded.code, 0) << decoded.err;
    EXPECT_EQ(decoded.out.size(), size_t((5 * 44100 + 1535) / 1536 * 1536 * 4));
}

// The AC-3 export's options from the command line: the stream the reference prober reads
// has the bit rate asked for, the frames carry the service type and dialog normalization,
// the Wave switch writes the bursts beside, and a value out of range writes nothing.
TEST_F(CliJobTest, AnAc3MixdownTakesItsOptions)
{
    if (::access("/usr/bin/ffprobe", X_OK) != 0)
        GTEST_SKIP() << "ffprobe is not installed";
    const std::string project = buildJob();
    struct Case {
        std::vector<std::string> sets;
        int code;
        const char* bitRate; // as the prober reports it
        int32_t bsmod, dialnorm;
        bool wave;
    };
    const Case cases[] = {
        {{"Bit Rate=32", "Service Type=0", "Dialog Normalization=-31"}, 0, "32000", 0, 31, false},
        {{"Bit Rate=640", "Service Type=7", "Dialog Normalization=-1"}, 0, "640000", 7, 1, false},
        {{"Bit Rate=192", "Save as Dolby Digital Wave File=1"}, 0, "192000", 0, 31, true},
        {{"Bit Rate=641"}, 1, nullptr, 0, 0, false},
        {{"Service Type=8"}, 1, nullptr, 0, 0, false},
        {{"Dialog Normalization=0"}, 1, nullptr, 0, 0, false},
        {{"Quality=1"}, 1, nullptr, 0, 0, false},
    };
    int32_t index = 0;
    for (const Case& c : cases) {
        const std::string name = "Mix " + std::to_string(++index);
        SCOPED_TRACE(name);
        const std::string mix = folder / (name + ".ac3");
        std::vector<std::string> args = {"export-mixdown", project, mix, "--to", "1", "--format", "Dolby Digital File"};
        for (const std::string& set : c.sets) {
            args.push_back("--set");
            args.push_back(set);
        }
        const CliRun run = cli(args);
        ASSERT_EQ(run.code, c.code) << run.err;
        if (c.code != 0) {
            EXPECT_FALSE(std::filesystem::exists(mix));
            EXPECT_NE(run.err.find(c.sets[0].substr(0, c.sets[0].find('='))), std::string::npos) << run.err;
            continue;
        }
        const std::string written = c.wave ? folder / (name + ".wav") : mix;
        EXPECT_EQ(std::filesystem::exists(mix), !c.wave);
        const CliRun probe = test::runProgram("/usr/bin/ffprobe", {"-v", "error", "-of", "csv=p=0", "-show_entries",
                                                                   "stream=codec_name,bit_rate", written});
        ASSERT_EQ(probe.code, 0) << probe.err;
        // The prober finds the stream in the Wave file's bursts too.
        EXPECT_EQ(probe.out, std::string("ac3,") + c.bitRate + "\n");
        if (c.wave)
            continue;
        // bsmod and dialnorm of the first frame: bits 5-7 of byte 5 and 3-7 of byte 6.
        std::ifstream in(written, std::ios::binary);
        std::vector<uint8_t> head(8);
        in.read(reinterpret_cast<char*>(head.data()), 8);
        EXPECT_EQ(head[5] & 7, c.bsmod);
        const int32_t acmod = head[6] >> 5; // stereo: no mix levels, dsurmod 2 bits, then lfeon
        ASSERT_EQ(acmod, 2);
        const uint32_t bits = uint32_t(head[6]) << 8 | head[7];
        EXPECT_EQ(int32_t(bits >> 5 & 31), c.dialnorm); // acmod 3, dsurmod 2, lfeon 1, dialnorm 5
    }
}

// An audio track sounds in the mixdown through its mixer channel at the centre of its
// panner: a stereo track's balance passes each side at unity, a mono track's pan law (the
// project's default, -3 dB) puts the source on both sides at that gain.
TEST_F(CliJobTest, TheMixdownHoldsTheSourceAtTheCentreGainOfThePanLaw)
{
    cli::DemoTone mono;
    mono.channels = 1;
    const std::string monoSine = folder / "mono.wav";
    {
        std::string error;
        ASSERT_TRUE(cli::writeDemoWave(monoSine, mono, error)) << error;
    }
    const std::string monoProject = folder / "Mono/Mono.lpr";
    const std::string job = buildJob(false, {{"new", folder / "Mono"},
                                             {"add-track", monoProject, "--kind", "Audio"},
                                             {"import-audio", monoProject, monoSine, "--track", "1", "--at", "1.0"}});
    ASSERT_FALSE(HasFailure());
    struct Case {
        std::string project;
        double centre;
    };
    // -3 dB (0.7079) in the engine's gain steps of 1/16384.
    const Case cases[] = {{job, 1.0}, {monoProject, 11597.0 / 16384.0}};
    for (const Case& c : cases) {
        const std::string mix = folder / "mix.wav";
        const CliRun run = cli({"export-mixdown", c.project, mix, "--from", "0", "--to", "5"});
        ASSERT_EQ(run.code, 0) << run.err;
        int channels = 0, rate = 0;
        const std::vector<int16_t> samples = waveSamples(mix, channels, rate);
        ASSERT_EQ(samples.size(), size_t(2 * 5 * 44100)) << c.project;
        EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + 2 * 44100, [](int16_t v) { return v == 0; }))
            << c.project << ": silence before the event at 1 s";
        const cli::DemoTone tone;
        int worst = 0;
        for (int64_t f = 0; f < 2 * 44100; ++f) {
            const int expected = int(std::lround(cli::demoToneSample(tone, f) * c.centre));
            for (int side = 0; side < 2; ++side)
                worst = std::max(worst, std::abs(samples[size_t(2 * (44100 + f) + side)] - expected));
        }
        EXPECT_LE(worst, 1) << c.project << ": within one step of the source times the centre gain";
        EXPECT_TRUE(std::all_of(samples.begin() + 2 * 3 * 44100, samples.end(), [](int16_t v) { return v == 0; }))
            << c.project << ": silence after the event";
    }
}

// An empty audio track takes the width of the first file put on it; one that holds an
// event refuses a file of the other width, which it could not play. A file of the track's
// width at another rate than the project's is refused too.
TEST_F(CliJobTest, AnAudioTrackTakesItsFirstFilesWidthAndRefusesAnother)
{
    const std::string project = buildJob();
    cli::DemoTone mono;
    mono.channels = 1;
    cli::DemoTone surround;
    surround.channels = 3;
    cli::DemoTone faster;
    faster.rate = 48000.0;
    faster.seconds = 0.1;
    const std::string monoSine = folder / "mono.wav";
    const std::string threeChannels = folder / "three.wav";
    const std::string otherRate = folder / "48k.wav";
    {
        std::string error;
        ASSERT_TRUE(cli::writeDemoWave(monoSine, mono, error)) << error;
        ASSERT_TRUE(cli::writeDemoWave(threeChannels, surround, error)) << error;
        ASSERT_TRUE(cli::writeDemoWave(otherRate, faster, error)) << error;
    }
    const test::FileState before = fileState(project);
    const CliRun refused = cli({"import-audio", project, monoSine, "--track", "1", "--at", "4"});
    EXPECT_EQ(refused.code, 4);
    EXPECT_NE(refused.err.find("track 1 is stereo and \"" + monoSine + "\" is mono"), std::string::npos) << refused.err;
    const CliRun wide = cli({"import-audio", project, threeChannels, "--track", "1", "--at", "4"});
    EXPECT_EQ(wide.code, 4);
    EXPECT_NE(wide.err.find("has 3 channels; an audio track plays mono or stereo files"), std::string::npos)
        << wide.err;
    const CliRun rate = cli({"import-audio", project, otherRate, "--track", "1", "--at", "4"});
    EXPECT_EQ(rate.code, 4);
    EXPECT_NE(rate.err.find("the audio file \"" + otherRate + "\" is at 48000 Hz, the project at 44100 Hz"),
              std::string::npos)
        << rate.err;
    EXPECT_TRUE(fileState(project) == before);
    // The stereo file that made the track stereo goes on again.
    const CliRun again = cli({"import-audio", project, sine(), "--track", "1", "--at", "4"});
    EXPECT_EQ(again.code, 0) << again.err;
}

TEST_F(CliJobTest, AMixdownOverAFileOfThePoolTakesANumberedNameOnlyWhenContinued)
{
    const std::string project = buildJob();
    const test::FileState source = fileState(sine());
    const CliRun cancelled = cli({"export-mixdown", project, sine(), "--to", "1"});
    EXPECT_EQ(cancelled.code, 4);
    EXPECT_NE(cancelled.err.find("This file is already used in a pool!\nThe new name \"sine-01.wav\" will be used.\n"
                                 "(answered: Cancel)\n"),
              std::string::npos)
        << cancelled.err;
    const CliRun continued = cli({"export-mixdown", project, sine(), "--to", "1", "--answer", "1"});
    ASSERT_EQ(continued.code, 0) << continued.err;
    EXPECT_NE(continued.err.find("(answered: Continue)\n"), std::string::npos) << continued.err;
    EXPECT_EQ(continued.out, "Mixdown: " + (folder / "sine-01.wav") + ", 44100 frames, 1.000 s, 44100 Hz, 16-bit, 2 channels\n");
    EXPECT_TRUE(fileState(sine()) == source) << "the pool's file stays as it was";
}

// SIGINT, SIGTERM (as from `timeout`) and SIGHUP stop a mixdown alike; SIGKILL leaves its
// temporary, which the next export onto the same file removes.
TEST_F(CliJobTest, AnInterruptedMixdownLeavesNoFileAndAnOldOneAsItWas)
{
    const std::string project = buildJob();
    const std::string mix = folder / "out/mix.wav";
    std::filesystem::create_directories(folder / "out");
    // Long enough that the signal lands while the render runs (it is sent once the
    // render's temporary file exists), short enough that the export's check of the free
    // space passes on a well-filled disk: half an hour, about 330 MB.
    auto interrupted = [&](int signal) {
        return test::runProgram(
            LUMETRA_CLI,
            {"--config-home", folder / "config", "--data-home", folder / "data", "export-mixdown", project, mix, "--to",
             "1800"},
            nullptr, [&](pid_t child, const std::atomic<bool>& ended) {
                // The child stays a zombie, its pid taken, until the run reaps it.
                while (!ended.load()) {
                    for (const std::string& name : test::folderEntries(folder / "out"))
                        if (name != "mix.wav") {
                            ::kill(child, signal);
                            return;
                        }
                    std::this_thread::yield();
                }
            });
    };
    const struct {
        int signal;
        int code;
    } signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& s : signals) {
        for (const bool existing : {false, true}) {
            if (existing)
                std::ofstream(mix) << "the old mixdown";
            else
                std::filesystem::remove(mix);
            const test::FileState before = fileState(mix);
            const CliRun run = interrupted(s.signal);
            EXPECT_EQ(run.code, s.code) << s.signal << "\n" << run.err;
            EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
            EXPECT_EQ(test::folderEntries(folder / "out"), existing ? std::vector<std::string>{"mix.wav"}
                                                                    : std::vector<std::string>{})
                << "no temporary file is left after signal " << s.signal;
            EXPECT_TRUE(fileState(mix) == before) << "signal " << s.signal << ", existing " << existing;
        }
    }
    const CliRun killed = interrupted(SIGKILL);
    EXPECT_EQ(killed.code, 128 + SIGKILL);
    const std::vector<std::string> left = test::folderEntries(folder / "out");
    ASSERT_EQ(left.size(), 2u) << "the killed export's temporary is there";
    const CliRun next = cli({"export-mixdown", project, mix, "--to", "1"});
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(test::folderEntries(folder / "out"), std::vector<std::string>{"mix.wav"})
        << "the next export onto the file removes the killed one's temporary";
}

// The export dialog's stored choices (here 24-bit mono, one file per channel, 48 kHz) are
// the dialog's: the command writes its 16-bit stereo file at the project's rate, says what
// it wrote, and leaves the settings as they were. Python's wave module reads the file.
TEST_F(CliJobTest, TheMixdownIsTheCommandsFormatWhateverTheDialogStored)
{
    const std::string project = buildJob();
    {
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        const std::string before = saved ? saved : "";
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        FDefaultPool::resetForTesting();
        FDefaultPool::load("Defaults", "Lumetra", 1);
        ASSERT_TRUE(FDefaultPool::applyLoaded());
        for (const char* engine : {"WaveEngine", "AiffEngine", "SDIIEngine"}) {
            for (const auto& [name, value] : std::vector<std::pair<const char*, int32_t>>{
                     {"NbChannels", 1}, {"Sample Size In Bytes", 3}, {"Split", 1}})
                ASSERT_TRUE(FDefaultPool::setInt(engine, name, value));
            ASSERT_TRUE(FDefaultPool::setDouble(engine, "Sample Rate", 48000.0));
        }
        ASSERT_TRUE(FDefaultPool::save());
        FDefaultPool::resetForTesting();
        if (saved)
            ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    const std::vector<std::string> settings = test::folderEntries(folder / "config/Lumetra");
    ASSERT_FALSE(settings.empty());
    const test::FileState stored = fileState(folder / ("config/Lumetra/" + settings.front()));
    std::filesystem::create_directories(folder / "out");
    const std::string mix = folder / "out/mix.wav";
    const CliRun run = cli({"export-mixdown", project, mix, "--to", "5"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Mixdown: " + mix + ", 220500 frames, 5.000 s, 44100 Hz, 16-bit, 2 channels\n");
    EXPECT_EQ(test::folderEntries(folder / "out"), std::vector<std::string>{"mix.wav"}) << "one file, not split";
    const CliRun read = test::runProgram(
        "/usr/bin/python3",
        {"-c",
         "import wave,sys\n"
         "w=wave.open(sys.argv[1],'rb')\n"
         "print(w.getnchannels(),w.getsampwidth(),w.getframerate(),w.getnframes())",
         mix});
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(read.out, "2 2 44100 220500\n");
    const CliRun json = cli({"export-mixdown", project, mix, "--to", "1", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    test::JsonValue value;
    ASSERT_TRUE(test::JsonReader(json.out).read(value)) << json.out;
    const test::JsonValue& m = value["mixdown"];
    EXPECT_EQ(m["file"].text, mix);
    ASSERT_EQ(m["files"].items.size(), 1u);
    EXPECT_EQ(m["files"][0].text, mix);
    EXPECT_EQ(m["frames"].value, 44100);
    EXPECT_EQ(m["rate"].value, 44100);
    EXPECT_EQ(m["bits"].value, 16);
    EXPECT_EQ(m["channels"].value, 2);
    // The other formats too: big-endian 16-bit stereo, and Sound Designer II with its
    // resources beside the file.
    const std::string aiff = folder / "out/mix.aif";
    const CliRun aiffRun = cli({"export-mixdown", project, aiff, "--to", "1", "--format", "AIFF File"});
    ASSERT_EQ(aiffRun.code, 0) << aiffRun.err;
    EXPECT_EQ(aiffRun.out, "Mixdown: " + aiff + ", 44100 frames, 1.000 s, 44100 Hz, 16-bit, 2 channels\n");
    if (std::filesystem::exists("/usr/bin/soxi")) {
        std::string seen;
        for (const char* option : {"-t", "-c", "-r", "-b", "-s"})
            seen += test::runProgram("/usr/bin/soxi", {option, aiff}).out;
        EXPECT_EQ(seen, "aiff\n2\n44100\n16\n44100\n");
    }
    const std::string sd2 = folder / "out/mix.sd2";
    const CliRun sd2Run = cli({"export-mixdown", project, sd2, "--to", "1", "--format", "SoundDesigner II File"});
    ASSERT_EQ(sd2Run.code, 0) << sd2Run.err;
    EXPECT_EQ(std::filesystem::file_size(sd2), 44100u * 4) << "the data fork holds only the samples";
    EXPECT_TRUE(std::filesystem::exists(folder / "out/._mix.sd2")) << "the resources are kept";
    const CliRun sd2Float =
        cli({"export-mixdown", project, folder / "out/float.sd2", "--to", "1", "--format", "SoundDesigner II File", "--float"});
    ASSERT_EQ(sd2Float.code, 0) << sd2Float.err;
    EXPECT_EQ(std::filesystem::file_size(folder / "out/float.sd2"), 44100u * 8);
    EXPECT_TRUE(fileState(folder / ("config/Lumetra/" + settings.front())) == stored) << "the settings are untouched";
}

// A medium whose file is gone or is no longer what its clip was made of is named at every
// open ("missing: NAME (PATH)"), `info` marks its events, and a mixdown, which would play
// it as silence or at the wrong speed, exits 5 unless --allow-missing is given.
TEST_F(CliJobTest, MissingOrChangedMediaAreNamedAndStopTheMixdown)
{
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::function<void(const std::string&)> damage;
        const char* why;
    } cases[] = {
        {"intact", [](const std::string&) {}, nullptr},
        // A file cut shorter than the project stored it, by a whole part or by one frame; one
        // frame longer still holds all the clip needs.
        {"cut", [](const std::string& file) { sox(file, 44100, 2, 0.5); },
         "now 44100 Hz, 2 channels, 16 bits, 22050 frames, not as the project stored it (88200 frames)"},
        {"frameShort", [](const std::string& file) { soxFrames(file, 88199); },
         "now 44100 Hz, 2 channels, 16 bits, 88199 frames, not as the project stored it (88200 frames)"},
        {"frameLonger", [](const std::string& file) { soxFrames(file, 88201); }, nullptr},
        {"moved", [](const std::string& file) { fs::rename(file, file + ".moved"); }, "not found"},
        {"mono", [](const std::string& file) { sox(file, 44100, 1, 2.0); }, "now 44100 Hz, 1 channels, 16 bits"},
        {"fast", [](const std::string& file) { sox(file, 48000, 2, 2.0); }, "now 48000 Hz, 2 channels, 16 bits"},
        {"aiff",
         [](const std::string& file) {
             sox(file, 44100, 2, 2.0, "aiff");
         },
         "not an audio file that can be read"},
        {"noise",
         [](const std::string& file) {
             std::mt19937 generator(3);
             std::string bytes(200000, '\0');
             for (char& c : bytes)
                 c = char(generator());
             std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
         },
         "not an audio file that can be read"},
    };
    // Every case's project, made from its intact file in one session before any is damaged.
    std::vector<std::vector<std::string>> lines;
    for (const auto& c : cases) {
        const std::string dir = folder / c.name;
        const std::string project = dir + "/" + c.name + ".lpr";
        const std::string source = folder / (std::string(c.name) + ".wav");
        sox(source, 44100, 2, 2.0);
        lines.insert(lines.end(), {{"new", dir}, {"add-track", project, "--kind", "Audio"},
                                   {"import-audio", project, source, "--track", "1", "--at", "1"}});
    }
    stepsInOneSession(lines);
    ASSERT_FALSE(HasFailure());
    for (const auto& c : cases) {
        const std::string dir = folder / c.name;
        const std::string project = dir + "/" + c.name + ".lpr";
        const std::string source = folder / (std::string(c.name) + ".wav");
        c.damage(source);
        const test::FileState before = fileState(project);
        const std::string line = std::string(c.name) + " (" + source + ")";
        const CliRun info = cli({"info", project});
        ASSERT_EQ(info.code, 0) << c.name << "\n" << info.err;
        const CliRun json = cli({"info", project, "--json"});
        ASSERT_EQ(json.code, 0) << c.name << "\n" << json.err;
        test::JsonValue value;
        ASSERT_TRUE(test::JsonReader(json.out).read(value)) << json.out;
        const test::JsonValue& event = value["project"]["tracks"][0]["events"][0];
        const std::string mix = folder / "mix.wav";
        fs::remove(mix);
        const CliRun refused = cli({"export-mixdown", project, mix, "--to", "3"});
        if (!c.why) {
            EXPECT_EQ(info.err.find("missing:"), std::string::npos) << info.err;
            EXPECT_NE(info.out.find("  Event 1: \"" + std::string(c.name) + "\" at 1.000 s, length 2.000 s\n"),
                      std::string::npos)
                << info.out;
            EXPECT_EQ(event["offline"].kind, test::JsonValue::boolean);
            EXPECT_FALSE(event["offline"].flag);
            EXPECT_EQ(refused.code, 0) << refused.err;
            continue;
        }
        EXPECT_NE(info.err.find("missing: " + line + ": " + c.why), std::string::npos) << c.name << "\n" << info.err;
        EXPECT_NE(info.out.find("  Event 1: \"" + std::string(c.name) + "\" at 1.000 s, length 2.000 s (offline)\n"),
                  std::string::npos)
            << info.out;
        EXPECT_TRUE(event["offline"].flag) << json.out;
        EXPECT_EQ(refused.code, 5) << c.name << "\n" << refused.err;
        EXPECT_NE(refused.err.find("the mixdown needs media that are missing or changed: " + line), std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("--allow-missing"), std::string::npos);
        EXPECT_FALSE(fs::exists(mix)) << c.name;
        const CliRun allowed = cli({"export-mixdown", project, mix, "--to", "3", "--allow-missing"});
        EXPECT_EQ(allowed.code, 0) << c.name << "\n" << allowed.err;
        EXPECT_NE(allowed.err.find("missing: " + line), std::string::npos) << allowed.err;
        EXPECT_TRUE(fileState(project) == before) << c.name << ": the project changed";
    }
}

// Without an audio track the mixdown would be silence: the command's own guard refuses it.
TEST_F(CliTest, AMixdownWithoutAudioTracksIsRefused)
{
    const std::string empty = projectFile("Empty");
    const std::string midi = projectFile("Midi");
    const std::string silent = projectFile("Silent");
    stepsInOneSession({{"new", folder / "Empty"},
                       {"new", folder / "Midi"},
                       {"import-midi", midi, bar()},
                       {"new", folder / "Silent"},
                       {"add-track", silent, "--kind", "Audio"}});
    ASSERT_FALSE(HasFailure());
    // Without --to the range ends with the last event: an empty project has none, and is
    // still refused for what it lacks; an audio track without events needs the range.
    const struct {
        std::string project;
        bool to;
        int code;
    } cases[] = {{empty, true, 4}, {midi, true, 4}, {silent, true, 0},
                 {empty, false, 4}, {midi, false, 4}, {silent, false, 1}};
    for (const auto& c : cases) {
        const std::string mix = folder / "mix.wav";
        std::filesystem::remove(mix);
        const test::FileState before = fileState(c.project);
        std::vector<std::string> arguments = {"export-mixdown", c.project, mix};
        if (c.to)
            arguments.insert(arguments.end(), {"--to", "1"});
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, c.code) << c.project << "\n" << run.err;
        EXPECT_EQ(run.err.find("There is no audio track to export!\n") != std::string::npos, c.code == 4) << run.err;
        EXPECT_EQ(run.err.find("give --to") != std::string::npos, c.code == 1) << run.err;
        EXPECT_EQ(std::filesystem::exists(mix), c.code == 0) << c.project;
        EXPECT_TRUE(fileState(c.project) == before);
    }
}

// A Wave file whose data chunk claims more than the file holds goes in with what it holds
// and a warning that names the shortfall; at the full length there is none.
TEST_F(CliTest, AWaveFileCutShortImportsWithAWarning)
{
    const std::string project = projectFile();
    stepsInOneSession({{"new", folder / "Song"}, {"add-track", project, "--kind", "Audio"}});
    ASSERT_FALSE(HasFailure());
    const std::string whole = folder / "whole.wav";
    sox(whole, 44100, 2, 1.0);
    const std::string bytes = testing::readFile(whole);
    // sox writes a 44-byte header: 44100 frames of 4 bytes follow.
    ASSERT_EQ(bytes.size(), 44u + 4u * 44100u);
    const struct {
        size_t cut; // bytes taken off the end
        int64_t held;
    } cases[] = {{0, 44100}, {1, 44099}, {3, 44099}, {4, 44099}, {5, 44098}, {4 * 22050, 22050}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = folder / ("cut" + std::to_string(n++) + ".wav");
        std::ofstream(file, std::ios::binary) << bytes.substr(0, bytes.size() - c.cut);
        const CliRun run = cli({"import-audio", project, file, "--track", "1", "--at", std::to_string(2 * n)});
        ASSERT_EQ(run.code, 0) << c.cut << "\n" << run.err;
        const std::string warning = "warning: \"" + file + "\" claims 44100 frames but holds " +
                                    std::to_string(c.held) + "; " + std::to_string(44100 - c.held) +
                                    " frames are missing\n";
        EXPECT_EQ(run.err.find(warning) != std::string::npos, c.held < 44100) << c.cut << "\n" << run.err;
        if (c.held == 44100) {
            EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        }
        char length[32];
        std::snprintf(length, sizeof length, "length %.3f s", double(c.held) / 44100.0);
        EXPECT_NE(run.out.find(length), std::string::npos) << c.cut << " " << run.out;
    }
}

// A project copied or renamed into another folder, moved, or reached through a linked
// folder asks for its folder: --answer 1 takes the document's own folder, the safe answer
// exits 4 and says how to go on. Through a link to the file, it opens where it is.
TEST_F(CliJobTest, AnyCopyOfAProjectOpens)
{
    namespace fs = std::filesystem;
    const std::string project = buildJob();
    const fs::path base(folder.path());
    fs::copy(base / "Job", base / "Copy", fs::copy_options::recursive);
    fs::create_directories(base / "Other");
    fs::copy_file(project, base / "Other/Renamed.lpr");
    fs::create_symlink(project, base / "link.lpr");
    fs::create_directory_symlink(base / "Job", base / "JobLink");
    fs::copy(base / "Job", base / "Moving", fs::copy_options::recursive);
    const struct {
        fs::path file;
        bool asks;
    } cases[] = {
        {base / "Copy/Job.lpr", true},
        {base / "Other/Renamed.lpr", true},
        {base / "JobLink/Job.lpr", true},
        {base / "link.lpr", false},
        {project, false},
    };
    for (const auto& c : cases) {
        const test::FileState before = fileState(c.file);
        const CliRun refused = cli({"info", c.file});
        EXPECT_EQ(refused.code, c.asks ? 4 : 0) << c.file << "\n" << refused.err;
        if (c.asks) {
            EXPECT_NE(refused.err.find("lumetra-cli: the project \"" + c.file.string() +
                                       "\" was moved; --answer 1 uses its new folder\n"),
                      std::string::npos)
                << refused.err;
            EXPECT_EQ(refused.out, "");
        }
        const CliRun opened = cli({"info", c.file, "--answer", "1"});
        EXPECT_EQ(opened.code, 0) << c.file << "\n" << opened.err;
        EXPECT_NE(opened.out.find("Track 1: Audio \"Audio 01\"\n  Event 1: \"sine\" at 1.000 s, length 2.000 s\n"),
                  std::string::npos)
            << c.file << "\n" << opened.out;
        EXPECT_EQ(opened.err.find("missing:"), std::string::npos) << opened.err;
        EXPECT_TRUE(fileState(c.file) == before) << c.file << ": info changed the project";
    }
    // A moved project (its old folder gone) opens in its new one, and its commands work there.
    fs::remove_all(base / "Job");
    fs::rename(base / "Moving", base / "Job2");
    const std::string moved = base / "Job2/Job.lpr";
    const CliRun opened = cli({"add-track", moved, "--kind", "MIDI", "--answer", "1"});
    EXPECT_EQ(opened.code, 0) << opened.err;
    const CliRun again = cli({"info", moved});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find(", 4 tracks\n"), std::string::npos) << again.out;
}

// An export lands on a new or an ordinary file only: never on the project (by its name, a
// link, a linked folder or a hard link), another project (whatever its name), a folder, a
// device node or a pipe, nor through a link onto one of them.
TEST_F(CliJobTest, AnExportNeverReplacesAProjectOrANonFile)
{
    namespace fs = std::filesystem;
    const std::string project = buildJob();
    const fs::path base(folder.path());
    fs::create_symlink(project, base / "link.lpr");
    fs::create_directory_symlink(base / "Job", base / "JobLink");
    fs::create_hard_link(project, base / "hard.wav");
    fs::copy_file(project, base / "copy.lpr");
    fs::copy_file(project, base / "renamed.wav");
    fs::create_directory(base / "box");
    fs::create_directory_symlink(base / "box", base / "to-box");
    ASSERT_EQ(::mkfifo((base / "pipe").c_str(), 0644), 0);
    fs::create_symlink("/dev/full", base / "to-full");
    struct stat device;
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    const struct {
        std::string out;
        std::string message;
    } cases[] = {
        {project, "\"" + project + "\" is the project file"},
        {base / "link.lpr", "is the project file"},
        {base / "JobLink/Job.lpr", "is the project file"},
        {base / "Job/../Job/./Job.lpr", "\"" + project + "\" is the project file"},
        {base / "hard.wav", "is the project file"},
        {base / "copy.lpr", "\"" + (base / "copy.lpr").string() + "\" is a project file"},
        {base / "renamed.wav", "is a project file"},
        {base / "box", "is a folder"},
        {base / "to-box", "is a folder"},
        {base / "pipe", "is a device, a pipe or a socket, not a file"},
        {"/dev/full", "\"/dev/full\" is a device, a pipe or a socket, not a file"},
        {base / "to-full", "is a device, a pipe or a socket, not a file"},
    };
    const test::FileState before = fileState(project);
    const test::FileState copy = fileState(base / "copy.lpr");
    const std::vector<std::string> entries = test::folderEntries(folder.path());
    for (const auto& c : cases) {
        for (const char* command : {"export-mixdown", "export-midi"}) {
            std::vector<std::string> arguments = {command, project, c.out};
            if (command == std::string("export-mixdown"))
                arguments.insert(arguments.end(), {"--to", "1"});
            const CliRun run = cli(arguments);
            EXPECT_EQ(run.code, 4) << command << " " << c.out << "\n" << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << command << " " << c.out << "\n" << run.err;
            EXPECT_EQ(run.out, "") << command << " " << c.out;
        }
    }
    EXPECT_TRUE(fileState(project) == before) << "the project is as it was";
    EXPECT_TRUE(fileState(base / "copy.lpr") == copy);
    EXPECT_TRUE(fs::is_empty(base / "box"));
    EXPECT_TRUE(fs::is_fifo(base / "pipe"));
    EXPECT_EQ(test::folderEntries(folder.path()), entries) << "nothing was added beside them";
    struct stat after;
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode) && after.st_ino == device.st_ino) << "/dev/full was replaced";
    // An ordinary file, also through a link, is replaced.
    std::ofstream(base / "old.wav") << "an old file";
    fs::create_symlink("old.wav", base / "to-old.wav");
    const CliRun linked = cli({"export-mixdown", project, base / "to-old.wav", "--to", "1"});
    ASSERT_EQ(linked.code, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(base / "to-old.wav"));
    EXPECT_EQ(testing::readFile(base / "old.wav").compare(0, 4, "RIFF"), 0);
}

// Names come from file names in the program's own encoding, or keep their UTF-8 where it
// holds no such character; everything printed is UTF-8, and the JSON parses strictly.
TEST_F(CliTest, NamesArePrintedAsUtf8AndTheJsonParsesStrictly)
{
    const std::string songName = "Gr\xC3\xBC\xC3\x9F" "e";
    const std::string project = projectFile(songName);
    // Two audio tracks, taking the files in turn: the mixdown below renders both.
    stepsInOneSession({{"new", folder / songName},
                       {"add-track", project, "--kind", "Audio"},
                       {"add-track", project, "--kind", "Audio"}});
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> names = {"ab\xC3\xBC", "\xE6\x9B\xB2", "na\xC3\xAFve caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D",
                                            "tab\there"};
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string file = folder / (names[i] + ".wav");
        std::filesystem::copy_file(sine(), file);
        const CliRun run =
            cli({"import-audio", project, file, "--track", std::to_string(i % 2 + 1), "--at", std::to_string(3 * i)});
        ASSERT_EQ(run.code, 0) << names[i] << "\n" << run.err;
        EXPECT_EQ(run.out.find("\"" + names[i] + "\""), 8u + std::to_string(i / 2 + 1).size()) << run.out;
    }
    const CliRun text = cli({"info", project});
    ASSERT_EQ(text.code, 0) << text.err;
    for (const std::string& name : names)
        EXPECT_NE(text.out.find(": \"" + name + "\" at "), std::string::npos) << text.out;
    // Reopened, every file is found where it was, whatever its name's characters.
    EXPECT_EQ(text.err.find("missing:"), std::string::npos) << text.err;
    EXPECT_EQ(text.out.find("(offline)"), std::string::npos) << text.out;
    const CliRun json = cli({"info", project, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const std::string saved = folder / "info.json";
    std::ofstream(saved, std::ios::binary) << json.out;
    const CliRun parsed = test::runProgram(
        "/usr/bin/python3",
        {"-c",
         "import json,sys\n"
         "d=json.load(open(sys.argv[1],encoding='utf-8',errors='strict'))['project']\n"
         "sys.stdout.buffer.write('\\n'.join([d['name']]+[e['name'] for t in d['tracks'] for e in t['events']]).encode())",
         saved});
    ASSERT_EQ(parsed.code, 0) << parsed.err << json.out;
    std::string expected = "Gr\xC3\xBC\xC3\x9F" "e";
    for (size_t track = 0; track < 2; ++track)
        for (size_t i = track; i < names.size(); i += 2)
            expected += "\n" + names[i];
    EXPECT_EQ(parsed.out, expected);
    // The mixdown plays every one of them, from both tracks: the engine opens each by its
    // name on disk.
    const std::string mix = folder / "mix.wav";
    const CliRun mixdown = cli({"export-mixdown", project, mix, "--to", std::to_string(3 * names.size())});
    ASSERT_EQ(mixdown.code, 0) << mixdown.err;
    int channels = 0, rate = 0;
    const std::vector<int16_t> samples = waveSamples(mix, channels, rate);
    ASSERT_EQ(samples.size(), size_t(2 * 3 * 44100 * names.size()));
    const cli::DemoTone tone;
    for (size_t i = 0; i < names.size(); ++i) {
        int worst = 0;
        for (int64_t f = 0; f < 2 * 44100; ++f) {
            const int wanted = int(std::lround(cli::demoToneSample(tone, f)));
            for (int side = 0; side < 2; ++side)
                worst = std::max(worst, std::abs(samples[size_t(2 * (int64_t(3 * i) * 44100 + f) + side)] - wanted));
        }
        EXPECT_LE(worst, 1) << names[i] << ": the file's tone at its event";
    }
    // An alert naming such a file is UTF-8 too.
    const CliRun clash = cli({"export-mixdown", project, folder / (names[0] + ".wav"), "--to", "1", "--allow-missing"});
    EXPECT_EQ(clash.code, 4) << clash.err;
    EXPECT_NE(clash.err.find("The new name \"" + names[0] + "-01.wav\" will be used."), std::string::npos) << clash.err;
}

// The MIDI file reader's verdict decides: the forms other writers make (a longer header, a
// chunk of their own, a track without its end, bytes after the last chunk) go in; of a
// damaged file the tracks the reader could keep go in with a warning; a file it cannot
// read is refused and leaves the project as it was.
TEST_F(CliTest, ImportMidiTakesWhatTheReaderTakes)
{
    const std::string csv = folder / "song.csv";
    std::ofstream(csv) << "0, 0, Header, 1, 3, 480\n"
                          "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n"
                          "2, 0, Start_track\n2, 0, Title_t, \"Piano\"\n2, 0, Note_on_c, 0, 60, 100\n"
                          "2, 480, Note_off_c, 0, 60, 0\n2, 480, End_track\n"
                          "3, 0, Start_track\n3, 0, Title_t, \"Bass\"\n3, 0, Note_on_c, 1, 36, 90\n"
                          "3, 960, Note_off_c, 1, 36, 0\n3, 960, End_track\n0, 0, End_of_file\n";
    const std::string made = folder / "song.mid";
    runTool("/usr/bin/csvmidi", {csv, made});
    const std::string bytes = testing::readFile(made);
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::vector<size_t> chunks; // the track chunks' offsets
    for (size_t at = 14; at + 8 <= bytes.size(); at += 8 + test::be(bytes, at + 4, 4))
        chunks.push_back(at);
    ASSERT_EQ(chunks.size(), 3u);
    const size_t last = chunks.back();
    ASSERT_EQ(bytes.substr(bytes.size() - 3), std::string("\xff\x2f\x00", 3));
    std::string noEnd = bytes.substr(0, bytes.size() - 4);
    noEnd.replace(last + 4, 4, be32(test::be(bytes, last + 4, 4) - 4));
    std::string claimsMore = bytes;
    claimsMore.replace(last + 4, 4, be32(test::be(bytes, last + 4, 4) + 100));
    std::string random(3000, '\0');
    {
        std::mt19937 generator(11);
        for (char& c : random)
            c = char(generator());
    }
    const struct {
        const char* name;
        std::string bytes;
        int code;
        bool warned;
    } cases[] = {
        {"as made", bytes, 0, false},
        {"longer header", "MThd" + be32(8) + bytes.substr(8, 6) + std::string(2, '\0') + bytes.substr(14), 0, false},
        {"foreign chunk", bytes.substr(0, 14) + "XFIH" + be32(4) + "abcd" + bytes.substr(14), 0, false},
        {"no end of track", noEnd, 0, false},
        {"trailing bytes", bytes + "trailing bytes", 0, false},
        {"last track claims more", claimsMore, 0, false},
        {"cut in the last track", bytes.substr(0, bytes.size() - 6), 0, true},
        {"header only", bytes.substr(0, 14), 2, false},
        {"random bytes", random, 2, false},
    };
    for (const auto& c : cases) {
        const std::string project = newProject(c.name);
        const std::string file = folder / (std::string(c.name) + ".mid");
        std::ofstream(file, std::ios::binary) << c.bytes;
        const test::FileState before = fileState(project);
        const CliRun run = cli({"import-midi", project, file});
        EXPECT_EQ(run.code, c.code) << c.name << "\n" << run.err;
        // The warning names the byte where the reader met the damage.
        EXPECT_EQ(run.err.find("warning: \"" + file + "\" is damaged at byte ") != std::string::npos &&
                      run.err.find("; the tracks that could be read were imported\n") != std::string::npos,
                  c.warned)
            << c.name << "\n" << run.err;
        if (c.code == 0) {
            EXPECT_NE(run.out.find(": MIDI \"Piano\"\n"), std::string::npos) << c.name << "\n" << run.out;
            if (c.warned) {
                EXPECT_EQ(run.out.find(": MIDI \"Bass\"\n"), std::string::npos) << c.name << "\n" << run.out;
            }
        } else {
            EXPECT_NE(run.err.find("is not a valid Standard MIDI File"), std::string::npos) << run.err;
            EXPECT_TRUE(fileState(project) == before) << c.name;
        }
    }
}

// A folder goes in with one run: every file where its options say, one --track or --at for
// all or one per file; a file refused anywhere in the list leaves the project as it was.
TEST_F(CliTest, SeveralFilesGoInWithOneRunEachWhereItsOptionsSay)
{
    const std::string project = newProject();
    steps({{"add-track", project, "--kind", "Audio"}, {"add-track", project, "--kind", "Audio"}});
    ASSERT_FALSE(HasFailure());
    cli::DemoTone half;
    half.seconds = 0.5;
    const std::string other = folder / "half.wav";
    {
        std::string error;
        ASSERT_TRUE(cli::writeDemoWave(other, half, error)) << error;
    }
    const CliRun perFile = cli({"import-audio", project, sine(), other, sine(), "--track", "1", "--at", "0", "--track",
                                "2", "--at", "1.5", "--track", "1", "--at", "3"});
    ASSERT_EQ(perFile.code, 0) << perFile.err;
    EXPECT_EQ(perFile.out, "Event 1: \"sine\" at 0.000 s, length 2.000 s\n"
                           "Event 1: \"half\" at 1.500 s, length 0.500 s\n"
                           "Event 2: \"sine\" at 3.000 s, length 2.000 s\n");
    const CliRun oneTrack = cli({"import-audio", project, other, other, "--track", "2", "--at", "4", "--at", "6"});
    ASSERT_EQ(oneTrack.code, 0) << oneTrack.err;
    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("Track 1: Audio \"Audio 01\"\n"
                            "  Event 1: \"sine\" at 0.000 s, length 2.000 s\n"
                            "  Event 2: \"sine\" at 3.000 s, length 2.000 s\n"
                            "Track 2: Audio \"Audio 02\"\n"
                            "  Event 1: \"half\" at 1.500 s, length 0.500 s\n"
                            "  Event 2: \"half\" at 4.000 s, length 0.500 s\n"
                            "  Event 3: \"half\" at 6.000 s, length 0.500 s\n"),
              std::string::npos)
        << info.out;

    const std::string missing = folder / "missing.wav";
    const std::string notMidi = sine();
    const struct {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    } refused[] = {
        // Three files take one value or three: two and four are refused.
        {{"import-audio", project, other, other, other, "--track", "1", "--track", "2", "--at", "7"}, 1,
         "import-audio takes --track once for all files or once per file (3), not 2 times"},
        {{"import-audio", project, other, other, other, "--track", "1", "--at", "7", "--at", "8", "--at", "9", "--at",
          "10"},
         1, "import-audio takes --at once for all files or once per file (3), not 4 times"},
        {{"import-audio", project, other, "--track", "1", "--track", "2", "--at", "7"}, 1,
         "import-audio takes --track once for all files or once per file (1), not 2 times"},
        {{"import-audio", project, "--track", "1", "--at", "7"}, 1, "import-audio takes at least 2 operands, not 1"},
        {{"import-audio", project, other, "", "--track", "2", "--at", "7"}, 1, "the operand FILE is an empty path"},
        // The last file is refused: the two before it are not kept either.
        {{"import-audio", project, other, other, missing, "--track", "2", "--at", "7", "--at", "8", "--at", "9"}, 2,
         "\"" + missing + "\""},
        {{"import-midi", project, bar(), notMidi}, 2, "\"" + notMidi + "\" is not a valid Standard MIDI File"},
        {{"import-midi", project}, 1, "import-midi takes at least 2 operands, not 1"},
    };
    const test::FileState before = fileState(project);
    for (const auto& c : refused) {
        const CliRun run = cli(c.arguments);
        const std::string line = test::joined(c.arguments);
        EXPECT_EQ(run.code, c.code) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "\n" << run.err;
        EXPECT_TRUE(fileState(project) == before) << line;
    }

    const CliRun midi = cli({"import-midi", project, bar(), bar()});
    ASSERT_EQ(midi.code, 0) << midi.err;
    EXPECT_EQ(midi.out, "Track 3: MIDI \"Notes\"\nTrack 4: MIDI \"Notes\"\n");
}

// Every bad input leaves the project's bytes and time as they were.
TEST_F(CliTest, BadInputsAreRefusedWithTheirCodesAndLeaveTheProjectAlone)
{
    const std::string project = projectFile();
    stepsInOneSession({{"new", folder / "Song"}, {"add-track", project, "--kind", "MIDI"}});
    ASSERT_FALSE(HasFailure());

    const std::string random = folder / "random.lpr";
    {
        std::mt19937 generator(7);
        std::string bytes(4096, '\0');
        for (char& c : bytes)
            c = char(generator());
        std::ofstream(random, std::ios::binary) << bytes;
    }
    // The version root is the file's last chunk; its last four bytes are the file version.
    const std::string newer = folder / "newer.lpr";
    {
        std::string bytes = testing::readFile(project);
        size_t at = 12, last = 0;
        while (at + 8 <= bytes.size()) {
            last = at;
            at += 8 + test::be(bytes, at + 4, 4);
        }
        const size_t version = last + 8 + test::be(bytes, last + 4, 4) - 4;
        ASSERT_EQ(test::be(bytes, version, 4), 101u);
        bytes[version + 3] = char(102);
        std::ofstream(newer, std::ios::binary) << bytes;
    }
    const std::string truncatedWave = folder / "short.wav";
    {
        const std::string whole = testing::readFile(sine());
        std::ofstream(truncatedWave, std::ios::binary) << whole.substr(0, 30);
    }
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    };
    const std::string missing = folder / "missing.lpr";
    const std::vector<Case> cases = {
        {{"info", missing}, 2, "cannot open project file \"" + missing + "\""},
        {{"add-track", missing, "--kind", "MIDI"}, 2, "cannot open project file"},
        {{"info", random}, 2, "invalid project file \"" + random + "\""},
        {{"info", newer}, 3, "was written by a newer version"},
        {{"add-track", newer, "--kind", "MIDI"}, 3, "newer version"},
        {{"import-audio", project, folder / "none.wav", "--track", "1", "--at", "1"}, 2, "cannot read the audio file"},
        {{"import-audio", project, truncatedWave, "--track", "1", "--at", "1"}, 2, "is not an audio file"},
        {{"import-midi", project, folder / "none.mid"}, 2, "cannot open the MIDI file"},
        {{"import-midi", project, sine()}, 2, "is not a valid Standard MIDI File"},
        {{"import-audio", project, sine(), "--track", "0", "--at", "1"}, 1, "there is no track 0"},
        {{"import-audio", project, sine(), "--track", "2", "--at", "1"}, 1, "there is no track 2"},
        {{"import-audio", project, sine(), "--track", "99", "--at", "1"}, 1, "there is no track 99"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "1"}, 4, "track 1 is not an audio track"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "-1"}, 1, "--at takes a time"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "nan"}, 1, "--at takes a time"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "inf"}, 1, "--at takes a time"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "abc"}, 1, "--at takes a time"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "1,5"}, 1, "--at takes a time"},
        {{"import-audio", project, sine(), "--track", "x", "--at", "1"}, 1, "--track takes a track number"},
        {{"export-mixdown", project, folder / "mix.wav", "--from", "2", "--to", "2"}, 1, "--from must be before --to"},
        {{"export-mixdown", project, folder / "mix.wav", "--from", "3", "--to", "2"}, 1, "--from must be before --to"},
        {{"add-track", project, "--kind", "Drums"}, 1, "unknown track kind \"Drums\""},
        {{"new", folder / "Song", "--bits", "32"}, 1, "--bits takes 16 or 24"},
        {{"new", folder / "Song"}, 4, "exists already"},
        {{"export-midi", project, folder / "x.mid", "--type", "2"}, 1, "--type takes 0 or 1"},
    };
    const test::FileState before = fileState(project);
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments);
        const std::string line = test::joined(c.arguments);
        EXPECT_EQ(run.code, c.code) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "\n" << run.err;
        const test::FileState after = fileState(project);
        EXPECT_TRUE(after == before) << line << ": the project file changed " << after.bytes.size() << " "
                                     << before.bytes.size() << " " << after.mtime.tv_sec << "." << after.mtime.tv_nsec
                                     << " " << before.mtime.tv_sec << "." << before.mtime.tv_nsec;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "mix.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder / "x.mid"));
}

// The exit codes follow what the open found, not the alert's English text: with a German
// translation loaded, a newer project still exits 3, and every failure says why.
TEST_F(CliTest, OpenFailuresKeepTheirCodesInAnotherLanguage)
{
    namespace fs = std::filesystem;
    const std::string project = newProject();
    // A program of its own beside a translation: the translator reads "Resources" beside
    // the running program.
    const fs::path bin = fs::path(folder.path()) / "bin";
    fs::create_directories(bin / "Resources");
    std::error_code linked;
    fs::create_hard_link(LUMETRA_CLI, bin / "lumetra-cli", linked);
    if (linked)
        fs::copy_file(LUMETRA_CLI, bin / "lumetra-cli");
    // The dictionary's own form: double-quoted keys, backslash escapes.
    std::ofstream(bin / "Resources/translation.xml", std::ios::binary) << R"(<LanguageTable>
  <language key="us">American English</language>
  <language key="de">Deutsch</language>
</LanguageTable>
<StringTable>
<String Key="Project \"%s\" is %s.\n%s of %s cannot load it."><de>Projekt \"%s\" ist %s.\n%s von %s kann es nicht laden.</de></String>
<String Key="Invalid project file \"%s\" !"><de>Ungueltige Projektdatei \"%s\" !</de></String>
</StringTable>
)";
    fs::create_directories(folder / "config/Lumetra");
    std::ofstream(folder / "config/Lumetra/lang.cfg") << "de";
    std::string bytes = testing::readFile(project);
    size_t at = 12, last = 0;
    while (at + 8 <= bytes.size()) {
        last = at;
        at += 8 + test::be(bytes, at + 4, 4);
    }
    bytes[last + 8 + test::be(bytes, last + 4, 4) - 1] = char(102);
    const std::string newer = folder / "newer.lpr";
    std::ofstream(newer, std::ios::binary) << bytes;
    const std::string random = folder / "random.lpr";
    std::ofstream(random, std::ios::binary) << std::string(512, '\x5a');
    const struct {
        std::string file;
        int code;
        std::string message;
    } cases[] = {
        {newer, 3, "project file \"" + newer + "\" was written by a newer version: Projekt \"newer.lpr\" ist"},
        {random, 2, "invalid project file \"" + random + "\": Ungueltige Projektdatei \"random.lpr\" !"},
    };
    for (const auto& c : cases) {
        const CliRun run = test::runProgram(
            (bin / "lumetra-cli").string(), {"--config-home", folder / "config", "--data-home", folder / "data", "info", c.file});
        EXPECT_EQ(run.code, c.code) << c.file << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("cannot load it"), std::string::npos) << "the translation was loaded\n" << run.err;
    }
}

// The plug-in scan examines each bundle in a child of the running program: the command-line
// tool has that mode too, so a plug-in is examined rather than reported as a failed scan.
// (A command that changes the project looks the plug-ins over at its start; info does so
// only for a project that names one.)
TEST_F(CliTest, PlugInsAreExaminedByTheToolItself)
{
    const std::string project = newProject();
    std::filesystem::copy(PLAIN_BUNDLE, folder / "data/zov/Plain.zov", std::filesystem::copy_options::recursive);
    const CliRun run = cli({"add-track", project, "--kind", "MIDI"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find("stopped the scan"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("could not be examined"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Plug-in"), std::string::npos) << run.err;
    // The scan mode itself: the bundle's answer on stdout, nothing else started.
    const CliRun scan = test::runProgram(LUMETRA_CLI, {"--zov-scan", (folder / "data/zov/Plain.zov").c_str(), "0"});
    EXPECT_EQ(scan.code, 0) << scan.err;
    EXPECT_FALSE(scan.out.empty());
    EXPECT_EQ(scan.out.find("usage"), std::string::npos) << scan.out;
}

// A run never writes the settings, so what its scan learnt is kept in a cache of its own:
// the next run over the same folders examines only bundles whose files changed.
TEST_F(CliTest, ThePlugInScanIsKeptForTheNextRunUntilTheBundleChanges)
{
    namespace fs = std::filesystem;
    const std::string project = newProject();
    const fs::path bundle = folder / "data/zov/Plain.zov";
    fs::copy(PLAIN_BUNDLE, bundle, fs::copy_options::recursive);
    const fs::path executable = bundle / "Contents" / bundle::platformFolderName() / "Plain.so";
    const std::string cache = AFxManager::getScanCachePath();
    ASSERT_FALSE(cache.empty());
    fs::remove(cache);
    const CliRun first = cli({"add-track", project, "--kind", "MIDI"});
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.err.find("Plug-in"), std::string::npos) << first.err;
    ASSERT_TRUE(fs::exists(cache));

    // The executable broken, its dates as they were: the cached answer stands.
    const fs::path items[] = {bundle, bundle / "Contents/Info", executable};
    std::vector<fs::file_time_type> dates;
    for (const fs::path& item : items)
        dates.push_back(fs::last_write_time(item));
    std::ofstream(executable, std::ios::binary | std::ios::trunc) << "not a library";
    for (size_t i = 0; i < dates.size(); ++i)
        fs::last_write_time(items[i], dates[i]);
    const CliRun cached = cli({"add-track", project, "--kind", "MIDI"});
    ASSERT_EQ(cached.code, 0) << cached.err;
    EXPECT_EQ(cached.err.find("could not be examined"), std::string::npos) << "examined again\n" << cached.err;

    // A newer executable is examined again, and found bad.
    fs::last_write_time(executable, dates.back() + std::chrono::seconds(30));
    const CliRun changed = cli({"add-track", project, "--kind", "MIDI"});
    ASSERT_EQ(changed.code, 0) << changed.err;
    EXPECT_NE(changed.err.find("could not be examined"), std::string::npos) << changed.err;
    fs::remove(cache);
}

TEST_F(CliTest, AlertsGoToStderrWithTheAnswerGiven)
{
    // An auto save newer than the project is offered when it opens: "Open" or "No".
    const std::string project = newProject();
    const std::string backup = folder / "Song/Song.bak";
    std::filesystem::copy_file(project, backup);
    const auto later = std::filesystem::last_write_time(project) + std::chrono::seconds(5);
    std::filesystem::last_write_time(backup, later);
    for (const char* past : {"3", "4"}) {
        // Past the alerts' two buttons: their safe answers.
        const CliRun run = cli({"info", project, "--answer", past});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find("(answered: No)\n"), std::string::npos) << past << "\n" << run.err;
    }
    const CliRun safe = cli({"info", project});
    ASSERT_EQ(safe.code, 0) << safe.err;
    EXPECT_NE(safe.err.find("A backup project newer than this project exists!\nDo you want to open this backup "
                            "project?\n(answered: No)\nDo you want to delete the backup project?\n(answered: Keep)\n"),
              std::string::npos)
        << safe.err;
    EXPECT_TRUE(std::filesystem::exists(backup));
}

TEST_F(CliTest, AudioJackRunsOnTheServerThatAnswersAndSaysWhenNoneDoes)
{
    const std::string project = newProject("Song");
    setenv("LUMETRA_JACK_SERVER", "lumetra-no-such-server", 1);
    const CliRun none = cli({"info", project, "--audio", "jack"});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no JACK server answers"), std::string::npos) << none.err;

    audio::testing::JackTestServer server;
    if (!server.running()) {
        unsetenv("LUMETRA_JACK_SERVER");
        if (audio::testing::jackRequired())
            FAIL() << server.why();
        GTEST_SKIP() << server.why();
    }
    setenv("LUMETRA_JACK_SERVER", server.name().c_str(), 1);
    const CliRun run = cli({"info", project, "--audio", "jack"});
    unsetenv("LUMETRA_JACK_SERVER");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Project \"Song\""), std::string::npos) << run.out;
}

}} // namespace
} // namespace lumetra
