// Imported and exported again, csvmidi's fixtures are listed by midicsv as the listings
// beside them say (the files the MIDI data tests read); the exported bytes are also
// compared with checked-in golden files, which holds without the tool. The listings and
// how they were made are in tests/data.
#include "midi/data/tests/SmfToolSupport.h"
#include "midi/files/tests/MidiFilesTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

const std::filesystem::path kFixtures = LUMETRA_MIDI_TEST_DATA;
const std::filesystem::path kExpected = LUMETRA_MIDI_FILES_TEST_DATA;

class MidiFileInteropTest : public MidiFileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MidiFileInteropTest, ExportedFixtureMatchesItsListing)
{
    const std::string name = GetParam();
    const Bytes fixture = fileBytes(kFixtures / (name + ".mid"));
    ASSERT_FALSE(fixture.empty()) << name;
    ASSERT_TRUE(import(fixture)) << name;
    Bytes out;
    ASSERT_TRUE(exportAs("Type 1", out)) << name;
    const std::filesystem::path golden = kExpected / (name + ".export.mid");
    if (std::getenv("LUMETRA_WRITE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                      std::streamsize(out.size()));
    }
    EXPECT_EQ(out, fileBytes(golden)) << name;
    if (!haveTool("midicsv")) {
        GTEST_SKIP() << "midicsv is not installed: the golden bytes were checked";
    }
    EXPECT_EQ(midicsvListing(out), fileText(kExpected / (name + ".export.csv"))) << name;
}

// The fields of a listing line after the track number, as one text ("30, System_exclusive, 2, 1, 247").
std::string withoutTrack(const std::string& line)
{
    const size_t comma = line.find(", ");
    return comma == std::string::npos ? line : line.substr(comma + 2);
}

// The messages csvmidi was asked to write, as an export must list them: an F0 event and
// the packets continuing it are one message at the F0's tick (F7 added where the last
// packet lacks it), and a packet that continues nothing is an escape of its own bytes.
std::vector<std::string> sysexWritten(const std::string& sourceListing)
{
    std::vector<std::string> out;
    std::vector<std::string> pending; // tick, then the bytes
    auto flush = [&] {
        if (pending.empty())
            return;
        if (pending.size() == 1 || pending.back() != "247")
            pending.push_back("247");
        std::string line = pending[0] + ", System_exclusive, " + std::to_string(pending.size() - 1);
        for (size_t i = 1; i < pending.size(); ++i)
            line += ", " + pending[i];
        out.push_back(line);
        pending.clear();
    };
    std::istringstream lines(sourceListing);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            f.push_back(field.substr(field.find_first_not_of(' ')));
        const bool start = f[2] == "System_exclusive", packet = f[2] == "System_exclusive_packet";
        if (!start && !packet) {
            flush();
            continue;
        }
        if (start) {
            flush();
            pending = {f[1]};
        } else if (pending.empty()) {
            out.push_back(withoutTrack(line));
            continue;
        }
        pending.insert(pending.end(), f.begin() + 4, f.end());
        if (pending.size() > 1 && pending.back() == "247")
            flush();
    }
    flush();
    return out;
}

TEST_F(MidiFileTest, SysexListsAsCsvmidiWasAskedToWriteIt)
{
    if (!haveTool("midicsv")) {
        GTEST_SKIP() << "midicsv is not installed";
    }
    ASSERT_TRUE(import(fileBytes(kFixtures / "sysex.mid")));
    Bytes out;
    ASSERT_TRUE(exportAs("Type 1", out));
    std::vector<std::string> listed;
    std::istringstream lines(midicsvListing(out));
    for (std::string line; std::getline(lines, line);)
        if (line.find("System_exclusive") != std::string::npos)
            listed.push_back(withoutTrack(line));
    const std::vector<std::string> expected = sysexWritten(fileText(kFixtures / "sysex.src.csv"));
    ASSERT_EQ(expected.size(), 4u) << "the fixture's whole, split, escaped and empty messages";
    EXPECT_EQ(listed, expected);
}

