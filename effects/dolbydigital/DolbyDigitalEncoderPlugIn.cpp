// "SorvaneDolbyDigitalEncoder": the AC-3 encoder as a variable-rate plug-in over the encoder
// module's code (libavcodec's ac3). Six float inputs in Wave order (L, R, C, LFE, Ls, Rs); the
// connected ones, counted from the first, give the layout (mono, stereo, 3.0, quad, 5.0, 5.1).
// One program of three parameters: "Bit Rate" (the 19 rates, 448 kbit/s by default), "Service
// Type" (0-7) and "Dialog Normalization" (-1 ... -31 dB). Switching on opens an encoder for the
// program, the sample rate and the channels; each effProcessVarIo call then hands over at most
// 1536 samples per channel and gets the frames they complete on the byte side (its room at
// least 9216 bytes); a call of 0 samples flushes. The call answers 1, or 0 when the encoder is
// off, was refused (effGetErrorText says why) or fails.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "effects/framework/basis/CPluginBasis.h"
#include "effects/framework/zov/ZovEntry.h"
#include "platform/codecs/include/ac3enc_abi.h"

extern "C" {
int32_t ac3encOpen(const Ac3EncSettings* settings, void** handle);
int32_t ac3encEncode(void* handle, const float* const* planes, int32_t samples, uint8_t* out, int32_t capacity,
                     int32_t* produced);
void ac3encClose(void* handle);
}

const char* strPresetData = nullptr;
int32_t lPresetLength = 0;
namespace UI_Lib {
const char* g_strPluginName = "SorvaneDolbyDigitalEncoder";
}

namespace {

constexpr int32_t kUniqueId = 0x53444445; // 'SDDE'
constexpr int32_t kChannels = 6;
constexpr int32_t kNumParams = 3;
constexpr std::array<int32_t, 19> kRates
    = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr int32_t kDefaultRateIndex = 15; // 448 kbit/s
enum : int32_t { kBitRate, kServiceType, kDialogNormalization };
constexpr const char* kNames[kNumParams] = {"Bit Rate", "Service Type", "Dialog Normalization"};

// Each parameter as steps of 0..1.
constexpr int32_t kSteps[kNumParams] = {18, 7, 30};

int32_t stepOf(int32_t index, float value)
{
    const float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    return int32_t(std::lround(double(v) * kSteps[index]));
}

class DolbyDigitalEncoder final : public CPluginBasis {
public:
    explicit DolbyDigitalEncoder(audioMasterCallback master)
        : CPluginBasis(master, kChannels, 1, kUniqueId, kNumParams, kNumParams, 1)
    {
        canMono(true);
        steps = {kDefaultRateIndex, 0, 30};
    }
    ~DolbyDigitalEncoder() override { closeEncoder(); }

    bool initialize() override { return true; }
    int32_t getPlugCategory() override { return kPlugCategEffect; }
    intptr_t canDo(char* text) override { return std::strcmp(text, "supportsVariableIo") == 0 ? 1 : -1; }
    bool getEffectName(char* name) override
    {
        std::snprintf(name, 32, "%s", UI_Lib::g_strPluginName);
        return true;
    }
    bool getErrorText(char* text) override
    {
        std::snprintf(text, 256, "%s", error);
        return error[0] != 0;
    }

    void resume() override
    {
        closeEncoder();
        int32_t channels = 0;
        while (channels < kChannels && isInputConnected(channels))
            ++channels;
        const Ac3EncSettings settings{int32_t(std::lround(double(sampleRate))), std::max(channels, 1),
                                      kRates[size_t(steps[kBitRate])] * 1000, steps[kServiceType],
                                      -1 - steps[kDialogNormalization]};
        error[0] = 0;
        if (ac3encOpen(&settings, &encoder) != kAc3EncOk || !encoder) {
            encoder = nullptr;
            std::snprintf(error, sizeof error, "%d Hz, %d channels, %d kbit/s, service type %d cannot be encoded",
                          settings.sampleRate, settings.channels, settings.bitRate / 1000, settings.serviceType);
        }
        openChannels = settings.channels;
    }
    void suspend() override { closeEncoder(); }

    intptr_t dispatcher(int32_t opCode, int32_t index, intptr_t value, void* ptr, float opt) override
    {
        if (opCode == effProcessVarIo)
            return encode(static_cast<ZovVariableIo*>(ptr));
        return CPluginBasis::dispatcher(opCode, index, value, ptr, opt);
    }
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override
    {
        if (index == kZovWheelIndex && value == kZovOriginTimeValue) {
            // The stream carries no time code: the time is only kept.
            originTime = double(opt);
            return 1;
        }
        return CPluginBasis::vendorSpecific(index, value, ptr, opt);
    }

