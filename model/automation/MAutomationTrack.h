#pragma once
// The track connection of an automation node: it connects the automation of all
// parameters of one device to that device and to playback. It holds the device's
// automation object, is a client of the automation player while it is connected, takes
// the playback events the player makes for its parameters, and keeps the read and write
// switch states in project files.

#include "model/MTrack.h"

#include <atomic>
#include <vector>

namespace lumetra {

class MAutomation;
class MAutomationNode;
class MAutomationTrackEvent;
class PParamEvent;

class MAutomationTrack : public MTrack {
    LUMETRA_DECLARE_CLASS(MAutomationTrack, MTrack)
public:
    static constexpr int16_t kStoredVersion = 2;
    // Device hints: about to be removed, gone.
    static constexpr int32_t kHintRemoving = 102;
    static constexpr int32_t kHintGone = 2;
    // The end of a value that holds: one week.
    static constexpr double kHoldEnd = 604800.0;

    MAutomationTrack();
    MAutomationTrack(MRoot* root, const PortReference& connection);
    // The connection and device, the automation's switch states and recording fields, and
    // the same node.
    MAutomationTrack(const MAutomationTrack& other);
    ~MAutomationTrack() override;

    CmObject* clone() const override { return new MAutomationTrack(*this); }
    // From the device: one that goes away is let go, anything else is passed on.
    void update(CmObject* sender, int32_t hint) override;
    // int16 read and write switch, then the track; below class version 2 an inline
    // parameter list comes first, from which a node of this track's own is made.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The track's keys, then "Read" and "Write" (the device's switches, 0 without one).
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool setDevice(PDeviceNode* device) override;
    bool connect() override;
    void disconnect() override;
    // How far the automation player has made events; any thread.
    double getPreparedUntil() const override { return preparedUntil_.load(std::memory_order_acquire); }
    void queuePlaybackEvent(PEvent* event) override;
    void flushQueue() override;
    // The transport stops: pending write passes end at the play time, the queues empty.
    void reset() override;
    // The player's chase is complete: the parameters take their values at the time.
    void finishChase(double time) override { chase(time); }
    // At a new cycle pass the values at its start go out.
    void cycleWrapped(double start) override { queueInitialValues(start); }
    void restartPlayback() override { rechase(); }

    virtual bool detachDevice();
    virtual bool syncSwitches();
    virtual bool rechase();
    virtual void chase(double time);
    virtual void queueInitialValues(double time);
    void queueWrittenValues();
    void endPassFor(MAutomationTrackEvent* event);
    bool isWriting();

    MAutomation& getAutomation() const { return *automation_; }
    MAutomationNode* getNode() const { return node_; }
    void setNode(MAutomationNode* node) { node_ = node; }
    // The node reading an older file made for this track from its inline parameter list;
    // the caller takes it over (its lanes join this track then). Until then the track
    // holds it, and its lanes have no track.
    MAutomationNode* takeReadNode();
    MAutomationNode* getReadNode() const { return readNode_; }
    void setPreparedUntil(double time) { preparedUntil_.store(time, std::memory_order_release); }
    // What a track kind sets for its lanes: the step of a value, and a second setting whose
    // meaning is the lanes' (0 until a kind sets them).
    double getValueStep() const { return valueStep_; }
    void setValueStep(double step) { valueStep_ = step; }
    double getSecondSetting() const { return secondSetting_; }
    void setSecondSetting(double value) { secondSetting_ = value; }

    // The automation track events of the node, retained (the caller releases them), read
    // before the track's lock is taken: the root's lock comes first.
    std::vector<MAutomationTrackEvent*> collectLanes() const;

private:
    MAutomationTrackEvent* findLane(int32_t tag) const;
    void attach(PDeviceNode* device);
    void unhook(PDeviceNode* device);
    bool readParameterList(FArchive& archive, int32_t version);

    MAutomation* automation_;          // owned; the device holds a reference while attached
    MAutomationNode* node_ = nullptr;  // not counted
    MAutomationNode* readNode_ = nullptr; // counted: made by an old file's read
    std::atomic<double> preparedUntil_{0.0};
    double valueStep_ = 0.0;
    double secondSetting_ = 0.0;
};

void registerAutomationTrackClasses();

} // namespace lumetra
