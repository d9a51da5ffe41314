/*
 * Compresses and expands data on its way to or from another stream, with zlib behind an engine
 * interface. FCompressionStream takes an engine from its caller or the component manager, and
 * beginCompression or beginDecompression asks it for a worker that does the actual coding. The
 * compressor collects output in a fixed buffer and writes it to the target when full; the
 * decompressor refills a like buffer from its source. One object works in one direction, and
 * destroying it finishes the compressed data.
 */
#include "persistence/streams/FCompressionStream.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <zlib.h>

namespace lumetra {

namespace {

constexpr uInt kZlibBufferSize = 65536;
// zlib checks only that the caller was built against a compatible major version.
constexpr const char* kZlibVersion = "1.1.3";

// zlib expects a null pointer when memory runs out, and an exception must not pass through its C
// code. Widening items first keeps the product from being cut to 32 bits where size_t is wider.
voidpf zlibAlloc(voidpf, uInt items, uInt size)
{
    return new (std::nothrow) unsigned char[size_t(items) * size];
}

void zlibFree(voidpf, voidpf address) { delete[] static_cast<unsigned char*>(address); }

// zlib reads the allocator fields during initialisation, so they are set before deflateInit_ or
// inflateInit_ runs.
void prepare(z_stream& z, void* opaque)
{
    std::memset(&z, 0, sizeof z);
    z.zalloc = zlibAlloc;
    z.zfree = zlibFree;
    z.opaque = opaque;
}

// begun_ means a stream is open, initialized_ that zlib's state is allocated. finish clears the
// first and keeps the second, which lets begin reuse the state.
class ZlibCompressor : public FCompressor {
public:
    ZlibCompressor() { prepare(z_, this); }
    ~ZlibCompressor() override
    {
        if (initialized_)
            deflateEnd(&z_);
    }

    // A compressor that finished can begin again: its state is reset, not made anew, so
    // that many small streams in a row cost no allocations.
    bool begin(FStream* target, double level) override
    {
        if (begun_ || !target)
            return false;
        // The product in single precision, converted toward zero: 0.5 gives 4.
        const int zlibLevel = int(std::trunc(9.0f * float(level)));
        target_ = target;
        // A reset keeps the old compression level, so a different level needs a new state.
        if (initialized_ && zlibLevel != level_) {
            deflateEnd(&z_);
            initialized_ = false;
        }
        if (initialized_) {
            if (deflateReset(&z_) != Z_OK)
                return false;
        } else {
            // zlib refuses levels above 9: a level of 1.0 gives 9 and works, while 2.0 gives 18
            // and fails here.
            if (deflateInit_(&z_, zlibLevel, kZlibVersion, int(sizeof(z_stream))) != Z_OK)
                return false;
            initialized_ = true;
            level_ = zlibLevel;
        }
        begun_ = true;
        resetOutput();
        return true;
    }

    bool write(const void* buffer, int64_t count) override
    {
        if (!begun_)
            return false;
        const auto* in = static_cast<const Bytef*>(buffer);
        while (count > 0) {
            // zlib counts input in 32 bits, so a larger write is cut up: 5,000,000,000 bytes go in
            // as three pieces.
            const uInt piece = uInt(std::min<int64_t>(count, UINT32_MAX / 2));
            z_.next_in = const_cast<Bytef*>(in);
            z_.avail_in = piece;
            while (z_.avail_in > 0) {
                const int result = deflate(&z_, Z_NO_FLUSH);
                if (result != Z_OK && result != Z_BUF_ERROR)
                    return false;
                // Output reaches the target in full buffers; what remains stays in output_ for
                // later writes or finish.
                if (z_.avail_out == 0 && !writeOutput(kZlibBufferSize))
                    return false;
            }
            in += piece;
            count -= piece;
        }
        return true;
    }

    bool finish() override
    {
        if (!begun_)
            return false;
        bool ended = false, written = true;
        for (;;) {
            // deflate is called until it reports the end, because the data it still holds may fill
            // the buffer more than once. At the end, 65000 bytes of free room mean that 536 are
            // left to write.
            const int result = deflate(&z_, Z_FINISH);
            if (result == Z_STREAM_END) {
                written = writeOutput(kZlibBufferSize - z_.avail_out);
                ended = true;
                break;
            }
            if (result != Z_OK && result != Z_BUF_ERROR)
                break;
            if (z_.avail_out == 0) {
                if (!writeOutput(kZlibBufferSize)) {
                    written = false;
                    break;
                }
            } else if (result == Z_BUF_ERROR) {
                break; // no progress possible
            }
        }
        // Cleared on failure too, so begin can be called again.
        begun_ = false;
        return ended && written;
    }

private:
    void resetOutput()
    {
        z_.next_out = output_;
        z_.avail_out = kZlibBufferSize;
    }

