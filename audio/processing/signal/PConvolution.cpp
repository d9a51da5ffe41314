/*
 * Keeps the settings, stored form and impulse of a convolution process, and runs the convolution
 * in a worker. Values reach the process through loadSettings, read or the setters; beginProcessing
 * turns the impulse path into a file, and createWorker hands copies of the parameters and rate to
 * a PConvolutionWorker. Its begin loads the impulse, shapes it, sizes the blocks and has
 * prepareSpectra transform and weight it; only then can processBlock send audio through convolve.
 * Each convolve leaves a carry in overlap_ for the next, so blocks must come in time order. lock_
 * is not recursive: code holding it must not call a method that takes it.
 */
#include "audio/processing/signal/PConvolution.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "audio/processing/signal/PConvolutionSetup.h"
#include "audio/processing/transforms/MRealTransform.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace lumetra {

using namespace processes;

namespace {

constexpr const char* kSection = "Acoustic Stamp";
// Keys as stored settings spell them.
constexpr const char* kZoomKey = "Zoom Y";
// Holds the length parameter. The spelling is part of the stored form: changed, it would no longer
// match entries already saved.
constexpr const char* kLengthKey = "Time Strech";
constexpr const char* kFirstReflectionKey = "First Reflection";
constexpr const char* kAfterHallKey = "After Hall";
constexpr const char* kSplitKey = "Split";
constexpr const char* kGainKey = "Gain";
constexpr const char* kModeKey = "Impulse Channel Mode";
constexpr const char* kLowKey = "LPF Value";
constexpr const char* kMiddleKey = "BPF Value";
constexpr const char* kHighKey = "HPF Value";
constexpr const char* kPathKey = "Impulse Path";

// e as a float, and the envelope's span between its ends.
constexpr double kE = 2.7182817459106445;
// About 2.7115, the difference between exp(y) at y = 1 and at y = -5, the two ends envelopeGain
// uses.
const double kSpan = kE - std::pow(kE, -5.0);

// Above this transform size the Hartley transform takes over.
std::atomic<int32_t> gPackedFftLimit{MRealFft::kMaximumSize};

// Impulse frames read at a time.
constexpr int64_t kReadChunk = 65536;

// The parameters' entries (not the path) in the section.
void writeParameters(FDefaults* settings, const PConvolution::Parameters& p)
{
    // loadSettings looks up the same keys with the same types, and startUp writes the defaults
    // through this function, so a new parameter needs an entry both here and there.
    settings->setDouble(kZoomKey, p.zoom);
    settings->setDouble(kFirstReflectionKey, p.firstReflection);
    settings->setDouble(kAfterHallKey, p.afterHall);
    settings->setDouble(kSplitKey, p.split);
    settings->setDouble(kLengthKey, p.length);
    settings->setDouble(kGainKey, p.gain);
    settings->setDouble(kLowKey, p.low);
    settings->setDouble(kMiddleKey, p.middle);
    settings->setDouble(kHighKey, p.high);
    settings->setInt(kModeKey, p.channelMode);
}

} // namespace

// --- The process -----------------------------------------------------------------------------

PConvolution::PConvolution()
{
    setName(tr("Acoustic Stamp"));
    setOptions(kOptions);
    // Comes last so that stored options and parameters replace the ones set so far. The method is
    // virtual, but called from this constructor it is PConvolution's own version that runs, even
    // for a derived class.
    loadSettings();
}

// Written by hand because a mutex cannot be copied. Only the other object's lock is taken, since
// nobody else can see this one yet. The file gains a reference, while the path is duplicated, so a
// later path change in one object does not reach the other.
PConvolution::PConvolution(const PConvolution& other) : PAudioProcess(other)
{
    std::lock_guard<std::mutex> hold(other.lock_);
    parameters_ = other.parameters_;
    sampleRate_ = other.sampleRate_;
    impulseFile_ = other.impulseFile_;
    if (impulseFile_)
        impulseFile_->retain();
    impulsePath_ = other.impulsePath_ ? new FNPath(*other.impulsePath_) : nullptr;
}

