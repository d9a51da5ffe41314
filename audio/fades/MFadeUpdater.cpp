/*
 * Renders fades into an audio file or into memory and brings the result back to the fade. An
 * asynchronous job collects its references, numbers and readers when it is built; execute()
 * renders block by block and finish() decides what becomes of the output. A whole file puts the
 * job into the MFadeModifier queue, and once release() has set the released flag an idle pass
 * calls complete() and dispose(). A preview runs the same render at once, on a job that lives on
 * the stack of renderNow(), and leaves only its output behind.
 */
#include "audio/fades/MFadeUpdater.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/formats/SDIIFileHandler.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFadeModifier.h"
#include "audio/fades/MFadeTarget.h"
#include "audio/fades/MInterpolator.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTimingChangeHook.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TTimeDomain.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace lumetra {

namespace {

constexpr uint32_t kNameNumbers = 100000;

uint32_t randomNumber()
{
    // Seeded once from the system; several threads may name files at once.
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard<std::mutex> guard(lock);
    return uint32_t(generator());
}

std::atomic<MFadeRenderJob::NumberSource> gNumberSource{&randomNumber};

// Main thread only. A full disk refuses every render of a tempo change at once: one alert
// until a render succeeds again.
bool gDiskRefusalShown = false;

void showDiskRefusal()
{
    if (gDiskRefusalShown)
        return;
    gDiskRefusalShown = true;
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = tr("There is not enough disk space for this operation!");
    request.buttons.emplace_back(tr("OK"));
    dialogs::alertBackend().run(request);
}

} // namespace

// Cuts the fraction off, so callers that want rounding add 0.5 first. NaN, infinities and values
// near the 64-bit limit of about 9.22e18 are refused, since converting them would be undefined;
// frames is then left as it was.
bool MFadeRenderJob::wholeFrames(double value, int64_t& frames)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return false;
    frames = int64_t(value);
    return true;
}

// The copy belongs to the caller and is the job's own, so later edits of the fade's curve do not
// reach a running render. With 4800 frames its x range is 0 to 4800, and a frame index can be
// passed to getValue() directly.
MInterpolator* MFadeRenderJob::stretchedClone(const MInterpolator& curve, int64_t frames)
{
    auto* copy = static_cast<MInterpolator*>(curve.clone());
    copy->setXRange(0.0, double(frames));
    copy->pointsChanged();
    return copy;
}

// ---- What both jobs share

MFadeRenderJob::MFadeRenderJob(bool synchronous) : counted_(!synchronous)
{
    // A synchronous job is not counted, so a preview does not hold up the deletion of old files.
    if (synchronous)
        setFlags(kSynchronous);
    else
        liveCount().fetch_add(1, std::memory_order_acq_rel);
}

MFadeRenderJob::~MFadeRenderJob()
{
    for (AudioAccessor* reader : readers_)
        if (reader)
            reader->release();
    if (output_)
        output_->release();
    // Lowered last, after the readers and the output are released: at zero MFadeModifier may start
    // deleting files that a reader could have had open.
    if (counted_)
        liveCount().fetch_sub(1, std::memory_order_acq_rel);
}

void MFadeRenderJob::setNumberSource(NumberSource source) { gNumberSource.store(source ? source : &randomNumber); }

uint32_t MFadeRenderJob::nextNumber() { return gNumberSource.load()(); }

// On success the file already exists, empty, and the caller owns the returned path. Null means
// that every name was taken or that the system refused for another reason.
FNPath* MFadeRenderJob::createExclusiveFile(const std::string& folder, const char* prefix, const char* extension)
{
    // The random number is only the starting point. From 99999 the search goes on at 0, so each of
    // the names is tried once; number 42 with the prefix FadeIn gives FadeIn00042.
    uint32_t number = nextNumber() % kNameNumbers;
    for (uint32_t tried = 0; tried < kNameNumbers; ++tried, number = (number + 1) % kNameNumbers) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%05u", prefix, unsigned(number));
        std::string native = folder + "/" + name;
        if (extension && *extension)
            native += std::string(".") + extension;
        // Made here and nowhere else: a name someone else holds, or just took, is passed by.
        const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return new FNPath(native.c_str(), kPathFile);
        }
        // Only a taken name is worth another try. An error such as a missing permission belongs to
        // the folder, and going through the other numbers would not help.
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

