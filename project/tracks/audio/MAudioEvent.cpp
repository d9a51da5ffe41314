/*
 * Ties an audio event to its clip, its two fades and its crossfade, and keeps these links in step
 * through construction, edits, messages and storage. Clip changes go through setClip, which
 * rescales clip-domain values and marks rendered fades stale; renderFades does the rendering
 * later. The earlier event of a crossfaded pair holds the crossfade and reaches the later one
 * through it, while the later one keeps an uncounted pointer back, which setCrossFade sets and
 * clears. After read, an event from an older version holds seconds until a "CheckRebuilds" message
 * converts them. Track duplication in memory takes a shorter record that names clips by table
 * handle.
 */
#include "project/tracks/audio/MAudioEvent.h"

#include "audio/clips/PAudioClip.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "model/MArchiveClasses.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "persistence/attributes/FAttributes.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace lumetra {

namespace {

// While a track event is duplicated in memory its audio events name their clips by
// handle: an index into this table, which holds each clip it lists. Only the program's
// own copy mode selects this form, and an index read back is checked against the table,
// so no stored byte can ever become a pointer.
class ClipHandles {
public:
    // The table is allocated once and not deleted, so no destructor runs for it at program exit;
    // clips it lists are released by reset.
    static ClipHandles& instance()
    {
        static ClipHandles* table = new ClipHandles;
        return *table;
    }
    // Gives the same clip the same handle until the next reset: a first clip gets 0, a second gets
    // 1, and asking for the first again gives 0. No clip gives -1, which readEventPart accepts as
    // "without a clip".
    int64_t handleOf(PAudioClip* clip)
    {
        if (!clip)
            return -1;
        const auto found = index_.find(clip);
        if (found != index_.end())
            return found->second;
        // The table takes its own reference, so the pointer stays valid between writing a copy and
        // reading it back, even if the events showing the clip are gone by then.
        clip->retain();
        clips_.push_back(clip);
        const int64_t handle = int64_t(clips_.size() - 1);
        index_.emplace(clip, handle);
        return handle;
    }
    // Lends the clip without adding a reference. Both -1 and an index outside the table give null,
    // so the caller has to look at the handle itself to tell an empty event from a bad record.
    PAudioClip* clipOf(int64_t handle) const
    {
        return handle >= 0 && handle < int64_t(clips_.size()) ? clips_[size_t(handle)] : nullptr;
    }
    // Before the next project write or copy the table starts afresh.
    static void reset()
    {
        // Handles given out earlier lose their meaning here, because numbering starts at 0 again.
        // A copy has to be read back before the reset that follows it.
        ClipHandles& table = instance();
        for (PAudioClip* clip : table.clips_)
            clip->release();
        table.clips_.clear();
        table.index_.clear();
    }

private:
    // A clip's position is its handle, so entries are appended and not removed singly.
    std::vector<PAudioClip*> clips_;
    // The way back from clip to handle; filled and cleared together with clips_.
    std::unordered_map<PAudioClip*, int64_t> index_;
};

// Reads an optional fade object; a stored null object is no error.
template <class Fade>
bool readOptional(FArchive& archive, const char* className, Fade*& out)
{
    // Cleared first, so the caller holds null on every failing path and can return without
    // releasing anything.
    out = nullptr;
    CmObject* object = archive.readObject(className, false);
    if (!object) {
        // A missing object is how a stored null shows up. The error is cleared so that it does not
        // fail the rest of the record; any other error stays set and gives false.
        if (archive.getError() == kArchiveMissing)
            archive.setError(kArchiveNoError);
        return archive.getError() == kArchiveNoError;
    }
    // On success the reference that came from the archive passes to the caller through out. An
    // object of another class has no taker, so it is released here.
    out = dynamic_cast<Fade*>(object);
    if (!out) {
        object->release();
        archive.setError(kArchiveWrongClass);
        return false;
    }
    return true;
}

// The result is above zero in every case: no root, a zero rate or a negative rate all give
// 44100.0. snapToZeroCrossing divides by it without a further check.
double projectSampleRate(const MContext& context)
{
    MRoot* root = context.getRoot();
    const double rate = root ? double(root->getSampleRate()) : 0.0;
    return rate > 0.0 ? rate : 44100.0;
}

} // namespace

// ---- Construction

MAudioEvent::MAudioEvent() = default;

// No clip is set before, so setClip has no rate to compare and scales nothing. The offset is still
// 0.0, and the marker is stored as the clip position it already is.
MAudioEvent::MAudioEvent(PAudioClip* clip)
{
    setClip(clip);
    if (clip)
        snapPoint_ = double(clip->getMarkerPosition(PAudioClip::kSyncPoint));
}

// The new event has no clip when setClip runs, so the copied length, offset and snap point are not
// rescaled. The fades are duplicated after that call, which keeps its invalidation from marking
// the duplicates dirty.
MAudioEvent::MAudioEvent(const MAudioEvent& other)
    : MEvent(other), MFadeTarget(), volume_(other.volume_), start_(other.start_), length_(other.length_),
      offset_(other.offset_), snapPoint_(other.snapPoint_), priority_(other.priority_), vertical_(other.vertical_),
      description_(other.description_)
{
    setClip(other.clip_);
    if (other.fadeIn_) {
        fadeIn_ = new MFadeIn(*other.fadeIn_);
    }
    if (other.fadeOut_) {
        fadeOut_ = new MFadeOut(*other.fadeOut_);
    }
}

