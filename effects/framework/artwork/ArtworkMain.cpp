// The artwork tool: draws one bundle's bitmaps and writes them into a folder.
//   <tool> <folder>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "effects/framework/artwork/ArtworkCanvas.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        zovart::ArtworkSet set;
        drawArtwork(set);
        std::string error;
        if (!set.write(argv[1], &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
