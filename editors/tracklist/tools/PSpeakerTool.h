#pragma once
// The speaker tool ("Play Tool"): a tool-bar tool that shares the scrub tool's button. It
// makes no manipulator: the views that show audio events (the audio part editor, the audio
// event images, the sample view) recognise it by class name and run their own playback
// from the pressed point; every other view treats its press like one without a tool.

#include <cstdint>

#include "framework/editors/GTool.h"

namespace lumetra {

class PSpeakerTool : public GTool {
    LUMETRA_DECLARE_CLASS(PSpeakerTool, GTool)
public:
    static constexpr uint32_t kToolFlag = 0x1;
    // The program's own speaker cursor.
    static constexpr int32_t kCursor = 18;

    explicit PSpeakerTool(UView* view = nullptr) : GTool(view) { setFlags(kToolFlag); }
    CmObject* clone() const override { return new PSpeakerTool(*this); }

    // None: a press does nothing here.
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmSpeakerTool"); }
    const char* getTitle() const override;
    int32_t getSelectionKinds() const override { return 0; }
    const char* getIdentifier() const override { return "Play Tool"; }
};

void registerSpeakerToolClasses();

} // namespace lumetra
