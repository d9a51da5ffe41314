/*
 * Stretches or shrinks an audio range by feeding planar float blocks to the time and pitch library
 * and writing what its output callback delivers. The dialog model keeps one percentage as its
 * master value, derives the other output figures from it and stores the factor in the process at
 * once; the remaining settings reach the process when valueTest runs. Render reads the factor
 * again before each block, so a change takes effect during a preview. Both sides share the run
 * state's restart flag, which the model raises and a preview pass polls. Stored settings seed new
 * processes and are written back by rememberSettings.
 */
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "audio/processing/timepitch/PQuoravelLibrary.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumetra {

using namespace processes;

namespace {

// The constructor, startUp and rememberSettings share these keys, so changing a text orphans the
// values already stored under it.
constexpr const char* kSection = "Time Stretch";
constexpr const char* kFactorKey = "TC Factor";
constexpr const char* kAccuracyKey = "TC Accuracy";
constexpr const char* kQualityKey = "TC Quality";
constexpr const char* kEffectKey = "TC Effect";
constexpr const char* kModeKey = "TC Mode";
// The tool preferences' section, spelt as stored settings have it.
constexpr const char* kToolSection = "Time Strech Tool";

// Where the library's output goes during one run.
struct TimeSink {
    // Borrowed from render's stack, so the library must be closed before render returns.
    std::vector<uint8_t>* block;
    // May be null: the output is then gathered in the block but not written.
    AudioAccessor* destination;
    int32_t channels;
};

// Appends each channel's frames to the block (planar) and writes them; 0 when stored.
int32_t storeOutput(QvTimestretchSetup* setup, float** channels, int32_t frames)
{
    // The library hands back the setup it was opened with, and its sink field leads to render's
    // TimeSink.
    auto* sink = static_cast<TimeSink*>(setup->sink);
    if (frames < 1)
        return -1;
    // The planes are packed by the frames delivered now, not by the block's capacity: with 1000
    // stereo frames the second channel starts at byte 4000.
    const size_t channelBytes = size_t(frames) * sizeof(float);
    // The library may deliver more than a block at once (a stretch makes more than it
    // takes): the block grows rather than overflow.
    if (sink->block->size() < channelBytes * size_t(sink->channels))
        sink->block->resize(channelBytes * size_t(sink->channels));
    std::fill(sink->block->begin(), sink->block->end(), uint8_t(0));
    for (int32_t c = 0; c < sink->channels; ++c)
        std::memcpy(sink->block->data() + size_t(c) * channelBytes, channels[c], channelBytes);
    if (!sink->destination)
        return 0;
    // Writing no frames counts as failure as well as a negative result; the -1 goes back to the
    // library.
    return sink->destination->writeFrames(frames, sink->block->data(), false) > 0 ? 0 : -1;
}

} // namespace

// Starts from the remembered settings where the section exists; a missing factor leaves the member
// default of 1.2. A mode word below 1 falls back to the plain mode. Algorithm 2 switches the
// preview off, in step with beginProcessing and render, which both refuse to preview it.
PQuoravelTimeProcess::PQuoravelTimeProcess()
{
    setName(tr("Time Stretch"));
    setOptions(0);
    if (FDefaults* settings = FDefaultPool::getSection(kSection, 0, false)) {
        double factor = 0.0;
        if (settings->lookupDouble(kFactorKey, factor))
            setFactor(float(factor));
        settings->lookupInt(kAccuracyKey, accuracy_);
        settings->lookupInt(kQualityKey, algorithm_);
        settings->lookupInt(kEffectKey, effect_);
        settings->lookupInt(kModeKey, mode_);
        if (mode_ < 1)
            mode_ = kModePlain;
    }
    if (algorithm_ == 2)
        setPreviewAllowed(false);
}

// An atomic can't be copied, so the factor is carried over by value through getFactor.
PQuoravelTimeProcess::PQuoravelTimeProcess(const PQuoravelTimeProcess& other)
    : PAudioProcess(other), factor_(other.getFactor()), accuracy_(other.accuracy_), algorithm_(other.algorithm_),
      effect_(other.effect_), mode_(other.mode_)
{
}

