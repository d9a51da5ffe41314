/*
 * Finds AC-3 frames in a byte buffer, works out their size and decodes their header fields.
 * parseSyncInfo settles layout, byte order and frame size; parseFrame goes on from there, using
 * standardFrame to strip the prefix and undo a byte swap before a bit reader takes the fields in
 * order. The channel methods and describe only look at the stored fields, so they speak for the
 * last frame parsed. Frame sizes include a time-code prefix, while bit positions count from the
 * frame's own sync word.
 */
#include "audio/files/codecs/AC3FrameInfo.h"

#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"

#include <algorithm>
#include <cstdio>

namespace lumetra {
namespace {

// Indexed by half the frame size code: codes 0 to 37 come in pairs that share a bit rate.
constexpr int32_t kBitRates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                   192, 224, 256, 320, 384, 448, 512, 576, 640};
// 16-bit words per frame at 44.1 kHz, for frmsizecod 0 to 37.
constexpr int16_t kWords44k[38] = {69,  70,  87,  88,  104, 105, 121, 122, 139,  140,  174,  175,  208,
                                   209, 243, 244, 278, 279, 348, 349, 417, 418,  487,  488,  557,  558,
                                   696, 697, 835, 836, 975, 976, 1114, 1115, 1253, 1254, 1393, 1394};
constexpr int32_t kChannelCounts[8] = {2, 1, 2, 3, 3, 4, 4, 5};
const char* const kChannelNames[8][5] = {
    {"Ch1", "Ch2"},           {"C"},           {"L", "R"},
    {"L", "C", "R"},          {"L", "R", "S"}, {"L", "C", "R", "S"},
    {"L", "R", "Ls", "Rs"},   {"L", "C", "R", "Ls", "Rs"},
};

// Fields most significant bit first; past the end it answers zeros and stays there.
class BitReader {
public:
    BitReader(const uint8_t* data, int32_t bytes, int32_t bitPosition)
        : data_(data), bits_(int64_t(bytes) * 8), position_(bitPosition)
    {
    }
    int32_t read(int32_t count)
    {
        int32_t value = 0;
        for (int32_t i = 0; i < count; ++i) {
            int32_t bit = 0;
            if (position_ < bits_)
                bit = (data_[position_ >> 3] >> (7 - (position_ & 7))) & 1;
            ++position_;
            value = (value << 1) | bit;
        }
        return value;
    }
    bool flag() { return read(1) != 0; }

private:
    const uint8_t* data_;
    int64_t bits_;
    int64_t position_;
};

bool isSyncWord(const uint8_t* p) { return (p[0] == 0x0B && p[1] == 0x77) || (p[0] == 0x77 && p[1] == 0x0B); }

// Decimal digits packed four bits each. The mask drops bits above the tens digit: 0x0023 with mask
// 3 gives 2 x 10 + 3 = 23.
int32_t bcd(uint16_t word, int32_t tensMask) { return ((word >> 4) & tensMask) * 10 + (word & 0xF); }

} // namespace

// The index answered is where the whole frame starts, prefix included, so parseSyncInfo can be
// called right there. A prefix counts only if a sync word follows it 16 bytes on.
int32_t AC3FrameInfo::findSync(const uint8_t* buffer, int32_t length)
{
    for (int32_t i = 0; i + 1 < length; ++i) {
        if (buffer[i] == 0x01 && buffer[i + 1] == 0x10) {
            // A time-code prefix: the frame's own sync follows 16 bytes on.
            const int32_t frame = i + kPrefixBytes;
            if (frame + 1 < length && isSyncWord(buffer + frame))
                return i;
        }
        if (isSyncWord(buffer + i))
            return i;
    }
    return -1;
}

int32_t AC3FrameInfo::parseSyncFields(const uint8_t* frame)
{
    // frame holds the first six bytes in standard order.
    const int32_t fscod = frame[4] >> 6;
    const int32_t code = frame[4] & 0x3F;
    if (fscod == 3 || code > kMaxFrameSizeCode)
        return -1;
    frameSizeCode = int8_t(code);
    bitRate = kBitRates[code / 2];
    switch (fscod) {
    case 0:
        sampleRate = 48000;
        // 1536 samples at 48 kHz last 32 ms, which makes 4 bytes per kbit/s: 448 kbit/s gives 1792
        // bytes. At 32 kHz they last 48 ms, hence the factor 6 below.
        frameSize = bitRate * 4;
        break;
    case 1:
        sampleRate = 44100;
        // None of the bit rates gives a whole number of bytes per frame at 44.1 kHz, so a table is
        // used; an odd code is one word longer than the even one before it.
        frameSize = kWords44k[code] * 2;
        break;
    default:
        sampleRate = 32000;
        frameSize = bitRate * 6;
        break;
    }
    // Counted in, so that a frame's start plus its size is the start of the next one.
    if (layout == kSmpte)
        frameSize += kPrefixBytes;
    return frameSize;
}

