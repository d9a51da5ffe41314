/*
 * Builds AC-3 frames bit by bit and checks what AC3FrameInfo makes of them: frame size, rates, bit
 * stream information, channel names, speaker map and printed text. BitWriter packs the fields,
 * syncInfo writes the part up to acmod, and the caller or plainFrame goes on in the same writer,
 * because a field left out or put out of order shifts those after it. The parsing tests hand the
 * padded bytes to parseSyncInfo, which sizes a frame, or to parseFrame, which also reads its
 * fields once the whole frame is in the buffer. The naming and mapping tests need no bytes and set
 * acmod and lfeOn directly.
 */
#include "audio/files/codecs/AC3FrameInfo.h"

#include "foundation/text/CmStr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Writes fields most significant bit first, as a frame holds them.
class BitWriter {
public:
    // Only the low bits of the value are written, so one too wide for its field loses its high
    // bits without notice.
    void put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            // A byte is added only when its first bit arrives, so back() below is the byte that
            // position_ points into.
            if (position_ % 8 == 0)
                bytes_.push_back(0);
            // Bit 0 of the stream is the top bit of byte 0. An fscod of 1 put at position 32
            // leaves bit 7 of byte 4 clear and sets bit 6, giving 0x40.
            bytes_.back() |= uint8_t(((value >> i) & 1) << (7 - position_ % 8));
            ++position_;
        }
    }
    // Pads a copy with zeros to the frame's size, so the writer itself is unchanged. A size below
    // the bytes written would cut them off.
    std::vector<uint8_t> frame(int32_t size) const
    {
        auto out = bytes_;
        out.resize(size_t(size), 0);
        return out;
    }

private:
    std::vector<uint8_t> bytes_;
    int position_ = 0;
};

// A frame with the sync information and the start of a bit stream information that the
// caller continues after acmod.
BitWriter syncInfo(int fscod, int code, int bsid, int bsmod, int acmod)
{
    // The fields add up to 51 bits, so the writer is returned three bits into byte 6 and the next
    // put continues there.
    BitWriter w;
    w.put(0x0B77, 16);
    // The tests expect frames with this zero to parse, so they rely on the parser not checking the
    // CRC.
    w.put(0, 16); // crc1
    w.put(uint32_t(fscod), 2);
    w.put(uint32_t(code), 6);
    w.put(uint32_t(bsid), 5);
    w.put(uint32_t(bsmod), 3);
    w.put(uint32_t(acmod), 3);
    return w;
}

// The rest of a plain bit stream information: lfe, dialnorm and no optional fields.
std::vector<uint8_t> plainFrame(int fscod, int code, int acmod, bool lfe, int size = 4096)
{
    BitWriter w = syncInfo(fscod, code, 8, 0, acmod);
    // Which of these fields exist depends on acmod: 3 has only the center level, 4 and 6 only the
    // surround level, 5 and 7 both, 2 only the surround mode. The values are not zero, so that a
    // field that was read can be told from one left at its default.
    if ((acmod & 1) && acmod != 1)
        w.put(1, 2);
    if (acmod & 4)
        w.put(2, 2);
    if (acmod == 2)
        w.put(2, 2);
    w.put(lfe ? 1 : 0, 1);
    w.put(27, 5);
    w.put(0, 3); // compre, langcode, audprodie
    // Dual mono repeats dialnorm and the three flags for its second program; without them the
    // closing flags would be read from the wrong bits.
    if (acmod == 0) {
        w.put(27, 5);
        w.put(0, 3);
    }
    w.put(0, 5); // copyright, original, both time codes, addbsie
    // The default of 4096 bytes exceeds the largest frame in the size table, 3840, so parseFrame
    // finds the whole frame there.
    return w.frame(size);
}