MAudioEvent::~MAudioEvent()
{
    // The event leaves the clip's list before giving up its reference, since the release can be
    // the last one and end the clip.
    if (clip_) {
        clip_->removeUserEvent(this);
        clip_->release();
        clip_ = nullptr;
    }
    setFadeIn(nullptr);
    setFadeOut(nullptr);
    // Detaching clears the next event's pointer back to this one, which would otherwise outlive
    // the event.
    setCrossFade(nullptr);
    // A crossfade of an earlier event retains this one, so none can still point here.
}

// ---- Clip

bool MAudioEvent::setNode(MDataNode* node)
{
    auto* clip = dynamic_cast<PAudioClip*>(node);
    // A node of another kind leaves the present clip in place and still answers true. A null node
    // passes this test and takes the clip away.
    if (node && !clip)
        return true; // an audio event shows nothing but a clip
    return setClip(clip);
}

MDataNode* MAudioEvent::getNode() const { return clip_; }

bool MAudioEvent::setClip(PAudioClip* clip)
{
    if (clip == clip_)
        return true;
    // Keeps the event's duration when the clip rate differs: going from 44100 to 88200 gives
    // factor 2, so a length of 1000 samples becomes 2000. An old rate of zero gives infinity or
    // NaN, and both fail the finite test.
    if (clip && clip_) {
        const float factor = float(clip->getSampleRate()) / float(clip_->getSampleRate());
        if (factor != 1.0f && std::isfinite(factor) && factor > 0.0f)
            scaleForRate(factor);
    }
    if (clip_) {
        // Same order as in the destructor: off the list first, then the release that may end the
        // clip.
        clip_->removeUserEvent(this);
        clip_->release();
    }
    clip_ = clip;
    if (clip_) {
        clip_->retain();
        clip_->addUserEvent(this);
        // Whatever was rendered came from the old clip. The crossfade leading into this event is
        // held by the previous one and mixes this clip too, so it is marked through previous_.
        invalidateFadeIn();
        invalidateFadeOut();
        invalidateCrossFade();
        if (previous_)
            previous_->invalidateCrossFade();
    }
    return true;
}

// Sends the event the same message that reports a clip's own rate change, so the scaling rules
// stand in handleMessage alone.
void MAudioEvent::scaleForRate(float factor)
{
    FMessage message("Clip Rate Changed");
    message.setDouble("Factor", double(factor));
    handleMessage(&message);
}

// ---- Snap point and name

double MAudioEvent::getSnapPoint() const
{
    // With offset 1000 and length 500, a stored 1200 gives 200, a stored 900 gives 0.0 and a
    // stored 1600 gives 500. The stored value is not altered, so a later trim can bring the point
    // back into view.
    if (snapPoint_ <= offset_)
        return 0.0;
    if (snapPoint_ > offset_ + length_)
        return length_;
    return snapPoint_ - offset_;
}

// The same limits as getSnapPoint, but as a clip position: with offset 1000 and length 500, a
// stored 1600 gives 1500.
double MAudioEvent::getSnapPosition() const
{
    if (snapPoint_ <= offset_)
        return offset_;
    return std::min(snapPoint_, offset_ + length_);
}

// An outside point goes to clip position 0.0 and not to the nearest edge. With an offset above
// zero that lies before the event, and getSnapPoint then answers 0.0, the event's start.
void MAudioEvent::limitSnapPoint()
{
    if (snapPoint_ < offset_ || snapPoint_ > offset_ + length_)
        snapPoint_ = 0.0;
}

// A description "Take 2" on a clip "Vocals" gives "Take 2 (Vocals)"; without a clip the
// description stands alone.
CmStr MAudioEvent::getDisplayName() const
{
    CmStr text;
    if (description_.isEmpty()) {
        if (clip_)
            text = clip_->getName().text();
        return text;
    }
    text = description_;
    if (clip_) {
        text += " (";
        text += clip_->getName().text();
        text += ")";
    }
    return text;
}

const char* MAudioEvent::getName() const
{
    // No name is the empty text: callers append names without asking.
    nameText_ = getDisplayName();
    return nameText_.text();
}

// ---- Fades

void MAudioEvent::setFadeInLength(double length)
{
    if (previous_)
        return;
    if (!fadeIn_)
        fadeIn_ = new MFadeIn(nullptr);
    // No limit against the event's length is applied here; split and the trims shorten a fade when
    // an edit leaves too little room.
    fadeIn_->setLength(length);
}

void MAudioEvent::setFadeOutLength(double length)
{
    if (crossfade_)
        return;
    if (!fadeOut_)
        fadeOut_ = new MFadeOut(nullptr);
    fadeOut_->setLength(length);
}

// The fade is stored without a retain, so a caller that has only borrowed it must retain it first,
// as loadAttributes does. Setting the fade already held returns early, because releasing it would
// drop the object about to be stored.
void MAudioEvent::setFadeIn(MFadeIn* fade)
{
    if (fadeIn_ == fade)
        return;
    if (fadeIn_)
        fadeIn_->release();
    fadeIn_ = fade;
}

void MAudioEvent::setFadeOut(MFadeOut* fade)
{
    if (fadeOut_ == fade)
        return;
    if (fadeOut_)
        fadeOut_->release();
    fadeOut_ = fade;
}

