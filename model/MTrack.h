#pragma once
// A track's connection to the studio: what it connects to (a port reference), the device
// or mixer channel it is connected to while connected, the stored settings of a channel
// it makes by name and index, and its number in the project. Track kinds derive from it
// and add their ports and playback preparation.

#include "devices/core/PortReference.h"
#include "foundation/object/FShared.h"
#include "foundation/threads/FLock.h"
#include "model/playback/PEvent.h"

namespace lumetra {

class FMemoryStream;
class MRoot;
class PDeviceNode;
class PPort;

class MTrack : public FShared {
    LUMETRA_DECLARE_CLASS(MTrack, FShared)
public:
    static constexpr int16_t kStoredVersion = 1;
    // Connection kinds of the port reference.
    enum : int32_t {
        kByName = 0,
        kByNameAndIndex = 1,
        kNoConnection = 2,
        kPortToPort = 3,
        kByNameAndIndexNoSettings = 4,
        kBoundObject = 5,
    };
    // The deferred change a connection or disconnection announces.
    static constexpr int32_t kHintConnection = 1002;
    // A stored channel setup longer than this is refused (a channel's settings are a few
    // kilobytes; this bounds what a damaged file can make us allocate).
    static constexpr uint32_t kMaxChannelSetup = 16u << 20;

    // No connection (kind 2).
    MTrack();
    MTrack(MRoot* root, const PortReference& connection);
    // The number and the connection, and the source's channel setup, which the source
    // loses.
    MTrack(const MTrack& other);
    MTrack& operator=(const MTrack&) = delete;
    ~MTrack() override;

    CmObject* clone() const override { return new MTrack(*this); }

    // int16 kind, device name, int32 index (int16 in version 0), the port name for kind 3,
    // u32 length and the channel's stored settings for kind 1, a node identifier's data
    // for kind 5. A kind 5 record without a bound object is stored as kind 2.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Connection Type" (required), "Device Name", "Channel ID", "Port Name" (kind 3),
    // "ChannelSetup" (kind 1).
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // A mixer channel is reconnected when the track is connected; others are only stored.
    virtual bool setDevice(PDeviceNode* device);
    virtual void reconnect();
    virtual PDeviceNode* getDevice() const { return device_; }
    // The device nodes whose presets the track chooses; none by default.
    virtual int32_t getPresetTargetCount() const { return 0; }
    virtual PDeviceNode* getPresetTarget(int32_t) const { return nullptr; }
    virtual const PortReference& getPortReference() const { return connection_; }
    virtual void setPortReference(const PortReference& connection);
    virtual PPort* getInputPort() const { return nullptr; }
    virtual PPort* getOutputPort() const { return nullptr; }
    // The port whose connection names the output device and port when they are stored;
    // a stage between the output port and the device (a drum map) answers its own.
    virtual PPort* getNamingOutputPort() const { return getOutputPort(); }
    // Once until the next disconnect: false when connected already.
    virtual bool connect();
    virtual void disconnect();
    virtual bool isConnected() const { return connected_; }
    virtual bool isReady() { return true; }
    virtual bool setKindFlag(bool on);
    // Track kinds flush and prepare their playback again from the transport position.
    virtual void restartPlayback() {}
    // Restarts playback when the changed range [from, to] (seconds) may already have been
    // prepared or is about to be played.
    virtual void invalidateRange(double from, double to);
    // How far playback events have been prepared (seconds); the base: the play position.
    virtual double getPreparedUntil() const;
    // The player's chase up to the position is complete.
    virtual void finishChase(double) {}
    // The player's cycle wrapped: a new pass begins at `start` (the left locator, in
    // play time).
    virtual void cycleWrapped(double /*start*/) {}
    virtual MTrack* getTrackObject() { return this; }

    void setRoot(MRoot* root) { root_ = root; }
    MRoot* getRoot() const { return root_; }
    // A mixer channel device is told the number too.
    void setNumber(int32_t number);
    int32_t getNumber() const { return number_; }
    bool getKindFlag() const { return kindFlag_; }
    // Guards the playback queue.
    FLock& getLock() { return lock_; }
    // Into the time-ordered queue, under the lock (the players call it on the timer
    // thread).
    virtual void queuePlaybackEvent(PEvent* event);
    virtual void reset() { flushQueue(); }
    // Every queued event goes, under the lock.
    virtual void flushQueue();
    // Read it under the lock.
    PEventQueue& getQueue() { return queue_; }
    // The stored settings of a kind 1 channel (big-endian), or none.
    FMemoryStream* getChannelSetup() const { return channelSetup_; }

private:
    void connectByNameAndIndex(const PortReference& connection);
    void disconnectByNameAndIndex();
    // Lets the channel write its settings into the channel setup, made when missing.
    bool storeChannelSettings();
    // Kind 3: the names of the port the output is connected to now.
    void refreshPortNames();
    void linkChannelPorts();

    bool connected_ = false;
    bool kindFlag_ = false;
    int32_t number_ = 0;
    FLock lock_{"FLock"};
    PEventQueue queue_;
    PortReference connection_;
    PDeviceNode* device_ = nullptr; // not counted
    mutable FMemoryStream* channelSetup_ = nullptr; // owned
    MRoot* root_ = nullptr; // not counted
};

void registerTrackClasses();

} // namespace lumetra
