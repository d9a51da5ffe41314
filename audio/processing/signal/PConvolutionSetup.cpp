/*
 * Keeps the dialog's control values in display units (percent, dB, whole steps) and translates
 * them to and from the fractions that the process works with. The constructor reads the process's
 * parameters into the fields and then loads the impulse its path names. From there setValue()
 * clamps and stores one control, apply() writes the whole set back, and the shared run state's
 * restart flag is raised. loadImpulse() swaps the displayed clip and gives the process its path
 * and audio file; the millisecond read-outs are worked out from that clip's length.
 */
#include "audio/processing/signal/PConvolutionSetup.h"

#include "audio/clips/PAudioClip.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "foundation/misc/UConverter.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumetra {

using namespace processes;

namespace {

// Both limits are inclusive and in the unit the control shows, not the process's fraction.
struct Range {
    const char* name;
    double low, high;
};

// The order here is the order getControlNames() returns. A new entry also needs a branch in
// getValue() and setValue(): without them it reads as 0.0, and setting it stores nothing yet still
// applies and restarts.
constexpr Range kRanges[] = {
    {"Zoom", 1.0, 1000.0},
    {"First Reflections", 0.0, 100.0},
    {"First Ref. Length", 0.0, 25.0},
    {"After Hall", 0.0, 100.0},
    {"Reverb. Length", 5.0, 100.0},
    {"Gain", PConvolutionSetup::kMinimumDb, PConvolutionSetup::kMaximumDb},
    {"Gain Slider", PConvolutionSetup::kMinimumDb * 10.0, PConvolutionSetup::kMaximumDb * 10.0},
    {"LPF", 0.0, 100.0},
    {"BPF", 0.0, 100.0},
    {"HPF", 0.0, 100.0},
    {"Impulse Channel", 0.0, 2.0},
};

const Range* rangeOf(std::string_view name)
{
    for (const Range& range : kRanges)
        if (name == range.name)
            return &range;
    return nullptr;
}

// The values the controls show, rounded to their decimals.
double tenths(double value) { return std::round(value * 10.0) / 10.0; }
// Halves round away from zero, so 12.345 becomes 12.35.
double hundredths(double value) { return std::round(value * 100.0) / 100.0; }

} // namespace

// The process is dereferenced at once, so it must not be null. Fractions become percent here, for
// example a split of 0.05 shows as 5.
PConvolutionSetup::PConvolutionSetup(PConvolution* process) : process_(process)
{
    const PConvolution::Parameters p = process->getParameters();
    zoom_ = std::clamp(p.zoom, 1.0, 1000.0);
    firstReflection_ = tenths(p.firstReflection * 100.0);
    firstReflectionLength_ = hundredths(p.split * 100.0);
    afterHall_ = tenths(p.afterHall * 100.0);
    reverbLength_ = hundredths(p.length * 100.0);
    // A gain of zero or less has no logarithm, so it shows as the lowest dB value.
    dB_ = p.gain > 0.0 ? std::clamp(dbOfGain(p.gain), kMinimumDb, kMaximumDb) : kMinimumDb;
    slider_ = int32_t(dB_ * 10.0);
    low_ = int32_t(p.low);
    middle_ = int32_t(p.middle);
    high_ = int32_t(p.high);
    channel_ = std::clamp(p.channelMode, 0, 2);
    // The reference obtained here keeps the path alive while loadImpulse() hands it back to the
    // process, and is released afterwards. A failed load is not reported: the setup simply starts
    // without a clip.
    if (FNPath* path = process->getImpulsePath()) {
        loadImpulse(*path);
        path->release();
    }
}

PConvolutionSetup::~PConvolutionSetup()
{
    if (clip_)
        clip_->release();
}

std::vector<std::string> PConvolutionSetup::getControlNames() const
{
    std::vector<std::string> names;
    for (const Range& range : kRanges)
        names.emplace_back(range.name);
    return names;
}

bool PConvolutionSetup::hasControl(std::string_view name) const { return rangeOf(name) != nullptr; }

