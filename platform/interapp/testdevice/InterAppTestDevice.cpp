// An exchange library for tests, built beside the programs and never installed. It offers
// two devices: "Test Synth" (4 channels in two stereo pairs) and "Test Rack" (40 mono
// channels). Each plays a sine per note it receives into every channel the host wants,
// has one event bus whose channels 1 and 2 are in use, and sends the requests a test
// scripts. It checks the size fields of the records it is given and ignores a record whose
// size is not its own. The drive takes no lock and allocates nothing: the test entries meet
// it through single-writer rings.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/interapp/InterAppRecords.h"

using namespace lumetra::interapp;

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kDevices = 2;
constexpr int32_t kHandleBase = 100;
constexpr int32_t kRing = 1024;

// One writer, one reader.
struct RecordRing {
    std::array<std::array<uint8_t, event_record::kSize>, kRing> records{};
    std::atomic<int32_t> write{0}, read{0};
    bool push(const uint8_t* record)
    {
        const int32_t w = write.load(std::memory_order_relaxed);
        const int32_t next = (w + 1) % kRing;
        if (next == read.load(std::memory_order_acquire))
            return false;
        std::memcpy(records[size_t(w)].data(), record, event_record::kSize);
        write.store(next, std::memory_order_release);
        return true;
    }
    bool pop(uint8_t* record)
    {
        const int32_t r = read.load(std::memory_order_relaxed);
        if (r == write.load(std::memory_order_acquire))
            return false;
        std::memcpy(record, records[size_t(r)].data(), event_record::kSize);
        read.store((r + 1) % kRing, std::memory_order_release);
        return true;
    }
    void clear() { read.store(write.load()); }
};

struct Voice {
    int32_t note = -1;
    double phase = 0.0;
};

struct Device {
    Device(const char* n, int32_t c, uint32_t p) : name(n), channels(c), pairs(p) {}
    const char* name;
    int32_t channels;
    uint32_t pairs; // bits of the 128-bit field's first word
    std::atomic<int32_t> busChannels{(1 << 1) | (1 << 2)};
    std::atomic<bool> open{false};
    std::atomic<bool> panelRunning{false};
    std::atomic<bool> refuseClose{false};
    // Answers beyond the host's limits, for the host's clipping.
    std::atomic<int32_t> reportedChannels{0};
    std::atomic<int32_t> overfill{0};
    int32_t maxEvents = 64;
    RecordRing scripted;  // test → drive
    RecordRing received;  // drive → test
    std::array<Voice, 16> voices{};
    std::array<uint8_t, drive_input::kSize> lastInput{};
    std::atomic<int32_t> drives{0};
};

Device gDevices[kDevices] = {{"Test Synth", 4, 0x3u}, {"Test Rack", 40, 0u}};
bool gOpen = false;
int32_t gSampleRate = 44100;
int32_t gBlockSize = 1024;

Device* byHandle(int32_t handle)
{
    const int32_t index = handle - kHandleBase;
    return index >= 0 && index < kDevices && gDevices[index].open ? &gDevices[index] : nullptr;
}

void noteOn(Device& d, int32_t note)
{
    for (Voice& v : d.voices)
        if (v.note < 0) {
            v.note = note;
            v.phase = 0.0;
            return;
        }
}

void noteOff(Device& d, int32_t note)
{
    for (Voice& v : d.voices)
        if (v.note == note)
            v.note = -1;
}

} // namespace

EXPORT int32_t RWM2OpenImp(uint8_t* record)
{
    if (!record || getI32(record, 0) != int32_t(open_record::kSize))
        return 0;
    gSampleRate = std::max(1, getI32(record, open_record::kSampleRate));
    gBlockSize = getI32(record, open_record::kMaxBlock);
    gOpen = true;
    return 1;
}

EXPORT void RWM2IsCloseOKImp(uint8_t* flag)
{
    if (flag)
        *flag = 1;
}

EXPORT int32_t RWM2CloseImp()
{
    gOpen = false;
    return 1;
}

EXPORT void RWM2GetDeviceCountImp(int32_t* count)
{
    if (count)
        *count = gOpen ? kDevices : 0;
}

