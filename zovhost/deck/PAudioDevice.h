#pragma once
// The audio recording device base: the studio's device of class "PAudioDevice". It keeps
// the record channels (a name, the current record file and the times of the running take
// each), the device's sample rate, resolution and samples time domain, the record folder
// and the record file type. Audio tracks find the studio's audio device by this class.
//
// Record file names come from channel names, which are project data: the native file
// system makes a name valid ('/' becomes '_'), a name holds at most 32 characters, and
// every '.' of it becomes '_' before it names a file, so a channel name is one file-name
// component inside the record folder and can never make the device write outside it.
//
// Main thread only.

#include "devices/core/PDevice.h"
#include "foundation/misc/CmTime.h"
#include "foundation/text/CmStr.h"
#include "transport/TTimeDomain.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class AudioFile;
class PAudioSegment;

// One record channel.
class PAudioChannel {
public:
    static constexpr int32_t kMaxNameLength = 32;

    PAudioChannel() = default;
    PAudioChannel(const PAudioChannel&) = delete;
    PAudioChannel& operator=(const PAudioChannel&) = delete;
    ~PAudioChannel();

    const std::string& getName() const { return name_; }
    // Made valid by the native file system and cut to kMaxNameLength characters (the
    // application's encoding); the name counter starts again at 0.
    void setName(const char* name);
    // "%s_%02d" of the name (its '.' made '_', which the name keeps) and the name counter,
    // which then grows by 1.
    std::string makeFileName();
    int32_t getNameCounter() const { return counter_; }
    void resetNameCounter() { counter_ = 0; }
    bool isStereo() const { return stereo_; }
    void setStereo(bool on) { stereo_ = on; }
    // Retained by the channel; null when it has none.
    AudioFile* getRecordFile() const { return file_; }
    void setRecordFile(AudioFile* file);
    // The segment of the take in progress (retained); null between takes.
    PAudioSegment* getRecordSegment() const { return segment_; }
    void setRecordSegment(PAudioSegment* segment);
    // The day and time of day at which the current take started.
    CmDate& getRecordDate() { return recordDate_; }
    CmTime& getRecordTime() { return recordTime_; }
    // A take runs from beginTake to endTake; the file it went to is used until the channel
    // gets its next file.
    bool isTakeRunning() const { return takeRunning_; }
    bool isFileUsed() const { return fileUsed_; }
    void setTakeRunning(bool on)
    {
        takeRunning_ = on;
        fileUsed_ = fileUsed_ || on;
    }
    double getTakeStart() const { return takeStart_; }
    double getTakeLength() const { return takeLength_; }
    void setTakeTimes(double start, double length)
    {
        takeStart_ = start;
        takeLength_ = length;
    }

private:
    std::string name_;
    AudioFile* file_ = nullptr;       // retained
    PAudioSegment* segment_ = nullptr; // retained
    CmDate recordDate_;
    CmTime recordTime_;
    int32_t counter_ = 0;
    double takeStart_ = -1.0;
    double takeLength_ = 0.0;
    bool stereo_ = false;
    bool takeRunning_ = false;
    bool fileUsed_ = false;
};

class PAudioDevice : public PDevice {
    LUMETRA_DECLARE_CLASS(PAudioDevice, PDevice)
public:
    static constexpr int32_t kRecordChannels = 96;
    // The segment flag of a take in progress; the audio track's input reads it.
    static constexpr uint16_t kRecordSegmentFlag = 0x2;
    // An ended take's segment with this flag was discarded: its file could not be written.
    static constexpr uint16_t kDiscardedSegmentFlag = 0x4;
    enum RecordFileType : int32_t { kAiff = 0, kWave = 1 };

    PAudioDevice();
    PAudioDevice(const char* name, int32_t recordChannels);
    ~PAudioDevice() override;

    int32_t getRecordChannelCount() const { return recordChannels_; }
    // Out-of-range channels are ignored; their name reads "Undefined". A new name renews
    // the channel's prepared file unless a take runs.
    void setChannelName(int32_t channel, const char* name);
    const char* getChannelName(int32_t channel) const;
    // A change replaces the channel's prepared file unless a take runs.
    void setChannelStereo(int32_t channel, bool stereo);
    bool isChannelStereo(int32_t channel) const;

