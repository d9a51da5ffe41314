// An audio track's recording: arming, the takes and cycle takes the recording device's
// segments start and end, the growing event of the take in progress and the live waveform
// the recorder's thread feeds.
//
// Threads: everything but the feed runs on the main thread under the record lock. The
// recorder's thread reads one published feed record (the take's image writer, the pending
// buffer, the file start it may store) through an atomic pointer inside a read section; the
// main thread publishes a new record whenever the take or the arming changes and retires
// the old one through the epoch reclaimer. Before a writer goes with its take, the main
// thread waits until no reader can still hold a record naming it.

#include "project/tracks/audio/MAudioTrack.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/PAudioSegment.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/images/AudioImage.h"
#include "audio/images/AudioImageWriter.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/threads/FEpochReclaimer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MContext.h"
#include "model/MEventOperations.h"
#include "model/MListNode.h"
#include "model/MModelServices.h"
#include "model/MPlayer.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/PPool.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>

namespace lumetra {

namespace {

// handleMessage takes a message with this id as an idle tick and grows the take in progress.
constexpr uint32_t kIdleMessage = 1000;
// NaN marks an empty slot, so zero and negative times remain usable as file starts. NaN is unequal
// to itself, so the slot must be tested with std::isnan and not with ==.
constexpr double kNoFileStart = std::numeric_limits<double>::quiet_NaN();
// A partial first cycle pass counts as a take when it began this close after the left locator.
constexpr double kPartialPassTolerance = 1.0;
// A last cycle pass shorter than this share of the cycle leaves no take.
constexpr double kLastPassShare = 0.7;
// The range a dropped take widens the node's change to (global seconds).
constexpr double kWholeDay = 86400.0;

// A translation must keep exactly one %d, since takeName passes this text to snprintf as the
// format with a single integer.
UTranslatedString takeText{"Take %d"};

std::string takeName(int32_t number)
{
    char text[64];
    std::snprintf(text, sizeof text, takeText.getText(), number);
    return text;
}

// The cycle as the transport has it; none outside a cycle or with no length.
struct Cycle {
    bool on = false;
    double left = 0.0;
    double right = 0.0;
    double length = 0.0;
    // The locators are read afresh on each call, so a method takes one snapshot and uses it
    // throughout.
    static Cycle now()
    {
        Cycle c;
        TGTransport& transport = gTransport();
        c.left = transport.getLeftLocator().getValue();
        c.right = transport.getRightLocator().getValue();
        c.length = c.right - c.left;
        // The length test also guards passOf, which divides by the length whenever `on` is set.
        c.on = transport.isInsideCycle() && c.length > 0.0;
        return c;
    }
    // The pass of a time: the integer part of (t - L) / len, toward zero.
    int32_t passOf(double t) const { return on ? int32_t(std::trunc((t - left) / length)) : 0; }
};

} // namespace

// What the recorder's thread sees of the track. Apart from fileStart, the fields are filled in
// before publication and stay untouched afterwards, so the reader needs no lock; any other change
// means publishing a new record.
struct MAudioTrack::RecordFeed {
    MAudioTrack* owner = nullptr;
    // Shared ownership keeps the buffer alive for a reader after prepareRecord or setRecordFormat
    // has replaced the track's own pointer.
    std::shared_ptr<AudioImagePendingPeaks> pending;
    AudioImageWriter* writer = nullptr; // the take's, alive while this record may be read
    bool hasEvent = false;
    // The one field written after publication: the recorder's thread stores a time, and
    // applyFileStart takes it out on the main thread.
    std::atomic<double> fileStart{kNoFileStart};

