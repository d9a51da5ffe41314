#pragma once
// The base of the program's panels: a view built from the skin that lives embedded in
// another view or moves into a window of its own (a document window, a floating panel, a
// pop-up window or a dialog) and back, remembering per class under "State" which kind of
// window it had. Its skin may describe alternative layouts (panes) of which one is shown.
// Messages it does not handle go to its controller, the object the skin builder bound it
// to. While it is its window's only child, the window operations act on that window.

#include <cstdint>
#include <vector>

#include "foundation/text/CmStr.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindowContent.h"

namespace lumetra {

class CmObject;
class FByteStream;
class UDescriptionClient;
class UIElement;
class UWindow;

class UBaseView : public UView, public UWindowContent {
    LUMETRA_DECLARE_CLASS(UBaseView, UView)
public:
    // The kind word's bit while the skin's rebuild list holds the panel.
    static constexpr uint32_t kRegistered = 0x100;
    // Window kinds of openWindow.
    enum WindowKind : int32_t {
        kNoWindow = 0,
        kDocumentWindow = 1,
        kFloatingPanel = 2,
        kPopupWindow = 3,
        kStoredKind = 4,
        kDialogWindow = 5,
    };
    // The tag of the "Always on Top" context-menu item.
    static constexpr int32_t kAlwaysOnTopTag = 111000;
    using Alternatives = std::vector<UIElement*>;

    // Every field zero or empty, the size limits included.
    UBaseView() = default;
    // Size limits 80, 20, 10000, 10000.
    UBaseView(const URect& frame, uint32_t windowStyle, const char* name);
    // Leaves the skin's rebuild list (through the hook) and deletes the pane list.
    ~UBaseView() override;

    // The style the panel's windows are made with.
    uint32_t getWindowStyle() const { return windowStyle_; }
    void setWindowStyle(uint32_t style) { windowStyle_ = style; }
    uint32_t getBaseFlags() const { return kindWord_; }
    void setBaseFlag(uint32_t flag, bool on) { kindWord_ = on ? (kindWord_ | flag) : (kindWord_ & ~flag); }
    // The kind of window the panel lives in now (low eight bits of the kind word).
    int32_t getWindowKind() const { return int32_t(kindWord_ & 0xFF); }
    void setWindowKind(int32_t kind) { kindWord_ = (kindWord_ & ~0xFFu) | (uint32_t(kind) & 0xFF); }
    int32_t getWindowMode() const { return getWindowKind(); }
    bool isRestorable() const { return restorable_ > 0; }

    // The panel's window when it is that window's one and only child; else null.
    UWindow* getOwnWindow() const;
    // Moves the panel into a new window of the kind (0 takes it out of its window); kind
    // 4 reads the kind stored for the class. A kind outside 0-5 opens none. True.
    virtual bool openWindow(int32_t kind, bool constrain);
    // Pops up the menu of the panes at a screen point; a choice selects that pane. False
    // without panes.
    virtual bool showPaneMenu(const UPoint& where);
    // The panel's window, when it has one, closes.
    void closeWindow() override;
    // The help key F1 shows in the panel's window; the own window gets it too.
    virtual void setHelpKey(const char* key);
    const CmStr& getHelpKey() const { return helpKey_; }

    bool show() override;
    bool hide() override;
    void setName(const char* name) override;
    void onAttached(UView* parent) override;
    void bringToFront();
    void setPosition(const UPoint& where);
    void getPosition(UPoint& out) const;
    // Width and height as a point.
    void setContentSize(const UPoint& size);
    // Minimum width, minimum height, maximum width, maximum height.
    void setSizeLimits(const URect& limits);
    const URect& getSizeLimits() const { return sizeLimits_; }
    void setStandardState(const URect& rect);
    bool readWindowState(FByteStream& stream);
    // With it set, the own window's first show does not restore its stored size and place.
    void setWindowPlaced(bool placed);
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The object the skin builder bound the panel to (not retained: controllers own the
    // windows their panels live in).
    void setController(UDescriptionClient* controller) { controller_ = controller; }
    UDescriptionClient* getController() const { return controller_; }

    // The template the panel was built from last (the skin's element; not owned), and the
    // templates the user may switch it to (owned by the panel; null for none).
    UIElement* getCurrentTemplate() const { return currentTemplate_; }
    void setCurrentTemplate(UIElement* element) { currentTemplate_ = element; }
    Alternatives* getAlternatives() const { return alternatives_; }
    // The panel takes over the list and deletes the one it had.
    void setAlternatives(Alternatives* list);
    bool hasPanes() const;
    void clearPanes();
    // The pane after the current one, wrapping from the last to the first.
    void activateNextPane() override;
    // Posts "ChangeTemplate" with "BaseView" and "Selection" to the skin wizard; nothing
    // without one.
    void selectPane(int32_t index);
    // Posts "ChangeTemplate" to the receiver for an index inside the pane list; false for
    // any other index.
    bool selectAlternative(int32_t index, CmObject* receiver);

    // 2005 adds "Always on Top" for a restorable panel in a window, 1002 switches it; the
    // rest goes to the controller (its message target, else its own handler).
    bool handleMessage(FMessage* message) override;
    int32_t handleContentMessage(FMessage* message) override;

    // Installed by the skin wizard: the pane menu, the wizard that rebuilds panes, and the
    // call that keeps its rebuild list true when a panel goes.
    using PaneMenuHook = bool (*)(UBaseView* view, const UPoint& where);
    static void setPaneMenuHook(PaneMenuHook hook);
    using WizardHook = CmObject* (*)();
    static void setWizardHook(WizardHook hook);
    using DropHook = void (*)(UBaseView* view);
    static void setDropHook(DropHook hook);

private:
    int32_t passToController(FMessage* message, bool contextMenu);
    bool controllerIsWindowOwner() const;

    uint32_t windowStyle_ = 0;
    uint32_t kindWord_ = 0;
    int32_t restorable_ = 0;
    CmStr helpKey_;
    UDescriptionClient* controller_ = nullptr;
    Alternatives* alternatives_ = nullptr;
    UIElement* currentTemplate_ = nullptr;
    URect standardState_;
    URect sizeLimits_;
    bool positionSet_ = false;
};

} // namespace lumetra
