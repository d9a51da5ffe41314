#pragma once
// What the effects share: the algorithm base of the phaser and the twin-tap delay, which adapts
// an engine to the limiter template, and the effect base of all three, which builds the
// algorithm and hands the parameter table over at the start of every block.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "effects/framework/basis/CPluginBasis.h"
#include "effects/framework/editor/AEffGUIEditor.h"
#include "effects/framework/vdr_std/CProcessSamplesBasis.h"
#include "effects/framework/zov/ZovEntry.h"
#include "effects/shared/TempoSync.h"
#include "effects/shared/ValueText.h"

namespace sorvane {

inline constexpr const char* kOutOfMemory = "Sorry, not enough space in memory !";

// The engine's owner: hands it pieces of at most the block size.
template <class Engine>
class SorvaneAlgoBasis : public vdr_std::CLimitSamples<float> {
public:
    // outputs 0 means as many as inputs.
    SorvaneAlgoBasis(int inputs, double sampleRate, int outputs, int blockSize)
        : vdr_std::CLimitSamples<float>(inputs, blockSize, outputs ? outputs : inputs),
          sampleRate_(sampleRate),
          engine_(std::make_unique<Engine>(inputs, static_cast<int>(sampleRate),
                                           outputs ? outputs : inputs, getMaxFrames())) {}

    using vdr_std::CLimitSamples<float>::processSamples;

    void processAlgorithm(float** inputs, float** outputs, int frames) override {
        engine_->ProcessSamples(inputs, outputs, frames, accumulate_);
    }
    virtual void SetParameter(COpcodesBasis*) {}
    virtual void GetParameter(COpcodesBasis*) {}
    virtual int GetGroupDelay() { return 0; }
    virtual int OnStartProcessing() {
        engine_->Reset();
        return 0;
    }
    virtual int OnStopProcessing() {
        engine_->Reset();
        return 0;
    }
    virtual int SetbBypass(int) { return 0; }
    virtual void ProcessSamples(float** inputs, float** outputs, int frames, int accumulate) {
        accumulate_ = accumulate;
        vdr_std::CLimitSamples<float>::processSamples(inputs, outputs, frames);
    }
    virtual void SetTempo(double) {}

    Engine& engine() { return *engine_; }
    int accumulate() const { return accumulate_; }

protected:
    double sampleRate_;
    int accumulate_ = 0;
    std::unique_ptr<Engine> engine_;
};

// How the effect base calls its algorithm. The phaser's and the twin-tap delay's algorithms
// (SorvaneAlgoBasis) name their calls this way, build with the effect's own channel counts and
// follow the host tempo; an algorithm named otherwise gives the base calls of its own.
template <class Algo>
struct SorvaneAlgoCalls {
    static constexpr bool kConnectedChannels = false;  // true: built for the connected channels
    static constexpr bool kFollowsTempo = true;
    static void start(Algo& a) { a.OnStartProcessing(); }
    static void stop(Algo& a) { a.OnStopProcessing(); }
    static int groupDelay(Algo& a) { return a.GetGroupDelay(); }
    static void setParameter(Algo& a, COpcodesBasis* table) { a.SetParameter(table); }
    static void getParameter(Algo& a, COpcodesBasis* table) { a.GetParameter(table); }
    static void setTempo(Algo& a, double bpm) { a.SetTempo(bpm); }
    static void process(Algo& a, float** inputs, float** outputs, int frames, int accumulate) {
        a.ProcessSamples(inputs, outputs, frames, accumulate);
    }
};

// The effect base of the three bundles: the algorithm's life, silence before it exists and the
// hand-over of the parameter table at the start of every block. Opcodes is the table; Editor
// is made with the effect and the table and attaches itself to the effect.
template <class Opcodes, class Algo, class Editor, class Calls = SorvaneAlgoCalls<Algo>>
class EffectPlugInBasis : public CPluginBasis {
public:
    EffectPlugInBasis(audioMasterCallback audioMaster, int32_t uniqueID, int32_t numParams,
                      int32_t numStored, int32_t numPrograms)
        : CPluginBasis(audioMaster, 2, 2, uniqueID, numParams, numStored, numPrograms) {
        setAlgorithmReady(false);
    }
    ~EffectPlugInBasis() override {
        setAlgorithmReady(false);
        delete opcodes;
        opcodes = nullptr;
    }