    bool writeOutput(uInt bytes)
    {
        // A target that takes fewer bytes than offered counts as a failure.
        const bool ok = bytes == 0 || target_->write(output_, bytes) == int64_t(bytes);
        resetOutput();
        return ok;
    }

    z_stream z_;
    Bytef output_[kZlibBufferSize];
    FStream* target_ = nullptr;
    bool begun_ = false;
    bool initialized_ = false;
    int level_ = -1;
};

// Unlike the compressor, this one frees its zlib state at each end and sets it up anew in begin,
// so begun_ alone tells whether there is something to free.
class ZlibDecompressor : public FDecompressor {
public:
    ZlibDecompressor() { prepare(z_, this); }
    ~ZlibDecompressor() override
    {
        if (begun_)
            inflateEnd(&z_);
    }

    bool begin(FStream* source) override
    {
        if (begun_ || !source)
            return false;
        source_ = source;
        // Input is fetched in whole buffers, so the source may end up well past the last
        // compressed byte. An empty source is refused before zlib has allocated anything.
        const int64_t got = source_->read(input_, kZlibBufferSize);
        if (got <= 0)
            return false;
        z_.next_in = input_;
        z_.avail_in = uInt(got);
        if (inflateInit_(&z_, kZlibVersion, int(sizeof(z_stream))) != Z_OK)
            return false;
        begun_ = true;
        ended_ = false;
        return true;
    }

