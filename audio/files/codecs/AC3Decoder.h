#pragma once
// AC3Decoder: one AC-3 frame in, its samples per channel out. The program's
// decoder comes from the decoder module ("ac3decoder"), loaded when the first
// file is read; tests put their own in through the factory.
#include <cstdint>
#include <functional>
#include <memory>

namespace lumetra {

class FDynamicLibrary;

class AC3Decoder {
public:
    // Samples per channel of one frame.
    static constexpr int32_t kFrameSamples = 1536;
    static constexpr int32_t kMaxChannels = 6;

    virtual ~AC3Decoder() = default;
    // Decodes one frame (sync word first, standard word order) into
    // outputs[0..5], at most capacity samples each; the channel count and the
    // samples per channel, or 0 when the frame does not decode.
    virtual int32_t decode(const uint8_t* frame, int32_t bytes, float* const* outputs, int32_t capacity,
                           int32_t& produced) = 0;
    // Forgets what the last frame carried over, as before the first.
    virtual void reset() = 0;

    using Factory = std::function<std::unique_ptr<AC3Decoder>()>;
    // A decoder from the factory set, else from the module; none when the module
    // is missing or refuses.
    static std::unique_ptr<AC3Decoder> create();
    // Null restores the module.
    static void setFactory(Factory factory);
    // A decoder from outside the module (the decoder plug-in), asked after the factory and
    // before the module; it answers none when it has none to give. Null removes it.
    static void setPlugInSource(Factory source);
};

} // namespace lumetra
