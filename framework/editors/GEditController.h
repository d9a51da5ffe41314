#pragma once
// The controller of an editor window: it builds the window and its content, owns it (the
// window holds it as its owner) and keeps the editor's units, the first being the active
// one. It routes actions, tool changes, manipulation brackets, window events and
// context-menu requests to the units, answers "Undo", "Redo" and "History" from its own
// processor (current for the application while its window is active), picks tools by key
// command and fills context menus with the enabled commands of the menu bar.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

class CmStr;
class FDefaults;
class GAction;
class GActionProcessorBase;
class GEditUnitController;
class GTool;
class GToolGroup;
class UContextMenu;
class UMenu;
class UView;
class UWindow;

class GEditController : public FShared, public UDescriptionClient, public UWindowOwner {
    LUMETRA_DECLARE_CLASS(GEditController, FShared)
public:
    // Document-window content inside the frame: left + 2, top + 25, right − 4, bottom − 4.
    static constexpr int32_t kContentLeft = 2;
    static constexpr int32_t kContentTop = 25;
    static constexpr int32_t kContentRight = 4;
    static constexpr int32_t kContentBottom = 4;
    static constexpr uint32_t kContentStyle = 0x31FF;
    static constexpr int32_t kToolBarHeight = 30;
    static constexpr int32_t kMinimumWidth = 300;
    static constexpr int32_t kMinimumHeightMargin = 150;

    GEditController() = default;
    GEditController(const GEditController& other);
    GEditController& operator=(const GEditController&) = delete;
    // Releases the processor; the units are told they have no controller, then released.
    ~GEditController() override;
    CmObject* clone() const override { return new GEditController(*this); }

    // --- The window ------------------------------------------------------------------------
    virtual UWindow* createWindow(const URect& rect, uint32_t style);
    // createWindow, then shown.
    UWindow* openWindow(const URect& rect, uint32_t style);
    virtual UView* createContentView(const URect& rect);
    virtual UView* createToolBar(const URect& rect);
    virtual UView* createUnitView(const URect& rect);
    virtual bool getSizeLimits(URect& rect);
    virtual void windowResized(const URect& oldSize, const URect& rect);
    virtual bool getTitle(CmStr& text);
    virtual bool getSettingsName(CmStr& name, int32_t& version);
    virtual void updateWindowTitle();
    virtual bool getContentTitle(CmStr& text);
    virtual bool installToolBar(UView* toolBar, UView* view);
    UWindow* getWindow() const;
    // The first "GToolGroup" of the window.
    GToolGroup* getToolGroup() const;
    FDefaults* getSettings();

    // --- Units ---------------------------------------------------------------------------
    virtual bool addUnit(GEditUnitController* unit);
    virtual bool removeUnit(GEditUnitController* unit);
    virtual void activateUnit(GEditUnitController* unit);
    GEditUnitController* getUnit(int32_t index) const;
    GEditUnitController* getActiveUnit() const { return units_.empty() ? nullptr : units_.front(); }
    int32_t countUnits() const { return int32_t(units_.size()); }

    // --- Processor, tools, activation -----------------------------------------------------
    // The own processor, else the application's global one.
    virtual GActionProcessorBase* getActionProcessor();
    // Takes over the caller's reference.
    virtual void setActionProcessor(GActionProcessorBase* processor);
    virtual void setManipulating(bool manipulating);
    // A view of the window drags something of the editor's (tracks in the project window's
    // column) until told off again; the base has no use for it.
    virtual void setDragging(bool) {}
    virtual bool activate(bool active);
    virtual void setTool(GTool* tool);
    virtual bool performToolAction(GAction* action, bool query);
    void updateCursor();

    // --- Context menus ---------------------------------------------------------------------
    void fillContextMenu(UContextMenu* menu, UWindow* window);
    void appendMenuCommands(UContextMenu* contextMenu, UMenu* menu, CmObject* target, bool& separator, UMenu* into);
    void appendToolItems(UContextMenu* contextMenu);

    // --- Messages --------------------------------------------------------------------------
    // The routing's answer, set with setMessageAnswer; true for a non-zero one.
    bool handleMessage(FMessage* message) override;
    int32_t route(FMessage* message);
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The description-client and window-owner interfaces.
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char*) override { return nullptr; }
    void addUse() override { FShared::retain(); }
    void removeUse() override { FShared::release(); }
    CmObject* getOwnerObject() override { return this; }
    int32_t handleOwnerMessage(FMessage* message) override;

private:
    int32_t routeToUnits(FMessage* message);
    int32_t answerEditAction(GAction* action, bool query);

    std::vector<GEditUnitController*> units_; // one reference each
    GActionProcessorBase* processor_ = nullptr;
};

void registerEditControllerClasses();

} // namespace lumetra