PConvolution::~PConvolution()
{
    if (impulseFile_)
        impulseFile_->release();
    if (impulsePath_)
        impulsePath_->release();
}

PConvolution::Parameters PConvolution::getParameters() const
{
    std::lock_guard<std::mutex> hold(lock_);
    // Returned by value: a reference would be read after the lock is gone.
    return parameters_;
}

void PConvolution::setParameters(const Parameters& parameters)
{
    std::lock_guard<std::mutex> hold(lock_);
    parameters_ = parameters;
}

double PConvolution::getSampleRate() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return sampleRate_;
}

FNPath* PConvolution::getImpulsePath() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return impulsePath_ ? new FNPath(*impulsePath_) : nullptr;
}

void PConvolution::setImpulsePath(const FNPath* path)
{
    std::lock_guard<std::mutex> hold(lock_);
    // Compared before the old path is released below. An equal path keeps the file already loaded;
    // a null path never counts as equal, so passing null drops the file as well.
    const bool same =
        path && impulsePath_ && std::strcmp(path->fullPath().text(), impulsePath_->fullPath().text()) == 0;
    if (impulsePath_)
        impulsePath_->release();
    impulsePath_ = path ? new FNPath(*path) : nullptr;
    if (!same && impulseFile_) {
        impulseFile_->release();
        impulseFile_ = nullptr;
    }
}

AudioFile* PConvolution::getImpulseFile() const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (impulseFile_)
        impulseFile_->retain();
    return impulseFile_;
}

void PConvolution::setImpulseFile(AudioFile* file)
{
    std::lock_guard<std::mutex> hold(lock_);
    // The new file is retained before the old one is released; handing in the file already held
    // could otherwise destroy it in between.
    if (file)
        file->retain();
    if (impulseFile_)
        impulseFile_->release();
    impulseFile_ = file;
}

// Returns at once when a file is held. Otherwise the path is copied under the lock and converted
// without it, because the conversion may take long and setImpulseFile takes the lock itself.
bool PConvolution::resolveImpulse()
{
    FNPath* path = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (impulseFile_)
            return true;
        if (!impulsePath_)
            return false;
        path = new FNPath(*impulsePath_);
    }
    // The path is opened as audio through the file handlers, never as anything
    // else.
    UObjectFilter* filter = UConverter::getConverter().findFilter(path, "PAudioClip");
    CmObject* made = filter ? filter->convert(path) : nullptr;
    path->release();
    auto* clip = dynamic_cast<PAudioClip*>(made);
    AudioFile* file = clip ? clip->getFirstAudioFile() : nullptr;
    // setImpulseFile adds its own reference while the clip is still alive, so the file does not
    // depend on the clip released next.
    if (file)
        setImpulseFile(file);
    if (made)
        made->release();
    return file != nullptr;
}

PAudioSetup* PConvolution::createSetup()
{
    if (source_) {
        std::lock_guard<std::mutex> hold(lock_);
        // Gives the setup a current rate before any worker has been made. Without a source the
        // former rate stays.
        sampleRate_ = source_->getSampleRate();
    }
    return new PConvolutionSetup(this);
}

bool PConvolution::runDialog(int32_t flags)
{
    // createWorker applies the same limit, which covers runs that never open the dialog.
    if (source_ && source_->getNumChannels() > 2) {
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::note;
        request.message = tr("Only works with mono or stereo audio!");
        request.buttons = {tr("OK")};
        dialogs::alertBackend().run(request);
        return false;
    }
    return PAudioProcess::runDialog(flags);
}

void PConvolution::rememberSettings()
{
    FDefaults* settings = section(kSection);
    if (!settings)
        return;
    writeOptions(settings);
    const Parameters p = getParameters();
    writeParameters(settings, p);
    if (FNPath* path = getImpulsePath())
        settings->setObject(kPathKey, path);
}

