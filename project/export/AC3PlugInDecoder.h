#pragma once
// AC3PlugInDecoder: AC-3 reading through the plug-in "SorvaneDolbyDigitalDecoder", made by
// name through the plug-in host: one frame per variable-rate call (opcode 41), switched off
// and on (12) to forget the last frame. installAsSource makes it what AC3Decoder::create
// gives while the plug-in is listed.
#include "audio/files/codecs/AC3Decoder.h"

namespace lumetra {

class ANEffect;

class AC3PlugInDecoder final : public AC3Decoder {
public:
    static constexpr const char* kPlugInName = "SorvaneDolbyDigitalDecoder";

    // None when the plug-in is not listed or does not open.
    static std::unique_ptr<AC3PlugInDecoder> create();
    static void installAsSource();

    ~AC3PlugInDecoder() override;
    int32_t decode(const uint8_t* frame, int32_t bytes, float* const* outputs, int32_t capacity,
                   int32_t& produced) override;
    void reset() override;

private:
    explicit AC3PlugInDecoder(ANEffect* effect) : effect_(effect) { }
    ANEffect* effect_; // ours until closePlugIn gives it back
};

} // namespace lumetra
