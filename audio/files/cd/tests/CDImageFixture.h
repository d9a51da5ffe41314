#pragma once
// A BIN/CUE image written at test time: three audio tracks of sines (440, 660 and 880 Hz,
// the left channel at full amplitude × 0.4, the right at half of it) and one data track. The
// expected samples come from the same formula, so a grabbed file can be compared sample
// for sample.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra::cd_testing {

struct ImageTrack {
    double frequency; // 0: a data track
    int32_t sectors;
};

// Track lengths in sectors: 2, 3 and 1 seconds of audio, then data.
inline const std::vector<ImageTrack>& imageTracks()
{
    static const std::vector<ImageTrack> tracks = {{440.0, 150}, {660.0, 225}, {880.0, 75}, {0.0, 75}};
    return tracks;
}

// The sample of a channel at a frame of a track, as the image holds it.
inline int16_t imageSample(double frequency, int64_t frame, int32_t channel)
{
    const double amplitude = channel == 0 ? 0.4 : 0.2;
    return int16_t(std::lround(32767.0 * amplitude * std::sin(2.0 * M_PI * frequency * double(frame) / 44100.0)));
}

inline std::filesystem::path imageFolder(const char* name)
{
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    std::filesystem::path folder =
        std::filesystem::path(base && *base ? base : "/tmp") / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string msf(int32_t sectors)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", sectors / 4500, sectors / 75 % 60, sectors % 75);
    return text;
}

// Writes image.bin and image.cue into the folder; the .cue's path.
inline std::string writeImage(const std::filesystem::path& folder)
{
    std::ofstream bin(folder / "image.bin", std::ios::binary);
    std::string cue = "FILE \"image.bin\" BINARY\n";
    int32_t position = 0;
    int32_t number = 1;
    for (const ImageTrack& track : imageTracks()) {
        cue += "  TRACK " + std::string(number < 10 ? "0" : "") + std::to_string(number) +
               (track.frequency > 0.0 ? " AUDIO\n" : " MODE1/2352\n");
        cue += "    INDEX 01 " + msf(position) + "\n";
        const int64_t frames = int64_t(track.sectors) * 588;
        std::vector<uint8_t> bytes(size_t(frames) * 4, 0);
        if (track.frequency > 0.0)
            for (int64_t f = 0; f < frames; ++f)
                for (int32_t c = 0; c < 2; ++c) {
                    const auto value = uint16_t(imageSample(track.frequency, f, c));
                    bytes[size_t(f * 4 + c * 2)] = uint8_t(value & 0xFF);
                    bytes[size_t(f * 4 + c * 2 + 1)] = uint8_t(value >> 8);
                }
        bin.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        position += track.sectors;
        ++number;
    }
    std::ofstream(folder / "image.cue") << cue;
    return (folder / "image.cue").string();
}

} // namespace lumetra::cd_testing