// The order of the tests matters: algorithm 1 with mode word 7 must be caught before the broader
// test for 6. Mode word 7 counts only with algorithm 1, so algorithm 0 with mode word 7 still
// gives 4, while mode word 6 gives 6 with any algorithm.
int32_t PQuoravelTimeProcess::modeCode() const
{
    if (algorithm_ == 1 && mode_ == kModeDrumChosen)
        return 11;
    if (algorithm_ == 1 || mode_ == kModeDrum)
        return 6;
    return 4;
}

// Both values start from 0 rather than from the current members, so a missing section resets them.
// Factor, effect and mode word stay as they are.
void PQuoravelTimeProcess::applyToolPreferences()
{
    FDefaults* tool = FDefaultPool::getSection(kToolSection, 0, false);
    int32_t accuracy = 0, quality = 0;
    if (tool) {
        tool->lookupInt("Accuracy", accuracy);
        tool->lookupInt("Quality", quality);
    }
    accuracy_ = accuracy;
    algorithm_ = quality;
}

// Reads into locals first, so a stream that ends early leaves this class's own members unchanged.
// The order has to match write.
bool PQuoravelTimeProcess::read(FArchive& archive)
{
    const int32_t version = archive.getClassVersion();
    FByteStream* stream = archive.getStream();
    float factor = 0.0f;
    int32_t accuracy = 0, algorithm = 0, effect = 0, mode = kModePlain;
    if (!PAudioProcess::read(archive) || !stream || !stream->readFloat(factor) || !stream->readInt32(accuracy) ||
        !stream->readInt32(algorithm) || !stream->readInt32(effect))
        return false;
    // Version 0 data has no mode word; such a process gets the plain mode.
    if (version >= 1 && !stream->readInt32(mode))
        return false;
    setFactor(factor);
    accuracy_ = accuracy;
    algorithm_ = algorithm;
    effect_ = effect;
    mode_ = mode;
    return true;
}

bool PQuoravelTimeProcess::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return PAudioProcess::write(archive) && stream && stream->writeFloat(getFactor()) &&
           stream->writeInt32(accuracy_) && stream->writeInt32(algorithm_) && stream->writeInt32(effect_) &&
           stream->writeInt32(mode_);
}

// The setup keeps a pointer to this process. Without a source it assumes 44100 Hz, and without a
// tempo map 120 BPM.
PAudioSetup* PQuoravelTimeProcess::createSetup()
{
    const double rate = source_ ? source_->getSampleRate() : 44100.0;
    // The input tempo is the song's at the song position.
    const TGTransport& transport = TGTransport::instance();
    const double tempo = transport.getTempoMap() ? transport.getTempoAt(transport.getPosition()) : 120.0;
    return new PQuoravelTimeSetup(this, length_, rate, tempo);
}

void PQuoravelTimeProcess::rememberSettings()
{
    FDefaults* settings = section(kSection);
    if (!settings)
        return;
    settings->setDouble(kFactorKey, double(getFactor()));
    settings->setInt(kAccuracyKey, accuracy_);
    settings->setInt(kQualityKey, algorithm_);
    settings->setInt(kEffectKey, effect_);
    settings->setInt(kModeKey, mode_);
}

// Runs before the base class starts anything, so a refused preview or an absent library leaves no
// run to undo.
bool PQuoravelTimeProcess::beginProcessing()
{
    if (PAudioRunState::instance().previewing && algorithm_ == 2)
        return false;
    if (algorithm_ != 2 && !quoravel::isAvailable())
        return false;
    return PAudioProcess::beginProcessing();
}

