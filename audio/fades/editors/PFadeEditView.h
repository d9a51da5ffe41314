#pragma once
// The fade curve panel: a curve editor over the waveform of a clip, the curve-kind switches
// (spline or linear), eight preset shapes and optionally a preset menu and two extra
// buttons. The panel points to its curve; it does not copy it.

#include "foundation/presets/FPresetPointer.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class MInterpolator;
class PAudioClip;
class PFadeCurveEditor;
class UBitmap;
class UIconSwitch;
class URadioGroup;

class PFadeEditView : public UView {
    LUMETRA_DECLARE_CLASS(PFadeEditView, UView)
public:
    enum Kind : int32_t { kFadeOut = 0, kFadeIn = 1, kEnvelope = 2 };
    static constexpr int32_t kPresetCount = 8;
    static constexpr int32_t kKindGroupTag = 100;
    static constexpr int32_t kFirstPresetTag = 1000;
    // The curve editor's width and what the preset view adds to the panel.
    static constexpr int32_t kEditorWidth = 300;
    static constexpr int32_t kPresetViewWidth = 110;
    // The side of a square button when the skin has no "bmPushButton".
    static constexpr int32_t kDefaultButtonSide = 20;

    // The icons the start-up hook "PFadeEditView" loads.
    enum Icon : int32_t {
        kFadeOutPresetIcons = 0, // 8 icons
        kFadeInPresetIcons = 8,  // 8 icons
        kSplineIcon = 16,
        kLinearIcon = 17,
        kRestoreIcon = 18,
        kIconCount = 19
    };
    // The picture resource of each icon.
    static int32_t iconPicture(int32_t icon);
    static bool loadIcons();
    static bool freeIcons();
    // Null before the hook ran or after it was undone.
    static UBitmap* getIcon(int32_t icon);

    // The class factory's: no curve, no children.
    PFadeEditView() = default;
    PFadeEditView(PAudioClip* clip, MInterpolator* curve, int32_t kind, bool withPresets);
    ~PFadeEditView() override;
    // A new panel as the factory makes it: a copy cannot share children and pointer.
    CmObject* clone() const override { return new PFadeEditView(); }

    // The restore switch at the right end of the switch row, reporting to the listener.
    UIconSwitch* addRestoreButton(CmObject* listener, int32_t tag);
    // "As Default" over the preset view; null without one or when there is no room.
    UView* addDefaultButton(CmObject* listener, int32_t tag);
    // The clip under the curve (its peaks go).
    void setClip(PAudioClip* clip);
    void setStart(int32_t frame);
    void setLength(int32_t frames);
    void setMinPoints(int32_t count);
    void setShowDry(bool show);

    // Presets, the kind group, and the curve's changes and replacements.
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;
    // Replaces the curve, everywhere it is shown, by one of the other class with the same
    // points and frame; nothing when it is of the asked class already.
    void setCurveKind(bool linear);
    // The preset's points in the frame 0..100 by 0..100; kind 2 or an index outside 0..7
    // leaves the curve alone.
    static void applyPreset(MInterpolator* curve, int32_t kind, int32_t index);

    MInterpolator* getCurve() const;
    int32_t getKind() const { return kind_; }
    PFadeCurveEditor* getCurveEditor() const { return editor_; }
    URadioGroup* getKindGroup() const { return kindGroup_; }
    // The index-th preset switch; null for envelopes or out of range.
    UIconSwitch* getPresetButton(int32_t index) const;
    // The panel's layout numbers: the margin (scheme metric 0) and the button side.
    int32_t getMargin() const { return margin_; }
    int32_t getButtonSide() const { return side_; }
    // The distance between preset switches: trunc((300 - 8b) / 7 + b).
    static int32_t presetPitch(int32_t side);

private:
    void selectKind();

    URadioGroup* kindGroup_ = nullptr;
    PFadeCurveEditor* editor_ = nullptr;
    UIconSwitch* presets_[kPresetCount] = {};
    FPresetPointer curve_;
    int32_t kind_ = kFadeOut;
    int32_t margin_ = 8;
    int32_t side_ = kDefaultButtonSide;
};

void registerFadeEditViewClasses();

} // namespace lumetra
