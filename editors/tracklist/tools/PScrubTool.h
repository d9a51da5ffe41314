#pragma once
// The scrub tool ("Scrub Tool"): a tool-bar tool with no manipulator of its own. The views
// that can scrub (the audio part editor, the sample view) recognise it by class name and
// handle the mouse and the cursor for it themselves.

#include <cstdint>

#include "framework/editors/GTool.h"

namespace lumetra {

class PScrubTool : public GTool {
    LUMETRA_DECLARE_CLASS(PScrubTool, GTool)
public:
    static constexpr uint32_t kToolFlag = 0x1;
    // The system cursor shown when the skin has no "curScrub".
    static constexpr int32_t kFallbackCursor = 1022;

    explicit PScrubTool(UView* view = nullptr) : GTool(view) { setFlags(kToolFlag); }
    CmObject* clone() const override { return new PScrubTool(*this); }

    // None: a press does nothing here.
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmScrubTool"); }
    const char* getTitle() const override;
    int32_t getSelectionKinds() const override { return 0; }
    const char* getIdentifier() const override { return "Scrub Tool"; }
};

void registerScrubToolClasses();

} // namespace lumetra
