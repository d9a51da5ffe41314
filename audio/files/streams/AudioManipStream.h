#pragma once
// AudioManipStream: an in-memory edit laid over another stream without touching it. Frames
// written go into a buffer that covers one contiguous range of frame positions (the edited
// range); reads take the buffer's frames inside the range and the source's elsewhere. The
// format, length, position and opening are the source's. The range only grows; frames that a
// write makes part of the range without writing them (the space between a write before the
// range and the range, or between the range and a write past it) are taken from the source,
// so a commit of the range never silences audio that was not edited.
//
// Used on its owner's thread only.
#include "audio/files/streams/AudioStream.h"
#include "foundation/containers/CmBuffer.h"

#include <cstdint>

namespace lumetra {

class AudioManipStream : public AudioStream {
    LUMETRA_DECLARE_CLASS(AudioManipStream, AudioStream)
public:
    // Without a source (as the class registry makes one): reads and writes fail, queries
    // answer neutral values.
    AudioManipStream() = default;
    // The source is retained; its bytes per frame are read once here.
    explicit AudioManipStream(AudioStream* source);
    AudioManipStream(const AudioManipStream&) = delete;
    AudioManipStream& operator=(const AudioManipStream&) = delete;
    ~AudioManipStream() override;

    AudioStream* getSource() const { return source_; }
    // The edited range, inclusive; both -1 while nothing was written.
    int64_t getRangeStart() const { return rangeStart_; }
    int64_t getRangeEnd() const { return rangeEnd_; }
    // The edited frames in the source's layout, the range start's frame first.
    const CmBuffer& getEditBuffer() const { return buffer_; }

    FPath* getPath() const override;
    // The source is expected to be open already.
    bool create() override { return true; }
    bool openInMode(int32_t openMode) override;
    bool close() override;
    // Buffer frames inside the range, source frames outside it; -1 when a source read inside
    // a mixed request comes back short, or without a source.
    int64_t readFrames(int64_t count, void* buffer) override;
    // Into the edit buffer at the position; the result is that of moving the source's
    // position past the frames. -1 without a source, for a negative count, or when the range
    // would pass what the buffer can hold.
    int64_t writeFrames(int64_t count, const void* buffer) override;
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override;
    int32_t getFormatTag() override;
    int32_t getBytesPerFrame() override;
    int32_t isBigEndian() override;
    int32_t getNumChannels() override;
    double getSampleRate() override;
    int64_t getLength() override;
    bool setLength(int64_t frames) override;
    int32_t getSampleType() override;
    int32_t getBitsPerSample() override;

    bool isLooping() const { return false; }

private:
    // Reads exactly count source frames at frame into out, leaving the source's position
    // after them; frames past the source's end read as zeros. False when the source fails.
    bool fillFromSource(int64_t frame, int64_t count, uint8_t* out);
    uint8_t* bufferFrame(int64_t frame) { return buffer_.getData() + (frame - rangeStart_) * bytesPerFrame_; }

    AudioStream* source_ = nullptr;
    CmBuffer buffer_;
    int32_t bytesPerFrame_ = 0;
    int64_t rangeStart_ = -1;
    int64_t rangeEnd_ = -1;
};

} // namespace lumetra
