#pragma once
// The context menu of a secondary click: a named menu for a window that the view under the
// mouse fills when asked with message 2005 ("ContextMenu" = this), popped up at the mouse.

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

    UContextMenu(const char* name = "Popup Menu", UWindow* window = nullptr);
    ~UContextMenu() override;
    UContextMenu(const UContextMenu&) = delete;
    UContextMenu& operator=(const UContextMenu&) = delete;

    UMenu* getMenu() const { return menu_; }
    UWindow* getWindow() const { return window_; }
    // The view asked last; null before.
    UView* getTarget() const { return target_; }
    // Appended to the menu (UMenu::appendItem); null for a null title.
    UMenuItem* appendItem(const char* title, int32_t tag, CmObject* target = nullptr, UBitmap* icon = nullptr);
    // An entry that performs the action (retained while the context menu lives) when
    // chosen, through the performer the framework installs.
    UMenuItem* performAction(CmObject* action, const char* title, UBitmap* icon = nullptr);
    using ActionPerformer = bool (*)(CmObject* action);
    static void setActionPerformer(ActionPerformer performer);

    // Asks the view for its entries and, when it added any, pops the menu up at the mouse
    // (its first entry under it). Answers whether an entry was chosen (and executed).
    bool popUp(UView* target, int32_t flags = 1);

private:
    class ActionEntry;
    UMenu* menu_;
    std::vector<ActionEntry*> actions_;
    UWindow* window_;
    UView* target_ = nullptr;
};

} // namespace lumetra
