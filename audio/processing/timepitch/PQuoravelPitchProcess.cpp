/*
 * Shifts the pitch of a range of audio in one of two ways: through the Quoravel library at a time
 * ratio of 1, or through a sample rate converter, where the length changes with the pitch. The
 * settings come from the "Pitch Shift" defaults or from an archive; beginProcessing checks them
 * and render picks the path by timeCorrection_. On the library path each voice is a pass over the
 * same source range, and the library hands its output to a callback that reaches the destination
 * through a PitchSink. On page 1 a curve, evaluated block by block, replaces the voices'
 * intervals. The setup's controls edit the process by name and raise the shared restart flag,
 * which both render loops poll together with the cancel flag.
 */
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MInterpolator.h"
#include "audio/files/streams/ALSampleRateConverter.h"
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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace lumetra {

using namespace processes;

namespace {

constexpr const char* kSection = "Pitch Shift";

// Where the library's output goes during one pass.
struct PitchSink {
    // The buffers behind block and mix belong to render and outlive its passes; the sink only
    // points at them, so it must not be used after render returns.
    std::vector<uint8_t>* block;
    // Null when nothing is to be stored; the callbacks then still count the frames.
    AudioAccessor* destination;
    int32_t channels;
    std::vector<float>* mix;
    int32_t voiceCount;
    // Counts one pass only: render zeroes it before each pass and afterwards derives from it how
    // much silence is missing.
    int64_t framesWritten;
};

// The new frames, planar, in the sink's block.
void collect(PitchSink& sink, float** channels, int32_t frames)
{
    // Channels lie one after another, frames samples apart: with 2 channels of 100 frames the
    // second starts at byte 400. The block only ever grows, so a delivery longer than a source
    // block fits too.
    const size_t channelBytes = size_t(frames) * sizeof(float);
    if (sink.block->size() < channelBytes * size_t(sink.channels))
        sink.block->resize(channelBytes * size_t(sink.channels));
    std::fill(sink.block->begin(), sink.block->end(), uint8_t(0));
    for (int32_t c = 0; c < sink.channels; ++c)
        std::memcpy(sink.block->data() + size_t(c) * channelBytes, channels[c], channelBytes);
}

// Called by the library through setup.output whenever it has new frames; its state comes back
// through setup.sink. Answers 0 for success and -1 for an empty delivery or a failed write, and
// counts frames only after the write succeeded.
int32_t storePlain(QvTimestretchSetup* setup, float** channels, int32_t frames)
{
    auto& sink = *static_cast<PitchSink*>(setup->sink);
    if (frames < 1)
        return -1;
    collect(sink, channels, frames);
    if (sink.destination && sink.destination->writeFrames(frames, sink.block->data(), false) <= 0)
        return -1;
    sink.framesWritten += frames;
    return 0;
}

// Adds 1 / voice count of the new frames to what the earlier passes wrote there; frames no
// pass wrote yet (the first pass, or a pass that ran longer) count as silence.
int32_t storeMixed(QvTimestretchSetup* setup, float** channels, int32_t frames)
{
    auto& sink = *static_cast<PitchSink*>(setup->sink);
    if (frames < 1)
        return -1;
    collect(sink, channels, frames);
    // Dividing each pass by the voice count keeps the sum within the range of one voice: with 2
    // voices, samples 0.8 and 0.4 become 0.4 after the first pass and 0.4 + 0.2 = 0.6 after the
    // second.
    const size_t n = size_t(frames), count = size_t(sink.channels);
    std::vector<float>& mix = *sink.mix;
    if (mix.size() < n * count)
        mix.resize(n * count);
    // The buffer is reused between calls and may be longer than this delivery, so the part in use
    // is cleared of older samples before the read.
    std::fill(mix.begin(), mix.begin() + std::ptrdiff_t(n * count), 0.0f);
    if (sink.destination) {
        // Reading moves the position, so it is noted here and put back below; otherwise the sum
        // would land behind the frames it was built from.
        const int64_t at = sink.destination->getPosition();
        const int64_t got = std::max<int64_t>(0, sink.destination->readFrames(frames, mix.data()));
        // A short read lays its channels out got frames apart: spread them to n apart.
        if (got < frames) {
            // The last channel goes first so that nothing unmoved is overwritten. With 2 channels,
            // n = 4 and got = 3, samples 3 to 5 move to 4 to 6 and 7 is cleared; only then is
            // sample 3 cleared for the first channel. In the other order that clearing would wipe
            // the second channel's first sample.
            for (size_t c = count; c-- > 0;) {
                std::memmove(mix.data() + c * n, mix.data() + c * size_t(got), size_t(got) * sizeof(float));
                std::fill(mix.data() + c * n + size_t(got), mix.data() + (c + 1) * n, 0.0f);
            }
        }
        sink.destination->setPosition(at);
    }
    const auto* fresh = reinterpret_cast<const float*>(sink.block->data());
    const float share = float(sink.voiceCount);
    for (size_t i = 0; i < n * count; ++i)
        mix[i] = mix[i] + fresh[i] / share;
    if (sink.destination && sink.destination->writeFrames(frames, mix.data(), false) <= 0)
        return -1;
    sink.framesWritten += frames;
    return 0;
}

// A flat line at half height, which curveSemitones turns into 0 semitones and curveRatio into a
// ratio of 1, so an untouched curve leaves the pitch alone. The caller gets the new object's
// reference.
MInterpolator* defaultCurve()
{
    auto* curve = new MLinearInterpolator;
    curve->setRanges(0.0, 1.0, 0.0, 1.0);
    curve->addPoint(MPoint(0.0, 0.5));
    curve->addPoint(MPoint(1.0, 0.5));
    return curve;
}

int32_t sectionInt(const char* key, int32_t fallback)
{
    // The value starts as the fallback, so a missing section answers the fallback.
    int32_t value = fallback;
    if (FDefaults* settings = FDefaultPool::getSection(kSection, 0, false))
        settings->lookupInt(key, value);
    return value;
}

} // namespace

// Sets built-in values first and then lays the stored settings over them, so a missing section
// still gives a complete process with a curve.
PQuoravelPitchProcess::PQuoravelPitchProcess()
{
    setName(tr("Pitch Shift"));
    setOptions(0);
    transposes_.fill(2);
    fineTunes_.fill(0);
    volumes_.fill(100);
    FDefaults* settings = FDefaultPool::getSection(kSection, 0, false);
    if (settings) {
        int32_t root = root_, value = 0;
        if (settings->lookupInt("TC Root", root))
            root_ = int16_t(root);
        // The settings hold one value per kind, that of voice 0 (see rememberSettings), so it is
        // spread over all voices.
        if (settings->lookupInt("TC Transpose", value))
            transposes_.fill(value);
        if (settings->lookupInt("TC Fine Tune", value))
            fineTunes_.fill(value);
        if (settings->lookupInt("TC Volume", value))
            volumes_.fill(value);
        settings->lookupInt("TC Accuracy", accuracy_);
        settings->lookupInt("TC Formant Mode", formantMode_);
        settings->lookupInt("TC Time Correction", timeCorrection_);
        settings->lookupInt("TC Quality", algorithm_);
        settings->lookupInt("TC MultiShift", multiShift_);
        // The count bounds the passes and the index into the voice arrays, so a stored value
        // outside 1 to kMaxVoices is ignored.
        if (settings->lookupInt("TC Shiftcount", value) && value >= 1 && value <= kMaxVoices)
            voiceCount_ = value;
        settings->lookupInt("TC ModeUI", page_);
        settings->lookupInt("TC MinMax Transpose", curveRange_);
        // A clone, so that this process never shares its curve object with the settings.
        if (CmObject* stored = settings->getObject("Curve", "MInterpolator"))
            curve_ = static_cast<MInterpolator*>(stored->clone());
    }
    if (!curve_)
        curve_ = defaultCurve();
    // Goes with beginProcessing, which refuses a preview with this algorithm.
    if (algorithm_ == 2)
        setPreviewAllowed(false);
}

PQuoravelPitchProcess::PQuoravelPitchProcess(const PQuoravelPitchProcess& other)
    : PAudioProcess(other), root_(other.root_), voiceCount_(other.voiceCount_), transposes_(other.transposes_),
      fineTunes_(other.fineTunes_), volumes_(other.volumes_), formantMode_(other.formantMode_),
      timeCorrection_(other.timeCorrection_), accuracy_(other.accuracy_), algorithm_(other.algorithm_),
      multiShift_(other.multiShift_), page_(other.page_), curveRange_(other.curveRange_)
{
    // The other process may have its curve swapped by setCurve at this moment; the lock keeps the
    // old one alive until it is cloned.
    std::lock_guard<std::mutex> hold(other.curveLock_);
    curve_ = other.curve_ ? static_cast<MInterpolator*>(other.curve_->clone()) : defaultCurve();
}

PQuoravelPitchProcess::~PQuoravelPitchProcess()
{
    if (curve_)
        curve_->release();
}

// Maps a volume of 0 to 100 to whole decibels in two straight pieces that meet at 50: 1 gives -20,
// 25 gives 350 / 50 - 20 = -13, 50 gives -6, 75 gives 150 / 50 - 6 = -3 and 100 gives 0. Integer
// division drops fractions, so neighbouring volumes can share a level. Zero and below are -80, not
// true silence.
int32_t PQuoravelPitchProcess::levelDb(int32_t volume)
{
    if (volume <= 0)
        return -80;
    // A level never goes above full: a stored volume beyond the controls' 100 is full.
    volume = std::min(volume, 100);
    if (volume <= 50)
        return (volume * 14) / 50 - 20;
    return ((volume - 50) * 6) / 50 - 6;
}

// Turns decibels into an amplitude factor: volume 100 gives 1.0, and volume 50, at -6 dB, gives
// about 0.501.
double PQuoravelPitchProcess::levelGain(int32_t volume) { return std::pow(10.0, double(levelDb(volume)) / 20.0); }

// The frequency ratio of an interval in semitones plus hundredths of a semitone: 12 and 0 give
// 2.0, -12 and 0 give 0.5, and 1 with -100 cancels out to 1.0.
double PQuoravelPitchProcess::intervalRatio(int32_t transpose, int32_t fineTune)
{
    return std::pow(std::pow(2.0, 1.0 / 12.0), double(transpose) + double(fineTune) / 100.0);
}

// Maps a curve height to a shift between -range and +range. On a curve from 0 to 1 with range 2,
// 0.5 gives 0, 1.0 gives +2 and 0.25 gives -1 semitone.
double PQuoravelPitchProcess::curveSemitones(double v, double yMin, double yMax, int32_t range)
{
    const double height = yMax - yMin;
    // Written as a negated comparison so that a NaN height is caught as well as zero and negative
    // ones, before the division.
    if (!(height > 0.0))
        return 0.0;
    return ((v / height) * 2.0 - 1.0) * double(range);
}

// A count out of range is refused and the old one stays, because render indexes the voice arrays
// by it.
bool PQuoravelPitchProcess::setVoiceCount(int32_t count)
{
    if (count < 1 || count > kMaxVoices)
        return false;
    voiceCount_ = count;
    return true;
}

// Any slot of the arrays may be set, also one beyond the current voice count. The values are
// stored as given; bounds are the caller's matter, as in the setup's setValue.
void PQuoravelPitchProcess::setVoice(int32_t voice, int32_t transpose, int32_t fineTune, int32_t volume)
{
    if (voice < 0 || voice >= kMaxVoices)
        return;
    transposes_[size_t(voice)] = transpose;
    fineTunes_[size_t(voice)] = fineTune;
    volumes_[size_t(voice)] = volume;
}

// The reference is taken under the lock, so a concurrent setCurve cannot free the curve between
// reading the pointer and retaining it. The caller must release the result.
MInterpolator* PQuoravelPitchProcess::getCurve() const
{
    std::lock_guard<std::mutex> hold(curveLock_);
    if (curve_)
        curve_->retain();
    return curve_;
}

void PQuoravelPitchProcess::setCurve(MInterpolator* curve)
{
    if (!curve)
        return;
    // Retained before the old curve is released, so passing the curve already held is harmless.
    // Null was turned away above, so a curve once set is replaced but never removed.
    curve->retain();
    MInterpolator* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(curveLock_);
        old = curve_;
        curve_ = curve;
    }
    // Released outside the lock, so a destructor that may run here does not hold up a block
    // waiting in curveRatio.
    if (old)
        old->release();
}