void PConvolution::loadSettings()
{
    // Empties the path and drops the file first, so that a section without a stored path leaves
    // none from before.
    setImpulsePath(nullptr);
    FDefaults* settings = section(kSection);
    if (!settings)
        return;
    readOptions(settings);
    // Starts from the struct's defaults and is filled locally; the single setParameters call then
    // publishes the whole set, and another thread never sees it half loaded.
    Parameters p;
    settings->lookupDouble(kZoomKey, p.zoom);
    settings->lookupDouble(kLengthKey, p.length);
    settings->lookupDouble(kFirstReflectionKey, p.firstReflection);
    settings->lookupDouble(kAfterHallKey, p.afterHall);
    settings->lookupDouble(kSplitKey, p.split);
    settings->lookupDouble(kGainKey, p.gain);
    settings->lookupDouble(kLowKey, p.low);
    settings->lookupDouble(kMiddleKey, p.middle);
    settings->lookupDouble(kHighKey, p.high);
    if (!settings->lookupInt(kModeKey, p.channelMode))
        p.channelMode = kLeft;
    setParameters(p);
    if (auto* path = static_cast<FNPath*>(settings->getObject(kPathKey, "FNPath")))
        setImpulsePath(path);
}

bool PConvolution::beginProcessing()
{
    // The result is not needed here: without an impulse file createWorker returns null.
    resolveImpulse();
    return PAudioProcess::beginProcessing();
}

PAudioWorker* PConvolution::createWorker()
{
    if (!source_ || source_->getNumChannels() > 2)
        return nullptr;
    Parameters p;
    double rate = 0.0;
    {
        // The file check and both copies happen under one lock, so they belong to the same state.
        // The worker is built after the lock is released and works from the copies, which later
        // changes in the dialog do not touch.
        std::lock_guard<std::mutex> hold(lock_);
        if (!impulseFile_)
            return nullptr;
        sampleRate_ = source_->getSampleRate();
        p = parameters_;
        rate = sampleRate_;
    }
    return new PConvolutionWorker(this, p, rate);
}

bool PConvolution::read(FArchive& archive)
{
    const int32_t version = archive.getClassVersion();
    FByteStream* stream = archive.getStream();
    // Collects the values locally. A read that fails part way leaves the parameters and the
    // impulse path as they were, though the base class may already have taken its part.
    Parameters p;
    if (!PAudioProcess::read(archive) || !stream || !stream->readDouble(p.zoom) || !stream->readDouble(p.split) ||
        !stream->readDouble(p.firstReflection) || !stream->readDouble(p.afterHall) || !stream->readDouble(p.length) ||
        !stream->readDouble(p.gain) || !stream->readInt32(p.channelMode) || !stream->readDouble(p.low) ||
        !stream->readDouble(p.middle) || !stream->readDouble(p.high))
        return false;
    FNPath* path = nullptr;
    if (version >= 1) {
        path = new FNPath(kPathFile);
        if (!path->read(archive)) {
            path->release();
            return false;
        }
    } else {
        char* text = stream->readCString();
        if (!text)
            return false;
        // An empty text stands for no path, which leaves path null.
        if (*text)
            path = new FNPath(text, kPathFile);
        delete[] text;
    }
    setParameters(p);
    // Version 1 always stores a path object, and one without a name means none. setImpulsePath
    // makes its own copy, so the local reference is released afterwards.
    setImpulsePath(path && *path->getName() ? path : nullptr);
    if (path)
        path->release();
    return true;
}

bool PConvolution::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const Parameters p = getParameters();
    if (!PAudioProcess::write(archive) || !stream || !stream->writeDouble(p.zoom) || !stream->writeDouble(p.split) ||
        !stream->writeDouble(p.firstReflection) || !stream->writeDouble(p.afterHall) ||
        !stream->writeDouble(p.length) || !stream->writeDouble(p.gain) || !stream->writeInt32(p.channelMode) ||
        !stream->writeDouble(p.low) || !stream->writeDouble(p.middle) || !stream->writeDouble(p.high))
        return false;
    FNPath* path = getImpulsePath();
    // Written in place of a missing path, so that the stream has the same fields in either case;
    // read turns the nameless path back into null.
    FNPath empty(kPathFile);
    const bool ok = (path ? path : &empty)->write(archive);
    if (path)
        path->release();
    return ok;
}

