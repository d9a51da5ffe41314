#pragma once
// The subcommands of lumetra-cli. Each checks every input before it changes anything,
// reports on stdout (text lines, or one JSON object with --json) and on stderr, and
// answers the program's exit code; a project is saved only when the command changed it
// and succeeded, so on every other exit the project file stays as it was.

#include "project/cli/CliOptions.h"

namespace lumetra::cli {

class CliSession;

int runCommand(const CliOptions& options, CliSession& session);

} // namespace lumetra::cli