bool PQuoravelTimeProcess::render(AudioAccessor& source, AudioAccessor* destination)
{
    PAudioRunState& state = PAudioRunState::instance();
    // Algorithm 2 renders only with mode word 6, the one for which modeCode gives it the drum
    // code.
    if ((state.previewing && algorithm_ == 2) || !quoravel::isAvailable() || (algorithm_ == 2 && mode_ != kModeDrum))
        return false;
    // A real run starts uncancelled; only a preview pass ends early on restart, so a flag
    // left from the dialog never cuts a real run short.
    if (!state.previewing)
        state.cancel = false;
    // Cleared at the start so that only changes made during this pass can end it.
    state.restart = false;
    auto restarted = [&state]() { return state.previewing.load() && state.restart.load(); };

    const int32_t channels = source.getNumChannels();
    // Checked before beginProgress, so these returns need no finishProgress; from there on each
    // exit has to call it.
    if (channels < 1 || start_ < 0 || length_ < 1 || !source_)
        return false;
    beginProgress(this);
    for (AudioAccessor* accessor : {&source, destination}) {
        if (!accessor)
            continue;
        setFloatFormat(*accessor);
        accessor->setFormatTag(1); // planar
    }
    const size_t frameBytes = size_t(channels) * sizeof(float);
    std::vector<uint8_t> sourceBlock(kBlockFrames * frameBytes);
    std::vector<uint8_t> destinationBlock(kBlockFrames * frameBytes);
    std::vector<float*> pointers(static_cast<size_t>(channels));

    // The sink and the setup live on this stack frame and are used by the callback, so both must
    // last until deleteTimestretch has returned.
    TimeSink sink{&destinationBlock, destination, channels};
    QvTimestretchSetup setup;
    quoravel::clearSetup(setup);
    setup.output = &storeOutput;
    setup.channelCount = channels;
    setup.sampleRate = source_->getSampleRate();
    setup.frames = length_;
    setup.mode = modeCode();
    setup.timeRatio = getFactor();
    setup.pitchRatio = 1.0f;
    // Algorithms 0 and 2 both ask for quality 2, algorithm 1 for quality 1.
    setup.quality = algorithm_ == 0 ? 2.0f : float(algorithm_);
    setup.accuracy = float(accuracy_);
    setup.formantMode = 0.0f;
    setup.gain = 1.0f;
    setup.sink = &sink;
    if (quoravel::newTimestretch(&setup) != 0) {
        finishProgress(this);
        return false;
    }

    bool ok = true;
    source.setPosition(start_);
    int64_t remaining = length_;
    // The loop counts input frames: a range of 20000 goes in as 8192, 8192 and 3616. How many
    // frames come out is up to the library and does not affect when the loop ends.
    while (remaining > 0) {
        const int64_t got = source.readFrames(std::min<int64_t>(remaining, kBlockFrames), sourceBlock.data());
        // The source ran out or failed before the range was complete, so the run fails rather than
        // deliver a shortened result.
        if (got < 1) {
            ok = false;
            break;
        }
        // A restarted preview leaves with ok still true, unlike a cancelled run, which reports
        // failure.
        if (restarted())
            break;
        // The planes lie as far apart as the frames just read, so the pointers are worked out anew
        // for each block: after a last read of 3616 frames channel 1 starts at byte 14464.
        for (int32_t c = 0; c < channels; ++c)
            pointers[size_t(c)] = reinterpret_cast<float*>(sourceBlock.data() + size_t(c) * size_t(got) * sizeof(float));
        setup.timeRatio = getFactor();
        if (quoravel::processTimestretch(&setup, pointers.data(), int32_t(got)) != 0) {
            ok = false;
            break;
        }
        remaining -= got;
        updateProgress(this, length_ - remaining);
        if (state.cancel) {
            ok = false;
            break;
        }
        if (restarted())
            break;
    }
    // Every way out of the loop passes here, so the library instance is closed after errors,
    // cancels and restarts too. A failed close fails the run.
    if (quoravel::deleteTimestretch(&setup) != 0)
        ok = false;
    finishProgress(this);
    return ok;
}

bool PQuoravelTimeProcess::startUp()
{
    registerProcessComponent("Time Stretch", [](CmObject*) -> CmObject* { return new PQuoravelTimeProcess; });
    FDefaults* settings = section(kSection);
    // Only an empty section is filled, so remembered settings survive the next start.
    if (settings && settings->isEmpty()) {
        settings->setDouble(kFactorKey, 1.2);
        settings->setInt(kAccuracyKey, 0);
        settings->setInt(kQualityKey, 0);
        settings->setInt(kEffectKey, 0);
        settings->setInt(kModeKey, kModePlain);
    }
    return true;
}

// --- The setup ----------------------------------------------------------------------------

