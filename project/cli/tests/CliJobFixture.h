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
};

} // namespace lumetra::test
