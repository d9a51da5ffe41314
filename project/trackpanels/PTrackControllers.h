#pragma once
// The controllers of audio and MIDI tracks as far as a folder's relays and a track row's
// controls reach them: "solo", "mute", "recordEnable" and "monitor" stand for the values
// of the track's mixer channel, so a change made here is the channel's own; "locked" sets
// the track event's lock flags; "name" shows the track's name and renames it as one undo
// step (with a modifier key held, the events on the track too). Solo and mute of a track
// whose channel has no such value (no channel, or a channel that leaves them to the track)
// act on the track's own solo/mute switch through the studio; record enable and monitor
// then do nothing. The MIDI track's inspector is PMidiTrackController.h's.

#include <cstdint>
#include <map>

#include "editors/eventframework/MEventController.h"
#include "project/trackpanels/TrackFollowing.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class MAutomationNode;

class MCommand;
class MDataNode;
class MEvent;
class MTrack;
class MTrackEvent;
class PDeviceNode;
class SoloMuteSwitch;
class UStringValue;
class UValue;
class UValueProxy;

class PTrackController : public MEventController, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PTrackController, MEventController)
public:
    // The delay value's owner tag, and its range in milliseconds either way.
    static constexpr int32_t kDelayTag = 12348;
    static constexpr float kDelayLimit = 2000.0f;
    // The channel values' tags.
    static constexpr int32_t kMuteTag = 1027;
    static constexpr int32_t kSoloTag = 1028;
    static constexpr int32_t kMonitorTag = 4001;
    static constexpr int32_t kRecordEnableTag = 4002;
    // The track event's lock: position, size and other edits; a track whose lock is fixed
    // keeps its flags.
    static constexpr uint16_t kLockFlags = 0x0008 | 0x0040 | 0x4000;
    static constexpr uint32_t kFixedLock = 0x10;

    // The class registry's: no track, depends on nothing.
    PTrackController() = default;
    // Depends on the track event's node and its connection (not on the event: its 'Ctrl'
    // holds us).
    explicit PTrackController(MTrackEvent* track);
    ~PTrackController() override;
    // The values have one owner each.
    CmObject* clone() const override { return nullptr; }

    MTrackEvent* getTrackEvent() const;

    // UDescriptionClient.
    void retain() override { MEventController::retain(); }
    void release() override { MEventController::release(); }
    CmObject* getObject() override { return this; }
    // "name", "solo", "mute", "recordEnable", "monitor" and "locked"; none for other names.
    UValue* getValue(const char* name) override;
    UValue* findValue(const char* name) override { return getValue(name); }
    UDescriptionClient* getSkinClient() override { return this; }

    using MEventController::update;
    void update(CmObject* sender, int32_t hint) override;

    // The solo/mute switch of the track (its connection's), or none.
    SoloMuteSwitch* getSwitch() const;

protected:
    // The mixer channel whose values the switches stand for, or none.
    virtual PDeviceNode* getChannel() const = 0;
    // The name value's owner tag.
    virtual int32_t getNameTag() const { return 0; }
    // What a rename with a modifier key held does to an event on the track: it takes the
    // name too.
    virtual MCommand* renameMember(MEvent* member, const char* text);
    // The track's node and connection as this controller hears them.
    const TrackFollowing& following() const { return following_; }
    // The inspectors' "delay": the track event's delay in milliseconds, made on first use.
    UValue* delayValue();
    bool isDelayValue(const CmObject* sender) const;
    // The user's delay goes into the track event (not undoable).
    void applyDelay();
    // After the channel values were looked up again on a track notice.
    virtual void channelRetargeted() {}
    // "showAutomation": whether the track's automation lanes show, followed both ways; made
    // on first use under the owner tag (off and inert without an automation node).
    UValue* showAutomationValue(int32_t tag);
    // "timeType": 1 while the track's node has the musical time base; made on first use.
    UValue* timeTypeValue(int32_t tag);
    // timeType brought in line with the node, when it exists.
    void refreshTimeType();
    // The track's node (and its lanes) given the time base timeType asks for, as one undo
    // step "Toggle Timebase"; none when nothing changes.
    void toggleTimeBase();
    // The notices of those two values and of the automation node; true when the sender was
    // one of them.
    bool followShownSwitches(CmObject* sender);

