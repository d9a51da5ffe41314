/*
 * Draws the base icon view first and then the word "Audio", 3 right of and 10 below the bounds'
 * top left corner, so the bevel cannot cover the text.
 */
#include "zovhost/deck/PAudioIconView.h"

#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

void PAudioIconView::draw(const URect& area)
{
    UIconView::draw(area);
    UDrawPort port(this);
    port.setFont(controlScheme(*this).getFont(1));
    const URect bounds = getBounds();
    port.drawText("Audio", UPoint(bounds.left + 3, bounds.top + 10));
}

void registerAudioIconViewClasses()
{
    registerClass<PAudioIconView>(UIconView::classRecord(), &createDefaultInstance<PAudioIconView>);
}

} // namespace lumetra
