#pragma once
// The block copy that turns one audio stream into a new file of another format: the new
// file takes the source's format with the target's differences, a reading accessor on the
// source hands frames to a writing accessor on the new file, which converts rate, width,
// sample type and channels as it writes, block by block with the last block marked. The
// pool's import, "Conform Files", "Convert Files" and archive preparation share it.

#include <cstdint>
#include <functional>

namespace lumetra {

class AudioAccessor;
class AudioFile;
class AudioStream;
class FPath;

// What a conversion changes; a value of 0 or less keeps the source's.
struct AudioTargetFormat {
    double sampleRate = -1.0;
    int32_t bits = -1;
    int32_t channels = -1;
};

class ConversionCore {
public:
    static constexpr int64_t kBlockFrames = 32768;
    enum class Result { done, failed, aborted };
    // Told the frames done before each block and at the end; answers false to abort.
    using Progress = std::function<bool(int64_t done, int64_t total)>;

    // The sample type a width is written with: floating point for 32 bits, else integer.
    static int32_t sampleTypeFor(int32_t bits);
    // A new file object at the path in the source's format with the target's changes (one
    // reference for the caller); nothing is written yet.
    static AudioFile* makeTarget(AudioStream& source, FPath* path, const AudioTargetFormat& format);
    // Copies `length` frames (the reader's stream length when negative) block by block.
    // The writer takes the reader's format first.
    static Result copyBlocks(AudioAccessor& reader, AudioAccessor& writer, int64_t length, const Progress& progress);
    // The whole conversion of the source into the target file (created here): the target
    // is closed afterwards and, unless it is done, its file is deleted. failed also when
    // the target cannot be created (created tells that case apart).
    static Result convert(AudioStream& source, AudioFile& target, int64_t length, const Progress& progress,
                          bool* created = nullptr);
};

} // namespace lumetra