    int64_t read(void* buffer, int64_t count) override
    {
        if (!begun_ || ended_ || !buffer || count <= 0)
            return 0;
        const uInt room = uInt(std::min<int64_t>(count, UINT32_MAX / 2));
        z_.next_out = static_cast<Bytef*>(buffer);
        z_.avail_out = room;
        while (z_.avail_out > 0) {
            if (z_.avail_in == 0) {
                const int64_t got = source_->read(input_, kZlibBufferSize);
                // When the source runs out early, the bytes produced so far are returned and
                // ended_ stays false, which is how a caller can tell a cut-off stream.
                if (got <= 0)
                    break;
                z_.next_in = input_;
                z_.avail_in = uInt(got);
            }
            const int result = inflate(&z_, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            // Z_BUF_ERROR with no input left means that zlib needs more, and the loop fetches it.
            // Other errors discard what this call has produced.
            if (result != Z_OK && !(result == Z_BUF_ERROR && z_.avail_in == 0))
                return 0; // damaged data
        }
        return int64_t(room - z_.avail_out);
    }

    bool end() override
    {
        if (!begun_)
            return false;
        begun_ = false;
        return inflateEnd(&z_) == Z_OK;
    }

    // ended_ is set once zlib reports the stream's end, which it does after its checksum has
    // matched. After end() the answer is false.
    bool hasEnded() const override { return begun_ && ended_; }

private:
    z_stream z_;
    FStream* source_ = nullptr;
    Bytef input_[kZlibBufferSize];
    bool begun_ = false;
    bool ended_ = false;
};

CmObject* createZlibEngine(CmObject*) { return new PZlibCompressor; }

} // namespace

const UniqueID& PZlibCompressor::classID()
{
    static const UniqueID id = [] {
        UniqueID u;
        u.fromWords(0x443752F1u, 0x5680439Cu, 0xAC5CB48Au, 0x13A8D6DEu);
        return u;
    }();
    return id;
}

void PZlibCompressor::registerEngine()
{
    // The exchange lets one caller through, so repeated calls do not register the engine twice.
    static std::atomic<bool> registered{false};
    if (registered.exchange(true))
        return;
    FComponentManager::registerComponent(kCompressionEngineCategory, "Zlib Compressor", 0x7FFFFFFF,
                                         &createZlibEngine, classID());
}

FCompressor* PZlibCompressor::createCompressor() { return new ZlibCompressor; }

FDecompressor* PZlibCompressor::createDecompressor() { return new ZlibDecompressor; }

// The stream is borrowed: no reference is taken, so it must outlive this object. A passed engine
// is retained, while one made here already comes with the reference that the destructor releases.
FCompressionStream::FCompressionStream(FStream* stream, FCompressionEngine* engine)
    : stream_(stream), engine_(engine)
{
    if (engine_) {
        engine_->retain();
    } else if (CmObject* made = FComponentManager::createComponentAt(this, kCompressionEngineCategory, 0)) {
        // The category alone does not prove the type, so it is checked before the cast.
        if (made->isA("FCompressionEngine"))
            engine_ = static_cast<FCompressionEngine*>(made);
        else
            made->release();
    }
    if (stream_)
        byteOrder = stream_->byteOrder;
}

// The copy shares the stream and the engine but not the worker, so it needs its own begin call.
FCompressionStream::FCompressionStream(const FCompressionStream& other)
    : FStream(other), stream_(other.stream_), engine_(other.engine_)
{
    if (engine_)
        engine_->retain();
}

FCompressionStream::~FCompressionStream()
{
    if (compressor_) {
        // Finishing writes the remaining output to stream_, which must therefore still be alive.
        compressor_->finish();
        delete compressor_;
    }
    if (decompressor_) {
        decompressor_->end();
        delete decompressor_;
    }
    if (engine_)
        engine_->release();
}

bool FCompressionStream::beginCompression(double level)
{
    if (!engine_ || !stream_ || compressor_ || decompressor_)
        return false;
    FCompressor* compressor = engine_->createCompressor();
    if (!compressor)
        return false;
    if (!compressor->begin(stream_, level)) {
        delete compressor;
        return false;
    }
    // The worker is stored once its begin has succeeded, so a failed attempt leaves the object
    // free to try again.
    compressor_ = compressor;
    return true;
}

bool FCompressionStream::beginDecompression(int32_t expandedSize)
{
    expandedSize_ = expandedSize;
    if (!engine_ || !stream_ || compressor_ || decompressor_)
        return false;
    FDecompressor* decompressor = engine_->createDecompressor();
    if (!decompressor)
        return false;
    if (!decompressor->begin(stream_)) {
        delete decompressor;
        return false;
    }
    decompressor_ = decompressor;
    return true;
}

int64_t FCompressionStream::read(void* buffer, int64_t count)
{
    if (!decompressor_ || damaged_ || !buffer || count <= 0)
        return 0;
    // A negative size means the length is unknown: the decompressor's count is passed on, and a
    // short read is not taken as damage.
    if (expandedSize_ < 0) {
        const int64_t got = decompressor_->read(buffer, count);
        position_ += got;
        return got;
    }
    // The stored size bounds the expansion: a few bytes of a hostile file must not
    // expand without end, and data that disagrees with its size is damaged.
    const int64_t wanted = std::min<int64_t>(count, expandedSize_ - position_);
    if (wanted <= 0)
        return 0;
    const int64_t got = decompressor_->read(buffer, wanted);
    // wanted never exceeds what the size still promises, so a short read means the data ended
    // early or is broken. With a size of 100 and position 90, a request for 64 asks for 10 and
    // must get 10.
    bool intact = got == wanted;
    if (intact && position_ + got == expandedSize_ && !decompressor_->hasEnded()) {
        // The last byte is out: the compressed stream must end here, its check intact.
        uint8_t beyond;
        // inflate stops once its output is full, perhaps before it has read the trailer. Asking
        // for one more byte makes it go on: intact data yields none and reports its end, while
        // data longer than its size yields one.
        intact = decompressor_->read(&beyond, 1) == 0 && decompressor_->hasEnded();
    }
    if (!intact) {
        // From here on reads answer 0 until rewind; the buffer may have been filled, but its bytes
        // do not count.
        damaged_ = true;
        return 0;
    }
    position_ += got;
    return got;
}

int64_t FCompressionStream::write(const void* buffer, int64_t count)
{
    if (!compressor_ || !buffer || count <= 0 || !compressor_->write(buffer, count))
        return 0;
    // The position counts uncompressed bytes, not those that reach stream_.
    position_ += count;
    return count;
}

// Moves forward by reading and dropping; a backward target leaves the position alone. From 100 to
// 9000 it drops 4096, 4096 and 708 bytes. If the data ends first, the returned position shows how
// far it got.
int64_t FCompressionStream::seek(int64_t offset, int32_t mode)
{
    int64_t skip = 0;
    if (mode == kSeekFromCurrent && offset > 0)
        skip = offset;
    else if (mode == kSeekFromStart && offset >= position_)
        skip = offset - position_;
    unsigned char dropped[4096];
    while (skip > 0) {
        const int64_t got = read(dropped, std::min<int64_t>(skip, sizeof dropped));
        if (got <= 0)
            break;
        skip -= got;
    }
    return position_;
}

void FCompressionStream::rewind()
{
    damaged_ = false;
    if (decompressor_ && stream_) {
        // The decompressor's begin refuses while it is still open, so end comes first. The stream
        // goes back to its own start, so the compressed data must begin there.
        decompressor_->end();
        stream_->rewind();
        if (!decompressor_->begin(stream_)) {
            // Without a working decompressor the object reads nothing, and beginDecompression may
            // be called again.
            delete decompressor_;
            decompressor_ = nullptr;
        }
    }
    position_ = 0;
}

void registerCompressionClasses()
{
    registerClass<FCompressionEngine>(FShared::classRecord(),
                                      &createDefaultInstance<FCompressionEngine>);
    registerClass<FCompressionStream>(FStream::classRecord(),
                                      &createDefaultInstance<FCompressionStream>);
    // This makes the zlib engine available to an FCompressionStream built without an engine, so it
    // has to run before the first such stream is made.
    PZlibCompressor::registerEngine();
}

} // namespace lumetra