bool PConvolution::startUp()
{
    registerProcessComponent("Acoustic Stamp", [](CmObject*) -> CmObject* { return new PConvolution; });
    FDefaults* settings = section(kSection);
    // Defaults go only into an empty section; anything the user has saved stays.
    if (settings && settings->isEmpty()) {
        writeDefaultOptions(settings);
        writeParameters(settings, Parameters{});
    }
    return true;
}

// --- The worker ------------------------------------------------------------------------------

PConvolutionWorker::PConvolutionWorker(PConvolution* owner, const PConvolution::Parameters& parameters,
                                       double sampleRate)
    : PAudioWorker(owner), parameters_(parameters), sampleRate_(sampleRate)
{
}

PConvolutionWorker::~PConvolutionWorker() { delete transform_; }

void PConvolutionWorker::setPackedFftLimitForTesting(int32_t size)
{
    // Zero or a negative size restores the normal limit. The value is read in prepareSpectra, so a
    // worker that has already begun keeps its transform. Relaxed order is enough because no other
    // data depends on it.
    gPackedFftLimit.store(size > 0 ? size : MRealFft::kMaximumSize, std::memory_order_relaxed);
}

// Maps the frame to y, which climbs from -5 to 1 up to the split and falls back towards -5 at the
// end, then scales exp(y) so that the gain is the given level at y = -5 and 1 at y = 1. With split
// 50, 1000 frames and firstReflection 0.5, frame 0 gives 0.5, frame 25 (y = -2) about 0.524, and
// frame 50 gives 1.
double PConvolutionWorker::envelopeGain(int64_t i, int64_t split, int64_t frames, double firstReflection,
                                        double afterHall)
{
    // Ratios in single precision, exponentials in double: the stored impulses
    // were shaped so.
    double x = 0.0;
    float y = 0.0f;
    // Neither division can meet a zero: this branch has i < split or a split no smaller than the
    // frame count, and the other has frames > split. With a split of 0 all frames take the other
    // branch. When the impulse ends before the split, the gain is still rising at its last frame.
    if (frames <= split || i < split) {
        x = firstReflection;
        y = 6.0f * float(i) / float(split) - 5.0f;
    } else {
        x = afterHall;
        y = -6.0f * float(i - split) / float(frames - split) + 1.0f;
    }
    const double k = (1.0 - x) / kSpan;
    return k * std::exp(double(y)) + (1.0 - k * kE);
}

bool PConvolutionWorker::loadImpulse(std::vector<float>& samples, int32_t& channels, int64_t& frames)
{
    auto* owner = static_cast<PConvolution*>(owner_);
    // A file of the worker's own over the impulse's path: the process's file is shared with
    // the dialog's display on the main thread, and a preview runs here on its own.
    if (FNPath* path = owner->getImpulsePath()) {
        auto* file = new AudioFile(path);
        path->release();
        const bool ok = readImpulse(file, samples, channels, frames);
        file->release();
        return ok;
    }
    // Used when there is a file but no path. The owner's lock is held for the whole read, so
    // nothing called from here may use the owner's locking methods.
    return owner->withImpulseFile(
        [&](AudioFile* file) { return file && readImpulse(file, samples, channels, frames); });
}

