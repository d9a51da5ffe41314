/*
 * Keeps an overlap's curves, partner and last seen geometry, and decides when its rendered file
 * has to be replaced. update compares the current geometry with the cached values, cancels running
 * jobs and starts a new one from the installed factory, or drops the file when the overlap is
 * gone. The fade lock guards the flags and is held through update and checkState. The update
 * checker queues project roots and, one per idle pass, walks their events and calls update on the
 * crossfades it finds.
 */
#include "audio/fades/MCrossFade.h"

#include "audio/fades/MFadeTarget.h"
#include "audio/fades/MInterpolator.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/threads/FLock.h"
#include "midi/numeric/NumericHelpers.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lumetra {

namespace {

constexpr const char* kSection = "Crossfade Settings";
constexpr const char* kLeftKey = "Left Curve";
constexpr const char* kRightKey = "Right Curve";
constexpr const char* kLengthKey = "Length";

// Null until setUpdaterFactory installs one; update tests for that before calling it.
std::atomic<MCrossFade::UpdaterFactory> gUpdaterFactory{nullptr};

uint32_t noButtons() { return 0; }
// Starts as noButtons, and setMouseButtons turns null back into it, so the idle pass can call the
// source without a test.
std::atomic<MCrossFadeUpdateChecker::MouseButtons> gMouseButtons{&noButtons};

MInterpolator* cloneCurve(const MInterpolator* curve)
{
    return curve ? static_cast<MInterpolator*>(curve->clone()) : nullptr;
}

// As a fade's setCurve: the new curve keeps the old one's frame.
bool replaceCurve(MInterpolator*& slot, MInterpolator* curve)
{
    // On false the caller still owns the new curve; when a different curve is accepted, its
    // reference passes to the slot.
    if (!slot || !curve)
        return false;
    if (curve == slot)
        return true;
    // The ranges are taken from the old curve, so this has to come before its release, which may
    // destroy it.
    if (curve->copyRanges(*slot))
        curve->pointsChanged();
    slot->release();
    slot = curve;
    return true;
}

} // namespace

MCrossFade::MCrossFade() = default;

MCrossFade::MCrossFade(MFadeTarget* partner)
{
    retainPartner(partner);
    loadDefaultCurves();
}

// The pending jobs are not copied: they deliver to the crossfade they were made for, so the copy
// starts with an empty list.
MCrossFade::MCrossFade(const MCrossFade& other)
    : FShared(other), left_(cloneCurve(other.left_)), right_(cloneCurve(other.right_)), file_(other.file_),
      length_(other.length_), rightStart_(other.rightStart_), leftStart_(other.leftStart_)
{
    // The file part starts as not owned; every other bit is the other's.
    file_.flags = other.file_.flags | kFileNotOwned;
    retainPartner(other.partner_);
}

MCrossFade::~MCrossFade()
{
    if (left_)
        left_->release();
    if (right_)
        right_->release();
    releasePartner();
}

void MCrossFade::retainPartner(MFadeTarget* partner)
{
    // The reference is counted on the partner's event, not on the MFadeTarget pointer. Any partner
    // held before is overwritten here, so callers deal with its reference themselves.
    partner_ = partner;
    if (partner_ && partner_->getFadeEvent())
        partner_->getFadeEvent()->retain();
}

void MCrossFade::releasePartner()
{
    MFadeTarget* old = partner_;
    // Cleared before the release, which may destroy the event, so that partner_ does not point at
    // it by then.
    partner_ = nullptr;
    if (old && old->getFadeEvent())
        old->getFadeEvent()->release();
}

void MCrossFade::setPartner(MFadeTarget* partner)
{
    if (partner == partner_)
        return;
    // The old partner is remembered because retainPartner overwrites partner_. By the time the old
    // event is released, the crossfade already names the new one.
    MFadeTarget* old = partner_;
    retainPartner(partner);
    if (old && old->getFadeEvent())
        old->getFadeEvent()->release();
}

// ---- Geometry

