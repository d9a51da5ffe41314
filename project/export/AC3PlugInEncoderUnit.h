#pragma once
// AC3PlugInEncoderUnit: the AC-3 export's encoder as the plug-in "SorvaneDolbyDigitalEncoder",
// made by name through the plug-in host. The file handler drives it as any AC3EncoderUnit;
// each call goes to the plug-in's dispatcher: the rate (opcode 10), the block size (11), on
// and off (12, after the program and the connected inputs for the channels are set), the
// chunks (41) and the export's start ('OrTi', 50).
#include "audio/files/codecs/AC3EncoderUnit.h"

namespace lumetra {

class ANEffect;

class AC3PlugInEncoderUnit : public AC3EncoderUnit {
public:
    static constexpr const char* kPlugInName = "SorvaneDolbyDigitalEncoder";

    // A unit over a new instance of the listed plug-in; none when it is not listed or does
    // not open.
    static AC3PlugInEncoderUnit* create();
    ~AC3PlugInEncoderUnit() override;

    void setSampleRate(double rate) override;
    void setBlockSize(int32_t samples) override;
    bool setActive(bool on) override;
    int32_t process(const float* const* inputs, int32_t count, uint8_t* output, int32_t capacity,
                    int32_t& produced) override;
    void setOriginTime(double seconds) override;

    ANEffect* getEffect() const { return effect_; }
    // The unit's program onto the plug-in's parameters; false (the reason in getLastError)
    // when it refuses a value.
    bool applyProgram();
    // The plug-in's parameters as the unit's program; false when one cannot be read.
    bool takeProgram();
    // The encoder for an export: the plug-in when it is listed and no test unit is installed,
    // else the module's unit; none without either.
    static AC3EncoderUnit* makeForExport();

private:
    explicit AC3PlugInEncoderUnit(ANEffect* effect);
    ANEffect* effect_ = nullptr; // ours until closePlugIn gives it back
};

} // namespace lumetra
