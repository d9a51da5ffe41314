/*
 * Collects menu items from a clicked view and its ancestors, pops the menu up and routes chosen
 * actions. popUp sends one message object up the parent chain, and the views append their items
 * through this object while it runs. An action can be attached in two ways: an ActionEntry target
 * hands it to the installed performer, while a tag that indexes actions_ makes handleMessage pass
 * it to the owner. The underlying menu is counted and may outlive this object, so the destructor
 * detaches its items first.
 */
#include "ui/windows/UContextMenu.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "platform/ui/WindowServer.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
// Both hooks are shared by the context menus of the process. Until they are set, performAction
// entries answer false when chosen and appendCommand returns null.
UContextMenu::ActionPerformer actionPerformer = nullptr;
UContextMenu::CommandAppender commandAppender = nullptr;
constexpr const char* kSeparator = "~-~";
constexpr uint32_t kPerformActionMessage = 2000;
} // namespace

// The receiver of an entry that performs an action.
class UContextMenu::ActionEntry : public CmObject {
public:
    // A null action is accepted; the entry then still counts as enabled but answers false when
    // chosen.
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
        // The performer is looked up at the time of the choice, so one installed after the entry
        // was made is used too.
        return actionPerformer && action_ && actionPerformer(action_);
    }

private:
    CmObject* action_;
};

UContextMenu::UContextMenu(const char* title, UView* owner)
    : menu_(new UMenu(title ? title : "", kMenuFlags)), owner_(owner)
{
}

UContextMenu::~UContextMenu()
{
    // Whoever still holds the menu keeps entries that do nothing.
    for (int32_t i = 0; i < menu_->countItems(); ++i)
        if (UMenuItem* item = menu_->getItem(i)) {
            // Items hold plain targets, so those that point to this object or its entries must be
            // cleared before the entries are deleted below. Items with other targets keep them.
            if (item->getTarget() == this)
                item->setTarget(nullptr);
            for (ActionEntry* entry : entries_)
                if (item->getTarget() == entry)
                    item->setTarget(nullptr);
        }
    menu_->release();
    for (ActionEntry* entry : entries_)
        delete entry;
    // addAction took over the caller's reference without a retain of its own, so this release
    // balances it.
    for (CmObject* action : actions_)
        action->release();
}

UWindow* UContextMenu::getWindow() const { return owner_ ? owner_->getWindow() : nullptr; }

int32_t UContextMenu::countItems() const { return menu_->countItems(); }

void UContextMenu::setActionPerformer(ActionPerformer performer) { actionPerformer = performer; }

void UContextMenu::setCommandAppender(CommandAppender appender) { commandAppender = appender; }

UMenuItem* UContextMenu::performAction(CmObject* action, const char* title, UBitmap* icon)
{
    if (!title)
        return nullptr;
    auto* entry = new ActionEntry(action);
    // The entry is recorded before the item is made, so the destructor frees it even if appendItem
    // gives no item. Its tag can be 0 because ActionEntry does not read tags.
    entries_.push_back(entry);
    return menu_->appendItem(title, 0, entry, icon);
}

int32_t UContextMenu::addAction(CmObject* action)
{
    if (!action)
        return -1;
    actions_.push_back(action);
    // The index serves as the tag of an item whose target is this menu: the third action answers
    // 2, and tag 2 finds it again in handleMessage.
    return int32_t(actions_.size()) - 1;
}

UMenuItem* UContextMenu::appendItem(const char* title, int32_t tag, CmObject* target, UBitmap* icon)
{
    if (!title)
        return nullptr;
    return menu_->appendItem(title, tag, target, icon);
}

bool UContextMenu::appendSubMenu(UMenu* submenu, const char* title)
{
    if (!submenu)
        return false;
    UMenuItem* item = menu_->appendItem(title ? title : submenu->getTitle().c_str(), 0);
    if (!item)
        return false;
    item->setSubMenu(submenu);
    return true;
}

UMenuItem* UContextMenu::appendCommand(const char* category, const char* name, const char* title)
{
    if (!commandAppender || !category || !name)
        return nullptr;
    return commandAppender(menu_, category, name, title ? title : name);
}

bool UContextMenu::popUp(UView* view, bool atMouse)
{
    target_ = view;
    UWindow* window = getWindow();
    UPoint where;
    // Without a window server the view's origin is used even when the mouse was asked for. With
    // neither, the point keeps its initial value.
    if (atMouse && ui::WindowServer::hasInstance()) {
        const raster::Point mouse = ui::WindowServer::instance().mouse();
        where = UPoint(mouse.h, mouse.v);
    } else if (view) {
        view->localToGlobal(where);
    }
    bool taken = false;
    if (view) {
        auto* message = new FMessage(kContextMenuMessage);
        message->setObject("ContextMenu", this, 0);
        message->setObject("BaseView", view, 0);
        message->setObject("Window", window ? static_cast<CmObject*>(window) : nullptr, 0);
        int32_t countAtSeparator = 0;
        UMenuItem* separator = nullptr;
        for (UView* asked = view; asked; asked = asked->getParent()) {
            // A separator is added only if items arrived since the last one. If the first view
            // adds two items, the separator makes the count 3; a parent that adds nothing leaves
            // it at 3, so no second separator follows. Items added before popUp are set apart in
            // the same way.
            if (menu_->countItems() > countAtSeparator) {
                separator = menu_->appendItem(kSeparator, 0);
                countAtSeparator = menu_->countItems();
            }
            UPoint local = where;
            // The conversion starts from the global point for each view, so no rounding or offset
            // carries over from the view asked before.
            asked->globalToLocal(local);
            message->setObject("Where", new UPoint(local), 1);
            const int32_t answer = offerMessage(asked, message);
            // A veto leaves at once without showing the menu; items appended so far stay in it.
            if (answer == -1) {
                message->release();
                return false;
            }
            if (answer == 1) {
                taken = true;
                break;
            }
            if (asked == window)
                break;
        }
        message->release();
        // A separator with nothing after it, left when the remaining views added no items, is
        // taken out again. It also must not make an empty menu look filled.
        if (separator && menu_->countItems() > 0 && menu_->getItem(menu_->countItems() - 1) == separator)
            menu_->removeItem(separator);
    }
    if (menu_->countItems() == 0)
        return taken;
    if (window && !window->isActive())
        window->bringToFront();
    menu_->popUp(where, -1, nullptr);
    return true;
}

bool UContextMenu::handleMessage(FMessage* message)
{
    if (!message || !(message->isID(UController::kMenuCommandMessage) || message->isID(UController::kMenuEnableMessage)))
        return false;
    const int32_t tag = message->getInt("Tag");
    // The tag must index actions_, and an owner must exist to receive the action; otherwise the
    // item is neither enabled nor performed here.
    if (tag < 0 || tag >= int32_t(actions_.size()) || !owner_)
        return false;
    // The items that name an action are enabled.
    if (message->isID(UController::kMenuEnableMessage))
        return true;
    auto* perform = new FMessage(kPerformActionMessage);
    perform->setObject("Action", actions_[size_t(tag)], 0);
    const int32_t answer = offerMessage(owner_, perform);
    perform->release();
    // The owner's answer is copied to the command message, so its sender sees the same value; an
    // answer of 0 also counts as not handled.
    setMessageAnswer(message, answer);
    return answer != 0;
}

} // namespace lumetra
