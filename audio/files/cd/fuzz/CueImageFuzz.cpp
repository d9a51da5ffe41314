// A .cue sheet comes from whoever made the image: any bytes must open as a disc or be
// refused, and a disc that opened must answer its table of contents and its sectors
// without a crash or a read outside the image.
#include "audio/files/cd/AudioCDDisc.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The folder with the fixed image beside which each input is written as the sheet.
const std::filesystem::path& folder()
{
    static const std::filesystem::path made = [] {
        const char* base = std::getenv("LUMETRA_TEST_TMP");
        std::filesystem::path path = std::filesystem::path(base && *base ? base : "/tmp") /
                                     ("cd-cue-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        // Two seconds of a ramp: enough sectors for a few tracks and a data track.
        std::vector<char> bytes(size_t(150) * 2352);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        std::ofstream(path / "image.bin", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        // Its own copy: the handler runs after the folder's static is gone.
        static const std::string* kept = new std::string(path.string());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*kept, ignored);
        });
        return path;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path sheet = folder() / "sheet.cue";
    std::ofstream(sheet, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::unique_ptr<lumetra::AudioCDDisc> disc = lumetra::openCdioDisc(sheet.string());
    if (!disc)
        return 0;
    std::vector<lumetra::AudioCDTocEntry> toc;
    if (!disc->readToc(toc))
        return 0;
    std::vector<uint8_t> sector(2352 * 2);
    for (const lumetra::AudioCDTocEntry& entry : toc) {
        if (entry.startBlock < 0 || entry.startBlock > 100000)
            continue;
        disc->readSectors(entry.startBlock, 2, sector.data());
    }
    return 0;
}
