#pragma once
// The audio hardware layer as the built-in driver expects it: a list of devices, each with
// properties named by four-character codes (on the device as a whole, per side and per
// channel) and streams with their own properties, property listeners, and I/O procedures
// that each device calls on its own real-time thread with interleaved float buffers.
//
// Objects are 32-bit ids; 0 is none. Calls answer a status: 0 for success, else a
// four-character error code. Properties travel as raw bytes in host order; their layouts
// are the records below. Host time is nanoseconds of the program's one time base.
//
// Devices come from backends in a fixed order: the real devices first (AlsaAudio.h) and the
// virtual backend's devices (VirtualAudio.h) last, so that a machine without a card still
// lists the virtual device.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra::audio {

using ObjectID = uint32_t;
using DeviceID = ObjectID;
using StreamID = ObjectID;
using PropertyID = uint32_t;
using Status = int32_t;

constexpr uint32_t fourCC(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Statuses.
constexpr Status kNoError = 0;
constexpr Status kBadPropertySize = static_cast<Status>(fourCC("!siz"));
constexpr Status kIllegalOperation = static_cast<Status>(fourCC("nope"));
constexpr Status kUnknownProperty = static_cast<Status>(fourCC("who?"));
constexpr Status kBadDevice = static_cast<Status>(fourCC("!dev"));
constexpr Status kBadStream = static_cast<Status>(fourCC("!str"));
constexpr Status kUnspecified = static_cast<Status>(fourCC("what"));
constexpr Status kNotRunning = static_cast<Status>(fourCC("stop"));

// The wildcard that a listener uses to hear every property.
constexpr PropertyID kPropertyWildcard = fourCC("****");

// Hardware properties.
constexpr PropertyID kHardwareDevices = fourCC("dev#");        // DeviceID[]
constexpr PropertyID kHardwareDefaultOutput = fourCC("sOut");  // DeviceID

// Device properties (side-independent unless noted).
constexpr PropertyID kDeviceName = fourCC("name");             // C string, up to 128 bytes
constexpr PropertyID kDeviceMaker = fourCC("makr");            // C string, up to 128 bytes
constexpr PropertyID kDeviceIsAlive = fourCC("livn");          // uint32_t
// 1 while the device runs a cycle only when its owner asks for one (no clock of its own: the
// virtual device's manual clock), so that nothing comes to one who waits for its next cycle.
constexpr PropertyID kDeviceCyclesOnRequest = fourCC("creq");  // uint32_t
constexpr PropertyID kDeviceTransportType = fourCC("tran");    // uint32_t, per side
constexpr PropertyID kDeviceBufferFrameSizeRange = fourCC("fsz#"); // ValueRange
constexpr PropertyID kDeviceBufferFrameSize = fourCC("fsiz");  // uint32_t
constexpr PropertyID kDeviceClockSource = fourCC("csrc");      // uint32_t
constexpr PropertyID kDeviceClockSources = fourCC("csc#");     // uint32_t[]
constexpr PropertyID kDeviceClockSourceName = fourCC("cscn");  // ValueTranslation
constexpr PropertyID kDeviceStreams = fourCC("stm#");          // StreamID[], per side
constexpr PropertyID kDeviceStreamFormat = fourCC("sfmt");     // StreamFormat, per side
constexpr PropertyID kDeviceLatency = fourCC("ltnc");          // uint32_t frames, per side
constexpr PropertyID kDeviceSafetyOffset = fourCC("saft");     // uint32_t frames, per side
constexpr PropertyID kDeviceStreamConfiguration = fourCC("slay"); // BufferList, per side
constexpr PropertyID kDeviceStreamUsage = fourCC("suse");      // StreamUsage, per side
constexpr PropertyID kDeviceStreamFormatMatch = fourCC("sfmm"); // StreamFormat in/out, per side
constexpr PropertyID kDeviceVolumeScalar = fourCC("vold");     // float, per side and channel
constexpr PropertyID kDeviceOverload = fourCC("over");         // notification only

// Stream properties.
constexpr PropertyID kStreamPhysicalFormat = fourCC("pft ");   // StreamFormat
constexpr PropertyID kStreamPhysicalFormats = fourCC("pft#");  // StreamFormat[]

// Transport types.
constexpr uint32_t kTransportBuiltIn = fourCC("bltn");
constexpr uint32_t kTransportUSB = fourCC("usb ");
constexpr uint32_t kTransportOther = fourCC("othr");

constexpr uint32_t kFormatLinearPCM = fourCC("lpcm");
constexpr uint32_t kFormatFlagIsFloat = 1;
constexpr uint32_t kFormatFlagIsPacked = 8;

// A stream format: 40 bytes.
struct StreamFormat {
    double sampleRate = 0.0;
    uint32_t formatID = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(StreamFormat) == 40);

struct ValueRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

// 'cscn': the caller points input at a uint32_t id and output at a char buffer.
struct ValueTranslation {
    void* input = nullptr;
    uint32_t inputSize = 0;
    void* output = nullptr;
    uint32_t outputSize = 0;
};

struct SMPTETime {
    int16_t subframes = 0;
    int16_t subframeDivisor = 0;
    uint32_t counter = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    int16_t hours = 0;
    int16_t minutes = 0;
    int16_t seconds = 0;
    int16_t frames = 0;
};

constexpr uint32_t kTimeStampSampleTimeValid = 1;
constexpr uint32_t kTimeStampHostTimeValid = 2;
constexpr uint32_t kTimeStampRateScalarValid = 4;
// The host time lies on a clock line fitted to the device's frames (not the moment a callback
// woke): a reader has no jitter to smooth out of it.
constexpr uint32_t kTimeStampHostTimeOnLine = 8;

struct TimeStamp {
    double sampleTime = 0.0;
    uint64_t hostTime = 0;
    double rateScalar = 0.0;
    uint64_t wordClockTime = 0;
    SMPTETime smpte;
    uint32_t flags = 0;
    uint32_t reserved = 0;
};

// One buffer of a stream: interleaved float32 frames.
struct Buffer {
    uint32_t numberChannels = 0;
    uint32_t dataByteSize = 0;
    void* data = nullptr;
};

// A list of buffers, one per stream: `numberBuffers` entries follow in `buffers` (the
// record is allocated with room for all of them; bufferListSize gives the size).
struct BufferList {
    uint32_t numberBuffers = 0;
    Buffer buffers[1];
};
constexpr uint32_t bufferListSize(uint32_t buffers) {
    return static_cast<uint32_t>(offsetof(BufferList, buffers) + sizeof(Buffer) * (buffers ? buffers : 1));
}

// 'suse': which streams the I/O procedure uses; `numberStreams` flags follow.
struct StreamUsage {
    void* ioProc = nullptr;
    uint32_t numberStreams = 0;
    uint32_t isEnabled[1];
};
constexpr uint32_t streamUsageSize(uint32_t streams) {
    return static_cast<uint32_t>(offsetof(StreamUsage, isEnabled) + sizeof(uint32_t) * (streams ? streams : 1));
}

using IOProc = Status (*)(DeviceID device, const TimeStamp* now, const BufferList* input,
                          const TimeStamp* inputTime, BufferList* output, const TimeStamp* outputTime,
                          void* clientData);
using HardwareListener = Status (*)(PropertyID property, void* clientData);
using DeviceListener = Status (*)(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                  void* clientData);
using StreamListener = Status (*)(StreamID stream, uint32_t channel, PropertyID property, void* clientData);

// What a backend offers. Every call may come from any thread; I/O procedures run on the
// device's real-time thread, listeners on the thread that raised the notification.
class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* backendName() const = 0;
    virtual std::vector<DeviceID> devices() = 0;
    virtual bool ownsObject(ObjectID object) = 0;
    // The default output device, or 0 when this backend has none.
    virtual DeviceID defaultOutputDevice() = 0;

    virtual Status deviceGetPropertyInfo(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                         uint32_t* size, bool* writable) = 0;
    virtual Status deviceGetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                     uint32_t* ioSize, void* data) = 0;
    virtual Status deviceSetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                     uint32_t size, const void* data) = 0;
    virtual Status deviceAddPropertyListener(DeviceID device, uint32_t channel, bool isInput,
                                             PropertyID property, DeviceListener listener, void* clientData) = 0;
    virtual Status deviceRemovePropertyListener(DeviceID device, uint32_t channel, bool isInput,
                                                PropertyID property, DeviceListener listener) = 0;

    virtual Status streamGetPropertyInfo(StreamID stream, uint32_t channel, PropertyID property, uint32_t* size,
                                         bool* writable) = 0;
    virtual Status streamGetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t* ioSize,
                                     void* data) = 0;
    virtual Status streamSetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t size,
                                     const void* data) = 0;
    virtual Status streamAddPropertyListener(StreamID stream, uint32_t channel, PropertyID property,
                                             StreamListener listener, void* clientData) = 0;
    virtual Status streamRemovePropertyListener(StreamID stream, uint32_t channel, PropertyID property,
                                                StreamListener listener) = 0;

    virtual Status deviceAddIOProc(DeviceID device, IOProc proc, void* clientData) = 0;
    virtual Status deviceRemoveIOProc(DeviceID device, IOProc proc) = 0;
    virtual Status deviceStart(DeviceID device, IOProc proc) = 0;
    virtual Status deviceStop(DeviceID device, IOProc proc) = 0;
};

