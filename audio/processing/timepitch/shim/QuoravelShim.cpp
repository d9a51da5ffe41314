// "Quoravel.so": the time and pitch library's three entry points over the Rubber Band
// library, the only code that links it. Always in real-time mode, because the caller may
// change both ratios between calls. The preferred start pad is fed first and the start
// delay dropped from the output; the call that brings the announced frame count in passes
// "final" and drains, and the flush is cut where the input's frames times their ratios end,
// so a result is time ratio x input long (or shorter, by what the stretcher held back).
#include "audio/processing/timepitch/shim/QuoravelAbi.h"

#include <rubberband/rubberband-c.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int32_t kMaxChannels = 64;
// Calls with no input after "final" before a stretcher that never reports its end is given up.
constexpr int kDrainAttempts = 64;

struct Stretcher {
    RubberBandState state = nullptr;
    int32_t channels = 0;
    int64_t pushed = 0;
    int64_t toDrop = 0; // the start delay still to drop from the output
    uint32_t maxProcess = 0;
    bool padded = false;
    bool finished = false;
    bool final = false;
    double owed = 0.0;     // output frames the input so far asks for at its ratios
    int64_t delivered = 0; // output frames handed to the caller
    float timeRatio = 1.0f;
    float pitchRatio = 1.0f;
    std::vector<std::vector<float>> out;
    std::vector<float*> outPointers;
    std::vector<std::vector<float>> silence;
    std::vector<const float*> silencePointers;

    ~Stretcher()
    {
        if (state)
            rubberband_delete(state);
    }
};

// The setup record has no room for the library's own state: it is found by its address.
std::mutex gLock;
std::map<const QvTimestretchSetup*, std::unique_ptr<Stretcher>>& stretchers()
{
    static std::map<const QvTimestretchSetup*, std::unique_ptr<Stretcher>> all;
    return all;
}

Stretcher* find(const QvTimestretchSetup* setup)
{
    std::lock_guard<std::mutex> hold(gLock);
    auto it = stretchers().find(setup);
    return it == stretchers().end() ? nullptr : it->second.get();
}

bool usableRatio(float ratio) { return std::isfinite(ratio) && ratio >= 1.0f / 64.0f && ratio <= 64.0f; }

RubberBandOptions optionsOf(const QvTimestretchSetup& setup)
{
    RubberBandOptions options = RubberBandOptionProcessRealTime;
    options |= setup.quality >= 2.0f ? RubberBandOptionEngineFiner : RubberBandOptionEngineFaster;
    switch (setup.mode) {
    case 6:
        options |= RubberBandOptionTransientsCrisp | RubberBandOptionDetectorPercussive;
        break;
    case 11:
        options |= RubberBandOptionDetectorPercussive | RubberBandOptionWindowShort;
        break;
    case 5:
        options |= RubberBandOptionPitchHighConsistency;
        break;
    default:
        break;
    }
    // The percussive modes choose their own transients and window.
    if (setup.mode != 6 && setup.mode != 11) {
        if (setup.accuracy < 0.0f)
            options |= RubberBandOptionTransientsSmooth;
        if (setup.accuracy <= -3.0f)
            options |= RubberBandOptionWindowLong;
        else if (setup.accuracy >= 3.0f)
            options |= RubberBandOptionWindowShort;
    }
    if (setup.formantMode == 1.0f)
        options |= RubberBandOptionFormantPreserved;
    return options;
}

void followRatios(Stretcher& s, const QvTimestretchSetup& setup)
{
    if (setup.timeRatio != s.timeRatio) {
        rubberband_set_time_ratio(s.state, double(setup.timeRatio));
        s.timeRatio = setup.timeRatio;
    }
    if (setup.pitchRatio != s.pitchRatio) {
        rubberband_set_pitch_scale(s.state, double(setup.pitchRatio));
        s.pitchRatio = setup.pitchRatio;
    }
}

// Hands every frame the stretcher has ready to the caller; false when the caller refused.
bool deliver(Stretcher& s, QvTimestretchSetup& setup)
{
    while (true) {
        const int available = rubberband_available(s.state);
        if (available <= 0)
            return true;
        const size_t n = size_t(available);
        if (s.out[0].size() < n)
            for (int32_t c = 0; c < s.channels; ++c) {
                s.out[size_t(c)].resize(n);
                s.outPointers[size_t(c)] = s.out[size_t(c)].data();
            }
        const unsigned got = rubberband_retrieve(s.state, s.outPointers.data(), unsigned(n));
        if (got == 0)
            return true;
        const int64_t dropped = std::min<int64_t>(s.toDrop, got);
        s.toDrop -= dropped;
        int64_t keep = int64_t(got) - dropped;
        // Once all input is in, the stretcher's flush beyond the asked-for length is cut.
        if (s.final)
            keep = std::min<int64_t>(keep, std::max<int64_t>(0, std::llround(s.owed) - s.delivered));
        const int32_t frames = int32_t(keep);
        if (frames <= 0)
            continue;
        s.delivered += frames;
        std::vector<float*> from(static_cast<size_t>(s.channels));
        for (int32_t c = 0; c < s.channels; ++c) {
            float* samples = s.out[size_t(c)].data() + dropped;
            if (setup.gain != 1.0f)
                for (int32_t i = 0; i < frames; ++i)
                    samples[i] *= setup.gain;
            from[size_t(c)] = samples;
        }
        if (setup.output(&setup, from.data(), frames) != 0)
            return false;
    }
}