// Swaps the two bytes of each 16-bit word, so a second call restores the input. An odd last byte
// would stay where it is.
std::vector<uint8_t> swapped(std::vector<uint8_t> bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Returns a std::string of its own, because the CmStr that holds the text ends with this function.
std::string describe(const AC3FrameInfo& info)
{
    CmStr text;
    info.describe(text);
    return text.text();
}

TEST(AC3FrameInfo, SizesFramesByRateAndCode)
{
    struct Case {
        int fscod, code;
        int32_t size, rate, kbps;
    };
    // A frame holds 1536 samples, so 384 kbit/s at 48 kHz is 384000 / 8 * 1536 / 48000 = 1536
    // bytes. At 44.1 kHz the result is no whole number of words: 32 kbit/s gives about 139.3
    // bytes, so code 0 takes 138 and code 1 one word more, 140. At the other rates both codes of a
    // pair give the same size, as 36 and 37 do here.
    const Case cases[] = {
        {0, 28, 1536, 48000, 384}, {0, 30, 1792, 48000, 448}, {0, 37, 2560, 48000, 640},
        {0, 36, 2560, 48000, 640}, {1, 0, 138, 44100, 32},    {1, 1, 140, 44100, 32},
        {1, 37, 2788, 44100, 640}, {1, 20, 834, 44100, 192},  {2, 0, 192, 32000, 32},
        {2, 37, 3840, 32000, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fscod " << c.fscod << " code " << c.code);
        const auto frame = plainFrame(c.fscod, c.code, 2, false);
        AC3FrameInfo info;
        EXPECT_EQ(info.parseSyncInfo(frame.data(), int32_t(frame.size())), c.size);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.bitRate, c.kbps);
        EXPECT_EQ(info.parseFrame(frame.data(), int32_t(frame.size())), c.size);
    }
    // Above the table's last code, and the reserved rate.
    for (auto [fscod, code] : {std::pair{0, 38}, std::pair{1, 63}, std::pair{3, 0}}) {
        // The rest of the frame is well formed, so only the rate or size code can cause the
        // refusal.
        const auto frame = plainFrame(fscod, code, 2, false);
        AC3FrameInfo info;
        EXPECT_EQ(info.parseSyncInfo(frame.data(), int32_t(frame.size())), -1) << fscod << "/" << code;
        EXPECT_EQ(info.parseFrame(frame.data(), int32_t(frame.size())), -1) << fscod << "/" << code;
    }
}

TEST(AC3FrameInfo, RejectsBitStreamIdsFromNine)
{
    for (auto [bsid, expected] : {std::pair{8, 1536}, std::pair{9, -1}, std::pair{10, -1}, std::pair{7, 1536}}) {
        BitWriter w = syncInfo(0, 28, bsid, 0, 2);
        // The zeros after acmod read as valid fields with each optional part absent, which leaves
        // bsid as the only reason to fail.
        const auto frame = w.frame(1536);
        AC3FrameInfo info;
        EXPECT_EQ(info.parseFrame(frame.data(), 1536), expected) << "bsid " << bsid;
    }
}

TEST(AC3FrameInfo, NeedsTheSyncWordAndTheRateByte)
{
    const auto frame = plainFrame(0, 28, 2, false);
    AC3FrameInfo info;
    // The rate and size codes are in byte 4, yet six bytes are the minimum. Six are also enough to
    // size a frame of 1536, as the buffer need not hold all of it.
    EXPECT_EQ(info.parseSyncInfo(frame.data(), 5), -1);
    EXPECT_EQ(info.parseSyncInfo(frame.data(), 6), 1536);
    auto broken = frame;
    broken[1] = 0x78;
    EXPECT_EQ(info.parseSyncInfo(broken.data(), int32_t(broken.size())), -1);
    // A frame longer than the buffer is sized but its bit stream information is left alone.
    info = AC3FrameInfo();
    // A result above the length passed in tells the caller how many bytes the frame needs. The
    // fresh object makes acmod 0 mean that nothing was read.
    EXPECT_EQ(info.parseFrame(frame.data(), 1535), 1536);
    EXPECT_EQ(info.acmod, 0);
    EXPECT_EQ(info.parseFrame(frame.data(), 1536), 1536);
    EXPECT_EQ(info.acmod, 2);
}

TEST(AC3FrameInfo, ReadsBothProgramsOfADualMonoStream)
{
    // With acmod 0 no mix level or surround mode is written, so lfeon directly follows acmod.
    BitWriter w = syncInfo(0, 30, 8, 5, 0);
    w.put(0, 1);          // lfeon
    w.put(20, 5);         // dialnorm
    w.put(1, 1);          // compre
    w.put(0xA5, 8);       // compr
    w.put(1, 1);          // langcode
    w.put(9, 8);          // langcod
    w.put(1, 1);          // audprodie
    // The level is stored as an offset from 80 dB: 25 is read as 105, and 3 in the second program
    // as 83.
    w.put(25, 5);         // mixlevel
    w.put(1, 2);          // roomtyp
    w.put(31, 5);         // dialnorm2
    w.put(0, 1);          // compr2e
    w.put(1, 1);          // langcod2e
    w.put(0x7F, 8);       // langcod2
    w.put(1, 1);          // audprodi2e
    w.put(3, 5);          // mixlevel2
    w.put(2, 2);          // roomtyp2
    w.put(1, 1);          // copyrightb
    w.put(0, 1);          // origbs
    w.put(1, 1);          // timecod1e
    w.put(13, 5);         // hours
    w.put(59, 6);         // minutes
    // The seconds are split over the two time codes: 5 units of 8 here and 7 in the second make
    // 47.
    w.put(5, 3);          // 8-second units
    w.put(1, 1);          // timecod2e
    w.put(7, 3);          // seconds
    w.put(29, 5);         // frames
    w.put(63, 6);         // 1/64 frames
    w.put(1, 1);          // addbsie
    // The field holds the length less one, so 63 is read as 64.
    w.put(63, 6);         // addbsil
    const auto frame = w.frame(1792);
    AC3FrameInfo info;
    ASSERT_EQ(info.parseFrame(frame.data(), 1792), 1792);
    EXPECT_EQ(info.bsmod, 5);
    EXPECT_EQ(info.acmod, 0);
    EXPECT_EQ(info.dialogNorm, 20);
    EXPECT_TRUE(info.hasCompression);
    // Compared as a raw byte, since 0xA5 would be negative in a signed 8-bit field.
    EXPECT_EQ(uint8_t(info.compression), 0xA5);
    EXPECT_EQ(info.language, 9);
    EXPECT_EQ(info.mixLevel, 105);
    EXPECT_EQ(info.roomType, 1);
    EXPECT_EQ(info.dialogNorm2, 31);
    EXPECT_FALSE(info.hasCompression2);
    EXPECT_EQ(info.language2, 0x7F);
    EXPECT_EQ(info.mixLevel2, 83);
    EXPECT_EQ(info.roomType2, 2);
    EXPECT_TRUE(info.copyrightBit);
    EXPECT_FALSE(info.originalBit);
    EXPECT_EQ(info.hours, 13);
    EXPECT_EQ(info.minutes, 59);
    EXPECT_EQ(info.seconds, 47);
    EXPECT_EQ(info.frames, 29);
    EXPECT_EQ(info.fractions, 63);
    EXPECT_EQ(info.additionalInfo, 64);
    EXPECT_EQ(info.channelCount(), 2);
    EXPECT_STREQ(info.channelName(1), "Ch2");
    // The text is compared whole, so spacing and line order count too. The mix levels and the
    // surround mode are not in this stream and print as their code 0.
    EXPECT_EQ(describe(info),
              "Frame Size:  1792 bytes      Type:  Non-Intel (0x0B)\n"
              "Room Type: Large Room, X curve Monitor\n"
              "Mix Level: 105 dB SPL\n"
              "Dolby Surround Mode: not indicated\n"
              "Audio Coding Mode: Ch1, Ch2\n"
              "Stream Mode: Associated Service: Commentary\n"
              "Dialog Normalization: -20 dB\n"
              "Data Rate: 448 kbps\n"
              "Center Mix: 0.707 (-3dB)    Surround Mix: 0.707 (-3dB)\n"
              "Copyright: On         Original: Off\n"
              "Start of Frame: 13:59:47:29:63");
}

TEST(AC3FrameInfo, ReadsTheMixLevelsThatTheModeCarries)
{
    // cmixlev for 3/0, 3/1, 3/2; surmixlev for the modes with surrounds; dsurmod for 2/0.
    struct Case {
        int acmod;
        int8_t center, surround, mode;
    };
    // A zero marks a field that the mode does not carry; each case starts from a new object, so
    // nothing is left from the mode before.
    const Case cases[] = {{1, 0, 0, 0}, {2, 0, 0, 2}, {3, 1, 0, 0}, {4, 0, 2, 0},
                          {5, 1, 2, 0}, {6, 0, 2, 0}, {7, 1, 2, 0}};
    for (const Case& c : cases) {
        const auto frame = plainFrame(0, 28, c.acmod, true);
        AC3FrameInfo info;
        ASSERT_EQ(info.parseFrame(frame.data(), int32_t(frame.size())), 1536);
        EXPECT_EQ(info.centerMixLevel, c.center) << c.acmod;
        EXPECT_EQ(info.surroundMixLevel, c.surround) << c.acmod;
        EXPECT_EQ(info.surroundMode, c.mode) << c.acmod;
        EXPECT_TRUE(info.lfeOn) << c.acmod;
        EXPECT_EQ(info.dialogNorm, 27) << c.acmod;
        // plainFrame clears both time code flags, and the description then drops its last line.
        EXPECT_FALSE(info.hasTimeCode());
        EXPECT_EQ(describe(info).find("Start of Frame"), std::string::npos);
    }
}

TEST(AC3FrameInfo, NamesAndCountsTheChannelsOfEachMode)
{
    struct Case {
        int acmod;
        bool lfe;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, false, {"Ch1", "Ch2"}},
        {1, false, {"C"}},
        {1, true, {"C", "LFE"}},
        {2, false, {"L", "R"}},
        {3, false, {"L", "C", "R"}},
        {4, false, {"L", "R", "S"}},
        {5, true, {"L", "C", "R", "S", "LFE"}},
        {6, false, {"L", "R", "Ls", "Rs"}},
        {7, true, {"L", "C", "R", "Ls", "Rs", "LFE"}},
    };
    for (const Case& c : cases) {
        AC3FrameInfo info;
        // Names and count follow from these two fields alone, so no frame has to be parsed.
        info.acmod = int8_t(c.acmod);
        info.lfeOn = c.lfe;
        ASSERT_EQ(info.channelCount(), int32_t(c.names.size())) << c.acmod;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(info.channelName(int32_t(i)), c.names[i]) << c.acmod;
        // The valid indexes run from 0 to the count less one; the values just outside on both
        // sides give null.
        EXPECT_EQ(info.channelName(int32_t(c.names.size())), nullptr) << c.acmod;
        EXPECT_EQ(info.channelName(-1), nullptr);
    }
}

