#pragma once
// "Fade In", "Fade Out" and "Envelope" multiply a range by a curve the user
// draws. They share PFadeProcess, which holds the curve; every run works on its
// own copy of it, stretched over the range (x 0 .. range length, y 0 .. 1) and
// read once per frame, unclamped.

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioSetup.h"
#include "foundation/presets/FPresetPointer.h"

#include <mutex>

namespace lumetra {

class MInterpolator;

class PFadeProcess : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PFadeProcess, PAudioProcess)
public:
    PFadeProcess(const PFadeProcess& other);
    ~PFadeProcess() override;

    // One reference for the caller, or null.
    MInterpolator* getCurve() const;
    // Retains the new curve and listens to it; a null curve leaves none.
    void setCurve(MInterpolator* curve);
    // The kind of curve editor the dialog shows.
    virtual int32_t getEditorKind() const = 0;
    virtual const char* getSectionName() const = 0;

    // A change of the curve restarts a running preview with it; a curve that replaced it
    // wherever it is shared (an editor switching between spline and linear) becomes the
    // process's curve.
    void update(CmObject* sender, int32_t hint) override;
    // A copy of the curve under "Curve" of the section (nothing without a curve).
    void rememberSettings() override;
    // None without a curve.
    PAudioWorker* createWorker() override;
    // The dialog's curve editor edits the process's own curve: the setup has no named
    // controls of its own.
    PAudioSetup* createSetup() override;

    // The process's form, then the curve as one archived object.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

protected:
    PFadeProcess();
    // The section's stored curve, when it holds one.
    void loadCurve();

private:
    mutable std::mutex curveLock_; // a preview's worker copies the curve while
                                   // the dialog edits it
    MInterpolator* curve_ = nullptr;
    // The same curve as one that editors share (main thread only): a replacement reaches
    // the process through it.
    FPresetPointer shared_;
};

class PFadeIn : public PFadeProcess {
    LUMETRA_DECLARE_CLASS(PFadeIn, PFadeProcess)
public:
    PFadeIn();
    CmObject* clone() const override { return new PFadeIn(*this); }
    int32_t getEditorKind() const override { return 1; }
    const char* getSectionName() const override { return "Fade In"; }
    // The component and, in an empty section, the default curve.
    static bool startUp();
};

class PFadeOut : public PFadeProcess {
    LUMETRA_DECLARE_CLASS(PFadeOut, PFadeProcess)
public:
    PFadeOut();
    CmObject* clone() const override { return new PFadeOut(*this); }
    int32_t getEditorKind() const override { return 0; }
    const char* getSectionName() const override { return "Fade Out"; }
    static bool startUp();
};

// Without a stored curve the envelope starts flat at full level.
class PEnvelope : public PFadeProcess {
    LUMETRA_DECLARE_CLASS(PEnvelope, PFadeProcess)
public:
    PEnvelope();
    CmObject* clone() const override { return new PEnvelope(*this); }
    int32_t getEditorKind() const override { return 2; }
    const char* getSectionName() const override { return "Envelope"; }
    static bool startUp();
};

// The setup of a fade's dialog: the curve is edited in place (through the process, whose
// update restarts a running preview), so nothing waits for "ValueTest".
class PFadeSetup : public PAudioSetup {
public:
    explicit PFadeSetup(PFadeProcess* process) : process_(process) {}
    std::vector<std::string> getControlNames() const override { return {}; }
    bool hasControl(std::string_view) const override { return false; }
    double getValue(std::string_view) const override { return 0.0; }
    void setValue(std::string_view, double) override {}
    PFadeProcess* getProcess() const { return process_; }

private:
    PFadeProcess* process_;
};

// The framed spline over 0 .. 100 of a fade in (rising) or a fade out
// (falling).
MInterpolator* makeDefaultFadeCurve(bool rising);

} // namespace lumetra