// The output arguments are meaningful only when this returns true; on failure they may be partly
// filled.
bool PConvolutionWorker::readImpulse(AudioFile* file, std::vector<float>& samples, int32_t& channels, int64_t& frames)
{
    if (sampleRate_ <= 0.0)
        return false;
    AudioAccessor* reader = new AudioAccessor(file, 0, 0);
    // Releases the accessor on every return below, including the early ones.
    struct Release {
        AudioAccessor* accessor;
        ~Release() { accessor->release(); }
    } release{reader};
    if (!reader->isOpen())
        return false;
    reader->takeStreamFormat();
    channels = reader->getNumChannels();
    const double ownRate = file->getSampleRate();
    const int64_t length = file->getLength();
    // Refused before it is read whole: more than two channels, or longer than a
    // user may load.
    if (channels < 1 || channels > 2 || ownRate <= 0.0 || length < 1 ||
        double(length) / ownRate > PConvolution::kMaximumImpulseSeconds)
        return false;
    PAudioWork::setFloatFormat(*reader);
    reader->setSampleRate(sampleRate_);
    // At the source's rate the impulse keeps its duration: its length is what
    // the conversion gives, not the file's own count.
    const int64_t expected = int64_t(std::ceil(double(length) * sampleRate_ / ownRate)) + 16;
    // For 48000 frames at 48000 Hz and a source at 44100 Hz, expected is 44100 + 16 = 44116. The
    // spare frames leave room for a conversion that yields slightly more than the ratio; the
    // surplus is cut off once the real count is known.
    samples.assign(size_t(expected) * size_t(channels), 0.0f);
    reader->setPosition(0);
    int64_t got = 0;
    while (got < expected) {
        const int64_t ask = std::min(kReadChunk, expected - got);
        const int64_t n = reader->readFrames(ask, samples.data() + got * channels);
        if (n < 0)
            return false;
        got += n;
        // A short read marks the end. A read of zero frames stops here too, so the loop cannot
        // spin.
        if (n < ask)
            break;
    }
    frames = got;
    samples.resize(size_t(frames) * size_t(channels));
    return frames >= 1;
}

bool PConvolutionWorker::begin()
{
    if (!PAudioWorker::begin() || channels_ > 2 || channels_ < 1)
        return false;
    std::vector<float> impulse;
    int32_t impulseChannels = 0;
    int64_t length = 0;
    if (!loadImpulse(impulse, impulseChannels, length))
        return false;

    // Both fractions refer to the whole impulse, not to the shaped part: of 44100 frames, length
    // 0.5 and split 0.05 give 22050 and 2205. The products are truncated.
    const int64_t frames = int64_t(parameters_.length * double(length));
    const int64_t split = int64_t(parameters_.split * double(length));
    // More frames than were loaded would make the shaping loop run past the end of impulse.
    if (frames < 1 || frames > length)
        return false;
    for (int64_t i = 0; i < frames; ++i) {
        // One gain per frame for both channels, which keeps their balance. Samples from frames on
        // stay unshaped, but prepareSpectra does not read them.
        const float g = float(envelopeGain(i, split, frames, parameters_.firstReflection, parameters_.afterHall));
        for (int32_t c = 0; c < impulseChannels; ++c)
            impulse[size_t(i * impulseChannels + c)] *= g;
    }
    impulseFrames_ = int32_t(frames);

    // Blocks as long as the impulse rounded up, so that the whole impulse is
    // used.
    int64_t half = 4;
    while (half < frames)
        half *= 2;
    // The transform is twice the block because B input frames convolved with at most B impulse
    // frames give up to 2B - 1 results.
    if (half * 2 > MHartleyTransform::kMaximumSize)
        return false;
    // With 1000 impulse frames, half is 1024 and the render block 16 * 1024 = 16384. With 22050,
    // half is 32768, the division below gives 0 and the block becomes 32768 itself.
    half_ = int32_t(half);
    size_ = int32_t(half * 2);
    // A short impulse makes short blocks: the render takes as many of them at once as fit
    // in its usual block, which the worker convolves one by one.
    setBlockSize(int32_t(std::max<int64_t>(half, kDefaultBlockSize / half * half)));

    // The carry starts as silence, since nothing comes before the first block.
    overlap_.assign(size_t(half_) * size_t(channels_), 0.0f);
    work_.assign(size_t(channels_), std::vector<float>(size_t(size_), 0.0f));
    return prepareSpectra(impulse, impulseChannels);
}