    // Runs from the reclaimer once the record is out of reach. The count it lowers is the one
    // waitForRetiredFeeds watches, so a record freed in another way would leave that wait
    // spinning.
    static void destroy(const void* record)
    {
        auto* feed = static_cast<RecordFeed*>(const_cast<void*>(record));
        feed->owner->liveFeeds_.fetch_sub(1, std::memory_order_acq_rel);
        delete feed;
    }
};

// ---- Feeding (recorder's thread)

void MAudioTrack::feedRecordedAudio(const uint8_t* samples, int32_t frames, AudioStream*)
{
    if (!samples || frames <= 0)
        return;
    // The section must open before the pointer is loaded; otherwise the record could be retired
    // and freed between the load and its first use.
    FEpochReclaimer::ReadSection section;
    RecordFeed* feed = feed_.load(std::memory_order_acquire);
    if (!feed)
        return;
    if (AudioImageWriter* writer = feed->writer) {
        if (writer->hasFailed())
            return;
        // Peaks collected between arming and the start of the take go into the image first, so
        // that they precede this block as they did in time.
        if (feed->pending && feed->pending->getFrames() > 0)
            writer->takePending(*feed->pending);
        writer->append(samples, frames);
        return;
    }
    // Armed but without a writer: the block is kept as pending peaks until a record with a writer
    // is published.
    if (feed->pending)
        feed->pending->add(samples, frames);
}

// Returns false when there is no take to apply the time to. Otherwise the time waits in the record
// until the main thread next calls applyFileStart.
bool MAudioTrack::setRecordFileStart(double seconds)
{
    FEpochReclaimer::ReadSection section;
    RecordFeed* feed = feed_.load(std::memory_order_acquire);
    if (!feed || !feed->hasEvent)
        return false;
    feed->fileStart.store(seconds, std::memory_order_release);
    return true;
}

// True as soon as a record is published, which needs just a record context; neither a take nor an
// image writer has to exist.
bool MAudioTrack::hasRecordImage() const
{
    FEpochReclaimer::ReadSection section;
    return feed_.load(std::memory_order_acquire) != nullptr;
}

// ---- Publishing (main thread)

void MAudioTrack::publishFeed(bool withWriter)
{
    RecordFeed* feed = nullptr;
    // Without a record context a null pointer is published, and the feeding methods then return at
    // once.
    if (recordContext_) {
        feed = new RecordFeed;
        feed->owner = this;
        feed->pending = pending_;
        feed->hasEvent = recordEvent_ != nullptr;
        // Passing false withdraws the writer while the take still exists; recordStopped does so
        // before it finishes the clip.
        if (withWriter && recordEvent_ && createImagesDuringRecord())
            if (PAudioClip* clip = recordEvent_->getClip())
                if (PAudioImage* image = clip->getCurrentImage())
                    feed->writer = image->getWriter();
        // Counted before the exchange makes it visible, so the count is not below the number of
        // records a reader could reach.
        liveFeeds_.fetch_add(1, std::memory_order_acq_rel);
    }
    RecordFeed* old = feed_.exchange(feed, std::memory_order_seq_cst);
    if (old && feed) {
        // A file start the feeder stored but the idle pass has not applied yet moves on.
        const double start = old->fileStart.load(std::memory_order_acquire);
        if (!std::isnan(start) && feed->hasEvent)
            feed->fileStart.store(start, std::memory_order_release);
    }
    // A reader may still be inside the old record, so it is handed to the reclaimer and not
    // deleted here.
    if (old)
        FEpochReclaimer::retire(old, &RecordFeed::destroy);
}

// Blocks the main thread until the retired records are destroyed. After it returns, a writer or
// buffer named only by an old record is no longer in use by the recorder's thread.
void MAudioTrack::waitForRetiredFeeds()
{
    // Every record but the published one is gone once no reader can hold it: a reader
    // stays for one block at most.
    const int32_t keep = feed_.load(std::memory_order_acquire) ? 1 : 0;
    while (liveFeeds_.load(std::memory_order_acquire) > keep) {
        // Reclaiming runs RecordFeed::destroy for records that have become unreachable, and that
        // is what lowers the count tested here.
        FEpochReclaimer::reclaim();
        if (liveFeeds_.load(std::memory_order_acquire) > keep)
            std::this_thread::yield();
    }
}

void MAudioTrack::applyFileStart()
{
    RecordFeed* feed = feed_.load(std::memory_order_acquire);
    if (!feed || !recordEvent_ || !recordContext_)
        return;
    // The exchange empties the slot, so a stored start is applied once. The early return above
    // leaves the slot full for a later call.
    double time = feed->fileStart.exchange(kNoFileStart, std::memory_order_acq_rel);
    if (std::isnan(time))
        return;
    const Cycle cycle = Cycle::now();
    // Folds a time from a later cycle pass back into the first. With the left locator at 10 and a
    // length of 4, time 19 gives n = 2 and becomes 11.
    if (const int32_t n = cycle.passOf(time); n > 0)
        time -= n * cycle.length;
    const double start = recordContext_->eventStartToGlobal(recordEvent_);
    // The offset is the distance from the file's start to the event's start: an event at 12 whose
    // file begins at 11 gets an offset of 1 second.
    recordContext_->setEventOffsetFromGlobal(recordEvent_, start - time);
}

// ---- Arming

void MAudioTrack::prepareRecord(bool arm)
{
    // The lock has to be recursive, because disarming calls recordStopped, which takes it again.
    std::lock_guard<FRecursiveLock> hold(recordLock_);
    if (arm) {
        if (!recordContext_)
            recordContext_ = audioPlayer().findTrackContext(this);
        if (!pending_) {
            AudioImageSampleFormat format;
            format.channels = isStereo() ? 2 : 1;
            pending_ = std::make_shared<AudioImagePendingPeaks>(format);
        }
    } else {
        // Must come before the context is released, since recordStopped needs it to reach the node
        // and the macro. The null argument makes it drop the unfinished take.
        if (recordEvent_)
            recordStopped(nullptr);
        if (recordContext_) {
            recordContext_->release();
            recordContext_ = nullptr;
        }
        pending_.reset();
    }
    publishFeed();
    // Once this returns, no reader holds the record from before the change of arming.
    waitForRetiredFeeds();
}

void MAudioTrack::setRecordFormat(const AudioImageSampleFormat& format)
{
    std::lock_guard<FRecursiveLock> hold(recordLock_);
    if (!recordContext_)
        return;
    if (pending_) {
        const AudioImageSampleFormat& now = pending_->getFormat();
        // An unchanged format keeps the buffer and the peaks already in it; a new one starts with
        // an empty buffer.
        if (now.channels == format.channels && now.bitsPerSample == format.bitsPerSample &&
            now.bigEndian == format.bigEndian && now.isFloat == format.isFloat)
            return;
    }
    pending_ = std::make_shared<AudioImagePendingPeaks>(format);
    publishFeed();
}

void MAudioTrack::endRecording()
{
    prepareRecord(false);
    // A segment can outlive the disarming: recordStarted keeps it even when no take could be made,
    // and then prepareRecord has no take to stop.
    if (recordSegment_) {
        recordSegment_->release();
        recordSegment_ = nullptr;
    }
}

void MAudioTrack::setIdleReceiver(bool on)
{
    // Keeps registrations paired, so that repeated calls neither add the track twice nor remove it
    // twice.
    if (on == idleReceiver_)
        return;
    idleReceiver_ = on;
    if (MIdleHook* idle = MModelServices::instance().idle)
        on ? idle->addIdleReceiver(this) : idle->removeIdleReceiver(this);
}

// ---- The start of a take

bool MAudioTrack::recordStarted(PEvent* event)
{
    {
        std::lock_guard<FRecursiveLock> hold(recordLock_);
        // One take at a time: a second start is refused until recordStopped has cleared the event.
        if (recordEvent_)
            return false;
        auto* segment = dynamic_cast<PAudioSegment*>(event);
        // Retained before the old segment is released, so passing the same segment again cannot
        // free it in between.
        if (segment)
            segment->retain();
        if (recordSegment_)
            recordSegment_->release();
        recordSegment_ = segment;
        MDataNode* node = recordContext_ ? recordContext_->getNode() : nullptr;
        AudioStream* source = segment ? segment->getSourceStream() : nullptr;
        MRoot* root = recordContext_ ? recordContext_->getRoot() : nullptr;
        if (!node || !source || !root)
            return true;

        double t = segment->getStart();
        auto* clip = new PAudioClip(source);
        clip->setMediaFlags(PMediaDescriptor::kRecorded, true);
        if (PPool* pool = root->getPool())
            pool->addMedia(clip);
        auto* take = new MAudioEvent(clip);
        clip->release(); // the event and the pool hold it
        // The writer has to exist before publishFeed below, which looks it up in the clip's
        // current image. A writer created later would get no audio until the next publication.
        if (createImagesDuringRecord())
            if (PAudioImage* image = clip->getImage(true))
                if (AudioImageWriter* writer = image->createWriter())
                    writer->reset();
        recordEvent_ = take;
        if (AudioCluster* audio = clip->getAudio())
            audio->setRecording(true);

        const Cycle cycle = Cycle::now();
        cyclePass_ = 0;
        // A start in a later pass is folded into the cycle. With locators at 10 and 14, a start at
        // 19 gives pass 2 and an event start of 11. The pass is remembered so that growRecordEvent
        // reacts just to later ones.
        if (cycle.on && t > cycle.left) {
            cyclePass_ = cycle.passOf(t);
            t -= cyclePass_ * cycle.length;
        }
        recordContext_->setEventStartFromGlobal(take, t);
        take->setRecording(true);
        take->setPriority(node->nextPriority());
        if (MEvent* trackEvent = recordContext_->getTrackEvent())
            trackEvent->setRecording(true);

        // The macro stays open for the whole take. It collects this insertion, further cycle takes
        // and the overlap removal, and recordStopped closes it.
        recordMacro_ = root->beginRecordMacro();
        auto* insert = new MInsertCommand(take, node);
        // The command runs at once so the event shows while recording, and is then added to the
        // macro as already done.
        insert->executeNow();
        recordMacro_->addCommand(insert);
        publishFeed();
    }
    setIdleReceiver(true);
    return true;
}

// ---- The growing event

void MAudioTrack::growRecordEvent()
{
    // Context and event are used unchecked; handleMessage tests both under the record lock before
    // calling.
    MContext& context = *recordContext_;
    MAudioEvent* take = recordEvent_;
    MDataNode* node = context.getNode();
    PAudioClip* clip = take->getClip();
    // Comes first because the pass change below advances the event's offset from its present
    // value.
    applyFileStart();
    double now = gTransport().getPlayTimeSeconds();

    if (createImagesDuringRecord() && clip) {
        PAudioImage* image = clip->getCurrentImage();
        if (AudioImageWriter* writer = image ? image->getWriter() : nullptr) {
            // The coverage before and after the transfer bounds the redraw to the newly covered
            // frames.
            const int64_t before = writer->getFramesCovered();
            writer->transfer();
            const int64_t after = writer->getFramesCovered();
            if (after > before) {
                clip->extendChangedRange(double(before), double(after), false);
                clip->setChangeFlags(PAudioClip::kChangedWaveform);
                clip->changed(1);
            }
        }
    }

    const Cycle cycle = Cycle::now();
    if (cycle.on) {
        const int32_t n = cycle.passOf(now);
        if (n > cyclePass_) {
            cyclePass_ = n;
            // Works out the take number. Locators 10 and 14, start 11, now at 19: n is 2, m is 0
            // and rises to 1 because the partial first pass is not counted, so the name carries 2
            // - 1 + 1 = 2. A start exactly at 10 leaves m at 0 and gives 3.
            double s = recordSegment_ ? recordSegment_->getStart() : now;
            int32_t m = cycle.passOf(s);
            if (m > 0)
                s -= m * cycle.length;
            if (s > cycle.left)
                ++m;
            take->setDescription(takeName(n - m + 1).c_str());
            const double e = context.eventStartToGlobal(take);
            // How far the event's file offset moves on for the new pass: a full cycle, or, if the
            // event began inside the cycle, just the part up to the right locator. An event at 11
            // in a cycle from 10 to 14 moves by 3 and then starts at 10.
            double f = cycle.length;
            if (e > cycle.left) {
                f = cycle.right - e;
                context.setEventStartFromGlobal(take, cycle.left);
            }
            if (e < cycle.right)
                context.setEventEndFromGlobal(take, cycle.right);
            context.setEventOffsetFromGlobal(take, context.eventOffsetToGlobal(take) + f);
            node->extendChangedRange(context.globalToLocal(context.eventStartToGlobal(take)),
                                     context.eventEndLocal(take), false);
            node->changed(1);
        }
        if (n > 0)
            now -= n * cycle.length;
    }

    // The event only lengthens here. After a wrap its end already lies at the right locator and
    // `now` is folded back before it, so the event keeps covering the whole cycle.
    if (context.eventEndToGlobal(take) < now) {
        const double oldEnd = context.eventEndLocal(take);
        context.setEventEndFromGlobal(take, now);
        if (clip) {
            // The clip's length is counted in samples: an event of 2 seconds at a rate of 44100
            // gives 88200.
            const TTime length(clip->getTimeDomain(), take->getLength());
            clip->setLength(int64_t(length.convertInto(TTimeDomain(kDomainSamples, clip->getSampleRate()))));
        }
        node->extendChangedRange(oldEnd, context.eventEndLocal(take), false);
        node->changed(1);
    }
}

bool MAudioTrack::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kIdleMessage)) {
        std::lock_guard<FRecursiveLock> hold(recordLock_);
        if (recordEvent_ && recordContext_)
            growRecordEvent();
        return true;
    }
    if (message->is("Domain Changed")) {
        if (!recordContext_)
            return true;
        // Outside a punch-in it is enough to look up the context again and publish. During one,
        // the track is disarmed and armed anew, which drops the take in progress.
        if (!gTransport().isPunchedIn()) {
            std::lock_guard<FRecursiveLock> hold(recordLock_);
            recordContext_->release();
            recordContext_ = audioPlayer().findTrackContext(this);
            publishFeed();
        } else {
            prepareRecord(false);
            prepareRecord(true);
        }
        return true;
    }
    return MTrack::handleMessage(message);
}

