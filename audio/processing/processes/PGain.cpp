/*
 * Multiplies samples by a linear factor that the setup edits in decibels. The process owns the
 * factor and carries it through settings, archive and copies, while PGainSetup keeps its own dB
 * and slider values and pushes results in with setFactor(). A worker takes the factor once, at
 * creation, so an edit also raises the restart flag of the run state. The worker reports back
 * through clipDetected_, which getClipText() reads.
 */
#include "audio/processing/processes/PGain.h"

#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

using namespace processes;

namespace {
constexpr const char* kSection = "Gain";
constexpr const char* kFactorEntry = "Factor";
} // namespace

PGain::PGain()
{
    setName(tr("Gain"));
    loadSettings();
}

// The clip flag is not taken over from the original.
PGain::PGain(const PGain& other) : PAudioProcess(other), factor_(other.getFactor()) {}

void PGain::loadSettings()
{
    FDefaults* settings = section(kSection);
    readOptions(settings);
    double factor = 1.0;
    // A missing section or entry leaves the factor as it was.
    if (settings && settings->lookupDouble(kFactorEntry, factor))
        setFactor(factor);
}

void PGain::rememberSettings()
{
    FDefaults* settings = section(kSection);
    writeOptions(settings);
    if (settings)
        settings->setDouble(kFactorEntry, getFactor());
}

PAudioSetup* PGain::createSetup() { return new PGainSetup(this); }

PAudioWorker* PGain::createWorker()
{
    const double factor = getFactor();
    // A preview gets a worker even at unity gain; an ordinary run does not.
    if (!PAudioRunState::instance().previewing && std::fabs(factor - 1.0) < kUnityTolerance)
        return nullptr;
    clipDetected_ = false;
    return new SampleWorker(this, [this, factor](float* samples, int64_t count, int32_t) {
        // Collected locally so the shared flag is stored at most once per call. At factor 2.0, 0.5
        // becomes exactly 1.0 and is not flagged; 0.6 becomes 1.2, is flagged and stays unclamped.
        bool clipped = false;
        for (int64_t k = 0; k < count; ++k) {
            const float y = float(double(samples[k]) * factor);
            clipped |= y > 1.0f || y < -1.0f;
            samples[k] = y;
        }
        if (clipped)
            clipDetected_.store(true, std::memory_order_relaxed);
    });
}

bool PGain::read(FArchive& archive)
{
    double factor = 1.0;
    FByteStream* stream = archive.getStream();
    // Same order as write(): base record, then the factor, which changes only if both reads
    // succeed.
    if (!PAudioProcess::read(archive) || !stream || !stream->readDouble(factor))
        return false;
    setFactor(factor);
    return true;
}

bool PGain::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return PAudioProcess::write(archive) && stream && stream->writeDouble(getFactor());
}

bool PGain::startUp()
{
    registerProcessComponent("Gain", [](CmObject*) -> CmObject* { return new PGain; });
    FDefaults* settings = section(kSection);
    // Only an empty section is filled, so stored values survive.
    if (settings && settings->isEmpty()) {
        writeDefaultOptions(settings);
        settings->setDouble(kFactorEntry, 1.0);
    }
    return true;
}

// --- The setup ----------------------------------------------------------------------------

PGainSetup::PGainSetup(PGain* process) : process_(process)
{
    // Clamps the setup's copy only; the process keeps its factor until setValue() or valueTest().
    dB_ = std::clamp(dbOfGain(process->getFactor()), kMinimumDb, kMaximumDb);
    slider_ = int32_t(dB_ * 100.0);
}

double PGainSetup::getValue(std::string_view name) const { return name == "Gain Slider" ? slider_ : dB_; }

void PGainSetup::setValue(std::string_view name, double value)
{
    if (name == "Gain Slider") {
        // In hundredths of a dB: -250 stays in slider_, but dB_ becomes -2 and sets the factor.
        slider_ = int32_t(std::clamp(value, kMinimumDb * 100.0, kMaximumDb * 100.0));
        // The box shows whole dB, truncated toward zero.
        dB_ = double(slider_ / 100);
    } else if (name == "Gain") {
        dB_ = std::clamp(value, kMinimumDb, kMaximumDb);
        slider_ = int32_t(dB_ * 100.0);
    } else {
        return;
    }
    process_->setFactor(gainOfDb(dB_));
    process_->clearClipDetected();
    PAudioRunState::instance().restart = true;
}

bool PGainSetup::getRange(std::string_view name, double& minimum, double& maximum) const
{
    const double scale = name == "Gain Slider" ? 100.0 : 1.0;
    minimum = kMinimumDb * scale;
    maximum = kMaximumDb * scale;
    // The limits are filled in even for an unknown name; only the result tells.
    return hasControl(name);
}

int32_t PGainSetup::valueTest()
{
    process_->setFactor(gainOfDb(dB_));
    return 0;
}

std::string PGainSetup::getPercentText() const
{
    char text[32];
    percentText(process_->getFactor(), text, sizeof text);
    return text;
}

std::string PGainSetup::getClipText() const
{
    return tr(process_->isClipDetected() ? "Clip Detected" : "No Clip Detected");
}

void registerGainClasses()
{
    registerClass<PGain>(PAudioProcess::classRecord(), &createDefaultInstance<PGain>);
    static FInitializer hook(&PGain::startUp, "PGain");
}

} // namespace lumetra
