// import-filter and export-filter: a project written by a project filter of the Components
// folder and read back by it as a new project, without a window.

#include "project/cli/tests/CliFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using test::CliRun;

// Runs project filter commands against a bundle folder built anew for each test, holding just the
// text filter, and reads the results from exit codes, output and the files left on disk.
// LUMETRA_CONTENTS names that bundle from set-up until tear-down. One test sends a project out and
// back in; the other gives wrong names and a junk file.
class CliProjectFilterTest : public test::CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        // The bundle whose Components folder holds the text project filter.
        const fs::path contents = folder / "bundle/Contents";
        const fs::path executables = contents / "Components/projectfilter-text.bundle/Contents/Linux-x86_64";
        // copy_file makes no parent folders, so the whole path must exist first. Both calls throw
        // on failure, so a filter that is not there to copy fails the test here.
        fs::create_directories(executables);
        fs::copy_file(fs::path(LUMETRA_TEST_COMPONENTS) / "projectfilter-text.bundle/Contents/Linux-x86_64/projectfilter-text.so",
                      executables / "projectfilter-text.so");
        ::setenv("LUMETRA_CONTENTS", contents.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("LUMETRA_CONTENTS");
        CliFixture::TearDown();
    }
};

TEST_F(CliProjectFilterTest, AProjectGoesOutAndComesBackThroughTheTextFilter)
{
    const std::string dir = folder / "Song";
    const std::string project = dir + "/Song.lpr";
    // The order matters: MIDI first and Audio second give the track numbers checked after the
    // import.
    stepsInOneSession({{"new", dir}, {"add-track", project, "--kind", "MIDI"}, {"add-track", project, "--kind", "Audio"}});
    ASSERT_FALSE(HasFailure());
    const std::string described = folder / "Song.ltp";
    const CliRun out = cli({"export-filter", project, "Text Project", described});
    ASSERT_EQ(out.code, 0) << out.err;
    std::ifstream in(described);
    std::string first;
    // If the file is missing, the line stays empty and the comparison fails.
    std::getline(in, first);
    EXPECT_EQ(first, "lumetra-text-project 1");

    const std::string again = folder / "Again";
    const CliRun back = cli({"import-filter", "Text Project", described, again});
    ASSERT_EQ(back.code, 0) << back.err;
    // The target folder is "Again", yet the project file is still called Song.
    EXPECT_TRUE(fs::exists(again + "/Song.lpr"));
    EXPECT_NE(back.out.find("Track 1: MIDI \"MIDI 01\"\nTrack 2: Audio \"Audio 01\""), std::string::npos) << back.out;
}

TEST_F(CliProjectFilterTest, UnknownFiltersAndUnreadableFilesAreRefused)
{
    const std::string dir = folder / "Song";
    const std::string project = dir + "/Song.lpr";
    step({"new", dir});
    const std::string described = folder / "Song.ltp";
    const CliRun unknown = cli({"export-filter", project, "No Such Filter", described});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("no project filter is named \"No Such Filter\""), std::string::npos) << unknown.err;
    EXPECT_FALSE(fs::exists(described));

    const std::string junk = folder / "Junk.ltp";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command reads it.
    std::ofstream(junk) << "not a description\n";
    const std::string target = folder / "Junk";
    const CliRun refused = cli({"import-filter", "Text Project", junk, target});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("could not import"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(target)) << "the folder the run made goes with it";
    // The same junk file now gives 1 instead of 2: the unknown name decides the answer.
    const CliRun noFilter = cli({"import-filter", "No Such Filter", junk, target});
    EXPECT_EQ(noFilter.code, 1);
}

}} // namespace
} // namespace lumetra
