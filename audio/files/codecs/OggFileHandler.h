#pragma once
// OggFileHandler: Ogg Vorbis files. What it reads is presented as little-endian signed
// 16-bit interleaved PCM; what it writes goes through OggEncoder with the file's
// "OggEncoderAttribute". Artist, title, album, track, genre and year travel between the
// Vorbis comments and the file's "ID3v1Tag". Files are chosen by type or extension only.
#include "audio/files/streams/AudioFileHandler.h"

#include <cstdint>

namespace lumetra {

class FBlockStreamReader;
class FFileType;
class OggDecoder;
class OggEncoder;

class OggFileHandler : public AudioFileHandler {
    LUMETRA_DECLARE_CLASS(OggFileHandler, AudioFileHandler)
public:
    static constexpr uint32_t kReaderBlockBytes = 65536;
    // The handler's open modes.
    enum Mode : int32_t { kReading = 0, kWriting = 3 };

    // Marks the file as compressed.
    explicit OggFileHandler(AudioFile* file);
    ~OggFileHandler() override;

    bool openRead(int32_t fileSystemMode) override;
    bool openWrite() override;
    bool close() override;
    // The length comes from the stream, never from the file size.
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
    OggDecoder* getDecoder() const { return decoder_; }

    static const FFileType* getFileType(int32_t index);
    // The start-up work of the "OggFileHandler" hook.
    static bool startUp();

protected:
    // The decoder a read opens (tests count its calls).
    virtual OggDecoder* makeDecoder();

private:
    void releaseStreams();

    int64_t position_ = 0;
    int32_t mode_ = kReading;
    float bitrate_ = 0.0f;
    uint8_t variableBitrate_ = 0;
    OggEncoder* encoder_ = nullptr;
    OggDecoder* decoder_ = nullptr;
    FBlockStreamReader* reader_ = nullptr;
};

void registerOggFileHandlerClasses();

} // namespace lumetra
