#pragma once
// PSegmentFeeder: the segment queue of audio tracks. It hands a track's output its audio
// segments in order. The engine streams files, not clusters, and plays one segment at a
// time: the reader the audio editing layer gives the feeder (the audio event reader and
// the audio segment cursor over the track) turns the queued event segments into that.
#include "model/playback/PSegmentQueue.h"

#include <memory>

namespace lumetra {

class PSegmentFeeder : public PSegmentQueue {
public:
    // What reads the queued segments for the output.
    class Reader {
    public:
        virtual ~Reader() = default;
        // The next segment as the engine plays it (one reference for the caller), or none.
        virtual PEvent* read(PEvent* request) = 0;
        // Drops what it has read ahead; called when the feeder is reset.
        virtual void reset() = 0;
    };

    explicit PSegmentFeeder(PSegmentSource* owner = nullptr);
    ~PSegmentFeeder() override;

    // The next queued segment, unchanged; one reference for the caller.
    PEvent* nextSegment(PEvent* request) { return next(request); }
    // The next segment as the engine plays it: through the reader; without one, the next
    // queued segment unchanged.
    PEvent* readSegment(PEvent* request);
    // The feeder owns the reader; it reads the feeder through nextSegment.
    void setReader(std::unique_ptr<Reader> reader);
    Reader* getReader() const { return reader_.get(); }
    // The base queue's reset, and the reader's.
    void reset() override;

private:
    std::unique_ptr<Reader> reader_;
};

} // namespace lumetra