    bool initialize() override {
        initialised_ = true;
        opcodes = new Opcodes;
        NewEditor();
        initPrograms();
        return true;
    }
    void initUI() override {}
    // Without memory for it the effect works without an editor.
    void NewEditor() override { new (std::nothrow) Editor(this, opcodes); }
    void NewAlgo(int32_t inputs, int32_t sampleRate, int32_t outputs, int32_t blockSize) override {
        if (initialised_) algo_ = std::make_unique<Algo>(inputs, sampleRate, outputs, blockSize);
    }
    void initAlgo() override {
        setAlgorithmReady(false);
        algo_.reset();
        if constexpr (Calls::kConnectedChannels)
            NewAlgo(lastInputs, static_cast<int32_t>(sampleRate), lastOutputs, blockSize);
        else
            NewAlgo(cEffect.numInputs, static_cast<int32_t>(sampleRate), cEffect.numOutputs, blockSize);
        if (algo_) {
            Calls::start(*algo_);
            setInitialDelay(Calls::groupDelay(*algo_));
            Calls::setParameter(*algo_, opcodes);
            setAlgorithmReady(true);
        }
        if (opcodes) opcodes->modifyParams();
    }
    void resume() override {
        if (hostChanged()) initAlgo();
        if (algo_) Calls::start(*algo_);
    }
    void suspend() override {
        if (algo_) Calls::stop(*algo_);
    }
    void process(float** inputs, float** outputs, int32_t frames) override {
        if (isAlgorithmReady() && initialised_) processSamples(inputs, outputs, frames, 1);
    }
    void processReplacing(float** inputs, float** outputs, int32_t frames) override {
        if (isAlgorithmReady() && initialised_) {
            processSamples(inputs, outputs, frames, 0);
        } else if (outputs) {
            // Before the algorithm exists a replacing host still gets defined output: silence.
            for (int32_t c = 0; c < cEffect.numOutputs; ++c)
                if (outputs[c]) std::fill_n(outputs[c], std::max(frames, 0), 0.0f);
        }
    }
    void processSamples(float** inputs, float** outputs, int32_t frames, int32_t accumulate) override {
        if (!algo_ || !inputs || !outputs || frames <= 0) return;
        if constexpr (Calls::kFollowsTempo)
            if (const ZovTimeInfo* info = getTimeInfo(kZovTempoValid))
                if (info->flags & kZovTempoValid) Calls::setTempo(*algo_, info->tempo);  // the exact tempo
        if (opcodes->loadDepth.load(std::memory_order_relaxed) <= 0) Calls::setParameter(*algo_, opcodes);
        Calls::process(*algo_, inputs, outputs, frames, accumulate);
        if (opcodes->readBackPending.load(std::memory_order_relaxed)) {
            Calls::getParameter(*algo_, opcodes);
            opcodes->readBackPending.store(false, std::memory_order_relaxed);
        }
    }

    int32_t getPlugCategory() override { return kPlugCategEffect; }
    bool getVendorString(char* text) override {
        if (!text) return false;
        zovCopyText(text, "Valdren Digital Audio", kZovMaxVendorStrLen);
        return true;
    }

    Algo* algorithm() const { return algo_.get(); }
    bool isInitialised() const { return initialised_; }

protected:
    // The editor, when one is attached, hears of a value.
    void tellEditor(int32_t index, float value) {
        if (AEffGUIEditor* gui = guiEditor()) gui->setParameter(index, value);
    }

    std::unique_ptr<Algo> algo_;
    bool initialised_ = false;
};

// The phaser's and the twin-tap delay's effect base: the older generation's chunks and the
// texts both show and read.
template <class Opcodes, class Algo, class Editor>
class SorvanePlugInBasis : public EffectPlugInBasis<Opcodes, Algo, Editor> {
    using Base = EffectPlugInBasis<Opcodes, Algo, Editor>;

public:
    SorvanePlugInBasis(audioMasterCallback audioMaster, int32_t uniqueID, int32_t numParams,
                       int32_t numStored, int32_t numPrograms, int32_t oldValues)
        : Base(audioMaster, uniqueID, numParams, numStored, numPrograms),
          oldChunkSize_(oldValues * 4 + 64) {}

    // A program or bank of today's size is copied, one of the older generation converted;
    // any other size changes nothing.
    int32_t setChunk(void* data, int32_t size, bool isProgram) override {
        if (!data) return 0;
        const int32_t count = isProgram ? 1 : this->numPrograms;
        if (size == this->chunkSize * count) return CPluginBasis::setChunk(data, size, isProgram);
        if (size == oldChunkSize_ * count) {
            mapL5Chunk(data, size, isProgram);
            this->setProgParam(this->curProgram);
        }
        return 0;
    }
    virtual void mapL5Chunk(void* data, int32_t size, bool isProgram) = 0;

protected:
    using Base::algo_;
    using Base::initialised_;
    uint8_t* program(int32_t p) { return this->programData(p); }

    // How both effects show a value: a switch as "off" or "on", a note value as its text
    // (held inside the table), anything else with one decimal.
    static void showValue(char* text, float v, bool isSwitch, bool isBeat) {
        if (isSwitch)
            std::strcpy(text, v == 0.0f ? "off" : "on");
        else if (isBeat)
            std::strcpy(text, tempo::tempoTextTab[tempo::beatIndex(v)]);
        else
            std::snprintf(text, kZovMaxDisplayLen, "%2.1f", v);
    }
    // A typed note value (',' already made '.'): its index, and the sync length lengthIndex as
    // the note value's quarters times TmpSync. A text that is none of them changes nothing.
    void typeBeat(int32_t index, const char* text, int32_t tmpSyncIndex, int32_t lengthIndex) {
        const int beat = tempo::findBeatText(text);
        if (beat < 0) return;
        this->opcodes->setParamValue(index, float(beat));
        this->opcodes->setParamValue(lengthIndex, this->opcodes->showParamValue(tmpSyncIndex) * tempo::tempoValueTab[beat]);
    }
    // A typed number, held within the parameter's range as the host's own values are (a
    // feedback of 500 % would be a loop gain of 5).
    void typeNumber(int32_t index, const char* text) {
        if (const stParameterInfo* info = this->opcodes->getInfo(index))
            this->opcodes->setParamValue(index, valuetext::readNumberClamped(text, info->min, info->max));
    }

    int32_t oldChunkSize_;
};

// createEffectInstance for any of the bundles; a failed allocation tells the user.
template <class PlugIn>
CPluginBasis* createSorvaneEffect(audioMasterCallback audioMaster) {
    CPluginBasis* effect = new (std::nothrow) PlugIn(audioMaster);
    if (!effect) zovStopAlert(kOutOfMemory);
    return effect;
}

}  // namespace sorvane
