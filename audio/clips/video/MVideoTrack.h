#pragma once
// The video track's connection to the studio. Its output "Video Out" is connected to the
// first input of the studio's device named "Video Player", which pulls the whole list of
// playback segments whenever the track refreshes: on connection, on "PlayContextChanged",
// when an edit changes the track and when the device rewinds. The transport's start, stop
// and locate leave the list alone. Without such a device the track connects all the same
// and nothing is delivered. Everything here runs on the main thread; the queue is guarded
// by the track's lock because the player's collection and the output's taking both touch it.

#include "devices/core/PPort.h"
#include "model/MTrack.h"
#include "model/playback/PSegmentQueue.h"

#include <vector>

namespace lumetra {

class MVideoTrack;
class PDevice;

// The video output's segment queue: the queued segments in time order, cut so that they do
// not overlap and so that nothing before the queue's time is answered twice. Where two
// overlap, the one that starts later is shown; what the earlier one still has after the
// later one's end follows as a piece of its own.
class MVideoSegmentQueue : public PSegmentQueue {
public:
    explicit MVideoSegmentQueue(PSegmentSource* owner = nullptr) : PSegmentQueue(owner) {}
    ~MVideoSegmentQueue() override;

    // One reference for the caller, or none when the source has nothing more.
    PEvent* next(PEvent* request) override;
    void reset() override;

private:
    struct Pending {
        PEvent* segment; // one reference
        double origin;   // the start of the segment it was cut from: the later one wins
    };
    // The source's next segment is in the look-ahead; false when it has none.
    bool fillLookAhead(PEvent* request);
    // Takes from the source everything that starts before `until`.
    void pullUntil(double until, PEvent* request);
    void insert(PEvent* segment, double origin);
    PEvent* lookAhead_ = nullptr; // taken from the source, not yet pending
    std::vector<Pending> pending_; // by time; at equal times the later origin first
};

class MVideoOutput : public POutput {
    LUMETRA_DECLARE_CLASS(MVideoOutput, POutput)
public:
    static constexpr const char* kName = "Video Out";

    // No track (the class factory).
    MVideoOutput();
    // No owner device; the name, and the segment queue over the track's queue.
    MVideoOutput(MVideoTrack* track, const char* name);
    MVideoOutput(const MVideoOutput& other);
    CmObject* clone() const override { return new MVideoOutput(*this); }

    // The next segment in time order, without overlap (one reference for the caller), or
    // none. The limit is the device's; the track's list never reaches past a week.
    PEvent* pullEvent(double limit);
    // The segment queue starts over and the track refreshes its list.
    void rewind();
    // Asks the connected input to fetch its segments again.
    void requestRefill();
    // The device's segment queries (PSegmentQuery): the next segment, or a rewind for a
    // seek; 1 when answered.
    intptr_t queryWith(intptr_t argument) override;

    MVideoTrack* getTrack() const { return track_; }
    MVideoSegmentQueue& getSegmentQueue() { return segmentQueue_; }

private:
    MVideoTrack* track_ = nullptr; // not counted: the track owns the output
    MVideoSegmentQueue segmentQueue_;
};

class MVideoTrack : public MTrack, public PSegmentSource {
    LUMETRA_DECLARE_CLASS(MVideoTrack, MTrack)
public:
    static constexpr const char* kDeviceName = "Video Player";

    MVideoTrack();
    // A new output of its own, not connected.
    MVideoTrack(const MVideoTrack& other);
    ~MVideoTrack() override;
    CmObject* clone() const override { return new MVideoTrack(*this); }

    PPort* getOutputPort() const override { return output_; }
    MVideoOutput* getVideoOutput() const { return output_; }
    PDevice* getVideoDevice() const { return videoDevice_; }

    // Once until the next disconnect: follows the studio, connects the output to the
    // video device, joins the root and the video player, and refreshes when the project
    // is the active one.
    bool connect() override;
    // Leaves the device with an empty list, then lets go of everything connect took.
    void disconnect() override;
    // A change of the studio's device list connects the output anew.
    void update(CmObject* sender, int32_t hint) override;
    // "PlayContextChanged" refreshes.
    bool handleMessage(FMessage* message) override;

    // The list anew: the player makes a segment for every video event within a week of the
    // play time, and the device is asked to fetch them.
    void refresh();
    void restartPlayback() override { refresh(); }
    void invalidateRange(double, double) override { refresh(); }
    // The queue and the output's segment queue, under the lock.
    void flushQueue() override;
    void queueSegment(PEvent* segment) { queuePlaybackEvent(segment); }
    // The first queued segment, removed (one reference for the caller), or none.
    PEvent* takeSegment();
    PEvent* nextSegment(PEvent*) override { return takeSegment(); }

private:
    void reconnectOutput();

    MVideoOutput* output_ = nullptr; // owned
    PDevice* videoDevice_ = nullptr; // not counted
};

void registerVideoTrackClasses();

} // namespace lumetra
