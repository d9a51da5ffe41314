#pragma once
// The subcommands of lumetra-cli. Each checks every input before it changes anything,
// reports on stdout (text lines, or one JSON object with --json) and on stderr, and
// answers the program's exit code; a project is saved only when the command changed it
// and succeeded, so on every other exit the project file stays as it was.

#include "project/cli/CliOptions.h"

namespace lumetra::cli {

class CliSession;

int runCommand(const CliOptions& options, CliSession& session);

// The whole of lumetra-cli after its scan modes: the command line read, the session
// started, the command run; the exit code. argv[0] is the program.
int runProgram(int argc, char** argv);

} // namespace lumetra::cli