// ---- The end of a take

void MAudioTrack::dropRecordEvent()
{
    MContext& context = *recordContext_;
    MDataNode* node = context.getNode();
    MRoot* root = context.getRoot();
    MAudioEvent* take = recordEvent_;
    if (PAudioClip* clip = take->getClip())
        root->cancelUpdate(clip); // the clip stays in the pool: its file holds the take
    // The node is without its root while the event leaves it; the root must be put back whether or
    // not the removal succeeds.
    node->setRoot(nullptr);
    if (node->removeEvent(take)) {
        take->removeNodeUser(node);
        // The take's commands must leave the macro too, or the macro would still refer to the
        // event. The reference is released only if that worked.
        if (recordMacro_ && recordMacro_->extractCommandsFor(node, take, nullptr)) {
            take->release();
            recordEvent_ = nullptr;
        }
    }
    node->setRoot(root);
    node->extendChangedRange(context.globalToLocal(0.0), context.globalToLocal(kWholeDay), false);
    node->changed(1);
}

namespace {

// Where a take's event lies: global start, file offset, end or length (seconds).
void placeTake(const MContext& context, MAudioEvent* event, const char* description, double start, double offset,
               double end)
{
    event->setDescription(description);
    context.setEventStartFromGlobal(event, start);
    context.setEventOffsetFromGlobal(event, offset);
    context.setEventEndFromGlobal(event, end);
}

} // namespace