// The pitch ratio for the block that begins done frames into the range. The position is scaled to
// the curve's width: 500 of 1000 frames on a curve from 0 to 1 reads x = 0.5. A height worth +12
// semitones gives 2.0.
double PQuoravelPitchProcess::curveRatio(int64_t done) const
{
    // The block evaluates a copy of its own: the curve may be swapped meanwhile, and the
    // copy's counts and evaluation hint belong to this thread alone.
    MInterpolator* copy = nullptr;
    {
        std::lock_guard<std::mutex> hold(curveLock_);
        copy = curve_ ? static_cast<MInterpolator*>(curve_->clone()) : nullptr;
    }
    if (!copy)
        return 1.0;
    const double x = length_ > 0 ? double(done) * (copy->getXMax() - copy->getXMin()) / double(length_) : 0.0;
    const double v = copy->getValueAt(x);
    const double s = curveSemitones(v, copy->getYMin(), copy->getYMax(), curveRange_);
    copy->release();
    return std::pow(2.0, s / 12.0);
}

PAudioSetup* PQuoravelPitchProcess::createSetup() { return new PQuoravelPitchSetup(this); }

// --- The setup's named controls -------------------------------------------------------------

namespace {
// The names, lookups and bounds of the setup all come from one table of these. A new row also
// needs its own branch in getValue and setValue; in setValue a name without one falls through to
// setAccuracy.
struct PitchControl {
    const char* name;
    double low;
    double high;
};
// As the Transpose page bounds them.
constexpr PitchControl kPitchControls[] = {
    {"Transpose", -16.0, 16.0},      {"Fine Tune", -200.0, 200.0}, {"Volume", 0.0, 100.0},
    {"Time Correction", 0.0, 1.0}, {"Formant Mode", 0.0, 1.0},   {"Accuracy", -5.0, 5.0},
};

const PitchControl* pitchControl(std::string_view name)
{
    for (const PitchControl& control : kPitchControls)
        if (name == control.name)
            return &control;
    return nullptr;
}
} // namespace

