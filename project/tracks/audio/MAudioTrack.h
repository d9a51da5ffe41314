#pragma once
// An audio track's connection to the studio: the mixer channel it plays through, its
// input "Audio In" (where the recording device delivers record segments and the record
// arm messages), its output "Audio Out" (from which the mixer channel pulls playback
// segments), the playback queue the audio player fills, the stereo switch (a value with
// tag 4003 that the channel may refuse) and the solo/mute switch, which joins the
// channel's switch while connected.
//
// Locks: the audio player's lock is always taken before the connection lock.

#include "devices/core/PPort.h"
#include "devices/core/SoloMuteSwitch.h"
#include "foundation/containers/CmLinkedList.h"
#include "audio/files/streams/PSegmentFeeder.h"
#include "foundation/threads/FLock.h"
#include "model/MTrack.h"
#include "ui/controls/UValue.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace lumetra {

class AudioImagePendingPeaks;
struct AudioImageSampleFormat;
class AudioStream;
class MAudioEvent;
class MAudioTrack;
class MContext;
class MEvent;
class MMacroCommand;
class PAudioClip;
class PAudioSegment;
class PEvent;

class MAudioInput : public PInput {
    LUMETRA_DECLARE_CLASS(MAudioInput, PInput)
public:
    MAudioInput() = default;
    MAudioInput(MAudioTrack* track, const char* name);
    MAudioInput(const MAudioInput& other) : PInput(other) {}
    CmObject* clone() const override { return new MAudioInput(*this); }

    // "RecordEnable" and "RecordDisable" arm and disarm the track (true); any other
    // message is not this port's (false).
    bool handleMessage(FMessage* message) override;
    // A segment flagged as recording (flag value 2) starts a take; any other ends it.
    intptr_t receiveEvent(CmObject* event) override;
    MAudioTrack* getTrack() const { return track_; }

private:
    MAudioTrack* track_ = nullptr; // not counted
};

class MAudioOutput : public POutput {
    LUMETRA_DECLARE_CLASS(MAudioOutput, POutput)
public:
    MAudioOutput() = default;
    MAudioOutput(MAudioTrack* track, const char* name);
    MAudioOutput(const MAudioOutput& other) : POutput(other) {}
    CmObject* clone() const override { return new MAudioOutput(*this); }

    // The next segment for the mixer channel at the time (seconds); one reference for the
    // caller, or none. Takes the audio player's lock, then the connection lock, and may
    // make the player collect: it belongs on the engine's prefetch thread, never in the
    // audio callback.
    PEvent* pullSegment(double time);
    // Flushes the track's queue and prepares it anew from the time.
    bool locate(double time);
    // A segment query of the channel connected to it (PSegmentQuery): pulls the next
    // segment or locates; 1 when answered.
    intptr_t queryWith(intptr_t argument) override;
    // Tells the connected input to fill its playback again.
    void refill();
    MAudioTrack* getTrack() const { return track_; }

private:
    MAudioTrack* track_ = nullptr; // not counted
};

class MAudioTrack : public MTrack, public SoloMuteSwitch, public PSegmentSource {
    LUMETRA_DECLARE_CLASS(MAudioTrack, MTrack)
public:
    static constexpr int32_t kStereoTag = 4003;
    static constexpr int32_t kRecordEnableTag = 4002;
    static constexpr int32_t kNameTag = 1024;
    // A request with this flag may make the player collect when the queue is empty.
    static constexpr uint16_t kRequestCollects = 0x8;
    // A segment with this flag is a record segment.
    static constexpr uint16_t kRecordSegment = 0x2;
    // An ended record segment with this flag is a take whose file could not be written: it
    // leaves no event and its clip leaves the pool.
    static constexpr uint16_t kDiscardedSegment = 0x4;
    // The stored flag bits.
    enum : int16_t { kStoredStereo = 0x1, kStoredMute = 0x2, kStoredSolo = 0x4, kStoredCopyOfMute = 0x8 };
    // How far past the request's end an empty queue makes the player collect.
    static constexpr double kCollectMargin = 0.1;

    MAudioTrack();
    MAudioTrack(MRoot* root, const PortReference& connection);
    // The base's copy with ports, stereo value, lock and record state of its own, and
    // not connected.
    MAudioTrack(const MAudioTrack& other);
    ~MAudioTrack() override;

    CmObject* clone() const override { return new MAudioTrack(*this); }
    // The stereo value changed: the connected channel is asked and may refuse.
    void update(CmObject* sender, int32_t hint) override;
    // The base's record, then int16 flag bits (stereo, saved mute, solo, copy of mute).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The base's keys, then "Flags" with bits 0 to 2.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    PPort* getInputPort() const override { return input_; }
    PPort* getOutputPort() const override { return output_; }
    bool connect() override;
    void disconnect() override;
    // The audio player's collected end.
    double getPreparedUntil() const override;
    void restartPlayback() override { resync(); }