double PConvolutionSetup::getValue(std::string_view name) const
{
    if (name == "Zoom")
        return zoom_;
    if (name == "First Reflections")
        return firstReflection_;
    if (name == "First Ref. Length")
        return firstReflectionLength_;
    if (name == "After Hall")
        return afterHall_;
    if (name == "Reverb. Length")
        return reverbLength_;
    if (name == "Gain")
        return dB_;
    if (name == "Gain Slider")
        return slider_;
    if (name == "LPF")
        return low_;
    if (name == "BPF")
        return middle_;
    if (name == "HPF")
        return high_;
    if (name == "Impulse Channel")
        return channel_;
    return 0.0;
}

// An unknown name gives false and sets both outputs to 0, so they are never left unset.
bool PConvolutionSetup::getRange(std::string_view name, double& minimum, double& maximum) const
{
    const Range* range = rangeOf(name);
    minimum = range ? range->low : 0.0;
    maximum = range ? range->high : 0.0;
    return range != nullptr;
}

void PConvolutionSetup::setValue(std::string_view name, double value)
{
    const Range* range = rangeOf(name);
    // NaN would pass through the clamp and reach the integer casts below. Infinities are ignored
    // too, not clamped to a limit.
    if (!range || !std::isfinite(value))
        return;
    // Clamping comes before rounding. The limits are whole numbers, so rounding afterwards cannot
    // leave the range: 4.99 for the reverb length is first raised to 5.
    value = std::clamp(value, range->low, range->high);
    if (name == "Zoom")
        zoom_ = std::round(value);
    else if (name == "First Reflections")
        firstReflection_ = tenths(value);
    else if (name == "First Ref. Length")
        firstReflectionLength_ = hundredths(value);
    else if (name == "After Hall")
        afterHall_ = tenths(value);
    else if (name == "Reverb. Length")
        reverbLength_ = hundredths(value);
    else if (name == "Gain Slider") {
        // The slider counts tenths of a dB, so -125 sets the gain to -12.5.
        slider_ = int32_t(value);
        dB_ = slider_ / 10.0;
    } else if (name == "Gain") {
        // The box keeps its full precision while the slider drops what is below a tenth: -12.34
        // gives slider position -123, and the process still receives -12.34 dB.
        dB_ = value;
        slider_ = int32_t(dB_ * 10.0);
    } else if (name == "LPF")
        low_ = int32_t(value);
    else if (name == "BPF")
        middle_ = int32_t(value);
    else if (name == "HPF")
        high_ = int32_t(value);
    else if (name == "Impulse Channel")
        channel_ = int32_t(value);
    // The parameters go in before the flag is raised, so that a restart finds the new values. This
    // happens even when the value is the same as before.
    apply();
    PAudioRunState::instance().restart = true;
}

void PConvolutionSetup::apply()
{
    // Starting from the process's current parameters keeps whatever is not assigned below.
    PConvolution::Parameters p = process_->getParameters();
    p.zoom = zoom_;
    p.length = reverbLength_ / 100.0;
    p.firstReflection = firstReflection_ / 100.0;
    p.afterHall = afterHall_ / 100.0;
    p.split = firstReflectionLength_ / 100.0;
    p.gain = gainOfDb(dB_);
    p.channelMode = channel_;
    p.low = low_;
    p.middle = middle_;
    p.high = high_;
    process_->setParameters(p);
}

// Unlike setValue(), this does not ask for a restart. Without a clip the process's impulse file is
// left alone, and the result is always 0.
int32_t PConvolutionSetup::valueTest()
{
    apply();
    if (clip_)
        process_->setImpulseFile(clip_->getFirstAudioFile());
    return 0;
}

void PConvolutionSetup::reset()
{
    firstReflection_ = 100.0;
    afterHall_ = 100.0;
    reverbLength_ = 100.0;
    firstReflectionLength_ = 5.0;
    // The slider and the dB value are both set by hand because this bypasses setValue(), which
    // otherwise keeps them in step.
    slider_ = 0;
    dB_ = 0.0;
    low_ = middle_ = high_ = 100;
    apply();
    PAudioRunState::instance().restart = true;
}

