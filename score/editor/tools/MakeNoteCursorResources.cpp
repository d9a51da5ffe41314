// Writes the note tool's cursors into a resource store folder (the build runs it).
#include <cstdio>
#include <string>

#include "score/editor/ScoreNoteCursors.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s STORE-FOLDER\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!lumetra::notecursors::writeStore(argv[1], error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
