/*
 * Encodes AC-3 by turning the unit's calls into dispatcher calls on one plug-in instance, which
 * the unit owns from create to its destructor. setActive is the gate: it sends the program, the
 * connected inputs and the rate, switches the plug-in on and asks it for an error, and process
 * gives nothing until that has succeeded. applyProgram and takeProgram carry the program to and
 * from the plug-in as display text.
 */
#include "project/export/AC3PlugInEncoderUnit.h"

#include "project/export/PlugInByName.h"
#include "zovhost/plugins/ANEffect.h"

#include <cstdlib>
#include <string>

namespace lumetra {

AC3PlugInEncoderUnit* AC3PlugInEncoderUnit::create()
{
    ANEffect* effect = openPlugInByName(kPlugInName);
    if (!effect)
        return nullptr;
    return new AC3PlugInEncoderUnit(effect);
}

AC3PlugInEncoderUnit::AC3PlugInEncoderUnit(ANEffect* effect) : effect_(effect) { }

// The plug-in is switched off before it is closed, and only if setActive had left it on.
AC3PlugInEncoderUnit::~AC3PlugInEncoderUnit()
{
    if (active_)
        effect_->dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
    closePlugIn(effect_);
}

void AC3PlugInEncoderUnit::setSampleRate(double rate)
{
    AC3EncoderUnit::setSampleRate(rate);
    effect_->dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
}

void AC3PlugInEncoderUnit::setBlockSize(int32_t samples)
{
    AC3EncoderUnit::setBlockSize(samples);
    effect_->dispatch(effSetBlockSize, 0, samples, nullptr, 0.0f);
}

bool AC3PlugInEncoderUnit::setActive(bool on)
{
    lastError_.clear();
    if (!on) {
        if (active_)
            effect_->dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
        active_ = false;
        return true;
    }
    if (channels_ < 1 || channels_ > kMaxChannels) {
        lastError_ = "An AC-3 stream holds 1 to 6 channels";
        return false;
    }
    // The layout from the inputs connected.
    if (!applyProgram())
        return false;
    // One bit per connected input, from bit 0 up: 2 channels give (1 << 2) - 1 = 3, 6 channels
    // give 63.
    effect_->inputConnections = (uint64_t(1) << channels_) - 1;
    effect_->dispatch(effSetSampleRate, 0, 0, nullptr, float(sampleRate_));
    effect_->dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    char error[256] = {};
    // The plug-in is asked only after it is switched on; any answer but 0 means the start failed,
    // so it is switched off again and its text becomes the last error.
    if (effect_->dispatch(effGetErrorText, 0, 0, error, 0.0f) != 0) {
        effect_->dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
        lastError_ = error;
        return false;
    }
    active_ = true;
    return true;
}

int32_t AC3PlugInEncoderUnit::process(const float* const* inputs, int32_t count, uint8_t* output, int32_t capacity,
                                      int32_t& produced)
{
    produced = 0;
    if (!active_ || !output)
        return 0;
    int32_t consumed = 0, written = 0;
    // The plug-in call takes planes of float pointers on both sides; the encoded bytes travel as a
    // single output plane, with capacity as its limit.
    ZovVariableIo io{const_cast<float**>(inputs), reinterpret_cast<float**>(&output), count, capacity, &consumed,
                     &written};
    if (effect_->dispatch(effProcessVarIo, 0, 0, &io, 0.0f) != 1)
        return 0;
    produced = written;
    return 1;
}

// Parameters 0, 1 and 2 are set in turn, a bit rate of 448000 going out as "448". The first
// refusal ends the loop, and the parameters before it keep their new values.
bool AC3PlugInEncoderUnit::applyProgram()
{
    // As the plug-in shows its values: kbit/s, the type, dB.
    const int32_t values[3] = {program_.bitRate / 1000, program_.serviceType, program_.dialogNormalization};
    for (int32_t i = 0; i < 3; ++i) {
        std::string text = std::to_string(values[i]);
        if (effect_->dispatch(effString2Parameter, i, 0, text.data(), 0.0f) == 0) {
            lastError_ = "The encoder refuses the value " + text;
            return false;
        }
    }
    return true;
}

bool AC3PlugInEncoderUnit::takeProgram()
{
    int32_t values[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        char text[64] = {};
        effect_->dispatch(effGetParamDisplay, i, 0, text, 0.0f);
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        // strtol stops at the first character that is no digit, so "448 kbit/s" reads as 448 and
        // becomes 448000 below. With no number at all, program_ stays as it was.
        if (end == text)
            return false;
        values[i] = int32_t(v);
    }
    program_ = {values[0] * 1000, values[1], values[2]};
    return true;
}

AC3EncoderUnit* AC3PlugInEncoderUnit::makeForExport()
{
    // An installed factory takes precedence over the plug-in, and a plug-in that does not open
    // falls through to the same call.
    if (!AC3EncoderUnit::hasFactory())
        if (AC3EncoderUnit* unit = create())
            return unit;
    return AC3EncoderUnit::create();
}

void AC3PlugInEncoderUnit::setOriginTime(double seconds)
{
    AC3EncoderUnit::setOriginTime(seconds);
    effect_->dispatch(effVendorSpecific, kZovWheelIndex, kZovOriginTimeValue, nullptr, float(seconds));
}

} // namespace lumetra
