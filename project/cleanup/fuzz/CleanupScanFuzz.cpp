// A scanned folder holds whatever anyone put there: arbitrary bytes as a
// project, a pool and a waveform image file beside a real audio file and inside
// the project's folder. The scan must read or refuse each without a crash or a
// leak, and never list the audio file that no project claims unless its folder
// was searched.

#include "audio/clips/ClipsRegistration.h"
#include "audio/images/AudioImage.h"
#include "foundation/object/FArchive.h"
#include "model/MProject.h"
#include "model/PPool.h"
#include "persistence/files/FFileType.h"
#include "project/cleanup/PCleanupScan.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "project/tracks/audio/AudioTracksRegistration.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void put(const fs::path& file, const uint8_t* data, size_t size)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// A 16-bit mono Wave file of 16 frames.
void wave(const fs::path& file)
{
    const uint8_t header[44] = {'R', 'I', 'F', 'F', 68, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1,
        0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 32, 0, 0, 0};
    uint8_t bytes[76] = {};
    std::copy(std::begin(header), std::end(header), bytes);
    put(file, bytes, sizeof bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const fs::path root = [] {
        registerProjectDocument();
        registerAudioClips();
        registerAudioTracks();
        const char* base = std::getenv("TMPDIR");
        fs::path folder
            = fs::path(base && *base ? base : "/tmp") / (std::string("cleanup-fuzz-") + std::to_string(::getpid()));
        fs::create_directories(folder);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        return folder;
    }();
    const fs::path scanned = root / "Search";
    std::error_code ignored;
    fs::remove_all(scanned, ignored);
    fs::create_directories(scanned / "Audio");
    // Three parts of the input: two 16-bit big-endian lengths, the project's bytes, the
    // pool's, and the image's (the rest), each cut to what is there.
    const uint8_t* body = size >= 4 ? data + 4 : data;
    const size_t left = size >= 4 ? size - 4 : 0;
    const size_t projectBytes = size >= 4 ? std::min<size_t>(size_t(data[0]) << 8 | data[1], left) : 0;
    const size_t poolBytes = size >= 4 ? std::min<size_t>(size_t(data[2]) << 8 | data[3], left - projectBytes) : 0;
    const size_t a = projectBytes, b = projectBytes + poolBytes;
    const std::string pool = PPool::getFileType(PPool::kPoolFileType).getExtension();
    const std::string image = AudioImage::getFileType().getExtension();
    put(scanned / "Fuzz.lpr", body, a);
    put(scanned / ("Fuzz." + pool), body + a, b - a);
    put(scanned / ("Fuzz." + image), body + b, left - b);
    put(scanned / "Audio" / ("Fuzz." + image), body + b, left - b);
    wave(scanned / "Audio" / "take.wav");
    PCleanupScan scan(scanned.string());
    scan.run();
    for (const PCleanupResult& result : scan.getResults())
        if (result.path.find("take.wav") != std::string::npos && !scan.getWorkFolders().size())
            __builtin_trap(); // listed from a folder nobody searched
    FArchive::releaseKeptObjects();
    MProject::resetForTesting();
    return 0;
}