    // The folder new record files go to; empty means the data folder's "Audio" folder.
    // A change renews every prepared file. `update` sets it to the folder "Audio" of the
    // active project's working directory, made when missing.
    void setRecordFolder(const std::string& folder);
    std::string getRecordFolder() const;

    // Prepares the channel's record file under the next free name (the folder is created
    // when missing); true at once when it has one. False, with "Could not create record
    // file!" in a note alert, when it cannot be written.
    bool createRecordFile(int32_t channel);
    // Removes the prepared file from the disk and forgets it. Refused (false) while a take
    // runs; a file that holds recorded frames is kept on the disk.
    bool deleteRecordFile(int32_t channel);
    // Forgets the file, keeping it on the disk: it belongs to the take's clip now.
    bool releaseRecordFile(int32_t channel);
    AudioFile* getRecordFile(int32_t channel) const;
    // The full path of the channel's record file in UTF-8; empty without one.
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
    // One channel: the name counter starts again at 0; unless a take runs, a prepared file
    // is replaced by a new one (a channel without one gets none).
    virtual void renewRecordFile(int32_t channel);
    // Some channel's take runs.
    virtual bool isRecording() const;
    // A take's segment over the channel's record file, flagged as recording (2) and timed
    // at `seconds`, goes out through the channel's output; "SetRecTimes" is posted. True
    // at once while the channel has a segment; false without output or record file.
    bool startRecording(int32_t channel, double seconds);
    // The segment gets its offset into the file (its time - fileStartSeconds) and its end,
    // loses the recording flag and goes out again; the channel then forgets it. False when
    // the channel is not recording. When a record write failed during the take
    // (recordWriteError), the segment goes out discarded, the file is removed from the disk
    // and forgotten, and a note alert gives the system's reason.
    bool stopRecording(int32_t channel, double fileStartSeconds, double endSeconds);
    // The system's error number of a write of the channel's take that failed (-1 without
    // one), 0 while every write went through; none in the base.
    virtual int32_t recordWriteError(int32_t channel) const { return (void)channel, 0; }
    // Called as the channel's take begins: the failures of the takes before are theirs.
    virtual void clearRecordWriteError(int32_t channel) { (void)channel; }
    // The record files of discarded takes since the device was made, oldest first.
    const std::vector<std::string>& getDiscardedFiles() const { return discarded_; }
    // Stamps the record file's broadcast record with the take's date and time and brings
    // the file's length up to date from its stream.
    bool writeBroadcastInfo(int32_t channel);
    CmDate getRecordDate(int32_t channel) const;
    CmTime getRecordTime(int32_t channel) const;

    // The rates the device can run at, in its own order; none here.
    virtual int32_t countSampleRates() const { return 0; }
    virtual float getSampleRateAt(int32_t n) const { return (void)n, 0.0f; }
    // A changed rate or resolution renews every prepared file.
    void setDeviceSampleRate(double rate);
    void setDeviceResolution(int32_t bits);
    double getSampleRate() const { return sampleRate_; }
    int32_t getResolution() const { return resolution_; }
    const TTimeDomain& getSamplesDomain() const { return samples_; }

    void update(CmObject* sender, int32_t hint) override;
    bool activatePorts() override { return true; }
    // Every prepared record file that holds nothing is deleted.
    bool deactivatePorts(bool flag) override;
    // "SetRecTimes" with "Channel" stamps that channel's record date and time with now;
    // the rest goes to the device base.
    bool handleMessage(FMessage* message) override;

protected:
    PAudioChannel* channel(int32_t index) const;
    // Removes the channel's record file from the disk and forgets it, saying why.
    void discardRecordFile(int32_t channel, int32_t error);
    void rebuildSamplesDomain() { samples_.setType(10, sampleRate_); }

private:
    int32_t recordChannels_ = kRecordChannels;
    std::array<PAudioChannel, kRecordChannels> channels_;
    double sampleRate_ = 44100.0;
    int32_t resolution_ = 16;
    TTimeDomain samples_{10, 44100.0};
    int32_t recordFileType_ = kAiff;
    std::string recordFolder_;
    std::vector<std::string> discarded_;
};

void registerAudioDeviceClasses();

} // namespace lumetra
