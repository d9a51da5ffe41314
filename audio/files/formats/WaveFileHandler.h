#pragma once
// WaveFileHandler: RIFF Wave files. It parses an existing header into the file's format,
// length, loops (cue points) and attributes, writes the header of a new file, and brings
// the header up to date after writing. Formats other than integer PCM keep their whole
// format record as the attribute "Codec Attributes"; floating point and extensible
// files are read, other codecs are refused as undecodable.
#include "audio/files/streams/AudioFileHandler.h"

#include <cstdint>

namespace lumetra {

class FFileType;

class WaveFileHandler : public AudioFileHandler {
    LUMETRA_DECLARE_CLASS(WaveFileHandler, AudioFileHandler)
public:
    static constexpr double kMaxSampleRate = 384000.0;

    // Sets the file's maxLoops to 1.
    explicit WaveFileHandler(AudioFile* file);

    bool readHeader() override;
    bool writeHeader() override;
    bool updateHeader(bool force) override;
    void importAttributes(CmArray& attributeList) override;
    void validateAttributes() override;
    bool getChannelName(int32_t index, CmStr& name) override;

    // "Wave File" for index 0, none otherwise.
    static const FFileType* getFileType(int32_t index);
    // The type of the first 15 bytes of a Wave file ("RIFF", size, "WAVE", "fmt").
    static const FFileType* probeWave(const void* bytes, int32_t count);
    // The start-up work of the "WaveFileHandler" hook: the type's description, the probe
    // and the registration with AudioFile.
    static bool startUp();
};

} // namespace lumetra