// Splits a recording that runs past the right locator into events that share one clip. The caller
// ensures that the cycle is on, recStart lies before the right locator and recEnd after it.
// Returns the pre-roll part if there is one, otherwise null.
MEvent* MAudioTrack::finishCycleTake(double recStart, double recEnd, double fileStart)
{
    MContext& context = *recordContext_;
    MDataNode* node = context.getNode();
    const Cycle cycle = Cycle::now();
    const double L = cycle.left, R = cycle.right, len = cycle.length;
    node->extendChangedRange(context.globalToLocal(L), context.globalToLocal(R), false);
    // `rem` is the recorded time still to be placed, `k` the number of the last take, and `p` the
    // file offset at which the next pass begins.
    double rem = recEnd - recStart;
    int32_t k = 0;
    double p = L - fileStart;
    MAudioEvent* take = recordEvent_;
    MEvent* last = nullptr;

    // Moves the record event inside its node, which keeps its events in start order.
    auto replace = [&](MAudioEvent* event, const char* description, double start, double offset, double end) {
        node->removeEvent(event);
        placeTake(context, event, description, start, offset, end);
        node->addEvent(event);
    };
    PAudioClip* clip = recordEvent_->getClip();
    auto newEvent = [&](const char* description, double start, double offset, double length) {
        auto* event = new MAudioEvent(clip);
        event->setPriority(node->nextPriority());
        event->setSelected(true);
        placeTake(context, event, description, start, offset, start + length);
        auto* insert = new MInsertCommand(event, node);
        insert->executeNow();
        // Adding each insertion to the take's macro makes all passes of one recording a single
        // step.
        recordMacro_->addCommand(insert);
        return event;
    };

    if (recStart < L) {
        // The pre-roll before the cycle is a part of its own.
        replace(take, "", recStart, recStart - fileStart, L);
        last = take;
        take = nullptr;
        rem -= L - recStart;
    } else if (L < recStart) {
        // The recording began inside the cycle, so the next pass starts at the file position that
        // met the right locator, and `rem` counts from there.
        p = R - fileStart;
        rem -= R - recStart;
        if (rem >= len) {
            // A partial pass that began later than the tolerance gets no event when a full pass
            // follows: `take` stays set, and the loop below uses it for that full pass.
            if (recStart - L < kPartialPassTolerance) {
                replace(take, takeName(1).c_str(), recStart, recStart - fileStart, R);
                take = nullptr;
                k = 1;
            }
        } else {
            // Less than one full cycle follows, so both pieces are kept as unnumbered parts, and
            // clearing `rem` skips the loop.
            replace(take, "", recStart, recStart - fileStart, R);
            take = nullptr;
            if (rem > 0.0)
                newEvent("", L, p, rem);
            rem = 0.0;
        }
    }

    MAudioEvent* made = nullptr;
    while (rem > 0.0) {
        // Cycle 10 to 14, recorded from 10 to 21, file start 9.5: take 1 has offset 0.5, take 2
        // offset 4.5, and the remaining 3 seconds, being at least 2.8, become take 3 at offset
        // 8.5. Had it ended at 20, the last 2 seconds would get no event.
        const double length = std::min(rem, len);
        ++k;
        const std::string name = takeName(k);
        if (take) {
            replace(take, name.c_str(), L, p, L + length);
            made = take;
            take = nullptr;
        } else {
            made = newEvent(name.c_str(), L, p, length);
        }
        rem -= length;
        p += length;
        if (rem < kLastPassShare * len)
            break;
    }
    // A single take is not numbered.
    if (k == 1 && made)
        made->setDescription("");
    // Cycle takes are not returned: they lie on top of one another, and the caller removes
    // overlaps for the event it gets back.
    return last;
}

