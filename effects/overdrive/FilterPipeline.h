#pragma once
// The linear stages between two clipping stages of a stereo overdrive, run together as one
// pipeline: each stage's recursion waits on its own latency, and in a pipeline those waits
// overlap instead of adding up.

class Iir2nd;

namespace overdrive {

class DC_Compensate;
class EqSection;

// The most sections one pipeline takes: with more, their histories no longer fit the registers.
inline constexpr int kPipelineSections = 4;

// The blocker (when not null) and then count two-channel sections that are not bypassed
// (count at most kPipelineSections), over frames interleaved stereo frames in place. Each stage
// does exactly what its own loop over the block does, and the samples pass between stages as
// floats, so the output and the histories are the same bit for bit as running the stages one
// after another. wide runs two sections in each register with AVX2 instructions; only a
// processor that has them may be asked for it.
void runPipeline(DC_Compensate* blocker, Iir2nd* const* sections, int count, float* frames2, int frames, bool wide);
// Whether this processor has the wide pipeline's instructions (found once).
bool pipelineRunsWide();

// The linear stages between two clipping stages, collected and run as one pipeline on a
// stereo block; on one channel each runs at once on its own. A bypassed section runs on its
// own too (it copies, and keeps its histories as the identity would leave them).
class LinearRun {
public:
    LinearRun(float** io, int frames, int channels, bool wide = pipelineRunsWide())
        : io_(io), frames_(frames), pair_(channels == 2), wide_(wide) {}
    void add(DC_Compensate& blocker);
    void add(EqSection& section);
    // What was collected: before a stage that is not linear, and at the end.
    void run();

private:
    float** io_;
    int frames_;
    bool pair_;
    bool wide_;
    DC_Compensate* blocker_ = nullptr;
    Iir2nd* sections_[kPipelineSections] = {};
    int count_ = 0;
};

}  // namespace overdrive
