// "TestSine": the instrument the tests play. No inputs, one stereo pair of outputs; every
// note sounds a sine of 440 * 2^((note - 69) / 12) Hz at velocity / 127 * 0.5 (times the
// level parameter), phase 0 at its event's frame, and stops at its note-off. The latency
// parameter holds the output back and reports that delay, as a look-ahead instrument does.
// Its state is a chunk: the program and the parameters, so that a project keeps them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "effects/framework/basis/CPluginBasis.h"
#include "effects/framework/zov/ZovEntry.h"

const char* strPresetData = nullptr;
int32_t lPresetLength = 0;
namespace UI_Lib {
const char* g_strPluginName = "TestSine";
}

namespace {

constexpr int32_t kNumParams = 3; // 0 level, 1 tone (kept, not heard), 2 latency
// The latency parameter's full scale in frames: the output comes this much late at 1.0,
// and the plug-in reports it as its delay.
constexpr int32_t kMaxLatency = 1000;
constexpr int32_t kNumPrograms = 3;
constexpr int32_t kVoices = 32;
constexpr int32_t kPending = 1024;
constexpr int32_t kUniqueId = 0x54536E65; // 'TSne'

class TestSine final : public CPluginBasis {
public:
    explicit TestSine(audioMasterCallback master)
        : CPluginBasis(master, 0, 2, kUniqueId, kNumParams, kNumParams, kNumPrograms)
    {
        isSynth(true);
        canMono(false);
    }

    bool initialize() override { return true; }

    void resume() override
    {
        wantEvents(1);
        for (Voice& v : voices)
            v.on = false;
        pendingCount = 0;
    }

    int32_t getPlugCategory() override { return kPlugCategSynth; }

    bool getOutputProperties(int32_t index, ZovPinProperties* pin) override
    {
        if (!pin || index < 0 || index > 1)
            return false;
        std::snprintf(pin->label, sizeof pin->label, "%s", index == 0 ? "TestSine" : "TestSine R");
        pin->flags = kZovPinIsActive | kZovPinIsStereo;
        return true;
    }

    intptr_t canDo(char* text) override
    {
        return std::strcmp(text, "receiveZovEvents") == 0 || std::strcmp(text, "receiveZovMidiEvent") == 0 ? 1 : -1;
    }

    void setParameter(int32_t index, float value) override
    {
        if (index >= 0 && index < kNumParams)
            params[size_t(index)] = value;
        if (index == 2)
            reportLatency();
    }
    float getParameter(int32_t index) override
    {
        return index >= 0 && index < kNumParams ? params[size_t(index)] : 0.0f;
    }
    void getParameterName(int32_t index, char* text) override
    {
        std::snprintf(text, 16, "%s", index == 0 ? "Level" : "Tone");
    }
    void getParameterLabel(int32_t, char* text) override { text[0] = 0; }
    void getParameterDisplay(int32_t index, char* text) override
    {
        std::snprintf(text, 16, "%.2f", double(getParameter(index)));
    }
    void setProgram(int32_t program) override
    {
        if (program >= 0 && program < kNumPrograms)
            curProgram = program;
    }
    void getProgramName(char* name) override { std::snprintf(name, 24, "Sine %d", curProgram + 1); }
    void setProgramName(char*) override {}

    int32_t getChunk(void** data, bool) override
    {
        chunk = {float(curProgram), params[0], params[1], params[2]};
        *data = chunk.data();
        return int32_t(sizeof chunk);
    }
    int32_t setChunk(void* data, int32_t size, bool) override
    {
        // A state saved before the latency parameter holds three values.
        if (!data || (size != int32_t(sizeof chunk) && size != int32_t(sizeof chunk - sizeof(float))))
            return 0;
        chunk = {};
        std::memcpy(chunk.data(), data, size_t(size));
        setProgram(int32_t(chunk[0]));
        params[0] = chunk[1];
        params[1] = chunk[2];
        params[2] = chunk[3];
        reportLatency();
        return 1;
    }

