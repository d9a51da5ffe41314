/*
 * Copies a format record together with its codec-specific extra bytes. The copy constructor, and
 * through it clone, runs copyFields, which hands the extra bytes to setExtraData.
 */
#include "audio/files/formats/CodecAttributes.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void CodecAttributes::copyFields(const CodecAttributes& other)
{
    formatTag = other.formatTag;
    channels = other.channels;
    sampleRate = other.sampleRate;
    bitsPerSample = other.bitsPerSample;
    blockAlign = other.blockAlign;
    bytesPerSecond = other.bytesPerSecond;
    // A source without its buffer hands on no extra data.
    if (other.extraSize > 0 && !other.extraData.empty())
        setExtraData(other.extraData.data(), other.extraSize);
    else
        setExtraData(nullptr, 0);
}

// Keeps extraSize equal to the buffer's length on both paths. Null bytes or a size of 0 or less
// drop the old data, so getExtraData then answers null.
void CodecAttributes::setExtraData(const uint8_t* bytes, int32_t size)
{
    if (!bytes || size <= 0) {
        extraData.clear();
        extraSize = 0;
        return;
    }
    extraData.assign(bytes, bytes + size);
    extraSize = size;
}

namespace {
CmObject* createCodecAttributes() { return new CodecAttributes(); }
} // namespace

void registerCodecAttributesClasses() { registerClass<CodecAttributes>(FShared::classRecord(), &createCodecAttributes); }

} // namespace lumetra