// Only a pending render or a missing fade hides the file. A fade that is dirty but not pending
// still hands out the file it has.
AudioStream* MAudioEvent::getFadeInClip() const
{
    return fadeIn_ && !fadeIn_->isRenderPending() ? fadeIn_->getFile() : nullptr;
}

AudioStream* MAudioEvent::getFadeOutClip() const
{
    return fadeOut_ && !fadeOut_->isRenderPending() ? fadeOut_->getFile() : nullptr;
}

AudioStream* MAudioEvent::getCrossFadeClip() const
{
    return crossfade_ && !crossfade_->isRenderPending() ? crossfade_->getFile() : nullptr;
}

// Marks and nothing more: the work waits for the next renderFades, so several changes in a row
// cost one render.
void MAudioEvent::invalidateFadeIn()
{
    if (fadeIn_)
        fadeIn_->markDirty();
}

void MAudioEvent::invalidateFadeOut()
{
    if (fadeOut_)
        fadeOut_->markDirty();
}

void MAudioEvent::invalidateCrossFade()
{
    if (crossfade_)
        crossfade_->markDirty();
}

bool MAudioEvent::setCrossFade(MCrossFade* crossfade)
{
    if (crossfade_) {
        // The partner is reached through crossfade_, so this comes before the member is cleared.
        // The comparison leaves the back pointer alone if another event has become the partner's
        // previous one meanwhile.
        if (MAudioEvent* next = getCrossFadeNext(); next && next->previous_ == this)
            next->previous_ = nullptr;
        MCrossFade* old = crossfade_;
        // Cleared before the release, so code that the release sets off finds no crossfade here.
        crossfade_ = nullptr;
        old->release();
    }
    if (!crossfade)
        return true;
    crossfade_ = crossfade;
    // Unlike the fade setters, this takes a reference of its own, and the caller keeps the one it
    // had; read therefore releases its reference afterwards.
    crossfade_->retain();
    setFadeOut(nullptr);
    // A crossfade without a partner, or with one that is no audio event, is kept without a back
    // link. Otherwise the joined edges give up their own fades, so an edge has a fade or a
    // crossfade but not both.
    if (MAudioEvent* next = getCrossFadeNext()) {
        next->previous_ = this;
        next->setFadeIn(nullptr);
    }
    return true;
}

void MAudioEvent::renderFades(const MContext* context)
{
    // Stale fades stay marked, so a later call can still render them once the file is there.
    if (!clip_ || clip_->getFileStatus() != PMediaDescriptor::kStatusPresent)
        return;
    if (fadeIn_)
        fadeIn_->update(*this);
    if (fadeOut_)
        fadeOut_->update(*this);
    // A partner is found only through crossfade_, so a non-null next also proves the crossfade
    // exists. Both clips' files must be present, since the crossfade mixes the two.
    MAudioEvent* next = getCrossFadeNext();
    if (next && next->clip_ && next->clip_->getFileStatus() == PMediaDescriptor::kStatusPresent) {
        // With a context the crossfade is updated in this call; without one it can only be
        // scheduled.
        if (context)
            crossfade_->update(*this, *context);
        else
            crossfade_->scheduleUpdate();
    }
}

void MAudioEvent::updateFadeStates()
{
    if (fadeIn_)
        fadeIn_->checkState(*this);
    if (fadeOut_)
        fadeOut_->checkState(*this);
    // A crossfade's checkState needs a context, which this method does not get, so the crossfade
    // is marked dirty without being checked.
    if (crossfade_)
        crossfade_->markDirty();
}

bool MAudioEvent::deactivate()
{
    if (fadeIn_)
        fadeIn_->cancelUpdaters();
    if (fadeOut_)
        fadeOut_->cancelUpdaters();
    if (crossfade_)
        crossfade_->cancelUpdaters();
    return MEvent::deactivate();
}

// ---- Messages

bool MAudioEvent::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("Clip Rate Changed")) {
        // A missing "Factor" reads as 0, which no rate change gives.
        const float factor = message->getFloat("Factor");
        // Written as a negated comparison so that NaN is caught as well. The message still counts
        // as handled, with all values unchanged.
        if (!(factor > 0.0f) || !std::isfinite(factor))
            return true;
        // Only clip-domain values are scaled; start_ belongs to the holding node's time domain and
        // stays. With factor 2 an offset of 100 becomes 200, the same moment in the clip.
        offset_ *= factor;
        length_ *= factor;
        snapPoint_ *= factor;
        if (fadeIn_)
            fadeIn_->setLength(fadeIn_->getLength() * factor);
        if (fadeOut_)
            fadeOut_->setLength(fadeOut_->getLength() * factor);
        // The crossfade's length is left alone; only its rendered audio is stale.
        invalidateCrossFade();
        return true;
    }
    if (message->is("TestConstraints"))
        return testConstraints(message) > 0;
    if (message->is("Should Keep Overlaps")) {
        auto* others = dynamic_cast<CmContainer*>(message->getObject("Others"));
        if (!others)
            return false;
        // Answers whether a crossfade partner on either side is in the given set. Objects are
        // compared by identity, so an equal copy of a partner does not count.
        MAudioEvent* next = getCrossFadeNext();
        return (next && others->containsIdentical(next)) || (previous_ && others->containsIdentical(previous_));
    }
    return MEvent::handleMessage(message);
}