namespace {

// These texts are the controls' identity: the other methods compare against them exactly, so a new
// control needs its entry here as well as its branches there.
const char* const kControls[] = {"Time Stretch Factor", "Factor Slider", "Effect",  "Accuracy",   "Accuracy Slider",
                                 "Algorithm",           "Samples",       "Seconds", "Tempo in BPM", "Bars",
                                 "Numerator",           "Denominator",   "BPM",     "Range Start", "Range End"};

// Controls whose value comes from the input length: an empty range has none.
bool derivedFromLength(std::string_view name)
{
    return name == "Samples" || name == "Seconds" || name == "Bars" || name == "Range Start" || name == "Range End";
}

} // namespace

// inputSeconds_ is computed from inputFrames_, which works because the class declares inputFrames_
// first. The output figures follow from the process's factor, and a factor of 0 gives an output
// tempo of 0 instead of a division by zero. Bar length is in ticks of 480 per beat: 10 s at 120
// BPM is 20 beats, or 9600.
PQuoravelTimeSetup::PQuoravelTimeSetup(PQuoravelTimeProcess* process, int64_t inputFrames, double sampleRate,
                                       double tempo)
    : process_(process), inputFrames_(std::max<int64_t>(0, inputFrames)),
      inputSeconds_(sampleRate > 0.0 ? float(double(inputFrames_) / sampleRate) : 0.0f),
      inputTempo_(float(std::clamp(tempo, 10.000001, 300.0)))
{
    const double f = double(process->getFactor());
    box_ = f * 100.0;
    slider_ = int32_t(f * 1000.0);
    effect_ = process->getEffect() != 0;
    accuracy_ = process->getAccuracy();
    // The model knows only algorithms 0 and 1; anything else shows as 0, and valueTest then stores
    // that.
    algorithm_ = process->getAlgorithm() == 1 ? 1 : 0;
    samples_ = int64_t(double(inputFrames_) * f);
    seconds_ = double(inputSeconds_) * f;
    barTicks_ = int32_t(double(inputTempo_) * double(inputSeconds_) / 60.0 * 480.0);
    outputTempo_ = f > 0.0 ? double(inputTempo_) / f : 0.0;
    rangeStart_ = 0.0;
    rangeEnd_ = seconds_;
}

std::vector<std::string> PQuoravelTimeSetup::getControlNames() const
{
    return std::vector<std::string>(std::begin(kControls), std::end(kControls));
}

bool PQuoravelTimeSetup::hasControl(std::string_view name) const
{
    return std::find(std::begin(kControls), std::end(kControls), name) != std::end(kControls);
}

// Besides greying out controls this guards setValue: the controls whose formulas divide by the
// input length are refused when that length is zero.
bool PQuoravelTimeSetup::isEnabled(std::string_view name) const
{
    if (!hasControl(name))
        return false;
    if ((name == "Accuracy" || name == "Accuracy Slider") && algorithm_ == 1)
        return false;
    if (derivedFromLength(name) && (inputFrames_ == 0 || inputSeconds_ <= 0.0f))
        return false;
    return true;
}

bool PQuoravelTimeSetup::getRange(std::string_view name, double& minimum, double& maximum) const
{
    // The effect switch widens the factor from 75-125 % to 10-1000 %, and the limits for samples
    // and seconds scale with it.
    const double low = effect_ ? 0.1 : 0.75, high = effect_ ? 10.0 : 1.25;
    const double s = double(inputFrames_), t = double(inputSeconds_);
    minimum = 0.0;
    maximum = 0.0;
    if (name == "Time Stretch Factor") {
        minimum = low * 100.0;
        maximum = high * 100.0;
    } else if (name == "Factor Slider") {
        minimum = low * 1000.0;
        maximum = high * 1000.0;
    } else if (name == "Samples") {
        minimum = double(int64_t(s * low));
        maximum = double(int64_t(s * high));
    } else if (name == "Seconds") {
        minimum = t * low;
        maximum = t * high;
    } else if (name == "Accuracy" || name == "Accuracy Slider") {
        minimum = -5.0;
        maximum = 5.0;
    } else if (name == "Algorithm" || name == "Effect") {
        maximum = 1.0;
    } else if (name == "Tempo in BPM") {
        minimum = 10.000001;
        maximum = 300.0;
    } else if (name == "BPM") {
        minimum = 1.000001;
        maximum = 1000.0;
    } else if (name == "Numerator") {
        minimum = 1.0;
        maximum = 99.0;
    } else if (name == "Denominator") {
        minimum = 2.0;
        maximum = 16.0;
    } else if (name == "Bars" || name == "Range Start" || name == "Range End") {
        maximum = 1e9;
    }
    // An unknown name leaves both limits at 0 and returns false.
    return hasControl(name);
}

