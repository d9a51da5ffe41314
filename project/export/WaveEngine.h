#pragma once
// The PCM export engines: WaveEngine (Wave; unsigned 8-bit, 32-bit float, an extensible
// header and a reordering of the channels for more than two interleaved channels),
// AiffEngine (AIFF; 32-bit float) and SDIIEngine (Sound Designer II). Each keeps its
// settings in a section named after its class.
#include "project/export/CommonEngine.h"

#include <vector>

namespace lumetra {

class WaveEngine : public CommonEngine {
    LUMETRA_DECLARE_CLASS(WaveEngine, CommonEngine)
public:
    static constexpr const char* kSection = "WaveEngine";

    WaveEngine();
    WaveEngine(const WaveEngine& other) = default;
    CmObject* clone() const override { return new WaveEngine(*this); }

    void loadSettings(const char* name = nullptr) override;
    void saveSettings(const char* name = nullptr) override;
    const FFileType* getFileType() const override;
    // Reorders the channels of an interleaved export of more than two channels first.
    int32_t encode(int16_t channel, int32_t byteCount, void* data) override;

    // The output's speaker arrangement: the mask of an extensible header and, for each
    // channel position of the file, the export channel that goes there (the first count
    // entries of order; none without order).
    void setChannelLayout(uint32_t mask, const int32_t* order, int32_t count);
    uint32_t getChannelMask() const { return channelMask_; }
    const std::vector<int32_t>& getChannelOrder() const { return channelOrder_; }

protected:
    bool prepareFile(AudioFile& file) override;

private:
    uint32_t channelMask_ = 3;
    std::vector<int32_t> channelOrder_;
};

class AiffEngine : public CommonEngine {
    LUMETRA_DECLARE_CLASS(AiffEngine, CommonEngine)
public:
    static constexpr const char* kSection = "AiffEngine";

    AiffEngine();
    AiffEngine(const AiffEngine& other) = default;
    CmObject* clone() const override { return new AiffEngine(*this); }

    void loadSettings(const char* name = nullptr) override;
    void saveSettings(const char* name = nullptr) override;
    const FFileType* getFileType() const override;

protected:
    bool prepareFile(AudioFile& file) override;
};

class SDIIEngine : public CommonEngine {
    LUMETRA_DECLARE_CLASS(SDIIEngine, CommonEngine)
public:
    static constexpr const char* kSection = "SDIIEngine";

    SDIIEngine();
    SDIIEngine(const SDIIEngine& other) = default;
    CmObject* clone() const override { return new SDIIEngine(*this); }

    void loadSettings(const char* name = nullptr) override;
    void saveSettings(const char* name = nullptr) override;
    const FFileType* getFileType() const override;

protected:
    // 32-bit samples as floating point: the format's handler reads them so.
    bool prepareFile(AudioFile& file) override;
};

void registerWaveEngineClasses();

} // namespace lumetra
