#include "ui/windows/UWindow.h"

#include "ui/windows/UWindowShape.h"

namespace lumetra {

UWindow::UWindow(const URect& frame, const char* name, WindowRef native) : UView(frame, name), native_(native) {}

UWindow::~UWindow()
{
    if (shape_)
        shape_->release();
}

void UWindow::setShape(UWindowShapeInterface* shape)
{
    if (shape) {
        shape->addRef();
        if (shape_)
            shape_->release();
        shape_ = shape;
        shape->attachToWindow(this);
        return;
    }
    if (!shape_)
        return;
    shape_->release();
    UWindowShape none;
    none.attachToWindow(this);
    shape_ = nullptr;
}

void UWindow::invalidate(const URect& area)
{
    // A rect join takes empty rects into account, so an empty area adds nothing here and
    // the first area replaces the empty one.
    if (area.isEmpty())
        return;
    if (invalid_.isEmpty())
        invalid_ = area;
    else
        invalid_.join(area);
}

void UWindow::onResized(int32_t dx, int32_t dy)
{
    UView::onResized(dx, dy);
    if (shape_)
        shape_->windowResized(this);
}

} // namespace lumetra
