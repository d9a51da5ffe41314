/*
 * Sets up PCM export to Wave, AIFF and Sound Designer II, where the engines differ in byte order,
 * sample representation and file handler, and leave the rest to the common base. Each constructor
 * fixes the byte order and loads the engine's own settings section; prepareFile later marks the
 * file according to the sample size then in force. For a Wave file of more than two interleaved
 * channels, the layout given to setChannelLayout is used twice: prepareFile puts the mask in the
 * header, and encode permutes each block by the order. The layout must therefore be set before the
 * file is prepared.
 */
#include "project/export/WaveEngine.h"

#include "audio/files/formats/AIFFFileHandler.h"
#include "audio/files/formats/CodecAttributes.h"
#include "audio/files/formats/SDIIFileHandler.h"
#include "audio/files/formats/WaveFileHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"

#include <array>
#include <cstring>

namespace lumetra {

namespace {

constexpr int32_t kFormatFloat = 3;
constexpr int32_t kFormatExtensible = 0xFFFE;
constexpr const char* kCodecAttributes = "Codec Attributes";

// KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT in their stored layout: the first field
// little-endian 32-bit, the next two little-endian 16-bit, the last eight as written.
constexpr uint8_t kSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Shifting rather than copying memory makes the result independent of the host's byte order. At
// most 4 bytes may be asked for, the width of value; 24 in two bytes gives 18 00 in hexadecimal.
void putLE(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

template <class Engine>
CmObject* makeEngine(CmObject*)
{
    return new Engine();
}

bool registerWave()
{
    CoderEngine::registerEngine("WaveEngine", &makeEngine<WaveEngine>);
    return true;
}
bool registerAiff()
{
    CoderEngine::registerEngine("AiffEngine", &makeEngine<AiffEngine>);
    return true;
}
bool registerSdii()
{
    CoderEngine::registerEngine("SDIIEngine", &makeEngine<SDIIEngine>);
    return true;
}

} // namespace

// --- Wave ----------------------------------------------------------------------------------

WaveEngine::WaveEngine()
{
    littleEndian_ = true;
    WaveEngine::loadSettings();
}

void WaveEngine::loadSettings(const char* name) { CommonEngine::loadSettings(name ? name : kSection); }
void WaveEngine::saveSettings(const char* name) { CommonEngine::saveSettings(name ? name : kSection); }
const FFileType* WaveEngine::getFileType() const { return WaveFileHandler::getFileType(0); }

void WaveEngine::setChannelLayout(uint32_t mask, const int32_t* order, int32_t count)
{
    // Mask and order are replaced together, so an old order never stays beside a new mask. Without
    // an order the list is empty, which turns off the reordering in encode while the mask still
    // reaches the header.
    channelMask_ = mask;
    channelOrder_.clear();
    if (order && count > 0)
        channelOrder_.assign(order, order + count);
}

bool WaveEngine::prepareFile(AudioFile& file)
{
    const int32_t channels = file.getNumChannels();
    // The same channel and split test as in encode, so reordered data and an extensible header go
    // together.
    const bool extensible = numChannels_ > 2 && !split_;
    // Four-byte samples are floats here. With two channels at 48000 Hz the plain header gets 8
    // bytes per frame and 384000 per second.
    if (sampleSize_ == 4) {
        if (!extensible)
            file.setObjectAttribute(kCodecAttributes,
                                    new CodecAttributes(kFormatFloat, channels, sampleRate_, 32, 4 * channels,
                                                        4 * sampleRate_ * channels));
        file.setSampleType(kSampleFloat);
    } else {
        file.setSampleType(sampleSize_ == 1 ? kSampleUnsigned : kSampleSigned);
    }
    if (extensible) {
        // The file's own channel count: the speaker count it was given by initDefaults, and
        // never a header that contradicts the data when none was given.
        auto* codec = new CodecAttributes(kFormatExtensible, channels, sampleRate_, sampleSize_ * 8,
                                          channels * sampleSize_, sampleSize_ * sampleRate_ * channels);
        // The 22 bytes are 2 for the valid bits, 4 for the speaker mask and 16 for the sub-format,
        // whose first 4 tell float (3) from PCM (1).
        uint8_t extra[22];
        putLE(extra, uint32_t(sampleSize_ * 8), 2);
        putLE(extra + 2, channelMask_, 4);
        putLE(extra + 6, sampleSize_ == 4 ? kFormatFloat : 1, 4);
        std::memcpy(extra + 10, kSubFormatTail, sizeof kSubFormatTail);
        codec->setExtraData(extra, int32_t(sizeof extra));
        file.setObjectAttribute(kCodecAttributes, codec);
    }
    return true;
}

int32_t WaveEngine::encode(int16_t channel, int32_t byteCount, void* data)
{
    if (isOpen() && numChannels_ > 2 && !split_ && !channelOrder_.empty() && data && byteCount > 0) {
        const int32_t frameSize = numChannels_ * sampleSize_;
        auto* bytes = static_cast<uint8_t*>(data);
        // Holds one frame, so frameSize must not exceed kMaxChannels samples of four bytes.
        std::array<uint8_t, kMaxChannels * 4> frame;
        // A short order leaves the remaining positions as they are, and surplus entries are
        // ignored.
        const int32_t positions = std::min<int32_t>(numChannels_, int32_t(channelOrder_.size()));
        for (int32_t at = 0; at + frameSize <= byteCount; at += frameSize) {
            // The samples are permuted in the caller's own buffer, so the frame is copied first:
            // with order {1, 0, 2}, position 1 needs the sample that position 0 has just
            // overwritten.
            std::memcpy(frame.data(), bytes + at, size_t(frameSize));
            for (int32_t i = 0; i < positions; ++i) {
                const int32_t from = channelOrder_[size_t(i)];
                // An entry naming no channel of the frame leaves the sample where it is.
                if (from >= 0 && from < numChannels_)
                    std::memcpy(bytes + at + i * sampleSize_, frame.data() + from * sampleSize_, size_t(sampleSize_));
            }
        }
    }
    return CommonEngine::encode(channel, byteCount, data);
}

// --- AIFF ----------------------------------------------------------------------------------

AiffEngine::AiffEngine()
{
    littleEndian_ = false;
    AiffEngine::loadSettings();
}

void AiffEngine::loadSettings(const char* name) { CommonEngine::loadSettings(name ? name : kSection); }
void AiffEngine::saveSettings(const char* name) { CommonEngine::saveSettings(name ? name : kSection); }
const FFileType* AiffEngine::getFileType() const { return AIFFFileHandler::getFileType(0); }

bool AiffEngine::prepareFile(AudioFile& file)
{
    file.setSampleType(sampleSize_ == 4 ? kSampleFloat : kSampleSigned);
    return true;
}

// --- Sound Designer II ---------------------------------------------------------------------

SDIIEngine::SDIIEngine()
{
    littleEndian_ = false;
    SDIIEngine::loadSettings();
}

void SDIIEngine::loadSettings(const char* name) { CommonEngine::loadSettings(name ? name : kSection); }
void SDIIEngine::saveSettings(const char* name) { CommonEngine::saveSettings(name ? name : kSection); }
const FFileType* SDIIEngine::getFileType() const { return SDIIFileHandler::getFileType(0); }

bool SDIIEngine::prepareFile(AudioFile& file)
{
    // Other sample sizes keep the type the file already has.
    if (sampleSize_ == 4)
        file.setSampleType(kSampleFloat);
    return true;
}

void registerWaveEngineClasses()
{
    registerClass<WaveEngine>(CommonEngine::classRecord(), &createDefaultInstance<WaveEngine>);
    registerClass<AiffEngine>(CommonEngine::classRecord(), &createDefaultInstance<AiffEngine>);
    registerClass<SDIIEngine>(CommonEngine::classRecord(), &createDefaultInstance<SDIIEngine>);
    // Being function-local statics, these are constructed once however often the function is
    // called.
    static FInitializer wave(&registerWave, "WaveEngine");
    static FInitializer aiff(&registerAiff, "AiffEngine");
    static FInitializer sdii(&registerSdii, "SDIIEngine");
}

} // namespace lumetra
