/*
 * Runs a stereo test effect that scales its input by a smoothed gain blended with the dry signal.
 * createEffectInstance only constructs the plug-in; initialize then makes the stored parameters,
 * the editor and the programs, and resume builds the algorithm when the host settings have
 * changed. Each processSamples call carries modified parameter values into the algorithm before
 * running it. The counters and last-seen values in the frame, editor and plug-in exist to be read
 * from outside.
 */
#include "effects/framework/tests/bundle/ZovTestEffect.h"

#include <cmath>
#include <cstring>
#include <new>

#include "effects/framework/editor/CResourceInfo.h"
#include "effects/framework/editor/ZovBundle.h"
#include "effects/framework/zov/ZovEntry.h"

namespace zovtest {

// The host is told of kNumParams = 3 parameters, while five are stored: kSmooth (3) and kCurve (4)
// lie past the host's range.
TestOpcodes::TestOpcodes() : COpcodesBasis(kNumStored)
{
    initParam(kGain, 0.0f, -24.0f, 12.0f, 0.1f, "dB", "Gain");
    initParam(kMute, 0.0f, 0.0f, 1.0f, 1.0f, "", "Mute");
    initParam(kMix, 100.0f, 0.0f, 100.0f, 0.0f, "%", "Mix");
    initParam(kSmooth, 10.0f, 0.0f, 100.0f, 0.0f, "ms", "Smooth");
    initParam(kCurve, 0.0f, 0.0f, 1.0f, 0.0f, "", "Curve", -1, 1, kCurveBytes);
}

TestAlgo::TestAlgo(int32_t inputs, int32_t outputs, int32_t maxFrames)
    : vdr_std::CLimitSamples<float>(inputs, maxFrames, outputs)
{
    // The smoother's own starting value is 0, so without this a new algorithm would fade in.
    smoothGain.setValueImmediate(1.0f);
}

// The ramp advances once per frame, outside the channel loop, so all channels get the same gain.
// With gain 0.5 and mix 0.25 the factor is 0.5 * 0.25 + 0.75 = 0.875. Outputs beyond the last
// input reuse that input, so one input feeds both of two outputs.
void TestAlgo::processAlgorithm(float** in, float** out, int frames)
{
    for (int n = 0; n < frames; ++n) {
        float g = smoothGain.getValue() * mix + (1.0f - mix);
        for (int c = 0; c < numOutputs; ++c) {
            float x = in[c < numInputs ? c : numInputs - 1][n] * g;
            out[c][n] = accumulate ? out[c][n] + x : x;
        }
    }
}

// The frame paints its surface one colour per draw, so tests can see the pixels move.
void TestFrame::editorDraw(const ERect*)
{
    // Counted before the surface check, so a draw without a surface still shows in the count.
    ++draws;
    if (!surface || !surface->pixels)
        return;
    int32_t w = 0, h = 0, rowBytes = 0;
    uint8_t* p = surface->pixels(surface, &w, &h, &rowBytes);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Rows are stepped by rowBytes and not by w * 4, because a surface may pad its rows.
            uint8_t* px = p + y * rowBytes + x * 4;
            // The cast wraps at 256: the seventh draw gives 280, stored as 24. Successive draws
            // therefore always differ, and the sequence repeats after 32 draws.
            px[0] = uint8_t(draws * 40);
            px[1] = 0x20;
            px[2] = 0x40;
            px[3] = 0xFF;
        }
    if (surface->invalidate)
        surface->invalidate(surface, nullptr);
}

void TestFrame::editorMouse(int32_t, int32_t) { ++mice; }

intptr_t TestFrame::editorKeyDown(ZovKeyCode& key)
{
    lastKey = key;
    return key.character == 'a' ? 1 : -1;
}

bool TestFrame::editorWheel(float distance)
{
    wheel += distance;
    return true;
}

TestEditor::TestEditor(ZovEffect* e) : AEffGUIEditor(e)
{
    rect = ERect{0, 0, 100, 200};
}

intptr_t TestEditor::open(void* window)
{
    // The base opens first, since the frame is built on whatever getSurface() answers afterwards.
    AEffGUIEditor::open(window);
    setFrame(new (std::nothrow) TestFrame(getSurface()));
    return frame ? 1 : 0;
}

void TestEditor::setParameter(int32_t index, float value)
{
    lastIndex = index;
    lastValue = value;
    AEffGUIEditor::setParameter(index, value);
}