    // The solo/mute switch, called by the studio with the requested state.
    bool applyMute(bool on) override;
    bool applySolo(bool on) override;
    PEvent* nextSegment(PEvent* request) override;
    // The segment queue over this track's queue that the output reads through once the
    // editing layer installs its reader; guarded by the track's lock.
    PSegmentFeeder& getSegmentFeeder() { return feeder_; }
    // The queue and what the feeder holds back.
    void flushQueue() override;

    bool isStereo() const { return stereo_.getValue() != 0; }
    // Through the value's change, so the channel hears of it; answers the state then.
    bool setStereo(bool on);
    UIntValue& getStereoValue() { return stereo_; }
    // Flush, prepare anew from the play position, and have the channel refill.
    void resync();
    double getPreparedTime() const { return getPreparedUntil(); }
    SoloMuteSwitch& getSoloMuteSwitch() { return *this; }
    MAudioInput* getAudioInput() const { return input_; }
    MAudioOutput* getAudioOutput() const { return output_; }
    const CmLinkedList& getChannels() const { return channels_; }

    // --- Recording. Main thread, under the record lock, unless said otherwise.
    // Arming makes the record context and the pending peak buffer; disarming drops a take
    // in progress and lets both go.
    void prepareRecord(bool arm);
    bool isRecordPrepared() const { return recordContext_ != nullptr; }
    // A take begins with the device's record segment: a new clip over its file, a growing
    // event on the track. False while a take runs. Unarmed, only the segment is kept.
    bool recordStarted(PEvent* segment);
    // The take ends with the segment (its end and file offset set): the event, or one per
    // cycle pass, becomes part of the root's "Record" action. None aborts the take; a
    // discarded one (kDiscardedSegment) aborts it and takes its clip out of the pool.
    bool recordStopped(PEvent* segment);
    // Recorder's thread: a block of the take's file, in the file's sample format, feeds
    // the take's live waveform, or the pending buffer until the take's event exists.
    // Never allocates, locks or waits.
    void feedRecordedAudio(const uint8_t* samples, int32_t frames, AudioStream* file);
    // Any thread: the global time (seconds) of the record file's first frame, applied to
    // the take's event by the next idle pass. False without a record context or event.
    bool setRecordFileStart(double seconds);
    // The sample format of the record file the device prepared for the track: the pending
    // buffer is made anew for it when it differs (armed tracks only).
    void setRecordFormat(const AudioImageSampleFormat& format);
    // Recorder's thread: whether blocks have somewhere to go (the track is armed).
    bool hasRecordImage() const;
    // The idle message (1000) grows the take's event; "Domain Changed" rebuilds the record
    // context (and drops a take in progress while punched in).
    bool handleMessage(FMessage* message) override;
    MAudioEvent* getRecordEvent() const { return recordEvent_; }
    MContext* getRecordContext() const { return recordContext_; }
    FRecursiveLock& getRecordLock() { return recordLock_; }

private:
    void makeParts();
    PDeviceNode* connectedChannel() const;
    // The stored flag bits of the stereo value and the switch, and the switch rebuilt from them.
    int16_t storedBits() const;
    void restoreStoredBits(int16_t bits);

    MAudioInput* input_ = nullptr;   // owned
    MAudioOutput* output_ = nullptr; // owned
    // What the recorder's thread reads, published whole (see MAudioTrackRecording.cpp).
    struct RecordFeed;
    // A new record of the present state for the feeder; without the writer before the
    // writer goes.
    void publishFeed(bool withWriter = true);
    // Returns once no reader can hold a record but the published one.
    void waitForRetiredFeeds();
    // Disarms and forgets the stored segment (the track goes).
    void endRecording();
    void applyFileStart();
    void growRecordEvent();
    void dropRecordEvent();
    MEvent* finishCycleTake(double recStart, double recEnd, double fileStart);
    void snapRecordedEvent(MEvent* last);
    void setIdleReceiver(bool on);

    FRecursiveLock recordLock_{"FRecursiveLock"};
    MContext* recordContext_ = nullptr;                 // one reference
    std::shared_ptr<AudioImagePendingPeaks> pending_;   // shared with the published feeds
    MAudioEvent* recordEvent_ = nullptr;                // the insert command's
    PAudioSegment* recordSegment_ = nullptr;            // one reference
    MMacroCommand* recordMacro_ = nullptr;              // one of the root's holders
    int32_t cyclePass_ = 0;
    bool idleReceiver_ = false;
    std::atomic<RecordFeed*> feed_{nullptr};
    std::atomic<int32_t> liveFeeds_{0}; // records not yet reclaimed
    UIntValue stereo_{0, 1};
    CmLinkedList channels_; // not counted
    PSegmentFeeder feeder_{this};
};

void registerAudioTrackClasses();

} // namespace lumetra
