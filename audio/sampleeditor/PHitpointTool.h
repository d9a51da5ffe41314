#pragma once
// The hitpoint tool: edits the sample editor's hitpoints one by one. It makes no manipulator;
// the sample viewer performs a press according to the tool's mode.

#include <cstdint>

#include "framework/editors/GTool.h"

namespace lumetra {

class FMessage;

class PHitpointTool : public GTool {
    LUMETRA_DECLARE_CLASS(PHitpointTool, GTool)
public:
    // The modes, which are also the option tags of its button.
    enum : int32_t { kLock = 0, kDisable = 1, kMove = 2 };
    static constexpr int32_t kDisableCursor = 17;
    static constexpr int32_t kLockCursorResource = 1026;
    static constexpr int32_t kMoveCursor = 0;

    explicit PHitpointTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new PHitpointTool(*this); }

    int32_t getMode() const { return mode_; }
    // "ToolConfigure" for a tool of this class sets the mode from its "OptionTag"; one for
    // another kind of tool is not handled.
    bool handleMessage(FMessage* message) override;
    // By mode; none for a mode outside the three.
    UCursor* getCursor(const UPoint& where) override;
    // The same icon in every mode: only the cursor shows the mode.
    UBitmap* getIcon() const override { return findEditorBitmap("bmHitpointDisableIcon"); }
    const char* getTitle() const override;
    const char* getIdentifier() const override { return "Hitpoint Tool"; }

private:
    int32_t mode_ = kDisable;
};

void registerHitpointToolClasses();

} // namespace lumetra