private:
    class SwitchValue;
    UValueProxy* proxyFor(UValueProxy*& field, int32_t tag);
    // Points the proxies at the channel's values as the track has them now.
    void retarget();
    UValue* targetFor(int32_t tag);
    void applyLock();
    void rename();

    UValueProxy* solo_ = nullptr;
    UValueProxy* mute_ = nullptr;
    UValueProxy* recordEnable_ = nullptr;
    UValueProxy* monitor_ = nullptr;
    UValue* locked_ = nullptr;
    UStringValue* name_ = nullptr;
    UValue* delay_ = nullptr;
    SwitchValue* ownSolo_ = nullptr;
    SwitchValue* ownMute_ = nullptr;
    UValue* showAutomation_ = nullptr;
    UValue* timeType_ = nullptr;
    MAutomationNode* observedAutomation_ = nullptr; // retained
    TrackFollowing following_;
};

// The inspectors' level meter: a lit bar over a dark groove.
class UBarScale;
class UDrawPort;
void drawInspectorMeter(int32_t part, UBarScale* scale, UDrawPort& port, const URect& rect, int32_t frameHeight);

// An audio track's: its channel is the device of its connection while it is connected. A
// rename with a modifier key held gives the track's audio events the name as their
// description. Its inspector ("AudioInspectorView") adds the channel's solo defeat, insert,
// effects and EQ switches, the delay, the level meter of one bar (mono) or two (stereo),
// the track's stereo switch and the transport's record switch; any other name is the
// channel's value of that name.
class PAudioTrackController : public PTrackController {
    LUMETRA_DECLARE_CLASS(PAudioTrackController, PTrackController)
public:
    static constexpr const char* kInspectorTemplate = "AudioInspectorView";
    static constexpr int32_t kNameTag = 1024;
    static constexpr int32_t kFxActiveTag = 1029;
    static constexpr int32_t kEqActiveTag = 1030;
    static constexpr int32_t kInsertTag = 1031;
    static constexpr int32_t kSoloDefeatTag = 8202;
    static constexpr int32_t kLeftMeterTag = 4009;
    static constexpr int32_t kRightMeterTag = 4011;
    static constexpr int32_t kShowAutomationTag = 1000;
    static constexpr int32_t kTimeTypeTag = 1001;

    PAudioTrackController() = default;
    explicit PAudioTrackController(MTrackEvent* track) : PTrackController(track) {}
    ~PAudioTrackController() override;
    static CmObject* createForEvent(CmObject* event);
    static CmObject* createInspectorView(CmObject* object, CmObject* parent);

    UValue* getValue(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    bool testCondition(const char* name) override;
    bool handleMessage(FMessage* message) override;
    using PTrackController::update;
    void update(CmObject* sender, int32_t hint) override;
    void resetState(CmObject* parent) override;

    // The meter's bars as they are now (none before the skin made the meter).
    UView* getMeterView() const { return meter_; }
    // One bar for a mono track, two for a stereo one, none without a channel.
    void buildMeter();

protected:
    PDeviceNode* getChannel() const override;
    int32_t getNameTag() const override { return kNameTag; }
    MCommand* renameMember(MEvent* member, const char* text) override;
    void channelRetargeted() override;

private:
    UValueProxy* channelProxy(int32_t tag);
    // "autofades" brought in line with whether the track has settings of its own.
    void showOwnAutoFades();
    std::map<int32_t, UValueProxy*> proxies_; // owned, by the channel value's tag
    UView* meter_ = nullptr;                  // the panel's
    UValue* panels_ = nullptr;
    UValue* autofades_ = nullptr;
    bool openingAutoFades_ = false;
};

void registerTrackControllerClasses();

} // namespace lumetra
