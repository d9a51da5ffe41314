#pragma once
// Drives one effect through the test host the way a host does: open, sample rate, block size,
// switch on, then replacing or accumulating process calls on stereo buffers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/framework/basis/CPluginBasis.h"
#include "effects/framework/editor/AEffGUIEditor.h"
#include "effects/framework/zov/ZovEntry.h"
#include "effects/shared/testing/AllocationCounter.h"
#include "effects/testhost/ZovTestHost.h"
#include "include/zov2/zov2.h"

namespace effecttest {

struct StereoBuffer {
    std::vector<float> left, right;
    float* pointers[2] = {nullptr, nullptr};
    explicit StereoBuffer(int frames = 0, float value = 0.0f) : left(frames, value), right(frames, value) {}
    int frames() const { return int(left.size()); }
    float** channels(int offset = 0) {
        pointers[0] = left.data() + offset;
        pointers[1] = right.data() + offset;
        return pointers;
    }
};

// A test tone with content across the band in both channels.
inline StereoBuffer testSignal(int frames, double level = 0.5) {
    StereoBuffer s(frames);
    for (int i = 0; i < frames; ++i) {
        s.left[i] = float(level * (0.7 * std::sin(2 * M_PI * 220.0 * i / 44100) + 0.3 * std::sin(2 * M_PI * 3100.0 * i / 44100)));
        s.right[i] = float(level * (0.6 * std::sin(2 * M_PI * 330.0 * i / 44100 + 1.0) + 0.4 * std::sin(2 * M_PI * 1500.0 * i / 44100)));
    }
    return s;
}

// An editor that only records what the effect tells it; it attaches itself to the effect.
class RecordingEditor : public AEffGUIEditor {
public:
    explicit RecordingEditor(ZovEffect* effect) : AEffGUIEditor(effect) {}
    void setParameter(int32_t index, float value) override { told.push_back({index, value}); }
    bool wasTold(int32_t index) const {
        for (const auto& t : told)
            if (t.first == index) return true;
        return false;
    }
    std::vector<std::pair<int32_t, float>> told;
};

class EffectHarness {
public:
    // Creates the effect through an entry (in-process) or a bundle path.
    bool create(ZovMainProc entry, std::string* error = nullptr) { return host.create(entry, error); }
    bool load(const std::string& bundle, std::string* error = nullptr) { return host.load(bundle, error); }

    template <class PlugIn>
    PlugIn* effect() const {
        return host.effect() ? static_cast<PlugIn*>(static_cast<CPluginBasis*>(host.effect()->object)) : nullptr;
    }

    void start(float sampleRate = 44100.0f, int32_t blockSize = 512) {
        host.dispatch(effOpen);
        host.dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
        host.dispatch(effSetBlockSize, 0, blockSize);
        host.dispatch(effMainsChanged, 0, 1);
    }

    // Processes the whole of in into out in host blocks of blockFrames.
    void run(StereoBuffer& in, StereoBuffer& out, bool accumulate, int blockFrames = 512) {
        for (int i = 0; i < in.frames(); i += blockFrames) {
            const int n = std::min(blockFrames, in.frames() - i);
            float* inputs[2] = {in.left.data() + i, in.right.data() + i};
            float* outputs[2] = {out.left.data() + i, out.right.data() + i};
            if (accumulate)
                host.process(inputs, outputs, n);
            else
                host.processReplacing(inputs, outputs, n);
        }
    }

    std::string display(int32_t index) {
        char text[kZovMaxDisplayLen] = {};
        host.dispatch(effGetParamDisplay, index, 0, text);
        return text;
    }
    bool typeValue(int32_t index, const char* text) {
        std::string copy(text);
        return host.dispatch(effString2Parameter, index, 0, copy.data()) != 0;
    }

    lumetra::ZovTestHost host;
};

// The effect of this test program, made through its entry and started at 44.1 kHz with
// 512-frame blocks; the host answers time requests with `time` (tempo valid when given).
template <class PlugIn>
struct StartedEffect : EffectHarness {
    explicit StartedEffect(double tempo = 0) {
        time.tempo = tempo;
        time.flags = tempo > 0 ? kZovTempoValid : 0;
        host.timeInfo = &time;
        EXPECT_TRUE(create(main_macho));
        start();
    }
    PlugIn* plugIn() { return effect<PlugIn>(); }
    COpcodesBasis* table() { return plugIn()->getOpcodes(); }
    auto* algo() { return plugIn()->algorithm(); }
    // One short block, so that the table reaches the algorithm.
    void tick() {
        StereoBuffer in(32), out(32);
        run(in, out, false);
    }
    ZovTimeInfo time{};
};

// Before the algorithm exists (no sample rate yet) a replacing call writes silence and an
// accumulating one leaves the host's sum.
template <class PlugIn>
void expectSilenceBeforeTheAlgorithm() {
    EffectHarness fx;
    ASSERT_TRUE(fx.create(main_macho));
    ASSERT_FALSE(fx.effect<PlugIn>()->isAlgorithmReady());
    StereoBuffer in = testSignal(128), replaced(128, 2.0f), summed(128, 2.0f);
    fx.run(in, replaced, false);
    fx.run(in, summed, true);
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(replaced.left[i], 0.0f);
        ASSERT_EQ(replaced.right[i], 0.0f);
        ASSERT_EQ(summed.left[i], 2.0f);
    }
}

