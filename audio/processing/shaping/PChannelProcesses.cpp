/*
 * Two processes that change channels in place, with a mode choosing the variant: one inverts the
 * sign of chosen channels, the other swaps, copies or combines the two sides of stereo audio. Both
 * load their mode from a settings section when constructed and offer it through the same menu
 * setup. The menu writes the mode into the process, an atomic that the workers read again for each
 * block, so a change reaches a running worker at its next block. The stored form is the base
 * process's, followed by the mode.
 */
#include "audio/processing/shaping/PChannelProcesses.h"

#include "audio/clips/PAudioClip.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "audio/processing/shaping/ShapingAlert.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"

#include <algorithm>

namespace lumetra {

namespace {

constexpr const char* kPhaseSection = "Phase Reverse";
constexpr const char* kStereoSection = "Stereo Flip";
constexpr const char* kModeEntry = "Mode";

// Reads the mode at every block, so that a preview follows the menu.
template <class Process, void (*Apply)(float*, int32_t, int32_t, int32_t)> class ModeWorker : public PAudioWorker {
public:
    explicit ModeWorker(Process* owner) : PAudioWorker(owner), process_(owner) {}
    int32_t processBlock(float* samples, int32_t frames) override
    {
        // Apply returns nothing, so the comma runs it and then yields kGoOn. The mode is read once
        // per call, so a block is never split between two modes.
        return Apply(samples, frames, channels_, process_->getMode()), kGoOn;
    }

private:
    Process* process_;
};

class StereoWorker : public PAudioWorker {
public:
    explicit StereoWorker(PStereoProcess* owner) : PAudioWorker(owner), process_(owner) {}
    int32_t processBlock(float* samples, int32_t frames) override
    {
        // apply steps through the samples in pairs. A mono block holds only half of what it would
        // touch, so the run has to fail before that.
        if (channels_ != 2)
            return kFailed;
        PStereoProcess::apply(samples, frames, process_->getMode());
        return kGoOn;
    }

private:
    PStereoProcess* process_;
};

// The mode is stored only after a successful read; a missing stream or a short form leaves the old
// one in place.
bool readMode(FArchive& archive, std::atomic<int32_t>& mode)
{
    int32_t value = 0;
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->readInt32(value))
        return false;
    mode.store(value);
    return true;
}

// No source counts as 0 channels, so callers treat it as neither stereo nor multichannel without a
// check of their own.
int32_t sourceChannels(const PAudioWork& work) { return work.getSource() ? work.getSource()->getNumChannels() : 0; }

} // namespace

// --- Phase reverse
// ------------------------------------------------------------------------

PPhaseReverse::PPhaseReverse()
{
    setName(tr("Phase Reverse"));
    loadSettings();
}

PPhaseReverse::PPhaseReverse(const PPhaseReverse& other) : PAudioProcess(other), mode_(other.getMode()) {}

void PPhaseReverse::invert(float* samples, int32_t frames, int32_t channels, int32_t mode)
{
    if (mode == kAllChannels) {
        // Widened before multiplying, so that a large frame count times the channels does not
        // overflow 32 bits.
        const int64_t count = int64_t(frames) * channels;
        for (int64_t i = 0; i < count; ++i)
            samples[i] = -samples[i];
        return;
    }
    for (int32_t f = 0; f < frames; ++f) {
        float* frame = samples + int64_t(f) * channels;
        // The mode is tested against the channel number counted from 1. In stereo, mode 1 inverts
        // only the left channel (1 & 2 is 0) and mode 2 only the right (2 & 1 is 0).
        for (int32_t k = 1; k <= channels; ++k)
            if (mode & k)
                frame[k - 1] = -frame[k - 1];
    }
}

void PPhaseReverse::loadSettings()
{
    FDefaults* settings = processes::section(kPhaseSection);
    readOptions(settings);
    int32_t mode = 0;
    // Without a stored entry the mode keeps its initial value.
    if (settings && settings->lookupInt(kModeEntry, mode))
        setMode(mode);
}

void PPhaseReverse::rememberSettings()
{
    FDefaults* settings = processes::section(kPhaseSection);
    writeOptions(settings);
    if (settings)
        settings->setInt(kModeEntry, getMode());
}

PAudioSetup* PPhaseReverse::createSetup()
{
    // With one channel there is nothing to choose, so no setup is made. The mode is forced because
    // a loaded one might not fit: mode 2 would leave a mono clip unchanged, as 2 & 1 is 0.
    if (sourceChannels(*this) <= 1) {
        setMode(kAllChannels);
        return nullptr;
    }
    // The lambdas capture nothing, so they pass as plain function pointers. Their casts hold
    // because the setup gets this same object as its process.
    return new PModeSetup(
        this, "Phase Reverse on", 3,
        [](const PAudioProcess* p) { return static_cast<const PPhaseReverse*>(p)->getMode(); },
        [](PAudioProcess* p, int32_t mode) { static_cast<PPhaseReverse*>(p)->setMode(mode); }, 0);
}

PAudioWorker* PPhaseReverse::createWorker() { return new ModeWorker<PPhaseReverse, &PPhaseReverse::invert>(this); }

bool PPhaseReverse::read(FArchive& archive) { return PAudioProcess::read(archive) && readMode(archive, mode_); }

bool PPhaseReverse::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return PAudioProcess::write(archive) && stream && stream->writeInt32(getMode());
}