    int32_t processEvents(ZovEvents* events) override
    {
        for (int32_t i = 0; events && i < events->numEvents && pendingCount < kPending; ++i) {
            const ZovEvent* e = zovEventList(events)[i];
            if (!e || e->type != kZovMidiType)
                continue;
            const auto* m = reinterpret_cast<const ZovMidiEvent*>(e);
            pending[size_t(pendingCount++)] = {m->deltaFrames, uint8_t(m->midiData[0]), uint8_t(m->midiData[1]),
                                               uint8_t(m->midiData[2])};
        }
        return 1;
    }

    void processReplacing(float**, float** outputs, int32_t frames) override
    {
        float* left = outputs[0];
        float* right = outputs[1];
        int32_t next = 0;
        const double rate = sampleRate > 0 ? double(sampleRate) : 44100.0;
        for (int32_t f = 0; f < frames; ++f) {
            while (next < pendingCount && pending[size_t(next)].frame <= f)
                apply(pending[size_t(next++)]);
            double sum = 0.0;
            for (Voice& v : voices) {
                if (!v.on)
                    continue;
                sum += v.amplitude * std::sin(2.0 * M_PI * v.frequency * double(v.age) / rate);
                ++v.age;
            }
            const float out = float(sum * double(params[0]));
            if (latency > 0) {
                const size_t at = size_t(delayAt);
                left[f] = right[f] = line[at];
                line[at] = out;
                delayAt = (delayAt + 1) % latency;
            } else {
                left[f] = right[f] = out;
            }
        }
        while (next < pendingCount)
            apply(pending[size_t(next++)]);
        pendingCount = 0;
    }
    void process(float** inputs, float** outputs, int32_t frames) override
    {
        processReplacing(inputs, outputs, frames);
    }

private:
    struct Pending {
        int32_t frame;
        uint8_t status, data1, data2;
    };
    struct Voice {
        bool on = false;
        int32_t note = 0;
        int64_t age = 0;
        double frequency = 0.0;
        double amplitude = 0.0;
    };

    void apply(const Pending& p)
    {
        const uint8_t kind = p.status & 0xF0;
        const bool noteOn = kind == 0x90 && p.data2 > 0;
        const bool noteOff = kind == 0x80 || (kind == 0x90 && p.data2 == 0);
        if (noteOff || noteOn)
            for (Voice& v : voices)
                if (v.on && v.note == p.data1)
                    v.on = false;
        if (kind == 0xB0 && (p.data1 == 123 || p.data1 == 120))
            for (Voice& v : voices)
                v.on = false;
        if (!noteOn)
            return;
        for (Voice& v : voices)
            if (!v.on) {
                v = {true, p.data1, 0, 440.0 * std::pow(2.0, (double(p.data1) - 69.0) / 12.0),
                     double(p.data2) / 127.0 * 0.5};
                return;
            }
    }

    // Only between blocks (a parameter change on the audio thread comes between them too).
    void reportLatency()
    {
        const int32_t frames = int32_t(std::lround(std::clamp(params[2], 0.0f, 1.0f) * float(kMaxLatency)));
        if (frames == latency)
            return;
        latency = frames;
        line.fill(0.0f);
        delayAt = 0;
        setInitialDelay(frames);
        ioChanged();
    }

    std::array<float, kNumParams> params{1.0f, 0.5f, 0.0f};
    std::array<float, kNumParams + 1> chunk{};
    std::array<float, kMaxLatency> line{};
    int32_t latency = 0;
    int32_t delayAt = 0;
    std::array<Voice, kVoices> voices{};
    std::array<Pending, kPending> pending{};
    int32_t pendingCount = 0;
};

} // namespace

CPluginBasis* createEffectInstance(audioMasterCallback audioMaster)
{
    return new (std::nothrow) TestSine(audioMaster);
}
