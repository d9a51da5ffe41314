#pragma once
// The crossfade panel: the left event's fade-out and the right event's fade-in, each over
// its audio, both mixed in a third strip, curve-kind switches, eight preset shapes per
// curve and the "Equal Gain" and "Equal Power" couplings. In dialog mode it adds the
// audition buttons, the length with its time format and the default and named pairs. The
// panel edits the curves of a curve link; it never touches the project.

#include "foundation/presets/FPresetPointer.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class AudioStream;
class MInterpolator;
class PAudioClip;
class PClipInterpolatorView;
class PCurveLink;
class PFadeCurveEditor;
class PFadeMixView;
class PPreviewer;
class TTime;
class TTimeDomain;
class UCheckBox;
class UControl;
class UIconSwitch;
class UOptionMenu;
class URadioGroup;
class UTextButton;
class UValue;

class PCrossFadeEditView : public UView {
    LUMETRA_DECLARE_CLASS(PCrossFadeEditView, UView)
public:
    static constexpr int32_t kLeftSide = 1000;
    static constexpr int32_t kRightSide = 1001;
    static constexpr int32_t kEqualGainTag = 1002;
    static constexpr int32_t kEqualPowerTag = 1003;
    static constexpr int32_t kLeftKindTag = 1004;
    static constexpr int32_t kRightKindTag = 1005;
    static constexpr int32_t kStoreDefaultTag = 1006;
    static constexpr int32_t kRecallDefaultTag = 1007;
    static constexpr int32_t kLeftPlayTag = 1008;
    static constexpr int32_t kLeftDryTag = 1009;
    static constexpr int32_t kRightPlayTag = 1010;
    static constexpr int32_t kRightDryTag = 1011;
    static constexpr int32_t kCrossFadePlayTag = 1012;
    static constexpr int32_t kStopTag = 1013;
    static constexpr int32_t kDomainMenuTag = 1014;
    static constexpr int32_t kLeftPresetTag = 2000;
    static constexpr int32_t kRightPresetTag = 3000;
    static constexpr int32_t kPresetCount = 8;
    static constexpr int32_t kWidth = 550;
    // The domain menu: the domains 0..8, a separator, then the two own-domain items.
    static constexpr int32_t kHighestDomainId = 8;
    static constexpr int32_t kFollowItem = kHighestDomainId + 2;
    static constexpr int32_t kOwnDomainItem = kHighestDomainId + 3;
    static constexpr const char* kSettingsSection = "Crossfade Dialog";

    // No controls and no link (the class factory's).
    PCrossFadeEditView() = default;
    // The clips of the two events, or null; compact mode shows no clips, audition, length
    // or named pairs.
    PCrossFadeEditView(PCurveLink* link, PAudioClip* leftClip, PAudioClip* rightClip, bool compact);
    ~PCrossFadeEditView() override;
    // A new panel as the factory makes it: a copy cannot share children and the link.
    CmObject* clone() const override { return new PCrossFadeEditView(); }

    // The link's changes, the previewer's state and every control.
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;

    // The length as a time (the length of a bars-and-beats difference).
    const TTime& getLengthTime();
    // Shows the length in another domain; without force nothing while the length keeps its
    // own domain.
    void setLengthDomain(const TTimeDomain& domain, bool force);
    void updateDomainMenu();
    // The couplings: target kLeftSide or kRightSide, the other curve the source.
    void mirrorCurve(int32_t targetTag);
    void copyMiddlePoint(int32_t targetTag);
    void showEqualPowerState();
    void setEqualPower(bool on);
    // Kind 0 a framed spline, any other a straight-line curve, keeping points and frame.
    void setCurveKind(int32_t groupTag, int32_t kind);

    PCurveLink* getLink() const;
    MInterpolator* getLeftCurve() const;
    MInterpolator* getRightCurve() const;
    FPresetPointer& getLinkPointer() { return link_; }
    PFadeCurveEditor* getLeftEditor() const { return leftEditor_; }
    PFadeCurveEditor* getRightEditor() const { return rightEditor_; }
    PClipInterpolatorView* getLeftClipView() const;
    PClipInterpolatorView* getRightClipView() const;
    PFadeMixView* getMixView() const { return mixView_; }
    UCheckBox* getEqualGainBox() const { return equalGain_; }
    UCheckBox* getEqualPowerBox() const { return equalPower_; }
    URadioGroup* getKindGroup(int32_t groupTag) const { return groupTag == kLeftKindTag ? leftKind_ : rightKind_; }
    UIconSwitch* getPresetButton(int32_t tag) const;
    UTextButton* getButton(int32_t tag) const;
    // The length value (a TTimeValue, or a TDiffTimeValue in bars and beats); null in
    // compact mode.
    UValue* getLengthValue() const { return lengthValue_; }
    UControl* getLengthControl() const { return lengthControl_; }
    UOptionMenu* getDomainMenu() const { return domainMenu_; }
    PPreviewer* getPreviewer() const { return previewer_; }
    PAudioClip* getPreviewClip() const { return previewClip_; }
    int32_t getLastEditedSide() const { return lastEdited_; }
    bool hasOwnDomain() const { return ownDomain_; }
    bool isCompact() const { return compact_; }

private:
    void onLinkChanged();
    void onPreviewerChanged();
    void onValue(UValue* value);
    void selectKinds();
    void recallDefault();
    void storeDefault();
    void playFade(int32_t tag);
    void playDry(int32_t tag);
    void playCrossFade();
    void startPreview(AudioStream* rendered);
    void chooseDomainItem(int32_t index);
    // The length value becomes the time, in the value's domain (a difference from 0).
    void showLength(const TTime& time);
    void buildLength(int32_t x, int32_t top, int32_t width, int32_t height);
    void replaceLengthControl(UValue* value, UControl* control);

    FPresetPointer link_;
    PFadeCurveEditor* leftEditor_ = nullptr;
    PFadeCurveEditor* rightEditor_ = nullptr;
    PFadeMixView* mixView_ = nullptr;
    UCheckBox* equalGain_ = nullptr;
    UCheckBox* equalPower_ = nullptr;
    URadioGroup* leftKind_ = nullptr;
    URadioGroup* rightKind_ = nullptr;
    UIconSwitch* presets_[2][kPresetCount] = {};
    UTextButton* leftPlay_ = nullptr;
    UTextButton* leftDry_ = nullptr;
    UTextButton* rightPlay_ = nullptr;
    UTextButton* rightDry_ = nullptr;
    UTextButton* crossPlay_ = nullptr;
    UTextButton* storeDefault_ = nullptr;
    UTextButton* recallDefault_ = nullptr;
    UValue* lengthValue_ = nullptr;     // held by the length control
    UControl* lengthControl_ = nullptr; // a child
    UOptionMenu* domainMenu_ = nullptr; // a child
    PPreviewer* previewer_ = nullptr;   // the studio's; the view is its dependent
    PAudioClip* previewClip_ = nullptr; // one reference while it plays
    TTime* lengthTime_ = nullptr;       // owned: what getLengthTime answers
    const MInterpolator* coupled_ = nullptr; // the curve a coupling just changed (identity only)
    int32_t lastEdited_ = 0;
    bool ownDomain_ = false;
    bool restoringKinds_ = false;
    bool compact_ = false;
};

void registerCrossFadeEditViewClasses();

} // namespace lumetra
