#pragma once
// AudioMemoryStream: an AudioStream whose frames live in one growable memory block instead
// of a file (rendered fades, stored inside the project with their samples). The block starts
// with a 4-byte header word (0 after every write), followed by big-endian frames. Reads never
// fail: frames outside [0, length) read as silence, and so do frames made reachable without
// being written. It has no open state and takes no lock; it is filled by one thread before
// others read it.
#include "audio/files/streams/AudioStream.h"
#include "foundation/containers/CmBuffer.h"

#include <cstdint>

namespace lumetra {

class AudioMemoryStream : public AudioStream {
    LUMETRA_DECLARE_CLASS(AudioMemoryStream, AudioStream)
public:
    // Takes over the data block when the stream goes away (the engine may still read it).
    using ReleaseFunction = void (*)(uint8_t* block);

    static constexpr int32_t kHeaderSize = 4;

    AudioMemoryStream() = default;
    AudioMemoryStream(const AudioMemoryStream&) = delete;
    AudioMemoryStream& operator=(const AudioMemoryStream&) = delete;
    ~AudioMemoryStream() override;

    FPath* getPath() const override { return nullptr; }
    bool setPath(FPath*) override { return false; }
    bool create() override { return true; }
    bool openInMode(int32_t) override { return true; }
    bool close() override { return true; }
    bool closeAndDelete() override { return false; }
    // Always count frames; outside [0, length) silence.
    int64_t readFrames(int64_t count, void* buffer) override;
    // 0 at a negative position; -1 when the block cannot grow.
    int64_t writeFrames(int64_t count, const void* buffer) override;
    int64_t setPosition(int64_t frame) override
    {
        position_ = frame;
        return frame;
    }
    int64_t getPosition() override { return position_; }
    int32_t getFormatTag() override { return 0; }
    // (bits / 8) x channels.
    int32_t getBytesPerFrame() override;
    int32_t isBigEndian() override { return 1; }
    int32_t getNumChannels() override { return numChannels_; }
    double getSampleRate() override { return sampleRate_; }
    int64_t getLength() override { return length_; }
    // New frames read as silence; false when the block cannot hold them.
    bool setLength(int64_t frames) override;
    int32_t getSampleType() override { return sampleType_; }
    int32_t getBitsPerSample() override { return bitsPerSample_; }

    bool setNumChannels(int32_t channels);
    bool setSampleRate(double rate);
    bool setBitsPerSample(int32_t bits);
    bool setSampleType(int32_t type);
    void setReleaseFunction(ReleaseFunction function) { releaseFunction_ = function; }
    static int32_t getHeaderSize() { return kHeaderSize; }
    // Hands out the block (from malloc; null when there is none) and empties the stream.
    uint8_t* detachData();
    const CmBuffer& getData() const { return data_; }

    // Another memory stream whose block holds the same bytes.
    bool isEqual(const CmObject* other) const override;
    // The buffer, int64 length, float rate, int16 bits, int16 channels, int32 type, int32 0.
    bool write(FArchive& archive) override;
    // Refuses a length the block cannot hold and formats without whole bytes per frame.
    bool read(FArchive& archive) override;
    // "Data" (the block itself, not copied), "FrameCount", "Sample Size", "Channels",
    // "Format", "Rate".
    bool saveAttributes(FAttributes& attributes) override;
    // False without "Data"; the length is bounded by the frames the block holds.
    bool loadAttributes(FAttributes& attributes) override;

private:
    uint8_t silenceByte() const;
    // Grows the block to hold frames, filling the new bytes with silence.
    bool reserveFrames(int64_t frames);
    // The largest frame count the block (its capacity) holds.
    int64_t framesInBlock() const;

    CmBuffer data_;
    int64_t length_ = 0;
    int64_t position_ = 0;
    float sampleRate_ = 44100.0f;
    int16_t bitsPerSample_ = 16;
    int32_t sampleType_ = kSampleSigned;
    int16_t numChannels_ = 1;
    ReleaseFunction releaseFunction_ = nullptr;
};

} // namespace lumetra
