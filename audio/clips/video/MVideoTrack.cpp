/*
 * Delivers a video track's segments to the studio device on request. A refresh empties the queues,
 * lets the player fill the track's queue and notifies the connected input. The device's queries
 * then arrive at the output, whose segment queue takes segments from the track one by one, cuts
 * overlaps and answers the pieces in time order. Connecting and disconnecting tie this path to the
 * studio, the root and the player.
 */
#include "audio/clips/video/MVideoTrack.h"

#include "audio/clips/video/MVideoPlayer.h"
#include "devices/core/PDevice.h"
#include "devices/core/PSegmentQuery.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "model/MRoot.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <mutex>

namespace lumetra {

// ---- Segment queue

MVideoSegmentQueue::~MVideoSegmentQueue() { reset(); }

// Segments already taken from the source are held here alone, as pending pieces or as the
// look-ahead, so their references have to be released along with the base's state.
void MVideoSegmentQueue::reset()
{
    PSegmentQueue::reset();
    for (const Pending& piece : pending_)
        piece.segment->release();
    pending_.clear();
    if (lookAhead_)
        lookAhead_->release();
    lookAhead_ = nullptr;
}

void MVideoSegmentQueue::insert(PEvent* segment, double origin)
{
    const double time = segment->getTime();
    // Finds the first piece that must come after the new one. A piece at 4 with origin 4 goes
    // before one at 4 with origin 0; with equal time and origin, the new piece goes behind.
    auto place = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& piece) {
        const double other = piece.segment->getTime();
        return other > time || (other == time && piece.origin < origin);
    });
    pending_.insert(place, Pending{segment, origin});
}

bool MVideoSegmentQueue::fillLookAhead(PEvent* request)
{
    // Taking from the source removes the segment there, so one is kept aside until its start time
    // shows whether it is needed yet.
    if (!lookAhead_)
        lookAhead_ = PSegmentQueue::next(request);
    return lookAhead_ != nullptr;
}

void MVideoSegmentQueue::pullUntil(double until, PEvent* request)
{
    while (fillLookAhead(request) && lookAhead_->getTime() < until) {
        PEvent* segment = lookAhead_;
        // The reference moves on to the pending list; clearing the pointer keeps it from being
        // released twice and makes room for the next segment.
        lookAhead_ = nullptr;
        insert(segment, segment->getTime());
    }
}

// Take A from 0 to 10 and B from 4 to 6. A is cut to 0 to 4 and a rest from 4 to 10 is put behind
// B, keeping A's origin 0. B is answered next and moves the queue's time to 6, so the rest is
// trimmed to 6 to 10 and answered last.
PEvent* MVideoSegmentQueue::next(PEvent* request)
{
    for (;;) {
        // The source answers in time order: everything of it that starts no later than the
        // earliest pending piece is pending before a piece is taken.
        if (fillLookAhead(request) &&
            (pending_.empty() || lookAhead_->getTime() <= pending_.front().segment->getTime())) {
            PEvent* segment = lookAhead_;
            lookAhead_ = nullptr;
            insert(segment, segment->getTime());
            continue;
        }
        if (pending_.empty())
            return nullptr;
        // Copied, because erasing the front entry would invalidate a reference to it.
        const Pending first = pending_.front();
        pending_.erase(pending_.begin());
        PEvent* segment = first.segment;

        // Nothing before the queue's time is answered again. What is left of a piece
        // starts at the time and takes its place among the pieces there.
        const double now = getTime();
        // A negative queue time cuts nothing.
        if (now >= 0.0 && segment->getTime() < now) {
            if (segment->getEnd() <= now) {
                segment->release();
            } else {
                segment->trimStart(now - segment->getTime());
                // The trimmed piece is put back instead of answered at once, since another piece
                // may now come before it. It keeps its old origin, so trimming does not raise its
                // rank.
                insert(segment, first.origin);
            }
            continue;
        }

        // A segment that begins later cuts this one; this one's rest follows after it.
        pullUntil(segment->getEnd(), request);
        for (const Pending& other : pending_) {
            const double at = other.segment->getTime();
            if (at >= segment->getEnd())
                break;
            // Pieces with the same or an earlier origin do not cut this one; they are trimmed on
            // their own turn.
            if (other.origin <= first.origin || at <= segment->getTime())
                continue;
            auto* rest = new PVideoSegment();
            rest->setSource(segment->getSource());
            rest->setOrigin(segment->getOrigin());
            rest->setTime(at);
            // The rest must read the old end before trimEnd below shortens the segment.
            rest->setEnd(segment->getEnd());
            // Skips the part of the clip covered before the cut: offset 2 and a cut 4 seconds in
            // give 6.
            rest->setOffset(segment->getOffset() + (at - segment->getTime()));
            segment->trimEnd(segment->getEnd() - at);
            insert(rest, first.origin);
            // The insertion may move the vector's elements, so the loop cannot go on. One cut is
            // enough, as the rest is checked again when it is taken.
            break;
        }
        // The time moves forward only, so a piece that ends at or before it leaves it alone.
        if (segment->getEnd() > now)
            setTime(segment->getEnd());
        return segment;
    }
}

