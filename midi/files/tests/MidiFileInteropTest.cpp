// Imported and exported again, csvmidi's fixtures are listed by midicsv as the listings
// beside them say (the files the MIDI data tests read); the exported bytes are also
// compared with checked-in golden files, which holds without the tool. The listings and
// how they were made are in tests/data.
#include "midi/files/tests/MidiFilesTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace lumetra::test {
namespace {

const std::filesystem::path kFixtures = LUMETRA_MIDI_TEST_DATA;
const std::filesystem::path kExpected = LUMETRA_MIDI_FILES_TEST_DATA;

Bytes fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool haveMidicsv() { return std::system("command -v midicsv >/dev/null 2>&1") == 0; }

std::string midicsvListing(const Bytes& bytes)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("lumetra-export-" + std::to_string(::getpid()) + ".mid");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string listing;
    const std::string command = "midicsv '" + file.string() + "' 2>/dev/null";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            listing.append(buffer, n);
        if (::pclose(pipe) != 0)
            listing.clear();
    }
    std::filesystem::remove(file);
    return listing;
}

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
    if (!haveMidicsv()) {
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
