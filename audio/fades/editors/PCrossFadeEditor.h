#pragma once
// The non-modal dialog in which one crossfade is shaped: the left event's fade-out, the
// right event's fade-in and the length, over copies of the crossfade's curves. Apply or OK
// hands them to the window the dialog is attached to as an action, else performs one
// undoable crossfade-curve command. One dialog at most: openers retarget it.

#include "audio/fades/editors/FadeEditorIdleClose.h"
#include "ui/controls/UDialog.h"

#include <cstdint>

namespace lumetra {

class MAudioEvent;
class MContext;
class PCrossFadeEditView;
class PCurveLink;
class PTimeScale;

class PCrossFadeEditor : public UDialog {
    LUMETRA_DECLARE_CLASS(PCrossFadeEditor, UDialog)
public:
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kCancelTag = -1;
    static constexpr int32_t kRestoreTag = 1000;
    static constexpr int32_t kApplyTag = 1001;
    static constexpr int32_t kLengthTag = 1002;
    static constexpr uint32_t kActionMessage = 2000;
    static constexpr uint32_t kWindowStyle = 0x420f2;

    // No event, context or time scale (the class factory's): an empty dialog.
    PCrossFadeEditor() = default;
    // Empty without a crossfade and partner on the event; the time scale may be null.
    PCrossFadeEditor(MAudioEvent* leftEvent, MContext* context, PTimeScale* timeScale);
    ~PCrossFadeEditor() override;
    // A new dialog as the factory makes it: two dialogs cannot share events and copies.
    CmObject* clone() const override { return new PCrossFadeEditor(); }

    // Shows another crossfade; nothing for the current left event.
    void setCrossFade(MAudioEvent* leftEvent, MContext* context);
    // The length field and both audio regions from the crossfade as it is now.
    void refresh(bool redraw);
    void apply();
    void update(CmObject* sender, int32_t hint) override;
    using UDialog::update;
    bool handleMessage(FMessage* message) override;

    MAudioEvent* getLeftEvent() const { return left_; }
    MAudioEvent* getRightEvent() const { return right_; }
    PCrossFadeEditView* getCurvesView() const { return view_; }
    PCurveLink* getRestoreLink() const { return restore_; }
    bool getIgnoreFlag() const { return ignore_; }
    bool getLengthFlag() const { return lengthEdited_; }
    // The open dialog, or null.
    static PCrossFadeEditor* findOpen();

private:
    void attach(MAudioEvent* leftEvent, MContext* context);
    void detachContext();
    void setTitleForEvents();
    // A new link of two clones of the crossfade's curves in the percent frame; null
    // without a crossfade.
    PCurveLink* makeLink() const;
    void postClose();

    MAudioEvent* left_ = nullptr;   // one reference while attached
    MAudioEvent* right_ = nullptr;  // the partner, not counted
    MContext* context_ = nullptr;   // one reference while attached
    PTimeScale* timeScale_ = nullptr; // one reference; the dialog is its dependent
    PCurveLink* restore_ = nullptr; // owned
    PCrossFadeEditView* view_ = nullptr; // a child of the frame decor
    bool ignore_ = false;
    bool lengthEdited_ = false;
    fadeeditors::IdleClose idleClose_;
};

void registerCrossFadeEditorClasses();

} // namespace lumetra
