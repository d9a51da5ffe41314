/*
 * Keeps a fade's curve and its rendered file in step with the audio event. setLength changes the
 * curve and marks the fade dirty; update then compares the event's position with the cached one,
 * cancels running jobs and either starts a new render through the installed factory or drops the
 * file of a fade that became too short. MFadeFile tracks whether its file may be deleted from
 * disk. Job lists change under fadeLock. After loading, checkState should run before update, since
 * a position not yet cached counts as a move and would render a good file again.
 */
#include "audio/fades/MFade.h"

#include "audio/fades/MFadeModifier.h"
#include "audio/fades/MFadeTarget.h"
#include "audio/fades/MInterpolator.h"
#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/threads/FLock.h"
#include "framework/trees/FNPathMapper.h"
#include "midi/numeric/NumericHelpers.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

#include <algorithm>
#include <mutex>
#include <atomic>

namespace lumetra {

namespace {

constexpr const char* kFadeInSection = "Fade In Settings";
constexpr const char* kFadeOutSection = "Fade Out Settings";
constexpr const char* kDefaultCurveKey = "Default Curve";

std::atomic<MFade::UpdaterFactory> gUpdaterFactory{nullptr};

FNPath* nativePathOf(AudioStream* stream) { return stream ? dynamic_cast<FNPath*>(stream->getPath()) : nullptr; }

} // namespace

FRecursiveLock& fadeLock()
{
    // The lock has to be recursive: update holds it while cancelAll and start take it again on the
    // same thread. Being on the heap, it is not torn down with the static objects at exit.
    static FRecursiveLock* lock = new FRecursiveLock("MFade");
    return *lock;
}

bool MFadeJobList::isEmpty() const
{
    std::lock_guard<FLock> guard(fadeLock());
    return jobs_.empty();
}

void MFadeJobList::cancelAll()
{
    std::lock_guard<FLock> guard(fadeLock());
    // A cancelled job stays listed, so isEmpty remains false until remove is called for it. One
    // already handed over keeps its flags and goes on to complete.
    for (MFadeJob* job : jobs_)
        job->setFlagsUnless(MFadeJob::kCancelled, MFadeJob::kHandedOver);
}

void MFadeJobList::add(MFadeJob* job)
{
    std::lock_guard<FLock> guard(fadeLock());
    jobs_.push_back(job);
}

void MFadeJobList::remove(MFadeJob* job)
{
    std::lock_guard<FLock> guard(fadeLock());
    std::erase(jobs_, job);
}

// Takes charge of the job: one that cannot run is disposed of here, so the caller must not touch
// the pointer afterwards.
void MFadeJobList::start(MFadeJob* job)
{
    if (!job)
        return;
    FWorkerThread* worker = FWorkerThread::getDefault();
    if (!job->isValid() || !worker) {
        job->dispose();
        return;
    }
    // Held to the end, so a worker that finishes at once waits in remove until the job has been
    // listed and posted. Otherwise remove could come first and leave a dead pointer in the list.
    std::lock_guard<FLock> guard(fadeLock());
    jobs_.push_back(job);
    job->createFile();
    if (!worker->addJob(job, 0)) {
        // The entry goes before dispose frees the job, so the list never points at freed memory.
        std::erase(jobs_, job);
        job->dispose();
    }
}

void noteFadeChange(MFadeTarget& event, MFadeTarget* partner, bool setFlag)
{
    MDataNode* parent = event.getParentNode();
    if (!parent)
        return;
    MEvent* e = event.getFadeEvent();
    const MContext context(e ? e->getRoot() : nullptr, parent);
    if (e)
        context.markEventChanged(e, setFlag);
    // The partner is marked through the context of the first event's parent, and both marks are
    // made before the parent announces the change.
    if (partner && partner->getFadeEvent())
        context.markEventChanged(partner->getFadeEvent(), setFlag);
    parent->changed(1);
}

MInterpolator* makeStoredOrLinearCurve(const char* section, const char* key, double y0, double y1)
{
    // The pool's object is cloned because callers go on to change the ranges of what they get,
    // which must not alter the stored default. A missing entry or one of another type falls
    // through to the linear curve.
    if (auto* stored = dynamic_cast<MInterpolator*>(FDefaultPool::getObject(section, key, "MInterpolator", 0)))
        if (auto* copy = dynamic_cast<MInterpolator*>(stored->clone()))
            return copy;
    auto* curve = new MLinearInterpolator();
    curve->addPoint(MPoint(0.0, y0));
    curve->addPoint(MPoint(1.0, y1));
    curve->fitRangesToPoints();
    return curve;
}

// ---- The rendered file

MFadeFile::MFadeFile(const MFadeFile& other) : flags(kFileNotOwned), file_(other.file_)
{
    if (file_)
        file_->retain();
}

MFadeFile::~MFadeFile()
{
    if (!file_)
        return;
    // The mark is set while this reference still keeps the file object alive; the release below
    // may be the last one.
    if (!(flags & kFileNotOwned))
        if (AudioFile* file = file_->asAudioFile())
            file->markForDeletion();
    file_->release();
}

void MFadeFile::set(AudioStream* stream)
{
    // The new reference is taken before the old one is dropped, so passing the stream already held
    // does not destroy it halfway.
    if (stream)
        stream->retain();
    if (file_) {
        // Only a file this program rendered and never saved may go; a render job or the
        // player may still read it, so the queue deletes it once all is quiet.
        if (!(flags & kFileNotOwned) && file_->isFresh())
            if (FNPath* path = nativePathOf(file_))
                MFadeModifier::instance().addPath(*path);
        file_->release();
    }
    // A new file (or none) replaces the stored one that was missing.
    flags &= ~(kFileNotOwned | kPlaceholder);
    file_ = stream;
}

bool MFadeFile::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    FNPath* path = nativePathOf(file_);
    // A file without a native path cannot be found again: it is stored as none.
    const int64_t count = path ? std::max<int64_t>(file_->getLength(), 0) : 0;
    if (!stream || !stream->writeInt64(count))
        return false;
    if (count > 0) {
        if (!path->write(archive))
            return false;
        // The project now refers to this path, so neither set nor the destructor may delete the
        // file any more.
        flags |= kFileNotOwned;
    }
    return archive.getError() == kArchiveNoError;
}

