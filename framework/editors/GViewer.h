#pragma once
// A viewer: a view that shows objects, keeps their selection and is edited with a tool.
// The mouse goes to the tool: on a press the viewer asks its manipulator hook, else the
// tool, for a manipulator, tracks it (bracketed for the editor when it asks), applies it
// (its handler, else the viewer, else the tool) and destroys it. A press while one is
// tracked is ignored. The hooks below are what tools, manipulators and drop feedback ask
// of a viewer; the base answers "nothing there".

#include <cstdint>

#include "framework/editors/GView.h"

namespace lumetra {

class CmContainer;
class CmStr;
class FMessage;
class GEditController;
class UDragPack;
class GEditUnitController;
class GManipulator;
class GSelection;
class GTool;
class GViewer;

// Makes the manipulator of a press before the tool is asked (null: ask the tool).
class GViewerManipulatorHook {
public:
    virtual ~GViewerManipulatorHook() = default;
    virtual GManipulator* createManipulator(GViewer* viewer, const UPoint& where) = 0;
};

class GViewer : public GView {
    LUMETRA_DECLARE_CLASS(GViewer, GView)
public:
    GViewer() = default;
    GViewer(const URect& frame, const char* name) : GView(frame, name) {}
    // Releases the tool and the selection.
    ~GViewer() override;

    // --- The tool, the selection and the unit --------------------------------------------
    // The own tool; without one, the parent viewer's.
    virtual GTool* getTool() const;
    GTool* getOwnTool() const { return tool_; }
    // Takes over the caller's reference (null removes the tool); tells the tool its view.
    // A tool whose selection kinds exclude the selection's kind gets a new selection.
    virtual void setTool(GTool* tool);
    // Created on first use.
    virtual GSelection* getSelection();
    // The selection when one exists; none is made here.
    GSelection* peekSelection() const { return selection_; }
    // Releases the old selection and takes over the caller's reference.
    virtual void setSelection(GSelection* selection);
    // A new selection list owned by this viewer; the caller holds the reference.
    virtual GSelection* createSelection();
    virtual GEditUnitController* getController() const { return controller_; }
    // Not retained.
    // Passed on to the child viewers.
    virtual void setController(GEditUnitController* unit);
    // The unit's edit controller, or null.
    GEditController* getEditController() const;
    // Not owned.
    void setManipulatorHook(GViewerManipulatorHook* hook) { hook_ = hook; }
    GViewerManipulatorHook* getManipulatorHook() const { return hook_; }
    bool isTracking() const { return tracking_; }

    // --- What the tools and manipulators ask -------------------------------------------
    virtual bool collectObjectsInRect(const URect& rect, CmContainer& list);
    virtual CmObject* getObjectAt(const UPoint& where);
    virtual bool getObjectRect(CmObject* object, URect& rect);
    virtual bool getSelectionRect(GSelection* selection, URect& rect);
    virtual void getGrabOffset(const UPoint& topLeft, CmObject* drag, UPoint& out);
    virtual bool getDropText(const UPoint& position, CmObject* drag, CmStr& text);
    virtual void hideSelection(GSelection* selection);
    virtual void showSelection(GSelection* selection);
    // Steps of a direct manipulation (states 1, 2, 3).
    virtual void manipulate(GManipulator* manipulator, const UPoint& point);
    // Every step of any manipulation.
    virtual void onManipulation(GManipulator* manipulator, const UPoint& point);
    virtual void objectHit(CmObject* object);
    // Moves the point to the snap grid in place; `source` is the manipulator or the drag.
    virtual bool snapPoint(UPoint& point, CmObject* source);
    // The viewer's own handling of a tracked manipulation; false leaves it to the tool.
    virtual bool applyManipulation(GManipulator* manipulator);
    // The hook's manipulator, else the one of the shown child viewer under the point.
    virtual GManipulator* createManipulator(GTool* tool, const UPoint& where);

    // --- Drag and drop -------------------------------------------------------------------
    // One object that stands for a whole selection dragged from this viewer; null here.
    virtual CmObject* getDragObject(GSelection* selection);
    virtual bool acceptObject(const UPoint& where, CmObject* object);
    virtual bool canAcceptDrop(const UPoint& where, UDragPack* drag);
    // Whether a foreign drag is tracked like an own one.
    virtual bool isDropTarget(const UPoint& where, UDragPack* drag, CmStr& text);
    // The outline size of a drag from elsewhere.
    virtual bool getForeignDragSize(UDragPack* drag, URect& size);
    virtual bool revealObject(CmObject* object);
    // For a drag from another viewer with a non-empty selection: replaces the package's
    // items by what that selection stands for; 0 for any other drag.
    int32_t takeDroppedObjects(UDragPack* drag);
    // A drop of this viewer's own drag with the keyboard's modifiers: an "Edit" action
    // ("Move", or "Duplicate" with or without "LightCopy") offered to the viewer itself;
    // 2 duplicated, 1 moved, 0 not done.
    int32_t dropOwnDrag(const UPoint& where, UDragPack* drag, uint32_t modifiers);

    bool onDragEnter(const UPoint& where, UDragPack* drag) override;
    bool onDragOver(const UPoint& where, UDragPack* drag) override;
    bool onDragLeave(const UPoint& where, UDragPack* drag) override;
    bool onDrop(const UPoint& where, UDragPack* drag) override;

    // Answers the enabling question (2001) of the "Edit" actions.
    bool handleMessage(FMessage* message) override;
    // The shift, command and option keys set the tool's modifier bits.
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;

    // In a shown window the viewer joins the unit of the enclosing viewer or edit frame.
    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;

    // --- The mouse -----------------------------------------------------------------------
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    bool onMouseDown(const UPoint& where) override;
    // True while a press is being handled in any viewer.
    static bool isPressHandled();

private:
    bool changeModifier(const UKeyCode& key, bool down);

    GTool* tool_ = nullptr;
    GSelection* selection_ = nullptr;
    GEditUnitController* controller_ = nullptr;
    GViewerManipulatorHook* hook_ = nullptr;
    bool tracking_ = false;
    bool registered_ = false;
};

} // namespace lumetra