std::vector<std::string> PQuoravelPitchSetup::getControlNames() const
{
    std::vector<std::string> names;
    for (const PitchControl& control : kPitchControls)
        names.emplace_back(control.name);
    return names;
}

bool PQuoravelPitchSetup::hasControl(std::string_view name) const { return pitchControl(name) != nullptr; }

// Formant Mode and Accuracy go only into the library's setup, which the path without time
// correction does not use, so they are disabled there. Unknown names are disabled too.
bool PQuoravelPitchSetup::isEnabled(std::string_view name) const
{
    if (!hasControl(name))
        return false;
    return (name != "Formant Mode" && name != "Accuracy") || process_->getTimeCorrection() != 0;
}

// An unknown name answers false and sets both bounds to 0, so the outputs are never left unset.
bool PQuoravelPitchSetup::getRange(std::string_view name, double& minimum, double& maximum) const
{
    const PitchControl* control = pitchControl(name);
    minimum = control ? control->low : 0.0;
    maximum = control ? control->high : 0.0;
    return control != nullptr;
}

double PQuoravelPitchSetup::getValue(std::string_view name) const
{
    if (name == "Transpose")
        return process_->getTranspose(0);
    if (name == "Fine Tune")
        return process_->getFineTune(0);
    if (name == "Volume")
        return process_->getVolume(0);
    if (name == "Time Correction")
        return process_->getTimeCorrection();
    if (name == "Formant Mode")
        return process_->getFormantMode();
    if (name == "Accuracy")
        return process_->getAccuracy();
    return 0.0;
}

