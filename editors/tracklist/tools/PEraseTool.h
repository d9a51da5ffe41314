#pragma once
// The erase tool ("Delete Tool"): a press deletes the object under the pointer and every
// object the pointer passes over while the button is held, as one undo step named
// "Delete". With "Delete later events" held, the clicked object and every later one on its
// row go at once. The tool changes nothing itself: each deletion is an "Edit"/"Delete"
// action that the view turns into commands.

#include <cstdint>

#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"

namespace lumetra {

class GAction;

class PEraseTool : public GTool {
    LUMETRA_DECLARE_CLASS(PEraseTool, GTool)
public:
    static constexpr int32_t kCursor = 12;
    static constexpr const char* kModifierGroup = "Erase Tool";
    static constexpr const char* kDeleteLater = "Delete later events";

    explicit PEraseTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new PEraseTool(*this); }

    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    UCursor* getCursor(const UPoint& where) override;
    int32_t getSelectionKinds() const override { return 1; }
    UBitmap* getIcon() const override { return findEditorBitmap("bmEraseTool"); }
    const char* getTitle() const override;
    const char* getIdentifier() const override { return "Delete Tool"; }
};

// One erase gesture. The deletions that can be undone are collected in one macro, which
// goes to the editor's action processor when the gesture ends.
class PEarseManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(PEarseManipulator, GManipulator)
public:
    // The right edge of the row that "Delete later events" clears.
    static constexpr int32_t kRowEnd = 2147483647;

    PEarseManipulator(GViewer* view, const UPoint& point);
    // A copy collects a macro of its own.
    PEarseManipulator(const PEarseManipulator& other);
    ~PEarseManipulator() override;
    CmObject* clone() const override { return new PEarseManipulator(*this); }

    bool track() override;
    // The deletions collected so far (null before the first reversible one).
    GAction* getDeleteMacro() const { return deleteMacro_; }

private:
    void erase(CmObject* object);
    void eraseInRect(const URect& rect);

    GAction* deleteMacro_ = nullptr;
};

void registerEraseToolClasses();
// The start-up hook "PEarseTool": the "Erase Tool" modifier group.
void registerEraseToolHooks();
bool startEraseTool();

} // namespace lumetra
