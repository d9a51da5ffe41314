#pragma once
// A double-precision reference of the twin-tap delay engine's two-channel form, for the tests
// and the benchmarks. The gain ramps are the single-precision smoothers the engine is defined
// with; the echo lines and the mix are double.

#include <vector>

#include "effects/framework/vdr_std/SmoothParameter.h"

namespace twindelaytest {

struct ReferenceEngine {
    ReferenceEngine(int sampleRate, float time1, float time2, float feedback, float pan1, float pan2, float mix)
        : delay1(int(double(time1) * sampleRate)),
          delay2(int(double(time2) * sampleRate)),
          feedback(feedback),
          a(1.0 - pan1),
          b(pan2),
          line1(delay1 + 1, 0.0),
          line2(delay2 + 1, 0.0) {
        // The mix asked for before the first frame: a fresh engine takes its gains at once.
        const float d = mix > 0.5f ? 2.0f * (1.0f - mix) : 1.0f;
        dry.setValueImmediate(mix > 0.5f && d < 0.01f ? 0.0f : d);
        wet.setValueImmediate(mix > 0.5f ? 1.0f : 2.0f * mix);
    }
    // One frame; the delay lines are circular buffers of delay + 1 samples.
    void run(double inL, double inR, double& outL, double& outR) {
        const double e1 = line1[(pos1 + 1) % line1.size()], e2 = line2[(pos2 + 1) % line2.size()];
        line1[pos1] = e1 * feedback + inL;
        line2[pos2] = e2 * feedback + inR;
        pos1 = (pos1 + 1) % line1.size();
        pos2 = (pos2 + 1) % line2.size();
        const double d = dry.getValue(), w = wet.getValue();
        outL = inL * d + w * (a * e1 + (1 - b) * e2);
        outR = inR * d + w * (b * e2 + (1 - a) * e1);
    }

    int delay1, delay2;
    double feedback, a, b;
    std::vector<double> line1, line2;
    size_t pos1 = 0, pos2 = 0;
    vdr_std::SmoothParameter<float> dry{0.01f}, wet{0.01f};
};

}  // namespace twindelaytest