// Needs the first 6 bytes of the frame proper, 22 in all with a prefix. Answers -1 when no frame
// starts exactly at buffer. The size may exceed length: comparing the two is left to the caller.
int32_t AC3FrameInfo::parseSyncInfo(const uint8_t* buffer, int32_t length)
{
    if (!buffer || length < 2)
        return -1;
    const uint8_t* frame = buffer;
    int32_t available = length;
    if (buffer[0] == 0x01 && buffer[1] == 0x10) {
        frame += kPrefixBytes;
        available -= kPrefixBytes;
        if (available < 2 || !isSyncWord(frame))
            return -1;
        layout = kSmpte;
    } else if (buffer[0] == 0x0B && buffer[1] == 0x77) {
        layout = kNonIntel;
    } else if (buffer[0] == 0x77 && buffer[1] == 0x0B) {
        layout = kIntel;
    } else {
        return -1;
    }
    // Kept apart from layout, because a frame behind a prefix is kSmpte in either byte order.
    swapped_ = frame[0] == 0x77;
    if (available < 6)
        return -1;
    uint8_t head[6];
    for (int32_t i = 0; i < 6; ++i)
        head[i] = frame[swapped_ ? (i ^ 1) : i];
    return parseSyncFields(head);
}

// The pointer leads into buffer or, for a swapped frame, into swapBuffer_, which the next such
// call overwrites. Null when no bytes are left behind the prefix.
const uint8_t* AC3FrameInfo::standardFrame(const uint8_t* buffer, int32_t length)
{
    const int32_t offset = layout == kSmpte ? kPrefixBytes : 0;
    const int32_t bytes = std::min(length, frameSize) - offset;
    if (bytes <= 0)
        return nullptr;
    const uint8_t* frame = buffer + offset;
    if (!swapped_)
        return frame;
    swapBuffer_.assign(frame, frame + bytes);
    for (int32_t i = 0; i + 1 < bytes; i += 2)
        std::swap(swapBuffer_[size_t(i)], swapBuffer_[size_t(i) + 1]);
    return swapBuffer_.data();
}

// A size above length is answered as it is, with only the sync fields set, so a caller can tell a
// cut-off frame from a bad one. The remaining fields must be read in this order, since each
// optional one shifts those behind it.
int32_t AC3FrameInfo::parseFrame(const uint8_t* buffer, int32_t length)
{
    const int32_t size = parseSyncInfo(buffer, length);
    if (size < 0 || size > length)
        return size;
    const uint8_t* frame = standardFrame(buffer, length);
    // Bit 40 lies behind the sync word, two check bytes and the byte with rate and size code.
    BitReader bits(frame, size - (layout == kSmpte ? kPrefixBytes : 0), 40);
    const int32_t id = bits.read(5);
    if (id >= 9)
        return -1;
    bsid = int8_t(id);
    bsmod = int8_t(bits.read(3));
    acmod = int8_t(bits.read(3));
    centerMixLevel = surroundMixLevel = surroundMode = 0;
    // Modes 3, 5 and 7 have a centre, modes from 4 up have surrounds, and mode 2 alone has the
    // surround mode. Reading a field that is not there would misplace all that follow.
    if ((acmod & 1) && acmod != 1)
        centerMixLevel = int8_t(bits.read(2));
    if (acmod & 4)
        surroundMixLevel = int8_t(bits.read(2));
    if (acmod == 2)
        surroundMode = int8_t(bits.read(2));
    lfeOn = bits.flag();

    // The same run of fields serves either program. A value whose flag is off becomes 0, so
    // nothing is left over from the previous frame when the object is used again.
    auto program = [&bits](int8_t& dialnorm, bool& hasCompr, int8_t& compr, bool& hasLang, int8_t& lang,
                           bool& hasProd, int8_t& mix, int8_t& room) {
        dialnorm = int8_t(bits.read(5));
        hasCompr = bits.flag();
        compr = hasCompr ? int8_t(bits.read(8)) : int8_t(0);
        hasLang = bits.flag();
        lang = hasLang ? int8_t(bits.read(8)) : int8_t(0);
        hasProd = bits.flag();
        mix = room = 0;
        if (hasProd) {
            mix = int8_t(bits.read(5) + 80);
            room = int8_t(bits.read(2));
        }
    };
    program(dialogNorm, hasCompression, compression, hasLanguage, language, hasProductionInfo, mixLevel,
            roomType);
    dialogNorm2 = compression2 = language2 = mixLevel2 = roomType2 = 0;
    hasCompression2 = hasLanguage2 = hasProductionInfo2 = false;
    if (acmod == 0)
        program(dialogNorm2, hasCompression2, compression2, hasLanguage2, language2, hasProductionInfo2,
                mixLevel2, roomType2);
    copyrightBit = bits.flag();
    originalBit = bits.flag();
    hours = minutes = seconds = frames = fractions = 0;
    timeCode1 = bits.flag();
    if (timeCode1) {
        hours = int8_t(bits.read(5));
        minutes = int8_t(bits.read(6));
        // The seconds are split: this half counts steps of 8 and the other adds 0 to 7, so 2 and 5
        // make 21.
        seconds = int8_t(bits.read(3) * 8);
    }
    timeCode2 = bits.flag();
    if (timeCode2) {
        seconds = int8_t(seconds + bits.read(3));
        frames = int8_t(bits.read(5));
        fractions = int8_t(bits.read(6));
    }
    hasAdditionalInfo = bits.flag();
    additionalInfo = hasAdditionalInfo ? int8_t(bits.read(6) + 1) : int8_t(0);
    if (layout == kSmpte)
        readPrefixTimeCode(buffer);
    return size;
}