bool feed(Stretcher& s, QvTimestretchSetup& setup, const float* const* input, uint32_t frames, bool final)
{
    // Within the process size the stretcher was made for.
    std::vector<const float*> at(input, input + s.channels);
    uint32_t done = 0;
    do {
        const uint32_t n = std::min(frames - done, s.maxProcess);
        const bool last = final && done + n == frames;
        rubberband_process(s.state, at.data(), n, last ? 1 : 0);
        for (auto& p : at)
            p += n;
        done += n;
        if (!deliver(s, setup))
            return false;
    } while (done < frames);
    return true;
}

bool pad(Stretcher& s, QvTimestretchSetup& setup)
{
    s.padded = true;
    uint32_t remaining = rubberband_get_preferred_start_pad(s.state);
    s.toDrop = rubberband_get_start_delay(s.state);
    while (remaining > 0) {
        const uint32_t n = std::min(remaining, s.maxProcess);
        rubberband_process(s.state, s.silencePointers.data(), n, 0);
        remaining -= n;
        if (!deliver(s, setup))
            return false;
    }
    return true;
}

bool drain(Stretcher& s, QvTimestretchSetup& setup)
{
    s.finished = true;
    for (int attempt = 0; attempt < kDrainAttempts; ++attempt) {
        if (!deliver(s, setup))
            return false;
        if (rubberband_available(s.state) < 0)
            return true;
        rubberband_process(s.state, s.silencePointers.data(), 0, 1);
    }
    return true;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t NewTimestretch(QvTimestretchSetup* setup)
{
    if (!setup || !setup->output || setup->channelCount < 1 || setup->channelCount > kMaxChannels ||
        !std::isfinite(setup->sampleRate) || setup->sampleRate < 1.0 || setup->sampleRate > 1e6 || setup->frames < 0 ||
        !usableRatio(setup->timeRatio) || !usableRatio(setup->pitchRatio) || !std::isfinite(setup->gain))
        return -1;
    auto s = std::make_unique<Stretcher>();
    s->channels = setup->channelCount;
    s->timeRatio = setup->timeRatio;
    s->pitchRatio = setup->pitchRatio;
    s->state = rubberband_new(unsigned(std::lround(setup->sampleRate)), unsigned(setup->channelCount),
                              optionsOf(*setup), double(setup->timeRatio), double(setup->pitchRatio));
    if (!s->state)
        return -1;
    rubberband_set_expected_input_duration(s->state, unsigned(std::min<int64_t>(setup->frames, 0x7fffffff)));
    s->out.assign(size_t(s->channels), std::vector<float>(1));
    s->outPointers.resize(size_t(s->channels));
    for (int32_t c = 0; c < s->channels; ++c)
        s->outPointers[size_t(c)] = s->out[size_t(c)].data();
    std::lock_guard<std::mutex> hold(gLock);
    auto& slot = stretchers()[setup];
    if (slot)
        return -1; // a record already in use
    slot = std::move(s);
    return 0;
}

__attribute__((visibility("default"))) int32_t ProcessTimestretch(QvTimestretchSetup* setup, float** channels,
                                                                  int32_t frames, int32_t* status)
{
    if (status)
        *status = 0;
    Stretcher* s = find(setup);
    if (!s || !channels || frames < 1 || s->finished)
        return -1;
    for (int32_t c = 0; c < s->channels; ++c)
        if (!channels[c])
            return -1;
    if (!usableRatio(setup->timeRatio) || !usableRatio(setup->pitchRatio))
        return -1;
    if (s->maxProcess == 0) {
        // The caller's block; the pad and the drain use the same size.
        s->maxProcess = uint32_t(frames);
        rubberband_set_max_process_size(s->state, s->maxProcess);
        s->silence.assign(size_t(s->channels), std::vector<float>(s->maxProcess, 0.0f));
        for (auto& channel : s->silence)
            s->silencePointers.push_back(channel.data());
    }
    followRatios(*s, *setup);
    if (!s->padded && !pad(*s, *setup))
        return -1;
    s->pushed += frames;
    s->owed += double(frames) * double(setup->timeRatio);
    const bool final = s->pushed >= setup->frames;
    s->final = final;
    if (!feed(*s, *setup, channels, uint32_t(frames), final))
        return -1;
    if (final && !drain(*s, *setup))
        return -1;
    return 0;
}

__attribute__((visibility("default"))) int32_t DeleteTimestretch(QvTimestretchSetup* setup)
{
    std::unique_ptr<Stretcher> gone;
    {
        std::lock_guard<std::mutex> hold(gLock);
        auto it = stretchers().find(setup);
        if (it == stretchers().end())
            return -1;
        gone = std::move(it->second);
        stretchers().erase(it);
    }
    return 0;
}

} // extern "C"
