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

namespace lumetra::test {
namespace {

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

INSTANTIATE_TEST_SUITE_P(Fixtures, MidiFileInteropTest, ::testing::Values("meta", "sysex", "running-status"),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

} // namespace
} // namespace lumetra::test
