#pragma once
// The split tool ("Split Tool"): a click splits the clicked object, or every selected
// object the click's x lies strictly inside when the clicked one is selected, through the
// "Edit"/"Split" action. With "Split repeated" held on one object the action asks for
// equal parts. While the pointer moves over an object the tool draws the line where a
// click would split it and, in event views, a label with the snapped time.

#include <cstdint>

#include "framework/editors/GTool.h"

namespace lumetra {

class PSplitTool : public GTool {
    LUMETRA_DECLARE_CLASS(PSplitTool, GTool)
public:
    static constexpr int32_t kCursor = 13;
    static constexpr const char* kModifierGroup = "Split Tool";
    static constexpr const char* kRepeated = "Split repeated";
    // Where the label sits from the pointer, and its margin beside the text.
    static constexpr int32_t kLabelOffsetX = 15;
    static constexpr int32_t kLabelOffsetY = 2;
    static constexpr int32_t kLabelMargin = 5;

    explicit PSplitTool(UView* view = nullptr) : GTool(view) {}
    // A copy has drawn nothing yet.
    PSplitTool(const PSplitTool& other) : GTool(other) {}
    CmObject* clone() const override { return new PSplitTool(*this); }

    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    // Taken off its view, the tool first removes its feedback.
    void setView(UView* view) override;
    // The split line and the time label follow the pointer (view coordinates).
    void mouseMoved(const UPoint& where, bool inside) override;
    UCursor* getCursor(const UPoint& where) override;
    int32_t getSelectionKinds() const override { return 1; }
    UBitmap* getIcon() const override { return findEditorBitmap("bmSplitTool"); }
    const char* getTitle() const override;
    const char* getIdentifier() const override { return "Split Tool"; }

    // What the feedback drew last (view coordinates; empty when nothing is shown).
    const URect& getLineRect() const { return lineRect_; }
    const URect& getLabelRect() const { return labelRect_; }

private:
    URect lineRect_;
    URect labelRect_;
};

void registerSplitToolClasses();
// The start-up hook "PSplitTool": the "Split Tool" modifier group.
void registerSplitToolHooks();
bool startSplitTool();

} // namespace lumetra
