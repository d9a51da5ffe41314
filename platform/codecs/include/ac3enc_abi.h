#pragma once
// The C interface of the AC-3 encoder module ("ac3encoder.so"), loaded by name
// when an encoder is first asked for. Each encoder is a handle of its own, so
// several exports may run at once. Nothing may throw across these functions;
// the module catches everything.
#include <cstdint>

extern "C" {

// Samples per channel in one AC-3 frame; an encode call takes at most this
// many.
inline constexpr int32_t kAc3EncFrameSamples = 1536;
// Output room an encode call needs at most: one frame of the largest kind (640
// kbit/s at 32 kHz is 3840 bytes) with room to spare for a flush's last frames.
inline constexpr int32_t kAc3EncOutputBytes = 9216;
inline constexpr int32_t kAc3EncMaxChannels = 6;

// Status answers.
inline constexpr int32_t kAc3EncOk = 0;
inline constexpr int32_t kAc3EncBadSettings = -1;
inline constexpr int32_t kAc3EncFailed = -2;

struct Ac3EncSettings {
    int32_t sampleRate; // 32000, 44100 or 48000
    int32_t channels; // 1-6, planes in Wave order: L, R, C, LFE, Ls, Rs as the
                      // layout has them
    int32_t bitRate; // bits per second, one of the 19 AC-3 rates
    int32_t serviceType; // bsmod, 0-7; 6 (emergency) with one channel only
    int32_t dialogNormalization; // -31 ... -1 dB
};

// A new encoder in *handle, or a status below zero and no handle.
using Ac3EncOpenFn = int32_t (*)(const Ac3EncSettings* settings, void** handle);
// Hands over samples per channel (at most kAc3EncFrameSamples, one plane per
// channel) and copies whole encoded frames into out (capacity bytes, at least
// kAc3EncOutputBytes); *produced holds the bytes written. A count of 0 flushes:
// the samples held are padded with silence to a frame and every frame the
// encoder keeps comes out; later calls hand over what the room did not hold,
// and take no more samples.
using Ac3EncEncodeFn = int32_t (*)(
    void* handle, const float* const* planes, int32_t samples, uint8_t* out, int32_t capacity, int32_t* produced);
using Ac3EncCloseFn = void (*)(void* handle);

} // extern "C"