// Two spectra are made only for a stereo impulse in stereo mode; otherwise the source channels
// share one. A mono source in stereo mode uses the left spectrum alone, and a mono impulse ignores
// the channel mode.
bool PConvolutionWorker::prepareSpectra(const std::vector<float>& impulse, int32_t impulseChannels)
{
    const bool stereo = impulseChannels == 2 && parameters_.channelMode == PConvolution::kStereo;
    const size_t count = stereo ? 2 : 1;
    spectra_.assign(count, std::vector<float>(size_t(size_), 0.0f));
    for (size_t c = 0; c < count; ++c) {
        int32_t channel = 0;
        if (impulseChannels == 2)
            channel = stereo ? int32_t(c) : parameters_.channelMode == PConvolution::kRight ? 1 : 0;
        float* spectrum = spectra_[c].data();
        const double gain = parameters_.gain;
        // Stops at impulseFrames_; the rest of the spectrum buffer keeps the zeros from assign,
        // which pad the impulse to the transform size.
        for (int32_t i = 0; i < impulseFrames_; ++i) {
            const float value = impulse[size_t(i) * size_t(impulseChannels) + size_t(channel)];
            // Convolution is linear, so a gain on the impulse scales the convolved sound equally
            // and costs nothing per block.
            spectrum[i] = gain == 1.0 ? value : float(double(value) * gain);
        }
    }
    spectrumOf_.assign(size_t(channels_), 0);
    for (int32_t s = 0; s < channels_; ++s)
        spectrumOf_[size_t(s)] = count == 2 ? s : 0;

    // Sizes beyond the packed FFT's go through the Hartley transform and its own
    // product.
    delete transform_;
    // Cleared at once so that the test for the Hartley fallback sees null unless a packed FFT was
    // accepted and is ready.
    transform_ = nullptr;
    if (MRealFft::acceptsSize(size_) && size_ <= gPackedFftLimit.load(std::memory_order_relaxed)) {
        auto* fft = new MRealFft(size_);
        if (fft->isReady())
            transform_ = fft;
        else
            delete fft;
    }
    hartley_ = transform_ == nullptr;
    if (hartley_)
        transform_ = new MHartleyTransform;
    // hartley_ must be settled before this loop, because weightBands depends on it to know how the
    // spectrum is laid out.
    for (std::vector<float>& spectrum : spectra_) {
        if (!transform_->transform(true, spectrum.data(), spectrum.data(), size_))
            return false;
        weightBands(spectrum.data());
    }
    return true;
}

// Scales each bin by its band's percentage; the gains are real, so phases stay as they are. At
// 44100 Hz and size 2048 a bin is about 21.53 Hz wide, which makes k1 27 and k2 92: bins 0 to 26
// are low, 27 to 91 middle and the rest high. Truncation puts bin 27, at about 581 Hz, in the
// middle band already. Very small sizes have no lower bands: at size 8 both limits are 0 and even
// DC takes the high gain.
void PConvolutionWorker::weightBands(float* spectrum)
{
    const PConvolution::Parameters& p = parameters_;
    const double width = sampleRate_ / double(size_);
    const int32_t k1 = int32_t(600.0 / width);
    const int32_t k2 = int32_t(2000.0 / width);
    auto band = [&](int32_t k) { return k < k1 ? p.low / 100.0 : k < k2 ? p.middle / 100.0 : p.high / 100.0; };
    const int32_t n = size_;
    if (hartley_) {
        // H[k] and H[N - k] belong to the same frequency.
        for (int32_t k = 0; k < n; ++k)
            spectrum[k] = float(double(spectrum[k]) * band(std::min(k, n - k)));
        return;
    }
    // DC and Nyquist share the first pair but not a band.
    spectrum[0] = float(double(spectrum[0]) * band(0));
    // The second float is the Nyquist value, at bin n / 2, not the imaginary part of DC.
    spectrum[1] = float(double(spectrum[1]) * band(n / 2));
    for (int32_t k = 1; k < n / 2; ++k) {
        double re = 0.0, im = 0.0;
        transform_->getBin(spectrum, k, re, im);
        const double g = band(k);
        transform_->setBin(spectrum, k, re * g, im * g);
    }
}

