// "SorvaneDolbyDigitalDecoder": the AC-3 decoder as a variable-rate plug-in over the decoder
// module's code (liba52: full dynamic range, no downmix, no dither). One byte input, six float
// outputs. Each effProcessVarIo call takes one whole frame (sync word first, standard word
// order) on the byte side, writes up to numSamplesOutput samples per channel (at most 4096)
// and answers the frame's channel count, 0 when it does not decode. Switching the plug-in off
// and on again forgets the overlap carried from the last frame.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "effects/framework/basis/CPluginBasis.h"
#include "effects/framework/zov/ZovEntry.h"

extern "C" {
void* Ac3DecoderOpen();
int32_t Ac3DecoderDecode(void* decoder, const uint8_t* frame, int32_t bytes, float* const* outputs, int32_t capacity,
                         int32_t* produced);
void Ac3DecoderReset(void* decoder);
void Ac3DecoderClose(void* decoder);
}

const char* strPresetData = nullptr;
int32_t lPresetLength = 0;
namespace UI_Lib {
const char* g_strPluginName = "SorvaneDolbyDigitalDecoder";
}

namespace {

constexpr int32_t kUniqueId = 0x53444444; // 'SDDD'
constexpr int32_t kChannels = 6;
constexpr int32_t kOutputCapacity = 4096;

class DolbyDigitalDecoder final : public CPluginBasis {
public:
    explicit DolbyDigitalDecoder(audioMasterCallback master)
        : CPluginBasis(master, 1, kChannels, kUniqueId, 0, 0, 1), decoder(Ac3DecoderOpen())
    {
        canMono(false);
    }
    ~DolbyDigitalDecoder() override
    {
        if (decoder)
            Ac3DecoderClose(decoder);
    }

    bool initialize() override { return decoder != nullptr; }
    int32_t getPlugCategory() override { return kPlugCategEffect; }
    void resume() override
    {
        if (decoder)
            Ac3DecoderReset(decoder);
    }
    intptr_t canDo(char* text) override { return std::strcmp(text, "supportsVariableIo") == 0 ? 1 : -1; }
    bool getEffectName(char* name) override
    {
        std::snprintf(name, 32, "%s", UI_Lib::g_strPluginName);
        return true;
    }

    intptr_t dispatcher(int32_t opCode, int32_t index, intptr_t value, void* ptr, float opt) override
    {
        if (opCode == effProcessVarIo)
            return decode(static_cast<ZovVariableIo*>(ptr));
        return CPluginBasis::dispatcher(opCode, index, value, ptr, opt);
    }

    void setParameter(int32_t, float) override {}
    float getParameter(int32_t) override { return 0.0f; }
    void setProgram(int32_t) override {}
    void getProgramName(char* name) override { std::snprintf(name, 24, "Default"); }
    void setProgramName(char*) override {}
    int32_t getChunk(void**, bool) override { return 0; }
    int32_t setChunk(void*, int32_t, bool) override { return 0; }

    // A plain process call carries no frames: the outputs are silent.
    void processReplacing(float**, float** outputs, int32_t frames) override
    {
        for (int32_t c = 0; c < kChannels && outputs; ++c)
            if (outputs[c])
                std::fill(outputs[c], outputs[c] + std::max(frames, 0), 0.0f);
    }
    void process(float**, float**, int32_t) override {}

private:
    int32_t decode(ZovVariableIo* io)
    {
        if (!io || !io->numSamplesInputProcessed || !io->numSamplesOutputProcessed)
            return 0;
        *io->numSamplesInputProcessed = 0;
        *io->numSamplesOutputProcessed = 0;
        if (!decoder || !io->inputs || !io->inputs[0] || !io->outputs || io->numSamplesInput <= 0
            || io->numSamplesOutput <= 0)
            return 0;
        for (int32_t c = 0; c < kChannels; ++c)
            if (!io->outputs[c])
                return 0;
        const int32_t capacity = std::min(io->numSamplesOutput, kOutputCapacity);
        int32_t produced = 0;
        const int32_t channels = Ac3DecoderDecode(decoder, reinterpret_cast<const uint8_t*>(io->inputs[0]),
                                                  io->numSamplesInput, io->outputs, capacity, &produced);
        if (channels <= 0)
            return 0;
        *io->numSamplesInputProcessed = io->numSamplesInput;
        *io->numSamplesOutputProcessed = std::min(produced, capacity);
        return channels;
    }

    void* decoder = nullptr;
};

} // namespace

CPluginBasis* createEffectInstance(audioMasterCallback audioMaster)
{
    return new (std::nothrow) DolbyDigitalDecoder(audioMaster);
}
