#pragma once
// PSegmentFeeder: the segment queue of audio tracks. It hands a track's output its audio
// segments in order; a segment over a cluster (a clip's edited audio, or its audio with
// rendered fades in place) is handed on as one segment per piece of the cluster's files,
// since the engine streams files, not clusters.
#include "model/playback/PSegmentQueue.h"

namespace lumetra {

class PAudioSegment;

class PSegmentFeeder : public PSegmentQueue {
public:
    explicit PSegmentFeeder(PSegmentSource* owner = nullptr);
    ~PSegmentFeeder() override;

    // The segment held back from the previous call, else the next queued one, unchanged;
    // one reference for the caller.
    PEvent* nextSegment(PEvent* request);
    // The next segment as the engine plays it: a cluster segment becomes its pieces, the
    // first answered now, the others held back for the following calls. A cluster piece
    // without a stream is silence and gets no segment. One reference for the caller.
    PEvent* readSegment(PEvent* request);
    // A new segment (one reference) with the segment's output, flags, gain, lane, priority
    // and base stream but no times and no source. A segment marked as cut at the play
    // position loses that mark (and the output side's 0x10) once its first piece is made.
    PAudioSegment* templateFrom(PAudioSegment& segment);
    // The base queue's reset, and what is held back is released.
    void reset() override;

    int32_t getHeldCount() const { return heldBack_.getCount(); }

private:
    // The pieces of a cluster segment not yet handed out, in order; owned.
    CmIDLinkedList heldBack_;
};

} // namespace lumetra
