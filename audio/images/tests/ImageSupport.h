#pragma once
// Audio for the image tests: small files and memory streams of known samples.

#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/images/tests/ImageNames.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::test {

template <class T>
using Ref = FReleasedPtr<T>;

// The audio file formats enter their handlers at start-up.
inline void startFormats()
{
    static const bool started = FInitializer::runAll();
    (void)started;
}

// Writes a 16-bit file (the extension chooses the format) of interleaved samples.
inline void writeAudio(const std::string& path, int32_t channels, const std::vector<int16_t>& samples)
{
    startFormats();
    std::filesystem::remove(path);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Ref<FNPath> where(new FNPath(path.c_str(), kPathFile));
    Ref<AudioFile> file(new AudioFile(where.get()));
    file->setNumChannels(channels);
    file->setSampleRate(44100.0);
    file->setBitsPerSample(16);
    ASSERT_TRUE(file->create()) << path;
    const bool big = file->isBigEndian() != 0;
    std::vector<uint8_t> bytes;
    for (int16_t sample : samples) {
        const auto value = uint16_t(sample);
        bytes.push_back(uint8_t(big ? value >> 8 : value));
        bytes.push_back(uint8_t(big ? value : value >> 8));
    }
    const int64_t frames = int64_t(samples.size()) / channels;
    if (frames > 0) {
        ASSERT_EQ(file->writeFrames(frames, bytes.data()), frames);
    }
    ASSERT_TRUE(file->close());
}

// A 16-bit memory stream of interleaved samples (one reference for the caller).
inline AudioMemoryStream* memoryAudio(int32_t channels, const std::vector<int16_t>& samples)
{
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(channels);
    stream->setBitsPerSample(16);
    std::vector<uint8_t> bytes;
    for (int16_t sample : samples) {
        bytes.push_back(uint8_t(uint16_t(sample) >> 8));
        bytes.push_back(uint8_t(uint16_t(sample)));
    }
    stream->setPosition(0);
    EXPECT_EQ(stream->writeFrames(int64_t(samples.size()) / channels, bytes.data()),
              int64_t(samples.size()) / channels);
    stream->setPosition(0);
    return stream;
}

// Mono samples: one block of 256 frames per given value (the last block may be cut short).
inline std::vector<int16_t> blocksOf(const std::vector<int16_t>& perBlock, int64_t frames = -1)
{
    std::vector<int16_t> samples;
    for (int16_t value : perBlock)
        samples.insert(samples.end(), 256, value);
    if (frames >= 0)
        samples.resize(size_t(frames));
    return samples;
}

} // namespace lumetra::test
