#pragma once
// The controller through which one event (or a selection of events of one class) is seen
// and changed outside the editors: the info line asks it for its fields, their titles and
// a control for each. Controllers are found by the event's class under the component
// category "EventController". A track's row binds its controls to the values of the track's
// own controller (its 'Ctrl' attribute, `MEvent::getController`). The inspector panels' side
// (descriptions, commands, saved state) comes with the track inspectors; this holds what the
// info line and the rows need.

#include <cstdint>

#include "foundation/object/FShared.h"

namespace lumetra {

class CmContainer;
class FAttributes;
class FMessage;
class MContext;
class MEditContextHolder;
class MEvent;
class UDescriptionClient;
class UValue;
class UView;

class MEventController : public FShared {
    LUMETRA_DECLARE_CLASS(MEventController, FShared)
public:
    static constexpr const char* kCategory = "EventController";
    // The components that edit several selected events of one class together.
    static constexpr const char* kMultiCategory = "MultiEventController";

    // A selection controller: no event, the selection flag set.
    MEventController() : selectionController_(true) {}
    // The event and its context are not retained.
    MEventController(MEvent* event, MContext* context) : event_(event), context_(context) {}
    // A context held with retainContext goes with the controller.
    ~MEventController() override;
    MEventController(const MEventController&) = delete;
    MEventController& operator=(const MEventController&) = delete;
    CmObject* clone() const override { return nullptr; }

    virtual void setEvent(MEvent* event) { event_ = event; }
    MEvent* getEvent() const { return event_; }
    // Retained only after retainContext.
    virtual void setContext(MContext* context);
    MContext* getContext() const { return context_; }
    // Neither is retained.
    virtual void setSelection(CmContainer* selection, MEditContextHolder* holder);
    CmContainer* getSelection() const { return selection_; }
    MEditContextHolder* getHolder() const { return holder_; }
    bool isSelectionController() const { return selectionController_; }
    // A controller that owns its event releases it itself; otherwise whoever shows the
    // controller's fields holds the event while they are shown.
    bool ownsEvent() const { return ownsEvent_; }
    void setOwnsEvent(bool owns) { ownsEvent_ = owns; }

    // The info line's fields: how many, the translated title of each and a new control
    // bound to its value (none in the base).
    virtual int32_t getInfoCount() { return 0; }
    virtual const char* getInfoTitle(int32_t) { return nullptr; }
    virtual UView* createInfoControl(int32_t) { return nullptr; }

    // The views that show the controller's values count their uses; when the last one goes
    // the event's 'Ctrl' is removed, which releases the controller when the call returns
    // (do not touch it after).
    void addUse() { ++uses_; }
    virtual void removeUse();
    int32_t getUseCount() const { return uses_; }

    // A panel section that closes sends "Reset State" with its view as the object "Parent"
    // (none when missing): resetState forgets what was tied to it. Other messages are not
    // handled here.
    virtual void resetState(CmObject* parent) { (void)parent; }
    // The inspector state a window keeps across its panels: false when there is none.
    virtual bool saveState(FAttributes& attributes) { (void)attributes; return false; }
    virtual bool loadState(FAttributes& attributes) { (void)attributes; return false; }
    bool handleMessage(FMessage* message) override;

    // The value of that name ("solo", "record" ...); none in the base.
    virtual UValue* findValue(const char* name);
    // Drops the view (or one inside it) when the controller keeps it; the base keeps none.
    virtual void forgetView(UView* view);
    // The client the skin's control panel of a track binds its controls to.
    virtual UDescriptionClient* getSkinClient() { return nullptr; }
    // The track's controller when it has one; none is made here.
    static MEventController* of(MEvent* track);

    // The controller that edits the selected events together: the "MultiEventController"
    // component of the first event's class, given the selection and the holder, when every
    // element is an event of exactly that class; none for no selection or holder, an empty
    // or mixed one, or a class no such component serves. The caller owns the answer.
    static MEventController* createMultiController(CmContainer* selection, MEditContextHolder* holder);
    // A controller for one object, from its class's "EventController" component; none when
    // the component makes something else. The caller owns the answer.
    static MEventController* createFor(CmObject* object);

private:
    MEvent* event_ = nullptr;
    MContext* context_ = nullptr;
    CmContainer* selection_ = nullptr;
    MEditContextHolder* holder_ = nullptr;
    bool selectionController_ = false;
    bool ownsEvent_ = false;
    bool retainsContext_ = false;

protected:
    // Whether the context's node (or the root while that node is modified) sent the notice:
    // the fields show the model's values again.
    bool isModelChange(CmObject* sender) const;
    // From here on the context is retained: the editor whose info line made the controller
    // may let its own go first.
    void retainContext();
    // Takes one use away; true when that was the last one.
    bool dropUse() { return uses_ > 0 && --uses_ == 0; }
    // Removes the event's 'Ctrl' when it is this controller, releasing it.
    void detachFromEvent();

private:
    int32_t uses_ = 0;
};

void registerEventControllerClass();

} // namespace lumetra
