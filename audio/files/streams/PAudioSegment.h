#pragma once
// PAudioSegment: the playback event of one piece of audio: a source stream (retained through
// the event's source), a start and length on the time line and an offset into the source,
// all in seconds, and a gain. The audio player makes one per audio event (its source a
// cluster with the event's rendered fades in place, the clip's own stream kept as the base
// stream); clusters make them for a range of their frames; the engine's feeders play them.
#include "model/playback/PEvent.h"

namespace lumetra {

class AudioStream;
class CmIDLinkedList;

class PAudioSegment : public PEvent {
    LUMETRA_DECLARE_CLASS(PAudioSegment, PEvent)
public:
    // The start was cut to the play position when playback began inside the segment.
    static constexpr uint16_t kCutAtPlayFlag = 0x80;
    // Belongs to the output side; cleared with kCutAtPlayFlag when a segment becomes the
    // template of its pieces.
    static constexpr uint16_t kOutputFlag = 0x10;

    // Empty: no source, time -1.0, length and offset 0.0, gain 1.0.
    PAudioSegment() = default;
    // Over the stream (retained; null allowed).
    explicit PAudioSegment(AudioStream* source);
    // The other's output, source (retained), flags, gain, priority, lane, collect mode and
    // base stream (retained); its start, length and offset too when copyTimes, else none
    // (time -1.0, length and offset 0.0).
    PAudioSegment(const PAudioSegment& other, bool copyTimes);
    PAudioSegment(const PAudioSegment& other) : PAudioSegment(other, true) {}
    PAudioSegment& operator=(const PAudioSegment&) = delete;
    ~PAudioSegment() override;
    CmObject* clone() const override { return new PAudioSegment(*this); }

    // The start on the time line is the event's time.
    double getStart() const { return getTime(); }
    void setStart(double start) { setTime(start); }
    // The source as the stream it is; null when there is none.
    AudioStream* getSourceStream() const;
    float getGain() const { return gain_; }
    // Never below 0.0 (a negative volume plays as silence).
    void setGain(float gain) { gain_ = gain < 0.0f ? 0.0f : gain; }
    int32_t getPriority() const { return priority_; }
    void setPriority(int32_t priority) { priority_ = priority; }
    int32_t getLane() const { return lane_; }
    void setLane(int32_t lane) { lane_ = lane; }
    // Not 0 when the segment was collected for a start inside it (a chase pass).
    int32_t getCollectMode() const { return getChase(); }
    void setCollectMode(int32_t mode) { setChase(mode); }
    // The clip's own stream when the source is a cluster with fades in place, else none.
    AudioStream* getBaseStream() const { return base_; }
    // Retained; null allowed.
    void setBaseStream(AudioStream* stream);

    // Start, length and offset as three 8-byte doubles.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    AudioStream* base_ = nullptr; // retained
    float gain_ = 1.0f;
    int32_t priority_ = 0;
    int32_t lane_ = 0;
};

// The segments that play frames [start, start + count) of the stream, times in seconds of its
// rate from start on: a cluster's pieces, else one segment over the stream itself. The list
// becomes shared.
void collectStreamSegments(AudioStream& stream, int64_t start, int64_t count, CmIDLinkedList& list);

} // namespace lumetra