void PQuoravelPitchSetup::setValue(std::string_view name, double value)
{
    const PitchControl* control = pitchControl(name);
    // Clamping lets NaN through and lround has no defined result for it, so values that are not
    // finite are dropped here. A disabled control cannot be set either.
    if (!control || !std::isfinite(value) || !isEnabled(name))
        return;
    // Clamped first, then rounded with halves away from zero: a Transpose of 20 becomes 16, and
    // 2.5 becomes 3. The bounds are small, so the cast to int32_t cannot overflow.
    const auto v = int32_t(std::lround(std::clamp(value, control->low, control->high)));
    int32_t transpose = process_->getTranspose(0), fineTune = process_->getFineTune(0),
            volume = process_->getVolume(0);
    if (name == "Transpose")
        transpose = v;
    else if (name == "Fine Tune")
        fineTune = v;
    else if (name == "Volume")
        volume = v;
    else if (name == "Time Correction")
        process_->setTimeCorrection(v);
    else if (name == "Formant Mode")
        process_->setFormantMode(v);
    else
        process_->setAccuracy(v);
    // Runs for every control; for those that are not voice values it writes voice 0 back
    // unchanged.
    process_->setVoice(0, transpose, fineTune, volume);
    // Makes a running preview leave its loop at the next check. Outside a preview the render loops
    // ignore the flag, and each render clears it at its start.
    PAudioRunState::instance().restart = true;
}

