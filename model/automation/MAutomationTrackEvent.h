#pragma once
// The automation of one device parameter inside a track's automation node: the
// parameter's tag, its point list (an MAutoListNode), its initial value (the value where
// no point decides), whether it is shown as a lane or inside the device's own track, and
// the latest immediate value the player produced for it, applied at the next chase.

#include "model/MTrackEvent.h"

#include <vector>

namespace lumetra {

class MAutomationNode;
class MAutomationTrack;
class MAutomationWritePass;
class MMacroCommand;
class PDeviceNode;
class PParamEvent;
class UFloatValue;
class UValue;

class MAutomationTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MAutomationTrackEvent, MTrackEvent)
public:
    static constexpr int16_t kStoredVersion = 1;
    // Track flags.
    enum : uint32_t {
        kMadeFlags = 0x1 | 0x2,
        kLaneShown = 0x20,
        kOnOff = 0x80,
        kType4 = 0x100,
        kXOverAbove = 0x200,
        kXOverHoldOff = 0x400,
        kXOverArmed = 0x800,
        kInDeviceTrack = 0x2000,
    };
    // The stored bits of "Flags".
    enum : int16_t { kStoredOnOff = 1, kStoredType4 = 2, kStoredVisible = 4, kStoredInDevice = 8 };
    // Transient: the lane's row is at least one line high.
    static constexpr uint32_t kMinimumRowsId = eventAttributeId("MinR");
    // Curve kinds.
    enum : int32_t { kCurveSteps = 0, kCurveLines = 1, kCurveType4 = 2 };

    // For archives: no node, no track, no tag.
    MAutomationTrackEvent();
    // Over a new point list, connected through `track` (retained); a device that has a
    // value for the tag gives its type and its value as the initial value.
    MAutomationTrackEvent(MAutomationTrack* track, int32_t tag);
    // The same track, point list, tag, initial value, flags and difference; no pending
    // chase event.
    MAutomationTrackEvent(const MAutomationTrackEvent& other);
    ~MAutomationTrackEvent() override;

    CmObject* clone() const override { return new MAutomationTrackEvent(*this); }
    // The track event, then from class version 1: int32 tag, f32 initial value, int16
    // stored flags.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The track event's keys, then "Tag", "Init" and "Flags".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // 1: a new empty event for the same track and tag; 2: none; others: the track event's.
    MEvent* copy(int32_t mode) const override;
    // The automation track connects through the node: nothing to do here.
    bool activate() override { return true; }
    bool deactivate() override;
    // Shown in the device's track: the device's track records with it.
    void setRecording(bool on) override;
    void setName(const char*) override {}
    // The device's name; "Automation" without track or device.
    const char* getName() const override;
    // An MAutoListNode, or the points of an older list node moved into a new one; false
    // for a node that is not a list.
    bool setNode(MDataNode* node) override;
    bool duplicate(MEvent*&, MEvent*&) override { return false; }
    bool isAutomationTrack() const override { return true; }

    // The curve's value at a time in the list's domain.
    double getValueAt(double time) const;
    int32_t getCurveKind() const;
    void setLaneShown(bool shown);
    // A lane under the track: shown, and not the one inside the device's track.
    bool isVisibleLane() const
    {
        return (getTrackFlags() & (kLaneShown | kInDeviceTrack)) == kLaneShown;
    }

    int32_t getTag() const { return tag_; }
    void setTag(int32_t tag) { tag_ = tag; }
    float getInitialValue() const { return initialValue_; }
    void setInitialValue(float value) { initialValue_ = value; }
    UFloatValue* getDifference() const { return difference_; }
    // The automation track (the track connection as its class), or none.
    MAutomationTrack* getAutomationTrack() const;
    // The automation node that holds the event, or none.
    MAutomationNode* getAutomationNode() const;
    // The automation track's device, or none.
    PDeviceNode* getDevice() const;

    // The pending chase event: touched under the automation track's lock only. Setting
    // retains the new one and releases the old one.
    PParamEvent* getChaseEvent() const { return chaseEvent_; }
    void setChaseEvent(PParamEvent* event);
    // The running write pass, owned while it runs (under the automation's write lock).
    bool hasWritePass() const { return writePass_ != nullptr; }
    MAutomationWritePass* getWritePass() const { return writePass_; }
    void setWritePass(MAutomationWritePass* pass) { writePass_ = pass; }

    // The automation edit operations.
    MEventOperations* getOperations() const override;

    // Thins the point list: removal commands of the points the curve does not need go
    // into the macro unexecuted; without a macro they are performed as one undoable
    // "Reduce Automation". True when something is to be removed.
    bool reduce(MMacroCommand* macro);
    // The largest summed deviation from a straight line that reduction accepts.
    static double getReductionLevel();
    static void setReductionLevel(double level);
    static constexpr double kDefaultReductionLevel = 0.04;
    // The preference's setting tag and range (level x 10000).
    static constexpr int32_t kReductionTag = 1000;
    static constexpr int32_t kReductionMaximum = 500;
    // The preference's callback: reading (direction 0) sets the value from the level,
    // storing sets the level from the value. Values of other tags are left alone.
    static void reductionPreference(UValue* value, int32_t direction);
    // The line reduction over points in time order: the indices of the points the curve
    // does not need, in the order the passes find them, go into `dropped` (cleared first);
    // answers the number of passes, the last of which removed nothing.
    struct ReductionPoint {
        double time;
        float value;
    };
    static int32_t reduceLinePoints(const std::vector<ReductionPoint>& points, double level,
                                    std::vector<size_t>& dropped);

    // The stored "Flags" bits of the track flags, and back.
    int16_t getStoredFlags() const;
    void setStoredFlags(int16_t bits);

private:
    void initialise();

    int32_t tag_ = -1;
    float initialValue_ = 0.0f;
    PParamEvent* chaseEvent_ = nullptr; // counted
    MAutomationWritePass* writePass_ = nullptr; // owned
    UFloatValue* difference_ = nullptr; // owned
    mutable CmStr nameText_;
};

void registerAutomationTrackEventClasses();

} // namespace lumetra
