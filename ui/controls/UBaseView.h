#pragma once
// The view that fills a document window: it tells the window the style to be made with,
// answers the window's pane questions and knows the controller that built it (the
// window's owner, which hears the window's messages).

#include <cstdint>
#include <vector>

#include "ui/windows/UView.h"
#include "ui/windows/UWindowContent.h"

namespace lumetra {

class CmObject;
class UDescriptionClient;
class UIElement;

class UBaseView : public UView, public UWindowContent {
    LUMETRA_DECLARE_CLASS(UBaseView, UView)
public:
    // The base view's flag while the skin's rebuild list holds it.
    static constexpr uint32_t kRegistered = 0x100;
    using Alternatives = std::vector<UIElement*>;

    UBaseView() = default;
    UBaseView(const URect& frame, uint32_t windowStyle, const char* name)
        : UView(frame, name), windowStyle_(windowStyle)
    {
    }
    // Leaves the skin's rebuild list (through the hook) and deletes the alternative list.
    ~UBaseView() override;

    // The style the window that holds the view is made with.
    uint32_t getWindowStyle() const { return windowStyle_; }
    void setWindowStyle(uint32_t style) { windowStyle_ = style; }
    uint32_t getBaseFlags() const { return baseFlags_; }
    void setBaseFlag(uint32_t flag, bool on) { baseFlags_ = on ? (baseFlags_ | flag) : (baseFlags_ & ~flag); }

    // The template the view was built from last (the skin's element; not owned), and the
    // templates the user may switch it to (owned by the view; null for none).
    UIElement* getCurrentTemplate() const { return currentTemplate_; }
    void setCurrentTemplate(UIElement* element) { currentTemplate_ = element; }
    Alternatives* getAlternatives() const { return alternatives_; }
    // The view takes over the list and deletes the one it had.
    void setAlternatives(Alternatives* list);
    // Posts "ChangeTemplate" with "BaseView" and "Selection" to the receiver (the skin
    // wizard) for an index inside the alternative list; false for any other index.
    bool selectAlternative(int32_t index, CmObject* receiver);

    // Whether the view holds a list of panes (its alternative templates) and a current one.
    bool hasPanes() const;
    // Pops up the menu of the panes at a screen point (through the hook the skin wizard
    // installs; nothing without one); a choice selects that pane. False without panes.
    bool showPaneMenu(const UPoint& where);
    using PaneMenuHook = bool (*)(UBaseView* view, const UPoint& where);
    static void setPaneMenuHook(PaneMenuHook hook);

    // 0 while the view is not a window of a kind of its own (panels, full-screen windows
    // come later).
    int32_t getWindowMode() const { return 0; }

    // Called by the destructor; the skin wizard installs it to keep its rebuild list true.
    using DropHook = void (*)(UBaseView* view);
    static void setDropHook(DropHook hook);
    // Not retained.
    void setController(UDescriptionClient* controller) { controller_ = controller; }
    UDescriptionClient* getController() const { return controller_; }

    void closeWindow() override;
    // 0: the owner took what was for the controller.
    int32_t handleContentMessage(FMessage* message) override;
    void activateNextPane() override {}

private:
    uint32_t windowStyle_ = 0;
    uint32_t baseFlags_ = 0;
    UDescriptionClient* controller_ = nullptr;
    UIElement* currentTemplate_ = nullptr;
    Alternatives* alternatives_ = nullptr;
};

} // namespace lumetra
