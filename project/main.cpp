// The sequencer application's entry point.

#include "foundation/FoundationRegistration.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

// Projects keep many audio files open at once.
void raiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    rlim_t wanted = 10240;
    if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max)
        wanted = limit.rlim_max;
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void printUsage()
{
    std::puts("usage: lumetra [--version]");
}

} // namespace

int main(int argc, char** argv)
{
    lumetra::registerFoundation();
    raiseOpenFileLimit();

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Lumetra %s\n", LUMETRA_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage();
            return 0;
        }
        std::fprintf(stderr, "lumetra: unknown option \"%s\"\n", argv[i]);
        printUsage();
        return 2;
    }

    std::printf("Lumetra %s: started", LUMETRA_VERSION);
    for (const auto& library : lumetra::registeredLibraries())
        std::printf(" [%s]", library.c_str());
    std::printf(", shut down cleanly\n");
    return 0;
}
