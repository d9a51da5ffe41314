#pragma once
// Streams that sit on another stream and cut the calls that reach it.
//
// FBufferedStream keeps one block of the underlying stream in memory. In write mode it
// never reads the block back: it keeps one range of written bytes per block (dirtyStart
// to the end of the written part) and writes that range out, which serves writers that
// go sequentially and seek back only to patch length fields. A write that neither meets
// nor overlaps the range writes the range out first, so no byte the caller did not write
// reaches the underlying stream. An underlying write that takes fewer bytes than offered
// is remembered: from then on writes answer 0 and hasWriteFailed tells.
//
// FBlockStreamReader reads the underlying stream ahead in blocks and serves small reads
// from the block; without a block (size 0) it reads straight through.

#include "foundation/containers/CmBuffer.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

class FBufferedStream : public FStream {
    LUMETRA_DECLARE_CLASS(FBufferedStream, FStream)
public:
    using FStream::read;
    using FStream::write;

    FBufferedStream() = default;
    // Holds one reference to stream (none: detached).
    FBufferedStream(FStream* stream, uint32_t bufferSize, bool writeMode);
    // A copy is detached: it would share the underlying stream without a reference.
    FBufferedStream(const FBufferedStream& other);
    ~FBufferedStream() override;
    CmObject* clone() const override { return new FBufferedStream(*this); }

    // Releases the current stream without flushing, takes a reference to the new one, its
    // byte order and its position; the buffer starts empty.
    void setStream(FStream* stream);
    FStream* getStream() const { return stream_; }
    // False when the buffer could not be allocated: use the underlying stream directly.
    bool isValid() override { return buffer_.getCapacity() != 0; }

    int64_t read(void* target, int64_t count) override;
    int64_t write(const void* source, int64_t count) override;
    // Modes 0, 1 and 2 (from the underlying stream's end; in write mode after a flush).
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return position_; }
    void rewind() override { seek(0, kSeekFromStart); }
    // Write mode: writes the dirty range of the block; the underlying stream itself is
    // not flushed. A short write shows in hasWriteFailed.
    void flush() override;
    // True once the underlying stream took fewer bytes than it was given: bytes written
    // through this stream have been lost. Only setStream clears it.
    bool hasWriteFailed() const { return writeFailed_; }

private:
    int64_t blockStart() const { return block_ * int64_t(buffer_.getCapacity()); }
    int64_t blockOf(int64_t position) const;
    // Writes the dirty range out and empties the buffer; false when bytes were lost.
    bool writeOut();

    FStream* stream_ = nullptr;
    CmBuffer buffer_;
    uint32_t dirtyStart_ = 0;
    int64_t block_ = 0;
    int64_t position_ = 0;
    bool writeMode_ = false;
    bool dirty_ = false;
    bool writeFailed_ = false;
};

class FBlockStreamReader : public FStream {
    LUMETRA_DECLARE_CLASS(FBlockStreamReader, FStream)
public:
    using FStream::read;
    using FStream::write;

    FBlockStreamReader() = default;
    // Holds one reference to stream; reads it ahead in blocks of blockSize bytes.
    FBlockStreamReader(FStream* stream, uint32_t blockSize);
    // A copy is detached, for the reason FBufferedStream's is.
    FBlockStreamReader(const FBlockStreamReader& other);
    ~FBlockStreamReader() override;
    CmObject* clone() const override { return new FBlockStreamReader(*this); }

    int64_t read(void* target, int64_t count) override;
    int64_t write(const void*, int64_t) override { return 0; }
    // Modes 0 and 1; within the current block only the counters move.
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return position_; }
    void rewind() override { seek(0, kSeekFromStart); }
    // Flushes the underlying stream and drops the read-ahead.
    void flush() override;

private:
    FStream* stream_ = nullptr;
    CmBuffer buffer_;
    int64_t position_ = 0;
    uint32_t consumed_ = 0;
    uint32_t left_ = 0;
};

} // namespace lumetra
