#include "audio/files/streams/PSegmentFeeder.h"

#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/PAudioSegment.h"

#include <mutex>
#include <vector>

namespace lumetra {

PSegmentFeeder::PSegmentFeeder(PSegmentSource* owner) : PSegmentQueue(owner)
{
    heldBack_.setOwnershipMode(CmContainer::kModeOwned);
}

PSegmentFeeder::~PSegmentFeeder() { heldBack_.removeAll(); }

PEvent* PSegmentFeeder::nextSegment(PEvent* request)
{
    if (CmIDLink* held = heldBack_.removeFirst())
        return static_cast<PEvent*>(held);
    return next(request);
}

PAudioSegment* PSegmentFeeder::templateFrom(PAudioSegment& segment)
{
    auto* made = new PAudioSegment(segment, false);
    made->setSource(nullptr);
    if (segment.hasFlag(PAudioSegment::kCutAtPlayFlag))
        segment.setFlags(uint16_t(segment.getFlags() & ~(PAudioSegment::kCutAtPlayFlag | PAudioSegment::kOutputFlag)));
    return made;
}

PEvent* PSegmentFeeder::readSegment(PEvent* request)
{
    for (;;) {
        PEvent* next = nextSegment(request);
        auto* segment = dynamic_cast<PAudioSegment*>(next);
        AudioStream* source = segment ? segment->getSourceStream() : nullptr;
        if (!source || !source->isA("AudioCluster"))
            return next;
        auto* cluster = static_cast<AudioCluster*>(source);
        // The segment's span in the cluster's frames, rounded as the engine rounds.
        const double rate = cluster->getSampleRate();
        const auto from = int64_t(segment->getOffset() * rate + 0.5);
        const auto count = int64_t(segment->getLength() * rate + 0.5);
        CmIDLinkedList pieces;
        cluster->collectEvents(pieces, from, count);
        std::vector<PAudioSegment*> made;
        while (CmIDLink* link = pieces.removeFirst()) {
            auto* piece = static_cast<PAudioSegment*>(link);
            PAudioSegment* part = templateFrom(*segment);
            part->setTime(segment->getStart() + piece->getStart());
            part->setLength(piece->getLength());
            part->setOffset(piece->getOffset());
            // Clusters on other threads share the file: its count changes under its lock.
            AudioStream* file = piece->getSourceStream();
            {
                std::lock_guard<AudioStream> guard(*file);
                part->setSource(file);
                piece->release();
            }
            made.push_back(part);
        }
        segment->release();
        if (made.empty())
            continue; // all silence: the output fills the gap
        for (size_t i = 1; i < made.size(); ++i)
            heldBack_.add(made[i]);
        return made.front();
    }
}

void PSegmentFeeder::reset()
{
    PSegmentQueue::reset();
    heldBack_.removeAll();
}

} // namespace lumetra
