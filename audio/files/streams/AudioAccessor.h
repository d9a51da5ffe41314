#pragma once
// AudioAccessor: the standard way the program reads or writes an AudioStream. It opens
// the stream (or adopts one its caller opened), keeps its own position, and converts
// between the stream's format and a target format of the caller's choice (rate, width,
// sample type, channels, frame size, byte order) through an AudioConverter. One accessor
// serves one job on one thread; accessors on several threads may share a stream, because
// each holds the stream's lock from positioning through the transfer.
#include "foundation/object/FShared.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class AudioConverter;
class AudioStream;

class AudioAccessor : public FShared {
    LUMETRA_DECLARE_CLASS(AudioAccessor, FShared)
public:
    // The constructor's mode bits.
    enum AccessorMode : int32_t {
        kWrite = 0x4,         // open read-write (open mode 3)
        kAdopt = 0x8,         // the caller opened the stream; the accessor closes it
        kAlternateRead = 0x10, // open mode 1 instead of 0
    };

    // A target format of 44100 Hz, 1 byte per frame, signed, tag 0, mono, big-endian and
    // no stream (not open).
    AudioAccessor() : AudioAccessor(nullptr, 0, 0) {}
    // Opens (or adopts) the stream and takes its format as the target. A stream that is
    // not valid, or read-only when kWrite is asked, is never opened (an adopted one is
    // closed); isOpen then answers false.
    AudioAccessor(AudioStream* stream, int32_t mode, uint8_t quality);
    AudioAccessor(const AudioAccessor&) = delete;
    AudioAccessor& operator=(const AudioAccessor&) = delete;
    ~AudioAccessor() override;

    bool isOpen() const { return opened_; }
    AudioStream* getStream() const { return stream_; }

    // The stream's rate, bytes per frame, bits, type, tag and channels; big-endian.
    void takeStreamFormat();
    // The same six values of another stream; the byte order becomes this accessor's
    // stream's with keepOwnByteOrder, else big-endian.
    void takeFormatOf(AudioStream& source, bool keepOwnByteOrder);
    // All seven target values of another accessor.
    void copyFormat(const AudioAccessor& other);

    double getSampleRate() const { return sampleRate_; }
    bool setSampleRate(double rate);
    int32_t getFormatTag() const { return formatTag_; }
    bool setFormatTag(int32_t tag);
    int32_t getBytesPerFrame() const { return bytesPerFrame_; }
    // Then fixFrameSize (1).
    bool setBytesPerFrame(int32_t bytes);
    int32_t getBitsPerSample() const { return bitsPerSample_; }
    // Then fixFrameSize (0).
    bool setBitsPerSample(int32_t bits);
    int32_t getSampleType() const { return sampleType_; }
    bool setSampleType(int32_t type);
    int32_t getNumChannels() const { return numChannels_; }
    // Then fixFrameSize (0).
    bool setNumChannels(int32_t channels);
    int32_t isBigEndian() const { return bigEndian_; }
    bool setBigEndian(int32_t bigEndian);

    // Makes bytes per frame and bits agree: nothing when the frame holds the samples (24
    // bits may sit in wider frames); else mode 0 sets the frame size from the bits, mode 1
    // the bits from the frame size.
    void fixFrameSize(int32_t mode);

    // Frames in the target format at the accessor's position. Reading returns fewer than
    // count only at the end of the stream; -1 when the stream cannot be positioned or a
    // conversion fails. Frames a rate change made beyond count wait for the next read.
    int64_t readFrames(int64_t count, void* buffer);
    // Frames in the target format; isLast ends a rate-changing stream. Answers the stream
    // frames written, -1 when a conversion fails.
    int64_t writeFrames(int64_t count, const void* buffer, bool isLast);
    // Float samples beyond full scale that writes handed to a stream of integers, which
    // holds them clipped.
    int64_t getClippedSamples() const { return clipped_; }
    // Positions are target frames; the accessor keeps stream frames. Drops converted
    // frames that wait for a read.
    int64_t setPosition(int64_t frame);
    int64_t getPosition() const;

    // Whether any of the seven target values differs from the stream's.
    bool needsConversion() const;
    // Made on first use with the accessor's quality.
    AudioConverter* getConverter();

private:
    // The stream rate over the target rate, in single precision.
    float positionRatio() const;
    bool ratesDiffer() const;
    int64_t readConverted(int64_t count, uint8_t* caller);
    int64_t readPieces(int64_t count, uint8_t* out, AudioConverter& converter, int64_t streamBytes,
                       int64_t targetBytes);
    // Between one block per channel and interleaved frames (gather: blocks to frames).
    static void splitFrames(const uint8_t* in, uint8_t* out, int64_t frames, int32_t channels, int32_t bytes,
                            bool gather);
    int64_t writeConverted(int64_t count, const uint8_t* in, bool isLast);
    uint8_t* grow(std::vector<uint8_t>& buffer, int64_t bytes);
    void dropCarry();

    AudioConverter* converter_ = nullptr;
    uint8_t quality_ = 0;
    AudioStream* stream_ = nullptr;
    int64_t position_ = 0;
    bool opened_ = false;
    int32_t mode_ = 0;
    float sampleRate_ = 44100.0f;
    int16_t bitsPerSample_ = 8;
    int16_t bytesPerFrame_ = 1;
    int32_t sampleType_ = 1;
    int32_t formatTag_ = 0;
    int16_t numChannels_ = 1;
    int16_t bigEndian_ = 1;
    // Stream-format frames during a conversion.
    std::vector<uint8_t> scratch_;
    // Interleaved frames of a split target or source.
    std::vector<uint8_t> layout_;
    // Target-format frames of a rate change: those made, those already delivered.
    std::vector<uint8_t> carry_;
    int64_t carryFrames_ = 0;
    int64_t carryStart_ = 0;
    int64_t clipped_ = 0;
    // The stream's end reached the rate converter.
    bool streamEnded_ = false;
};

} // namespace lumetra
