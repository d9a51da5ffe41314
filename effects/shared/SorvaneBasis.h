#pragma once
// What the phaser and the twin-tap delay share, built from one pattern: the algorithm base
// that adapts an engine to the limiter template, and the effect base that builds it, follows
// the host tempo and hands the parameter table over at the start of every block.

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

// The effect base of both bundles. Algo derives from SorvaneAlgoBasis; Opcodes is the table;
// Editor is made with the effect and the table and attaches itself to the effect.
template <class Opcodes, class Algo, class Editor>
class SorvanePlugInBasis : public CPluginBasis {
public:
    SorvanePlugInBasis(audioMasterCallback audioMaster, int32_t uniqueID, int32_t numParams,
                       int32_t numStored, int32_t numPrograms, int32_t oldValues)
        : CPluginBasis(audioMaster, 2, 2, uniqueID, numParams, numStored, numPrograms),
          oldChunkSize_(oldValues * 4 + 64) {
        setAlgorithmReady(false);
    }
    ~SorvanePlugInBasis() override {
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
        NewAlgo(cEffect.numInputs, static_cast<int32_t>(sampleRate), cEffect.numOutputs, blockSize);
        if (algo_) {
            algo_->OnStartProcessing();
            setInitialDelay(algo_->GetGroupDelay());
            algo_->SetParameter(opcodes);
            setAlgorithmReady(true);
        }
        if (opcodes) opcodes->modifyParams();
    }
    void resume() override {
        if (hostChanged()) initAlgo();
        if (algo_) algo_->OnStartProcessing();
    }
    void suspend() override {
        if (algo_) algo_->OnStopProcessing();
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
        if (const ZovTimeInfo* info = getTimeInfo(kZovTempoValid))
            if (info->flags & kZovTempoValid) algo_->SetTempo(info->tempo);  // the exact tempo
        if (opcodes->loadDepth.load(std::memory_order_relaxed) <= 0) algo_->SetParameter(opcodes);
        algo_->ProcessSamples(inputs, outputs, frames, accumulate);
        if (opcodes->readBackPending.load(std::memory_order_relaxed)) {
            algo_->GetParameter(opcodes);
            opcodes->readBackPending.store(false, std::memory_order_relaxed);
        }
    }
    // A program or bank of today's size is copied, one of the older generation converted;
    // any other size changes nothing.
    int32_t setChunk(void* data, int32_t size, bool isProgram) override {
        if (!data) return 0;
        const int32_t count = isProgram ? 1 : numPrograms;
        if (size == chunkSize * count) return CPluginBasis::setChunk(data, size, isProgram);
        if (size == oldChunkSize_ * count) {
            mapL5Chunk(data, size, isProgram);
            setProgParam(curProgram);
        }
        return 0;
    }
    virtual void mapL5Chunk(void* data, int32_t size, bool isProgram) = 0;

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
    uint8_t* program(int32_t p) { return programData(p); }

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
        opcodes->setParamValue(index, float(beat));
        opcodes->setParamValue(lengthIndex, opcodes->showParamValue(tmpSyncIndex) * tempo::tempoValueTab[beat]);
    }
    // A typed number, held within the parameter's range as the host's own values are (a
    // feedback of 500 % would be a loop gain of 5).
    void typeNumber(int32_t index, const char* text) {
        if (const stParameterInfo* info = opcodes->getInfo(index))
            opcodes->setParamValue(index, valuetext::readNumberClamped(text, info->min, info->max));
    }

    std::unique_ptr<Algo> algo_;
    bool initialised_ = false;
    int32_t oldChunkSize_;
};

// createEffectInstance for either bundle; a failed allocation tells the user.
template <class PlugIn>
CPluginBasis* createSorvaneEffect(audioMasterCallback audioMaster) {
    CPluginBasis* effect = new (std::nothrow) PlugIn(audioMaster);
    if (!effect) zovStopAlert(kOutOfMemory);
    return effect;
}

}  // namespace sorvane