EXPORT int32_t RWM2GetDeviceInfoImp(int32_t index, uint8_t* info)
{
    if (!gOpen || index < 0 || index >= kDevices || !info || getI32(info, 0) != int32_t(device_info::kSize))
        return 0;
    Device& d = gDevices[index];
    std::memset(info + 4, 0, device_info::kSize - 4);
    putText(info, device_info::kName, device_info::kNameWidth, d.name);
    const int32_t reported = d.reportedChannels.load();
    putI32(info, device_info::kChannelCount, reported ? reported : d.channels);
    for (int32_t c = 0; c < d.channels; ++c) {
        char text[32];
        std::snprintf(text, sizeof text, "%s %d", d.pairs ? "Out" : "Channel", c + 1);
        putText(info, device_info::kChannelNames + size_t(c) * device_info::kChannelNameWidth, device_info::kChannelNameWidth, text);
    }
    putI32(info, device_info::kStereoPairs, int32_t(d.pairs));
    if (reported > 256) // the last pair too, whose right half would be channel 256
        setBit(info, device_info::kStereoPairs, 127, true);
    putI32(info, device_info::kMaxEvents, d.maxEvents);
    return 1;
}

EXPORT int32_t RWM2OpenDeviceImp(int32_t index, int32_t* handle)
{
    if (!gOpen || index < 0 || index >= kDevices || !handle)
        return 0;
    gDevices[index].open = true;
    *handle = kHandleBase + index;
    return 1;
}

EXPORT void RWM2IsCloseDeviceOKImp(int32_t handle, int32_t* flag)
{
    Device* d = byHandle(handle);
    if (flag)
        *flag = d && !d->refuseClose ? 1 : 0;
}

EXPORT void RWM2CloseDeviceImp(int32_t handle)
{
    if (Device* d = byHandle(handle)) {
        d->open = false;
        for (Voice& v : d->voices)
            v.note = -1;
    }
}

EXPORT void RWM2DriveAudioImp(int32_t handle, uint8_t* input, uint8_t* output)
{
    Device* d = byHandle(handle);
    if (!d || !input || !output || getI32(input, 0) != int32_t(drive_input::kSize) ||
        getI32(output, 0) != int32_t(drive_output::kSize) ||
        getI32(input, drive_input::kEvents) != int32_t(event_buffer::kSize))
        return;
    std::memcpy(d->lastInput.data(), input, drive_input::kSize);
    // Events in: the notes start and stop; every record goes to the test.
    const int32_t count = std::min(getI32(input, drive_input::kEvents + event_buffer::kCount),
                                   getI32(input, drive_input::kEvents + event_buffer::kCapacity));
    const uint8_t* events = getPointer<uint8_t>(input, drive_input::kEvents + event_buffer::kRecords);
    for (int32_t i = 0; events && i < count; ++i) {
        const uint8_t* e = events + size_t(i) * event_record::kSize;
        d->received.push(e);
        if (getU16(e, event_record::kType) != event_record::kMidi)
            continue;
        const int32_t status = getU16(e, event_record::kStatus) & 0xF0;
        const int32_t note = getU16(e, event_record::kData1);
        if (status == 0x90 && getU16(e, event_record::kData2) > 0)
            noteOn(*d, note);
        else if (status == 0x80 || status == 0x90)
            noteOff(*d, note);
    }
    // Audio: the sines into every wanted channel.
    const int32_t frames = std::clamp(getI32(input, drive_input::kFrames), 0, 8192);
    std::array<float, 8192> mix{};
    for (Voice& v : d->voices) {
        if (v.note < 0)
            continue;
        const double step = 2.0 * M_PI * 440.0 * std::pow(2.0, (v.note - 69) / 12.0) / gSampleRate;
        for (int32_t f = 0; f < frames; ++f) {
            mix[size_t(f)] += float(0.2 * std::sin(v.phase));
            v.phase += step;
        }
        v.phase = std::fmod(v.phase, 2.0 * M_PI);
    }
    std::memset(output + drive_output::kDelivered, 0, 32);
    for (int32_t c = 0; c < d->channels; ++c) {
        float* buffer = getPointer<float>(input, drive_input::kBuffers + size_t(c) * kPointerSize);
        if (!getBit(input, drive_input::kWanted, c) || !buffer)
            continue;
        std::memcpy(buffer, mix.data(), size_t(frames) * sizeof(float));
        setBit(output, drive_output::kDelivered, c, true);
    }
    // Events out: what the test scripted, up to the capacity (or past it when told to).
    const int32_t capacity = getI32(output, drive_output::kEvents + event_buffer::kCapacity);
    uint8_t* out = getPointer<uint8_t>(output, drive_output::kEvents + event_buffer::kRecords);
    int32_t n = 0;
    uint8_t record[event_record::kSize];
    while (out && n < capacity && d->scripted.pop(record))
        std::memcpy(out + size_t(n++) * event_record::kSize, record, event_record::kSize);
    putI32(output, drive_output::kEvents + event_buffer::kCount, n + d->overfill.load());
    d->drives.fetch_add(1);
}