// Overwrites the time code taken from the frame itself. The words are read as big-endian even when
// the frame behind them is swapped.
void AC3FrameInfo::readPrefixTimeCode(const uint8_t* prefix)
{
    auto word = [prefix](int32_t at) { return uint16_t(prefix[at] << 8 | prefix[at + 1]); };
    hours = int8_t(bcd(word(2), 3));
    minutes = int8_t(bcd(word(4), 7));
    seconds = int8_t(bcd(word(6), 7));
    frames = int8_t(bcd(word(8), 3));
    fractions = 0;
}

int32_t AC3FrameInfo::channelCount(int32_t mode, bool lfe)
{
    return kChannelCounts[mode & 7] + (lfe ? 1 : 0);
}

int32_t AC3FrameInfo::channelCount() const { return channelCount(acmod, lfeOn); }

// The main channels come first in the decoder's order, and the LFE follows them.
const char* AC3FrameInfo::channelName(int32_t decoderChannel) const
{
    const int32_t main = kChannelCounts[acmod & 7];
    if (decoderChannel >= 0 && decoderChannel < main)
        return kChannelNames[acmod & 7][decoderChannel];
    if (lfeOn && decoderChannel == main)
        return "LFE";
    return nullptr;
}

// Entry p is the decoder channel for speaker p. A 3/2 stream with LFE is decoded as L, C, R, Ls,
// Rs, LFE; for the speakers L, R, C, LFE, Ls, Rs the map becomes 0, 2, 1, 5, 3, 4.
std::array<int16_t, AC3FrameInfo::kMapSize> AC3FrameInfo::channelMap(const AC3Speaker* speakers,
                                                                      int32_t speakerCount) const
{
    std::array<int16_t, kMapSize> map{};
    for (int32_t i = 0; i < kMapSize; ++i)
        map[size_t(i)] = int16_t(i);
    const int32_t channels = channelCount();
    // Mono, two programs and arrangements with too few speakers for the channels stay in decoder
    // order.
    if (acmod <= 1 || !speakers || speakerCount < channels)
        return map;
    const bool hasCenter = acmod == 3 || acmod == 5 || acmod == 7;
    // The paired surrounds follow L, R in mode 6 and L, C, R in mode 7.
    const int32_t surroundBase = acmod == 6 ? 2 : 3;
    const bool pairedSurround = acmod == 6 || acmod == 7;
    for (int32_t p = 0; p < std::min(speakerCount, kMapSize); ++p) {
        int32_t channel = -1;
        switch (speakers[p]) {
        case AC3Speaker::FrontLeft: channel = 0; break;
        case AC3Speaker::FrontRight: channel = hasCenter ? 2 : 1; break;
        case AC3Speaker::FrontCenter: channel = hasCenter ? 1 : -1; break;
        // Without an LFE channel the last one is a main channel: the speaker keeps identity.
        case AC3Speaker::Lfe: channel = lfeOn ? channels - 1 : -1; break;
        case AC3Speaker::SurroundLeft: channel = pairedSurround ? surroundBase : -1; break;
        case AC3Speaker::SurroundRight: channel = pairedSurround ? surroundBase + 1 : -1; break;
        case AC3Speaker::Other: break;
        }
        if (channel >= 0)
            map[size_t(p)] = int16_t(channel);
    }
    return map;
}

