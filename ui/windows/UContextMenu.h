#pragma once
// The context menu of a secondary click, built on the spot: the clicked view and then each
// of its ancestors up to the window are asked with message 2005 ("ContextMenu" this menu,
// "BaseView" the clicked view, "Window" the owner's window, "Where" the click in the asked
// view's coordinates) to add their items, a separator between the contributions of
// different views; then the menu pops up at the click. A view's answer (setMessageAnswer)
// 1 ends the walk, -1 vetoes the menu, 0 and 2 (items added) go on to the parent.

#include <cstdint>
#include <vector>

#include "foundation/object/CmObject.h"

namespace lumetra {

class UBitmap;
class UMenu;
class UMenuItem;
class UView;
class UWindow;

class UContextMenu : public CmObject {
    LUMETRA_DECLARE_CLASS(UContextMenu, CmObject)
public:
    // The message that asks a view for its entries.
    static constexpr uint32_t kContextMenuMessage = 2005;
    static constexpr uint32_t kMenuFlags = 128;

    // The owner is the view or window the menu belongs to (not retained).
    UContextMenu(const char* title = nullptr, UView* owner = nullptr);
    ~UContextMenu() override;
    UContextMenu(const UContextMenu&) = delete;
    UContextMenu& operator=(const UContextMenu&) = delete;

    UMenu* getMenu() const { return menu_; }
    UView* getOwner() const { return owner_; }
    // The owner's window; null without one.
    UWindow* getWindow() const;
    // The view the menu was built for last; null before.
    UView* getTarget() const { return target_; }
    int32_t countItems() const;
    // Appended to the menu (UMenu::appendItem); it executes later as message 1002 with its
    // tag to its target. Null for a null title.
    UMenuItem* appendItem(const char* title, int32_t tag, CmObject* target = nullptr, UBitmap* icon = nullptr);
    // A submenu item (the menu retained by the item); false without a submenu.
    bool appendSubMenu(UMenu* submenu, const char* title = nullptr);
    // An item for the command of that category and name, showing the command's key and
    // executing the command, through the application's command menu support; the title
    // defaults to the name. Null while no application installed that support.
    UMenuItem* appendCommand(const char* category, const char* name, const char* title = nullptr);
    using CommandAppender = UMenuItem* (*)(UMenu* menu, const char* category, const char* name, const char* title);
    static void setCommandAppender(CommandAppender appender);

    // The actions (taken over) that a chosen item names by its tag: message 1002 with a tag
    // inside the list sends message 2000 with "Action" to the owner. Answers the index.
    int32_t addAction(CmObject* action);
    int32_t countActions() const { return int32_t(actions_.size()); }
    // An entry that performs the action (retained while the context menu lives) when
    // chosen, through the performer the framework installs.
    UMenuItem* performAction(CmObject* action, const char* title, UBitmap* icon = nullptr);
    using ActionPerformer = bool (*)(CmObject* action);
    static void setActionPerformer(ActionPerformer performer);

    // Builds the menu from the view and its ancestors and pops it up at the mouse (atMouse)
    // or at the view's origin. True when it popped up, or when no item was added but a view
    // took the click; false when a view vetoed.
    bool popUp(UView* view, bool atMouse = true);

    bool handleMessage(FMessage* message) override;

private:
    class ActionEntry;
    UMenu* menu_;
    UView* owner_;
    UView* target_ = nullptr;
    std::vector<ActionEntry*> entries_;
    std::vector<CmObject*> actions_;
};

} // namespace lumetra
