/*
 * Holds one counted reference to a view's icon and paints the bevel beneath it; the destructor
 * drops the reference through the setter.
 */
#include "ui/controls/UIconView.h"

#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

UIconView::~UIconView() { setIcon(nullptr); }

void UIconView::setIcon(UBitmap* icon)
{
    // Retaining first keeps the icon alive when the same one is set again.
    if (icon)
        icon->retain();
    if (icon_)
        icon_->release();
    icon_ = icon;
}

void UIconView::draw(const URect&)
{
    UDrawPort port(this);
    // The bevel-up element.
    controlScheme(*this).drawElement(&port, getBounds(), 4, nullptr);
}

void registerIconViewClasses() { registerClass<UIconView>(UView::classRecord(), &createDefaultInstance<UIconView>); }

} // namespace lumetra
