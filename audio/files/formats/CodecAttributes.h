#pragma once
// CodecAttributes: the complete format record of a Wave file whose format is not plain
// integer PCM (floating point, extensible, compressed), kept on the file as "Codec
// Attributes" so that the header can be written back as it was.
#include "foundation/object/FShared.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class CodecAttributes : public FShared {
    LUMETRA_DECLARE_CLASS(CodecAttributes, FShared)
public:
    CodecAttributes() = default;
    CodecAttributes(int32_t formatTag, int32_t channels, int32_t sampleRate, int32_t bitsPerSample,
                    int32_t blockAlign, int32_t bytesPerSecond)
        : formatTag(formatTag), channels(channels), sampleRate(sampleRate), bitsPerSample(bitsPerSample),
          blockAlign(blockAlign), bytesPerSecond(bytesPerSecond)
    {
    }
    CodecAttributes(const CodecAttributes& other) : FShared(other) { copyFields(other); }
    CodecAttributes& operator=(const CodecAttributes&) = delete;
    CmObject* clone() const override { return new CodecAttributes(*this); }

    // Replaces the extra data (none for a size of 0).
    void setExtraData(const uint8_t* bytes, int32_t size);
    const uint8_t* getExtraData() const { return extraData.empty() ? nullptr : extraData.data(); }

    int32_t formatTag = 0;
    int32_t channels = 1;
    int32_t sampleRate = 44100;
    int32_t bitsPerSample = 16;
    int32_t blockAlign = 1;
    int32_t bytesPerSecond = 88200;
    int32_t extraSize = 0;
    std::vector<uint8_t> extraData;

private:
    void copyFields(const CodecAttributes& other);
};

} // namespace lumetra