// Fits the event to a clip whose audio length the action has changed. Gives -1 when owner, action
// or command is missing, 1 when handled and 0 when the base declines; handleMessage turns only
// values above 0 into true.
int32_t MAudioEvent::testConstraints(FMessage* message)
{
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!owner_ || !action)
        return -1;
    auto* command = dynamic_cast<MCommand*>(action->getAttribute("Command"));
    if (!command)
        return -1;
    // A stretched clip gets no length adjustment here, and the message does not go on to the base.
    if (action->getIntAttribute("Time Stretched") > 0)
        return 1;
    MCommand* made = nullptr;
    int64_t first = 0, count = 0;
    // The change must begin before the event's end in the clip. With offset 1000 and length 500, a
    // change at 1600 leaves the event alone; one at 1200 that takes away 300 gives length 200, and
    // one that takes away 500 or more removes the event.
    if (clip_ && (clip_->getChangeFlags() & PAudioClip::kChangedAudioLength) && clip_->getChangedRange(first, count) &&
        offset_ + length_ > double(first)) {
        const double newLength = length_ + double(clip_->getLengthChange());
        if (newLength <= 0.0)
            made = new MRemoveCommand(this, owner_);
        else
            made = new MSizeCommand(this, owner_, start_, newLength, offset_);
    }
    if (made) {
        // The adjustment joins the command that changed the clip, so one undo takes back
        // both; a command not yet done cannot take it.
        MMacroCommand* macro = command->isTypeOf("MMacroCommand") ? static_cast<MMacroCommand*>(command) : nullptr;
        if (!macro && command->getState() == MCommand::kDone)
            macro = new MMacroCommand(action); // the action holds the macro from now on
        // The new command is released here when no macro has taken it, since nothing else holds
        // it.
        if (!macro || !macro->addExecuted(made))
            made->release();
    }
    return MEvent::handleMessage(message) ? 1 : 0;
}

void MAudioEvent::broadcastMessage(FMessage* message, const MContext& context)
{
    if (!message)
        return;
    if (message->is("CheckRebuilds")) {
        checkRebuilds(context);
        return;
    }
    if (message->is("Rate Changed")) {
        // The event's own values do not depend on the project rate. Its owner is told that its
        // range from 0.0 on has changed.
        if (owner_) {
            owner_->extendChangedRange(0.0, kChangedRangeEnd, true);
            owner_->changed(1);
        }
    }
}

// The order matters: stored seconds are converted first, then fade files are looked up, then
// states are checked, and rendering comes last so that it works with final lengths and known
// files.
void MAudioEvent::checkRebuilds(const MContext& context)
{
    // A clip kept in samples at 48000 turns a stored 2.0 seconds into 96000. The start is not
    // converted, as it is not in the clip's domain.
    if (hasFlag(kSecondsPending) && clip_ && clip_->getDomain().getId() != kDomainSeconds) {
        const TTimeDomain& domain = clip_->getDomain();
        length_ = gSecondsDomain.convertValue(length_, domain);
        offset_ = gSecondsDomain.convertValue(offset_, domain);
        snapPoint_ = gSecondsDomain.convertValue(snapPoint_, domain);
        for (MFade* fade : {static_cast<MFade*>(fadeIn_), static_cast<MFade*>(fadeOut_)}) {
            if (!fade)
                continue;
            fade->setLength(gSecondsDomain.convertValue(fade->getLength(), domain));
            // read already checked the fades, but against lengths in seconds; the check is
            // repeated now that fade and event are in the clip's domain.
            fade->checkState(*this);
        }
    }
    // Cleared whether or not a conversion took place, because a flag left set would convert the
    // same values again at the next message. It shares its bit with kNotCopyable, so that mark
    // goes too.
    setFlag(kSecondsPending, false);
    const bool fileOk = clip_ && clip_->getFileStatus() == PMediaDescriptor::kStatusPresent;
    MRoot* root = context.getRoot();
    if (root && root->getPool()) {
        // No path mapper is at hand here yet: a fade whose file is still missing renders
        // anew once the clip's own file is present.
        if (fadeIn_ && !fadeIn_->relocateFile({}) && !fadeIn_->getFile() && fileOk)
            fadeIn_->markDirty();
        if (fadeOut_ && !fadeOut_->relocateFile({}) && !fadeOut_->getFile() && fileOk)
            fadeOut_->markDirty();
        if (crossfade_ && !crossfade_->relocateFile({}) && !crossfade_->getFile() && fileOk)
            crossfade_->markDirty();
    }
    // Done before renderFades, so the render below starts from the checked state.
    if (crossfade_ && crossfade_->getFile())
        crossfade_->checkState(context, clip_);
    renderFades(&context);
}

// ---- Copies

MEvent* MAudioEvent::copy(int32_t mode) const
{
    if (mode == 1)
        return nullptr;
    return new MAudioEvent(*this);
}

// ---- Edits