// Appends to text without clearing it. The masks and the clamp keep the table lookups in range
// whatever the fields hold.
void AC3FrameInfo::describe(CmStr& text) const
{
    static const char* const kLayouts[3] = {"SMPTE (0x01)", "Non-Intel (0x0B)", "Intel (0x77)"};
    static const char* const kRooms[4] = {"not indicated", "Large Room, X curve Monitor", "Small Room, flat Monitor",
                                          "reserved"};
    static const char* const kSurround[4] = {"not indicated", "NOT Dolby Surround Encoded", "Dolby Surround Encoded",
                                             "reserved"};
    static const char* const kModes[8] = {"Ch1, Ch2",         "1/0 (C)",          "2/0 (L, R)",
                                          "3/0 (L, C, R)",    "2/1 (L, R, S)",    "3/1 (L, C, R, S)",
                                          "2/2 (L, R, SL, SR)", "3/2 (L, C, R, SL, SR)"};
    static const char* const kServices[8] = {
        "Main Audio Service: Complete Main",     "Main Audio Service: Music and Effects",
        "Associated Service: Visually Impaired", "Associated Service: Hearing Impaired",
        "Associated Service: Dialogue",          "Associated Service: Commentary",
        "Associated Service: Emergency",         "Associated Service: Voice Over"};
    static const char* const kCenter[4] = {"0.707 (-3dB)", "0.596 (-4.5dB)", "0.500 (-6dB)", "reserved"};
    static const char* const kSurroundMix[4] = {"0.707 (-3dB)", "0.500 (-6dB)", "0.0 (-oodB)", "reserved"};

    char line[128];
    text.append(tr("Frame Size: "));
    std::snprintf(line, sizeof line, tr(" %d bytes"), frameSize);
    text.append(line);
    text.append("      ");
    text.append(tr("Type: "));
    text.append(" ");
    text.append(tr(kLayouts[std::clamp(layout, 0, 2)]));
    text.append("\n");
    text.append(tr("Room Type: "));
    text.append(tr(kRooms[roomType & 3]));
    text.append("\n");
    text.append(tr("Mix Level:"));
    std::snprintf(line, sizeof line, tr(" %d dB SPL"), int(mixLevel));
    text.append(line);
    text.append("\n");
    text.append(tr("Dolby Surround Mode: "));
    text.append(tr(kSurround[surroundMode & 3]));
    text.append("\n");
    text.append(tr("Audio Coding Mode: "));
    text.append(tr(kModes[acmod & 7]));
    if (lfeOn)
        text.append(" LFE");
    text.append("\n");
    text.append(tr("Stream Mode: "));
    text.append(tr(kServices[bsmod & 7]));
    text.append("\n");
    text.append(tr("Dialog Normalization: "));
    // The field holds a positive number, so the minus sign is part of the format: 27 prints as -27
    // dB.
    std::snprintf(line, sizeof line, tr("-%d dB"), int(dialogNorm));
    text.append(line);
    text.append("\n");
    text.append(tr("Data Rate: "));
    std::snprintf(line, sizeof line, tr("%d kbps"), bitRate);
    text.append(line);
    text.append("\n");
    text.append(tr("Center Mix:"));
    text.append(" ");
    text.append(tr(kCenter[centerMixLevel & 3]));
    text.append("    ");
    text.append(tr("Surround Mix:"));
    text.append(" ");
    text.append(tr(kSurroundMix[surroundMixLevel & 3]));
    text.append("\n");
    text.append(tr("Copyright:"));
    text.append(" ");
    text.append(tr(copyrightBit ? "On" : "Off"));
    text.append("         ");
    text.append(tr("Original:"));
    text.append(" ");
    text.append(tr(originalBit ? "On" : "Off"));
    if (hasTimeCode()) {
        text.append("\n");
        text.append(tr("Start of Frame:"));
        std::snprintf(line, sizeof line, " %02d:%02d:%02d:%02d:%02d", int(hours), int(minutes), int(seconds),
                      int(frames), int(fractions));
        text.append(line);
    }
}

} // namespace lumetra