// An escape whose bytes begin as a message does stays an escape: imported and exported,
// midicsv lists the same events, line by line, as it listed the file csvmidi made.
TEST_F(MidiFileTest, AnEscapeStaysAnEscapeWhateverItsBytes)
{
    if (!haveTool("midicsv") || !haveTool("csvmidi")) {
        GTEST_SKIP() << "midicsv or csvmidi is not installed";
    }
    const std::string listing = "0, 0, Header, 1, 1, 480\n"
                                "1, 0, Start_track\n"
                                "1, 0, System_exclusive_packet, 3, 240, 65, 16\n"
                                "1, 10, System_exclusive_packet, 1, 247\n"
                                "1, 20, System_exclusive_packet, 2, 243, 1\n"
                                "1, 30, System_exclusive, 3, 65, 16, 247\n"
                                "1, 40, End_track\n"
                                "0, 0, End_of_file\n";
    const Bytes source = csvmidiBytes(listing);
    ASSERT_FALSE(source.empty());
    ASSERT_TRUE(import(source));
    Bytes out;
    ASSERT_TRUE(exportAs("Type 1", out));
    const auto sysexLines = [](const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.find("System_exclusive") != std::string::npos)
                lines.push_back(withoutTrack(line));
        return lines;
    };
    EXPECT_EQ(sysexLines(midicsvListing(out)), sysexLines(midicsvListing(source)));
    EXPECT_EQ(sysexLines(midicsvListing(out)).size(), 4u);
}

// Track names in UTF-8 are read as UTF-8 and written back as the same bytes, whether the
// application's encoding holds them or not; plain ASCII stands as it is, and a name of the
// older 8-bit encoding (not valid UTF-8) is read as it stands and written in UTF-8.
TEST_F(MidiFileTest, TrackNamesInUtf8ComeBackAsTheSameBytes)
{
    if (!haveTool("midicsv") || !haveTool("csvmidi")) {
        GTEST_SKIP() << "midicsv or csvmidi is not installed";
    }
    const struct {
        const char* bytes;
        const char* held;    // in the application's encoding
        const char* written; // as the export writes it; null: the bytes read
    } names[] = {
        {"Pian\xC3\xB8", "Pian\xBF", nullptr},                                 // ø
        {"Fl\xC3\xB6te \xE2\x80\x93 2", "Fl\x9Ate \xD0 2", nullptr},             // ö and an en dash
        {"\xE9\x8B\xBC\xE7\x90\xB4", "\xE9\x8B\xBC\xE7\x90\xB4", nullptr},     // not in the encoding
        {"Bass", "Bass", nullptr},
        {"Fl\x9Ate", "Fl\x9Ate", "Fl\xC3\xB6te"},                                // the older encoding
    };
    std::string listing = "0, 0, Header, 1, " + std::to_string(std::size(names) + 1) + ", 480\n"
                          "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n";
    int track = 2;
    for (const auto& n : names) {
        const std::string t = std::to_string(track++);
        listing += t + ", 0, Start_track\n" + t + ", 0, Title_t, \"" + n.bytes + "\"\n" + t +
                   ", 0, Note_on_c, 0, 60, 100\n" + t + ", 240, Note_off_c, 0, 60, 0\n" + t + ", 480, End_track\n";
    }
    listing += "0, 0, End_of_file\n";
    const Bytes source = csvmidiBytes(listing);
    ASSERT_FALSE(source.empty());
    ASSERT_TRUE(import(source));
    const std::vector<MMidiTrackEvent*> tracks = midiTracks();
    ASSERT_EQ(tracks.size(), std::size(names));
    for (size_t i = 0; i < tracks.size(); ++i)
        EXPECT_STREQ(tracks[i]->getName(), names[i].held) << i;

    // midicsv lists each title as it lists the source's (bytes 0x80-0x9F as escapes), the
    // older encoding's name in UTF-8.
    const auto titles = [](const Bytes& file) {
        std::vector<std::string> lines;
        std::istringstream in(midicsvListing(file));
        for (std::string line; std::getline(in, line);)
            if (line.find("Title_t") != std::string::npos && line.rfind("1, ", 0) != 0)
                lines.push_back(withoutTrack(line));
        return lines;
    };
    std::vector<std::string> expected = titles(source);
    ASSERT_EQ(expected.size(), std::size(names));
    for (size_t i = 0; i < expected.size(); ++i)
        if (names[i].written)
            expected[i] = std::string("0, Title_t, \"") + names[i].written + "\"";
    Bytes out;
    ASSERT_TRUE(exportAs("Type 1", out));
    EXPECT_EQ(titles(out), expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MidiFileInteropTest, ::testing::Values("meta", "sysex", "running-status"),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

}} // namespace
} // namespace lumetra::test
