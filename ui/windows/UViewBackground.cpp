/*
 * Opens a draw port on the view, swaps in the scheme's brush if there is one, then fills the local
 * rectangle.
 */
#include "ui/windows/UViewBackground.h"

#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"

namespace lumetra {

void fillWithSchemeBrush(UView* view, int32_t brush)
{
    UDrawPort port(view);
    URect local;
    view->getLocalRect(local);
    if (UScheme* scheme = view->getScheme())
        port.setBrush(scheme->getBrush(brush));
    port.fillRect(local);
}

} // namespace lumetra
