#pragma once
// The plain records exchanged with an inter-application exchange library. They are built
// and read at explicit byte offsets, never through a struct's layout: every integer is 32
// bits in the machine's order, pointers are the machine's (8 bytes here), and each record
// except the event record starts with its own size, which the caller sets.
// Bit fields are arrays of 32-bit words; item n is bit (n mod 32) of word (n div 32).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace lumetra::interapp {

// --- Field access ---------------------------------------------------------------------------

inline int32_t getI32(const uint8_t* record, size_t offset)
{
    int32_t v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}
inline void putI32(uint8_t* record, size_t offset, int32_t v) { std::memcpy(record + offset, &v, sizeof v); }
inline uint16_t getU16(const uint8_t* record, size_t offset)
{
    uint16_t v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}
inline void putU16(uint8_t* record, size_t offset, uint16_t v) { std::memcpy(record + offset, &v, sizeof v); }
template <class T>
T* getPointer(const uint8_t* record, size_t offset)
{
    T* p;
    std::memcpy(&p, record + offset, sizeof p);
    return p;
}
template <class T>
void putPointer(uint8_t* record, size_t offset, T* p)
{
    std::memcpy(record + offset, &p, sizeof p);
}
inline bool getBit(const uint8_t* record, size_t offset, int32_t n)
{
    return (uint32_t(getI32(record, offset + size_t(n / 32) * 4)) >> (n % 32)) & 1u;
}
inline void setBit(uint8_t* record, size_t offset, int32_t n, bool on)
{
    const size_t at = offset + size_t(n / 32) * 4;
    uint32_t word = uint32_t(getI32(record, at));
    word = on ? word | (1u << (n % 32)) : word & ~(1u << (n % 32));
    putI32(record, at, int32_t(word));
}
// A zero-terminated text of at most `width` bytes (the last byte is never read as text).
inline std::string getText(const uint8_t* record, size_t offset, size_t width)
{
    const char* at = reinterpret_cast<const char*>(record + offset);
    return std::string(at, strnlen(at, width - 1));
}
inline void putText(uint8_t* record, size_t offset, size_t width, const char* text)
{
    // The field is zero-filled and keeps at most width - 1 bytes, so it always ends in 0.
    std::memset(record + offset, 0, width);
    if (text && width > 0)
        std::memcpy(record + offset, text, strnlen(text, width - 1));
}

constexpr size_t kPointerSize = sizeof(void*);
constexpr int32_t kMaxChannels = 256;

// --- Open record ------------------------------------------------------------------------------
namespace open_record {
constexpr size_t kSize = 16;
constexpr size_t kVersion = 4, kSampleRate = 8, kMaxBlock = 12;
} // namespace open_record

// --- Device information -----------------------------------------------------------------------
namespace device_info {
constexpr size_t kSize = 8288;
constexpr size_t kName = 4, kNameWidth = 32;
constexpr size_t kChannelCount = 36;
constexpr size_t kChannelNames = 40, kChannelNameWidth = 32;
constexpr size_t kKeptBits = 8232;
constexpr size_t kStereoPairs = 8264;
constexpr size_t kMaxEvents = 8280;
constexpr size_t kKept = 8284;
} // namespace device_info

// --- Audio information --------------------------------------------------------------------------
namespace audio_info {
constexpr size_t kSize = 12;
constexpr size_t kSampleRate = 4, kBlockSize = 8;
} // namespace audio_info

// --- Event buffer descriptor (embedded in the drive records) ------------------------------------
namespace event_buffer {
constexpr size_t kSize = 16 + kPointerSize;
constexpr size_t kRecordSize = 4, kCount = 8, kCapacity = 12, kRecords = 16;
} // namespace event_buffer

// --- Event record -------------------------------------------------------------------------------
namespace event_record {
constexpr size_t kSize = 24;
constexpr size_t kType = 0;
constexpr size_t kValue = 4;   // frame offset or position of a MIDI event; first value otherwise
constexpr size_t kValue2 = 8;  // loop end
constexpr size_t kKey = 12;    // bus × 65536 + channel of a MIDI event; loop on byte
constexpr size_t kStatus = 16, kData1 = 18, kData2 = 20;
enum Type : uint16_t {
    kMidi = 10,
    kReposition = 11,
    kSignature = 12,
    kTempo = 13,
    kLoop = 14,
    kPlay = 15,
    kStop = 16,
    kIgnored = 100,
    kRescan = 101,
};
} // namespace event_record

// --- Drive input record ---------------------------------------------------------------------------
namespace drive_input {
constexpr size_t kEvents = 4;
constexpr size_t kWanted = kEvents + event_buffer::kSize;
constexpr size_t kBuffers = kWanted + 32;
constexpr size_t kSongPosition = kBuffers + size_t(kMaxChannels) * kPointerSize;
constexpr size_t kFrames = kSongPosition + 4;
constexpr size_t kPlayMode = kFrames + 4;
constexpr size_t kTempo = kPlayMode + 4;
constexpr size_t kNumerator = kTempo + 4;
constexpr size_t kDenominator = kNumerator + 4;
constexpr size_t kLoopStart = kDenominator + 4;
constexpr size_t kLoopEnd = kLoopStart + 4;
constexpr size_t kLoopOn = kLoopEnd + 4;
constexpr size_t kSize = kLoopOn + 4;
constexpr int32_t kEventCapacity = 10000;
} // namespace drive_input

// --- Drive output record ---------------------------------------------------------------------------
namespace drive_output {
constexpr size_t kEvents = 4;
constexpr size_t kDelivered = kEvents + event_buffer::kSize;
constexpr size_t kSize = kDelivered + 32;
} // namespace drive_output

// --- Event information, bus and channel records ------------------------------------------------------
namespace event_info {
constexpr size_t kSize = 36;
constexpr size_t kBuses = 4;
} // namespace event_info
namespace bus_info {
constexpr size_t kSize = 40;
constexpr size_t kChannels = 4, kName = 8, kNameWidth = 32;
} // namespace bus_info
namespace channel_info {
constexpr size_t kSize = 68;
constexpr size_t kName = 36, kNameWidth = 32;
} // namespace channel_info

// A channel key: 16-bit bus, 16-bit channel, as the library reads it.
inline void putChannelKey(uint8_t key[4], int32_t bus, int32_t channel)
{
    putU16(key, 0, uint16_t(bus));
    putU16(key, 2, uint16_t(channel));
}

// Fills a descriptor at `offset` of a drive record.
inline void putEventBuffer(uint8_t* record, size_t offset, int32_t count, int32_t capacity, uint8_t* records)
{
    putI32(record, offset, int32_t(event_buffer::kSize));
    putI32(record, offset + event_buffer::kRecordSize, int32_t(event_record::kSize));
    putI32(record, offset + event_buffer::kCount, count);
    putI32(record, offset + event_buffer::kCapacity, capacity);
    putPointer(record, offset + event_buffer::kRecords, records);
}

static_assert(drive_input::kSize == 1116 + 4 + 4 * 256 || kPointerSize != 8);
static_assert(drive_output::kSize == 60 || kPointerSize != 8);
static_assert(event_buffer::kSize == 24 || kPointerSize != 8);

} // namespace lumetra::interapp