// Only raises a flag: the render loops look at it after each block, so the block in hand is
// finished first.
void PQuoravelPitchProcess::requestCancel() { PAudioRunState::instance().cancel = true; }

int32_t PQuoravelPitchProcess::defaultTranspose() { return sectionInt("TC Transpose", 0); }
int32_t PQuoravelPitchProcess::defaultFineTune() { return sectionInt("TC Fine Tune", 0); }
int32_t PQuoravelPitchProcess::defaultVolume() { return sectionInt("TC Volume", 0); }

// Reads everything into locals and assigns the members at the end, so a stream that ends early or
// holds a bad curve leaves this class's settings as they were. The order must match write.
bool PQuoravelPitchProcess::read(FArchive& archive)
{
    const int32_t version = archive.getClassVersion();
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!PAudioProcess::read(archive) || !stream || !stream->readInt32(count))
        return false;
    // The voices live in arrays of 15: any other count is no document of ours.
    if (count < 1 || count > kMaxVoices)
        return false;
    // Starts from the current arrays, so voices beyond the stored count keep their values.
    std::array<int32_t, kMaxVoices> transposes = transposes_, fineTunes = fineTunes_, volumes = volumes_;
    // The values are stored by kind, not by voice: for 2 voices, two transposes, then two fine
    // tunes, then two volumes.
    for (auto* values : {&transposes, &fineTunes, &volumes})
        for (int32_t i = 0; i < count; ++i)
            if (!stream->readInt32((*values)[size_t(i)]))
                return false;
    int16_t root = 0;
    int32_t accuracy = 0, formant = 0, correction = 0, algorithm = 0, multi = 0;
    if (!stream->readInt16(root) || !stream->readInt32(accuracy) || !stream->readInt32(formant) ||
        !stream->readInt32(correction) || !stream->readInt32(algorithm) || !stream->readInt32(multi))
        return false;
    int32_t page = page_, range = curveRange_;
    MInterpolator* curve = nullptr;
    // Class version 0 has no page, range or curve in the stream; the current ones then stay.
    if (version > 0) {
        if (!stream->readInt32(page) || !stream->readInt32(range))
            return false;
        CmObject* object = archive.readObject("MInterpolator", false);
        if (!object || !object->isA("MInterpolator")) {
            if (object)
                object->release();
            return false;
        }
        curve = static_cast<MInterpolator*>(object);
    }
    voiceCount_ = count;
    transposes_ = transposes;
    fineTunes_ = fineTunes;
    volumes_ = volumes;
    root_ = root;
    accuracy_ = accuracy;
    formantMode_ = formant;
    timeCorrection_ = correction;
    algorithm_ = algorithm;
    multiShift_ = multi;
    page_ = page;
    curveRange_ = range;
    if (curve) {
        // setCurve takes a reference of its own, so the one that came from readObject is given up
        // right after.
        setCurve(curve);
        curve->release();
    }
    return true;
}

// Writes only the voices in use, and always the page, range and curve that read expects from
// versions above 0.
bool PQuoravelPitchProcess::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!PAudioProcess::write(archive) || !stream || !stream->writeInt32(voiceCount_))
        return false;
    for (const auto* values : {&transposes_, &fineTunes_, &volumes_})
        for (int32_t i = 0; i < voiceCount_; ++i)
            if (!stream->writeInt32((*values)[size_t(i)]))
                return false;
    // Held by its own reference, so a swap during the writing cannot free it.
    MInterpolator* curve = getCurve();
    const bool ok = stream->writeInt16(root_) && stream->writeInt32(accuracy_) && stream->writeInt32(formantMode_) &&
                    stream->writeInt32(timeCorrection_) && stream->writeInt32(algorithm_) &&
                    stream->writeInt32(multiShift_) && stream->writeInt32(page_) && stream->writeInt32(curveRange_) &&
                    archive.writeObject(curve, false);
    if (curve)
        curve->release();
    return ok;
}

