#pragma once
// The speaker tool ("Play Tool"): a tool-bar tool that shares the scrub tool's button. It
// has no manipulator of its own yet: a press does nothing until the audio editing layer
// gives it playback from the pressed point.

#include "framework/editors/GTool.h"

namespace lumetra {

class PSpeakerTool : public GTool {
    LUMETRA_DECLARE_CLASS(PSpeakerTool, GTool)
public:
    explicit PSpeakerTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new PSpeakerTool(*this); }

    // None: a press does nothing here.
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmSpeakerTool"); }
    const char* getTitle() const override;
    int32_t getSelectionKinds() const override { return 0; }
    const char* getIdentifier() const override { return "Play Tool"; }
};

void registerSpeakerToolClasses();

} // namespace lumetra
