#pragma once
// The controller behind an automation lane's row: the lane's mute and lock, the read and
// write switches of its automation, the parameter it shows and that parameter's own value,
// and the device's name. The pop-up names the lane's parameter only: choosing another
// parameter, the "Add Parameter" dialog, hiding and removing lanes and the inspector's
// panel are not built yet.

#include <cstdint>
#include <string>

#include "editors/eventframework/MEventController.h"
#include "project/trackpanels/TrackFollowing.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class CmObject;
class MAutomationTrackEvent;
class MDataNode;
class MTrack;
class UMenuValue;
class UStringValue;
class UValue;

class PAutoTrackController : public MEventController, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PAutoTrackController, MEventController)
public:
    // The lane's lock: position, size and other edits.
    static constexpr uint16_t kLockFlags = 0x0008 | 0x0040 | 0x4000;

    // The class registry's: no lane, depends on nothing.
    PAutoTrackController() = default;
    // Depends on the lane's point list and its automation track (not on the lane: its
    // 'Ctrl' holds us).
    explicit PAutoTrackController(MAutomationTrackEvent* lane);
    ~PAutoTrackController() override;
    // The values have one owner each.
    CmObject* clone() const override { return nullptr; }

    MAutomationTrackEvent* getLane() const;

    // UDescriptionClient.
    void retain() override { MEventController::retain(); }
    void release() override { MEventController::release(); }
    CmObject* getObject() override { return this; }
    // "name", "locked", "muteAutomation", "selectParameter", "parameter" (the device's
    // value, not kept), "readEnable" and "writeEnable" (the automation's); none for others.
    UValue* getValue(const char* name) override;
    UValue* findValue(const char* name) override { return getValue(name); }
    // "toggleType": the parameter is an on/off switch.
    bool testCondition(const char* name) override;
    UDescriptionClient* getSkinClient() override { return this; }

    using MEventController::update;
    void update(CmObject* sender, int32_t hint) override;

    // The lanes' "EventController" component.
    static CmObject* createForEvent(CmObject* event);
    static bool startup();

private:
    void applyLock();
    // Writing is off and cannot be switched on while the lane is locked.
    void guardWriting();
    const char* parameterName(std::string& out) const;

    UStringValue* name_ = nullptr;
    UValue* locked_ = nullptr;
    UValue* mute_ = nullptr;
    UMenuValue* selectParameter_ = nullptr;
    TrackFollowing following_;
};

void registerAutoTrackControllerClasses();

} // namespace lumetra
