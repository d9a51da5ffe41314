#pragma once
// The MP3 codec module ("mp3libwrapper", loaded once at start-up) and what stands on it:
// MP3ProDecoder, a decoder stream into big-endian signed 16-bit PCM; MP3ProStreamInfo, the
// analysis of a file's first bytes; MP3ProEncoder, an encoder stream from 16-bit PCM; and the
// two attributes that carry the encoder's settings on a file being written, MP3EncoderAttribute
// and MP3ProFormatListAttribute. Without the module (or with one that lacks an entry) the
// objects cannot be made and MP3 goes through the other decoder, or not at all.
#include "audio/files/codecs/AudioCoderStreams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra {

class ALSampleRateConverter;
class AudioStream;
class FDynamicLibrary;

// The module's entry points, process-wide.
class MP3ProLibrary {
public:
    static constexpr int32_t kDecoderEntries = 13;
    static constexpr int32_t kEncoderEntries = 11;
    static const char* const kDecoderNames[kDecoderEntries];
    static const char* const kEncoderNames[kEncoderEntries];

    // The module and its decoder group, then its encoder group: what the first use of an
    // entry loads once the start-up hooks ("MP3ProDecoder", "MP3ProEncoder") asked for them.
    static bool loadDecoder();
    static bool loadEncoder();
    // Forgets every entry (tests); a later load binds again.
    static void reset();

    // Whether the entry of the group at the index was found.
    static bool hasDecoderEntry(int32_t index);
    static bool hasEncoderEntry(int32_t index);
    // The gates of the three objects.
    static bool decoderAvailable();
    static bool streamInfoAvailable();
    static bool encoderAvailable();
};

class MP3ProDecoder : public AudioDecoder {
    LUMETRA_DECLARE_CLASS(MP3ProDecoder, AudioDecoder)
public:
    static constexpr int32_t kInputBufferBytes = 8192;

    // None unless the module has every decoder entry.
    static MP3ProDecoder* create();
    MP3ProDecoder();
    ~MP3ProDecoder() override;

    // Opens a module decoder and retains the input; false without one.
    bool open(FStream* input);
    bool close();
    bool isOpen() const { return handle_ != nullptr; }
    // PCM bytes; 0 at the end, on an error, or when the module throws.
    int64_t read(void* buffer, int64_t count) override;
    using AudioDecoder::read;
    int64_t tell() override { return decoded_; }
    // Resets the module's decoder, so that nothing from before a seek comes out after it.
    void flush() override;
    bool initialize() override { return handle_ != nullptr; }
    uint32_t getLastStatus() const { return status_; }

private:
    void* handle_ = nullptr;
    uint32_t status_ = 0;
    std::vector<uint8_t> input_;
    bool inputEnded_ = false;
    int64_t decoded_ = 0;
};

// What the module reads from the first bytes of an MPEG stream.
class MP3ProStreamInfo {
public:
    // None unless the module has the analysis entries.
    static std::unique_ptr<MP3ProStreamInfo> create();
    MP3ProStreamInfo();
    ~MP3ProStreamInfo();
    MP3ProStreamInfo(const MP3ProStreamInfo&) = delete;
    MP3ProStreamInfo& operator=(const MP3ProStreamInfo&) = delete;

    bool isUsable() const { return handle_ != nullptr; }
    // False when the module rejects the bytes (or throws).
    bool analyse(const void* data, int32_t size, int64_t fileSize);

    int32_t getBitrate() const { return word(0); }
    int32_t getChannels() const { return channels_; }
    int32_t getSampleRate() const { return sampleRate_; }
    int32_t getDurationMs() const { return word(7); }
    bool isVariableBitrate() const { return word(8) != 0; }
    bool hasFrameCount() const { return word(9) != 0; }
    bool hasByteCount() const { return word(10) != 0; }
    int32_t getVersion() const { return version_; }
    int32_t getLayer() const { return layer_; }
    // A plain MPEG stream (the stream record's flag word is 0).
    bool isPlain() const { return plain_; }
    int64_t getByteOffsetForPercent(float percent) const;
    int64_t getByteOffsetForTime(int32_t ms) const;

private:
    int32_t word(int32_t index) const { return info_ ? info_[index] : 0; }

    void* handle_ = nullptr;
    const int32_t* info_ = nullptr;
    int32_t sampleRate_ = -1;
    int32_t channels_ = 0;
    bool plain_ = false;
    int64_t fileSize_ = 0;
    int32_t layer_ = 0;
    int32_t version_ = 0;
};

class MP3EncoderAttribute : public FShared {
    LUMETRA_DECLARE_CLASS(MP3EncoderAttribute, FShared)
public:
    static constexpr const char* kName = "MP3EncoderAttribute";
    static constexpr int16_t kClassVersion = 1;
    enum Flag : int32_t {
        kVariableBitrate = 1,
        kReservoir = 2,
        kOriginal = 4,
        kAllRates = 8,
        kLowpass = 16,
        kJointStereo = 32,
        kInfoTag = 64,
        kShortBlocks = 128,
        kPro = 0x400
    };

