/*
 * Turns an MPEG stream into PCM by driving functions looked up in a library loaded at run time.
 * open claims a process-wide flag, loads the library, starts its decoder and attaches the input;
 * read then alternates between filling the module and asking it for PCM. The flag stays claimed
 * until releaseModule, which close and the failing paths of open go through.
 */
#include "audio/files/codecs/MPEGDecoder.h"

#include "foundation/object/FClass.h"
#include "platform/bundle/FDynamicLibrary.h"
#include "platform/codecs/include/mp3lib_abi.h"

#include <algorithm>
#include <atomic>

namespace lumetra {

namespace {

// The module's one decoder state: a second open would drive it under the first.
std::atomic<bool> gModuleInUse{false};

} // namespace

// A pointer stays null when the library lacks the symbol. open insists on the first four; decode
// is tested in read, and terminate before each call. The pointers lead into library_ and must not
// outlive it.
struct MPEGDecoder::Entries {
    Mpeg2DecoderInitFn init = nullptr;
    Mpeg2DecoderGetInputFreeFn getInputFree = nullptr;
    Mpeg2DecoderSetInputEofFn setInputEof = nullptr;
    Mpeg2DecoderFillFn fill = nullptr;
    Mpeg2DecoderDecodeFn decode = nullptr;
    Mpeg2DecoderTerminateFn terminate = nullptr;
};

MPEGDecoder::MPEGDecoder() = default;

MPEGDecoder::~MPEGDecoder() { close(); }

int64_t MPEGDecoder::id3v2SkipBytes(const uint8_t* data, int64_t size)
{
    if (size < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3')
        return 0;
    // The size is stored with seven bits in each byte: 00 00 02 01 means 2 * 128 + 1 = 257, so 267
    // bytes are skipped, or 277 with a footer.
    int64_t tagSize = 0;
    for (int i = 6; i < 10; ++i)
        tagSize = (tagSize << 7) | (data[i] & 0x7f);
    return tagSize + 10 + ((data[5] & 0x10) ? 10 : 0);
}

bool MPEGDecoder::open(FStream* input)
{
    // This gives back the object's own claim first; without it, opening again would fail on the
    // flag this object set itself.
    close();
    if (!input)
        return false;
    bool expected = false;
    if (!gModuleInUse.compare_exchange_strong(expected, true))
        return false;
    // Marks the claim as this object's, so that an object that lost the race never clears the
    // winner's flag.
    holdsModule_ = true;
    library_ = std::make_unique<FDynamicLibrary>("mpegdecoder");
    if (!library_->isLoaded())
        library_ = std::make_unique<FDynamicLibrary>("mpeg2decoder");
    if (!library_->isLoaded()) {
        releaseModule();
        return false;
    }
    entries_ = std::make_unique<Entries>();
    auto find = [this](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library_->getSymbol(name));
    };
    find(entries_->init, "Mpeg2DecoderInit");
    find(entries_->getInputFree, "Mpeg2DecoderGetInputFree");
    find(entries_->setInputEof, "Mpeg2DecoderSetInputEof");
    find(entries_->fill, "Mpeg2DecoderFill");
    find(entries_->decode, "Mpeg2DecoderDecode");
    find(entries_->terminate, "Mpeg2DecoderTerminate");
    // Without these the reading loop cannot run at all.
    if (!entries_->init || !entries_->getInputFree || !entries_->setInputEof || !entries_->fill ||
        (entries_->init() & 0xff) == 0) {
        releaseModule();
        return false;
    }
    // The module is already running here, so a failed attach has to stop it before the library
    // goes.
    if (!attach(input)) {
        if (entries_->terminate)
            entries_->terminate();
        releaseModule();
        return false;
    }
    input_.clear();
    input_.reserve(kInputBufferBytes);
    inputEnded_ = false;
    decoded_ = 0;
    skipRemaining_ = 0;
    skipping_ = true;
    open_ = true;
    return true;
}

void MPEGDecoder::releaseModule()
{
    // The pointers go before the library they lead into, and the flag last, so that no other open
    // starts while this one still holds the module.
    entries_.reset();
    library_.reset();
    if (holdsModule_) {
        holdsModule_ = false;
        gModuleInUse.store(false);
    }
}

bool MPEGDecoder::close()
{
    const bool wasOpen = open_;
    if (open_ && entries_->terminate)
        entries_->terminate();
    open_ = false;
    releaseModule();
    detach();
    return wasOpen;
}

void MPEGDecoder::flush()
{
    // skipping_ is set again, so the first block after a flush is tested for a tag, and tell
    // counts from 0 again.
    input_.clear();
    inputEnded_ = false;
    decoded_ = 0;
    skipRemaining_ = 0;
    skipping_ = true;
    // The module has no reset: a restart is the only way to drop what it holds.
    if (open_ && entries_->terminate) {
        entries_->terminate();
        entries_->init();
    }
}

int64_t MPEGDecoder::read(void* buffer, int64_t count)
{
    if (!open_ || !entries_->decode || !buffer || count <= 0)
        return 0;
    const int32_t size = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
    while (true) {
        if (!inputEnded_) {
            // A module with no room gets nothing this turn and goes straight to decoding, which is
            // what makes room.
            const int32_t n = std::min(entries_->getInputFree(), kInputBufferBytes);
            if (n > 0) {
                input_.resize(static_cast<size_t>(n));
                const int64_t got = target_->read(input_.data(), n);
                if (got > 0) {
                    int64_t skip = 0;
                    if (skipping_) {
                        // A tag may span blocks: with 20000 bytes to skip and blocks of 8192, two
                        // blocks are dropped whole, then 3616 bytes of the third, and its other
                        // 4576 are handed over.
                        if (skipRemaining_ == 0)
                            skipRemaining_ = id3v2SkipBytes(input_.data(), got);
                        skip = std::min(skipRemaining_, got);
                        skipRemaining_ -= skip;
                    }
                    if (skip < got) {
                        entries_->fill(input_.data() + skip, static_cast<int32_t>(got - skip));
                        skipping_ = false;
                    }
                } else {
                    // A read error and the end of the input both end up here; the module may still
                    // deliver what it holds.
                    entries_->setInputEof();
                    inputEnded_ = true;
                }
            }
        }
        int32_t produced = 0;
        const int32_t result = entries_->decode(buffer, size, &produced);
        if (result < 0)
            return 0;
        decoded_ += produced;
        if (produced != 0)
            return produced;
        // Nothing more can come: no input left and the module produced nothing.
        if (inputEnded_)
            return 0;
    }
}

void registerMPEGDecoderClass()
{
    registerClass<MPEGDecoder>(AudioDecoder::classRecord(), &createDefaultInstance<MPEGDecoder>);
}

} // namespace lumetra
