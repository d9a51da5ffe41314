// import-song: an older generation's song or arrangement as a new project.

#include "project/cli/tests/CliFixture.h"
#include "project/oldimport/mixmap/tests/MixmapFileWriter.h"
#include "project/oldimport/tests/OldSongWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace oldtest;
using test::CliRun;

// Runs import-song on song and arrangement files that the tests build in memory, and judges it by
// exit code, printed text and what is left on disk. Each test fills a layout, builds its bytes,
// writes them under the test's folder and imports them into a folder that does not exist yet. A
// successful import is then checked through the track listing it prints, through info and play on
// the new project, or through the settings it wrote. The name given to write matters, because its
// extension decides whether the bytes are read as a song or as an arrangement.
class CliImportSongTest : public test::CliFixture {
protected:
    // The stream is a temporary that is flushed and closed at the end of its statement, so the
    // file is complete before a run opens it. Binary mode keeps the bytes as built, and empty
    // bytes still create a file, which the "Empty.all" case needs.
    std::string write(const char* name, const Bytes& bytes)
    {
        const std::string path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data.data()), std::streamsize(bytes.size()));
        return path;
    }
};

TEST_F(CliImportSongTest, ASongBecomesAProjectThatReopensAndPlays)
{
    const std::string song = write("Old Song.all", fixtureSong());
    const std::string dir = folder / "Imported";
    const CliRun run = cli({"import-song", song, dir});
    ASSERT_EQ(run.code, 0) << run.err;
    // The project takes its name from the song file, not from the folder: "Old Song.all" imported
    // into "Imported" gives "Imported/Old Song.lpr".
    const std::string project = dir + "/Old Song.lpr";
    ASSERT_TRUE(std::filesystem::exists(project));
    // One search over three lines, so the tracks must also follow each other in this order.
    EXPECT_NE(run.out.find("Track 2: MIDI \"Piano\"\nTrack 3: MIDI \"Bass\"\nTrack 4: Folder \"Recordings\""),
              std::string::npos)
        << run.out;

    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find(": MIDI \"Piano\"\n  Event 1: \"Intro\" at 0.000 s, length 6.000 s, 5 events\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("\"Chorus\" at 6.000 s, length 6.000 s"), std::string::npos) << info.out;
    // Missing audio is reported on stderr only; info still exits with 0.
    EXPECT_NE(info.err.find("missing: Lead"), std::string::npos) << "the song's audio files are not here: " << info.err;

    // Two seconds on the threaded engine of the virtual device.
    const CliRun play = cli({"--audio", "virtual", "play", project, "--to", "2"});
    EXPECT_EQ(play.code, 0) << play.err;
}

TEST_F(CliImportSongTest, AnArrangementSlotIsChosenByNumber)
{
    SongLayout layout;
    ArrangementLayout first;
    RecordLayout a;
    a.name = "First";
    first.records.push_back(a);
    // Copied once the record is in, so that there is a records[0] to rename.
    ArrangementLayout third = first;
    third.records[0].name = "Third";
    // The second slot is 24 zero bytes: it takes up number 2 but holds no arrangement, so "Third"
    // is still reached as 3.
    layout.slots = {first.build(), Bytes().zeros(24), third.build()};
    const std::string song = write("Slots.all", layout.build());
    struct Case {
        const char* slot;
        int code;
        const char* track;
    };
    // Without the option the first slot is taken. Numbers 1 to 16 are accepted, and one whose slot
    // holds nothing (2, 16) exits with 2; 0 and 17 lie outside the range and exit with 1. A null
    // track marks a run that must fail.
    const Case cases[] = {
        {nullptr, 0, "First"}, {"1", 0, "First"}, {"3", 0, "Third"}, {"2", 2, nullptr},
        {"16", 2, nullptr},    {"0", 1, nullptr}, {"17", 1, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot ? c.slot : "none");
        // A folder for each case, Slot0 to Slot6: an import into an earlier case's folder would be
        // refused, and its leftovers would spoil the check that a failure creates none.
        const std::string dir = folder / ("Slot" + std::to_string(n++));
        std::vector<std::string> line = {"import-song", song, dir};
        if (c.slot)
            line.insert(line.end(), {"--arrangement", c.slot});
        const CliRun run = cli(line);
        EXPECT_EQ(run.code, c.code) << run.err;
        if (c.track)
            EXPECT_NE(run.out.find(std::string("MIDI \"") + c.track + "\""), std::string::npos) << run.out;
        else
            EXPECT_FALSE(std::filesystem::exists(dir)) << "a failed import leaves no folder behind";
    }
}

