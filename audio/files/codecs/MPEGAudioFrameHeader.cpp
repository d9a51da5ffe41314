/*
 * Decodes the fields of a four-byte MPEG audio frame header and finds such headers in a byte
 * stream. The four held bytes are the only state: sync offers candidates to setBytes until
 * isValidHeader accepts one, and the getters work their values out of those bytes at each call.
 * Bit rate and sample rate come from tables in which reserved entries are 0. The frame length
 * exists twice, calculated from the fields and looked up in a table built at compile time, so a
 * change to one formula has to be made in the other too.
 */
#include "audio/files/codecs/MPEGAudioFrameHeader.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "persistence/streams/FStream.h"

#include <cstdio>
#include <array>

namespace lumetra {

namespace {

// kbit/s by version group (0 MPEG-1, 1 MPEG-2 and 2.5), layer bits (3 Layer I, 2 Layer II,
// 1 Layer III) and index 0-15 (ISO/IEC 11172-3 and 13818-3).
constexpr int16_t kBitRates[2][4][16] = {
    {
        {},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    },
    {
        {},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    },
};

// Hz by version bits (0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1) and index.
constexpr int32_t kSampleRates[4][4] = {
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
};

// The length of a frame whose header has sync and these second and third bytes, by the same
// fields as computeFrameLength; kInvalidFrameLength where the header is not valid or has none.
constexpr uint16_t frameLengthOf(int b1, int b2)
{
    // For the bytes 0xFB 0x90: version 3 and layer 1 (MPEG-1 Layer III), bit rate index 9 for 128
    // kbit/s, rate index 0 for 44100 Hz and no padding. The length is 144 * 128000 / 44100, cut to
    // 417; with 0x92 the padding bit makes it 418.
    const int version = (b1 >> 3) & 3;
    const int layer = (b1 >> 1) & 3;
    if (version == 1 || layer == 0)
        return MPEGAudioFrameHeader::kInvalidFrameLength;
    const int64_t bitRate = int64_t(kBitRates[version == 3 ? 0 : 1][layer][b2 >> 4]) * 1000;
    const int64_t sampleRate = kSampleRates[version][(b2 >> 2) & 3];
    if (bitRate == 0 || sampleRate == 0)
        return MPEGAudioFrameHeader::kInvalidFrameLength;
    const int64_t padding = (b2 >> 1) & 1;
    int64_t length = 0;
    switch (layer) {
    case 3: length = (12 * bitRate / sampleRate + padding) * 4; break;
    case 2: length = 144 * bitRate / sampleRate + padding; break;
    default: length = (version == 3 ? 144 : 72) * bitRate / sampleRate + padding; break;
    }
    // The longest frame is 2881 bytes (Layer II, 160 kbit/s, 8000 Hz, padded), so 16 bits are
    // enough.
    return length > 0 ? uint16_t(length) : uint16_t(MPEGAudioFrameHeader::kInvalidFrameLength);
}

// Second bytes from 0xE0 (the rest of the sync) by third byte, made by the compiler: a table
// built at start cost every command a 128 KB fill that only MPEG files use.
constexpr int kFirstSyncByte = 0xE0;
// 32 second bytes by 256 third bytes make 8192 entries. The bytes 0xFB 0x90 are found at 27 * 256
// + 144 = 7056.
constexpr auto kFrameLengths = [] {
    std::array<uint16_t, (256 - kFirstSyncByte) * 256> lengths{};
    for (int b1 = kFirstSyncByte; b1 <= 0xFF; ++b1)
        for (int b2 = 0; b2 <= 0xFF; ++b2)
            lengths[size_t((b1 - kFirstSyncByte) * 256 + b2)] = frameLengthOf(b1, b2);
    return lengths;
}();

} // namespace

// The bytes are kept even when they are refused, so after a failed sync the object holds the last
// candidate.
bool MPEGAudioFrameHeader::setBytes(const uint8_t bytes[4])
{
    for (size_t i = 0; i < 4; ++i)
        bytes_[i] = bytes[i];
    return isValidHeader();
}

// The sample rate index is not tested: a header accepted here can still give a sample rate of 0,
// which a caller must check before dividing by it.
bool MPEGAudioFrameHeader::isValidHeader() const
{
    return hasSync() && getVersionBits() != 1 && getLayerBits() != 0 && getBitRate() > 0;
}

bool MPEGAudioFrameHeader::sync(FStream& stream, bool search)
{
    uint8_t bytes[4];
    if (stream.read(bytes, 4) != 4)
        return false;
    int64_t consumed = 4;
    // The window moves one byte at a time, so a header at any offset is found: after 00 FF FB 90,
    // reading 64 gives FF FB 90 64, which is accepted.
    while (!setBytes(bytes)) {
        // The first four bytes count towards the limit.
        if (!search || consumed >= kMaxSyncBytes)
            return false;
        bytes[0] = bytes[1];
        bytes[1] = bytes[2];
        bytes[2] = bytes[3];
        if (stream.read(&bytes[3], 1) != 1)
            return false;
        ++consumed;
    }
    return true;
}

double MPEGAudioFrameHeader::getVersion() const
{
    switch (getVersionBits()) {
    case 0: return 2.5;
    case 2: return 2.0;
    case 3: return 1.0;
    default: return 0.0;
    }
}

int32_t MPEGAudioFrameHeader::getBitRate() const
{
    // The reserved version would otherwise read the MPEG-2 row.
    const int32_t version = getVersionBits();
    if (version == 1)
        return 0;
    return int32_t(kBitRates[version == 3 ? 0 : 1][getLayerBits()][getBitRateIndex()]) * 1000;
}

int32_t MPEGAudioFrameHeader::getSampleRate() const { return kSampleRates[getVersionBits()][getSampleRateIndex()]; }

// The factors in the length formulas are these counts divided by 8: 1152 gives 144, 576 gives 72,
// and 384 gives 48, written there as 12 slots of 4 bytes.
int64_t MPEGAudioFrameHeader::getSamplesPerFrame() const
{
    if (getVersionBits() == 1)
        return 0;
    switch (getLayerBits()) {
    case 3: return 384;
    case 2: return 1152;
    case 1: return getVersionBits() == 3 ? 1152 : 576;
    default: return 0;
    }
}

int32_t MPEGAudioFrameHeader::computeFrameLength() const
{
    const int64_t bitRate = getBitRate();
    const int64_t sampleRate = getSampleRate();
    if (bitRate == 0 || sampleRate == 0)
        return 0;
    const int64_t padding = getPadding();
    switch (getLayerBits()) {
    case 3: return int32_t((12 * bitRate / sampleRate + padding) * 4);
    case 2: return int32_t(144 * bitRate / sampleRate + padding);
    case 1: return int32_t((getVersionBits() == 3 ? 144 : 72) * bitRate / sampleRate + padding);
    default: return 0;
    }
}

int32_t MPEGAudioFrameHeader::getFrameLength() const
{
    // Smaller second bytes have no row in the table, and the subtraction below would turn negative
    // and then into a huge index.
    if (bytes_[1] < kFirstSyncByte)
        return 0;
    return kFrameLengths[size_t(bytes_[1] - kFirstSyncByte) * 256 + bytes_[2]];
}

void MPEGAudioFrameHeader::describe(CmStr& text) const
{
    static const char* const kModes[4] = {"Stereo", "Joint Stereo (Stereo)", "Dual Channel (Stereo)",
                                          "Single Channel (Mono)"};
    char line[256];
    // The format itself is translated, so a translation must keep the same placeholders in the
    // same order.
    std::snprintf(line, sizeof line, tr("MPEG %.1f Layer %d"), getVersion(), getLayer());
    text.append(line);
    text.append("\n");
    std::snprintf(line, sizeof line, tr("Bitrate: %d kbps"), getBitRate() / 1000);
    text.append(line);
    text.append("\n");
    text.append(tr("Channel Mode: "));
    text.append(tr(kModes[getChannelMode()]));
    text.append("\n");
    text.append(tr("Copyright:"));
    text.append(isCopyright() ? " On" : " Off");
    text.append("         ");
    text.append(tr("Original:"));
    text.append(isOriginal() ? " On" : " Off");
}

void registerMPEGAudioFrameHeaderClasses()
{
    registerClass<MPEGAudioFrameHeader>(CmObject::classRecord(), &createDefaultInstance<MPEGAudioFrameHeader>);
}

} // namespace lumetra
