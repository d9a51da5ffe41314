#pragma once
// The audio recording device base: the studio's device of class "PAudioDevice". It keeps
// the record channels (a name, the current record file and the times of the running take
// each), the device's sample rate, resolution and samples time domain, the record folder
// and the record file type. Audio tracks find the studio's audio device by this class.
//
// Record file names come from channel names, which are project data: a name becomes one
// file-name component inside the record folder (no '/', NUL, "." or ".."; at most 255
// bytes), so a channel can never make the device write outside that folder.
//
// Main thread only.

#include "devices/core/PDevice.h"
#include "foundation/text/CmStr.h"
#include "transport/TTimeDomain.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumetra {

class AudioFile;

// One record channel.
class PAudioChannel {
public:
    PAudioChannel() = default;
    PAudioChannel(const PAudioChannel&) = delete;
    PAudioChannel& operator=(const PAudioChannel&) = delete;
    ~PAudioChannel();

    const std::string& getName() const { return name_; }
    void setName(const char* name) { name_ = name ? name : ""; }
    bool isStereo() const { return stereo_; }
    void setStereo(bool on) { stereo_ = on; }
    // Retained by the channel; null when it has none.
    AudioFile* getRecordFile() const { return file_; }
    void setRecordFile(AudioFile* file);
    // The next take number (1 for the first file).
    int32_t nextTake() { return ++takes_; }
    int32_t getTakeCount() const { return takes_; }
    double getTakeStart() const { return takeStart_; }
    double getTakeLength() const { return takeLength_; }
    void setTakeTimes(double start, double length)
    {
        takeStart_ = start;
        takeLength_ = length;
    }

private:
    std::string name_;
    AudioFile* file_ = nullptr; // retained
    int32_t takes_ = 0;
    double takeStart_ = -1.0;
    double takeLength_ = 0.0;
    bool stereo_ = false;
};

class PAudioDevice : public PDevice {
    LUMETRA_DECLARE_CLASS(PAudioDevice, PDevice)
public:
    static constexpr int32_t kRecordChannels = 96;
    enum RecordFileType : int32_t { kAiff = 0, kWave = 1 };
    static constexpr int32_t kMaxNameBytes = 255;

    PAudioDevice();
    PAudioDevice(const char* name, int32_t recordChannels);
    ~PAudioDevice() override;

    int32_t getRecordChannelCount() const { return recordChannels_; }
    // Out-of-range channels are ignored; their name reads "Undefined".
    void setChannelName(int32_t channel, const char* name);
    const char* getChannelName(int32_t channel) const;
    void setChannelStereo(int32_t channel, bool stereo);
    bool isChannelStereo(int32_t channel) const;

    // The folder new record files go to; empty means the data folder's "Audio" folder.
    void setRecordFolder(const std::string& folder) { recordFolder_ = folder; }
    std::string getRecordFolder() const;
    // The file name the channel's next take would get: "%s_%02d" of the safe channel name
    // and the take number, with the type's extension. Empty for a channel out of range.
    std::string recordFileName(int32_t channel, int32_t take) const;
    // One safe file-name component made of a channel name (see above).
    static std::string safeFileComponent(const std::string& name);

    // Makes the channel's next record file (the folder is created when missing). False,
    // with "Could not create record file!" in a note alert, when it cannot be written.
    bool createRecordFile(int32_t channel);
    // Forgets the file and removes it from the disk when nothing was recorded into it.
    void deleteRecordFile(int32_t channel);
    // Forgets the file, keeping what it holds.
    void closeRecordFile(int32_t channel);
    AudioFile* getRecordFile(int32_t channel) const;
    // The full path of the channel's record file; empty without one.
    std::string getRecordFilePath(int32_t channel) const;
    void beginTake(int32_t channel, double seconds);
    void endTake(int32_t channel, double recordedSeconds, double seconds);
    double getTakeStart(int32_t channel) const;
    double getTakeLength(int32_t channel) const;

    // Refuses 2 and more and the present type; then recordFileTypeChanged.
    virtual bool setRecordFileType(int32_t type);
    int32_t getRecordFileType() const { return recordFileType_; }
    bool isRecordFileTypeAiff() const { return recordFileType_ == kAiff; }
    // Called after the type changed; the base renews every record file.
    virtual void recordFileTypeChanged();
    // Every channel that has a record file gets its next one.
    void renewRecordFiles();
    // One channel: close, then create the next.
    virtual void renewRecordFile(int32_t channel);

    void setDeviceSampleRate(double rate);
    void setDeviceResolution(int32_t bits) { resolution_ = bits; }
    double getSampleRate() const { return sampleRate_; }
    int32_t getResolution() const { return resolution_; }
    const TTimeDomain& getSamplesDomain() const { return samples_; }

    bool activatePorts() override { return true; }
    // Every record channel forgets its record file.
    bool deactivatePorts(bool flag) override;
    // "SetRecTimes" with "Channel" resets that channel's take times; the rest goes to the
    // device base.
    bool handleMessage(FMessage* message) override;

protected:
    PAudioChannel* channel(int32_t index) const;
    void rebuildSamplesDomain() { samples_.setType(10, sampleRate_); }

private:
    int32_t recordChannels_ = kRecordChannels;
    std::array<PAudioChannel, kRecordChannels> channels_;
    double sampleRate_ = 44100.0;
    int32_t resolution_ = 16;
    TTimeDomain samples_{10, 44100.0};
    int32_t recordFileType_ = kAiff;
    std::string recordFolder_;
};

void registerAudioDeviceClasses();

} // namespace lumetra