TEST_F(CliImportSongTest, FilesThatCannotBeReadLeaveNothingBehind)
{
    Bytes cut = fixtureSong();
    cut.data.resize(cut.size() / 2);
    SongLayout newer;
    // The slot added next holds a built arrangement, so the song is not refused for being empty;
    // the version has its own exit code, 3 instead of 2.
    newer.version = 16;
    newer.slots.push_back(ArrangementLayout().build());
    struct Case {
        const char* name;
        Bytes bytes;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"Cut.all", cut, 2, "is not a song or arrangement that can be read"},
        {"Empty.all", Bytes(), 2, "is not a song or arrangement that can be read"},
        {"Newer.all", newer.build(), 3, "was made by a version this program cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = folder / (std::string("Out-") + c.name);
        const CliRun run = cli({"import-song", write(c.name, c.bytes), dir});
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir));
    }
}

TEST_F(CliImportSongTest, AnArrangementFileIsReadFromItsFirstByte)
{
    ArrangementLayout arrangement;
    arrangement.version = 40;
    RecordLayout track;
    track.name = "Lonely";
    arrangement.records.push_back(track);
    const std::string file = write("Part One.arr", arrangement.build());
    const std::string dir = folder / "Arr";
    const CliRun run = cli({"import-song", file, dir});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Track 1: MIDI \"Lonely\""), std::string::npos) << run.out;
    // The extension counts in capitals too.
    const CliRun upper = cli({"import-song", write("PART TWO.ARR", arrangement.build()), folder / "Upper"});
    EXPECT_EQ(upper.code, 0) << upper.err;
    // The same bytes named as a song are read as a song, whose header they do not have.
    const CliRun asSong = cli({"import-song", write("Part One.all", arrangement.build()), folder / "AsSong"});
    // Exit 2, as for the damaged songs above: the content does not make up for the wrong
    // extension.
    EXPECT_EQ(asSong.code, 2) << asSong.err;
    // A second import into the same folder does not overwrite the project.
    const CliRun again = cli({"import-song", file, dir});
    EXPECT_EQ(again.code, 4) << again.err;
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
}

// A song's mixer maps become installed MIDI devices here as in the program: the device file of
// the run's settings holds them afterwards.
TEST_F(CliImportSongTest, ASongsMixerMapsAreInstalledAsMidiDevices)
{
    SongLayout layout;
    ArrangementLayout arrangement;
    RecordLayout track;
    track.name = "Keys";
    arrangement.records.push_back(track);
    layout.slots = {arrangement.build()};
    ControlRecord fader;
    fader.name = "Fader";
    // "Console" stands only in the name chunk and "Fader" only in the control chunk, so finding
    // both in the device file shows that both chunks were used.
    layout.chunks.append(controlChunk({fader})).append(nameChunk({"Console"}));
    const std::string song = write("Mapped.all", layout.build());
    const CliRun run = cli({"import-song", song, folder / "Mapped"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::filesystem::path devices;
    // Searched by the start of the file name at any depth, so the test does not depend on the
    // subfolder or the extension. The settings folder belongs to this test alone, so a file found
    // here cannot come from the user's settings.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "config"))
        if (entry.path().filename().string().rfind("Midi Devices", 0) == 0)
            devices = entry.path();
    ASSERT_FALSE(devices.empty()) << "no device file was written";
    std::ifstream file(devices, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("Console"), std::string::npos);
    EXPECT_NE(stored.find("Fader"), std::string::npos);
}

} } // namespace
} // namespace lumetra