bool MAudioEvent::split(const MContext& context, double position, MEvent*& left, MEvent*& right)
{
    // Set first, so a refused split leaves the caller with no stale pointers.
    left = right = nullptr;
    if (!clip_)
        return MEvent::split(context, position, left, right);
    // A cut inside a crossfade is refused. For an event ending at 10.0 with a crossfade of 2.0,
    // positions from 8.0 on fail; the next test does the same at the start, where a previous
    // crossfade of 1.5 bars everything up to start plus 1.5.
    if (crossfade_ && position >= context.eventEndToGlobal(this) - crossfade_->getLength(context))
        return false;
    if (previous_ && position <= context.eventStartToGlobal(this) + previous_->getCrossFadeLength(context))
        return false;
    if (!MEvent::split(context, position, left, right))
        return false;
    // The casts are unchecked: they rely on the base split making both halves of this class.
    auto* first = static_cast<MAudioEvent*>(left);
    auto* second = static_cast<MAudioEvent*>(right);
    // The left half keeps the fade-in and the right half the fade-out, each cut to its half: a
    // fade-in of 3 on a left half of 2 becomes 2. The edges made by the cut carry no fade.
    if (first->fadeIn_ && first->fadeIn_->getLength() > first->length_)
        first->fadeIn_->setLength(first->length_);
    first->setFadeOut(nullptr);
    if (second->fadeOut_ && second->fadeOut_->getLength() > second->length_)
        second->fadeOut_->setLength(second->length_);
    second->setFadeIn(nullptr);
    return true;
}

MEvent* MAudioEvent::glue(const MContext& context, MEvent* other)
{
    // A part event knows how to take in an audio event, so the request is turned round to it. Any
    // other kind of event, or none, cannot be glued.
    auto* audio = dynamic_cast<MAudioEvent*>(other);
    if (!audio) {
        if (other && other->isA("MAudioPartEvent"))
            return other->glue(context, this);
        return nullptr;
    }
    const double thisStart = context.eventStartToGlobal(this);
    const double otherStart = context.eventStartToGlobal(audio);
    // The comparison is strict, so of two events with the same start this one counts as the first.
    MAudioEvent* first = otherStart < thisStart ? audio : this;
    MAudioEvent* second = first == this ? audio : this;
    // The later of both ends, since the first event can outlast the second.
    const double end = std::max(context.eventEndToGlobal(first), context.eventEndToGlobal(second));
    // Equal content starts mean both events show the clip in the same alignment: offset 0.0 at
    // position 10.0 and offset 2.0 at position 12.0 both put the clip's start at 10.0. One longer
    // event then plays the same, and a gap between the two is filled with the clip's own content.
    if (first->clip_ && first->clip_ == second->clip_ &&
        std::fabs(context.eventContentStartToGlobal(first) - context.eventContentStartToGlobal(second)) <
            kGlueTolerance) {
        // The copy brings the first event's start, offset and fade-in; the second adds only its
        // end and its fade-out.
        auto* result = new MAudioEvent(*first);
        result->setFadeOut(nullptr);
        if (second->fadeOut_) {
            result->fadeOut_ = new MFadeOut(*second->fadeOut_);
        }
        context.setEventEndFromGlobal(result, end);
        return result;
    }
    // Events that cannot merge are wrapped in a new part holding a copy of each. The part comes
    // from a hook, and without the hook or a holding event the glue is refused with both events
    // untouched.
    MEvent* container = context.getEvent();
    const auto makePart = audioEditHooks().makeAudioPart;
    if (!container || !makePart)
        return nullptr;
    CmStr name;
    // getDescription gives null for an empty text, so an empty description falls through to the
    // next choice; with no name anywhere the part gets the empty text.
    if (first->getDescription())
        name = first->getDescription();
    else if (second->getDescription())
        name = second->getDescription();
    else if (const char* containerName = container->getName())
        name = containerName;
    const double partStart = context.eventStartToGlobal(first);
    MEvent* part = makePart(name.text(), context.getDomain());
    if (!part)
        return nullptr;
    MRoot* root = context.getRoot();
    part->setRoot(root);
    context.setEventStartFromGlobal(part, partStart);
    context.setEventLengthFromGlobal(part, end - partStart);
    MDataNode* node = part->getNode();
    CmLinkedList sources;
    sources.add(first);
    sources.add(second);
    CmLinkedList copies;
    copies.setOwnershipMode(CmContainer::kModeOwned);
    MEventOperations* operations = container->getOperations();
    // On failure the half-built part is released, and the original events have not been changed.
    if (!node || !operations || !operations->copyEvents(root, sources, copies, 0)) {
        sources.removeAll();
        part->release();
        return nullptr;
    }
    sources.removeAll();
    // Positions set through this frame are relative to the part, which is why the part's start was
    // set before. With the part at 10.0, originals at 10.0 and 12.0 are placed so that they still
    // sound at those global times.
    MContext partFrame(context, part);
    MAudioEvent* originals[2] = {first, second};
    int32_t index = 0;
    while (CmObject* item = copies.removeFirst()) {
        auto* copy = static_cast<MEvent*>(item);
        // Relies on the copies coming out in the order of the sources. The limit on the index
        // keeps an extra copy from reading past the array; it would take the second event's start.
        partFrame.setEventStartFromGlobal(copy, context.eventStartToGlobal(originals[std::min(index, 1)]));
        ++index;
        // A refused copy was already taken off the list, so it has no other holder and is released
        // here.
        if (!node->addEvent(copy))
            copy->release();
    }
    node->changed(1);
    return part;
}

