#pragma once
// What a channel's input asks the output connected to it (a track's audio output) through
// `PPort::querySourcesWith`: the next playback segment up to a time, or a move of the
// source to a time. The argument is a pointer to this record; an output that does not
// know the record (its magic word) answers 0.

#include <cstdint>

namespace lumetra {

class PEvent;

struct PSegmentQuery {
    static constexpr uint32_t kMagic = 0x50534551; // 'PSEQ'
    enum Kind : int32_t { kNext = 1, kSeek = 2 };

    uint32_t magic = kMagic;
    Kind kind = kNext;
    double seconds = 0.0;
    // kNext: the segment (one reference for the asker), or none.
    PEvent* segment = nullptr;

    // The record behind a query argument, or none.
    static PSegmentQuery* from(intptr_t argument)
    {
        auto* query = reinterpret_cast<PSegmentQuery*>(argument);
        return query && query->magic == kMagic ? query : nullptr;
    }
};

} // namespace lumetra
