#include "ui/controls/UBaseView.h"

#include "ui/windows/UWindow.h"

namespace lumetra {

void UBaseView::closeWindow()
{
    if (UWindow* window = getWindow())
        window->close();
}

// The controller is the window's owner and hears the window's messages first.
int32_t UBaseView::handleContentMessage(FMessage*) { return 0; }

} // namespace lumetra
