#pragma once
// The controller of a track as its row needs it: the value objects its controls bind to,
// the client its skin panel is built for, and the views of the row it must forget when
// they go. A track's controller is its 'Ctrl' attribute (MEvent::getController); the track
// inspectors give each track kind its own, and until then a track has none unless a test
// or a track kind installs one.

#include "foundation/object/FShared.h"

namespace lumetra {

class MEvent;
class UDescriptionClient;
class UValue;
class UView;

class MEventController : public FShared {
    LUMETRA_DECLARE_CLASS(MEventController, FShared)
public:
    MEventController() = default;
    CmObject* clone() const override { return nullptr; }

    // The value of that name ("solo", "record" ...); none in the base.
    virtual UValue* findValue(const char* name);
    // Drops the view (or one inside it) when the controller keeps it; the base keeps none.
    virtual void forgetView(UView* view);
    // The client the skin's control panel of the track binds its controls to.
    virtual UDescriptionClient* getSkinClient() { return nullptr; }

    // The track's controller when it has one; none is made here.
    static MEventController* of(MEvent* track);
};

void registerEventControllerClasses();

} // namespace lumetra
