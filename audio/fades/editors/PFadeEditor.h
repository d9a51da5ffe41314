#pragma once
// The non-modal dialog in which the fade-in or fade-out curve of one audio event is edited:
// the fade panel over the stretch of the clip the fade covers. Edits change the dialog's
// working copy only; Apply or OK hands the curve to the parent window as an action, else
// performs one undoable curve command on the event.

#include "audio/fades/editors/FadeEditorIdleClose.h"
#include "foundation/presets/FPresetPointer.h"
#include "ui/controls/UDialog.h"

#include <cstdint>

namespace lumetra {

class MAudioEvent;
class MContext;
class MInterpolator;
class PFadeEditView;

class PFadeEditor : public UDialog {
    LUMETRA_DECLARE_CLASS(PFadeEditor, UDialog)
public:
    enum Kind : int32_t { kFadeIn = 0, kFadeOut = 1 };
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kCancelTag = -1;
    static constexpr int32_t kApplyTag = 1000;
    static constexpr int32_t kRestoreTag = 1002;
    static constexpr int32_t kDefaultTag = 1003;
    // The message that offers the "Apply Fade Curve" action to the parent window.
    static constexpr uint32_t kActionMessage = 2000;
    static constexpr uint32_t kWindowStyle = 0x420f2;

    // Without an event (the class factory's): an empty dialog.
    PFadeEditor() = default;
    // The event must have a fade of the kind; another open dialog of the kind closes.
    PFadeEditor(MAudioEvent* event, MContext* context, int32_t kind);
    ~PFadeEditor() override;
    // A new dialog as the factory makes it: two dialogs cannot share the working curve.
    CmObject* clone() const override { return new PFadeEditor(); }

    // Shows the fade of the dialog's kind of another event; nothing for the same event or
    // without event or context.
    void setEvent(MAudioEvent* event, MContext* context);
    // The context's data node (the event gone, its fade emptied or moved) and the controls.
    void update(CmObject* sender, int32_t hint) override;
    using UDialog::update;
    // "Close" asks the window to close; the rest is the dialog's.
    bool handleMessage(FMessage* message) override;
    void apply();
    // Points the panel's clip view at the fade's stretch of the clip, in sample frames.
    void updateClipRange();

    int32_t getKind() const { return kind_; }
    MAudioEvent* getEvent() const { return event_; }
    MInterpolator* getCurve() const;
    MInterpolator* getRestoreCurve() const { return restore_; }
    PFadeEditView* getPanel() const { return panel_; }
    // The open dialog of the kind; null when none is open.
    static PFadeEditor* findOpen(int32_t kind);

private:
    void attach(MAudioEvent* event, MContext* context);
    void detach();
    void setTitleForEvent();
    // A clone of the event's fade curve of the dialog's kind in the frame 0..100 by 0..100.
    MInterpolator* cloneFadeCurve() const;
    void postClose();

    FPresetPointer curve_;
    int32_t kind_ = kFadeIn;
    MAudioEvent* event_ = nullptr;  // one reference while attached
    MContext* context_ = nullptr;   // one reference while attached
    PFadeEditView* panel_ = nullptr; // a child of the frame decor
    MInterpolator* restore_ = nullptr; // owned
    fadeeditors::IdleClose idleClose_;
};

void registerFadeEditorClasses();

} // namespace lumetra
