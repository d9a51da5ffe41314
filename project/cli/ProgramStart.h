#pragma once
// The start-up both programs share (lumetra-cli and lumetra): the libraries' registration
// tables in layer order, and the hooks by which a project's setup reaches the transport
// device, the ZOV deck and the ZOV mixer. The programs add what only they do around it.

#include "project/document/PArrangement.h"

namespace lumetra {

// Every registration table the programs need, lowest layer first; each table runs the
// tables below it, so calling it twice does nothing more.
void registerProgramLibraries();

// A project's setup reaches the transport device (stopped and started again around the
// change, its display's format), the ZOV deck (its sample rate, which the engine may
// refuse, sample size and record file type) and the ZOV mixer (its pan law). The program
// with windows derives from it for the project window.
class PDeviceSetupHooks : public PArrangementHooks {
public:
    bool isTransportRunning() override;
    void stopTransport() override;
    void startTransport() override;
    TTime getDisplayedPosition() override;
    void locate(const TTime& position) override;
    void setTimeDisplay(int32_t format) override;
    void timeDisplayChanged() override;
    bool hasMixer() override;
    void setPanLawFlag(bool on) override;
    void setPanMode(int32_t mode) override;
    bool hasAudioDevice() override;
    void setRecordFileType(int32_t type) override;
    float getDeviceSampleRate() override;
    bool setDeviceSampleRate(float rate) override;
    // A JACK server runs at its own rate, which no client changes: the user is told that
    // rate rather than a guess about clocks.
    std::string sampleRateRefusal(float wanted, float running) override;
    int32_t getDeviceSampleSize() override;
    bool setDeviceSampleSize(int32_t bits) override;
};

// The ZOV mixer comes before the deck, which takes its channels from it; where the mixer
// has no start-up hook of its own, this makes it. Call before the start-up hooks run.
void startMixerBeforeHooks();

// Adding tracks asks the ZOV deck for its free channels while installed.
void installDeckTrackLimits(bool on);

} // namespace lumetra
