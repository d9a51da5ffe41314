/*
 * Passes requests through the owned reader when one is set, else straight to the base queue, and
 * resets the queue before the reader.
 */
#include "audio/files/streams/PSegmentFeeder.h"

namespace lumetra {

PSegmentFeeder::PSegmentFeeder(PSegmentSource* owner) : PSegmentQueue(owner) {}

PSegmentFeeder::~PSegmentFeeder() = default;

PEvent* PSegmentFeeder::readSegment(PEvent* request) { return reader_ ? reader_->read(request) : next(request); }

void PSegmentFeeder::setReader(std::unique_ptr<Reader> reader) { reader_ = std::move(reader); }

void PSegmentFeeder::reset()
{
    PSegmentQueue::reset();
    if (reader_)
        reader_->reset();
}

} // namespace lumetra