// A positive delta moves the start later. The fade-out is shortened if it would begin before the
// new start: for an event from 0 to 10 with a fade-out of 4 and delta 7, the new start is 7 and
// the fade-out becomes 3.
void MAudioEvent::trimStart(const MContext& context, double delta)
{
    const double newStart = context.eventStartToGlobal(this) + delta;
    if (fadeOut_ && fadeOut_->getLength() > 0.0) {
        const double fadeOutStart = context.eventEndToGlobal(this) - context.durationToGlobal(this, fadeOut_->getLength());
        if (fadeOutStart < newStart)
            fadeOut_->setLength(context.durationFromGlobal(this, context.eventEndToGlobal(this) - newStart));
    }
    const bool hasFadeIn = fadeIn_ && fadeIn_->getLength() > 0.0;
    // The fade-in's end is noted before the trim and kept in place. A fade-in of 2 becomes 1.5
    // after delta 0.5, 3 after delta -1, and 0.0 once the start passes its end.
    const double fadeInEnd =
        hasFadeIn ? context.eventStartToGlobal(this) + context.durationToGlobal(this, fadeIn_->getLength()) : 0.0;
    MEvent::trimStart(context, delta);
    if (hasFadeIn) {
        // Uses the start as the base trim left it, not the one worked out above, so the fade fits
        // the trim that was really made.
        const double remaining = fadeInEnd - context.eventStartToGlobal(this);
        fadeIn_->setLength(remaining > 0.0 ? context.durationFromGlobal(this, remaining) : 0.0);
    }
}

// The mirror of trimStart: a positive delta moves the end earlier. For an event from 0 to 10 with
// a fade-in of 5 and delta 7, the new end is 3 and the fade-in is cut to 3.
void MAudioEvent::trimEnd(const MContext& context, double delta)
{
    const double newEnd = context.eventEndToGlobal(this) - delta;
    if (fadeIn_ && fadeIn_->getLength() > 0.0) {
        const double fadeInEnd = context.eventStartToGlobal(this) + context.durationToGlobal(this, fadeIn_->getLength());
        if (fadeInEnd > newEnd)
            fadeIn_->setLength(context.durationFromGlobal(this, newEnd - context.eventStartToGlobal(this)));
    }
    const bool hasFadeOut = fadeOut_ && fadeOut_->getLength() > 0.0;
    // Here the fade-out's start stays in place: a fade-out of 4 that begins at 6 has length 3 once
    // the end moves from 10 to 9.
    const double fadeOutStart =
        hasFadeOut ? context.eventEndToGlobal(this) - context.durationToGlobal(this, fadeOut_->getLength()) : 0.0;
    MEvent::trimEnd(context, delta);
    if (hasFadeOut) {
        const double remaining = context.eventEndToGlobal(this) - fadeOutStart;
        fadeOut_->setLength(remaining > 0.0 ? context.durationFromGlobal(this, remaining) : 0.0);
    }
}

double MAudioEvent::sampleDuration(const MContext& context) const
{
    return TTimeDomain(kDomainSamples, projectSampleRate(context)).convertValue(1.0, gSecondsDomain);
}

// A clip of 96000 samples in a project at 48000 gives 2.0 seconds; without a clip the result is
// 0.0.
double MAudioEvent::clipDuration(const MContext& context) const
{
    const double samples = clip_ ? double(clip_->getLength()) : 0.0;
    return TTimeDomain(kDomainSamples, projectSampleRate(context)).convertValue(samples, gSecondsDomain);
}

// Works out how far each edge can be dragged. contentStays tells whether the audio keeps its place
// while an edge moves or shifts along with the edge. For start 10, end 14, offset 2 and a clip of
// 10, the earliest start is 8 and the latest end 18 when it stays; otherwise they are 6 and 16.
bool MAudioEvent::getSizeLimits(const MContext& context, int32_t contentStays, double& earliestStart,
                                double& latestStart, double& earliestEnd, double& latestEnd)
{
    const double sample = sampleDuration(context);
    const double clipLength = clipDuration(context);
    const double start = context.eventStartToGlobal(this);
    const double end = context.eventEndToGlobal(this);
    const double offset = context.durationToGlobal(this, offset_);
    const double length = end - start;
    const double contentStart = start - offset;
    earliestStart = contentStays ? contentStart : start - (clipLength - offset - length);
    MAudioEvent* next = getCrossFadeNext();
    // The start stops one sample before the end, or before the start of the crossfade's next
    // event; the earliest end likewise stops at the previous partner's end or one sample after the
    // start. This keeps the event from shrinking to nothing.
    latestStart = (next ? context.eventStartToGlobal(next) : end) - sample;
    earliestEnd = previous_ ? context.eventEndToGlobal(previous_) : start + sample;
    // With kStateFlag set, the end may go past the clip's end without limit, but only while the
    // content stays.
    if (contentStays)
        latestEnd = hasFlag(kStateFlag) ? std::numeric_limits<double>::max() : contentStart + clipLength;
    else
        latestEnd = end + offset;
    return true;
}

bool MAudioEvent::getValueLimits(const MContext& context, double& minimum, double& maximum)
{
    minimum = 0.0;
    // A clip of 10 and an event of 4 give 6: at that offset the event ends exactly with the clip.
    maximum = clipDuration(context) - context.eventLengthToGlobal(this);
    return true;
}

