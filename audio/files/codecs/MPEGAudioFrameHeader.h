#pragma once
// MPEGAudioFrameHeader: the four header bytes of an MPEG audio frame (MPEG-1, 2 and 2.5,
// Layers I-III), their validation, a resynchronising search in a byte stream and the
// decoded bit rate, sample rate, frame length and samples per frame. Reserved fields decode
// to 0 rather than failing.
#include "foundation/object/CmObject.h"

#include <array>
#include <cstdint>

namespace lumetra {

class CmStr;
class FStream;

class MPEGAudioFrameHeader : public CmObject {
    LUMETRA_DECLARE_CLASS(MPEGAudioFrameHeader, CmObject)
public:
    // The frame length that the table holds for a header that is not valid.
    static constexpr int32_t kInvalidFrameLength = 5;
    // A search gives up after this many bytes.
    static constexpr int32_t kMaxSyncBytes = 64000;

    MPEGAudioFrameHeader() = default;
    MPEGAudioFrameHeader(const MPEGAudioFrameHeader& other) = default;
    MPEGAudioFrameHeader& operator=(const MPEGAudioFrameHeader& other) = default;
    CmObject* clone() const override { return new MPEGAudioFrameHeader(*this); }

    const std::array<uint8_t, 4>& getBytes() const { return bytes_; }
    // Takes the bytes; answers isValidHeader.
    bool setBytes(const uint8_t bytes[4]);

    // Sync, a version and layer that are not reserved, and a bit rate above 0.
    bool isValidHeader() const;
    bool hasSync() const { return bytes_[0] == 0xFF && bytes_[1] >= 0xE0; }

    // Reads a header from the stream; with search, slides byte by byte until a valid one
    // is held (at most kMaxSyncBytes read). The stream then stands after its four bytes.
    bool sync(FStream& stream, bool search);

    // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1.
    int32_t getVersionBits() const { return (bytes_[1] >> 3) & 3; }
    // 1 Layer III, 2 Layer II, 3 Layer I, 0 reserved.
    int32_t getLayerBits() const { return (bytes_[1] >> 1) & 3; }
    int32_t getLayer() const { return 4 - getLayerBits(); }
    // 2.5, 2.0 or 1.0; 0 for the reserved version.
    double getVersion() const;
    int32_t getBitRateIndex() const { return bytes_[2] >> 4; }
    int32_t getSampleRateIndex() const { return (bytes_[2] >> 2) & 3; }
    int32_t getPadding() const { return (bytes_[2] >> 1) & 1; }
    // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel.
    int32_t getChannelMode() const { return bytes_[3] >> 6; }
    bool isCopyright() const { return (bytes_[3] >> 3) & 1; }
    bool isOriginal() const { return (bytes_[3] >> 2) & 1; }

    // Bit/s; 0 for free format, index 15 and reserved fields.
    int32_t getBitRate() const;
    // Hz; 0 for index 3 and the reserved version.
    int32_t getSampleRate() const;
    int64_t getSamplesPerFrame() const;
    // Bytes, from the fields; 0 when the bit rate or the sample rate is 0.
    int32_t computeFrameLength() const;
    // Bytes, from the table made at compile time: kInvalidFrameLength for a header with sync that
    // is not valid or has no length, 0 without sync.
    int32_t getFrameLength() const;

    // Appends the description for the user: version and layer, bit rate, channel mode,
    // copyright and original flags.
    void describe(CmStr& text) const;

private:
    std::array<uint8_t, 4> bytes_{};
};

void registerMPEGAudioFrameHeaderClasses();

} // namespace lumetra
