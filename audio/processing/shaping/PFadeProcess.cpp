/*
 * Supplies the fades and the envelope with their curve and multiplies the audio by it. A curve
 * arrives from the settings section, an archive or the editor and passes through setCurve, which
 * keeps the process's reference and its listening in step; getCurve hands out a further reference
 * that the caller releases. For a run, createWorker clones the curve, scales the clone to the
 * range and gives it to the worker. Later edits therefore don't touch a running worker: update
 * asks for a restart instead.
 */
#include "audio/processing/shaping/PFadeProcess.h"

#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"

namespace lumetra {

namespace {

constexpr const char* kCurveEntry = "Curve";

// Reads its own copy of the curve, stretched over the range.
class PFadeWorker : public PAudioWorker {
public:
    // Takes over the caller's reference to the curve, which is why createWorker doesn't release
    // the clone.
    PFadeWorker(PAudioWork* owner, MInterpolator* curve) : PAudioWorker(owner), curve_(curve) {}
    ~PFadeWorker() override { curve_->release(); }
    int32_t processBlock(float* samples, int32_t frames) override
    {
        // One gain per frame serves all its interleaved channels. Adding position_ carries the
        // curve on from block to block instead of starting it over in each.
        for (int32_t f = 0; f < frames; ++f) {
            const double g = curve_->getValueAt(double(position_ + f));
            float* frame = samples + int64_t(f) * channels_;
            for (int32_t c = 0; c < channels_; ++c)
                frame[c] = float(double(frame[c]) * g);
        }
        return kGoOn;
    }

private:
    MInterpolator* curve_; // owned
};

MInterpolator* flatCurve()
{
    auto* curve = new MFramedSpline;
    curve->setRanges(0.0, 100.0, 0.0, 100.0);
    curve->addPoint(MPoint(0.0, 100.0));
    curve->addPoint(MPoint(100.0, 100.0));
    curve->pointsChanged();
    return curve;
}

bool storeDefaultCurve(const char* sectionName, bool rising)
{
    FDefaults* settings = processes::section(sectionName);
    // Only an empty section gets the default, so a curve remembered earlier survives the next
    // start.
    if (settings && settings->isEmpty())
        settings->setObject(kCurveEntry, makeDefaultFadeCurve(rising));
    return true;
}

} // namespace

MInterpolator* makeDefaultFadeCurve(bool rising)
{
    auto* curve = new MFramedSpline;
    curve->setRanges(0.0, 100.0, 0.0, 100.0);
    curve->addPoint(MPoint(0.0, rising ? 0.0 : 100.0));
    curve->addPoint(MPoint(50.0, 50.0));
    curve->addPoint(MPoint(100.0, rising ? 100.0 : 0.0));
    curve->pointsChanged();
    return curve;
}

PFadeProcess::PFadeProcess() { setOptions(0); }

PFadeProcess::PFadeProcess(const PFadeProcess& other) : PAudioProcess(other)
{
    // The copy shares the curve object instead of cloning it, so an edit of the curve reaches both
    // processes. setCurve takes its own reference, hence the release of the one from getCurve.
    MInterpolator* curve = other.getCurve();
    setCurve(curve);
    if (curve)
        curve->release();
}

PFadeProcess::~PFadeProcess() { setCurve(nullptr); }

void PFadeProcess::loadCurve()
{
    // getSectionName is pure virtual in this class, so the derived constructors make this call,
    // not PFadeProcess's own. The clone keeps later edits away from the object held by the
    // settings.
    FDefaults* settings = processes::section(getSectionName());
    if (!settings)
        return;
    if (CmObject* stored = settings->getObject(kCurveEntry, "MInterpolator")) {
        auto* copy = static_cast<MInterpolator*>(stored->clone());
        setCurve(copy);
        copy->release();
    }
}

MInterpolator* PFadeProcess::getCurve() const
{
    // Retained under the lock: otherwise setCurve on another thread could drop the last reference
    // between the read and the retain.
    std::lock_guard<std::mutex> hold(curveLock_);
    if (curve_)
        curve_->retain();
    return curve_;
}

void PFadeProcess::setCurve(MInterpolator* curve)
{
    // The new curve is retained before the old one is released, so passing the current curve again
    // can't destroy it.
    if (curve) {
        curve->retain();
        curve->addDependent(this);
    }
    MInterpolator* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(curveLock_);
        old = curve_;
        curve_ = curve;
    }
    // Done after the lock is given up, so a destructor run by the last release doesn't execute
    // under curveLock_.
    if (old) {
        old->removeDependent(this);
        old->release();
    }
    shared_.set(curve, curve ? this : nullptr);
}

