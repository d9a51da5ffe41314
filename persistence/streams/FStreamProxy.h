#pragma once
// FStreamProxy: a stream over a window (start, length) of another stream, the way a file
// stored inside an archive is read in place. Every transfer positions the source first,
// so several proxies can share one source. The source is not owned.

#include "persistence/streams/FStream.h"

namespace lumetra {

class FStreamProxy : public FStream {
    LUMETRA_DECLARE_CLASS(FStreamProxy, FStream)
public:
    using FStream::read;
    using FStream::write;

    // Without a source: read, write, seek and tell answer -1.
    FStreamProxy() = default;
    // A length of 0 or less means the window has no end. The byte order is the source's.
    FStreamProxy(FStream* source, int64_t start, int64_t length, int32_t flag);
    FStreamProxy(const FStreamProxy& other) = default;
    CmObject* clone() const override { return new FStreamProxy(*this); }

    // The transfer is cut so that it ends at the window's end; 0 there.
    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* buffer, int64_t count) override;
    // The new position is kept inside the window; answers it relative to the start.
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return source_ ? position_ - start_ : -1; }
    void rewind() override { position_ = start_; }
    void flush() override;

    FStream* getSource() const { return source_; }
    int64_t getStart() const { return start_; }
    int64_t getLength() const { return length_; }
    int32_t getFlag() const { return flag_; }

private:
    // The bytes a transfer of count may move from the position.
    int64_t allowed(int64_t count) const;
    // Moves at most count bytes at the position through move(n), which answers the
    // source's count; the position follows the source.
    template <class Move>
    int64_t transfer(int64_t count, Move&& move);

    FStream* source_ = nullptr;
    int64_t start_ = 0;
    int64_t position_ = 0; // absolute, in the source
    int64_t length_ = 0;
    int32_t flag_ = 0;
};

} // namespace lumetra