double PQuoravelTimeSetup::getValue(std::string_view name) const
{
    if (name == "Time Stretch Factor")
        return box_;
    if (name == "Factor Slider")
        return slider_;
    if (name == "Effect")
        return effect_ ? 1.0 : 0.0;
    if (name == "Accuracy" || name == "Accuracy Slider")
        return accuracy_;
    if (name == "Algorithm")
        return algorithm_;
    if (name == "Samples")
        return double(samples_);
    if (name == "Seconds")
        return seconds_;
    if (name == "Tempo in BPM")
        return inputTempo_;
    if (name == "Bars")
        return barTicks_;
    if (name == "Numerator")
        return numerator_;
    if (name == "Denominator")
        return denominator_;
    if (name == "BPM")
        return outputTempo_;
    if (name == "Range Start")
        return rangeStart_;
    if (name == "Range End")
        return rangeEnd_;
    return 0.0;
}

// Derives the dependent figures from box_, which callers must have clamped first, since f is a
// divisor. With 10 s of input at 44100 Hz and 120 BPM, a box of 80 gives factor 0.8, slider 800, 8
// s, 352800 samples, 150 BPM and a range end 8 s after its start.
void PQuoravelTimeSetup::sync()
{
    const double f = box_ / 100.0;
    process_->setFactor(float(f));
    slider_ = int32_t(f * 1000.0 + 0.5);
    seconds_ = double(inputSeconds_) * f;
    samples_ = int64_t(double(inputFrames_) * f + 0.5);
    outputTempo_ = double(inputTempo_) / f;
    rangeEnd_ = rangeStart_ + seconds_;
}

// Pulls the percentage into the current limits, for example 150 to 125 when the effect is switched
// off. It does not update the other figures, so sync has to follow.
void PQuoravelTimeSetup::reRange()
{
    double low = 0.0, high = 0.0;
    getRange("Time Stretch Factor", low, high);
    box_ = std::clamp(box_, low, high);
}

// The common route for controls that change the factor. It clamps again because a value valid for
// its own control may ask for too much: 300 BPM from 120 means 40 %, which becomes 75 % without
// the effect, and sync then shows 160 BPM.
void PQuoravelTimeSetup::setFactorBox(double percent)
{
    double low = 0.0, high = 0.0;
    getRange("Time Stretch Factor", low, high);
    box_ = std::clamp(percent, low, high);
    sync();
}