void PFadeProcess::update(CmObject* sender, int32_t hint)
{
    bool ours = false;
    {
        // The lock covers just the comparison: setCurve below takes the same non-recursive mutex
        // and would deadlock under it.
        std::lock_guard<std::mutex> hold(curveLock_);
        ours = sender && sender == curve_;
    }
    if (!ours && sender && sender == shared_.getPreset()) {
        // Replaced where it is shared: the new curve is the process's from now on.
        setCurve(dynamic_cast<MInterpolator*>(sender));
        ours = true;
    }
    if (ours)
        PAudioRunState::instance().restart = true;
    else
        PAudioProcess::update(sender, hint);
}

void PFadeProcess::rememberSettings()
{
    MInterpolator* curve = getCurve();
    if (!curve)
        return;
    if (FDefaults* settings = processes::section(getSectionName()))
        settings->setObject(kCurveEntry, curve->clone());
    curve->release();
}

PAudioSetup* PFadeProcess::createSetup() { return new PFadeSetup(this); }

PAudioWorker* PFadeProcess::createWorker()
{
    MInterpolator* curve = getCurve();
    if (!curve)
        return nullptr;
    auto* copy = static_cast<MInterpolator*>(curve->clone());
    curve->release();
    // With a range of 48000 frames, the default fade's middle point (50, 50) lands at frame 24000
    // with gain 0.5, and the envelope's flat 100 becomes gain 1.
    copy->setRanges(0.0, double(getLength()), 0.0, 1.0);
    copy->pointsChanged();
    return new PFadeWorker(this, copy);
}

bool PFadeProcess::read(FArchive& archive)
{
    if (!PAudioProcess::read(archive))
        return false;
    CmObject* object = archive.readObject("MInterpolator", true);
    // A stored "no curve" reads as null without an error; a cut or broken record
    // sets one.
    if (!object && archive.getError() != kArchiveNoError)
        return false;
    // Must precede the static_cast. A failure here leaves the former curve in place, although the
    // base class has already read its part.
    if (object && !object->isA("MInterpolator")) {
        object->release();
        return false;
    }
    setCurve(static_cast<MInterpolator*>(object));
    if (object)
        object->release();
    return true;
}

bool PFadeProcess::write(FArchive& archive)
{
    MInterpolator* curve = getCurve();
    // A missing curve is written as a null object, which read accepts as "no curve".
    const bool ok = PAudioProcess::write(archive) && archive.writeObject(curve, true);
    if (curve)
        curve->release();
    return ok;
}

PFadeIn::PFadeIn()
{
    setName(tr("Fade In"));
    loadCurve();
}

PFadeOut::PFadeOut()
{
    setName(tr("Fade Out"));
    loadCurve();
}

PEnvelope::PEnvelope()
{
    setName(tr("Envelope"));
    loadCurve();
    // getCurve serves only as a test for a stored curve, but its reference must still be given
    // back.
    if (MInterpolator* curve = getCurve())
        curve->release();
    else {
        MInterpolator* flat = flatCurve();
        setCurve(flat);
        flat->release();
    }
}

bool PFadeIn::startUp()
{
    processes::registerProcessComponent("Fade In", [](CmObject*) -> CmObject* { return new PFadeIn; });
    return storeDefaultCurve("Fade In", true);
}

bool PFadeOut::startUp()
{
    processes::registerProcessComponent("Fade Out", [](CmObject*) -> CmObject* { return new PFadeOut; });
    return storeDefaultCurve("Fade Out", false);
}

bool PEnvelope::startUp()
{
    processes::registerProcessComponent("Envelope", [](CmObject*) -> CmObject* { return new PEnvelope; });
    // No default curve is stored for the envelope; its constructor falls back to the flat one.
    return true;
}

void registerFadeProcessClasses()
{
    // Registered without a creator because the class is abstract, and first because the three
    // others name its record as their parent.
    registerClass<PFadeProcess>(PAudioProcess::classRecord(), nullptr);
    registerClass<PFadeIn>(PFadeProcess::classRecord(), &createDefaultInstance<PFadeIn>);
    registerClass<PFadeOut>(PFadeProcess::classRecord(), &createDefaultInstance<PFadeOut>);
    registerClass<PEnvelope>(PFadeProcess::classRecord(), &createDefaultInstance<PEnvelope>);
    static FInitializer fadeIn(&PFadeIn::startUp, "PFadeIn");
    static FInitializer fadeOut(&PFadeOut::startUp, "PFadeOut");
    static FInitializer envelope(&PEnvelope::startUp, "PEnvelope");
}

} // namespace lumetra