// Uses up the caller's reference: set adds its own and the final release drops the one from
// creation. If the file exists but is invalid or has another length, say 4000 frames where 4410
// were stored, nothing is kept and the dirty flag set by read or load stays.
void MFadeFile::adoptStored(AudioFile* file, int64_t count)
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (!files.exists(file->getPath())) {
        // The placeholder carries the stored count so that saving again writes the same count and
        // path, and relocate has a length to compare candidates with.
        file->setLength(count);
        set(file);
        // set clears both of these flags, so they must be added after it.
        flags |= kPlaceholder | kFileNotOwned;
    } else if (file->isValid() && file->getLength() == count) {
        set(file);
        flags &= ~kDirty;
        flags |= kFileNotOwned;
    }
    file->release();
}

bool MFadeFile::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Dirty is assumed first and cleared only when a matching file is adopted, so each early
    // return below leaves the fade asking for a render.
    flags |= kDirty;
    set(nullptr);
    int64_t count = 0;
    if (!stream || !stream->readInt64(count))
        return false;
    if (count > 0) {
        auto* path = new FNPath();
        if (!path->read(archive)) {
            path->release();
            return false;
        }
        auto* file = new AudioFile(path);
        path->release();
        adoptStored(file, count);
    }
    return archive.getError() == kArchiveNoError;
}

void MFadeFile::save(FAttributes& attributes)
{
    FNPath* path = nativePathOf(file_);
    const int64_t count = path ? std::max<int64_t>(file_->getLength(), 0) : 0;
    if (count > 0) {
        attributes.storeMember("Fade File", path);
        flags |= kFileNotOwned;
    }
    // Written even when it is 0, which tells load not to look for a path.
    attributes.setInt("Fade File Frame Count", count);
}

