// A scripted "Quoravel.so" for the process tests: the three entry points count their calls,
// record each process call's ratios and frames, answer failures on demand, and "stretch" by
// repeating or skipping input frames (nearest neighbour) at the current time ratio, times
// the gain. The extra "QvStub" functions script and read it.
#include "audio/processing/timepitch/shim/QuoravelAbi.h"

#include <cmath>
#include <cstring>
#include <vector>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Call {
    float timeRatio;
    float pitchRatio;
    int32_t frames;
};

struct Script {
    int32_t newAnswer = 0;
    int32_t failProcessAt = -1; // the process call (0-based) that answers -1
    int32_t deleteAnswer = 0;
    int32_t shortfall = 0;      // frames the last block delivers fewer; -1: it hands over none
};

Script gScript;
int32_t gNews = 0, gDeletes = 0, gRefused = 0;
std::vector<Call> gCalls;
QvTimestretchSetup gLastSetup;
int64_t gPushed = 0;
double gOutPosition = 0.0; // output frames owed so far, fractional
int64_t gDelivered = 0;

} // namespace

STUB_EXPORT void QvStubReset()
{
    gScript = Script();
    gNews = gDeletes = gRefused = 0;
    gCalls.clear();
    std::memset(&gLastSetup, 0, sizeof gLastSetup);
}

STUB_EXPORT void QvStubScript(int32_t newAnswer, int32_t failProcessAt, int32_t deleteAnswer, int32_t shortfall)
{
    gScript = Script{newAnswer, failProcessAt, deleteAnswer, shortfall};
}

STUB_EXPORT void QvStubCounts(int32_t* news, int32_t* processes, int32_t* deletes, int32_t* refused)
{
    *news = gNews;
    *processes = int32_t(gCalls.size());
    *deletes = gDeletes;
    *refused = gRefused;
}

// The index'th process call's ratios and frames; false past the last.
STUB_EXPORT bool QvStubCall(int32_t index, float* timeRatio, float* pitchRatio, int32_t* frames)
{
    if (index < 0 || size_t(index) >= gCalls.size())
        return false;
    *timeRatio = gCalls[size_t(index)].timeRatio;
    *pitchRatio = gCalls[size_t(index)].pitchRatio;
    *frames = gCalls[size_t(index)].frames;
    return true;
}

// The record as NewTimestretch saw it.
STUB_EXPORT const QvTimestretchSetup* QvStubSetup() { return &gLastSetup; }

STUB_EXPORT int32_t NewTimestretch(QvTimestretchSetup* setup)
{
    ++gNews;
    gLastSetup = *setup;
    gPushed = 0;
    gOutPosition = 0.0;
    gDelivered = 0;
    return gScript.newAnswer;
}

STUB_EXPORT int32_t ProcessTimestretch(QvTimestretchSetup* setup, float** channels, int32_t frames, int32_t* status)
{
    *status = 12345; // the caller never reads it
    const int32_t index = int32_t(gCalls.size());
    gCalls.push_back(Call{setup->timeRatio, setup->pitchRatio, frames});
    if (index == gScript.failProcessAt)
        return -1;
    const int64_t first = gPushed;
    gPushed += frames;
    gOutPosition += double(frames) * double(setup->timeRatio);
    int64_t owed = int64_t(std::llround(gOutPosition)) - gDelivered;
    if (gPushed >= setup->frames && gScript.shortfall < 0) {
        // An empty delivery: the caller has nothing to store.
        float* none[64] = {};
        if (setup->output(setup, none, 0) != 0) {
            ++gRefused;
            return -1;
        }
        return 0;
    }
    if (gPushed >= setup->frames)
        owed -= gScript.shortfall;
    if (owed <= 0)
        return 0;
    const int32_t count = setup->channelCount;
    std::vector<std::vector<float>> out(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(owed)));
    std::vector<float*> pointers(static_cast<size_t>(count));
    for (int32_t c = 0; c < count; ++c) {
        for (int64_t i = 0; i < owed; ++i) {
            // The input frame under output frame (gDelivered + i), within this block.
            const int64_t source = int64_t(double(gDelivered + i) / double(setup->timeRatio)) - first;
            const int64_t at = source < 0 ? 0 : source >= frames ? frames - 1 : source;
            out[size_t(c)][size_t(i)] = channels[c][at] * setup->gain;
        }
        pointers[size_t(c)] = out[size_t(c)].data();
    }
    gDelivered += owed;
    if (setup->output(setup, pointers.data(), int32_t(owed)) != 0) {
        ++gRefused;
        return -1;
    }
    return 0;
}

#ifndef STUB_WITHOUT_DELETE
STUB_EXPORT int32_t DeleteTimestretch(QvTimestretchSetup*)
{
    ++gDeletes;
    return gScript.deleteAnswer;
}
#endif