// Gives the "Fades" folder in the root's working directory, or the temporary folder if there is
// none, and creates it when needed. The result has no trailing slash; an empty string means there
// is no usable folder.
std::string MFadeRenderJob::fadeFolderFor(MRoot* root)
{
    std::string folder;
    if (FNPath* working = root ? root->getWorkingDirectory() : nullptr) {
        folder = FNPath("Fades", *working, kPathFolder).nativePath();
    } else {
        // The probe serves to learn the folder: its last component is cut off, so "/tmp/probe"
        // would leave "/tmp".
        const FNPath probe("probe", FNPath::kTemporaryFolder, kPathFile, nullptr, true);
        folder = probe.nativePath();
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    // The size check keeps a lone "/" from being trimmed to nothing, which the next test would
    // take for failure.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return {};
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FNPath where(folder.c_str(), kPathFolder);
    if (!files.folderExists(&where) && !files.createFolder(&where))
        return {};
    return folder;
}

bool MFadeRenderJob::createOutputFile(const char* prefix, AudioStream& source, MRoot* root, bool floatSamples)
{
    // An output made earlier is kept, so a repeated call neither takes a second name nor loses the
    // first file.
    if (output_)
        return true;
    const std::string folder = fadeFolderFor(root);
    if (folder.empty())
        return false;
    // A source that cannot be written back (an edited clip of several segments, a
    // read-only format) gives its fades the first registered format.
    const FFileType* type = nullptr;
    if (source.getPath() && !source.isReadOnly())
        type = &source.getFileType();
    if (!type || !*type->getExtension())
        type = AudioFile::getHandlerFileType(0);
    if (!type)
        return false;
    FReleasedPtr<FNPath> path(createExclusiveFile(folder, prefix, type->getExtension()));
    if (!path)
        return false;
    path->setFileType(*type);
    auto* file = new AudioFile(path.get());
    // Format resources are held back while rendering; handOverFile() writes them when the job is
    // completed.
    if (AudioFileHandler* handler = file->getHandler(); handler && handler->isA("SDIIFileHandler"))
        static_cast<SDIIFileHandler*>(handler)->suppressFormatResources();
    file->copyFormat(source);
    // Comes after copyFormat(), which would otherwise put the source's sample format back.
    if (floatSamples) {
        file->setBitsPerSample(32);
        file->setSampleType(kSampleFloat);
    }
    if (!file->create()) {
        file->release();
        // createExclusiveFile() has already put an empty file on disk, which would stay behind if
        // only the object were released.
        FNFileSystem::getNativeFileSystem().removeFile(path.get());
        return false;
    }
    // deletePath() only forgets a path that was not noted, so without this a superseded fade file
    // would stay on disk. Previews do not go through that queue.
    if (!isSynchronous())
        MFadeModifier::instance().noteCreatedFile(*path);
    output_ = file;
    return true;
}

bool MFadeRenderJob::createMemoryOutput(AudioStream& source, int32_t channels)
{
    if (frames_ <= 0 || channels < 1)
        return false;
    auto* memory = new AudioMemoryStream();
    memory->setNumChannels(channels);
    memory->setSampleRate(source.getSampleRate());
    memory->setBitsPerSample(32);
    memory->setSampleType(kSampleFloat);
    // The whole length is set up front, so frames_ must be known by now. On failure output_ stays
    // null and the render ends before its first block.
    if (!memory->setLength(frames_)) {
        memory->release();
        return false;
    }
    output_ = memory;
    return true;
}

// Whatever format the stream has, the caller exchanges 32-bit floats in the machine's own byte
// order and can use a plain float buffer. The caller releases the accessor; null means no stream
// or one that did not open.
AudioAccessor* MFadeRenderJob::floatAccessor(AudioStream* stream, int32_t mode)
{
    if (!stream)
        return nullptr;
    auto* accessor = new AudioAccessor(stream, mode, 0);
    if (!accessor->isOpen()) {
        accessor->release();
        return nullptr;
    }
    accessor->setBitsPerSample(32);
    accessor->setSampleType(kSampleFloat);
    accessor->setFormatTag(0);
    accessor->setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
    return accessor;
}

// A null stream leaves its slot null, which the render checks before it reads.
void MFadeRenderJob::openReaders(AudioStream* first, AudioStream* second)
{
    readers_[0] = floatAccessor(first, 0);
    readers_[1] = floatAccessor(second, 0);
}

void MFadeRenderJob::finish(bool rendered)
{
    finished_ = true;
    if (rendered && !isCancelled() && outputIsWhole()) {
        // Only a file of a fade that waits for it goes back to the main thread; a memory
        // output or a preview stays with the job.
        if (isSynchronous() || !hasOwner() || !output_ || !output_->asAudioFile())
            return;
        // The flag is set before the job is queued, because release() reads it to avoid queueing
        // the job twice and complete() reads it to choose between applying and dropping. Queueing
        // does not end the job's life here: it is not completed before release() sets kReleased.
        if (setFlagsUnless(kHandedOver, kCancelled)) {
            MFadeModifier::instance().addJob(this);
            return;
        }
    }
    // Reached by a failed or cancelled render, by a file with a failed write, and by a cancel that
    // came just before the handover.
    setFlags(kCancelled);
    // Nobody else knows a preview's file: it goes with the job.
    cleanUp(isSynchronous());
}

void MFadeRenderJob::cleanUp(bool removeNow)
{
    finished_ = true;
    if (AudioFile* file = output_ ? output_->asAudioFile() : nullptr) {
        // Closed before the check, so that hasWriteFailed() is asked about the file in its final
        // state.
        file->close();
        if (file->hasWriteFailed()) {
            // Nobody was handed the file, and what it holds is what the disk did not refuse.
            diskRefused_ = true;
            file->closeAndDelete();
        } else if (removeNow) {
            // The file has three possible ends: deleted at once after a failed write, marked for
            // deletion when the job alone knows it, or, if fresh, queued by its path until nothing
            // can read it.
            file->markForDeletion();
        } else if (file->isFresh()) {
            if (auto* path = dynamic_cast<FNPath*>(file->getPath()))
                MFadeModifier::instance().addPath(*path);
        }
    }
    if (!isSynchronous())
        removeFromOwner();
}

void MFadeRenderJob::release()
{
    // Whatever became of the render, the job is deleted on the main thread, where its
    // references were taken: their counts are not shared between threads.
    if (!hasFlag(kHandedOver))
        MFadeModifier::instance().addJob(this);
    // Must stay the last step. From here on an idle pass may complete and delete the job, so no
    // member may be touched afterwards.
    setFlags(kReleased);
}

void MFadeRenderJob::dispose()
{
    if (!finished_) {
        // Never run (not posted, or dropped by a stopping worker): nothing but this job
        // knows its file, so it goes at once, also while the program shuts down.
        setFlags(kCancelled);
        cleanUp(true);
    }
    // Only for jobs made with new. The stack job of renderNow() does not get here, since finish()
    // does not queue a synchronous job.
    delete this;
}

bool MFadeRenderJob::ensureOutput(uintptr_t argument, AudioStream* source)
{
    if (output_)
        return true;
    // Zero asks for a file, any other argument for memory with the source's channel count.
    if (argument == 0)
        return createFile() && output_;
    return source && createMemoryOutput(*source, source->getNumChannels());
}

bool MFadeRenderJob::writeBlock(AudioAccessor& writer, const Block& block, bool last)
{
    // Fewer frames than the block is a file with a hole: as much a failure as none.
    return writer.writeFrames(block.frames, block.samples, last) == block.frames;
}

// A memory output, or none at all, passes as whole; only a file can have a failed write.
bool MFadeRenderJob::outputIsWhole() const
{
    AudioFile* file = output_ ? output_->asAudioFile() : nullptr;
    return !file || !file->hasWriteFailed();
}

void MFadeRenderJob::complete()
{
    // Not handed over means there is nothing to apply. The alert waits until here because disk
    // trouble is found on the render thread and dialogs belong to the main thread.
    if (!hasFlag(kHandedOver)) {
        removeFromOwner();
        if (diskRefused_)
            showDiskRefusal();
        return;
    }
    // A job that was handed over has a whole file, so the disk accepts data again and a later
    // refusal may be shown.
    gDiskRefusalShown = false;
    MRoot* root = getProjectRoot();
    if (root)
        root->getLock().lockWrite();
    applyResult();
    if (root)
        root->getLock().unlockWrite();
}

// The event's root comes first; the clip's is used if the event is missing or has no root.
MRoot* MFadeRenderJob::rootOf(MEvent* event, PAudioClip* clip)
{
    MRoot* root = event ? event->getRoot() : nullptr;
    return root ? root : clip ? clip->getRoot() : nullptr;
}

void MFadeRenderJob::handOverFile()
{
    AudioFile* file = output_ ? output_->asAudioFile() : nullptr;
    if (!file)
        return;
    if (AudioFileHandler* handler = file->getHandler(); handler && handler->isA("SDIIFileHandler"))
        static_cast<SDIIFileHandler*>(handler)->writeFormatResources();
    setOwnerFile(file);
}

// ---- The fade job

MFadeUpdater::MFadeUpdater(MFade& fade, MFadeTarget& event) : MFadeRenderJob(false)
{
    fade_ = &fade;
    fade.retain();
    target_ = &event;
    // References are taken before the first early return, and the destructor releases those that
    // were set. A job that returns early has no curve, so isValid() is false and its render fails
    // without making a file.
    if ((event_ = event.getFadeEvent()))
        event_->retain();
    if ((parent_ = event.getParentNode()))
        parent_->retain();
    if ((clip_ = event.getClip())) {
        clip_->retain();
        source_ = clip_->getAudio();
    }
    MRoot* root = clip_ ? clip_->getRoot() : nullptr;
    if (!parent_ || !clip_ || !root || !fade.getCurve() || !event_)
        return;
    const TTimeDomain samples(kDomainSamples, root->getSampleRate());
    const TTimeDomain& domain = clip_->getTimeDomain();
    int64_t start = 0, frames = 0;
    // Adding 0.5 before the cut rounds to the nearest frame: 99.6 becomes 100.1 and then 100. A
    // length of 0.3 becomes 0.8 and then 0, and is refused.
    if (!wholeFrames(domain.convertValue(fade.getPosition(event), samples) + 0.5, start) ||
        !wholeFrames(domain.convertValue(fade.getLength(), samples) + 0.5, frames) || frames <= 0)
        return;
    // The fade-out runs two frames past the event's end.
    if (std::strcmp(fade.getClassName(), "MFadeOut") == 0)
        frames += 2;
    start_ = start;
    frames_ = frames;
    // frames_ already includes the extra two, so a fade-out of 4800 frames has its curve spread
    // over 4802.
    curve_ = stretchedClone(*fade.getCurve(), frames_);
    openReaders(source_);
}

MFadeUpdater::MFadeUpdater(MFade& fade, AudioStream* source, int64_t start) : MFadeRenderJob(true)
{
    fade_ = &fade;
    fade.retain();
    source_ = source;
    start_ = start;
    // The length is taken as a frame count without conversion, so renderNow() sets it in frames
    // beforehand.
    int64_t frames = 0;
    if (wholeFrames(fade.getLength(), frames) && frames > 0 && fade.getCurve()) {
        frames_ = frames;
        // Shared, not cloned: the render runs within the caller's own call, and the destructor
        // releases it like a clone.
        curve_ = fade.getCurve();
        curve_->retain();
        openReaders(source_);
    }
}

// The base destructor runs after this one, so the readers and the output are released after the
// clip and the fade.
MFadeUpdater::~MFadeUpdater()
{
    for (CmObject* held : {static_cast<CmObject*>(curve_), static_cast<CmObject*>(event_),
                           static_cast<CmObject*>(clip_), static_cast<CmObject*>(parent_)})
        if (held)
            held->release();
    if (fade_)
        fade_->release();
}

bool MFadeUpdater::isValid() const { return curve_ && source_ && frames_ > 0; }

bool MFadeUpdater::createFile()
{
    if (frames_ <= 0 || !source_)
        return false;
    // A preview has no clip, so its file goes to the folder of the active root.
    MRoot* root = clip_ ? clip_->getRoot() : MProject::instance().getActiveRoot();
    const char* prefix = fade_ && std::strcmp(fade_->getClassName(), "MFadeIn") == 0 ? "FadeIn" : "FadeOut";
    return createOutputFile(prefix, *source_, root, false);
}

// finish() runs whatever render() returns, so a failed render is cancelled and cleaned up as well.
void MFadeUpdater::execute(uintptr_t argument) { finish(render(argument)); }

bool MFadeUpdater::render(uintptr_t argument)
{
    if (isCancelled() || (!output_ && !isValid()) || !ensureOutput(argument, source_))
        return false;
    AudioAccessor* reader = getReader(0);
    FReleasedPtr<AudioAccessor> writer(floatAccessor(output_, AudioAccessor::kWrite | AudioAccessor::kAdopt));
    if (!reader || !writer)
        return false;
    const int32_t channels = reader->getNumChannels();
    // The gain is applied in place and the same buffer is written out, so both sides need the same
    // channel count.
    if (channels < 1 || writer->getNumChannels() != channels || reader->setPosition(start_) < 0)
        return false;
    std::vector<float> buffer(size_t(channels) * size_t(kBlockFrames));
    return renderBlocks(writer, [&](int64_t n, int64_t index) -> Block {
        // A read may give fewer frames than asked; the block then carries the count that was read,
        // not n.
        const int64_t got = reader->readFrames(n, buffer.data());
        if (got <= 0 || isCancelled())
            return {};
        float* sample = buffer.data();
        for (int64_t frame = 0; frame < got; ++frame) {
            if (isCancelled())
                return {};
            // Each frame has one gain for all its channels. With two channels, frame 3 of the
            // block is samples 6 and 7, and both are scaled by the curve's value at index + 3.
            const auto gain = float(curve_->getValue(double(index + frame)));
            for (int32_t c = 0; c < channels; ++c, ++sample)
                *sample *= gain;
        }
        return {got, buffer.data()};
    });
}

// The change is announced last, when the fade already has its new file and no longer lists this
// job.
void MFadeUpdater::applyResult()
{
    handOverFile();
    removeFromOwner();
    noteFadeChange(*target_, nullptr, true);
}

MRoot* MFadeUpdater::getProjectRoot() const { return rootOf(event_, clip_); }

void MFadeUpdater::removeFromOwner()
{
    if (fade_ && !isSynchronous())
        fade_->removeUpdater(this);
}

void MFadeUpdater::setOwnerFile(AudioStream* stream)
{
    if (fade_)
        fade_->setFile(stream);
}

MFadeJob* makeFadeUpdater(MFade& fade, MFadeTarget& event) { return new MFadeUpdater(fade, event); }

// ---- Previews

AudioStream* MFade::renderNow(MFade& fade, AudioStream* source, int64_t start, int64_t frames, bool toMemory)
{
    if (frames <= 0 || !source)
        return nullptr;
    // Must come before the job is built, since its constructor reads the length and the curve from
    // the fade.
    fade.setLength(double(frames));
    MFadeUpdater job(fade, source, start);
    if (!job.isValid())
        return nullptr;
    job.execute(toMemory ? 1 : 0);
    AudioStream* output = job.getOutput();
    // finish() sets kCancelled on any failed render, so an output that exists may still be
    // incomplete.
    if (!output || job.hasFlag(MFadeJob::kCancelled))
        return nullptr;
    // A preview's file goes when its last holder lets it go, whole or not.
    if (AudioFile* file = output->asAudioFile())
        file->markForDeletion();
    if (output->getLength() < frames)
        return nullptr;
    // The job's destructor releases its own reference on return; this one keeps the output alive
    // and belongs to the caller.
    output->retain();
    return output;
}

AudioStream* MFadeIn::render(const MInterpolator* curve, AudioStream* source, int64_t start, int64_t frames,
                             bool toMemory)
{
    // The fade gets a clone because renderNow() changes its length, and the caller's curve is
    // const.
    MFadeIn fade(curve ? static_cast<MInterpolator*>(curve->clone()) : nullptr);
    return renderNow(fade, source, start, frames, toMemory);
}

AudioStream* MFadeOut::render(const MInterpolator* curve, AudioStream* source, int64_t start, int64_t frames,
                              bool toMemory)
{
    MFadeOut fade(curve ? static_cast<MInterpolator*>(curve->clone()) : nullptr);
    return renderNow(fade, source, start, frames, toMemory);
}

MFadeJob* makeCrossFadeUpdater(MCrossFade& crossfade, const MContext& context, MFadeTarget& leftEvent);

void installFadeRenderers()
{
    // Fades make their jobs through these factories, so this must run before the first
    // asynchronous render is asked for.
    MFade::setUpdaterFactory(&makeFadeUpdater);
    MCrossFade::setUpdaterFactory(&makeCrossFadeUpdater);
    // A new tempo or signature moves the project's crossfades.
    setTimingChangeHook(&MCrossFadeUpdateChecker::checkProject);
}

void registerFadeUpdaterClasses()
{
    // Jobs are made by the fades alone, never by name from stored bytes.
    registerClass<MFadeUpdater>(CmObject::classRecord(), nullptr, 0);
    registerClass<MCrossFadeUpdater>(CmObject::classRecord(), nullptr, 0);
    installFadeRenderers();
}

} // namespace lumetra
