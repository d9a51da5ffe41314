#pragma once
// Starts programs with their output going nowhere, for the benchmarks that time or watch
// whole program runs.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace lumetra::bench {

// Starts a program (looked up on PATH unless the name has a slash) with its output going
// nowhere; answers its process id, or -1. `fdAsThree`, when given, becomes the child's file
// descriptor 3.
inline pid_t startProgram(const std::string& program, std::vector<std::string> arguments, int fdAsThree = -1)
{
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fdAsThree >= 0)
        posix_spawn_file_actions_adddup2(&actions, fdAsThree, 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// Runs it to its end; answers its exit code (-1 when it could not run or was killed).
inline int runProgram(const std::string& program, std::vector<std::string> arguments)
{
    const pid_t child = startProgram(program, std::move(arguments));
    if (child < 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace lumetra::bench