bool MAudioEvent::snapToZeroCrossing(const MContext& context, double& position)
{
    if (!clip_)
        return true;
    const double rate = projectSampleRate(context);
    // Measured from where the clip's first sample lies. At rate 48000, position 10.5 with a
    // content start of 10.0 is sample 24000; a quiet point at 24010 moves the position to about
    // 10.50021.
    const double clipSeconds = position - context.eventContentStartToGlobal(this);
    const auto sample = int64_t(std::llround(clipSeconds * rate));
    const int64_t quiet = clip_->findQuietPoint(sample);
    // When the sample is already the quiet point the position is left exactly as given, not
    // rounded to the sample.
    if (quiet != sample) {
        const double found = double(quiet) / rate;
        position = context.eventStartToGlobal(this) + found - context.eventOffsetToGlobal(this);
    }
    return true;
}

MEventOperations* MAudioEvent::getOperations() const { return &audioEventOperations(); }

// ---- Persistence

bool MAudioEvent::leadsBackTo(const MCrossFade* crossfade) const
{
    // Stored data can link crossfades into a ring, which would keep its events alive for
    // ever; the walk is bounded, since a ring that does not pass this event ends the loop
    // only by the count.
    int32_t steps = 0;
    // The chain runs over MFadeTarget pointers, so this event is converted to that base once and
    // compared as the same type. The crossfade passed in must not be null.
    const MFadeTarget* self = this;
    for (const MFadeTarget* at = crossfade->getPartner(); at; at = at->getCrossFadePartner())
        if (at == self || ++steps > kMaxCrossfadeChain)
            return true;
    return false;
}

// In the copy form the flags, start, length, offset and clip handle go out in this order, which
// readEventPart must match field by field. The clip itself is not written, so both events end up
// sharing it.
bool MAudioEvent::writeEventPart(FArchive& archive)
{
    if (!MDataNode::isInMemoryCopyMode())
        return MEvent::write(archive);
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt16(int16_t(getFlags() & storableFlagsMask())) && stream->writeDouble(start_) &&
           stream->writeDouble(length_) && stream->writeDouble(offset_) &&
           stream->writeInt64(ClipHandles::instance().handleOf(clip_));
}

bool MAudioEvent::readEventPart(FArchive& archive)
{
    if (!MDataNode::isInMemoryCopyMode())
        return MEvent::read(archive);
    FByteStream* stream = archive.getStream();
    int16_t flags;
    double start, length, offset;
    int64_t handle;
    // Everything is read into locals first, so a record that ends early leaves the event as it
    // was.
    if (!stream || !stream->readInt16(flags) || !stream->readDouble(start) || !stream->readDouble(length) ||
        !stream->readDouble(offset) || !stream->readInt64(handle))
        return false;
    // Stored flags are added to those already set. The cast to unsigned keeps a set top bit from
    // spreading: a stored 0x8000 reads as a negative number but goes in as 0x8000.
    setFlags(uint16_t(getFlags() | uint16_t(flags)));
    start_ = start;
    length_ = length;
    offset_ = offset;
    PAudioClip* clip = ClipHandles::instance().clipOf(handle);
    // -1 stands for an event without a clip and is valid; any other handle that finds none makes
    // the record fail.
    if (handle != -1 && !clip)
        return false;
    setClip(clip);
    return true;
}

// The order of fields here is the stored format, and read takes them in the same order; a change
// on one side needs the other side and kStoredVersion to follow.
bool MAudioEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !writeEventPart(archive) || !stream->writeInt32(priority_))
        return false;
    // A null fade or crossfade is written too, so its place in the record stays. The crossfade
    // goes out as a shared object to match readSharedObject in read.
    if (!archive.writeObject(fadeIn_, false) || !archive.writeObject(fadeOut_, false) ||
        !archive.writeSharedObject(crossfade_))
        return false;
    if (!stream->writeDouble(snapPoint_) || !archive.writeString(description_) || !stream->writeInt32(vertical_) ||
        !stream->writeFloat(volume_) || !stream->writeInt32(0))
        return false;
    // The object writes can leave an error in the archive that the stream calls do not show, so it
    // is asked once more at the end.
    return archive.getError() == kArchiveNoError;
}

bool MAudioEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const int32_t version = archive.getClassVersion();
    int32_t priority = 0;
    // The event part comes first because the fade checks further down look at this event, whose
    // length and clip must be set by then.
    if (!stream || !readEventPart(archive) || !stream->readInt32(priority))
        return false;
    priority_ = priority;
    MFadeIn* fadeIn = nullptr;
    MFadeOut* fadeOut = nullptr;
    if (!readOptional(archive, "MFadeIn", fadeIn))
        return false;
    // The reference from readOptional passes straight to the event, so nothing is released here,
    // and a later failure leaves the fade to the destructor.
    setFadeIn(fadeIn);
    if (!readOptional(archive, "MFadeOut", fadeOut))
        return false;
    setFadeOut(fadeOut);
    for (MFade* fade : {static_cast<MFade*>(fadeIn_), static_cast<MFade*>(fadeOut_)})
        if (fade)
            fade->checkState(*this);
    CmObject* object = archive.readSharedObject("MCrossFade");
    if (object) {
        auto* crossfade = dynamic_cast<MCrossFade*>(object);
        // A crossfade leads from this event into a later one, never back into itself.
        if (!crossfade || leadsBackTo(crossfade)) {
            object->release();
            return false;
        }
        // Attaching drops a fade-out that was read just before, and the partner's fade-in, by the
        // rule that a joined edge has no fade.
        setCrossFade(crossfade);
        crossfade->release(); // the event holds its own reference now
    } else if (archive.getError() == kArchiveMissing) {
        archive.setError(kArchiveNoError);
    } else if (archive.getError() != kArchiveNoError) {
        return false;
    }
    double snapPoint = 0.0;
    int32_t vertical = 0;
    if (!stream->readDouble(snapPoint) || !archive.readString(description_) || !stream->readInt32(vertical))
        return false;
    snapPoint_ = snapPoint;
    vertical_ = vertical;
    // Records of version 0 end after the vertical position; the volume then keeps the value the
    // event already had, 1.0 for a new one.
    if (version > 0) {
        float volume = 1.0f;
        int32_t reserved = 0;
        if (!stream->readFloat(volume) || !stream->readInt32(reserved))
            return false;
        volume_ = volume;
    }
    // Versions 0 and 1 stored seconds. The values are only flagged here, and checkRebuilds
    // converts them.
    if (version < 2)
        setFlag(kSecondsPending, true);
    return archive.getError() == kArchiveNoError;
}