double MCrossFade::getLength(const MContext& context) const
{
    MFadeTarget* left = partner_ ? partner_->getPreviousPartner() : nullptr;
    if (!left || !left->getFadeEvent() || !partner_->getFadeEvent())
        return 0.0;
    // A left event ending at 10.0 with a partner starting at 9.5 gives 0.5 seconds. If the left
    // one ends at 9.0 the result is -0.5, a gap, and update treats zero or less as no crossfade.
    return context.eventEndToGlobal(left->getFadeEvent()) - context.eventStartToGlobal(partner_->getFadeEvent());
}

double MCrossFade::getLeftStart(const MContext& context) const
{
    MFadeTarget* left = partner_ ? partner_->getPreviousPartner() : nullptr;
    MEvent* event = left ? left->getFadeEvent() : nullptr;
    if (!event)
        return 0.0;
    // Counted from the start of the left event's audio: offset 2.0 plus length 10.0 minus a
    // crossfade of 0.5 gives 11.5.
    return context.eventOffsetToGlobal(event) + context.eventLengthToGlobal(event) - getLength(context);
}

double MCrossFade::getRightStart(const MContext& context) const
{
    MEvent* event = partner_ ? partner_->getFadeEvent() : nullptr;
    return event ? context.eventOffsetToGlobal(event) : 0.0;
}

// ---- Curves and flags

bool MCrossFade::setLeftCurve(MInterpolator* curve) { return replaceCurve(left_, curve); }

bool MCrossFade::setRightCurve(MInterpolator* curve) { return replaceCurve(right_, curve); }

void MCrossFade::markDirty()
{
    std::lock_guard<FLock> guard(fadeLock());
    file_.flags |= kDirty;
}

void MCrossFade::markUpToDate()
{
    std::lock_guard<FLock> guard(fadeLock());
    // kAdoptNext lets one update through without a render. The first update that finds the
    // crossfade dirty or moved caches the geometry and clears the flag; the next such update
    // renders.
    file_.flags = (file_.flags & ~kDirty) | kAdoptNext;
}

bool MCrossFade::isDirty() const { return (getFlags() & kDirty) != 0; }

uint32_t MCrossFade::getFlags() const
{
    std::lock_guard<FLock> guard(fadeLock());
    return file_.flags;
}

AudioStream* MCrossFade::getFile() const
{
    return left_ || right_ ? file_.getPresent() : nullptr;
}

void MCrossFade::setFile(AudioStream* stream) { file_.set(stream); }

bool MCrossFade::isRenderPending() const { return !pending_.isEmpty(); }

void MCrossFade::cancelUpdaters() { pending_.cancelAll(); }

void MCrossFade::addUpdater(MFadeJob* job) { pending_.add(job); }

void MCrossFade::removeUpdater(MFadeJob* job) { pending_.remove(job); }

bool MCrossFade::relocateFile(std::span<FNPathMapper* const> mappers) { return file_.relocate(mappers); }

// ---- Updates

void MCrossFade::setUpdaterFactory(UpdaterFactory factory) { gUpdaterFactory.store(factory); }

void MCrossFade::update(MFadeTarget& leftEvent, const MContext& context)
{
    std::lock_guard<FLock> guard(fadeLock());
    const double length = getLength(context);
    const double rightStart = getRightStart(context);
    const double leftStart = getLeftStart(context);
    // The position in the project is not compared. Moving both events by the same time leaves
    // length and offsets as they were, so nothing renders, while trimming either event at the
    // overlap changes at least one of the three.
    const bool same = isNearlyEqual(length, length_, kGeometryTolerance) &&
                      isNearlyEqual(rightStart, rightStart_, kGeometryTolerance) &&
                      isNearlyEqual(leftStart, leftStart_, kGeometryTolerance);
    if (!(file_.flags & kDirty) && same)
        return;
    // The caches are stored before the kAdoptNext test, so an update that renders nothing still
    // sets the values the next one compares with.
    length_ = length;
    rightStart_ = rightStart;
    leftStart_ = leftStart;
    file_.flags &= ~kDirty;
    if (file_.flags & kAdoptNext) {
        file_.flags &= ~kAdoptNext;
        return;
    }
    // A placeholder stays one until the new file arrives.
    pending_.cancelAll();
    // This notice goes out with false before the new render starts; the render job sends its own
    // with true when it delivers the result.
    noteFadeChange(leftEvent, partner_, false);

    // A length of zero or less means the events no longer overlap: no job is started, and a file
    // left from the earlier overlap is dropped.
    if (length > 0.0) {
        UpdaterFactory factory = gUpdaterFactory.load();
        pending_.start(factory ? factory(*this, context, leftEvent) : nullptr);
        return;
    }
    if (file_.getStream())
        setFile(nullptr);
}