    MP3EncoderAttribute() = default;
    MP3EncoderAttribute(const MP3EncoderAttribute&) = default;
    MP3EncoderAttribute& operator=(const MP3EncoderAttribute&) = delete;
    CmObject* clone() const override { return new MP3EncoderAttribute(*this); }

    // Word 0 and word 6 as int16, the bit rate as int32, the float, the flags as int32, then
    // from version 1 on the byte.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    bool has(int32_t flag) const { return (flags & flag) != 0; }

    int16_t word0 = 0;        // the encoder's quality, 0 best to 9
    int32_t bitRate = 192000; // bits per second, or the VBR quality 0-9 with kVariableBitrate
    int16_t word6 = 0;        // a low-pass frequency in Hz, 0 the encoder's choice
    float unused = 0.0f;
    int32_t flags = 0;
    int8_t unusedByte = 0;
};

class MP3ProFormatListAttribute : public FShared {
    LUMETRA_DECLARE_CLASS(MP3ProFormatListAttribute, FShared)
public:
    static constexpr const char* kName = "MP3PROFormatListAttribute";
    MP3ProFormatListAttribute() = default;
    explicit MP3ProFormatListAttribute(int32_t index) : index(index) {}
    MP3ProFormatListAttribute(const MP3ProFormatListAttribute&) = default;
    MP3ProFormatListAttribute& operator=(const MP3ProFormatListAttribute&) = delete;
    CmObject* clone() const override { return new MP3ProFormatListAttribute(*this); }

    int32_t index = 0;
};

class MP3ProEncoder : public AudioEncoder {
    LUMETRA_DECLARE_CLASS(MP3ProEncoder, AudioEncoder)
public:
    static constexpr int32_t kOutputBufferBytes = 8192;
    static constexpr int32_t kChunkBytes = 2304;
    static constexpr int32_t kMaxIndexTableBytes = 8192;
    // The supported combinations (kbit/s): a source rate in this table at a listed bit rate is
    // encoded as it is; any other is converted to 44100 Hz first.
    static constexpr int32_t kTableRates[3] = {11025, 22050, 44100};
    static const int32_t kStereoTable[3][16];
    static const int32_t kMonoTable[3][14];

    // None unless the module has every encoder entry.
    static MP3ProEncoder* create();
    MP3ProEncoder();
    ~MP3ProEncoder() override;

    // The file's "MP3EncoderAttribute" (the defaults without one).
    bool configure(AudioFile& file) override;
    // 16-bit integer input only; a format-list index past the list, a rate or bit rate the
    // module has no format for, or a module that refuses fails.
    bool configure(AudioStream& stream, CmObject* attribute);
    bool start(FStream* output);
    // PCM bytes in the configured byte order; 0 bytes drains the encoder (and the rate
    // converter). Answers the bytes taken (whole frames), 0 when the module or the output
    // refused.
    int64_t write(const void* buffer, int64_t count) override;
    using AudioEncoder::write;
    bool finish();
    // The index frame: before the drain a placeholder of its size, after it the frame; false
    // without a module encoder.
    bool getVBRIndexTable(std::vector<uint8_t>& table);

    bool isConfigured() const { return handle_ != nullptr; }
    // The rate the module encodes at (44100 when converting).
    int32_t getEncodingRate() const { return encodingRate_; }
    bool isConverting() const { return converter_ != nullptr; }
    // Whether the table holds the rate at the bit rate for the channel count.
    static bool isSupported(int32_t rate, int32_t kbps, int32_t channels);

    // An entry of the module's format list.
    struct Format {
        int32_t rate = 0;
        int32_t channels = 0;
        int32_t bitRate = 0;
    };
    // The formats the module offers for the source (every rate of its list, in its order,
    // the order a "MP3PROFormatListAttribute" indexes); empty without the module.
    static std::vector<Format> listFormats(int32_t rate, int32_t channels, bool pro);

private:
    // Encodes host-order 16-bit bytes; false when the module or the output refused.
    bool encode(const uint8_t* data, int64_t bytes, bool draining);
    void closeModuleEncoder();

    float sampleRate_ = 44100.0f;
    int16_t bits_ = 16;
    int16_t channels_ = 2;
    int32_t bytesPerFrame_ = 4;
    int32_t sampleType_ = 1;
    bool bigEndian_ = false;
    int32_t encodingRate_ = 0;
    void* handle_ = nullptr;
    std::vector<uint8_t> output_;
    std::unique_ptr<ALSampleRateConverter> converter_;
    std::vector<uint8_t> conversion_;
    std::vector<uint8_t> swapped_;
};

void registerMP3ProCodecClasses();

} // namespace lumetra