bool PPhaseReverse::startUp()
{
    processes::registerProcessComponent("Phase Reverse", [](CmObject*) -> CmObject* { return new PPhaseReverse; });
    FDefaults* settings = processes::section(kPhaseSection);
    // Defaults go only into an empty section, so choices kept by rememberSettings are not
    // overwritten at the next start.
    if (settings && settings->isEmpty()) {
        writeDefaultOptions(settings);
        settings->setInt(kModeEntry, 0);
    }
    return true;
}

// --- Stereo functions
// ---------------------------------------------------------------------

PStereoProcess::PStereoProcess()
{
    setName(tr("Stereo Flip"));
    loadSettings();
}

PStereoProcess::PStereoProcess(const PStereoProcess& other) : PAudioProcess(other), mode_(other.getMode()) {}

void PStereoProcess::apply(float* samples, int32_t frames, int32_t mode)
{
    for (int32_t f = 0; f < frames; ++f) {
        // References into the block, so each mode works in place on one frame at a time.
        float& left = samples[2 * int64_t(f)];
        float& right = samples[2 * int64_t(f) + 1];
        switch (mode) {
        case kFlip:
            std::swap(left, right);
            break;
        case kLeftToStereo:
            right = left;
            break;
        case kRightToStereo:
            left = right;
            break;
        case kMerge:
            // 0.8 and 0.4 both become 0.6. The mean of two samples within [-1, 1] stays there, so
            // no clamp is needed.
            left = right = (left + right) * 0.5f;
            break;
        case kSubtract:
            // The difference can reach twice full scale and is therefore clamped: left -0.7 and
            // right 0.6 give 1.3, stored as 1.0. Equal channels cancel to 0.
            left = right = std::clamp(right - left, -1.0f, 1.0f);
            break;
        default:
            // An unknown mode leaves on the first frame, so the whole block stays as it was.
            return;
        }
    }
}

bool PStereoProcess::runDialog(int32_t flags)
{
    // A process without a source ends here too, since it counts as 0 channels.
    if (sourceChannels(*this) != 2) {
        shaping::noteAlert("Only works with stereo audio!");
        return false;
    }
    return PAudioProcess::runDialog(flags);
}

void PStereoProcess::loadSettings()
{
    FDefaults* settings = processes::section(kStereoSection);
    readOptions(settings);
    int32_t mode = 0;
    if (settings && settings->lookupInt(kModeEntry, mode))
        setMode(mode);
}

void PStereoProcess::rememberSettings()
{
    FDefaults* settings = processes::section(kStereoSection);
    writeOptions(settings);
    if (settings)
        settings->setInt(kModeEntry, getMode());
}

PAudioSetup* PStereoProcess::createSetup()
{
    return new PModeSetup(
        this, "Mode", 5, [](const PAudioProcess* p) { return static_cast<const PStereoProcess*>(p)->getMode(); },
        [](PAudioProcess* p, int32_t mode) { static_cast<PStereoProcess*>(p)->setMode(mode); }, 150);
}

// Repeats the stereo check for runs that don't pass through runDialog.
PAudioWorker* PStereoProcess::createWorker() { return sourceChannels(*this) == 2 ? new StereoWorker(this) : nullptr; }

bool PStereoProcess::read(FArchive& archive) { return PAudioProcess::read(archive) && readMode(archive, mode_); }

bool PStereoProcess::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return PAudioProcess::write(archive) && stream && stream->writeInt32(getMode());
}

bool PStereoProcess::startUp()
{
    processes::registerProcessComponent("Stereo Flip", [](CmObject*) -> CmObject* { return new PStereoProcess; });
    FDefaults* settings = processes::section(kStereoSection);
    if (settings && settings->isEmpty()) {
        writeDefaultOptions(settings);
        settings->setInt(kModeEntry, 0);
    }
    return true;
}

// --- The mode menu
// ------------------------------------------------------------------------

PModeSetup::PModeSetup(PAudioProcess* process, const char* control, int32_t items, Get get, Set set, int32_t width)
    : process_(process), control_(control), items_(items), get_(get), set_(set), width_(width),
      index_(std::clamp(get(process), 0, items - 1))
{}

double PModeSetup::getValue(std::string_view) const { return index_; }

void PModeSetup::setValue(std::string_view name, double value)
{
    // Other control names are ignored, so neither the index nor the process changes.
    if (name != control_)
        return;
    // Clamped first, then cut to a whole index: with 5 items, 7 gives 4 and 2.9 gives 2. The mode
    // goes to the process at once, without waiting for valueTest.
    index_ = int32_t(std::clamp(value, 0.0, double(items_ - 1)));
    set_(process_, index_);
}

// The limits are filled in for an unknown name too; only the result tells whether the control
// exists.
bool PModeSetup::getRange(std::string_view name, double& minimum, double& maximum) const
{
    minimum = 0.0;
    maximum = double(items_ - 1);
    return name == control_;
}

int32_t PModeSetup::valueTest()
{
    // Needed even if the menu was never touched: the constructor clamps the index, so a process
    // holding mode 9 with 5 items gets 4 here.
    set_(process_, index_);
    return 0;
}

void registerChannelProcessClasses()
{
    registerClass<PPhaseReverse>(PAudioProcess::classRecord(), &createDefaultInstance<PPhaseReverse>);
    registerClass<PStereoProcess>(PAudioProcess::classRecord(), &createDefaultInstance<PStereoProcess>);
    // Function-local statics, so each start-up hook is created once, however often this is called.
    static FInitializer phase(&PPhaseReverse::startUp, "PPhaseReverse");
    static FInitializer stereo(&PStereoProcess::startUp, "PStereoProcess");
}

} // namespace lumetra
