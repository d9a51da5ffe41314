#pragma once
// MPEGDecoder: MPEG audio through the decoder module ("mpegdecoder", else "mpeg2decoder"),
// loaded at each open, into interleaved signed 16-bit big-endian PCM. The module has one
// decoder state for the whole process, so only one MPEGDecoder can be open at a time.
#include "audio/files/codecs/AudioCoderStreams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra {

class FDynamicLibrary;

class MPEGDecoder : public AudioDecoder {
    LUMETRA_DECLARE_CLASS(MPEGDecoder, AudioDecoder)
public:
    static constexpr int32_t kInputBufferBytes = 8192;

    MPEGDecoder();
    ~MPEGDecoder() override;

    // Loads the module and retains the input; false when no module loads, its start entry
    // is missing or refuses, another MPEGDecoder is open, or there is no input.
    bool open(FStream* input);
    // Ends the module's decoder and releases the input.
    bool close();
    bool isOpen() const { return open_; }

    // PCM bytes; 0 at the end, on a decoding error or when nothing is open. An ID3v2 tag
    // at the start of the input is never handed to the module.
    int64_t read(void* buffer, int64_t count) override;
    using AudioDecoder::read;
    int64_t tell() override { return decoded_; }
    // Forgets all input, also what the module holds, so that nothing from before a seek is
    // delivered after it.
    void flush() override;
    bool initialize() override { return open_; }

    // Bytes of an ID3v2 tag starting the block: size + 10, 10 more with a footer; 0 when
    // the block does not start with a tag header.
    static int64_t id3v2SkipBytes(const uint8_t* data, int64_t size);

private:
    struct Entries;
    void releaseModule();

    std::vector<uint8_t> input_;
    bool inputEnded_ = false;
    bool open_ = false;
    bool holdsModule_ = false;
    int64_t decoded_ = 0;
    // The tag's bytes still to skip; skipping ends with the first block handed over.
    int64_t skipRemaining_ = 0;
    bool skipping_ = true;
    std::unique_ptr<FDynamicLibrary> library_;
    std::unique_ptr<Entries> entries_;
};

void registerMPEGDecoderClass();

} // namespace lumetra