void MCrossFade::scheduleUpdate()
{
    // Without a partner, its event or a root there is nothing to queue, and the call does nothing.
    MEvent* event = partner_ ? partner_->getFadeEvent() : nullptr;
    if (MRoot* root = event ? event->getRoot() : nullptr)
        MCrossFadeUpdateChecker::instance().addRoot(root);
}

void MCrossFade::checkState(const MContext& context, const PAudioClip* leftClip)
{
    std::lock_guard<FLock> guard(fadeLock());
    file_.dropIfNotOf(leftClip);
    length_ = getLength(context);
    rightStart_ = getRightStart(context);
    leftStart_ = getLeftStart(context);
    // A stored file that is missing is none: the crossfade renders again.
    if ((length_ > 0.0) != (file_.getPresent() != nullptr))
        file_.flags |= kDirty;
    else
        file_.flags &= ~kDirty;
}

// ---- Defaults

void MCrossFade::loadDefaultCurves()
{
    // The built-in left curve falls from 1 to 0 and the right one rises from 0 to 1. Slots that
    // already hold a curve are skipped.
    for (auto [slot, key, y0, y1] : {std::tuple{&left_, kLeftKey, 1.0, 0.0}, std::tuple{&right_, kRightKey, 0.0, 1.0}}) {
        if (*slot)
            continue;
        // Asked before the curve is made, because afterwards a stored curve cannot be told from a
        // built-in one, and the y range is set on stored ones alone.
        const bool stored = FDefaultPool::getObject(kSection, key, "MInterpolator", 0) != nullptr;
        *slot = makeStoredOrLinearCurve(kSection, key, y0, y1);
        if (stored)
            (*slot)->setYRange(0.0, 1.0);
    }
}

// Both arguments are overwritten without a release, so they must not hold references the caller
// still has to give back.
void MCrossFade::getDefaultCurves(MInterpolator*& left, MInterpolator*& right)
{
    left = makeStoredOrLinearCurve(kSection, kLeftKey, 1.0, 0.0);
    right = makeStoredOrLinearCurve(kSection, kRightKey, 0.0, 1.0);
}

// Clones are stored, so later edits to the caller's curves do not reach the defaults. A null curve
// leaves the stored default for that side as it is.
void MCrossFade::setDefaultCurves(const MInterpolator* left, const MInterpolator* right)
{
    if (left)
        FDefaultPool::setObject(kSection, kLeftKey, left->clone(), 0);
    if (right)
        FDefaultPool::setObject(kSection, kRightKey, right->clone(), 0);
}

double MCrossFade::getDefaultLength()
{
    double length = kBuiltInLength;
    return FDefaultPool::lookupDouble(kSection, kLengthKey, length) ? length : kBuiltInLength;
}

bool MCrossFade::setDefaultLength(double seconds) { return FDefaultPool::setDouble(kSection, kLengthKey, seconds); }

// ---- Persistence

void MCrossFade::readCurves(CmObject* left, CmObject* right)
{
    // Takes over both references, and null empties a slot. The static casts below rely on the
    // callers, which have already checked the class with dynamic_cast.
    if (left_)
        left_->release();
    if (right_)
        right_->release();
    left_ = static_cast<MInterpolator*>(left);
    right_ = static_cast<MInterpolator*>(right);
}