// The backends in list order (not owned). Without an installed list: the virtual backend.
void installBackends(std::vector<Backend*> backends);
// Tests: back to the virtual backend alone.
void resetBackends();
// Puts `fresh` in `old`'s place in the installed list (first when `old` is not in it): a
// backend made again for a server that came back.
void replaceBackend(Backend* old, Backend* fresh);

// --- Hardware ----------------------------------------------------------------------------
// 'dev#' (DeviceID[]) and 'sOut' (the first backend's default output).
Status hardwareGetPropertyInfo(PropertyID property, uint32_t* size, bool* writable);
Status hardwareGetProperty(PropertyID property, uint32_t* ioSize, void* data);
// Listeners hear 'dev#' when a backend's device list changes, on the thread that changed it.
Status hardwareAddPropertyListener(PropertyID property, HardwareListener listener, void* clientData);
Status hardwareRemovePropertyListener(PropertyID property, HardwareListener listener);
// Backends: tell the hardware listeners that a property changed.
void notifyHardwareListeners(PropertyID property);

// --- Devices and streams: routed to the backend that owns the id (kBadDevice/kBadStream) --
Status deviceGetPropertyInfo(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                             uint32_t* size, bool* writable);
Status deviceGetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, uint32_t* ioSize,
                         void* data);
Status deviceSetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, uint32_t size,
                         const void* data);
Status deviceAddPropertyListener(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                 DeviceListener listener, void* clientData);
Status deviceRemovePropertyListener(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                    DeviceListener listener);
Status streamGetPropertyInfo(StreamID stream, uint32_t channel, PropertyID property, uint32_t* size,
                             bool* writable);
Status streamGetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t* ioSize, void* data);
Status streamSetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t size, const void* data);
Status streamAddPropertyListener(StreamID stream, uint32_t channel, PropertyID property, StreamListener listener,
                                 void* clientData);
Status streamRemovePropertyListener(StreamID stream, uint32_t channel, PropertyID property,
                                    StreamListener listener);
Status deviceAddIOProc(DeviceID device, IOProc proc, void* clientData);
Status deviceRemoveIOProc(DeviceID device, IOProc proc);
Status deviceStart(DeviceID device, IOProc proc);
Status deviceStop(DeviceID device, IOProc proc);

} // namespace lumetra::audio