EXPORT void RWM2IdleImp() {}

EXPORT int32_t RWM2IsPanelAppLaunchedImp(int32_t handle, uint8_t* flag)
{
    Device* d = byHandle(handle);
    if (!d || !flag)
        return 0;
    *flag = d->panelRunning ? 1 : 0;
    return 1;
}

EXPORT int32_t RWM2GetEventInfoImp(int32_t handle, uint8_t* info)
{
    if (!byHandle(handle) || !info || getI32(info, 0) != int32_t(event_info::kSize))
        return 0;
    std::memset(info + 4, 0, event_info::kSize - 4);
    setBit(info, event_info::kBuses, 0, true);
    return 1;
}

EXPORT int32_t RWM2GetEventBusInfoImp(int32_t handle, int32_t bus, uint8_t* info)
{
    Device* d = byHandle(handle);
    if (!d || !info || getI32(info, 0) != int32_t(bus_info::kSize))
        return 0;
    std::memset(info + 4, 0, bus_info::kSize - 4);
    if (bus == 0) {
        putI32(info, bus_info::kChannels, d->busChannels.load());
        putText(info, bus_info::kName, bus_info::kNameWidth, "Notes");
    }
    return 1;
}

EXPORT int32_t RWM2GetEventChannelInfoImp(int32_t handle, const uint8_t* key, uint8_t* info)
{
    if (!byHandle(handle) || !key || !info || getI32(info, 0) != int32_t(channel_info::kSize))
        return 0;
    std::memset(info + 4, 0, channel_info::kSize - 4);
    char text[32];
    std::snprintf(text, sizeof text, "Voice %d", getU16(key, 2));
    putText(info, channel_info::kName, channel_info::kNameWidth, text);
    return 1;
}

EXPORT void RWM2SetAudioInfoImp(uint8_t* info)
{
    if (!info || getI32(info, 0) != int32_t(audio_info::kSize))
        return;
    gSampleRate = std::max(1, getI32(info, audio_info::kSampleRate));
    gBlockSize = getI32(info, audio_info::kBlockSize);
}

// --- Test entries ----------------------------------------------------------------------------------

// A record the device sends in its next drive.
EXPORT int32_t InterAppTestScript(int32_t index, const uint8_t* record)
{
    return index >= 0 && index < kDevices && gDevices[index].scripted.push(record) ? 1 : 0;
}

// The records the device received since the last call, up to `capacity`; their count.
EXPORT int32_t InterAppTestReceived(int32_t index, uint8_t* out, int32_t capacity)
{
    if (index < 0 || index >= kDevices)
        return 0;
    int32_t n = 0;
    while (n < capacity && gDevices[index].received.pop(out + size_t(n) * event_record::kSize))
        ++n;
    return n;
}

// The last drive input record the device was given, and the count of drives.
EXPORT int32_t InterAppTestLastInput(int32_t index, uint8_t* out)
{
    if (index < 0 || index >= kDevices)
        return 0;
    std::memcpy(out, gDevices[index].lastInput.data(), drive_input::kSize);
    return gDevices[index].drives.load();
}

// 0 running flag, 1 close refused, 2 bus channels in use, 3 channel count reported,
// 4 events reported beyond those given.
EXPORT void InterAppTestSet(int32_t index, int32_t what, int32_t value)
{
    if (index < 0 || index >= kDevices)
        return;
    Device& d = gDevices[index];
    switch (what) {
    case 0: d.panelRunning = value != 0; break;
    case 1: d.refuseClose = value != 0; break;
    case 2: d.busChannels = value; break;
    case 3: d.reportedChannels = value; break;
    case 4: d.overfill = value; break;
    default: break;
    }
}

EXPORT int32_t InterAppTestIsOpen(int32_t index) { return index >= 0 && index < kDevices && gDevices[index].open ? 1 : 0; }