TEST(AC3FrameInfo, MapsDecodedChannelsOntoTheSpeakers)
{
    using S = AC3Speaker;
    // Wave order of a 5.1 arrangement.
    const S fiveOne[6] = {S::FrontLeft, S::FrontRight, S::FrontCenter, S::Lfe, S::SurroundLeft, S::SurroundRight};
    const S stereo[2] = {S::FrontLeft, S::FrontRight};
    struct Case {
        int acmod;
        bool lfe;
        const S* speakers;
        int32_t count;
        std::vector<int16_t> map;
    };
    // Entry i is the decoded channel that feeds speaker i, and entries without a match keep their
    // own index. Mode 7 decodes as L, C, R, Ls, Rs, LFE, so the right speaker takes 2, the center
    // 1 and the LFE 5. Mode 6 has no center: that speaker keeps 2, which the left surround also
    // takes, so a map may name a channel twice.
    const Case cases[] = {
        {7, true, fiveOne, 6, {0, 2, 1, 5, 3, 4, 6, 7, 8}},
        {6, true, fiveOne, 6, {0, 1, 2, 4, 2, 3, 6, 7, 8}},
        // Without LFE the last channel is a surround: the LFE speaker keeps identity.
        {7, false, fiveOne, 6, {0, 2, 1, 3, 3, 4, 6, 7, 8}},
        {3, false, fiveOne, 6, {0, 2, 1, 3, 4, 5, 6, 7, 8}},
        // Too few speakers for the stream, and the modes of one channel: identity.
        {7, true, stereo, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {7, true, fiveOne, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {1, true, fiveOne, 6, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        AC3FrameInfo info;
        info.acmod = int8_t(c.acmod);
        info.lfeOn = c.lfe;
        const auto map = info.channelMap(c.speakers, c.count);
        EXPECT_EQ(std::vector<int16_t>(map.begin(), map.end()), c.map) << c.acmod << " lfe " << c.lfe;
    }
    AC3FrameInfo info;
    info.acmod = 7;
    info.lfeOn = true;
    const auto map = info.channelMap(fiveOne, 6);
    std::vector<std::string> names;
    // Looking the names up through the map proves its direction: speaker index in, decoded channel
    // out.
    for (int i = 0; i < 6; ++i)
        names.push_back(info.channelName(map[size_t(i)]));
    EXPECT_EQ(names, (std::vector<std::string>{"L", "R", "C", "LFE", "Ls", "Rs"}));
}

TEST(AC3FrameInfo, ReadsSwappedAndPrefixedLayouts)
{
    const auto plain = plainFrame(0, 28, 7, true, 1536);
    AC3FrameInfo reference;
    ASSERT_EQ(reference.parseFrame(plain.data(), 1536), 1536);

    const auto intel = swapped(plain);
    AC3FrameInfo info;
    ASSERT_EQ(info.parseFrame(intel.data(), 1536), 1536);
    EXPECT_EQ(info.layout, AC3FrameInfo::kIntel);
    EXPECT_EQ(info.acmod, 7);
    EXPECT_TRUE(info.lfeOn);
    EXPECT_EQ(info.surroundMixLevel, reference.surroundMixLevel);
    EXPECT_NE(describe(info).find("Type:  Intel (0x77)\n"), std::string::npos);
    // standardFrame is called after parseFrame on the same object and buffer. The result is copied
    // at once and not freed here.
    const uint8_t* standard = info.standardFrame(intel.data(), 1536);
    EXPECT_EQ(std::vector<uint8_t>(standard, standard + 1536), plain);

    // The SMPTE prefix: 01 10, then hours, minutes, seconds, frames as BCD words.
    std::vector<uint8_t> prefixed = {0x01, 0x10, 0x00, 0x23, 0x00, 0x59, 0x00, 0x47, 0x00, 0x29,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    prefixed.insert(prefixed.end(), plain.begin(), plain.end());
    // The size includes the prefix: 16 + 1536 = 1552. The frame's own time code flags are clear,
    // so the time below can only come from the prefix, where 0x23 means 23 hours.
    ASSERT_EQ(info.parseFrame(prefixed.data(), int32_t(prefixed.size())), 1552);
    EXPECT_EQ(info.layout, AC3FrameInfo::kSmpte);
    EXPECT_EQ(info.acmod, 7);
    EXPECT_EQ(info.hours, 23);
    EXPECT_EQ(info.minutes, 59);
    EXPECT_EQ(info.seconds, 47);
    EXPECT_EQ(info.frames, 29);
    const std::string text = describe(info);
    EXPECT_NE(text.find("Frame Size:  1552 bytes      Type:  SMPTE (0x01)\n"), std::string::npos);
    EXPECT_NE(text.find("\nStart of Frame: 23:59:47:29:00"), std::string::npos);
    standard = info.standardFrame(prefixed.data(), int32_t(prefixed.size()));
    EXPECT_EQ(std::vector<uint8_t>(standard, standard + 1536), plain);

    // A prefix in front of a swapped frame still reaches the decoder in standard order.
    std::vector<uint8_t> both(prefixed.begin(), prefixed.begin() + 16);
    // Two steps have to be undone here: the 16 bytes skipped and the words swapped back.
    both.insert(both.end(), intel.begin(), intel.end());
    ASSERT_EQ(info.parseFrame(both.data(), int32_t(both.size())), 1552);
    EXPECT_EQ(info.acmod, 7);
    standard = info.standardFrame(both.data(), int32_t(both.size()));
    EXPECT_EQ(std::vector<uint8_t>(standard, standard + 1536), plain);

    // A prefix without a frame behind it.
    prefixed[16] = 0x00;
    // The cleared byte was the first of the sync word at offset 16, so the prefix alone does not
    // count as a frame.
    EXPECT_EQ(info.parseSyncInfo(prefixed.data(), int32_t(prefixed.size())), -1);
}

TEST(AC3FrameInfo, FindsTheFirstSyncInEitherOrder)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t offset;
    };
    std::vector<uint8_t> prefix(16, 0);
    prefix[0] = 0x01;
    prefix[1] = 0x10;
    // The odd byte in front puts the prefix at offset 1 and the sync word at 17. The expected
    // answer is 1, the start of the prefix, as parseFrame counts it as part of the frame.
    std::vector<uint8_t> withPrefix = {0xAA};
    withPrefix.insert(withPrefix.end(), prefix.begin(), prefix.end());
    withPrefix.insert(withPrefix.end(), {0x0B, 0x77});
    // In the third case a first 0x0B fails on its successor, which itself begins the real sync
    // word, so the search must advance by one byte and not two. The cases with -1 end before a
    // sync word or prefix is complete, down to an empty buffer.
    const Case cases[] = {
        {{0x0B, 0x77, 0}, 0},
        {{0, 0, 0x77, 0x0B}, 2},
        {{0x0B, 0x0B, 0x77}, 1},
        {withPrefix, 1},
        {{0x0B}, -1},
        {{0x01, 0x10, 0x00}, -1},
        {{0x00, 0x77}, -1},
        {{}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AC3FrameInfo::findSync(c.bytes.data(), int32_t(c.bytes.size())), c.offset)
            << testing::PrintToString(c.bytes);
}

}} // namespace
} // namespace lumetra
