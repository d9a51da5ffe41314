#include "project/export/AC3PlugInDecoder.h"

#include "project/export/PlugInByName.h"
#include "zovhost/plugins/ANEffect.h"

#include <thread>

namespace lumetra {

std::unique_ptr<AC3PlugInDecoder> AC3PlugInDecoder::create()
{
    ANEffect* effect = openPlugInByName(kPlugInName);
    if (!effect)
        return nullptr;
    effect->dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    return std::unique_ptr<AC3PlugInDecoder>(new AC3PlugInDecoder(effect));
}

void AC3PlugInDecoder::installAsSource()
{
    // The plug-in manager belongs to the thread that installs this (the start-up hooks'):
    // files read elsewhere (the waveform worker, the disk reader) decode through the module.
    static std::thread::id installer;
    installer = std::this_thread::get_id();
    AC3Decoder::setPlugInSource([]() -> std::unique_ptr<AC3Decoder> {
        if (std::this_thread::get_id() != installer)
            return nullptr;
        return create();
    });
}

AC3PlugInDecoder::~AC3PlugInDecoder()
{
    effect_->dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
    closePlugIn(effect_);
}

int32_t AC3PlugInDecoder::decode(const uint8_t* frame, int32_t bytes, float* const* outputs, int32_t capacity,
                                 int32_t& produced)
{
    produced = 0;
    int32_t consumed = 0, written = 0;
    // The byte side is one plane; the plug-in only reads it.
    float* in[1] = {reinterpret_cast<float*>(const_cast<uint8_t*>(frame))};
    ZovVariableIo io{in, const_cast<float**>(outputs), bytes, capacity, &consumed, &written};
    const intptr_t channels = effect_->dispatch(effProcessVarIo, 0, 0, &io, 0.0f);
    if (channels <= 0 || channels > kMaxChannels)
        return 0;
    produced = written;
    return int32_t(channels);
}

void AC3PlugInDecoder::reset()
{
    effect_->dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
    effect_->dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
}

} // namespace lumetra
