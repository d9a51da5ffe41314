#pragma once
// The mute tool ("Mute Tool"): a press on an object mutes it (or unmutes a muted one) and
// does the same to every object the pointer passes over; a press on empty space, or with
// "Rubberband Mute" or "Rubberband Unmute" held, pulls a rubber band whose objects are
// muted, unmuted or each toggled. The changes are "Edit" actions the view carries out.

#include <cstdint>

#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"

namespace lumetra {

class PMuteTool : public GTool {
    LUMETRA_DECLARE_CLASS(PMuteTool, GTool)
public:
    static constexpr int32_t kCursor = 17;
    static constexpr const char* kModifierGroup = "Mute Tool";
    static constexpr const char* kBandMute = "Rubberband Mute";
    static constexpr const char* kBandUnmute = "Rubberband Unmute";

    explicit PMuteTool(UView* view = nullptr) : GTool(view) {}
    CmObject* clone() const override { return new PMuteTool(*this); }

    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    // A finished rubber band mutes, unmutes or toggles what it touches.
    bool applyManipulation(GManipulator* manipulator) override;
    bool manipulatorDone(GManipulator* manipulator) { return applyManipulation(manipulator); }
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmMuteTool"); }
    const char* getTitle() const override;
    const char* getIdentifier() const override { return "Mute Tool"; }
};

// A press on an object: the object (the attribute "Obj") becomes the only selected one
// and every object the drag passes over gets the same change.
class PMuteManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(PMuteManipulator, GManipulator)
public:
    // The attribute "Obj" (first character most significant).
    static constexpr uint32_t kObjectAttribute = uint32_t('O') << 24 | uint32_t('b') << 16 | uint32_t('j') << 8 | ' ';

    PMuteManipulator(GViewer* view, const UPoint& point, uintptr_t selection, CmObject* object, bool muting);
    CmObject* clone() const override { return new PMuteManipulator(*this); }

    bool track() override;
    bool isMuting() const { return muting_; }
    CmObject* getObject();

private:
    void change(CmObject* object);

    bool muting_;
};

void registerMuteToolClasses();
// The start-up hook "PMuteTool": the "Mute Tool" modifier group.
void registerMuteToolHooks();
bool startMuteTool();

} // namespace lumetra
