#pragma once
// A project folder for tests that run lumetra-cli jobs and open their projects in this
// process too: the settings and data folders of both are the fixture's.

#include "project/cli/tests/CliFixture.h"

#include "foundation/object/FInitializer.h"
#include "project/document/tests/ProjectTestSupport.h"

namespace lumetra::test {

class CliJobFixture : public ProjectFilesFixture {
protected:
    static void SetUpTestSuite()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    CliRun cli(std::vector<std::string> arguments) { return runProgram(LUMETRA_CLI, withHomes(folder, std::move(arguments))); }
#ifdef LUMETRA_TEST_SESSION
    // Runs that must succeed, one after the other in one process (runInOneSession): the
    // project a test starts from.
    void stepsInOneSession(const std::vector<std::vector<std::string>>& lines)
    {
        const CliRun run = runInOneSession(LUMETRA_TEST_SESSION, withHomes(folder, {}), lines);
        ASSERT_EQ(run.code, 0) << run.err;
    }
#endif
};

} // namespace lumetra::test
