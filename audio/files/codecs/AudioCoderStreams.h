#pragma once
// AudioEncoder and AudioDecoder: byte streams in front of another stream (the target) that
// encode what is written to them, or decode what they deliver. Concrete coders derive from
// them; the operations a direction does not have answer 0 or -1.
#include "persistence/streams/FStream.h"

namespace lumetra {

class AudioFile;

class AudioEncoder : public FStream {
    LUMETRA_DECLARE_CLASS(AudioEncoder, FStream)
public:
    using FStream::read;
    using FStream::write;

    AudioEncoder() = default;
    AudioEncoder(const AudioEncoder&) = delete;
    ~AudioEncoder() override;

    // Nothing can be read from an encoder.
    int64_t read(void*, int64_t) override { return 0; }
    // Encodes the bytes into the target.
    int64_t write(const void* buffer, int64_t count) override = 0;
    int64_t seek(int64_t, int32_t) override { return -1; }
    int64_t tell() override { return 0; }
    void rewind() override {}

    // Sets the coder up for the audio file being written.
    virtual bool configure(AudioFile& file) = 0;
    // Retains the stream as the target; false without one.
    virtual bool attach(FStream* stream);
    // Releases the target; true.
    virtual bool detach();
    FStream* getTarget() const { return target_; }

protected:
    FStream* target_ = nullptr;
};

class AudioDecoder : public FStream {
    LUMETRA_DECLARE_CLASS(AudioDecoder, FStream)
public:
    using FStream::read;
    using FStream::write;

    // What a decoder answers for its buffer queries unless it knows better.
    static constexpr int32_t kDefaultBufferBytes = 65536;

    AudioDecoder() = default;
    AudioDecoder(const AudioDecoder&) = delete;
    ~AudioDecoder() override;

    // Decoded bytes.
    int64_t read(void* buffer, int64_t count) override = 0;
    // Nothing can be written to a decoder.
    int64_t write(const void*, int64_t) override { return 0; }
    int64_t seek(int64_t, int32_t) override { return -1; }
    // The decoder's position in its decoded bytes.
    int64_t tell() override = 0;
    void rewind() override {}
    void flush() override = 0;

    virtual bool attach(FStream* stream);
    virtual bool detach();
    FStream* getTarget() const { return target_; }

    // Reads the stream's header and sets the decoder up for it.
    virtual bool initialize() = 0;
    // Bytes the decoder wants to read from its stream at a time, and at most delivers at
    // once.
    virtual int32_t getInputBufferSize() const { return kDefaultBufferBytes; }
    virtual int32_t getOutputBufferSize() const { return kDefaultBufferBytes; }

protected:
    FStream* target_ = nullptr;
};

void registerAudioCoderStreamClasses();

} // namespace lumetra
