#pragma once
// A small effect that exercises the whole framework: a stepped gain, a switch, a continuous mix,
// one internal value and one array parameter, four programs, an algorithm on the limiter
// template and an editor with a frame that paints the host surface.

#include "effects/framework/basis/CPluginBasis.h"
#include "effects/framework/editor/AEffGUIEditor.h"
#include "effects/framework/editor/CEditorFrame.h"
#include "effects/framework/vdr_std/CProcessSamplesBasis.h"
#include "effects/framework/vdr_std/SmoothParameter.h"

namespace zovtest {

enum : int32_t { kGain = 0, kMute, kMix, kNumParams, kSmooth = kNumParams, kCurve, kNumStored };
inline constexpr int32_t kNumPrograms = 4;
inline constexpr int32_t kCurveBytes = 16;
inline constexpr int32_t kUniqueID = int32_t(lumetra::fourcc("ZTst"));
// Test queries through effVendorSpecific: index kQuery, value one of these, ptr a 1024-byte text.
inline constexpr int32_t kQuery = int32_t(lumetra::fourcc("ZTst"));
inline constexpr intptr_t kQueryRoot = lumetra::fourcc("Root");
inline constexpr intptr_t kQueryVersion = lumetra::fourcc("Vers");
inline constexpr intptr_t kQueryNotice = lumetra::fourcc("Note");
inline constexpr intptr_t kQueryArtwork = lumetra::fourcc("Bmp ");   // path of bmp01000.bmp

class TestOpcodes : public COpcodesBasis {
public:
    TestOpcodes();
};

class TestAlgo : public vdr_std::CLimitSamples<float> {
public:
    TestAlgo(int32_t inputs, int32_t outputs, int32_t maxFrames);
    void setGain(float gain) { smoothGain = gain; }
    void setMix(float mix) { this->mix = mix; }
    void setAccumulate(bool on) { accumulate = on; }
    void processAlgorithm(float** in, float** out, int frames) override;

private:
    vdr_std::SmoothParameter<float> smoothGain{0.05f};
    float mix = 1.0f;
    bool accumulate = false;
};

class TestFrame : public CEditorFrame {
public:
    explicit TestFrame(ZovSurface* surface) : surface(surface) {}
    void editorDraw(const ERect* area) override;
    void editorMouse(int32_t x, int32_t y) override;
    intptr_t editorKeyDown(ZovKeyCode& key) override;
    intptr_t editorKeyUp(ZovKeyCode&) override { return -1; }
    bool editorWheel(float distance) override;
    void editorIdle() override { ++idles; }

    ZovSurface* surface;
    int32_t draws = 0, idles = 0, mice = 0;
    float wheel = 0.0f;
    ZovKeyCode lastKey{};
};

class TestEditor : public AEffGUIEditor {
public:
    explicit TestEditor(ZovEffect* effect);
    intptr_t open(void* window) override;
    void update() override { ++updates; }
    void setParameter(int32_t index, float value) override;
    void setParamArray(int32_t index, void* data, int32_t size, unsigned long offset) override;

    TestFrame* testFrame() const { return static_cast<TestFrame*>(frame); }
    int32_t updates = 0;
    int32_t lastIndex = -1;
    float lastValue = -1.0f;
    int32_t arrays = 0;
};

class TestPlugIn : public CPluginBasis {
public:
    explicit TestPlugIn(audioMasterCallback audioMaster);
    ~TestPlugIn() override;

    bool initialize() override;
    void initAlgo() override;
    void NewEditor() override;
    void NewAlgo(int32_t inputs, int32_t sampleRate, int32_t outputs, int32_t blockSize) override;
    void resume() override;
    void suspend() override;
    void processSamples(float** inputs, float** outputs, int32_t frames, int32_t accumulate) override;
    bool getEffectName(char* name) override;
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    TestEditor* testEditor() const { return static_cast<TestEditor*>(editor); }
    TestAlgo* algorithm() const { return algo; }
    int32_t algorithmsMade = 0;

    // For the entry's failure paths: initialize answers false, or throws.
    static bool failInitialize;
    static bool throwInInitialize;
    static int32_t live;   // instances alive

private:
    TestAlgo* algo = nullptr;
};

}
