#pragma once
// The calls between the time and pitch processes and the "Quoravel" library they open at run
// time: one setup record, filled by the caller and passed by address to all three entry
// points, lives from NewTimestretch to DeleteTimestretch. The record is never stored, so it
// is a native struct in host order.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct QvTimestretchSetup;

// Called by the library during NewTimestretch/ProcessTimestretch/DeleteTimestretch with one
// pointer per channel to `frames` output samples; answers 0 when the caller stored frames,
// -1 otherwise (the library then fails the call).
typedef int32_t (*QvOutputCallback)(struct QvTimestretchSetup* setup, float** channels, int32_t frames);

struct QvTimestretchSetup {
    QvOutputCallback output;
    int32_t channelCount;
    double sampleRate;
    int64_t frames;       // frames the caller will push in all
    int32_t mode;         // 4 standard, 5 consistent pitch, 6 percussive, 11 percussive short
    float timeRatio;      // output / input length; may change between process calls
    float pitchRatio;     // may change between process calls
    float quality;        // >= 2 the finer engine
    float one;            // 1.0
    float accuracy;       // -5 (smooth) to 5 (crisp)
    float formantMode;    // 1 keeps the formants
    float gain;           // linear, applied to the output
    int32_t reserved[5];  // 0
    void* sink;           // the caller's output record
};

// Each answers 0 on success. `channels` holds one pointer per channel to `frames` planar
// floats (1 to the caller's block size); the status word is never read by the caller.
typedef int32_t (*QvNewTimestretch)(struct QvTimestretchSetup* setup);
typedef int32_t (*QvProcessTimestretch)(struct QvTimestretchSetup* setup, float** channels, int32_t frames,
                                        int32_t* status);
typedef int32_t (*QvDeleteTimestretch)(struct QvTimestretchSetup* setup);

#ifdef __cplusplus
}
#endif
