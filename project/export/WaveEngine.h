#pragma once
// The Wave export encoder, component "WaveEngine" of "Coder Engine", file type "Wave File":
// integer PCM of 8 (unsigned), 16, 24 or 32 bits, or 32-bit float, little-endian, one
// interleaved file or one mono file per channel, written through the Wave file handler.
// By default 16-bit stereo at the project's sample rate.

#include "project/export/CoderEngine.h"

#include <memory>

namespace lumetra {

class AudioFile;

class WaveEngine : public CoderEngine {
    LUMETRA_DECLARE_CLASS(WaveEngine, CoderEngine)
public:
    // A RIFF chunk size is 32 bits: no data chunk may pass this many bytes.
    static constexpr int64_t kMaxDataBytes = 0xFFFFFFFFll - 4096;

    WaveEngine();
    ~WaveEngine() override;
    static CmObject* create(CmObject* context);

    // Channels 1 to 8; sample size 1, 2, 3 or 4 bytes (4 is float unless integer is asked
    // for); rate 0 follows the project's rate at open.
    void setFormat(int32_t channels, int32_t sampleSize, uint32_t sampleRate, bool floatSamples = true) override;
    uint32_t getSampleRate() const override;

    bool prepare() override;
    void setChannelMask(uint32_t mask, const std::vector<int32_t>& order, int32_t speakers) override;
    uint32_t getChannelMask() const { return channelMask_; }
    const std::vector<int32_t>& getChannelOrder() const { return channelOrder_; }
    const FFileType* getFileType() const override;
    void loadSettings() override;
    void saveSettings() override;

    // Fails for a path without a name, more than 8 channels or a format the handler does not
    // write; nothing is left behind then.
    bool open(const FNPath& path) override;
    bool close(bool commit) override;
    int32_t write(int32_t channel, int32_t byteCount, const void* data) override;

    // The target of channel i of a split export: "<name> L" and "<name> R" for two
    // channels, "<name> <i + 1>" for more, before the extension.
    static std::string splitTarget(const std::string& target, int32_t index, int32_t channels);

private:
    struct Output;
    void dropOutputs();

    uint32_t requestedRate_ = 0;
    bool floatSamples_ = true;
    uint32_t channelMask_ = 0;
    std::vector<int32_t> channelOrder_;
    std::vector<std::unique_ptr<Output>> files_;
};

void registerWaveEngineClasses();

} // namespace lumetra