void MAudioTrack::snapRecordedEvent(MEvent* last)
{
    auto* event = dynamic_cast<MAudioEvent*>(last);
    const auto send = audioEditHooks().sendToApplication;
    if (!event || !recordContext_ || !send)
        return;
    MContext& context = *recordContext_;
    const double start = context.eventStartToGlobal(event);
    TTime time(gSecondsDomain, start);
    FMessage message("Record Snap");
    message.setInt("Mode", 0);
    message.setObject("Root", context.getRoot(), 0);
    message.setObject("Time", &time, 0);
    // The receiver answers through `time`, whose address the message carries; any result but 1
    // leaves the event without a snap point.
    if (send(&message) != 1)
        return;
    // A snapped time before the event is no use as a snap point, so the question is put again from
    // the event's start in the other mode.
    if (time.getValue() < start) {
        time = TTime(gSecondsDomain, start);
        message.setInt("Mode", 2);
        send(&message);
    }
    const double delta = context.globalToEventDuration(event, time.getValue() - start);
    // Strictly inside the event: a delta of zero, or one at or past the end, sets nothing.
    if (delta > 0.0 && delta < event->getLength()) {
        event->setSnapPoint(delta);
        // The marker counts from the clip's beginning, so the event's offset is added: delta 20 at
        // offset 100 gives 120.
        if (PAudioClip* clip = event->getClip())
            clip->setMarkerPosition(PAudioClip::kSyncPoint, int64_t(delta + event->getOffset()));
    }
}

