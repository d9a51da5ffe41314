/*
 * Scales a range in two passes: the prepare object collects the largest absolute sample, then
 * PNormalize's worker multiplies by the level over that peak. The dialog, the settings section and
 * the archive all work on one atomic level, and a worker takes its own copy of the gain derived
 * from it. PAProcessWithNormalize runs whole PNormalize processes around its own run, on the same
 * clip. The setup keeps level box and slider in step, writes the level through to the process and
 * raises the run state's restart flag.
 */
#include "audio/processing/processes/PNormalize.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FAutoRelease.h"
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
constexpr const char* kSection = "Normalize";
constexpr const char* kLevelEntry = "Maximum Level";
// Closer than this to the level, a range is at it already.
constexpr double kAtLevel = 1e-32;
} // namespace

// --- Find Maximum -------------------------------------------------------------------------

PNormalizePrepare::PNormalizePrepare() { setName(tr("Find Maximum")); }

// The worker keeps a pointer to this object, so the object must outlive it.
PAudioWorker* PNormalizePrepare::createWorker()
{
    maximum_ = 0.0f;
    return new SampleWorker(this, [this](float* samples, int64_t count, int32_t) {
        // Starts from the peak of the earlier blocks, so the result covers the whole range: blocks
        // peaking at 0.2, 0.6 and 0.4 leave 0.6. A NaN sample is passed over, since std::max keeps
        // its first argument when the comparison is false.
        float peak = maximum_;
        for (int64_t k = 0; k < count; ++k)
            peak = std::max(peak, std::fabs(samples[k]));
        maximum_ = peak;
    });
}

// --- Normalize ----------------------------------------------------------------------------

PNormalize::PNormalize()
{
    setName(tr("Normalize"));
    if (FDefaults* settings = section(kSection))
        setMaximumLevel(settings->getDouble(kLevelEntry));
}

// An atomic can't be copied, so the level is carried over by hand.
PNormalize::PNormalize(const PNormalize& other) : PAudioProcess(other), level_(other.getMaximumLevel()) {}

PAudioSetup* PNormalize::createSetup() { return new PNormalizeSetup(this); }

// Stores the level under the entry the constructor reads, so a PNormalize made later starts from
// it.
void PNormalize::rememberSettings()
{
    if (FDefaults* settings = section(kSection))
        settings->setDouble(kLevelEntry, getMaximumLevel());
}

PAudioWorker* PNormalize::createWorker()
{
    // The peak comes from the prepare object; without one of this type there is nothing to scale
    // by.
    auto* prepare = dynamic_cast<PNormalizePrepare*>(getPrepare());
    if (!prepare)
        return nullptr;
    const double peak = prepare->getMaximum();
    const double level = getMaximumLevel();
    // The second test also keeps a peak of 0 out of the division below.
    if (std::fabs(peak - level) < kAtLevel || !(peak > 0.0))
        return nullptr;
    // A peak of 0.25 and a level of 0.5 give 2, which takes a sample of -0.25 to -0.5. The worker
    // captures the gain by value, so a level set later doesn't reach it.
    const float gain = float(level) / float(peak);
    return new SampleWorker(this, [gain](float* samples, int64_t count, int32_t) {
        for (int64_t k = 0; k < count; ++k)
            samples[k] *= gain;
    });
}

bool PNormalize::read(FArchive& archive)
{
    double level = 1.0;
    FByteStream* stream = archive.getStream();
    if (!PAudioProcess::read(archive) || !stream || !stream->readDouble(level))
        return false;
    // Reached only when both reads succeeded; a failed read leaves the level as it was.
    setMaximumLevel(level);
    return true;
}

bool PNormalize::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return PAudioProcess::write(archive) && stream && stream->writeDouble(getMaximumLevel());
}

bool PNormalize::startUp()
{
    registerProcessComponent("Normalize", [](CmObject*) -> CmObject* { return new PNormalize; });
    // Only an empty section gets the default, so a remembered level survives the next start.
    FDefaults* settings = section(kSection);
    if (settings && settings->isEmpty())
        settings->setDouble(kLevelEntry, 1.0);
    return true;
}

// --- Processes that normalize around their run -------------------------------------------

