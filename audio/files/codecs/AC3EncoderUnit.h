#pragma once
// AC3EncoderUnit: the encoder an AC-3 export hands to the file it writes (its attribute
// "DolbyAOp Attributes"). The file handler drives it as it would an effect: the sample
// rate, the block size, switched on (which starts an encoder on the unit's program:
// bit rate, service type, dialog normalization) and off, then chunks of at most 1536
// samples per channel, each answering the AC-3 frames they complete; a call without
// samples flushes. The program's own unit runs the codec module "ac3encoder"; tests put
// their own in through the factory.
#include "foundation/object/FShared.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lumetra {

class AC3Encoder;

class AC3EncoderUnit : public FShared {
    LUMETRA_DECLARE_CLASS(AC3EncoderUnit, FShared)
public:
    static constexpr const char* kAttribute = "DolbyAOp Attributes";
    // Samples per channel of one call at most, and the room for its frames.
    static constexpr int32_t kMaxInput = 1536;
    static constexpr int32_t kOutputCapacity = 9216;
    static constexpr int32_t kMaxChannels = 6;

    struct Program {
        int32_t bitRate = 448000; // bits per second, one of the 19 AC-3 rates
        int32_t serviceType = 0; // 0-7
        int32_t dialogNormalization = -31; // -31 ... -1 dB
        bool operator==(const Program&) const = default;
    };

    AC3EncoderUnit();
    AC3EncoderUnit(const AC3EncoderUnit&) = delete;
    AC3EncoderUnit& operator=(const AC3EncoderUnit&) = delete;
    ~AC3EncoderUnit() override;
    CmObject* clone() const override { return nullptr; }

    virtual void setSampleRate(double rate) { sampleRate_ = rate; }
    virtual void setBlockSize(int32_t samples) { blockSize_ = samples; }
    // The channels of the stream (1-6, in Wave order); taken when switched on.
    virtual void setChannels(int32_t channels) { channels_ = channels; }
    // On: an encoder for the program, rate and channels (false when they are refused,
    // the reason in getLastError); off: the encoder goes, unflushed.
    virtual bool setActive(bool on);
    // One chunk (inputs[0..channels-1], count samples each, count at most kMaxInput) or,
    // with no inputs and count 0, the flush. The frames completed go to output (at most
    // capacity bytes), their size to produced; 0 when the encoder fails or is off, else 1.
    virtual int32_t process(const float* const* inputs, int32_t count, uint8_t* output, int32_t capacity,
                            int32_t& produced);
    // The start of the exported range, in seconds, as the export last told it.
    virtual void setOriginTime(double seconds) { originTime_ = seconds; }

    double getOriginTime() const { return originTime_; }
    double getSampleRate() const { return sampleRate_; }
    int32_t getBlockSize() const { return blockSize_; }
    int32_t getChannels() const { return channels_; }
    bool isActive() const { return active_; }
    const Program& getProgram() const { return program_; }
    void setProgram(const Program& program) { program_ = program; }
    const std::string& getLastError() const { return lastError_; }

    // Whether the program's unit can run (the module is there).
    static bool available();
    // A unit of the factory set, else of the module; none without the module.
    static AC3EncoderUnit* create();
    using Factory = std::function<AC3EncoderUnit*()>;
    // Null restores the module.
    static void setFactory(Factory factory);
    // Whether a unit factory (a test's) is set.
    static bool hasFactory();

protected:
    Program program_;
    double sampleRate_ = 48000.0;
    int32_t blockSize_ = kMaxInput;
    int32_t channels_ = 2;
    double originTime_ = 0.0;
    bool active_ = false;
    std::string lastError_;

private:
    AC3Encoder* encoder_ = nullptr;
};

void registerAC3EncoderUnitClasses();

} // namespace lumetra
