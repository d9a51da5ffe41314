#pragma once
// One pane of an editor window: it answers the window builder's questions for its pane,
// holds the pane's viewers (its sub-controllers), routes messages to them with the
// focused one first, gives each visible viewer its own copy of a tool and says whether the
// window may close. The edit frame is the view around a pane: a click or a context-menu
// request in it makes its unit the active one.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/windows/UView.h"

namespace lumetra {

class CmStr;
class FDefaults;
class GEditController;
class GTool;
class GViewer;
class UWindow;

class GEditUnitController : public FShared, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(GEditUnitController, FShared)
public:
    GEditUnitController() = default;
    GEditUnitController(const GEditUnitController& other);
    GEditUnitController& operator=(const GEditUnitController&) = delete;
    // Its viewers are told they have no unit any more.
    ~GEditUnitController() override;
    CmObject* clone() const override { return new GEditUnitController(*this); }

    virtual UView* createView(const URect& rect);
    virtual int32_t getExtent() const { return 300; }
    virtual bool getMinimumSize(int32_t& height, int32_t& width);
    virtual UView* createToolBar(const URect& rect);
    virtual bool getTitle(CmStr& text);
    virtual bool getContentTitle(CmStr& text);
    virtual bool getSettingsName(CmStr& name, int32_t& version);
    virtual void setActive(bool active);
    virtual void activate();
    virtual bool isActiveUnit() const;
    virtual void windowActivated(bool active);
    virtual bool canClose() { return true; }
    virtual void addSubController(GViewer* viewer);
    virtual bool removeSubController(GViewer* viewer);
    virtual GViewer* getSubController(int32_t index) const;
    int32_t countSubControllers() const { return int32_t(viewers_.size()); }
    virtual GViewer* getFocusView() const;
    virtual bool redraw();
    bool invalidateViews() { return redraw(); }
    virtual UView* getFrame() const { return frame_; }
    virtual GEditController* getController() const { return controller_; }
    virtual void setController(GEditController* controller) { controller_ = controller; }
    virtual void setFrame(UView* frame) { frame_ = frame; }
    virtual bool setTool(GTool* tool);

    // The section of the settings name, created when missing; null without a name.
    FDefaults* getSettings();
    UWindow* getWindow() const;
    // Arrow keys of the navigation commands: 11 left, 12 up, 13 right, 14 down; "Add ..."
    // extends the selection. False for any other name (the key unchanged).
    static bool parseNavigation(const char* name, uint8_t& key, bool& extend);

    void update(CmObject* sender, int32_t hint) override;
    // Answers through setMessageAnswer: 0 not handled, 1 handled, -1 refused, 2 handled
    // and to be performed through the editor's processor.
    bool handleMessage(FMessage* message) override;
    bool saveAttributes(FAttributes&) override { return true; }
    bool loadAttributes(FAttributes&) override { return true; }

    // The interface.
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char*) override { return nullptr; }

    // The routing's answer.
    int32_t route(FMessage* message);

private:
    GEditController* controller_ = nullptr;
    UView* frame_ = nullptr;
    std::vector<GViewer*> viewers_;
};

class GEditFrame : public UView {
    LUMETRA_DECLARE_CLASS(GEditFrame, UView)
public:
    GEditFrame() = default;
    // Tells the unit (when there is one) that this is its frame.
    GEditFrame(const URect& frame, GEditUnitController* unit);
    ~GEditFrame() override;

    GEditUnitController* getUnit() const { return unit_; }
    // The unit goes away.
    void forgetUnit(const GEditUnitController* unit)
    {
        if (unit_ == unit)
            unit_ = nullptr;
    }
    GEditController* getEditController() const;
    // The first viewer of the unit whose visible part holds the mouse; null without one.
    GViewer* findViewUnderMouse() const;

    bool onMouseDown(const UPoint& where) override;
    bool handleMessage(FMessage* message) override;

private:
    GEditUnitController* unit_ = nullptr;
};

} // namespace lumetra