// Stores the settings for the next new process. Of the voices only voice 0 is kept, along with the
// voice count.
void PQuoravelPitchProcess::rememberSettings()
{
    FDefaults* settings = section(kSection);
    if (!settings)
        return;
    settings->setInt("TC Root", root_);
    settings->setInt("TC Transpose", transposes_[0]);
    settings->setInt("TC Fine Tune", fineTunes_[0]);
    settings->setInt("TC Volume", volumes_[0]);
    settings->setInt("TC Accuracy", accuracy_);
    settings->setInt("TC Formant Mode", formantMode_);
    settings->setInt("TC Time Correction", timeCorrection_);
    settings->setInt("TC Quality", algorithm_);
    settings->setInt("TC MultiShift", multiShift_);
    settings->setInt("TC Shiftcount", voiceCount_);
    settings->setInt("TC ModeUI", page_);
    settings->setInt("TC MinMax Transpose", curveRange_);
    MInterpolator* curve = getCurve();
    if (curve) {
        settings->setObject("Curve", curve->clone());
        curve->release();
    }
}

bool PQuoravelPitchProcess::beginProcessing()
{
    if (PAudioRunState::instance().previewing && algorithm_ == 2)
        return false;
    // The resampling path needs the library too.
    if (algorithm_ != 2 && !quoravel::isAvailable())
        return false;
    return PAudioProcess::beginProcessing();
}

bool PQuoravelPitchProcess::render(AudioAccessor& source, AudioAccessor* destination)
{
    positionMaximum_ = length_;
    position_ = 0;
    // Decided before the checks below, which concern the library path alone.
    if (!timeCorrection_)
        return renderWithoutTimeCorrection(source, destination);
    PAudioRunState& state = PAudioRunState::instance();
    if (page_ == 0 && state.previewing && multiShift_)
        return false;
    if ((state.previewing && algorithm_ == 2) || algorithm_ == 2 || !quoravel::isAvailable())
        return false;
    const int32_t channels = source.getNumChannels();
    if (channels < 1 || start_ < 0 || length_ < 1 || !source_)
        return false;
    // A preview leaves a cancel request standing, while any other run starts with the flag
    // cleared.
    if (!state.previewing)
        state.cancel = false;
    state.restart = false;
    auto restarted = [&state]() { return state.previewing.load() && state.restart.load(); };

    beginProgress(this);
    // The library takes one pointer per channel, and the sink's buffers are planar too, so both
    // accessors must deliver and accept planar floats.
    for (AudioAccessor* accessor : {&source, destination}) {
        if (!accessor)
            continue;
        setFloatFormat(*accessor);
        accessor->setFormatTag(1); // planar
    }
    const bool curvePage = page_ == 1;
    // The curve is evaluated once per block, so the block length is also the step in which the
    // pitch follows it.
    const int32_t block = curvePage ? kCurveBlockFrames : kBlockFrames;
    const size_t frameBytes = size_t(channels) * sizeof(float);
    std::vector<uint8_t> sourceBlock(size_t(block) * frameBytes), destinationBlock(size_t(block) * frameBytes);
    std::vector<float> mix(size_t(block) * size_t(channels));
    std::vector<float*> pointers(static_cast<size_t>(channels));
    // One pass on the curve page: its sum needs no sharing out.
    const bool mixing = multiShift_ && !curvePage;
    const int32_t passes = curvePage ? 1 : voiceCount_;

    PitchSink sink{&destinationBlock, destination, channels, &mix, passes, 0};
    QvTimestretchSetup setup;
    quoravel::clearSetup(setup);
    setup.output = mixing ? &storeMixed : &storePlain;
    setup.channelCount = channels;
    setup.sampleRate = source_->getSampleRate();
    setup.frames = length_;
    setup.mode = curvePage ? 5 : 4;
    setup.timeRatio = 1.0f;
    // Algorithm 0 stands for a choice by page: 1 on the curve page and 2 elsewhere. Any other
    // value is passed on as it is.
    setup.quality = algorithm_ != 0 ? float(algorithm_) : curvePage ? 1.0f : 2.0f;
    setup.accuracy = float(accuracy_);
    setup.formantMode = float(formantMode_);
    setup.sink = &sink;

    bool ok = true, stopped = false;
    int64_t shortest = length_, shortestAt = 0;
    // Each pass opens its own stretch with one voice's interval and gain, then reads the source
    // range again from its start and returns the destination to 0, which lets storeMixed find what
    // earlier passes wrote.
    for (int32_t pass = 0; pass < passes && ok && !stopped; ++pass) {
        const size_t v = size_t(pass);
        setup.pitchRatio = float(intervalRatio(transposes_[v], fineTunes_[v]));
        setup.gain = float(levelGain(volumes_[v]));
        sink.framesWritten = 0;
        if (quoravel::newTimestretch(&setup) != 0) {
            ok = false;
            break;
        }
        source.setPosition(start_);
        if (destination)
            destination->setPosition(0);
        int64_t remaining = length_;
        while (remaining > 0) {
            const int64_t got = source.readFrames(std::min<int64_t>(block, remaining), sourceBlock.data());
            if (got < 1) {
                ok = false;
                break;
            }
            if (restarted()) {
                stopped = true;
                break;
            }
            // The channels lie got frames apart, not block frames, so a short read at the end of
            // the range moves the pointers closer together.
            for (int32_t c = 0; c < channels; ++c)
                pointers[size_t(c)] =
                    reinterpret_cast<float*>(sourceBlock.data() + size_t(c) * size_t(got) * sizeof(float));
            if (curvePage) {
                // The ratio is taken at the block's first frame; the shift comes from the curve
                // alone, so the voice's gain is set aside.
                position_ = length_ - remaining;
                setup.pitchRatio = float(curveRatio(length_ - remaining));
                setup.gain = 1.0f;
            }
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
            // A restart is no failure: the loop ends with ok still true, and the silence at the
            // end is skipped.
            if (restarted()) {
                stopped = true;
                break;
            }
        }
        // Reached after an error, cancel or restart as well, so each stretch that was opened is
        // deleted. It comes before the count is read, so frames delivered during this call are
        // included.
        if (quoravel::deleteTimestretch(&setup) != 0)
            ok = false;
        // Keeps the smallest gap, which belongs to the longest pass. With 1000 frames wanted and
        // passes of 900 and 950, the gaps are 100 and 50, so 50 frames of silence follow from
        // position 950.
        if (length_ - sink.framesWritten < shortest) {
            shortest = length_ - sink.framesWritten;
            shortestAt = destination ? destination->getPosition() : 0;
        }
    }
    // The longest pass reaches the range's length: silence after its end.
    if (ok && !stopped && shortest > 0 && destination) {
        destination->setPosition(shortestAt);
        std::vector<uint8_t> zeros(size_t(block) * frameBytes, 0);
        for (int64_t left = shortest; left > 0 && ok;) {
            const int64_t n = std::min<int64_t>(left, block);
            ok = destination->writeFrames(n, zeros.data(), false) > 0;
            left -= n;
        }
    }
    finishProgress(this);
    position_ = 0;
    return ok;
}

