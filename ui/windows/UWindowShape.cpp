/*
 * Implements reference-counted window shapes and the layout a composite makes of its pieces. A
 * shape starts with a count of 1 and deletes itself when release() brings that to 0. A composite
 * keeps one area view per added shape inside its frame view; attaching sizes that frame to the
 * window, then reads the area frames to position the pieces of a temporary combined shape.
 */
#include "ui/windows/UWindowShape.h"

#include <new>

#include "foundation/containers/CmContainer.h"
#include "foundation/misc/CmUnknown.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

const UniqueID& windowShapeInterfaceID() { return interfaceIdentifier<UWindowShapeInterface>(); }

// ---------------------------------------------------------------- UWindowShape

UWindowShape::UWindowShape(const URect&) {}

UWindowShape::UWindowShape(const CmObject*, const UColor&) {}

int32_t UWindowShape::queryInterface(const uint8_t* iid, void** object)
{
    return querySingleFace<UWindowShapeInterface>(this, iid, object);
}

uint32_t UWindowShape::release()
{
    if (--count_ == 0) {
        delete this;
        // A literal 0, because count_ is gone once the object has deleted itself.
        return 0;
    }
    return count_;
}

void UWindowShape::attachToWindow(UWindow* window)
{
    if (window)
        (void)window->getWindowRef();
}

// ---------------------------------------------------------------- UCompositeWindowShape

UCompositeWindowShape::UCompositeWindowShape() : frameView_(new (std::nothrow) UView(URect(0, 0, 100, 100), nullptr))
{
}

UCompositeWindowShape::~UCompositeWindowShape()
{
    if (frameView_)
        frameView_->release();
}

int32_t UCompositeWindowShape::queryInterface(const uint8_t* iid, void** object)
{
    return querySingleFace<UWindowShapeInterface>(this, iid, object);
}

uint32_t UCompositeWindowShape::release()
{
    if (--count_ == 0) {
        delete this;
        return 0;
    }
    return count_;
}

void UCompositeWindowShape::addArea(UWindowShape* shape, int16_t flags, const UPoint* offset)
{
    if (!shape)
        return;
    auto* area = frameView_ ? new (std::nothrow) UShapeAreaView(shape) : nullptr;
    if (!area) {
        shape->release(); // the reference was handed over
        return;
    }
    frameView_->addChild(area);
    URect r = area->getFrame();
    const URect& frame = frameView_->getFrame();
    // Edges are those of the frame view's current size. In the initial 100 x 100 frame, an area
    // whose right is 0 moves by 100 with kAttachRight; an offset of -20, 0 then brings it back to
    // 80.
    if (flags & UView::kAttachRight)
        r.offset(frame.right - r.right, 0);
    if (flags & UView::kAttachBottom)
        r.offset(0, frame.bottom - r.bottom);
    if (offset)
        r.offset(*offset);
    area->setFrame(r, true);
    area->setSizeMode(flags);
}

void UCompositeWindowShape::attachToWindow(UWindow* window)
{
    if (!window || !frameView_)
        return;
    URect extent;
    window->getFrameExtent(extent);
    frameView_->setFrame(extent, true);

    // Plain shapes are inert: combining them changes nothing on screen, but the pieces
    // are built as the window server would need them.
    UWindowShape result(extent);
    if (CmIterator* children = frameView_->getChildIterator()) {
        while (!children->isDone()) {
            // The cast relies on addArea putting nothing but UShapeAreaView objects into the frame
            // view.
            auto* area = static_cast<UShapeAreaView*>(children->next());
            URect areaExtent;
            area->getFrameExtent(areaExtent);
            // Like result, this lives on the stack with its count at 1, so it must not be
            // released: release() would delete it.
            UWindowShape piece(areaExtent);
            piece.combine(area->getShape(), 2);
            // Moves the piece from the area's own extent to the area's place in the frame view.
            piece.offset(area->getFrame().left, area->getFrame().top);
            result.combine(&piece, 3);
        }
        // The iterator belongs to the caller, so leaving the loop early must still reach this.
        delete children;
    }
    result.attachToWindow(window);
}

// ---------------------------------------------------------------- UShapeAreaView

UShapeAreaView::UShapeAreaView(UWindowShape* shape) : shape_(shape)
{
    if (shape_)
        setFrame(shape_->getBounds(), false);
}

UShapeAreaView::~UShapeAreaView()
{
    if (shape_)
        shape_->release();
}

} // namespace lumetra