// Replaces work with the product of the two spectra. Both must come from the same transform_,
// since the layouts differ.
void PConvolutionWorker::multiply(float* work, const float* spectrum)
{
    const int32_t n = size_;
    if (hartley_) {
        // The Hartley convolution rule: Z[k] = (X[k](H[k] + H[N-k]) + X[N-k](H[k] -
        // H[N-k])) / 2.
        work[0] *= spectrum[0];
        // Indices 0 and n / 2 are their own mirrors, where the Hartley rule shrinks to a plain
        // product.
        work[n / 2] *= spectrum[n / 2];
        for (int32_t k = 1; k < n / 2; ++k) {
            const int32_t j = n - k;
            // All four values are copied first because work[k] and work[j] each need both old
            // values of work. For n = 8 the loop takes the pairs 1 and 7, 2 and 6, 3 and 5.
            const float xk = work[k], xj = work[j], hk = spectrum[k], hj = spectrum[j];
            work[k] = 0.5f * (xk * (hk + hj) + xj * (hk - hj));
            work[j] = 0.5f * (xj * (hj + hk) + xk * (hj - hk));
        }
        return;
    }
    // DC and Nyquist are real and multiply apart; the other pairs are complex.
    work[0] *= spectrum[0];
    work[1] *= spectrum[1];
    for (int32_t k = 1; k < n / 2; ++k) {
        // Copied before writing, as the second line still needs the old real part. The product is
        // right for either sign convention of the imaginary part, as both spectra share it.
        const float a = work[2 * k], b = work[2 * k + 1], c = spectrum[2 * k], d = spectrum[2 * k + 1];
        work[2 * k] = a * c - b * d;
        work[2 * k + 1] = a * d + b * c;
    }
}

int32_t PConvolutionWorker::processBlock(float* samples, int32_t frames)
{
    // transform_ is null until begin has got as far as prepareSpectra.
    if (!transform_ || frames < 0 || frames > getBlockSize())
        return kFailed;
    // With half_ 1024 and 2500 frames, convolve gets 1024, 1024 and 452. Zero frames change
    // nothing and leave the carry alone.
    for (int32_t done = 0; done < frames; done += half_)
        if (!convolve(samples + int64_t(done) * channels_, std::min(half_, frames - done)))
            return kFailed;
    return kGoOn;
}

// Needs frames <= half_. Interleaved samples are only read until all channels are transformed, so
// a failing transform leaves both this block and the carry unchanged.
bool PConvolutionWorker::convolve(float* samples, int32_t frames)
{
    const int32_t channels = channels_;
    for (int32_t s = 0; s < channels; ++s) {
        float* work = work_[size_t(s)].data();
        for (int32_t i = 0; i < frames; ++i)
            work[i] = samples[i * channels + s];
        // work still holds the previous block's result beyond the new frames; those values must
        // become the zero padding, or they would be convolved again.
        std::fill(work + frames, work + size_, 0.0f);
        if (!transform_->transform(true, work, work, size_))
            return false;
        multiply(work, spectra_[size_t(spectrumOf_[size_t(s)])].data());
        if (!transform_->transform(false, work, work, size_))
            return false;
    }
    // Overlap-add: the block's result plus what the earlier blocks carried into
    // it; then the carry for the next block (what is left of the old one, from
    // the block's end on, plus this block's result beyond it). A short block
    // keeps the carry exact too.
    for (int32_t s = 0; s < channels; ++s) {
        const float* work = work_[size_t(s)].data();
        for (int32_t i = 0; i < frames; ++i)
            samples[i * channels + s] = work[i] + overlap_[size_t(i * channels + s)];
        // Moves the carry forward in place. Ascending order matters: each step reads at frames +
        // j, which for a block with frames has not been overwritten yet. With half_ 4 and 3
        // frames, the new carry is work[3] + old[3], then work[4], work[5] and work[6]. After a
        // full block nothing of the old carry is left.
        for (int32_t j = 0; j < half_; ++j) {
            const int32_t from = frames + j;
            const float left = from < half_ ? overlap_[size_t(from * channels + s)] : 0.0f;
            overlap_[size_t(j * channels + s)] = work[from] + left;
        }
    }
    return true;
}

void registerConvolutionClasses()
{
    // The version given here belongs to the form write produces, with the path as an object; read
    // takes the text form for anything below 1.
    registerClass<PConvolution>(PAudioProcess::classRecord(), &createDefaultInstance<PConvolution>,
                                PConvolution::kClassVersion);
    // Static, so repeated calls create the hook only once.
    static FInitializer hook(&PConvolution::startUp, "PConvolution");
}

} // namespace lumetra