void TestEditor::setParamArray(int32_t, void*, int32_t, unsigned long) { ++arrays; }

bool TestPlugIn::failInitialize = false;
bool TestPlugIn::throwInInitialize = false;
int32_t TestPlugIn::live = 0;

TestPlugIn::TestPlugIn(audioMasterCallback audioMaster)
    : CPluginBasis(audioMaster, 2, 2, kUniqueID, kNumParams, kNumStored, kNumPrograms)
{
    ++live;
}

TestPlugIn::~TestPlugIn()
{
    --live;
    delete algo;
    delete opcodes;
}

bool TestPlugIn::initialize()
{
    CPluginBasis::initialize();
    // Both failure switches act before the parameters and the editor are made, and the throw wins
    // when both are set.
    if (throwInInitialize)
        throw std::bad_alloc();
    if (failInitialize)
        return false;
    opcodes = new TestOpcodes;
    NewEditor();
    initPrograms();
    return true;
}

void TestPlugIn::NewEditor() { new TestEditor(this); }

// Needs opcodes, so initialize must have succeeded first. The ready flag is down while the old
// algorithm is replaced. A new algorithm starts at gain 1 and mix 1, and processSamples forwards
// only modified parameters, hence modifyParams before the flag goes up again.
void TestPlugIn::NewAlgo(int32_t inputs, int32_t, int32_t outputs, int32_t)
{
    setAlgorithmReady(false);
    delete algo;
    algo = new TestAlgo(inputs, outputs, 64);
    ++algorithmsMade;
    opcodes->modifyParams();
    setAlgorithmReady(true);
}

// NewAlgo here ignores the sample rate and block size, so only the channel counts shape the
// algorithm.
void TestPlugIn::initAlgo() { NewAlgo(cEffect.numInputs, int32_t(sampleRate), cEffect.numOutputs, blockSize); }

void TestPlugIn::resume()
{
    if (hostChanged())
        initAlgo();
}

void TestPlugIn::suspend() {}

void TestPlugIn::processSamples(float** inputs, float** outputs, int32_t frames, int32_t accumulate)
{
    if (!algo || !inputs || !outputs)
        return;
    // While loadDepth is not zero the parameters are left unread and the block runs with the gain
    // and mix already set.
    if (opcodes->loadDepth.load(std::memory_order_relaxed) == 0) {
        if (opcodes->isParamModified(kGain) || opcodes->isParamModified(kMute)) {
            float dB = opcodes->getParamValue(kGain);
            bool mute = opcodes->getParamValue(kMute) >= 0.5f;
            // Gain and mute share one target: mute gives 0, otherwise -20 dB gives 0.1. The
            // algorithm ramps there instead of jumping.
            algo->setGain(mute ? 0.0f : std::pow(10.0f, dB / 20.0f));
        }
        if (opcodes->isParamModified(kMix))
            algo->setMix(opcodes->getParamValue(kMix) / 100.0f);
    }
    algo->setAccumulate(accumulate != 0);
    algo->processSamples(inputs, outputs, frames);
    if (opcodes->readBackPending.exchange(false, std::memory_order_relaxed)) {
        // This algorithm has no state to report.
    }
}

bool TestPlugIn::getEffectName(char* name)
{
    zovCopyText(name, "ZovTest", kZovMaxVendorStrLen);
    return true;
}

intptr_t TestPlugIn::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    if (index != kQuery)
        return CPluginBasis::vendorSpecific(index, value, ptr, opt);
    char* text = static_cast<char*>(ptr);
    if (!text)
        return 0;
    if (value == kQueryRoot) {
        // Without a bundle the text is still written, as an empty string, and only the answer 0
        // tells the difference.
        zovCopyText(text, gBundleRef ? gBundleRef->root.c_str() : "", 1024);
        return gBundleRef ? 1 : 0;
    }
    if (value == kQueryArtwork) {
        zovCopyText(text, zovBundleResourcePath("bmp01000.bmp").c_str(), 1024);
        return 1;
    }
    CResourceInfo info;
    if (value == kQueryVersion)
        info.getFileVersion(text);
    else if (value == kQueryNotice)
        info.getCopyright(text);
    else
        return 0;
    return 1;
}

}

CPluginBasis* createEffectInstance(audioMasterCallback audioMaster)
{
    // A failed allocation gives null, but an exception from the constructor still reaches the
    // caller.
    return new (std::nothrow) zovtest::TestPlugIn(audioMaster);
}
