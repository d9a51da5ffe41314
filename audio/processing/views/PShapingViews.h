#pragma once
// The setup views of the shaping processes: PEchoView ("Simple Echo"), PPhaseView ("Phase
// Reverse"), PStereoView ("Stereo Flip"), PNoiseGateView ("Noise Gate"), PMergeView ("Merge
// Clipboard") and PEvtDetectionView ("Detect Silence"). Each shows the controls of its
// process's setup and hands every change to the setup, whose rules (ranges, linked
// thresholds, one of two check boxes always on) decide; then it shows what the setup holds.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/windows/UView.h"

namespace lumetra {

class PAProcessWithNormalize;
class PAudioSetup;
class PEchoSetup;
class PEvtDetectionSetup;
class PEvtdetection;
class PMergeSetup;
class PModeSetup;
class PNoiseGateSetup;
class PNormalizeView;
class UControl;
class UFloatValue;
class ULabel;
class URelationSliderView;
class UValue;

// Controls bound to named controls of a setup, each under its own tag.
class PBoundSetupView : public UView {
    LUMETRA_DECLARE_CLASS(PBoundSetupView, UView)
public:
    PBoundSetupView() = default;
    ~PBoundSetupView() override;

    using UView::update;
    // A bound control changed: the setup takes the value into the work and the view shows
    // the setup again.
    void update(CmObject* sender, int32_t hint) override;
    // "ValueTest": the setup takes the controls into the process.
    bool handleMessage(FMessage* message) override;

    // The value and the control of a setup control (the first bound to it), or null.
    UValue* getValueOf(const char* control) const;
    UControl* getControlOf(const char* control) const;
    UValue* getValueOfTag(int32_t tag) const;
    // Shows the setup's values and which controls it enables.
    virtual void showSetup();

protected:
    enum Kind : int32_t { kIntBox, kDbBox, kSlider, kCheck, kMenu };
    PBoundSetupView(const URect& frame, const char* name, PAudioSetup* setup);
    // A clone's start: the view's geometry and texts and the setup it shows, no controls (they
    // are the source's children).
    PBoundSetupView(const PBoundSetupView& other) : UView(other), setup_(other.setup_) {}
    // A control over a setup control; a slider or box may share the value of an earlier
    // control of the same name (the last argument).
    UControl* bind(UView* parent, const char* control, int32_t tag, int32_t kind, const URect& frame, const char* title,
                   const char* unit, double low, double high, const char* const* items = nullptr,
                   UValue* shared = nullptr, int32_t inset = -1);
    // After the setup took a change of a bound control (by tag), before it is shown.
    virtual void controlChanged(int32_t tag) { (void)tag; }
    // A sender that is not a bound control (buttons, relation sliders, text fields).
    virtual bool otherChanged(CmObject* sender, int32_t hint)
    {
        (void)sender;
        (void)hint;
        return false;
    }

    struct Bound {
        const char* control = nullptr;
        int32_t tag = 0;
        int32_t kind = kIntBox;
        UValue* value = nullptr; // retained, owned by this view
        UControl* view = nullptr;
    };
    PAudioSetup* setup_ = nullptr; // the dialog's, alive while the view is
    std::vector<Bound> bound_;
    bool showing_ = false;
};

// "Echo": "Echo length" (1 to 10000 ms) as a slider and a box over one value, the relation
// of source and echo as "Effect mix (%)", and the normalize options.
class PEchoView : public PBoundSetupView {
    LUMETRA_DECLARE_CLASS(PEchoView, PBoundSetupView)
public:
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 193;
    enum : int32_t { kTagSlider = 0, kTagLength = 1 };

    PEchoView() = default;
    PEchoView(PEchoSetup* setup, PAProcessWithNormalize* process);
    ~PEchoView() override;
    CmObject* clone() const override;

    URelationSliderView* getRelationView() const { return relation_; }
    PNormalizeView* getNormalizeView() const { return normalize_; }

protected:
    bool otherChanged(CmObject* sender, int32_t hint) override;

private:
    // A clone: the setup and the mix, no controls.
    PEchoView(const PEchoView& other) : PBoundSetupView(other), ratio_(other.ratio_) {}

