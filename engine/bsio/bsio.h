#pragma once
// The BSIO driver interface: the records, codes and callbacks that pass between the
// engine's driver host and an audio driver, and the table of driver entry points through
// which the host reaches whichever driver is in use.
//
// The records keep the driver model's fields; 64-bit quantities travel as high and low
// 32-bit words as the model has them. Words inside the driver buffers are in the byte
// order their sample type names (MSB = most significant byte first).

#include <cstdint>

namespace lumetra {

using BsioError = int32_t;
constexpr BsioError kBsioOK = 0;
constexpr BsioError kBsioSuccess = 0x3F4847A0; // the answer of a supported future call
constexpr BsioError kBsioNotPresent = -1000;
constexpr BsioError kBsioHWMalfunction = -999;
constexpr BsioError kBsioInvalidParameter = -998;
constexpr BsioError kBsioInvalidMode = -997;
constexpr BsioError kBsioSPNotAdvancing = -996;
constexpr BsioError kBsioNoClock = -995;
constexpr BsioError kBsioNoMemory = -994;

// Sample types (codes 0-27 of the driver model).
using BsioSampleType = int32_t;
enum : BsioSampleType {
    kBsioInt16MSB = 0,
    kBsioInt24MSB = 1,
    kBsioInt32MSB = 2,
    kBsioFloat32MSB = 3,
    kBsioFloat64MSB = 4,
    kBsioInt32MSB16 = 8,
    kBsioInt32MSB18 = 9,
    kBsioInt32MSB20 = 10,
    kBsioInt32MSB24 = 11,
    kBsioInt16LSB = 16,
    kBsioInt24LSB = 17,
    kBsioInt32LSB = 18,
    kBsioFloat32LSB = 19,
    kBsioFloat64LSB = 20,
    kBsioInt32LSB16 = 24,
    kBsioInt32LSB18 = 25,
    kBsioInt32LSB20 = 26,
    kBsioInt32LSB24 = 27,
};

// bsioMessage selectors.
enum : int32_t {
    kBsioSelectorSupported = 1,
    kBsioEngineVersion = 2,
    kBsioResetRequest = 3,
    kBsioBufferSizeChange = 4,
    kBsioResyncRequest = 5,
    kBsioLatenciesChanged = 6,
    kBsioSupportsTimeInfo = 7,
    kBsioSupportsTimeCode = 8,
    kBsioOverload = 15,
};

// Future-call selectors.
enum : int32_t {
    kBsioEnableTimeCodeRead = 1,
    kBsioDisableTimeCodeRead = 2,
    kBsioSetInputMonitor = 3,
    kBsioCanInputMonitor = 9,
    kBsioCanTimeInfo = 10,
    // The device's own frame time of the block being rendered (a uint64_t), on the line of
    // which an outside transport gives a start's frame.
    kBsioBlockDeviceFrame = 0x64467274, // 'dFrt'
    // kBsioSuccess when the driver's blocks come only as its devices are asked for cycles (none
    // has a clock of its own), so that a wait for the next block would wait in vain.
    kBsioBlocksOnRequest = 0x6f526571, // 'oReq'
};

// A 64-bit count as the driver model carries it.
struct BsioWide {
    uint32_t hi = 0;
    uint32_t lo = 0;
};
inline double bsioWideToDouble(BsioWide w) { return double(w.hi) * 4294967296.0 + double(w.lo); }
inline BsioWide bsioWideFromU64(uint64_t v) { return {uint32_t(v >> 32), uint32_t(v)}; }

struct BsioDriverInfo {
    int32_t bsioVersion = 0;
    int32_t driverVersion = 0;
    char name[32] = {};
    char errorMessage[124] = {};
    uintptr_t sysRef = 0;
};

struct BsioBufferInfo {
    int32_t isInput = 0;
    int32_t channelNum = 0;
    void* buffers[2] = {nullptr, nullptr};
};

struct BsioChannelInfo {
    int32_t channel = 0; // in
    int32_t isInput = 0; // in
    int32_t isActive = 0;
    int32_t channelGroup = 0;
    BsioSampleType type = 0;
    char name[32] = {};
};

// Time-info flags.
enum : uint32_t {
    kBsioSystemTimeValid = 0x1,
    kBsioSamplePositionValid = 0x2,
    kBsioSampleRateValid = 0x4,
    kBsioSpeedValid = 0x8,
    kBsioSampleRateChanged = 0x10,
    kBsioClockSourceChanged = 0x20,
    // The system time is on a line fitted to the device's frames: nothing to smooth.
    kBsioSystemTimeOnLine = 0x40,
};

struct BsioTimeInfo {
    double speed = 0;
    BsioWide systemTime;     // ns
    BsioWide samplePosition; // frames
    double sampleRate = 0;
    uint32_t flags = 0;
    char reserved[12] = {};
};

// Time-code flags.
enum : uint32_t {
    kBsioTcValid = 0x1,
    kBsioTcRunning = 0x2,
    kBsioTcReverse = 0x4,
    kBsioTcOnspeed = 0x8,
    kBsioTcStill = 0x10,
    kBsioTcSpeedValid = 0x100,
};

struct BsioTimeCode {
    double speed = 0;
    BsioWide timeCodeSamples;
    uint32_t flags = 0;
    char future[64] = {};
};

struct BsioTime {
    int32_t reserved[4] = {};
    BsioTimeInfo timeInfo;
    BsioTimeCode timeCode;
};

// The callbacks record the host hands to createBuffers; the driver calls them on its
// real-time thread.
struct BsioCallbacks {
    void (*bufferSwitch)(int32_t half, int32_t directProcess) = nullptr;
    void (*sampleRateDidChange)(double rate) = nullptr;
    int32_t (*bsioMessage)(int32_t selector, int32_t value, void* message, double* opt) = nullptr;
    BsioTime* (*bufferSwitchTimeInfo)(BsioTime* params, int32_t half, int32_t directProcess) = nullptr;
};

// Parameter record of the set-input-monitor future call.
struct BsioInputMonitor {
    int32_t input = 0;  // -1: all inputs
    int32_t output = 0; // -1: all outputs
    int32_t gain = 0;   // 0x20000000 = 0 dB, 0x7FFFFFFF = +12 dB
    int32_t state = 0;  // 1 on, 0 off
    int32_t pan = 0;    // 0 left, 0x7FFFFFFF right, 0x40000000 centre
};

// The driver entry points. `context` is handed back to every call so that one table can
// serve a driver object; the host calls the entries one at a time from its own threads.
struct BsioDriverOps {
    void* context = nullptr;
    BsioError (*init)(void* context, BsioDriverInfo* info) = nullptr;
    BsioError (*exit)(void* context) = nullptr;
    BsioError (*start)(void* context) = nullptr;
    BsioError (*stop)(void* context) = nullptr;
    BsioError (*getChannels)(void* context, int32_t* inputs, int32_t* outputs) = nullptr;
    BsioError (*getLatencies)(void* context, int32_t* input, int32_t* output) = nullptr;
    BsioError (*getBufferSize)(void* context, int32_t* minimum, int32_t* maximum, int32_t* preferred,
                               int32_t* granularity) = nullptr;
    BsioError (*canSampleRate)(void* context, double rate) = nullptr;
    BsioError (*getSampleRate)(void* context, double* rate) = nullptr;
    BsioError (*setSampleRate)(void* context, double rate) = nullptr;
    BsioError (*getSamplePosition)(void* context, BsioWide* position, BsioWide* systemTime) = nullptr;
    BsioError (*getChannelInfo)(void* context, BsioChannelInfo* info) = nullptr;
    BsioError (*createBuffers)(void* context, BsioBufferInfo* infos, int32_t count, int32_t blockSize,
                               const BsioCallbacks* callbacks) = nullptr;
    BsioError (*disposeBuffers)(void* context) = nullptr;
    BsioError (*outputReady)(void* context) = nullptr;
    BsioError (*future)(void* context, int32_t selector, void* parameter) = nullptr;
};

// A table whose every entry forwards to the member of the same name on the driver that
// `Resolve` finds for the context; no driver found: kBsioNotPresent.
template <class Driver, Driver* (*Resolve)(void*)>
BsioDriverOps bsioForwardingOps(void* context)
{
    BsioDriverOps ops;
    ops.context = context;
#define LUMETRA_FORWARD(entry)                                                                                        \
    ops.entry = [](void* c, auto... args) -> BsioError {                                                              \
        Driver* driver = Resolve(c);                                                                                  \
        return driver ? driver->entry(args...) : kBsioNotPresent;                                                     \
    }
    LUMETRA_FORWARD(init);
    LUMETRA_FORWARD(exit);
    LUMETRA_FORWARD(start);
    LUMETRA_FORWARD(stop);
    LUMETRA_FORWARD(getChannels);
    LUMETRA_FORWARD(getLatencies);
    LUMETRA_FORWARD(getBufferSize);
    LUMETRA_FORWARD(canSampleRate);
    LUMETRA_FORWARD(getSampleRate);
    LUMETRA_FORWARD(setSampleRate);
    LUMETRA_FORWARD(getSamplePosition);
    LUMETRA_FORWARD(getChannelInfo);
    LUMETRA_FORWARD(createBuffers);
    LUMETRA_FORWARD(disposeBuffers);
    LUMETRA_FORWARD(outputReady);
    LUMETRA_FORWARD(future);
#undef LUMETRA_FORWARD
    return ops;
}

// The names under which drivers can be selected, and the selection itself.
struct BsioDriverList {
    void* context = nullptr;
    // Number of drivers, or a negative value when the list cannot be read.
    int32_t (*count)(void* context) = nullptr;
    // Copies at most `length` characters of driver `index`'s name and a zero byte (the
    // buffer holds length + 1 bytes); 0, or -1 with an empty buffer outside the list.
    int32_t (*name)(void* context, int32_t index, char* buffer, int32_t length) = nullptr;
    // Makes driver `index` the one the next init opens; 0, or -1.
    int32_t (*select)(void* context, int32_t index) = nullptr;
};

// Compares `name` with the first 255 drivers of the list on its first 32 characters and
// selects the first one that matches; true when one did.
bool bsioLoadDriverByName(const BsioDriverList& list, const char* name);

} // namespace lumetra
