#pragma once
// The media interfaces of the host for components (import and export filters above all):
// PMediaAudioFileInterface stands for one audio stream of the program, and
// PMediaAudioAccessInterface reads or writes its frames in a format the component
// chooses. Components compile against this header and FHostInterfaces.h alone.
//
// Results: 0 success, 1 failure, -1 an unknown interface identifier. Sample buffers hold
// frames in this machine's byte order.

#include <cstddef>
#include <cstdint>

#include "persistence/host/FHostInterfaces.h"

namespace lumetra {

class CmObject;

// The format exchanged with components: rate, channels, bytes (per frame when the host
// answers; per sample when a component sets a format without bits) and bits per sample.
struct PMediaFormatRecord {
    double sampleRate;
    int32_t channels;
    int32_t bytes;
    int32_t bits;
    int32_t reserved;
};
static_assert(offsetof(PMediaFormatRecord, sampleRate) == 0);
static_assert(offsetof(PMediaFormatRecord, channels) == 8);
static_assert(offsetof(PMediaFormatRecord, bytes) == 12);
static_assert(offsetof(PMediaFormatRecord, bits) == 16);

// Frames of an opened stream, converted to and from the access's format.
class PMediaAudioAccessInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0x34, 0x76, 0x66, 0xE0, 0x9D, 0x32, 0x11, 0xD5,
                                             0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC};

    virtual int32_t getFormat(PMediaFormatRecord* record) = 0;
    virtual int32_t setFormat(const PMediaFormatRecord* record) = 0;
    // 0 when at least one frame was read; outRead may be null.
    virtual int32_t read(int64_t frames, void* buffer, int64_t* outRead) = 0;
    // 0 when every frame was written; outWritten may be null.
    virtual int32_t write(int64_t frames, const void* buffer, int64_t* outWritten) = 0;
    // 0 when the position reached is the frame asked for; outPosition may be null.
    virtual int32_t setPosition(int64_t frame, int64_t* outPosition) = 0;
    virtual int32_t getPosition(int64_t* outPosition) = 0;

protected:
    ~PMediaAudioAccessInterface() = default;
};

// One audio stream of the program. File kinds: 0 Wave, 1 AIFF, 2 Sound Designer II,
// -1 another.
class PMediaAudioFileInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0x1F, 0xBB, 0x6C, 0x80, 0x9D, 0x32, 0x11, 0xD5,
                                             0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC};

    // Host objects: an audio stream, an audio clip.
    virtual int32_t setStream(CmObject* object) = 0;
    virtual int32_t setClip(CmObject* object) = 0;
    // A new clip over the file, owned by the caller.
    virtual int32_t getClip(CmObject** outClip) = 0;
    virtual int32_t setPath(FPathInterface* path, int32_t kind) = 0;
    // A new path object sharing the stream's path; either out may be null.
    virtual int32_t getPath(FPathInterface** outPath, int32_t* outKind) = 0;
    virtual int32_t getFormat(PMediaFormatRecord* record) = 0;
    virtual int32_t setFormat(const PMediaFormatRecord* record) = 0;
    virtual int32_t getLength(int64_t* outFrames) = 0;
    virtual int32_t setLength(int64_t frames) = 0;
    virtual int32_t isLittleEndian(int32_t* outFlag) = 0;
    // Creates the file and answers an access that writes it.
    virtual int32_t createForWrite(PMediaAudioAccessInterface** outAccess) = 0;
    virtual int32_t open(bool write, PMediaAudioAccessInterface** outAccess) = 0;

protected:
    ~PMediaAudioFileInterface() = default;
};

} // namespace lumetra