    URelationSliderView* relation_ = nullptr;
    PNormalizeView* normalize_ = nullptr;
    double ratio_ = 0.5;
};

// One option menu over a process's mode: "Phase" ("Phase Reverse on": all, left or right
// channel) or "Stereo Flip" ("Mode", 150 pixels wide: the five channel functions).
class PModeMenuView : public PBoundSetupView {
    LUMETRA_DECLARE_CLASS(PModeMenuView, PBoundSetupView)
public:
    enum : int32_t { kTagMenu = 0 };
    PModeMenuView() = default;

protected:
    PModeMenuView(const PModeMenuView& other) = default;
    PModeMenuView(PModeSetup* setup, const char* title, const char* control, const char* const* items, int32_t width,
                  int32_t inset);
};

class PPhaseView : public PModeMenuView {
    LUMETRA_DECLARE_CLASS(PPhaseView, PModeMenuView)
public:
    static constexpr int32_t kWidth = 230;
    PPhaseView() = default;
    explicit PPhaseView(PModeSetup* setup);
    CmObject* clone() const override { return new PPhaseView(*this); }
};

class PStereoView : public PModeMenuView {
    LUMETRA_DECLARE_CLASS(PStereoView, PModeMenuView)
public:
    static constexpr int32_t kWidth = 150;
    PStereoView() = default;
    explicit PStereoView(PModeSetup* setup);
    CmObject* clone() const override { return new PStereoView(*this); }
};

// "Noise Gate": "Threshold" (-47 to 0 dB), "Attack Time" (0 to 1000 ms), "Min. Opening
// Time" (1 to 10000), "Release Time" (0 to 1000) and, for more than one channel, "Linked
// Channels".
class PNoiseGateView : public PBoundSetupView {
    LUMETRA_DECLARE_CLASS(PNoiseGateView, PBoundSetupView)
public:
    static constexpr int32_t kWidth = 236;
    enum : int32_t { kTagThreshold = 0, kTagAttack = 1, kTagOpening = 2, kTagRelease = 3, kTagLinked = 4 };
    PNoiseGateView() = default;
    explicit PNoiseGateView(PNoiseGateSetup* setup);
    CmObject* clone() const override { return new PNoiseGateView(*this); }
};

// "Merge into": the relation of the range's own audio ("Orig.") and the clipboard's ("Copy ")
// as "Sources mix (%)".
class PMergeView : public PBoundSetupView {
    LUMETRA_DECLARE_CLASS(PMergeView, PBoundSetupView)
public:
    static constexpr int32_t kWidth = 220;
    static constexpr int32_t kHeight = 65;
    PMergeView() = default;
    explicit PMergeView(PMergeSetup* setup);
    ~PMergeView() override;
    CmObject* clone() const override;
    URelationSliderView* getRelationView() const { return relation_; }

protected:
    bool otherChanged(CmObject* sender, int32_t hint) override;

private:
    PMergeView(const PMergeView& other) : PBoundSetupView(other), ratio_(other.ratio_) {}

    URelationSliderView* relation_ = nullptr;
    double ratio_ = 0.5;
};

// "Detect Silence": the clip's range on top, the count of regions found, the open and close
// thresholds (-144 to 0 dB), "Linked", the four times, "Detect", then "Add as Regions",
// "Strip Silence", "Regions Name" and "Auto Number Start" (the last two only with "Add as
// Regions").
class PEvtDetectionView : public PBoundSetupView {
    LUMETRA_DECLARE_CLASS(PEvtDetectionView, PBoundSetupView)
public:
    static constexpr int32_t kWidth = 420;
    static constexpr int32_t kHeight = 312;
    static constexpr int32_t kViewerHeight = 100;
    enum : int32_t {
        kTagClose = 0,
        kTagOpen = 1,
        kTagLinked = 2,
        kTagAddRegions = 3,
        kTagStrip = 4,
        kTagMinOpen = 5,
        kTagMinClose = 6,
        kTagPreRoll = 7,
        kTagPostRoll = 8,
        kTagNumberStart = 9,
        kTagName = 10,
        kTagDetect = 1000,
        kTagOpenGain = 1001,
        kTagCloseGain = 1002
    };

    PEvtDetectionView() = default;
    PEvtDetectionView(PEvtDetectionSetup* setup, PEvtdetection* work);
    ~PEvtDetectionView() override;
    CmObject* clone() const override;

    // "Detect": the setup's values into the work, the detection, the count shown.
    void detect();
    void showSetup() override;

    UView* getViewer() const { return viewer_; }
    std::string getCountShown() const;
    UControl* getDetectButton() const { return detectButton_; }
    UControl* getNameField() const { return nameField_; }

protected:
    bool otherChanged(CmObject* sender, int32_t hint) override;

private:
    // A clone: the setup and the work, no viewer or controls.
    PEvtDetectionView(const PEvtDetectionView& other) : PBoundSetupView(other), work_(other.work_) {}

    PEvtdetection* work_ = nullptr;
    UView* viewer_ = nullptr;
    ULabel* count_ = nullptr;
    UValue* detectValue_ = nullptr;
    UControl* detectButton_ = nullptr;
    UValue* nameValue_ = nullptr;
    UControl* nameField_ = nullptr;
    // The thresholds as linear gains for the strip viewer's lines and handles, in step with
    // the setup's levels in dB.
    UFloatValue* openGain_ = nullptr;
    UFloatValue* closeGain_ = nullptr;
    bool showingGains_ = false;
};

void registerShapingViewClasses();

} // namespace lumetra
