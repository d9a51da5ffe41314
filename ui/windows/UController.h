#pragma once
// The event controller as the views see it: the keyboard focus, the mouse-over view, the
// cursor owner, the idle views and the state of the current click. It holds views without
// counting them; a view's destructor makes it forget the view. One controller exists at a
// time, reachable through getController (null when none was made).
//
// This is the part the views need; the run loop, event dispatch and modal loops build on
// it.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class CmLinkedList;
class UView;
class UWindow;

class UController : public CmObject {
    LUMETRA_DECLARE_CLASS(UController, CmObject)
public:
    // Becomes the process-wide controller.
    UController();
    UController(const UController&) = delete;
    UController& operator=(const UController&) = delete;
    ~UController() override;

    static UController* getController();

    // The application's name, as the application sets it at start; empty until then.
    static const char* getAppName();
    static void setAppName(const char* name);

    // Null does nothing. Otherwise the view's window remembers it and the focus moves:
    // the old focus view (when in a window) has its focus frame removed (unless its
    // updates are deferred) and hears onFocusLost, the new one hears onFocusGained and
    // draws its focus frame (unless deferred).
    void setFocusView(UView* view);
    UView* getFocusView() const { return focus_; }
    // Gives the window's remembered focus view the keyboard focus.
    void focusWindow(UWindow* window);
    // Clears the focus (the view hears onFocusLost) without choosing another.
    void suspendFocus();

    UView* getMouseOverView() const { return mouseOver_; }
    void setMouseOverView(UView* view) { mouseOver_ = view; }
    UView* getCursorOwner() const { return cursorOwner_; }
    // Shows the cursor (null: the arrow) while the view owns the mouse.
    void setCursor(const CmObject* cursor, UView* view);
    const CmObject* getCursor() const { return cursor_; }
    UView* getEditView() const { return editView_; }
    void setEditView(UView* view) { editView_ = view; }

    // Adds or removes a view in the idle list.
    void registerIdleView(UView* view, bool idle);
    bool isIdleView(const UView* view) const;
    // Calls onIdle of every idle view.
    void idle();

    // Clears the view wherever the controller points at it.
    void forgetView(UView* view);

    // The button of the current click: 1 primary, 4 secondary, 0 none.
    int32_t getClickButton() const { return clickButton_; }
    void setClickButton(int32_t button) { clickButton_ = button; }
    int32_t getMouseButtons() const { return mouseButtons_; }
    void setMouseButtons(int32_t buttons) { mouseButtons_ = buttons; }
    // Modifier bits 1 Shift, 2 Option, 4 Command, 8 Control.
    uint32_t getModifiers() const { return modifiers_; }
    void setModifiers(uint32_t modifiers) { modifiers_ = modifiers; }
    // In global coordinates.
    void getMousePosition(UPoint& where) const { where = mouse_; }
    void setMousePosition(const UPoint& where) { mouse_ = where; }

    // One step of a tracking loop: the idle pass; false when the loop must end.
    bool processUpdates();
    int32_t getUpdateCount() const { return updates_; }

private:
    UView* focus_ = nullptr;
    UView* mouseOver_ = nullptr;
    UView* cursorOwner_ = nullptr;
    UView* editView_ = nullptr;
    const CmObject* cursor_ = nullptr;
    CmLinkedList* idleViews_;
    int32_t clickButton_ = 0;
    int32_t mouseButtons_ = 0;
    uint32_t modifiers_ = 0;
    UPoint mouse_;
    int32_t updates_ = 0;
};

} // namespace lumetra