void PQuoravelTimeSetup::setValue(std::string_view name, double value)
{
    // Non-finite values are dropped here because clamp would let a NaN through into the
    // conversions to integers.
    if (!isEnabled(name) || !std::isfinite(value))
        return;
    PAudioRunState& state = PAudioRunState::instance();
    double low = 0.0, high = 0.0;
    getRange(name, low, high);
    const double v = std::clamp(value, low, high);
    const double s = double(inputFrames_), t = double(inputSeconds_);
    if (name == "Time Stretch Factor") {
        state.restart = true;
        setFactorBox(v);
    } else if (name == "Factor Slider") {
        slider_ = int32_t(v);
        state.restart = true;
        // The slider counts tenths of a percent, so 1234 sets the box to 123.4.
        setFactorBox(double(slider_) / 10.0);
    } else if (name == "Effect") {
        effect_ = v != 0.0;
        reRange();
        sync();
    } else if (name == "Accuracy" || name == "Accuracy Slider") {
        // Held in the model until valueTest copies it to the process.
        accuracy_ = int32_t(std::lround(v));
        state.restart = true;
    } else if (name == "Algorithm") {
        algorithm_ = v != 0.0 ? 1 : 0;
        state.restart = true;
        // The constructor forbids the preview for algorithm 2, and the choice made here is 0 or 1,
        // so it can be allowed again.
        process_->setPreviewAllowed(true);
        reRange();
        sync();
    } else if (name == "Samples") {
        samples_ = int64_t(v);
        setFactorBox(double(samples_) / s * 100.0);
    } else if (name == "Seconds") {
        state.restart = true;
        setFactorBox(v / t * 100.0);
    } else if (name == "Tempo in BPM") {
        // Changes what the input is taken to be, not how far it is stretched: the factor stays,
        // and output tempo and bar length follow. At 80 %, an input tempo of 100 gives 125 BPM
        // out.
        inputTempo_ = float(v);
        outputTempo_ = double(inputTempo_) * 100.0 / box_;
        barTicks_ = int32_t(double(inputTempo_) * t / 60.0 * 480.0);
    } else if (name == "Bars") {
        // The reverse of the tick formula: 9600 ticks over 10 s are 20 beats, hence 120 BPM. The
        // factor is untouched.
        barTicks_ = int32_t(v);
        // The tempo follows the bar length; the bar length is not written back.
        inputTempo_ = float(std::clamp((double(barTicks_) / 480.0) * 60.0 / t, 10.000001, 300.0));
        outputTempo_ = double(inputTempo_) * 100.0 / box_;
    } else if (name == "Numerator") {
        numerator_ = int32_t(v);
    } else if (name == "Denominator") {
        denominator_ = int32_t(v);
    } else if (name == "BPM") {
        state.restart = true;
        // A slower output tempo means a longer result: from 120 to 100 BPM is 120 %.
        setFactorBox(double(inputTempo_) / v * 100.0);
    } else if (name == "Range Start") {
        // Moves the whole output range; its length, and so the factor, stays the same.
        rangeStart_ = v;
        rangeEnd_ = rangeStart_ + seconds_;
    } else if (name == "Range End") {
        state.restart = true;
        // An end before the start counts as a length of zero, which setFactorBox raises to the
        // lowest factor. The end is then recomputed from the result: with 10 s of input, start 2
        // and end 5 would be 30 %, become 75 % without the effect, and leave the end at 9.5.
        rangeEnd_ = std::max(v, rangeStart_);
        setFactorBox((rangeEnd_ - rangeStart_) / t * 100.0);
    }
}

void PQuoravelTimeSetup::setToLocators(double left, double right)
{
    if (!(right > left) || !isEnabled("Seconds"))
        return;
    const double seconds = right - left;
    // The effect goes on before the length is set, because setValue clamps to the limits in force:
    // for 10 s of input and locators 15 s apart, the length would otherwise stop at 12.5 s.
    if (seconds > double(inputSeconds_) * 1.25 && !effect_)
        setValue("Effect", 1.0);
    setValue("Seconds", seconds);
}

// Hands the model's values to the process. The mode word changes only for algorithm 1, so that
// modeCode gives 11; with algorithm 0 a mode word already loaded stays in place.
int32_t PQuoravelTimeSetup::valueTest()
{
    process_->setFactor(float(box_ / 100.0));
    process_->setAccuracy(accuracy_);
    process_->setAlgorithm(algorithm_);
    if (algorithm_ == 1)
        process_->setMode(PQuoravelTimeProcess::kModeDrumChosen);
    process_->setEffect(effect_ ? 1 : 0);
    return 0;
}

std::string PQuoravelTimeSetup::getSamplesText() const
{
    // A translated label too long for the buffer is cut off by snprintf, not written past its end.
    char text[128];
    std::snprintf(text, sizeof text, "%s: %d", tr("Length in Samples"), int32_t(inputFrames_));
    return text;
}

std::string PQuoravelTimeSetup::getSecondsText() const
{
    char text[128];
    std::snprintf(text, sizeof text, "%s: %.4f s", tr("Length in Seconds"), double(inputSeconds_));
    return text;
}

void registerTimeStretchClasses()
{
    registerClass<PQuoravelTimeProcess>(PAudioProcess::classRecord(), &createDefaultInstance<PQuoravelTimeProcess>, 1);
    // Being a local static, the start-up hook is created once, on the first call, even if this
    // function runs again.
    static FInitializer hook(&PQuoravelTimeProcess::startUp, "PQuoravelTimeProcess", "PQuoravelProcess");
}

} // namespace lumetra