    void setParameter(int32_t index, float value) override
    {
        if (index >= 0 && index < kNumParams)
            steps[size_t(index)] = stepOf(index, value);
    }
    float getParameter(int32_t index) override
    {
        return index >= 0 && index < kNumParams ? float(steps[size_t(index)]) / float(kSteps[index]) : 0.0f;
    }
    void getParameterName(int32_t index, char* text) override
    {
        std::snprintf(text, 24, "%s", index >= 0 && index < kNumParams ? kNames[index] : "");
    }
    void getParameterLabel(int32_t index, char* text) override
    {
        std::snprintf(text, 8, "%s", index == kBitRate ? "kbit/s" : index == kDialogNormalization ? "dB" : "");
    }
    void getParameterDisplay(int32_t index, char* text) override { std::snprintf(text, 16, "%d", valueOf(index)); }
    // The value as displayed: a rate in kbit/s, a service type, a level in dB.
    bool string2parameter(int32_t index, char* text) override
    {
        if (!text || index < 0 || index >= kNumParams)
            return false;
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        if (end == text)
            return false;
        int32_t step = -1;
        if (index == kBitRate) {
            const auto* at = std::find(kRates.begin(), kRates.end(), v);
            step = at == kRates.end() ? -1 : int32_t(at - kRates.begin());
        } else if (index == kServiceType) {
            step = v >= 0 && v <= 7 ? int32_t(v) : -1;
        } else {
            step = v >= -31 && v <= -1 ? int32_t(-1 - v) : -1;
        }
        if (step < 0)
            return false;
        steps[size_t(index)] = step;
        return true;
    }
    void setProgram(int32_t) override {}
    void getProgramName(char* name) override { std::snprintf(name, 24, "Default"); }
    void setProgramName(char*) override {}
    // The program as stored: the bit rate in kbit/s, the service type and the dialog
    // normalization in dB, each a big-endian 32-bit integer.
    int32_t getChunk(void** data, bool) override
    {
        for (int32_t i = 0; i < kNumParams; ++i) {
            const uint32_t v = uint32_t(valueOf(i));
            for (int32_t b = 0; b < 4; ++b)
                chunk[size_t(i * 4 + b)] = uint8_t(v >> (24 - 8 * b));
        }
        *data = chunk.data();
        return int32_t(chunk.size());
    }
    // A stored program with any value out of range changes nothing.
    int32_t setChunk(void* data, int32_t size, bool) override
    {
        if (!data || size != int32_t(chunk.size()))
            return 0;
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::array<char[16], kNumParams> texts{};
        for (int32_t i = 0; i < kNumParams; ++i) {
            uint32_t v = 0;
            for (int32_t b = 0; b < 4; ++b)
                v = v << 8 | bytes[i * 4 + b];
            std::snprintf(texts[size_t(i)], sizeof texts[0], "%d", int32_t(v));
        }
        const std::array<int32_t, kNumParams> before = steps;
        for (int32_t i = 0; i < kNumParams; ++i)
            if (!string2parameter(i, texts[size_t(i)])) {
                steps = before;
                return 0;
            }
        return 1;
    }

    void processReplacing(float**, float** outputs, int32_t frames) override
    {
        if (outputs && outputs[0])
            std::fill(outputs[0], outputs[0] + std::max(frames, 0), 0.0f);
    }
    void process(float**, float**, int32_t) override {}

private:
    int32_t valueOf(int32_t index) const
    {
        if (index == kBitRate)
            return kRates[size_t(steps[kBitRate])];
        if (index == kServiceType)
            return steps[kServiceType];
        return index == kDialogNormalization ? -1 - steps[kDialogNormalization] : 0;
    }

    int32_t encode(ZovVariableIo* io)
    {
        if (!io || !io->numSamplesInputProcessed || !io->numSamplesOutputProcessed)
            return 0;
        *io->numSamplesInputProcessed = 0;
        *io->numSamplesOutputProcessed = 0;
        const int32_t count = io->numSamplesInput;
        if (!encoder || !io->outputs || !io->outputs[0] || count < 0 || count > kAc3EncFrameSamples
            || io->numSamplesOutput < kAc3EncOutputBytes)
            return 0;
        if (count > 0) {
            if (!io->inputs)
                return 0;
            for (int32_t c = 0; c < openChannels; ++c)
                if (!io->inputs[c])
                    return 0;
        }
        int32_t produced = 0;
        if (ac3encEncode(encoder, count > 0 ? io->inputs : nullptr, count, reinterpret_cast<uint8_t*>(io->outputs[0]),
                         io->numSamplesOutput, &produced)
            != kAc3EncOk)
            return 0;
        *io->numSamplesInputProcessed = count;
        *io->numSamplesOutputProcessed = produced;
        return 1;
    }

    void closeEncoder()
    {
        if (encoder)
            ac3encClose(encoder);
        encoder = nullptr;
    }

    std::array<int32_t, kNumParams> steps{};
    std::array<uint8_t, 4 * kNumParams> chunk{};
    void* encoder = nullptr;
    int32_t openChannels = 0;
    double originTime = 0.0;
    char error[256] = {};
};

} // namespace

CPluginBasis* createEffectInstance(audioMasterCallback audioMaster)
{
    return new (std::nothrow) DolbyDigitalEncoder(audioMaster);
}