bool MAudioEvent::saveAttributes(FAttributes& attributes)
{
    attributes.setFloat("Start", start_);
    attributes.setFloat("Length", length_);
    attributes.setFloat("Offset", offset_);
    attributes.setFloat("SnapPoint", snapPoint_);
    attributes.setInt("Priority", priority_);
    attributes.setInt("Vertical", vertical_);
    attributes.setString("Description", description_, true);
    // Absent objects get no entry at all, so loadAttributes finds nothing under their names.
    if (clip_)
        attributes.setObject("AudioClip", clip_);
    if (fadeIn_)
        attributes.setObject("FadeIn", fadeIn_);
    if (fadeOut_)
        attributes.setObject("FadeOut", fadeOut_);
    if (crossfade_)
        attributes.setObject("Crossfade", crossfade_);
    return true;
}

// A missing number or text leaves the field as it is, and a missing fade or crossfade leaves the
// present one. The clip is the exception: without a usable "AudioClip" the event ends up with no
// clip.
bool MAudioEvent::loadAttributes(FAttributes& attributes)
{
    double value;
    if (attributes.getDouble("Start", value))
        start_ = value;
    if (attributes.getDouble("Length", value))
        length_ = value;
    if (attributes.getDouble("Offset", value))
        offset_ = value;
    if (attributes.getDouble("SnapPoint", value))
        snapPoint_ = value;
    int32_t number;
    if (attributes.getInt32("Priority", number))
        priority_ = number;
    if (attributes.getInt32("Vertical", number))
        vertical_ = number;
    CmStr text;
    if (attributes.getString("Description", text))
        description_ = text;
    // getObject lends what it resolves: each holder below takes its own reference.
    setClip(dynamic_cast<PAudioClip*>(attributes.getObject("AudioClip", "PAudioClip")));
    if (auto* fade = dynamic_cast<MFadeIn*>(attributes.getObject("FadeIn", "MFadeIn"))) {
        fade->retain();
        setFadeIn(fade);
    }
    if (auto* fade = dynamic_cast<MFadeOut*>(attributes.getObject("FadeOut", "MFadeOut"))) {
        fade->retain();
        setFadeOut(fade);
    }
    auto* crossfade = dynamic_cast<MCrossFade*>(attributes.getObject("Crossfade", "MCrossFade"));
    // A crossfade that leads back here is passed over and loading goes on, whereas read fails on
    // it. No retain is needed, as setCrossFade takes its own reference.
    if (crossfade && !leadsBackTo(crossfade))
        setCrossFade(crossfade);
    return true;
}

const FClassFilter& MAudioEvent::archiveClasses()
{
    // The project tree's classes (audio tracks among them) and what a stored clip holds:
    // its audio cluster, the cluster's segments and streams, and its edit history.
    class AudioClasses : public FClassFilter {
    public:
        bool allows(const FClass& record) const override
        {
            static const FClassAllowList clip{"PAudioClip",         "PAudioEditData",       "PAudioProcessCommand",
                                              "PAudioReplaceCommand", "AudioCluster",       "AClusterSegment",
                                              "AudioFile",          "AudioMemoryStream",    "FAttributes",
                                              "Attributes",         "CmString"};
            // A class passes if either list has it, so classes added to the model's list are
            // accepted here without a change.
            return clip.allows(record) || modelArchiveClasses().allows(record);
        }
    };
    // Made on first use and not deleted, so the returned reference stays valid for the whole run.
    static const AudioClasses* classes = new AudioClasses;
    return *classes;
}

void MAudioEvent::clipOffsetChanged()
{
    invalidateFadeIn();
    invalidateFadeOut();
    invalidateCrossFade();
}

// Until this has run, the class has no registered factory here, clip offset changes do not reach
// the events, and the handle table is not reset.
void registerAudioEventClasses()
{
    registerClass<MAudioEvent>(MEvent::classRecord(), &createDefaultInstance<MAudioEvent>, MAudioEvent::kStoredVersion);
    // The clip calls the hook with a plain event; one that is not an audio event has no fades of
    // this kind and is passed over.
    PAudioClip::installClipOffsetHook([](MEvent* event) {
        if (auto* audioEvent = dynamic_cast<MAudioEvent*>(event))
            audioEvent->clipOffsetChanged();
    });
    FArchive::addResetHook(&ClipHandles::reset);
}

} // namespace lumetra
