#include "model/playback/PLayeredSegmentReader.h"

#include "foundation/object/FClass.h"

#include <limits>

namespace lumetra {

namespace {

PRankedSegment* ranked(PEvent* event) { return static_cast<PRankedSegment*>(event); }

} // namespace

PLayeredSegmentReader::PLayeredSegmentReader(PRankedSegmentSource* source) : source_(source) {}

PLayeredSegmentReader::~PLayeredSegmentReader() { reset(); }

void PLayeredSegmentReader::reset()
{
    queue_.removeAll();
    if (last_)
        last_->release();
    last_ = nullptr;
    sourceDone_ = false;
    cutTime_ = -1.0;
}

bool PLayeredSegmentReader::readOne()
{
    if (!source_ || sourceDone_)
        return false;
    PRankedSegment* read = source_->nextAfter(last_);
    if (!read) {
        // A source still being filled gives more later; a finished one would start over.
        sourceDone_ = source_->horizon() == std::numeric_limits<double>::infinity();
        return false;
    }
    if (last_)
        last_->release();
    last_ = read;
    read->retain();
    queue_.insertSorted(read);
    // The queue holds its own reference.
    read->release();
    return true;
}

void PLayeredSegmentReader::fillTo(int32_t n)
{
    while (queue_.getCount() < n && readOne()) {
    }
}

void PLayeredSegmentReader::readThrough(double time)
{
    while ((!last_ || last_->getTime() <= time) && readOne()) {
    }
}

PRankedSegment* PLayeredSegmentReader::take()
{
    for (;;) {
        fillTo(1);
        PEvent* head = queue_.getFirstEvent();
        if (!head)
            return nullptr;
        // A queued remainder may start after segments the source has not given yet.
        readThrough(head->getTime());
        PRankedSegment* segment = ranked(static_cast<PEvent*>(queue_.removeFirst()));
        const double d = cutTime_ >= 0.0 && segment->getTime() < cutTime_ ? cutTime_ - segment->getTime() : 0.0;
        if (d >= segment->getLength() || (d > 0.0 && segment->getEnd() <= cutTime_)) {
            // Wholly before what was handed out already.
            segment->release();
            continue;
        }
        if (d > 0.0) {
            const double end = segment->getEnd();
            segment->trimStart(d);
            // Exactly at the cut: start + (cut - start) can miss it by a rounding, and a
            // segment starting there would then come out with no length.
            segment->setTime(cutTime_);
            segment->setEnd(end);
        }
        return segment;
    }
}

PEvent* PLayeredSegmentReader::emit(PRankedSegment* segment, double end)
{
    cutTime_ = end;
    PEvent* out = createSegment(segment);
    if (out) {
        out->setTime(segment->getTime());
        out->setOffset(segment->getOffset());
        out->setSource(segment->getSource());
        out->setEnd(end);
    }
    segment->release();
    return out;
}

double PLayeredSegmentReader::horizon() const
{
    return source_ && !sourceDone_ ? source_->horizon() : std::numeric_limits<double>::infinity();
}

PEvent* PLayeredSegmentReader::emitUpTo(PRankedSegment* p, double end)
{
    const double limit = horizon();
    if (end <= limit)
        return emit(p, end);
    // The rest waits for what the source gives up to the horizon, at p's own ranks.
    const double pEnd = p->getEnd();
    auto* rest = static_cast<PRankedSegment*>(p->clone());
    rest->trimStart(limit - rest->getTime());
    rest->setTime(limit);
    rest->setEnd(pEnd);
    queue_.insertSorted(rest);
    rest->release();
    return emit(p, limit);
}

PEvent* PLayeredSegmentReader::next()
{
    // A loop rather than a call of itself: a long chain of hidden segments cannot run the
    // stack out.
    for (;;) {
        fillTo(2);
        PRankedSegment* p = take();
        if (!p)
            return nullptr;
        const double start = p->getTime();
        const double end = p->getEnd();
        if (start >= horizon()) {
            // A segment the source has still to give may start with p and win.
            queue_.insertSorted(p);
            p->release();
            return nullptr;
        }
        // The last candidate that p outranks and that stays queued; the next candidate
        // follows it (none: the queue's first).
        PEvent* kept = nullptr;
        bool first = true;
        for (;;) {
            PEvent* q = kept ? kept->getNextEvent() : queue_.getFirstEvent();
            if (!q) {
                fillTo(queue_.getCount() + 1);
                q = kept ? kept->getNextEvent() : queue_.getFirstEvent();
            }
            if (q) {
                readThrough(q->getTime());
                q = kept ? kept->getNextEvent() : queue_.getFirstEvent();
            }
            if (!q || q->getTime() >= end)
                return emitUpTo(p, end);
            PRankedSegment* candidate = ranked(q);
            const bool inside = candidate->getEnd() < end;
            if (!p->outranks(*candidate)) {
                // A queued rest may start past what the source has given.
                if (candidate->getTime() > horizon())
                    return emitUpTo(p, candidate->getTime());
                if (inside) {
                    auto* rest = static_cast<PRankedSegment*>(p->clone());
                    rest->setSubRank(rest->getSubRank() - 1);
                    rest->trimStart(candidate->getEnd() - rest->getTime());
                    queue_.insertSorted(rest);
                    rest->release();
                }
                if (candidate->getTime() > start)
                    return emit(p, candidate->getTime());
                p->release();
                break;
            }
            if (first && inside)
                queue_.unlink(candidate); // hidden wholly under p
            else
                kept = candidate;
            first = false;
        }
    }
}

void registerLayeredSegmentClasses()
{
    registerClass<PRankedSegment>(PEvent::classRecord(), &createDefaultInstance<PRankedSegment>);
}

} // namespace lumetra
