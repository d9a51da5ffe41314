#pragma once
// Turns a time-ordered stream of playback segments that may overlap into one whose
// segments do not: where two overlap, the one of higher rank (then sub-rank; on a tie the
// later one) plays and the other is hidden for that stretch; a lower one that outlasts a
// higher one inside it resumes after it, as a copy one sub-rank lower. Users derive the
// output segment kind (createSegment) and give the source of the segments.

#include <cstdint>
#include <limits>

#include "model/playback/PEvent.h"

namespace lumetra {

// A playback segment with the two ranks its producer gives it (an audio event's vertical
// place and its placement value).
class PRankedSegment : public PEvent {
    LUMETRA_DECLARE_CLASS(PRankedSegment, PEvent)
public:
    PRankedSegment() = default;
    PRankedSegment(const PRankedSegment& other) = default;
    CmObject* clone() const override { return new PRankedSegment(*this); }

    int32_t getRank() const { return rank_; }
    void setRank(int32_t rank) { rank_ = rank; }
    int32_t getSubRank() const { return subRank_; }
    void setSubRank(int32_t subRank) { subRank_ = subRank; }
    // Rank first, then sub-rank; equal in both outranks neither.
    bool outranks(const PRankedSegment& other) const
    {
        return rank_ > other.rank_ || (rank_ == other.rank_ && subRank_ > other.subRank_);
    }

private:
    int32_t rank_ = 0;
    int32_t subRank_ = 0;
};

// What the reader reads: the segments in time order.
class PRankedSegmentSource {
public:
    virtual ~PRankedSegmentSource() = default;
    // The segment after `previous` (none: the first), one reference for the caller; none
    // at the end.
    virtual PRankedSegment* nextAfter(PRankedSegment* previous) = 0;
    // Every segment the source has still to give starts at or after this time. A source
    // that already holds all its segments answers infinity; one that is still being filled
    // (a track's queue during playback) answers how far it is filled, and answering none
    // then only means "nothing yet".
    virtual double horizon() const { return std::numeric_limits<double>::infinity(); }
};

class PLayeredSegmentReader {
public:
    // The source is not owned.
    explicit PLayeredSegmentReader(PRankedSegmentSource* source);
    PLayeredSegmentReader(const PLayeredSegmentReader&) = delete;
    PLayeredSegmentReader& operator=(const PLayeredSegmentReader&) = delete;
    virtual ~PLayeredSegmentReader();

    // The next segment that plays, in time order (the caller owns it), or none. Over a
    // source that is still being filled a segment reaching past its horizon comes out up
    // to the horizon only (the rest stays queued), and none comes while the first queued
    // segment starts at or after it: a segment not given yet could still win there.
    virtual PEvent* next();
    // Starts over from wherever the source now stands: nothing read ahead, nothing cut.
    virtual void reset();

    // The end of the last segment handed out, -1.0 before the first since a reset.
    double getCutTime() const { return cutTime_; }
    int32_t getQueuedCount() const { return queue_.getCount(); }

protected:
    // A new, empty output segment of the user's kind for the source segment.
    virtual PEvent* createSegment(PRankedSegment* segment) = 0;

private:
    // Reads ahead until the queue holds n segments or the source ends.
    void fillTo(int32_t n);
    // Reads on while the source's next segment may start at or before `time`: a segment
    // read too late would lose a stretch it wins.
    void readThrough(double time);
    bool readOne();
    // The first queued segment cut to start at the cut time; none when nothing is left.
    PRankedSegment* take();
    PEvent* emit(PRankedSegment* segment, double end);
    // p out to end, or only up to the source's horizon when that lies before end (the
    // rest goes back to the queue).
    PEvent* emitUpTo(PRankedSegment* p, double end);
    // The source's horizon; infinity once it has ended.
    double horizon() const;

    PEventQueue queue_;
    PRankedSegment* last_ = nullptr;
    PRankedSegmentSource* source_ = nullptr;
    // The source answered none after last_: asking again would start it over.
    bool sourceDone_ = false;
    double cutTime_ = -1.0;
};

void registerLayeredSegmentClasses();

} // namespace lumetra
