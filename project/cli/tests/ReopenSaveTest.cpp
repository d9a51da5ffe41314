// A project the command-line job built, opened and saved again unchanged through the
// project operations, is written byte for byte as it was read (a field left
// uninitialised would differ between two writes).
#include "project/cli/DemoInputs.h"
#include "project/cli/tests/CliTestSupport.h"

#include "foundation/object/FInitializer.h"
#include "project/document/tests/ProjectTestSupport.h"

namespace lumetra {
namespace {

class ReopenSaveTest : public test::ProjectFilesFixture {
protected:
    static void SetUpTestSuite()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    test::CliRun cli(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(),
                         {"--config-home", (folder / "config").string(), "--data-home", (folder / "data").string()});
        return test::runProgram(LUMETRA_CLI, arguments);
    }
};

TEST_F(ReopenSaveTest, AnUnchangedProjectIsWrittenBackByteForByte)
{
    const std::string dir = (folder / "Job").string();
    const std::string project = dir + "/Job.lpr";
    const std::string bar = (folder / "bar.mid").string();
    const std::string sine = (folder / "sine.wav").string();
    std::string error;
    ASSERT_TRUE(cli::writeDemoMidi(bar, error)) << error;
    ASSERT_TRUE(cli::writeDemoWave(sine, cli::DemoTone{}, error)) << error;
    for (const std::vector<std::string>& step : std::vector<std::vector<std::string>>{
             {"new", dir},
             {"add-track", project, "--kind", "Audio"},
             {"import-audio", project, sine, "--track", "1", "--at", "0.5"},
             {"add-track", project, "--kind", "MIDI"},
             {"add-track", project, "--kind", "Marker"},
             {"import-midi", project, bar}}) {
        const test::CliRun run = cli(step);
        ASSERT_EQ(run.code, 0) << step[0] << "\n" << run.err;
    }
    const test::Bytes stored = test::readBytes(project);
    for (int round = 0; round < 2; ++round) {
        PArrangement* document = open(project, true);
        ASSERT_NE(document, nullptr) << round;
        ASSERT_TRUE(save(document, project)) << round;
        EXPECT_EQ(test::readBytes(project), stored) << "round " << round;
        documents.pop_back();
        document->release();
    }
    EXPECT_TRUE(alerts.records().empty());
}

} // namespace
} // namespace lumetra