// Resamples so that pitch and length change together, using voice 0 only. At 48000 Hz and +12
// semitones the target rate is 24000, so half as many frames come out; played at the old rate they
// sound an octave higher and last half as long.
bool PQuoravelPitchProcess::renderWithoutTimeCorrection(AudioAccessor& source, AudioAccessor* destination)
{
    PAudioRunState& state = PAudioRunState::instance();
    const int32_t channels = source.getNumChannels();
    if (channels < 1 || start_ < 0 || length_ < 1 || !source_)
        return false;
    if (!state.previewing)
        state.cancel = false;
    state.restart = false;
    auto restarted = [&state]() { return state.previewing.load() && state.restart.load(); };
    beginProgress(this);
    for (AudioAccessor* accessor : {&source, destination})
        if (accessor)
            setFloatFormat(*accessor); // interleaved
    const bool curvePage = page_ == 1;
    const int32_t block = curvePage ? kCurveBlockFrames : kResampleBlockFrames;
    const size_t samplesPerBlock = size_t(block) * size_t(channels);
    std::vector<float> in(samplesPerBlock);
    std::vector<float> out;
    const float gain = float(levelGain(volumes_[0]));
    const double ratio = intervalRatio(transposes_[0], fineTunes_[0]);
    const double rate = source_->getSampleRate();
    const int32_t mode = algorithm_ != 0 ? ALSampleRateConverter::kHighQuality : ALSampleRateConverter::kQuick;
    auto converter = std::make_unique<ALSampleRateConverter>(channels, rate, rate / ratio, mode);
    converter->updateRatio();
    // On the curve page the curve decides every block's ratio, also when voice 0 has none.
    const bool copyOnly = !curvePage && float(ratio) == 1.0f;

    // Zero frames count as success: the converter may take in a block before it gives anything
    // out, and without a destination there is nothing to store.
    auto write = [&](const float* frames, int64_t n) {
        if (n <= 0 || !destination)
            return true;
        return destination->writeFrames(n, frames, false) > 0;
    };
    auto applyGain = [gain](float* samples, size_t count) {
        if (gain != 1.0f)
            for (size_t i = 0; i < count; ++i)
                samples[i] *= gain;
    };
    bool ok = true;
    source.setPosition(start_);
    int64_t remaining = length_;
    while (remaining > 0 && !restarted()) {
        const int64_t got = source.readFrames(std::min<int64_t>(block, remaining), in.data());
        if (got < 1) {
            ok = false;
            break;
        }
        if (restarted())
            break;
        // Tells the converter that no input follows, so that it can give out what it still holds.
        const bool last = remaining - got <= 0;
        if (copyOnly) {
            applyGain(in.data(), size_t(got) * size_t(channels));
            ok = write(in.data(), got);
        } else {
            double blockRatio = ratio;
            if (curvePage) {
                position_ = length_ - remaining;
                blockRatio = curveRatio(length_ - remaining);
                converter->setSourceRate(rate);
                // Dividing by the ratio raises the pitch: a ratio of 0.5 at 48000 gives a target
                // of 96000, about twice the frames and an octave down.
                converter->setTargetRate(rate / blockRatio);
                converter->updateRatio();
            }
            // Sized anew for each block, since the ratio can change on the curve page, with room
            // for one frame more than the converter's stated maximum.
            out.resize(size_t(ALSampleRateConverter::maxOutputFrames(got, rate, rate / blockRatio, mode)) *
                           size_t(channels) + size_t(channels));
            const int64_t produced = converter->processFloat(in.data(), out.data(), got, channels, last);
            applyGain(out.data(), size_t(std::max<int64_t>(0, produced)) * size_t(channels));
            ok = produced >= 0 && write(out.data(), produced);
            // What the converter still holds after the end of the data.
            for (int32_t guard = 0; ok && last && converter->hasPendingOutput() && guard < 64; ++guard) {
                // Passes zero new frames, so the converter only empties itself. The limit of 64
                // rounds ends the loop even if output stays pending.
                const int64_t more = converter->processFloat(in.data(), out.data(), 0, channels, true);
                applyGain(out.data(), size_t(std::max<int64_t>(0, more)) * size_t(channels));
                ok = more >= 0 && write(out.data(), more);
            }
        }
        if (!ok)
            break;
        remaining -= got;
        updateProgress(this, length_ - remaining);
        if (state.cancel) {
            ok = false;
            break;
        }
    }
    finishProgress(this);
    position_ = 0;
    return ok;
}