// Allocations while the effect processes five stretches of 20 blocks, replacing and
// accumulating in turn, with change(k) altering parameters before stretch k.
template <class Started, class Change>
int64_t allocationsWhileProcessing(Started& fx, Change change) {
    StereoBuffer in = testSignal(512 * 20), out(512 * 20);
    fx.run(in, out, false);  // warm up
    fx.host.calls.reserve(fx.host.calls.size() + 10000);  // the host's own record of calls
    AllocationGuard guard;
    for (int k = 0; k < 5; ++k) {
        change(k);
        fx.run(in, out, k & 1);
    }
    return guard.allocations();
}

// Decodes a bank text of hexadecimal digit pairs.
inline std::vector<uint8_t> decodeHex(const char* text) {
    std::vector<uint8_t> bytes;
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (const char* p = text; p[0] && p[1]; p += 2) bytes.push_back(uint8_t(digit(p[0]) * 16 + digit(p[1])));
    return bytes;
}

inline float loadBEFloat(const uint8_t* p) {
    const uint32_t w = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    float f;
    __builtin_memcpy(&f, &w, 4);
    return f;
}

inline void storeBEFloat(uint8_t* p, float f) {
    uint32_t w;
    __builtin_memcpy(&w, &f, 4);
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

// The largest magnitude in a stereo buffer; infinity when any sample is not finite.
inline float peakOf(const StereoBuffer& b) {
    float peak = 0.0f;
    for (int i = 0; i < b.frames(); ++i)
        for (float v : {b.left[i], b.right[i]}) {
            if (!std::isfinite(v)) return INFINITY;
            peak = std::max(peak, std::fabs(v));
        }
    return peak;
}

// What a fresh effect puts out for `frames` of a full-scale test signal after value `word` of
// parameter `index` reached it, through the current program's chunk or through setParameter.
template <class PlugIn>
StereoBuffer outputAfterValue(int32_t index, float word, bool throughChunk, int frames) {
    StartedEffect<PlugIn> fx;
    if (throughChunk) {
        void* data = nullptr;
        const intptr_t size = fx.host.dispatch(effGetChunk, 1, 0, &data);
        std::vector<uint8_t> program(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        storeBEFloat(program.data() + 4 * index, word);
        fx.host.dispatch(effSetChunk, 1, intptr_t(program.size()), program.data());
    } else {
        fx.host.setParameter(index, word);
    }
    StereoBuffer in = testSignal(frames, 1.0), out(frames);
    fx.run(in, out, false);
    return out;
}

// Every value a host or a file may hand over outside a parameter's range is held at the
// nearer end, and NaN is the default: the output is what the held value gives, and bounded.
template <class PlugIn>
void expectHeldValuesGiveTheirOutput(int frames, float bound) {
    StartedEffect<PlugIn> probe;
    COpcodesBasis* table = probe.table();
    const int32_t params = probe.host.effect()->numParams;
    const int32_t stored = table->getCount();
    for (int32_t i = 0; i < stored; ++i) {
        const bool host = i < params;
        const float top = host ? 1.0f : table->getParamMax(i), bottom = host ? 0.0f : table->getParamMin(i);
        const float fallback = host ? table->transformToZOVval(i, table->getParamDefault(i)) : table->getParamDefault(i);
        const struct { float word, held; } cases[] = {
            {top * 1.5f + 0.5f, top}, {40.0f * (top + 1.0f), top}, {INFINITY, top},
            {bottom - 0.5f - std::fabs(bottom), bottom}, {-INFINITY, bottom}, {NAN, fallback},
        };
        for (bool throughChunk : {true, false}) {
            if (!host && !throughChunk) continue;  // stored values reach the effect in chunks
            for (const auto& c : cases) {
                const StereoBuffer bad = outputAfterValue<PlugIn>(i, c.word, throughChunk, frames);
                const StereoBuffer held = outputAfterValue<PlugIn>(i, c.held, throughChunk, frames);
                EXPECT_LE(peakOf(bad), bound) << "parameter " << i << " value " << c.word << " chunk " << throughChunk;
                EXPECT_TRUE(bad.left == held.left && bad.right == held.right)
                    << "parameter " << i << " value " << c.word << " chunk " << throughChunk;
            }
        }
    }
}

// One program of a shipped bank as its table gives it.
template <size_t N>
struct BankRow {
    const char* name;
    float values[N];
};

// The bank text: its length, then every stored value within 1e-6 and every name.
template <size_t N, size_t P>
void expectBank(const BankRow<N> (&rows)[P], int32_t textLength) {
    ASSERT_EQ(std::strlen(strPresetData) + 1, size_t(lPresetLength));
    EXPECT_EQ(lPresetLength, textLength);
    const std::vector<uint8_t> bank = decodeHex(strPresetData);
    const size_t programSize = 4 * N + 64;
    ASSERT_EQ(bank.size(), programSize * P);
    for (size_t p = 0; p < P; ++p) {
        const uint8_t* program = bank.data() + programSize * p;
        for (size_t i = 0; i < N; ++i)
            EXPECT_NEAR(loadBEFloat(program + 4 * i), rows[p].values[i], 1e-6) << p << " " << i;
        EXPECT_STREQ(reinterpret_cast<const char*>(program + 4 * N), rows[p].name);
    }
}

}  // namespace effecttest
