#pragma once
// Compression as a pluggable service: an engine (a component of the category
// "Compression Engine") hands out compressors and decompressors, and FCompressionStream
// puts one of them behind the stream interface. Compressed data is one zlib-style stream
// with no framing of its own; its stored size is known from outside.

#include "foundation/misc/UniqueID.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

inline constexpr const char* kCompressionEngineCategory = "Compression Engine";

class FCompressor {
public:
    virtual ~FCompressor() = default;
    // Starts a compressed stream written to target (not owned); level 0.0 to 1.0.
    virtual bool begin(FStream* target, double level) = 0;
    // False when the engine failed or the target refused its output.
    virtual bool write(const void* buffer, int64_t count) = 0;
    // Writes what is pending and the end of the stream; true when it was closed properly.
    // A finished compressor may begin another stream.
    virtual bool finish() = 0;
};

class FDecompressor {
public:
    virtual ~FDecompressor() = default;
    // Starts reading a compressed stream from source (not owned) at its position.
    virtual bool begin(FStream* source) = 0;
    // Up to count expanded bytes; 0 at the end or on damaged data.
    virtual int64_t read(void* buffer, int64_t count) = 0;
    virtual bool end() = 0;
    // True once the end of the compressed stream was reached with its check intact.
    virtual bool hasEnded() const { return false; }
};

class FCompressionEngine : public FShared {
    LUMETRA_DECLARE_CLASS(FCompressionEngine, FShared)
public:
    FCompressionEngine() = default;
    FCompressionEngine(const FCompressionEngine& other) = default;
    CmObject* clone() const override { return new FCompressionEngine(*this); }

    // New objects the caller owns, or none.
    virtual FCompressor* createCompressor() { return nullptr; }
    virtual FDecompressor* createDecompressor() { return nullptr; }
    // Fills id with the engine's class identifier; the base leaves it.
    virtual UniqueID& getComponentID(UniqueID& id) { return id; }
};

class FCompressionStream : public FStream {
    LUMETRA_DECLARE_CLASS(FCompressionStream, FStream)
public:
    using FStream::read;
    using FStream::write;

    FCompressionStream() = default;
    // Over stream (not retained: the caller keeps it alive). Without an engine, the first
    // component of the category "Compression Engine" serves, when there is one.
    FCompressionStream(FStream* stream, FCompressionEngine* engine);
    // A clone has the engine and the stream but nothing begun: sharing a compressor
    // would finish it twice.
    FCompressionStream(const FCompressionStream& other);
    // Finishes a compressor (writing the end of the data) or ends a decompressor.
    ~FCompressionStream() override;
    CmObject* clone() const override { return new FCompressionStream(*this); }

    // False without an engine, or when one has already begun. With an expanded size of 0
    // or more, reads stop there, and data that ends before it, goes on beyond it or fails
    // its check is damaged: the read that finds out answers 0, as do all after it.
    bool beginCompression(double level);
    bool beginDecompression(int32_t expandedSize);
    int32_t getExpandedSize() const { return expandedSize_; }
    FCompressionEngine* getEngine() const { return engine_; }
    FStream* getStream() const { return stream_; }

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* buffer, int64_t count) override;
    // Forward only, by expanding and dropping bytes; answers the position.
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return position_; }
    // Expansion restarts at the underlying stream's position 0.
    void rewind() override;

private:
    FStream* stream_ = nullptr;
    FCompressionEngine* engine_ = nullptr;
    FCompressor* compressor_ = nullptr;
    FDecompressor* decompressor_ = nullptr;
    int32_t expandedSize_ = -1;
    int64_t position_ = 0;
    bool damaged_ = false;
};

// The zlib engine, known to the component manager as "Zlib Compressor".
class PZlibCompressor : public FCompressionEngine {
public:
    // 443752F1-5680439C-AC5CB48A-13A8D6DE.
    static const UniqueID& classID();
    // Registers the engine with the component manager once; later calls do nothing.
    static void registerEngine();

    FCompressor* createCompressor() override;
    FDecompressor* createDecompressor() override;
    UniqueID& getComponentID(UniqueID& id) override { return id = classID(); }
    CmObject* clone() const override { return new PZlibCompressor(*this); }
};

} // namespace lumetra