bool PQuoravelPitchProcess::startUp()
{
    registerProcessComponent("Pitch Shift", [](CmObject*) -> CmObject* { return new PQuoravelPitchProcess; });
    FDefaults* settings = section(kSection);
    // Only an empty section is filled, so stored settings survive later starts.
    if (settings && settings->isEmpty()) {
        settings->setInt("TC Root", 48);
        settings->setInt("TC Transpose", 2);
        settings->setInt("TC Fine Tune", 0);
        settings->setInt("TC Accuracy", 0);
        settings->setInt("TC Formant Mode", 0);
        settings->setInt("TC Time Correction", 1);
        settings->setInt("TC Volume", 100);
        settings->setInt("TC Quality", 0);
        settings->setInt("TC MultiShift", 0);
        settings->setInt("TC Shiftcount", 1);
        settings->setInt("TC ModeUI", 0);
        settings->setInt("TC MinMax Transpose", 1);
        settings->setObject("Curve", defaultCurve());
    }
    return true;
}

void registerPitchShiftClasses()
{
    registerClass<PQuoravelPitchProcess>(PAudioProcess::classRecord(), &createDefaultInstance<PQuoravelPitchProcess>,
                                         1);
    // The last name is the one under which the library's own hooks are registered. Being static,
    // the hook is created once, however often this function runs.
    static FInitializer hook(&PQuoravelPitchProcess::startUp, "PQuoravelPitchProcess", "PQuoravelProcess");
}

} // namespace lumetra
