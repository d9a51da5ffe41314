#pragma once
// A raw PCM format for the audio file tests and benchmarks. "Raw Test File" (.rawt) keeps
// its format in a 16-byte header: "RAWT", the rate as a big-endian float, then 16-bit
// channels, bits and sample type and two bytes of padding. "Headerless Raw File" (.rawh)
// has no header at all: its format is headerlessFormat, set by the test.
#include "audio/files/streams/AudioFileHandler.h"

#include <cstdint>

namespace lumetra::testing {

struct RawTestFormat {
    float rate = 48000.0f;
    int16_t channels = 2;
    int16_t bits = 24;
    int16_t sampleType = 1;
};

class RawTestHandler : public AudioFileHandler {
public:
    static constexpr int64_t kHeaderSize = 16;

    RawTestHandler(AudioFile* file, bool headerless) : AudioFileHandler(file), headerless_(headerless) {}

    bool readHeader() override;
    bool writeHeader() override;
    bool updateHeader(bool force) override;

    // Registers both types, writable (the registry is emptied first).
    static void registerTypes();

    // What the tests count and steer.
    static inline int32_t headerReads = 0;
    static inline int32_t headerUpdates = 0;
    static inline int32_t physicalOpens = 0;
    static inline int32_t attributeImports = 0;
    static inline bool failHeaderWrites = false;
    static inline RawTestFormat headerlessFormat;

    void importAttributes(CmArray& attributeList) override
    {
        (void)attributeList;
        ++attributeImports;
    }

    bool openRead(int32_t fileSystemMode) override
    {
        ++physicalOpens;
        return AudioFileHandler::openRead(fileSystemMode);
    }

private:
    bool writeHeaderBytes();
    bool headerless_;
};

} // namespace lumetra::testing
