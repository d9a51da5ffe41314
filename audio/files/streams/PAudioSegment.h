#pragma once
// PAudioSegment: the playback event of one piece of audio: a source stream (retained through
// the event's source), a start and length on the time line and an offset into the source,
// all in seconds, and a gain. Clusters make them for a range of their frames; the players
// and the engine's feeders play them.
#include "model/playback/PEvent.h"

namespace lumetra {

class AudioStream;

class PAudioSegment : public PEvent {
    LUMETRA_DECLARE_CLASS(PAudioSegment, PEvent)
public:
    // Empty: no source, time -1.0, length and offset 0.0, gain 1.0.
    PAudioSegment() = default;
    // Over the stream (retained; null allowed).
    explicit PAudioSegment(AudioStream* source);
    // The other's source (retained), times and gain.
    PAudioSegment(const PAudioSegment& other) = default;
    PAudioSegment& operator=(const PAudioSegment&) = delete;
    CmObject* clone() const override { return new PAudioSegment(*this); }

    // The start on the time line is the event's time.
    double getStart() const { return getTime(); }
    void setStart(double start) { setTime(start); }
    // The source as the stream it is; null when there is none.
    AudioStream* getSourceStream() const;
    float getGain() const { return gain_; }
    // Never below 0.0.
    void setGain(float gain) { gain_ = gain < 0.0f ? 0.0f : gain; }

    // Start, length and offset as three 8-byte doubles.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    float gain_ = 1.0f;
};

} // namespace lumetra
