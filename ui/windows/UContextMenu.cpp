#include "ui/windows/UContextMenu.h"

#include "ui/windows/UController.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace {
UContextMenu::ActionPerformer actionPerformer = nullptr;
} // namespace

// The receiver of an entry that performs an action.
class UContextMenu::ActionEntry : public CmObject {
public:
    explicit ActionEntry(CmObject* action) : action_(action)
    {
        if (action_)
            action_->retain();
    }
    ActionEntry(const ActionEntry&) = delete;
    ActionEntry& operator=(const ActionEntry&) = delete;
    ~ActionEntry() override
    {
        if (action_)
            action_->release();
    }
    bool handleMessage(FMessage* message) override
    {
        if (message && message->isID(UController::kMenuEnableMessage))
            return true;
        if (!message || !message->isID(UController::kMenuCommandMessage))
            return false;
        return actionPerformer && action_ && actionPerformer(action_);
    }

private:
    CmObject* action_;
};

UContextMenu::UContextMenu(const char* name, UWindow* window) : menu_(new UMenu(name)), window_(window) {}

UContextMenu::~UContextMenu()
{
    // Whoever still holds the menu keeps entries that do nothing.
    for (int32_t i = 0; i < menu_->countItems(); ++i)
        if (UMenuItem* item = menu_->getItem(i))
            for (ActionEntry* entry : actions_)
                if (item->getTarget() == entry)
                    item->setTarget(nullptr);
    menu_->release();
    for (ActionEntry* entry : actions_)
        delete entry;
}

void UContextMenu::setActionPerformer(ActionPerformer performer) { actionPerformer = performer; }

UMenuItem* UContextMenu::performAction(CmObject* action, const char* title, UBitmap* icon)
{
    if (!title)
        return nullptr;
    auto* entry = new ActionEntry(action);
    actions_.push_back(entry);
    return menu_->appendItem(title, 0, entry, icon);
}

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
