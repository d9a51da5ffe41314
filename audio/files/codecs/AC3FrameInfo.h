#pragma once
// AC3FrameInfo: the sync information and bit stream information of one AC-3 frame (ATSC
// A/52), found in three byte layouts: behind a 16-byte SMPTE time-code prefix, as
// big-endian 16-bit words, or with the bytes of each word swapped. Parsing sizes the frames
// and describes the stream; the audio itself is left to a decoder.
#include <array>
#include <cstdint>
#include <vector>

namespace lumetra {

class CmStr;

// Speaker positions of an output arrangement, as far as the channel map tells them apart.
enum class AC3Speaker : uint8_t { Other, FrontLeft, FrontRight, FrontCenter, Lfe, SurroundLeft, SurroundRight };

class AC3FrameInfo {
public:
    static constexpr int32_t kPrefixBytes = 16;
    // The sync word, CRC and the byte holding fscod and frmsizecod.
    static constexpr int32_t kSyncInfoBytes = 5;
    static constexpr int32_t kMaxFrameSizeCode = 37;
    static constexpr int32_t kMaxChannels = 6;
    static constexpr int32_t kMapSize = 9;

    enum Layout : int32_t { kSmpte = 0, kNonIntel = 1, kIntel = 2 };

    int32_t layout = kNonIntel;
    int32_t frameSize = 0;
    int32_t sampleRate = 0;
    int8_t frameSizeCode = 0;
    int32_t bitRate = 0; // kbit/s
    int8_t bsid = 0, bsmod = 0, acmod = 0;
    int8_t centerMixLevel = 0, surroundMixLevel = 0, surroundMode = 0;
    bool lfeOn = false;
    int8_t dialogNorm = 0;
    bool hasCompression = false;
    int8_t compression = 0;
    bool hasLanguage = false;
    int8_t language = 0;
    bool hasProductionInfo = false;
    int8_t mixLevel = 0;
    int8_t roomType = 0;
    // The second program of a dual-mono (acmod 0) stream.
    int8_t dialogNorm2 = 0;
    bool hasCompression2 = false;
    int8_t compression2 = 0;
    bool hasLanguage2 = false;
    int8_t language2 = 0;
    bool hasProductionInfo2 = false;
    int8_t mixLevel2 = 0;
    int8_t roomType2 = 0;
    bool copyrightBit = false, originalBit = false;
    bool timeCode1 = false, timeCode2 = false;
    int8_t hours = 0, minutes = 0, seconds = 0, frames = 0, fractions = 0;
    bool hasAdditionalInfo = false;
    int8_t additionalInfo = 0; // addbsil + 1

    // The offset of the first frame start: a sync word in either byte order, or a time-code
    // prefix with one behind it (the prefix's offset, so that parsing keeps the layout);
    // -1 when there is none.
    static int32_t findSync(const uint8_t* buffer, int32_t length);

    // The layout, sample rate, bit rate and frame size from the start of the buffer; the
    // frame size (prefix included) or -1 when the buffer holds no valid frame start.
    int32_t parseSyncInfo(const uint8_t* buffer, int32_t length);
    // parseSyncInfo and then, when the whole frame is in the buffer, its bit stream
    // information; the frame size or -1 (also for a bsid of 9 or more).
    int32_t parseFrame(const uint8_t* buffer, int32_t length);

    // The frame as the decoder takes it: without the prefix, the words in standard order.
    // Valid until the next call; the length is frameSize without the prefix.
    const uint8_t* standardFrame(const uint8_t* buffer, int32_t length);

    bool isPrefixed() const { return layout == kSmpte; }
    bool isSwapped() const { return swapped_; }
    bool hasTimeCode() const { return timeCode1 || timeCode2 || layout == kSmpte; }

    // Channels as the decoder delivers them: by acmod, then LFE.
    int32_t channelCount() const;
    static int32_t channelCount(int32_t acmod, bool lfeOn);
    // The decoder channel's name, or nullptr outside the mode's channels.
    const char* channelName(int32_t decoderChannel) const;

    // For each output position, the decoder channel it takes. Identity unless the
    // arrangement has room for every decoded channel of a mode above 1/0.
    std::array<int16_t, kMapSize> channelMap(const AC3Speaker* speakers, int32_t speakerCount) const;

    // The lines shown to the user about the stream.
    void describe(CmStr& text) const;

private:
    int32_t parseSyncFields(const uint8_t* frame);
    void parseBsi(const uint8_t* frame);
    void readPrefixTimeCode(const uint8_t* prefix);

    bool swapped_ = false;
    std::vector<uint8_t> swapBuffer_;
};

} // namespace lumetra