void MFadeFile::load(FAttributes& attributes)
{
    flags |= kDirty;
    set(nullptr);
    int64_t count = 0;
    if (!attributes.getInt64("Fade File Frame Count", count) || count <= 0)
        return;
    auto* path = new FNPath();
    if (!attributes.restoreMember("Fade File", path)) {
        path->release();
        return;
    }
    auto* file = new AudioFile(path);
    path->release();
    adoptStored(file, count);
}

// The length comes from the held stream, which may be a placeholder, so a missing file can be
// found again under another path. A candidate of a different length is passed over; when none
// fits, file and flags stay as they were.
bool MFadeFile::relocate(std::span<FNPathMapper* const> mappers)
{
    FNPath* path = nativePathOf(file_);
    if (!path)
        return false;
    const int64_t length = file_->getLength();
    for (FNPathMapper* mapper : mappers) {
        if (!mapper)
            continue;
        FNPath* candidate = mapper->resolve(path, false);
        if (!candidate)
            continue;
        auto* file = new AudioFile(candidate);
        candidate->release();
        if (file->isValid() && file->getLength() == length) {
            set(file);
            file->release();
            flags &= ~(kDirty | kPlaceholder);
            flags |= kFileNotOwned;
            return true;
        }
        file->release();
    }
    return false;
}

void MFadeFile::dropIfNotOf(const PAudioClip* clip)
{
    // A placeholder is not compared, since no audio stands behind it; it keeps its path for
    // relocate.
    AudioStream* file = getPresent();
    if (!file || !clip || clip->getNumChannels() < 1)
        return;
    // A fade file has its source's file type, so the same rate reads back exactly.
    if (file->getNumChannels() == clip->getNumChannels() && file->getSampleRate() == clip->getSampleRate())
        return;
    set(nullptr);
    flags |= kDirty;
}

// ---- MFade

MFade::MFade(MInterpolator* curve) : curve_(curve) {}

// The pending list is not copied: running jobs were made for the other fade, and this one starts
// with none.
MFade::MFade(const MFade& other)
    : FShared(other), file_(other.file_), position_(other.position_)
{
    if (other.curve_)
        curve_ = static_cast<MInterpolator*>(other.curve_->clone());
    if (other.parked_)
        parked_ = static_cast<MInterpolator*>(other.parked_->clone());
}

MFade::~MFade()
{
    if (curve_)
        curve_->release();
    if (parked_)
        parked_->release();
}

// Takes over the caller's reference. The comparison keeps a curve that is adopted twice from being
// released while still in use.
void MFade::adoptCurve(MInterpolator* curve)
{
    if (curve_ && curve_ != curve)
        curve_->release();
    curve_ = curve;
}

double MFade::getLength() const { return curve_ ? curve_->getXMax() : 0.0; }

// Parking keeps the shape while the fade is switched off: a curve of length 441 set to 0 moves to
// parked_ and getLength gives 0.0; a later setLength(882) brings it back stretched to 882. The
// file is left alone here and follows at the next update.
void MFade::setLength(double length)
{
    if (length == getLength())
        return;
    markDirty();
    if (length > 0.0) {
        if (!curve_ && parked_) {
            curve_ = parked_;
            parked_ = nullptr;
        }
        if (curve_) {
            curve_->setXRange(0.0, length);
            curve_->setYRange(0.0, 1.0);
            curve_->pointsChanged();
        } else {
            createDefaultCurve(length);
            if (curve_) {
                curve_->fitRangesToPoints();
                curve_->pointsChanged();
            }
        }
        return;
    }
    if (curve_) {
        // At most one curve is parked, so an older one gives way to the curve that was in use
        // last.
        if (parked_)
            parked_->release();
        parked_ = curve_;
        curve_ = nullptr;
    }
}

