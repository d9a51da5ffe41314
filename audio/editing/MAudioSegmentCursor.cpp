/*
 * Turns a series of audio occurrences into pieces that each play one stretch of one file. The
 * reader makes the occurrences from ranked wrappers; the cursor takes one, finds the cluster
 * segment under its position and returns a piece for it. The occurrence and the position outlive
 * the call, so one occurrence can give pieces over several calls before the next is fetched. Times
 * become whole frames before they are added or compared, and seconds again only when a piece is
 * filled in. A reset places the reader first and then drops the occurrence in hand.
 */
#include "audio/editing/MAudioSegmentCursor.h"

#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/PAudioSegment.h"
#include "foundation/object/FClass.h"
#include "model/MRoot.h"
#include "model/MTrack.h"

#include <cmath>
#include <mutex>

namespace lumetra {

// ---- The reader's source segment

PRankedAudioSegment::PRankedAudioSegment(PAudioSegment* occurrence) : occurrence_(occurrence)
{
    // Without an occurrence the base's default times and ranks stay, and the destructor has
    // nothing to release.
    if (!occurrence_)
        return;
    occurrence_->retain();
    setTime(occurrence_->getStart());
    setLength(occurrence_->getLength());
    setOffset(occurrence_->getOffset());
    setSource(occurrence_->getSource());
    setRank(occurrence_->getLane());
    setSubRank(occurrence_->getPriority());
}

PRankedAudioSegment::PRankedAudioSegment(const PRankedAudioSegment& other)
    : PRankedSegment(other), occurrence_(other.occurrence_)
{
    // Both copies release in their destructors, so the copy needs a reference of its own.
    if (occurrence_)
        occurrence_->retain();
}

PRankedAudioSegment::~PRankedAudioSegment()
{
    if (occurrence_)
        occurrence_->release();
}

// ---- The reader

PAudioSegment* PAudioEventReader::nextOccurrence() { return static_cast<PAudioSegment*>(next()); }

void PAudioEventReader::locate(intptr_t) { reset(); }

PEvent* PAudioEventReader::createSegment(PRankedSegment* segment)
{
    PAudioSegment* occurrence = static_cast<PRankedAudioSegment*>(segment)->getOccurrence();
    auto* made = occurrence ? new PAudioSegment(*occurrence, false) : new PAudioSegment;
    // The copied occurrence may bring its source along; either way the result leaves here without
    // one.
    made->setSource(nullptr);
    return made;
}

// ---- The cursor

MAudioSegmentCursor::MAudioSegmentCursor(PAudioEventReader* source, MTrack* track) : source_(source), track_(track) {}

MAudioSegmentCursor::MAudioSegmentCursor(PAudioEventReader* source, MRoot* root) : source_(source), root_(root) {}

MAudioSegmentCursor::~MAudioSegmentCursor() { finish(); }

void MAudioSegmentCursor::finish()
{
    if (current_)
        current_->release();
    // Cleared so that a second call, such as the destructor's after a reset, releases nothing
    // twice.
    current_ = nullptr;
}

void MAudioSegmentCursor::reset(intptr_t argument)
{
    if (source_)
        source_->locate(argument);
    finish();
    position_ = 0;
}

double MAudioSegmentCursor::getSampleRate() const
{
    // A track takes precedence: one without a root gives 0 and does not fall back on root_.
    MRoot* root = track_ ? track_->getRoot() : root_;
    return root ? double(root->getSampleRate()) : 0.0;
}

PAudioSegment* MAudioSegmentCursor::next()
{
    if (!source_ || (!track_ && !root_))
        return nullptr;
    const double rate = getSampleRate();
    // Tested before an occurrence is fetched, so none is lost; the negated form also stops a NaN.
    if (!(rate > 0.0))
        return nullptr;
    // The nearest frame of a time, and the time of a frame.
    auto frames = [rate](double seconds) { return int64_t(std::floor(seconds * rate + 0.5)); };
    auto seconds = [rate](int64_t frame) { return double(frame) / rate; };
    for (;;) {
        bool taken = false;
        if (!current_) {
            current_ = source_->nextOccurrence();
            if (!current_)
                return nullptr;
            taken = true;
        }
        AudioStream* stream = current_->getSourceStream();
        if (!stream || !stream->isA("AudioCluster")) {
            // A plain file streams as it is.
            PAudioSegment* whole = current_;
            // The reference passes to the caller, hence no release here.
            current_ = nullptr;
            return whole;
        }
        auto* cluster = static_cast<AudioCluster*>(stream);
        // The project frame at which the cluster's frame 0 would lie. At 48000 Hz, a start of 10 s
        // and an offset of 2 s give origin 384000 and first 480000, so position_ begins at 96000.
        const int64_t origin = frames(current_->getStart() - current_->getOffset());
        const int64_t first = frames(current_->getStart());
        const int64_t last = frames(current_->getEnd());
        if (taken)
            position_ = first - origin;
        AClusterSegment* segment = cluster->findSegment(position_);
        if (!segment) {
            finish();
            continue;
        }
        int64_t startFrame = 0;
        int64_t offsetFrame = 0;
        // With position_ 96000 and a segment starting at 100800, the piece starts 4800 frames
        // after first, at 484800.
        if (position_ < segment->getStart()) {
            // Silence in the cluster first: the piece starts after it.
            startFrame = first + (segment->getStart() - position_);
            if (startFrame >= last) {
                finish();
                continue;
            }
            offsetFrame = segment->getOffset();
        } else {
            startFrame = origin + position_;
            // A position 6000 frames into a segment whose offset is 500 reads the file from frame
            // 6500.
            offsetFrame = segment->getOffset() + (position_ - segment->getStart());
        }
        auto* piece = new PAudioSegment;
        AudioStream* file = segment->getStream();
        {
            // Clusters on other threads share the file: its count changes under its lock.
            std::lock_guard<AudioStream> guard(*file);
            piece->setSource(file);
        }
        piece->setGain(current_->getGain());
        piece->setStart(seconds(startFrame));
        piece->setOffset(seconds(offsetFrame));
        bool finished = false;
        position_ = segment->getEnd();
        // The piece ends with its segment or with the occurrence, whichever comes first. With
        // origin 384000 and a segment end of 120000 the segment ends at 504000; a last of 500000
        // would cut it there.
        if (origin + position_ < last) {
            piece->setEnd(seconds(origin + position_));
            if (AClusterSegment* following = cluster->nextSegment(segment)) {
                // Jumps over any silence between segments; a following segment that starts at or
                // after last ends the occurrence now.
                position_ = following->getStart();
                finished = origin + position_ >= last;
            } else {
                finished = true;
            }
        } else {
            piece->setEnd(seconds(last));
            finished = true;
        }
        if (finished)
            finish();
        return piece;
    }
}

void registerAudioSegmentCursorClasses()
{
    registerClass<PRankedAudioSegment>(PRankedSegment::classRecord(), &createDefaultInstance<PRankedAudioSegment>);
}

} // namespace lumetra
