#pragma once
// The per-view object that draws and hit-tests the events of a time view.

#include "editors/eventframework/MEventDisplay.h"
#include "foundation/object/FShared.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class MEditContext;
class MEvent;
class MTimeView;
class UDrawDevice;

class MEventImage : public FShared {
    LUMETRA_DECLARE_CLASS(MEventImage, FShared)
public:
    explicit MEventImage(MTimeView* viewer = nullptr) : viewer_(viewer) {}
    MEventImage(const MEventImage& other) : FShared(other), viewer_(other.viewer_) {}
    CmObject* clone() const override { return new MEventImage(*this); }

    MTimeView* getViewer() const { return viewer_; }
    void setViewer(MTimeView* viewer) { viewer_ = viewer; }
    // False when nothing was drawn: an image without a viewer draws nothing.
    virtual bool drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                           const URect& drawRect, const URect& visibleRect, const MEventDisplay* display);

private:
    MTimeView* viewer_;
};

void registerEventImageClasses();

} // namespace lumetra
