#pragma once
// SDIIFileHandler: Sound Designer II files. The data fork holds nothing but the frames,
// big-endian and interleaved from byte 0; the format lives in three 'STR ' resources of
// the resource fork ("sample-size", "sample-rate", "channels"). Files are chosen by their
// type or the "sd2" extension only, never by content.
#include "audio/files/streams/AudioFileHandler.h"

#include <cstdint>
#include <string>

namespace lumetra {

class FFileType;

namespace resfork {
class ResourceFile;
}

class SDIIFileHandler : public AudioFileHandler {
    LUMETRA_DECLARE_CLASS(SDIIFileHandler, AudioFileHandler)
public:
    static constexpr double kMaxSampleRate = 384000.0;

    explicit SDIIFileHandler(AudioFile* file) : AudioFileHandler(file) {}

    bool readHeader() override;
    bool writeHeader() override;
    bool updateHeader(bool force) override;

    // Replaces the resource of the type and id with the bytes under the name.
    static bool putStringResource(resfork::ResourceFile& resources, uint32_t type, int16_t id, const char* name,
                                  const uint8_t* bytes, int32_t length);

    // A file still being rendered keeps its format resources out until it is complete:
    // headers written meanwhile make the resource fork alone.
    void suppressFormatResources() { formatSuppressed_ = true; }
    bool isFormatSuppressed() const { return formatSuppressed_; }
    // Lifts the suppression and writes the format resources now.
    bool writeFormatResources();

    // "SoundDesigner II File" for index 0, none otherwise.
    static const FFileType* getFileType(int32_t index);
    // The start-up work of the "SDIIFileHandler" hook.
    static bool startUp();

private:
    // The native path of the file; empty when it has none.
    std::string nativePath() const;
    bool putFormat(resfork::ResourceFile& resources);

    bool formatSuppressed_ = false;
};

} // namespace lumetra
