#pragma once
// The Ogg Vorbis coder streams. OggDecoder turns the bytes of an Ogg Vorbis file into
// interleaved signed 16-bit little-endian PCM; OggEncoder turns interleaved 16-bit or
// 32-bit float PCM into Ogg pages; OggEncoderAttribute carries the encoder's settings on
// the audio file being written. The library state lives in the source file only.
#include "audio/files/codecs/AudioCoderStreams.h"

#include <cstdint>
#include <memory>

namespace lumetra {

class AudioStream;
class ID3v1Tag;

class OggEncoderAttribute : public FShared {
    LUMETRA_DECLARE_CLASS(OggEncoderAttribute, FShared)
public:
    static constexpr const char* kName = "OggEncoderAttribute";
    static constexpr int16_t kClassVersion = 1;

    OggEncoderAttribute() = default;
    OggEncoderAttribute(const OggEncoderAttribute& other) = default;
    OggEncoderAttribute& operator=(const OggEncoderAttribute&) = delete;
    CmObject* clone() const override { return new OggEncoderAttribute(*this); }

    // Maximum, minimum and nominal rate, the unused float and the serial number; the
    // quality only from version 1 on. False when the stream failed.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    float quality = 0.5f;
    float unused = 0.0f;
    int32_t serialNumber = 0;
    int32_t maxBitrate = -1;
    int32_t minBitrate = -1;
    int32_t nominalBitrate = -1;
};

class OggDecoder : public AudioDecoder {
    LUMETRA_DECLARE_CLASS(OggDecoder, AudioDecoder)
public:
    // Bounds a stream must meet before anything is sized for it.
    static constexpr int32_t kMaxChannels = 255;
    static constexpr int32_t kMaxSampleRate = 384000;

    OggDecoder();
    ~OggDecoder() override;

    // Retains the input and reads its Vorbis headers; false when they cannot be read.
    bool open(FStream* input);
    // Frees the library state and releases the input.
    bool close();
    bool isOpen() const;

    // PCM bytes, as many as asked for unless the stream ends or fails first, also when that
    // splits a frame; a hole in the data is stepped over. 0 at the end, -1 for a damaged
    // stream or when nothing is open.
    int64_t read(void* buffer, int64_t count) override;
    using AudioDecoder::read;
    // PCM bytes delivered since the open or the last flush.
    int64_t tell() override { return decoded_; }
    void flush() override { decoded_ = 0; }
    bool initialize() override;

    // Moves to a frame: 0 by a raw seek to the first byte, any other by a PCM seek. The
    // frame, or -1 when the stream cannot seek there.
    virtual int64_t seekFrame(int64_t frame);

    // What the stream describes (link -1); 0 when nothing is open.
    int32_t getChannels() const;
    int32_t getRate() const;
    int64_t getTotalFrames() const;
    int64_t getBitrate() const;
    // The comments in stored order (UTF-8 as stored); count 0 when nothing is open.
    int32_t countComments() const;
    const char* getComment(int32_t index, int32_t& length) const;

private:
    // Whole frames into out (at most bytes); 0 at the end, -1 for a damaged stream.
    long decode(char* out, int64_t bytes);

    struct State;
    std::unique_ptr<State> state_;
    int64_t decoded_ = 0;
};

class OggEncoder : public AudioEncoder {
    LUMETRA_DECLARE_CLASS(OggEncoder, AudioEncoder)
public:
    // Each comment field is cut to this many bytes.
    static constexpr int32_t kMaxCommentBytes = 1024;

    OggEncoder();
    ~OggEncoder() override;

    // With an OggEncoderAttribute: takes the stream's format (16-bit integer or 32-bit
    // float only) and sets the library up; with an ID3v1Tag: adds its six comments. False
    // for none, another format, another kind of attribute or a set-up the library
    // refuses.
    bool configure(AudioStream& stream, CmObject* attribute);
    // The file's "OggEncoderAttribute", then its "ID3v1Tag" when it has one.
    bool configure(AudioFile& file) override;
    // Retains the output and writes the three header packets on pages of their own.
    bool start(FStream* output);
    // PCM bytes in; 0 bytes ends the stream. Answers the count given, 0 when the output
    // took less than a page, -1 when nothing is configured or started.
    int64_t write(const void* buffer, int64_t count) override;
    using AudioEncoder::write;
    // Frees the library state and releases the output.
    bool finish();
    bool isConfigured() const { return configured_; }
    // Whether the last configure chose bit-rate managed encoding.
    bool isManaged() const { return managed_; }

private:
    bool writePage(const void* header, long headerBytes, const void* body, long bodyBytes);

    struct State;
    std::unique_ptr<State> state_;
    float sampleRate_ = 44100.0f;
    int16_t bitsPerSample_ = 16;
    int16_t channels_ = 2;
    int32_t bigEndian_ = 0;
    int32_t sampleType_ = 1;
    bool configured_ = false;
    bool started_ = false;
    bool ended_ = false;
    bool managed_ = false;
};

void registerOggCoderStreamClasses();

} // namespace lumetra