// The partner is written as its event object. Of the flags, the mode alone is written here; dirty,
// placeholder and the other state bits below kModeShift are shifted out.
bool MCrossFade::write(FArchive& archive)
{
    CmObject* partner = partner_ ? partner_->getFadeEvent() : nullptr;
    FByteStream* stream = archive.getStream();
    if (!stream || !archive.writeObject(left_, true) || !archive.writeObject(right_, true) ||
        !archive.writeObject(partner, true) || !stream->writeInt32(int32_t(getMode())))
        return false;
    return file_.write(archive);
}

bool MCrossFade::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // Each object may be stored as none; anything else of the wrong class is refused.
    auto readOptional = [&](const char* className) -> std::pair<CmObject*, bool> {
        CmObject* object = archive.readObject(className, true);
        // A missing object is a valid "none" here, so its error is cleared; otherwise it would
        // make the test below fail and the whole record with it.
        if (!object && archive.getError() == kArchiveMissing)
            archive.setError(kArchiveNoError);
        return {object, archive.getError() == kArchiveNoError};
    };
    auto [left, leftOk] = readOptional("MInterpolator");
    auto [right, rightOk] = readOptional("MInterpolator");
    const bool curvesOk = leftOk && rightOk && (!left || dynamic_cast<MInterpolator*>(left)) &&
                          (!right || dynamic_cast<MInterpolator*>(right));
    // Neither curve has been adopted yet, so both are released here, and the curves held before
    // stay in place.
    if (!curvesOk) {
        for (CmObject* object : {left, right})
            if (object)
                object->release();
        return false;
    }
    readCurves(left, right);
    auto [partner, partnerOk] = readOptional("MAudioEvent");
    auto* target = dynamic_cast<MFadeTarget*>(partner);
    if (!partnerOk || (partner && !target)) {
        if (partner)
            partner->release();
        return false;
    }
    // The old partner goes once the new one has passed its checks. No retain follows, since
    // readObject already returned a counted reference.
    releasePartner();
    partner_ = target; // the archive's reference becomes ours
    int32_t mode = 0;
    if (!stream->readInt32(mode))
        return false;
    // A stored mode of 3 becomes 0x30, and getMode shifts it back to 3. The low four bits start at
    // zero, so state flags from before the read do not survive.
    file_.flags = uint32_t(mode) << kModeShift;
    // A version 0 record has an audio file object at this point. It is read to move the stream
    // past it and then released, and the crossfade is marked dirty so that a new file is rendered.
    if (archive.getStoredClassVersion("MCrossFade") == 0) {
        if (CmObject* old = archive.readObject("AudioFile", true))
            old->release();
        if (archive.getError() == kArchiveMissing)
            archive.setError(kArchiveNoError);
        file_.flags |= kDirty;
        return archive.getError() == kArchiveNoError;
    }
    return file_.read(archive);
}

bool MCrossFade::saveAttributes(FAttributes& attributes)
{
    attributes.setObject("Left Curve", left_);
    attributes.setObject("Right Curve", right_);
    attributes.setObject("Linked to", partner_ ? partner_->getFadeEvent() : nullptr);
    attributes.setInt("Mode", int64_t(getMode()));
    file_.save(attributes);
    return true;
}

bool MCrossFade::loadAttributes(FAttributes& attributes)
{
    // The attributes keep their own reference, so each curve is retained for readCurves to take
    // over. Both are retained before the old curves are released, which keeps a curve alive if it
    // is lent back to the crossfade that already holds it.
    auto lent = [&](const char* name) -> MInterpolator* {
        auto* curve = dynamic_cast<MInterpolator*>(attributes.getObject(name, "MInterpolator"));
        if (curve)
            curve->retain();
        return curve;
    };
    // A curve missing from the attributes empties its slot; the old one does not stay.
    readCurves(lent("Left Curve"), lent("Right Curve"));
    auto* partner = dynamic_cast<MFadeTarget*>(attributes.getObject("Linked to", "MAudioEvent"));
    setPartner(partner);
    uint32_t mode = 0;
    attributes.getUInt32("Mode", mode);
    file_.flags = (mode << kModeShift) | kDirty;
    file_.load(attributes);
    return true;
}

