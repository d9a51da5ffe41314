#pragma once
// The MIDI timecode and machine-control byte codes shared by the timecode generator, the
// timecode reader and the machine-control master, indexed by the transport's timecode
// domain id (2 = 24, 3 = 25, 4 = 29.97, 5 = 30, 6 = 29.97 drop-frame, 7 = 30 drop-frame).

#include <cstdint>

namespace lumetra::mtc {

// The rate code (0 24 fps, 1 25 fps, 2 30 drop-frame, 3 30 fps) shifted into the hours
// byte of a full frame or a machine-control locate: 29.97 without drop-frame goes as 30.
inline constexpr uint8_t kFullFrameRateBits[8] = {0x00, 0x00, 0x00, 0x20, 0x60, 0x60, 0x40, 0x40};
// The same code in the data byte of quarter frame 7.
inline constexpr uint8_t kQuarterFrameRateBits[8] = {0x00, 0x00, 0x00, 0x02, 0x06, 0x06, 0x04, 0x04};

inline uint8_t fullFrameRateBits(int32_t domain) { return domain >= 0 && domain < 8 ? kFullFrameRateBits[domain] : 0; }
inline uint8_t quarterFrameRateBits(int32_t domain)
{
    return domain >= 0 && domain < 8 ? kQuarterFrameRateBits[domain] : 0;
}
// A rate code's timecode domain.
inline int32_t domainForRateCode(int32_t code)
{
    constexpr int32_t domains[4] = {2, 3, 6, 5};
    return domains[code & 3];
}

inline constexpr uint8_t kQuarterFrame = 0xF1;
inline constexpr uint8_t kSysex = 0xF0;
inline constexpr uint8_t kSysexEnd = 0xF7;
inline constexpr uint8_t kRealTime = 0x7F;
inline constexpr uint8_t kAllDevices = 0x7F;
inline constexpr uint8_t kTimecodeSubId = 0x01;
inline constexpr uint8_t kFullFrameSubId = 0x01;
inline constexpr uint8_t kMmcCommand = 0x06;
inline constexpr int32_t kFullFrameLength = 10;

} // namespace lumetra::mtc