namespace {
// The level passed in replaces the one the constructor took from the settings.
void normalizeRange(PAudioClip* clip, int32_t start, int32_t length, double level, FPath* folder)
{
    FReleasedPtr<PNormalize> normalize(new PNormalize);
    normalize->setSource(clip);
    normalize->setStart(start);
    normalize->setLength(length);
    normalize->setMaximumLevel(level);
    normalize->process(folder);
}
} // namespace

bool PAProcessWithNormalize::process(FPath* parentFolder)
{
    if (!source_)
        return false;
    if (!before_ && !after_)
        return PAudioProcess::process(parentFolder);
    if (before_)
        normalizeRange(source_, start_, length_, levelBefore_, parentFolder);
    const bool result = PAudioProcess::process(parentFolder);
    // Covers the frames written rather than length_, so the second pass also fits a run that
    // changes the length.
    if (result && after_)
        normalizeRange(source_, start_, getFramesWritten(), levelAfter_, parentFolder);
    if (result && source_->getAudio())
        source_->getAudio()->releaseUnused();
    return result;
}

bool PAProcessWithNormalize::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Read into locals first, so an archive that ends early changes none of the four members. The
    // order must match write().
    int16_t before = 0, after = 0;
    double levelBefore = 1.0, levelAfter = 1.0;
    if (!PAudioProcess::read(archive) || !stream || !stream->readInt16(before) || !stream->readInt16(after) ||
        !stream->readDouble(levelBefore) || !stream->readDouble(levelAfter))
        return false;
    before_ = before != 0;
    after_ = after != 0;
    levelBefore_ = levelBefore;
    levelAfter_ = levelAfter;
    return true;
}

bool PAProcessWithNormalize::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return PAudioProcess::write(archive) && stream && stream->writeInt16(before_ ? 1 : 0) &&
           stream->writeInt16(after_ ? 1 : 0) && stream->writeDouble(levelBefore_) && stream->writeDouble(levelAfter_);
}

// --- The setup ----------------------------------------------------------------------------

PNormalizeSetup::PNormalizeSetup(PNormalize* process) : process_(process)
{
    // A level of 0 comes back as minus infinity and is clamped to -50; 0.5 gives about -6.02 dB
    // and a slider of -602. The process keeps its own level until a value is set.
    dB_ = std::clamp(dbOfGain(process->getMaximumLevel()), kMinimumDb, kMaximumDb);
    slider_ = int32_t(dB_ * 100.0);
}

double PNormalizeSetup::getValue(std::string_view name) const { return name == "Maximum Slider" ? slider_ : dB_; }

void PNormalizeSetup::setValue(std::string_view name, double value)
{
    if (name == "Maximum Slider") {
        slider_ = int32_t(std::clamp(value, kMinimumDb * 100.0, kMaximumDb * 100.0));
        // Integer division drops the hundredths toward zero: a slider at -650 gives -6 dB, while
        // slider_ itself stays at -650.
        dB_ = double(slider_ / 100);
    } else if (name == "Maximum") {
        dB_ = std::clamp(value, kMinimumDb, kMaximumDb);
        slider_ = int32_t(dB_ * 100.0);
    } else {
        // An unknown name changes neither the level nor the restart flag.
        return;
    }
    process_->setMaximumLevel(gainOfDb(dB_));
    PAudioRunState::instance().restart = true;
}

bool PNormalizeSetup::getRange(std::string_view name, double& minimum, double& maximum) const
{
    const double scale = name == "Maximum Slider" ? 100.0 : 1.0;
    minimum = kMinimumDb * scale;
    maximum = kMaximumDb * scale;
    return hasControl(name);
}

int32_t PNormalizeSetup::valueTest()
{
    process_->setMaximumLevel(gainOfDb(dB_));
    return 0;
}

std::string PNormalizeSetup::getPercentText() const
{
    char text[32];
    percentText(process_->getMaximumLevel(), text, sizeof text);
    return text;
}

void registerNormalizeClasses()
{
    registerClass<PNormalizePrepare>(PAudioAnalyze::classRecord(), &createDefaultInstance<PNormalizePrepare>);
    registerClass<PNormalize>(PAudioProcess::classRecord(), &createDefaultInstance<PNormalize>);
    registerClass<PAProcessWithNormalize>(PAudioProcess::classRecord(), &createDefaultInstance<PAProcessWithNormalize>);
    // A function-local static, so the hook is built once however often this function is called.
    static FInitializer hook(&PNormalize::startUp, "PNormalize");
}

} // namespace lumetra
