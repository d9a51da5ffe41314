#pragma once
// The host's media interface objects for components: PMediaAudioFile wraps one audio
// stream (an audio file or a clip's stream), PMediaAudioAccess reads or writes its frames
// through an accessor. Both are counted: one reference at creation, the last release
// destroys the object and releases what it wraps.
//
// The start-up hook "PMediaClasses" registers PMediaAudioFile's identifier with the
// host-class registry (a new object without stream) and a wrapper that shows any audio
// stream of the host as one.
#include "persistence/host/FHostObject.h"
#include "persistence/host/PMediaInterfaces.h"

namespace lumetra {

class AudioAccessor;
class AudioFile;
class AudioStream;

class PMediaAudioAccess : public FHostObject<PMediaAudioAccess, PMediaAudioAccessInterface> {
public:
    // Modes: 2 read, 4 write, 8 a file just created (the access closes it).
    PMediaAudioAccess(AudioStream* stream, int32_t mode);
    ~PMediaAudioAccess() override;

    bool isUsable() const;

    int32_t getFormat(PMediaFormatRecord* record) override;
    int32_t setFormat(const PMediaFormatRecord* record) override;
    int32_t read(int64_t frames, void* buffer, int64_t* outRead) override;
    int32_t write(int64_t frames, const void* buffer, int64_t* outWritten) override;
    int32_t setPosition(int64_t frame, int64_t* outPosition) override;
    int32_t getPosition(int64_t* outPosition) override;

private:
    AudioAccessor* accessor_;
};

class PMediaAudioFile : public FHostObject<PMediaAudioFile, PMediaAudioFileInterface> {
public:
    // The stream is retained.
    explicit PMediaAudioFile(AudioStream* stream = nullptr);
    ~PMediaAudioFile() override;

    AudioStream* getStream() const { return stream_; }

    int32_t setStream(CmObject* object) override;
    int32_t setClip(CmObject* object) override;
    int32_t getClip(CmObject** outClip) override;
    int32_t setPath(FPathInterface* path, int32_t kind) override;
    int32_t getPath(FPathInterface** outPath, int32_t* outKind) override;
    int32_t getFormat(PMediaFormatRecord* record) override;
    int32_t setFormat(const PMediaFormatRecord* record) override;
    int32_t getLength(int64_t* outFrames) override;
    int32_t setLength(int64_t frames) override;
    int32_t isLittleEndian(int32_t* outFlag) override;
    int32_t createForWrite(PMediaAudioAccessInterface** outAccess) override;
    int32_t open(bool write, PMediaAudioAccessInterface** outAccess) override;

private:
    // The stream, made on demand as a new audio file without a path.
    AudioStream& stream();
    AudioFile* file();
    void replaceStream(AudioStream* stream);

    AudioStream* stream_ = nullptr;
};

namespace PMediaClasses {
// The first interface object the host's wrappers make for the object; none when no
// wrapper takes it. The caller owns one reference.
CmUnknownInterface* wrapObject(CmObject* object);
// The start-up work of the "PMediaClasses" hook.
bool startUp();
} // namespace PMediaClasses

} // namespace lumetra