// On true the fade owns the curve; on false the reference stays with the caller. The ranges are
// copied before the old curve is released, since they are read from it.
bool MFade::setCurve(MInterpolator* curve)
{
    if (!curve_ || !curve)
        return false;
    if (curve == curve_)
        return true;
    if (curve->copyRanges(*curve_))
        curve->pointsChanged();
    curve_->release();
    curve_ = curve;
    return true;
}

AudioStream* MFade::getFile() const
{
    // Parking the curve hides the file at once, although file_ holds it until update drops it.
    return curve_ ? file_.getPresent() : nullptr;
}

void MFade::setFile(AudioStream* stream) { file_.set(stream); }

bool MFade::isRenderPending() const { return !pending_.isEmpty(); }

void MFade::cancelUpdaters() { pending_.cancelAll(); }

void MFade::addUpdater(MFadeJob* job) { pending_.add(job); }

void MFade::removeUpdater(MFadeJob* job) { pending_.remove(job); }

bool MFade::relocateFile(std::span<FNPathMapper* const> mappers) { return file_.relocate(mappers); }

void MFade::checkState(MFadeTarget& event)
{
    // Caching the position here keeps the next update from taking the loaded position for a move.
    position_ = getPosition(event);
    file_.dropIfNotOf(event.getClip());
    // A stored file that is missing is none: the fade renders again.
    const bool hasFile = file_.getPresent() != nullptr;
    // Length and file must go together. A fade of 100 frames without a file is dirty and will
    // render; a file left over with length 0 is dirty too, so that update drops it. When they
    // agree, a dirty flag from loading is cleared.
    if (hasFile != (getLength() > 0.0))
        file_.flags |= kDirty;
    else
        file_.flags &= ~kDirty;
}

void MFade::setUpdaterFactory(UpdaterFactory factory) { gUpdaterFactory.store(factory); }

void MFade::update(MFadeTarget& event)
{
    std::lock_guard<FLock> guard(fadeLock());
    const double position = getPosition(event);
    const bool same = isNearlyEqual(position, position_, kPositionTolerance);
    const bool dirty = isDirty();
    if (!dirty && same)
        return;
    // An empty fade that merely moved with its event has nothing to render or drop, so the new
    // position is noted and the parent hears nothing.
    if (!same && !dirty && !file_.getStream() && !curve_) {
        position_ = position;
        return;
    }
    position_ = position;
    // Cleared before the job starts, so a markDirty that comes while it runs asks for another
    // render.
    file_.flags &= ~kDirty;
    // A placeholder stays one until the new file arrives: a render that fails leaves the
    // fade playing the clip's own audio, never a file that is not there.
    pending_.cancelAll();

    // The old jobs are cancelled before start lists the new one; in the other order the new job
    // would be cancelled as well. A length of exactly 0.5 still renders, while 0.4 goes on to drop
    // the file.
    if (getLength() >= kMinimumRenderLength) {
        noteFadeChange(event, nullptr, false);
        UpdaterFactory factory = gUpdaterFactory.load();
        // Without a factory, or when it makes no job, start gets null and does nothing, and the
        // present file stays.
        pending_.start(factory ? factory(*this, event) : nullptr);
        return;
    }
    if (file_.getStream()) {
        noteFadeChange(event, nullptr, true);
        setFile(nullptr);
    }
}

// The curve comes first and the file second, the order read relies on. A parked curve is not
// stored, so a fade switched off when saved has no shape to bring back after loading.
bool MFade::write(FArchive& archive)
{
    return archive.writeObject(curve_, true) && file_.write(archive);
}

bool MFade::read(FArchive& archive)
{
    if (parked_) {
        parked_->release();
        parked_ = nullptr;
    }
    // An object of another type must be released here, since nobody else holds the reference that
    // readObject gave.
    CmObject* object = archive.readObject("MInterpolator", true);
    auto* curve = dynamic_cast<MInterpolator*>(object);
    if (object && !curve) {
        object->release();
        return false;
    }
    if (archive.getError() == kArchiveMissing)
        archive.setError(kArchiveNoError); // no curve stored
    adoptCurve(curve);
    if (archive.getError() != kArchiveNoError)
        return false;
    // The version asked for is that of the base class, registered with kStoredVersion 1; the
    // derived classes count theirs separately from 0.
    if (archive.getStoredClassVersion("MFade") == 0) {
        // Older projects archived the whole file object; it is only passed over.
        if (CmObject* old = archive.readObject("AudioFile", true))
            old->release();
        if (archive.getError() == kArchiveMissing)
            archive.setError(kArchiveNoError);
        markDirty();
        return archive.getError() == kArchiveNoError;
    }
    return file_.read(archive);
}

