#pragma once
// What a track's output streams: the audio event reader reads the track's event segments
// (each over its event's cluster) as one stream without overlaps, the higher-ranked event
// playing where two overlap, and the audio segment cursor cuts each of what it gives along
// the cluster's segments, one PAudioSegment per stretch of one file, every time and offset
// on a whole frame of the project's sample rate.
#include <cstdint>

#include "model/playback/PLayeredSegmentReader.h"

namespace lumetra {

class AudioStream;
class MRoot;
class MTrack;
class PAudioSegment;

// A source segment of the audio event reader: the event's segment (retained) with its lane
// as the rank and its priority as the sub-rank.
class PRankedAudioSegment : public PRankedSegment {
    LUMETRA_DECLARE_CLASS(PRankedAudioSegment, PRankedSegment)
public:
    PRankedAudioSegment() = default;
    // The segment's times, source and ranks; the segment is retained.
    explicit PRankedAudioSegment(PAudioSegment* occurrence);
    PRankedAudioSegment(const PRankedAudioSegment& other);
    PRankedAudioSegment& operator=(const PRankedAudioSegment&) = delete;
    ~PRankedAudioSegment() override;
    CmObject* clone() const override { return new PRankedAudioSegment(*this); }

    PAudioSegment* getOccurrence() const { return occurrence_; }

private:
    PAudioSegment* occurrence_ = nullptr;
};

class PAudioEventReader : public PLayeredSegmentReader {
public:
    // The source is not owned; it gives PRankedAudioSegments.
    explicit PAudioEventReader(PRankedSegmentSource* source) : PLayeredSegmentReader(source) {}

    // The next event occurrence that plays (the caller owns it): a copy of an event's
    // segment with the stretch of it that is not hidden, or none.
    PAudioSegment* nextOccurrence();
    // The source is placed by its owner; the reader starts over from wherever it stands.
    virtual void locate(intptr_t argument);

protected:
    // The event segment's gain, flags, lane, priority and base stream, no times.
    PEvent* createSegment(PRankedSegment* segment) override;
};

class MAudioSegmentCursor {
public:
    // The sample rate is the track's project's.
    MAudioSegmentCursor(PAudioEventReader* source, MTrack* track);
    // The sample rate is the root's.
    MAudioSegmentCursor(PAudioEventReader* source, MRoot* root);
    MAudioSegmentCursor(const MAudioSegmentCursor&) = delete;
    MAudioSegmentCursor& operator=(const MAudioSegmentCursor&) = delete;
    ~MAudioSegmentCursor();

    // The next piece (the caller owns it): over one file, with the occurrence's gain, or
    // none when nothing is left, without a source, without a track or root, or with a
    // sample rate of 0 or below. An occurrence over a plain stream is its own one piece.
    PAudioSegment* next();
    // The source is located by the argument; the occurrence being cut is dropped.
    void reset(intptr_t argument);

    double getSampleRate() const;

private:
    // Drops the occurrence being cut.
    void finish();

    PAudioEventReader* source_ = nullptr;
    MTrack* track_ = nullptr;
    MRoot* root_ = nullptr;
    PAudioSegment* current_ = nullptr; // retained
    // The next frame of the current occurrence's cluster to play.
    int64_t position_ = 0;
};

void registerAudioSegmentCursorClasses();

} // namespace lumetra
