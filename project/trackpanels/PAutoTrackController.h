#pragma once
// The controller behind an automation lane's row: the lane's mute and lock, the read and
// write switches of its automation, the parameter it shows (a pop-up switches the lane to
// another parameter of the device) and that parameter's own value, the device's name, and
// hiding and removing lanes, and the "Add Parameter" dialog.

#include <cstdint>
#include <string>
#include <vector>

#include "editors/eventframework/MEventController.h"
#include "project/trackpanels/TrackFollowing.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UOptionMenu.h"

namespace lumetra {

class CmObject;
class MAutomationTrackEvent;
class MDataNode;
class MTrack;
class PDeviceNode;
class PAutoTagListValue;
class UControl;
class UIElement;
class UStringList;
class UStringValue;
class UValue;
class UView;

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

    UView* verifyView(UView* view, UIElement* element) override;
    void resetState(CmObject* parent) override;

    using MEventController::update;
    void update(CmObject* sender, int32_t hint) override;
    // "RemoveAuto" (hides the lane), "RemoveParameter" (deletes the lane's track),
    // "RemoveUnused" (deletes the node's other tracks without points) and "SelectTrack"
    // with "Tag" (the lane shows that parameter).
    bool handleMessage(FMessage* message) override;

    // The lane's row shows the tag's track of the node, made when there is none.
    void selectParameterTrack(int32_t tag);

    // The lanes' "EventController" component.
    static CmObject* createForEvent(CmObject* event);
    // The inspector's panel of a lane: the skin's "AutoInspectorView" over its controller.
    static CmObject* createInspectorView(CmObject* object, CmObject* context);
    static bool startup();

private:
    void applyLock();
    // Writing is off and cannot be switched on while the lane is locked.
    void guardWriting();
    void rebindParameterControl();
    void removeParameter();
    void removeUnused();
    void hideLane();

    UStringValue* name_ = nullptr;
    UValue* locked_ = nullptr;
    UValue* mute_ = nullptr;
    UValue* addTrack_ = nullptr;
    UValue* hideTrack_ = nullptr;
    UValue* panels_ = nullptr;
    PAutoTagListValue* selectParameter_ = nullptr;
    UControl* parameterControl_ = nullptr; // the skin's, not counted
    TrackFollowing following_;
};

// The parameter pop-up: its menu is built afresh each time it opens, from the device's
// automatable parameters; a choice reaches the controller as a posted message.
class PAutoTagListValue : public UMenuValue {
    LUMETRA_DECLARE_CLASS(PAutoTagListValue, UMenuValue)
public:
    static constexpr int32_t kMoreTag = -2, kRemoveTag = -3, kRemoveUnusedTag = -4;
    // At most this many parameters without a track are offered, and this many items.
    static constexpr int32_t kMostCandidates = 10, kMostItems = 15;

    PAutoTagListValue() = default;
    explicit PAutoTagListValue(PAutoTrackController* controller);
    ~PAutoTagListValue() override;
    CmObject* clone() const override { return nullptr; }

    void prepareMenu() override;
    // Every message is handled, so the items stay enabled; a chosen item posts its
    // message to the controller.
    bool handleMessage(FMessage* message) override;
    // The menu's title: the lane's parameter.
    void updateTitle();
    // The lane's parameter, also before the menu's items are made (they are made as it opens).
    void getString(CmStr& text) const override;

private:
    PAutoTrackController* controller_ = nullptr; // not counted: the controller owns us
};

// "Add Parameter": every automatable parameter of the lane's device; OK makes a track for
// each chosen parameter that has none and shows the first chosen one in the lane's place.
class PSelectParamDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PSelectParamDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x420F3;
    static constexpr int32_t kWidth = 300, kHeight = 300, kTallest = 750;

    PSelectParamDialog() = default;
    explicit PSelectParamDialog(MAutomationTrackEvent* lane);
    CmObject* clone() const override { return nullptr; }

    UStringList* getList() const { return list_; }
    const std::vector<int32_t>& getTags() const { return tags_; }
    // What OK does: false (the dialog stays) without the lane's automation node.
    bool accept();

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    MAutomationTrackEvent* lane_ = nullptr; // not counted: lives through one modal run
    UStringList* list_ = nullptr;           // a child
    std::vector<int32_t> tags_;             // parallel to the list's rows
};

// The name of the device's parameter, "Unknown" when it has none.
std::string automationParameterName(PDeviceNode* device, int32_t tag);

void registerAutoTrackControllerClasses();

} // namespace lumetra
