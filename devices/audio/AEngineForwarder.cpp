#include "devices/audio/AEngineInterface.h"

#include "engine/EngineCalls.h"

namespace lumetra {

namespace {

// The engine's call interface behind the seam: what the devices see when no other engine
// is installed.
class AEngineForwarder : public AEngineInterface {
public:
    int32_t engineGetBlockSize() override { return ::lumetra::engineGetBlockSize(); }
    double engineGetSampleRate() override { return ::lumetra::engineGetSampleRate(); }
    bool engineGetLatencies(int32_t& inputLatency, int32_t& outputLatency) override {
        inputLatency = outputLatency = 0;
        ::lumetra::engineGetLatencies(&inputLatency, &outputLatency);
        return true;
    }
    float* engineGetBusBuffer(int32_t channel) override {
        return static_cast<float*>(::lumetra::engineGetBusBuffer(channel));
    }
    void engineHoldProcessing() override { ::lumetra::enginePauseProcessing(1); }
    void engineReleaseProcessing() override { ::lumetra::enginePauseProcessing(0); }
    bool engineSetChannelOutputPair(int32_t channel, int32_t output) override {
        return ::lumetra::engineSetChannelOutputPair(channel, output) != 0;
    }
    bool engineSetChannelRecordArmed(int32_t on, int32_t channel) override {
        return ::lumetra::engineSetChannelRecordArmed(on, channel) != 0;
    }
    bool engineSetRecording(int32_t on, uint32_t mask[3]) override {
        const uint32_t wanted[3] = {mask[0], mask[1], mask[2]};
        ::lumetra::engineSetRecordingMask(on, mask, 3);
        return mask[0] == wanted[0] && mask[1] == wanted[1] && mask[2] == wanted[2];
    }
    uint32_t engineSetRecordingMask(int32_t on, uint32_t word) override {
        return ::lumetra::engineSetRecording(on, word);
    }
    bool engineSetRecordFile(const char* path, int32_t startOffset, int32_t channel) override {
        return ::lumetra::engineSetRecordFile(path, startOffset, channel) != 0;
    }
    int32_t engineGetRecordPosition() override { return ::lumetra::engineGetRecordPosition(); }
    float engineGetChannelMeter(int32_t channel) override {
        return ::lumetra::engineGetChannelMeter(static_cast<int16_t>(channel));
    }
    float engineGetBusStripLevel(int32_t strip) override { return ::lumetra::engineGetBusStripLevel(strip); }
    void engineClearMeters() override { ::lumetra::engineClearMeters(); }
    int64_t engineGetSongPosition() override { return ::lumetra::engineGetSongPosition(); }
    bool engineSetupClick(const char* accentFile, const char* normalFile, int32_t accentLevel,
                          int32_t normalLevel) override {
        return ::lumetra::engineSetupClick(accentFile, normalFile, accentLevel, normalLevel) != 0;
    }
    void engineSetClickLevel(int32_t level) override { ::lumetra::engineSetClickLevel(level); }
    bool engineTriggerClick(int32_t sound, int32_t position) override {
        return ::lumetra::engineTriggerClick(sound, position) != 0;
    }
    bool engineTriggerAccentClick(int32_t sound, int32_t position) override {
        return ::lumetra::engineTriggerAccentClick(sound, position) != 0;
    }
    double engineHostTimeToSamples(double hostNanoseconds) override {
        return ::lumetra::engineHostTimeToSamples(hostNanoseconds);
    }
};

} // namespace

AEngineInterface* defaultEngineInterface() {
    static AEngineForwarder* forwarder = new AEngineForwarder;
    return forwarder;
}

} // namespace lumetra