bool MFade::saveAttributes(FAttributes& attributes)
{
    // As in write, the current curve is stored and a parked one is not.
    attributes.setObject("Curve", curve_);
    file_.save(attributes);
    return true;
}

bool MFade::loadAttributes(FAttributes& attributes)
{
    if (parked_) {
        parked_->release();
        parked_ = nullptr;
    }
    markDirty();
    if (auto* curve = dynamic_cast<MInterpolator*>(attributes.getObject("Curve", "MInterpolator"))) {
        // adoptCurve takes over a reference, so one is added here; otherwise the fade's later
        // release would use up the tree's.
        curve->retain(); // lent by the tree
        adoptCurve(curve);
    }
    file_.load(attributes);
    return true;
}

// ---- The two kinds

void MFadeIn::createDefaultCurve(double length)
{
    // getDefaultCurve returns a new curve, whose reference passes to the fade. A stored default
    // may have any length, so it is stretched to this one before pointsChanged runs.
    adoptCurve(getDefaultCurve());
    getCurve()->setXRange(0.0, length);
    getCurve()->setYRange(0.0, 1.0);
    getCurve()->pointsChanged();
}

double MFadeIn::getPosition(MFadeTarget& event) const
{
    MEvent* e = event.getFadeEvent();
    return e ? e->getOffset() : 0.0;
}

MInterpolator* MFadeIn::getDefaultCurve() { return makeStoredOrLinearCurve(kFadeInSection, kDefaultCurveKey, 0.0, 1.0); }

bool MFadeIn::setDefaultCurve(const MInterpolator& curve)
{
    // The pool gets a clone, so the caller keeps its curve and may go on editing it.
    return FDefaultPool::setObject(kFadeInSection, kDefaultCurveKey, curve.clone(), 0);
}

void MFadeOut::createDefaultCurve(double length)
{
    adoptCurve(getDefaultCurve());
    getCurve()->setXRange(0.0, length);
    getCurve()->setYRange(0.0, 1.0);
    getCurve()->pointsChanged();
}

// Depends on the fade's own length as well as the event: offset 1000, length 5000 and a fade of
// 400 give 5600. Trimming the event's end therefore counts as a move for update, which it does not
// for a fade-in.
double MFadeOut::getPosition(MFadeTarget& event) const
{
    MEvent* e = event.getFadeEvent();
    return e ? e->getOffset() + e->getLength() - getLength() : 0.0;
}

MInterpolator* MFadeOut::getDefaultCurve() { return makeStoredOrLinearCurve(kFadeOutSection, kDefaultCurveKey, 1.0, 0.0); }

bool MFadeOut::setDefaultCurve(const MInterpolator& curve)
{
    return FDefaultPool::setObject(kFadeOutSection, kDefaultCurveKey, curve.clone(), 0);
}

void registerFadeClasses()
{
    // MFade has pure virtual methods and cannot be created, hence no factory. It is registered
    // first because the two kinds name its record as their parent.
    registerClass<MFade>(FShared::classRecord(), nullptr, MFade::kStoredVersion);
    registerClass<MFadeIn>(MFade::classRecord(), &createDefaultInstance<MFadeIn>, MFadeIn::kStoredVersion);
    registerClass<MFadeOut>(MFade::classRecord(), &createDefaultInstance<MFadeOut>, MFadeOut::kStoredVersion);
    // The lock exists before any fade can be touched from two threads.
    static FInitializer makeLock([] { return fadeLock(), true; }, "MFade");
}

} // namespace lumetra
