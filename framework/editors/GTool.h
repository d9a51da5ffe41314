#pragma once
// Tools: what the mouse does in an editor. A viewer asks its tool for the cursor while the
// mouse is over it and, on a press, for the manipulator that runs the drag. The draw tool
// drags directly; the select tool ("Select Tool") selects, toggles, opens, drags the
// selection and pulls rubber bands, with the modifier groups "Drag & Drop" and "Select
// Tool" of the edit-modifier pool. Every viewer works with its own clone of a tool.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UDragPack.h"

namespace lumetra {

class GManipulator;
class GViewer;
class UBitmap;
class UCursor;
class UView;

// The skin bitmap of that name of the current skin's description (not retained); null
// without a description or bitmap.
UBitmap* findEditorBitmap(const char* name);

class GTool : public FShared {
    LUMETRA_DECLARE_CLASS(GTool, FShared)
public:
    // Left out of the tools of context menus.
    static constexpr uint32_t kSelectTool = 0x1;
    static constexpr uint32_t kNoMenuItem = 0x2;

    explicit GTool(UView* view = nullptr) : view_(view) {}
    GTool(const GTool&) = default;
    GTool& operator=(const GTool&) = delete;
    CmObject* clone() const override { return new GTool(*this); }

    // The manipulator of a press at a local point of the viewer (the caller's reference),
    // or null: the click does nothing.
    virtual GManipulator* mouseDown(GViewer* viewer, const UPoint& where);
    // The manipulator's own apply.
    virtual bool applyManipulation(GManipulator* manipulator);
    bool finishManipulation(GManipulator* manipulator) { return applyManipulation(manipulator); }
    virtual void setView(UView* view) { view_ = view; }
    virtual UView* getView() const { return view_; }
    virtual void mouseMoved(const UPoint& where, bool inside);
    // A reference for the caller.
    virtual UCursor* getCursor(const UPoint& where);
    // Not retained for the caller.
    virtual UBitmap* getIcon() const { return nullptr; }
    // The translated name; null without one.
    virtual const char* getTitle() const { return nullptr; }
    // The selection kinds the tool works with; 0 for any.
    virtual int32_t getSelectionKinds() const { return 0; }
    // The untranslated name that key commands and menus choose the tool by.
    virtual const char* getIdentifier() const { return nullptr; }

    uint32_t getModifiers() const { return modifiers_; }
    void setModifiers(uint32_t modifiers) { modifiers_ = modifiers; }
    uint32_t getFlags() const { return flags_; }

protected:
    void setFlags(uint32_t flags) { flags_ = flags; }

private:
    uint32_t modifiers_ = 0;
    uint32_t flags_ = 0;
    UView* view_;
};

class GDrawTool : public GTool {
    LUMETRA_DECLARE_CLASS(GDrawTool, GTool)
public:
    static constexpr int32_t kCursor = 11;

    explicit GDrawTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new GDrawTool(*this); }
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmDrawIcon"); }
    const char* getTitle() const override;
    const char* getIdentifier() const override { return "Draw Tool"; }
};

// The drag's modifier questions with the bits of "Drag & Drop": the drag asks it which
// keys copy and, inside the source viewer, which constrain the drop to one axis.
class GDragModifierTest : public UDragPolicy {
public:
    GDragModifierTest(uint32_t copy, uint32_t sharedCopy, uint32_t constraint)
        : copy_(copy), sharedCopy_(sharedCopy), constraint_(constraint)
    {
    }
    bool isCopy(uint32_t modifiers) override;
    bool wantsConstraint(uint32_t modifiers) override { return isConstrained(modifiers); }
    bool isConstrained(uint32_t modifiers) const;

private:
    uint32_t copy_;
    uint32_t sharedCopy_;
    uint32_t constraint_;
};

class GSelectTool : public GTool {
    LUMETRA_DECLARE_CLASS(GSelectTool, GTool)
public:
    static constexpr const char* kDragGroup = "Drag & Drop";
    static constexpr const char* kToolGroup = "Select Tool";
    // The selection may be copied, and is constrained inside the viewer while the
    // constraint keys are held (11); or constrained from the start, on the larger travel (15).
    static constexpr int32_t kDragFlags =
        UDragPack::kConstrainInSource | UDragPack::kConstrainInSourceToo | UDragPack::kAllowCopy;
    static constexpr int32_t kConstrainedDragFlags = kDragFlags | UDragPack::kConstrainEveryMove;

    explicit GSelectTool(UView* view = nullptr, bool option = false);
    CmObject* clone() const override { return new GSelectTool(*this); }

    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    void mouseMoved(const UPoint& where, bool inside) override;
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmArrowIcon"); }
    const char* getTitle() const override;
    int32_t getSelectionKinds() const override { return 1; }
    const char* getIdentifier() const override { return "Select Tool"; }
    // Makes the object the only selected one; without exclusive a multiple selection that
    // holds it stays.
    virtual void select(CmObject* object, bool exclusive);

    int32_t getCursorState() const { return cursorState_; }
    // False when it already is that state.
    bool setCursorState(int32_t state);

    // The modifier groups, in the global pool.
    static void registerDragModifiers(uint32_t copy, uint32_t sharedCopy, uint32_t constraint);
    static void addModifier(const char* name, uint32_t bits);
    static bool isModifierHeld(const char* name);
    static uint32_t getCopyModifiers();
    static uint32_t getSharedCopyModifiers();
    static uint32_t getConstraintModifiers();
    // The drag modifier test's answers with the current bits.
    static bool isCopyKey(uint32_t modifiers);
    static bool isConstraintKey(uint32_t modifiers);

protected:
    // Runs the drag of the selection (tracks it); true when a target took the drop.
    // Editors replace it to watch the drag.
    virtual bool runDrag(UDragPack* drag);

private:
    GManipulator* startRubberBand(GViewer* viewer, const UPoint& where, bool shift);
    int32_t cursorState_ = 0;
};

} // namespace lumetra
