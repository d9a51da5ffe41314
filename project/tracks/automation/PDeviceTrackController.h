#pragma once
// The controller behind a device track's skin-built controls and inspector: the track's
// name (which renames the device), whether its lanes are shown, its time type, and the
// conditions that pick the skin's parts for the kind of device. Names it does not know go
// to the controller of the lane shown in the track's row, then to the device. It also
// answers the lane controller's request to show another parameter in the row.

#include "editors/eventframework/MEventController.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class FMessage;
class MAutomationTrackEvent;
class MDeviceTrackEvent;
class UStringValue;

class PDeviceTrackController : public MEventController, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PDeviceTrackController, MEventController)
public:
    static constexpr const char* kSetLaneMessage = "SetAutomationTrack";

    // The class factory's controller: no event, registered nowhere.
    PDeviceTrackController() = default;
    // Depends on the track's data node (not retained: the track's 'Ctrl' holds us).
    explicit PDeviceTrackController(MDeviceTrackEvent* track);
    ~PDeviceTrackController() override;
    // Shared values and a counted lane controller cannot be duplicated safely.
    CmObject* clone() const override { return nullptr; }

    MDeviceTrackEvent* getTrack() const;
    // Counts one use of the lane's controller (made when needed), giving back the old one's.
    void setLane(MAutomationTrackEvent* lane);
    MEventController* getLaneController() const { return laneController_; }

    // UDescriptionClient.
    void retain() override { MEventController::retain(); }
    void release() override { MEventController::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    bool handleMessage(FMessage* message) override;
    // "SetAutomationTrack": -1 refused, 1 done (also when there is no track list to
    // rebuild); 0 for any other message.
    int32_t answerMessage(FMessage* message);

    UValue* findValue(const char* name) override { return getValue(name); }
    UDescriptionClient* getSkinClient() override { return this; }
    // At 0 uses the controller lets go of the event, unless the rows are being rebuilt.
    void removeUse() override;

    using MEventController::update;
    void update(CmObject* sender, int32_t hint) override;

    // The "EventController" and view components of device tracks.
    static bool startup();

private:
    MAutomationTrackEvent* laneEvent() const;

    UStringValue* name_ = nullptr;
    UValue* timeType_ = nullptr;
    UValue* showAutomation_ = nullptr;
    // Retained besides the use counted: a lane deleted first must not leave it dangling.
    MEventController* laneController_ = nullptr;
    // Retained, so that they outlive us when the track goes first.
    CmObject* observedNode_ = nullptr;
    CmObject* observedAutomation_ = nullptr;
};

void registerDeviceTrackControllerClasses();

} // namespace lumetra