// ---- Output

MVideoOutput::MVideoOutput() : segmentQueue_(nullptr) {}

MVideoOutput::MVideoOutput(MVideoTrack* track, const char* name)
    : POutput(nullptr, name), track_(track), segmentQueue_(track)
{
}

// The copy reads from the same track but starts with an empty segment queue.
MVideoOutput::MVideoOutput(const MVideoOutput& other) : POutput(other), track_(other.track_), segmentQueue_(other.track_)
{
}

PEvent* MVideoOutput::pullEvent(double) { return segmentQueue_.next(nullptr); }

void MVideoOutput::rewind()
{
    segmentQueue_.reset();
    if (track_)
        track_->refresh();
}

void MVideoOutput::requestRefill()
{
    if (PPort* input = getConnection(0))
        input->notifySources(0);
}

intptr_t MVideoOutput::queryWith(intptr_t argument)
{
    PSegmentQuery* query = PSegmentQuery::from(argument);
    if (!query)
        return POutput::queryWith(argument);
    // Any kind other than kNext is treated as a rewind.
    if (query->kind == PSegmentQuery::kNext)
        query->segment = pullEvent(query->seconds);
    else
        rewind();
    return 1;
}

// ---- Track

MVideoTrack::MVideoTrack() : output_(new MVideoOutput(this, MVideoOutput::kName)) {}

MVideoTrack::MVideoTrack(const MVideoTrack& other)
    : MTrack(other), PSegmentSource(), output_(new MVideoOutput(this, MVideoOutput::kName))
{
}

MVideoTrack::~MVideoTrack()
{
    if (isConnected())
        disconnect();
    // Connections are cut before the reference is released, since the output points back to this
    // track without counting it.
    output_->disconnectAll();
    output_->release();
}

void MVideoTrack::reconnectOutput()
{
    PStudio* studio = PStudio::getStudio();
    PDevice* device = studio ? studio->findDeviceByName(kDeviceName) : nullptr;
    // A remembered device means an earlier connection, which is taken off before the pointer is
    // replaced.
    if (videoDevice_)
        output_->detach(output_->getConnection(0));
    videoDevice_ = device;
    if (!device)
        return;
    if (PPort* input = device->getInput(0))
        output_->connect(input);
}

bool MVideoTrack::connect()
{
    if (isConnected())
        return false;
    // The base marks the connection and joins the root's play-context receivers; a
    // connection kind of "none" connects nothing more.
    MTrack::connect();
    if (PStudio* studio = PStudio::getStudio())
        studio->addDependent(this);
    reconnectOutput();
    if (MVideoPlayer* player = MVideoPlayer::getInstance())
        player->addTrack(this);
    // Comes last because the request to refill reaches the device only through a connected output.
    if (MRoot* root = getRoot(); root && root->isActiveRoot())
        refresh();
    return true;
}

void MVideoTrack::disconnect()
{
    // The order matters: the queues are emptied, then the device is notified while the input is
    // still connected, so it finds nothing to fetch. These steps run even when the track is not
    // connected.
    flushQueue();
    output_->requestRefill();
    output_->disconnectAll();
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->dispatch();
    videoDevice_ = nullptr;
    if (!isConnected())
        return;
    MTrack::disconnect();
    if (MVideoPlayer* player = MVideoPlayer::getInstance())
        player->removeTrack(this);
    if (PStudio* studio = PStudio::getStudio())
        studio->removeDependent(this);
}

void MVideoTrack::update(CmObject* sender, int32_t hint)
{
    if (isConnected() && sender == PStudio::getStudio() && hint == PStudio::kHintDevicesChanged)
        reconnectOutput();
}

bool MVideoTrack::handleMessage(FMessage* message)
{
    if (message && message->is("PlayContextChanged")) {
        refresh();
        return true;
    }
    return MTrack::handleMessage(message);
}

void MVideoTrack::refresh()
{
    // Without emptying first, events still queued from the last fill would be queued a second
    // time.
    flushQueue();
    if (MVideoPlayer* player = MVideoPlayer::getInstance())
        player->fillTrack(this, gTransport().getPlayTimeSeconds());
    output_->requestRefill();
}

void MVideoTrack::flushQueue()
{
    std::lock_guard<FLock> hold(getLock());
    MTrack::flushQueue();
    // Segments not yet taken sit in the track's queue, those taken but not answered in the
    // output's. Emptying just one would let old segments through.
    output_->getSegmentQueue().reset();
}

PEvent* MVideoTrack::takeSegment()
{
    // The queue's reference goes to the caller.
    std::lock_guard<FLock> hold(getLock());
    return static_cast<PEvent*>(getQueue().removeFirst());
}

// ---- Registration

void registerVideoTrackClasses()
{
    registerClass<MVideoTrack>(MTrack::classRecord(), &createDefaultInstance<MVideoTrack>, MTrack::kStoredVersion);
    registerClass<MVideoOutput>(POutput::classRecord(), &createDefaultInstance<MVideoOutput>);
}

} // namespace lumetra