// The checks all come before the first change of state, so a refusal leaves the old clip, path and
// label in place. The converted object arrives with one reference, which ends up in clip_ on
// success and is released on failure.
bool PConvolutionSetup::loadImpulse(const FNPath& path)
{
    auto* source = const_cast<FNPath*>(&path);
    UObjectFilter* filter = UConverter::getConverter().findFilter(source, "PAudioClip");
    CmObject* made = filter ? filter->convert(source) : nullptr;
    auto* clip = dynamic_cast<PAudioClip*>(made);
    // A positive rate is required because it is a divisor further down. The release goes through
    // made, since clip is null when the filter produced an object of another type.
    if (!clip || !clip->getFirstAudioFile() || clip->getSampleRate() <= 0.0 || clip->getLength() < 1) {
        if (made)
            made->release();
        return false;
    }
    const double seconds = double(clip->getLength()) / clip->getSampleRate();
    // Exactly the maximum is still accepted: at 8000 Hz, 96000 frames load and 96001 are refused.
    if (seconds > PConvolution::kMaximumImpulseSeconds) {
        clip->release();
        char text[160];
        std::snprintf(text, sizeof text, tr("The maximum duration allowed for impulse is %d seconds"),
                      int32_t(PConvolution::kMaximumImpulseSeconds));
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::note;
        request.message = text;
        request.buttons = {tr("OK")};
        dialogs::alertBackend().run(request);
        return false;
    }
    // The old clip is let go only now that its replacement has passed the checks.
    if (clip_)
        clip_->release();
    clip_ = clip;
    // The path names the file only once it passed the check.
    process_->setImpulsePath(&path);
    process_->setImpulseFile(clip->getFirstAudioFile());
    impulseName_ = path.getName();
    CmStr folder;
    // A path without a folder leaves the remembered directory as it was.
    if (path.copyFolder(folder) && folder.text()[0]) {
        FNPath where(folder.text(), kPathFolder);
        where.storeAsDefault("Impulse Dir");
    }
    // The length is converted to the process's rate, or kept at the clip's own while the process
    // has none. The fraction is cut: 1000 frames at 8000 Hz become 5512 at 44100 Hz, not 5512.5.
    const double rate = process_->getSampleRate() > 0.0 ? process_->getSampleRate() : clip->getSampleRate();
    impulseFrames_ = int64_t(double(clip->getLength()) * rate / clip->getSampleRate());
    PAudioRunState::instance().restart = true;
    return true;
}

std::string PConvolutionSetup::getImpulseLabel() const
{
    if (!clip_)
        return "";
    char label[320];
    std::snprintf(label, sizeof label, tr("Impulse: %s"), impulseName_.c_str());
    return label;
}

bool PConvolutionSetup::hasChannelMenu() const { return clip_ && clip_->getNumChannels() == 2; }

int32_t PConvolutionSetup::milliseconds(int64_t frames, double rate, double percent)
{
    if (rate <= 0.0)
        return 0;
    // Percent times 10 is milliseconds per second of impulse, and adding 0.5 rounds to the
    // nearest. For 441 frames at 44100 Hz and 5 percent, 22050 / 44100 is 0.5, which gives 1.
    return int32_t(double(int32_t(double(frames) * 10.0 * percent)) / rate + 0.5);
}

std::string PConvolutionSetup::readOut(double percent) const
{
    // The same choice of rate as in loadImpulse(), so that frames and rate belong together. With
    // neither a process rate nor a clip it is 0 and the text reads 0 ms.
    const double rate = process_->getSampleRate() > 0.0 ? process_->getSampleRate()
                        : clip_                         ? clip_->getSampleRate()
                                                        : 0.0;
    char text[32];
    std::snprintf(text, sizeof text, tr("%d ms"), milliseconds(impulseFrames_, rate, percent));
    return text;
}

} // namespace lumetra