// Finishes the take for a segment. A null event means recording is broken off: the kept segment is
// ended at the transport's position and the take is dropped.
bool MAudioTrack::recordStopped(PEvent* event)
{
    setIdleReceiver(false);
    TGTransport& transport = gTransport();
    MEvent* last = nullptr;
    {
        std::lock_guard<FRecursiveLock> hold(recordLock_);
        auto* segment = dynamic_cast<PAudioSegment*>(event);
        bool drop = false;
        if (!event) {
            segment = recordSegment_;
            if (!segment)
                return false;
            segment->setEnd(transport.getPositionSeconds());
            drop = true;
        }
        if (!segment)
            return false;
        const bool discarded = segment->hasFlag(kDiscardedSegment);
        drop = drop || discarded;
        double recStart = segment->getStart();
        double recEnd = segment->getEnd();
        const Cycle cycle = Cycle::now();
        // Start and end move by the same whole cycles, so the length is kept. With a cycle from 10
        // to 14, a segment from 19 to 25 becomes 11 to 17, and its end may still lie past the
        // right locator.
        if (const int32_t n = cycle.passOf(recStart); n > 0) {
            recStart -= n * cycle.length;
            recEnd -= n * cycle.length;
        }
        // The global time of the file's first sample; the start is then held at or after it, so
        // the offset cannot be negative.
        const double fileStart = recStart - segment->getOffset();
        if (recStart < fileStart)
            recStart = fileStart;
        // Without a take there is nothing to place. The kept segment stays until endRecording or
        // the next recordStarted releases it.
        if (!recordEvent_ || !recordContext_)
            return true;

        MContext& context = *recordContext_;
        MDataNode* node = context.getNode();
        MAudioEvent* take = recordEvent_;
        PAudioClip* clip = take->getClip();
        take->setRecording(false);
        take->setSelected(true);
        if (MEvent* trackEvent = context.getTrackEvent())
            trackEvent->setRecording(false);
        node->extendChangedRange(context.globalToLocal(recStart), context.globalToLocal(recEnd), false);
        // The writer goes with the finished recording: no reader may hold it then.
        RecordFeed* feed = feed_.load(std::memory_order_acquire);
        if (feed && feed->writer) {
            publishFeed(false);
            waitForRetiredFeeds();
        }
        applyFileStart();
        if (clip) {
            clip->finishRecording();
            clip->setOriginTime(fileStart + transport.getTimeOffset().getValue());
            // The event may not reach past the audio in the file: a file start of 10 with 3
            // seconds of audio limits an end of 14 to 13.
            const double clipSeconds = double(clip->getLength()) / clip->getSampleRate();
            if (clipSeconds < recEnd - fileStart)
                recEnd = fileStart + clipSeconds;
        }

        // A segment's end never lies before its start: a take without length is one that
        // ended before it began.
        if (drop || recEnd <= recStart) {
            // The file of a take that could not be written goes: nothing may refer to it.
            if (discarded && clip) {
                // Dropping the event and removing the clip from the pool can both give up
                // references, so one is held here until the pool is done with it.
                clip->retain();
                dropRecordEvent();
                if (PPool* pool = context.getRoot()->getPool())
                    pool->removeMedia(clip);
                clip->release();
            } else {
                dropRecordEvent();
            }
        } else if (!cycle.on || recStart >= cycle.right || recEnd <= cycle.right) {
            node->eventChanged(take, false);
            // The event is taken out before its start changes and added again afterwards, so the
            // node can sort it in at its new place.
            node->removeEvent(take);
            context.setEventStartFromGlobal(take, recStart);
            context.setEventOffsetFromGlobal(take, recStart - fileStart);
            context.setEventEndFromGlobal(take, recEnd);
            node->addEvent(take);
            last = take;
        } else {
            last = finishCycleTake(recStart, recEnd, fileStart);
        }

        // Cleared before publishing, so the new record has neither event nor writer and later
        // blocks go to the pending buffer.
        recordEvent_ = nullptr;
        if (recordSegment_) {
            recordSegment_->release();
            recordSegment_ = nullptr;
        }
        publishFeed();
        if (last && audioEventOperations().deletesOverlaps()) {
            auto* removal = new MRemoveOverlapsPostCommand(&context, last);
            removal->executeNow();
            // A removal that found nothing is released; otherwise the macro receives it, and it
            // must be added before the macro is closed below.
            if (removal->getCommandCount() > 0 && recordMacro_)
                recordMacro_->addCommand(removal);
            else
                removal->release();
        }
        if (recordMacro_) {
            context.getRoot()->endRecordMacro(recordMacro_);
            recordMacro_ = nullptr;
        }
    }
    // Runs after this method's own lock is released, as it calls out to the application. A dropped
    // take leaves `last` null and is not snapped.
    if (last)
        snapRecordedEvent(last);
    return true;
}

} // namespace lumetra
