#include "ui/windows/UContextMenu.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UView.h"

namespace lumetra {

UContextMenu::UContextMenu(const char* name, UWindow* window) : menu_(new UMenu(name)), window_(window) {}

UContextMenu::~UContextMenu() { menu_->release(); }

UMenuItem* UContextMenu::appendItem(const char* title, int32_t tag, CmObject* target, UBitmap* icon)
{
    return menu_->appendItem(title, tag, target, icon);
}

bool UContextMenu::popUp(UView* target, int32_t flags)
{
    (void)flags; // the walk over the views under the mouse comes with the window manager
    target_ = target;
    if (!target)
        return false;
    FMessage* message = new FMessage(kContextMenuMessage);
    message->setObject("ContextMenu", this, 0);
    target->handleMessage(message);
    message->release();
    if (menu_->countItems() == 0 || !ui::WindowServer::hasInstance())
        return false;
    const raster::Point mouse = ui::WindowServer::instance().mouse();
    return menu_->popUp(UPoint(mouse.h, mouse.v), 0, nullptr) >= 0;
}

} // namespace lumetra