// ---- The update checker

MCrossFadeUpdateChecker& MCrossFadeUpdateChecker::instance()
{
    // Allocated once and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static MCrossFadeUpdateChecker* checker = new MCrossFadeUpdateChecker;
    return *checker;
}

void MCrossFadeUpdateChecker::checkProject(MRoot* root) { instance().addRoot(root); }

void MCrossFadeUpdateChecker::addRoot(MRoot* root)
{
    if (!root || std::find(roots_.begin(), roots_.end(), root) != roots_.end())
        return;
    // The listeners are registered when the list goes from empty to filled, and handleMessage
    // removes them once it finds the list empty.
    const bool wasEmpty = roots_.empty();
    roots_.push_back(root);
    if (wasEmpty) {
        // The roots are not counted: one that closes must leave the list first.
        MProject::instance().addRemovalListener(this);
        if (MIdleHook* hook = MModelServices::instance().idle)
            hook->addIdleReceiver(this);
    }
}

// If this empties the list, the registrations stay until the next idle pass without a mouse button
// down.
void MCrossFadeUpdateChecker::rootRemoved(MRoot* root) { std::erase(roots_, root); }

bool MCrossFadeUpdateChecker::handleMessage(FMessage* message)
{
    if (!message || !message->isID(kIdleMessage) || gMouseButtons.load()() != 0)
        return true;
    if (!roots_.empty()) {
        MRoot* root = roots_.front();
        // A root in the middle of an edit cannot resize: it holds back the rest.
        if (root->canResize()) {
            // Taken off the list before the check, so a request for the same root made during it
            // is queued for a later pass instead of being dropped as a duplicate.
            roots_.erase(roots_.begin());
            root->getLock().lockRead();
            const MContext context(root);
            checkNode(context);
            root->getLock().unlockRead();
        }
    }
    // Tested after the work, so the pass that handles the last root also ends the idle calls.
    if (roots_.empty()) {
        MProject::instance().removeRemovalListener(this);
        if (MIdleHook* hook = MModelServices::instance().idle)
            hook->removeIdleReceiver(this);
    }
    return true;
}

void MCrossFadeUpdateChecker::checkNode(const MContext& context)
{
    MDataNode* node = context.getNode();
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return;
    // The events are collected and the accessor released before anything is updated, so neither
    // the recursion nor an update runs while this node's accessor is open.
    std::vector<MEvent*> events;
    accessor->first();
    while (!accessor->isDone())
        if (MEvent* event = accessor->next())
            events.push_back(event);
    accessor->release();
    for (MEvent* event : events) {
        if ((event->isTrackEvent() && (event->isA("MAudioTrackEvent") || event->isA("MFolderTrack"))) ||
            event->isPartEvent()) {
            // Events inside a track or part are placed relative to it, so they need a context
            // nested in the current one for their global times.
            const MContext inner(context, event);
            checkNode(inner);
            continue;
        }
        if (!event->isA("MAudioEvent"))
            continue;
        auto* target = dynamic_cast<MFadeTarget*>(event);
        if (!target)
            continue;
        // The left event holds the crossfade, so the right event of a pair does not lead to a
        // second update of the same one.
        if (MCrossFade* crossfade = target->getCrossFade())
            crossfade->update(*target, context);
    }
}

void MCrossFadeUpdateChecker::setMouseButtons(MouseButtons source) { gMouseButtons.store(source ? source : &noButtons); }

void MCrossFadeUpdateChecker::resetForTesting()
{
    instance().roots_.clear();
    MProject::instance().removeRemovalListener(&instance());
    gMouseButtons.store(&noButtons);
}

void registerCrossFadeClasses()
{
    // The version registered here is what read later asks for with getStoredClassVersion to tell
    // the two record forms apart.
    registerClass<MCrossFade>(FShared::classRecord(), &createDefaultInstance<MCrossFade>, MCrossFade::kStoredVersion);
    registerClass<MCrossFadeUpdateChecker>(CmObject::classRecord(), nullptr, 0);
}

} // namespace lumetra
