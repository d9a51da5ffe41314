#pragma once
// MP3FileHandler: MPEG audio files (Layer III "mp3", Layer II "mp2", plain "mpeg"), decoded
// into big-endian signed 16-bit interleaved PCM: through MP3ProDecoder when the MP3 codec
// module analyses the file, else through MPEGDecoder. Rate, channels and length come from a
// scan of the frame headers; a trailing ID3v1 tag becomes the file's "ID3v1Tag". Files with
// another extension are recognised by their first frame header. New files are written
// through MP3ProEncoder with the file's "MP3EncoderAttribute"; closing one drains the
// encoder, appends the "ID3v1Tag" and fills in the index frame (Xing or Info).
#include "audio/files/codecs/MPEGAudioFrameHeader.h"
#include "audio/files/streams/AudioFileHandler.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra {

class AudioDecoder;
class FBlockStreamReader;
class FFileType;
class FPath;
class MP3ProEncoder;
class MP3ProStreamInfo;

class MP3FileHandler : public AudioFileHandler {
    LUMETRA_DECLARE_CLASS(MP3FileHandler, AudioFileHandler)
public:
    static constexpr uint32_t kReaderBlockBytes = 65536;
    // Bytes from the start of the audio that the codec module analyses.
    static constexpr int32_t kAnalysisBytes = 65536;
    // Frames decoded and thrown away before a seek target, so that the decoder's
    // bit reservoir and overlap are filled again.
    static constexpr int64_t kPreRollFrames = 6912;
    // Samples the reference decoder holds back after a LAME tag's delay.
    static constexpr int64_t kDecoderDelay = 529;
    enum Mode : int32_t { kReading = 0, kWriting = 3 };

    explicit MP3FileHandler(AudioFile* file);
    ~MP3FileHandler() override;

    bool openRead(int32_t fileSystemMode) override;
    bool openWrite() override;
    bool close() override;
    bool updateLength() override { return byteStream_ != nullptr; }
    bool readHeader() override;
    bool writeHeader() override { return true; }
    bool updateHeader(bool) override { return true; }
    // Keeps a copy of an "ID3v1Tag" of the list.
    void importAttributes(CmArray& attributeList) override;
    int64_t readFrames(int64_t count, void* buffer) override;
    int64_t writeFrames(int64_t count, const void* buffer) override;
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override { return position_; }
    double getBitRate() override { return bitrate_; }
    bool getEncoderFlag() override { return variableBitrate_ != 0; }

    int32_t getMode() const { return mode_; }
    // The decoder of an open read (MP3ProDecoder or MPEGDecoder), none otherwise.
    AudioDecoder* getDecoder() const { return decoder_; }
    // The module's analysis of the file, made on first use; none without the module or
    // when it does not take the file.
    MP3ProStreamInfo* getStreamInfo();
    const MPEGAudioFrameHeader& getFirstFrameHeader() const { return firstHeader_; }

    // The type of index 0 ("mp3"), 1 ("mp2") or 2 ("mpeg"); none for another index.
    static const FFileType* getFileType(int32_t index);
    // Whether the file holds a Layer I, II or III frame header in its first 64000 bytes.
    static bool probe(FPath* path);
    // The start-up work of the "MP3FileHandler" hook.
    static bool startUp();

    // Samples the decoder drops at the start and the end (a LAME tag's delay and padding).
    int64_t getLeadingTrim() const { return leadingTrim_; }
    int64_t getTrailingTrim() const { return trailingTrim_; }

private:
    void releaseStreams();
    void releaseEncoder();
    // The drain, the tag, the index frame and the check of what was written.
    bool finishWriting();
    // The frames a full decode of the file delivers; -1 when no decoder opens it.
    int64_t countDecodedFrames(int32_t channels);
public:
    // CRC-16 over the bytes as the LAME tag computes it (polynomial 0x8005, reflected, from 0).
    static uint16_t lameCrc16(const uint8_t* bytes, size_t count);
private:
    // Reads the Xing or Info frame's LAME delay and padding (Xing marks a variable bit rate);
    // false when the frame is none.
    bool readInfoFrame(const uint8_t* frame, int32_t size, const MPEGAudioFrameHeader& header);

    int64_t position_ = 0;
    // The Info frame's frame count (-1 without one) and whether its LAME tag fails its CRC.
    int64_t announcedFrames_ = -1;
    bool lameTagDamaged_ = false;
    int32_t mode_ = kReading;
    float bitrate_ = 0.0f;
    uint8_t variableBitrate_ = 0;
    MPEGAudioFrameHeader firstHeader_;
    // The byte offset of every audio frame (an Info frame is none), for exact seeks.
    std::vector<int64_t> frameOffsets_;
    int64_t samplesPerFrame_ = 0;
    int64_t leadingTrim_ = 0;
    int64_t trailingTrim_ = 0;
    AudioDecoder* decoder_ = nullptr;
    FBlockStreamReader* reader_ = nullptr;
    MP3ProEncoder* encoder_ = nullptr;
    std::unique_ptr<MP3ProStreamInfo> streamInfo_;
    bool streamInfoTried_ = false;
    // The index frame's placeholder at the start of a variable-bit-rate file.
    int64_t tableOffset_ = -1;
    int64_t tableBytes_ = 0;
};

void registerMP3FileHandlerClasses();

} // namespace lumetra
