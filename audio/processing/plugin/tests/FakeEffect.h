#pragma once
// Built-in plug-ins for the plug-in process's tests: each slot of a table is one plug-in
// whose pins, latency and variable-I/O behaviour the test sets before the manager lists it,
// and whose calls it records. Every output pin is the input pin of the same number (modulo
// the inputs), delayed by the latency and scaled by parameter 0 (the gain). Every pin the
// plug-in declares is read and written, so a host that hands it a null pointer crashes here.

#include "include/zov2/zov2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace lumetra::test {

struct FakeConfig {
    int32_t inputs = 2;
    int32_t outputs = 2;
    int32_t latency = 0;
    bool replacing = true;
    bool varIo = false;
    bool refuseVarIo = false;  // answers 0 to a variable-I/O call
    int32_t varIoStep = 100;   // frames consumed (and produced) per variable-I/O call
    bool failInstances = false; // the entry answers null after the scan's instance
};

struct FakeLog {
    int64_t framesFed = 0;
    int32_t calls = 0;
    int32_t varIoCalls = 0;
    int32_t outputBlock = 0; // numSamplesOutput of the last variable-I/O call
    int32_t inputBlock = 0;
    int32_t mainsOn = 0;
    int32_t mainsOff = 0;
    int32_t opens = 0;
    int32_t closes = 0;
    int32_t mainCalls = 0;
    float sampleRate = 0.0f;
    intptr_t blockSize = 0;
    bool planesEqual = true; // inputs 0 and 1 held the same samples in every call
};

inline constexpr int32_t kFakeSlots = 6;

inline FakeConfig& fakeConfig(int32_t slot)
{
    static FakeConfig configs[kFakeSlots];
    return configs[slot];
}

inline FakeLog& fakeLog(int32_t slot)
{
    static FakeLog logs[kFakeSlots];
    return logs[slot];
}

inline void resetFakes()
{
    for (int32_t i = 0; i < kFakeSlots; ++i) {
        fakeConfig(i) = FakeConfig();
        fakeLog(i) = FakeLog();
    }
}

struct FakeEffect {
    ZovEffectRecord record{};
    int32_t slot = 0;
    FakeConfig config;
    float gain = 0.5f;
    char programName[32] = "Default";
    std::vector<std::deque<float>> lines;

    FakeEffect(int32_t s, const FakeConfig& c) : slot(s), config(c)
    {
        record.magic = kEffectMagic;
        record.dispatcher = &dispatch;
        record.process = &accumulate;
        record.processReplacing = c.replacing ? &replace : nullptr;
        record.setParameter = &setParameter;
        record.getParameter = &getParameter;
        record.numPrograms = 1;
        record.numParams = 1;
        record.numInputs = c.inputs;
        record.numOutputs = c.outputs;
        record.flags = c.replacing ? effFlagsCanReplacing : 0;
        record.initialDelay = c.latency;
        record.uniqueID = 0x46616B30 + s;
        record.version = 1;
        record.object = this;
        lines.assign(size_t(std::max(c.inputs, 1)), std::deque<float>(size_t(c.latency), 0.0f));
    }

    static FakeEffect* self(ZovEffectRecord* r) { return static_cast<FakeEffect*>(r->object); }

    // One block through the delay lines; out[c] is in[c % inputs] delayed and scaled.
    void run(float** in, float** out, int32_t frames, bool add)
    {
        FakeLog& log = fakeLog(slot);
        ++log.calls;
        log.framesFed += frames;
        const int32_t inputs = std::max(record.numInputs, 1);
        if (record.numInputs >= 2 && std::memcmp(in[0], in[1], size_t(frames) * sizeof(float)) != 0)
            log.planesEqual = false;
        std::vector<std::vector<float>> delayed(static_cast<size_t>(inputs), std::vector<float>(static_cast<size_t>(frames)));
        for (int32_t c = 0; c < inputs; ++c)
            for (int32_t f = 0; f < frames; ++f) {
                lines[size_t(c)].push_back(in[c][f]);
                delayed[size_t(c)][size_t(f)] = lines[size_t(c)].front();
                lines[size_t(c)].pop_front();
            }
        for (int32_t c = 0; c < record.numOutputs; ++c)
            for (int32_t f = 0; f < frames; ++f) {
                const float y = gain * delayed[size_t(c % inputs)][size_t(f)];
                out[c][f] = add ? out[c][f] + y : y;
            }
    }

    static void replace(ZovEffectRecord* r, float** in, float** out, int32_t frames) { self(r)->run(in, out, frames, false); }
    static void accumulate(ZovEffectRecord* r, float** in, float** out, int32_t frames) { self(r)->run(in, out, frames, true); }
    static void setParameter(ZovEffectRecord* r, int32_t index, float value)
    {
        if (index == 0)
            self(r)->gain = value;
    }
    static float getParameter(ZovEffectRecord* r, int32_t index) { return index == 0 ? self(r)->gain : 0.0f; }

    static intptr_t dispatch(ZovEffectRecord* r, int32_t op, int32_t index, intptr_t value, void* ptr, float opt)
    {
        FakeEffect* fx = self(r);
        FakeLog& log = fakeLog(fx->slot);
        switch (op) {
        case effOpen:
            ++log.opens;
            return 0;
        case effClose:
            ++log.closes;
            delete fx;
            return 0;
        case effMainsChanged:
            ++(value != 0 ? log.mainsOn : log.mainsOff);
            return 0;
        case effSetSampleRate:
            log.sampleRate = opt;
            return 0;
        case effSetBlockSize:
            log.blockSize = value;
            return 0;
        case effGetProgram:
            return 0;
        case effGetProgramName:
            std::strcpy(static_cast<char*>(ptr), fx->programName);
            return 0;
        case effSetProgramName:
            std::strncpy(fx->programName, static_cast<const char*>(ptr), sizeof fx->programName - 1);
            return 0;
        case effGetParamName:
            std::strcpy(static_cast<char*>(ptr), "Gain");
            return 0;
        case effIdentify:
            return kEffectIdentify;
        case effGetZovVersion:
            return 2;
        case effProcessVarIo: {
            if (!fx->config.varIo)
                return 0;
            if (ptr == nullptr)
                return 1;
            if (fx->config.refuseVarIo)
                return 0;
            auto* io = static_cast<ZovVariableIo*>(ptr);
            ++log.varIoCalls;
            log.inputBlock = io->numSamplesInput;
            log.outputBlock = io->numSamplesOutput;
            const int32_t n = std::min(fx->config.varIoStep, io->numSamplesInput);
            fx->run(io->inputs, io->outputs, n, false);
            *io->numSamplesInputProcessed = n;
            *io->numSamplesOutputProcessed = n;
            return 1;
        }
        default:
            (void)index;
            return 0;
        }
    }
};

template <int32_t Slot>
ZovEffectRecord* fakeMain(audioMasterCallback)
{
    FakeLog& log = fakeLog(Slot);
    if (fakeConfig(Slot).failInstances && log.mainCalls > 0) {
        ++log.mainCalls;
        return nullptr;
    }
    ++log.mainCalls;
    return &(new FakeEffect(Slot, fakeConfig(Slot)))->record;
}

inline ZovMainProc fakeEntry(int32_t slot)
{
    static constexpr ZovMainProc kEntries[kFakeSlots] = {fakeMain<0>, fakeMain<1>, fakeMain<2>,
                                                         fakeMain<3>, fakeMain<4>, fakeMain<5>};
    return kEntries[slot];
}

} // namespace lumetra::test
