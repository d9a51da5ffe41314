#pragma once
// The body of the format fuzz targets: the bytes are written to a file in a private
// folder and opened as an audio file of the given name, and the format and some frames
// are read.
#include "audio/AudioRegistration.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumetra::testing {

inline const std::string& fuzzFolder()
{
    static const std::string folder = [] {
        std::string pattern = "/tmp/lumetra-fuzz-XXXXXX";
        if (const char* tmp = std::getenv("TMPDIR"))
            pattern = std::string(tmp) + "/lumetra-fuzz-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        const char* made = mkdtemp(buffer.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// The bytes as a file of that name in the private folder, as an audio file over it (one
// reference); the format handlers are registered on the first call.
inline AudioFile* makeFuzzFile(const uint8_t* data, size_t size, const char* name)
{
    static const bool registered = [] {
        registerAudio();
        return FInitializer::runAll();
    }();
    (void)registered;
    const std::string path = fuzzFolder() + "/" + name;
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    auto* p = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(p);
    p->release();
    return file;
}

inline void openFuzzFile(const uint8_t* data, size_t size, const char* name)
{
    AudioFile* file = makeFuzzFile(data, size, name);
    if (file->openInMode(kAudioOpenRead)) {
        (void)file->getLength();
        std::vector<uint8_t> frames(size_t(std::max(1, file->getBytesPerFrame())) * 64);
        file->setPosition(0);
        (void)file->readFrames(64, frames.data());
        file->close();
    }
    file->release();
}

} // namespace lumetra::testing
