/*
 * Reads and writes Ogg Vorbis audio through the Vorbis and Ogg libraries, which are loaded at
 * first use and shared by the whole process. On the reading side, initialize opens the attached
 * stream through callbacks and checks its layout, after which read delivers 16-bit PCM in whatever
 * byte counts the caller asks for. On the writing side the order is fixed: configure with the
 * encoder settings, optionally configure with a tag, start to put out the headers, write for the
 * audio, write with a count of 0 to end the stream, and finish to free everything. Both sides keep
 * their library structures in a State object together with flags that tell which of them need
 * clearing.
 */
#include "audio/files/codecs/OggCoderStreams.h"

#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/OggComments.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "platform/bundle/FLibraryFunctions.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {

// --- OggEncoderAttribute ---------------------------------------------------------------------

bool OggEncoderAttribute::read(FArchive& archive)
{
    // The order of the fields is the archive format and must match write.
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->readInt32(maxBitrate) || !stream->readInt32(minBitrate) ||
        !stream->readInt32(nominalBitrate) || !stream->readFloat(unused) || !stream->readInt32(serialNumber))
        return false;
    // Archives of class version 0 hold no quality, so the member keeps the value it had.
    if (archive.getClassVersion() > 0 && !stream->readFloat(quality))
        return false;
    return true;
}

bool OggEncoderAttribute::write(FArchive& archive)
{
    // The quality is written without a condition, which read matches only for class versions above
    // 0.
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(maxBitrate) && stream->writeInt32(minBitrate) &&
           stream->writeInt32(nominalBitrate) && stream->writeFloat(unused) && stream->writeInt32(serialNumber) &&
           stream->writeFloat(quality);
}

// --- OggDecoder ------------------------------------------------------------------------------

struct OggDecoder::State {
    // Holds something to clear only while open is true.
    OggVorbis_File file{};
    bool open = false;
    // Set by a decoding error; reads are then refused until a seek succeeds or the stream is
    // opened again.
    bool failed = false;
    int32_t channels = 0;
    int32_t rate = 0;
    // One frame decoded for a read that wanted less of it, and the part not yet handed out.
    char carry[OggDecoder::kMaxChannels * 2] = {};
    // The bytes from carryStart up to carryEnd are still to be handed out; equal values mean none.
    int32_t carryStart = 0;
    int32_t carryEnd = 0;
};

namespace {

// The Ogg Vorbis libraries, opened by the first Ogg file read or written rather than at every
// program's start: most commands touch none. Every function used is found once and kept for
// the process.
#define LUMETRA_VORBIS_FUNCTIONS(X) \
    X(ogg_page_eos) \
    X(ogg_stream_clear) \
    X(ogg_stream_flush) \
    X(ogg_stream_init) \
    X(ogg_stream_packetin) \
    X(ogg_stream_pageout) \
    X(ov_bitrate) \
    X(ov_clear) \
    X(ov_comment) \
    X(ov_info) \
    X(ov_open_callbacks) \
    X(ov_pcm_seek) \
    X(ov_pcm_total) \
    X(ov_raw_seek) \
    X(ov_read) \
    X(ov_seekable) \
    X(vorbis_analysis) \
    X(vorbis_analysis_blockout) \
    X(vorbis_analysis_buffer) \
    X(vorbis_analysis_headerout) \
    X(vorbis_analysis_init) \
    X(vorbis_analysis_wrote) \
    X(vorbis_bitrate_addblock) \
    X(vorbis_bitrate_flushpacket) \
    X(vorbis_block_clear) \
    X(vorbis_block_init) \
    X(vorbis_comment_add) \
    X(vorbis_comment_clear) \
    X(vorbis_comment_init) \
    X(vorbis_dsp_clear) \
    X(vorbis_encode_init) \
    X(vorbis_encode_init_vbr) \
    X(vorbis_info_clear) \
    X(vorbis_info_init)

// The first macro makes one member for each name in the list, so a further library function has to
// be added to the list before it can be called.
struct VorbisLibrary {
    LUMETRA_VORBIS_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
    LUMETRA_LIBRARY_VISIT(LUMETRA_VORBIS_FUNCTIONS)
};

// The libraries by the file names of the major versions compiled against; null when one is
// not installed or lacks a function (no Ogg file can then be read or written).
const VorbisLibrary* openVorbis()
{
    // The static is initialised once, so a failed load is remembered too: libraries installed
    // later are found only by a new process.
    static const VorbisLibrary* found = FLibraryFunctions::open<VorbisLibrary>(
        {"libvorbisfile.so.3", "libvorbisenc.so.2", "libvorbis.so.0", "libogg.so.0"});
    return found;
}

// Called only where a stream was begun, which needed the libraries.
const VorbisLibrary& vorbisLibrary() { return *openVorbis(); }


// Follows the contract of fread: the result counts whole items, not bytes, and a read error looks
// like the end of the data.
size_t readCallback(void* target, size_t size, size_t count, void* source)
{
    if (size == 0 || count == 0)
        return 0;
    const int64_t got = static_cast<FStream*>(source)->read(target, int64_t(size * count));
    return got > 0 ? size_t(got) / size : 0;
}

// Offsets are 64-bit: files pass 4 GiB.
int seekCallback(void* source, ogg_int64_t offset, int whence)
{
    // The library expects the results of fseek, 0 or -1, not a position. A stream that refuses to
    // seek is still played, but as one that is not seekable.
    int32_t mode;
    switch (whence) {
    case SEEK_SET: mode = kSeekFromStart; break;
    case SEEK_CUR: mode = kSeekFromCurrent; break;
    case SEEK_END: mode = kSeekFromEnd; break;
    default: return -1;
    }
    return static_cast<FStream*>(source)->seek(int64_t(offset), mode) < 0 ? -1 : 0;
}

// ov_clear calls this, but the stream is not the library's to close: detach lets go of it.
int closeCallback(void*) { return 1; }

long tellCallback(void* source) { return long(static_cast<FStream*>(source)->tell()); }

} // namespace

OggDecoder::OggDecoder() = default;

OggDecoder::~OggDecoder() { close(); }

bool OggDecoder::open(FStream* input) { return attach(input) && initialize(); }

// Can be called again on the same input. Until the layout has been accepted, each failure leaves
// the decoder closed or never opened.
bool OggDecoder::initialize()
{
    if (!target_ || !openVorbis())
        return false;
    if (!state_)
        state_ = std::make_unique<State>();
    // Opening over a live file structure would leak what the library allocated for it.
    if (state_->open) {
        vorbisLibrary().ov_clear(&state_->file);
        state_->open = false;
    }
    const ov_callbacks callbacks{&readCallback, &seekCallback, &closeCallback, &tellCallback};
    // A failed open leaves nothing for ov_clear, so the open flag stays false.
    if (vorbisLibrary().ov_open_callbacks(target_, &state_->file, nullptr, 0, callbacks) < 0)
        return false;
    state_->open = true;
    state_->failed = false;
    const vorbis_info* info = vorbisLibrary().ov_info(&state_->file, -1);
    // The stream's layout is checked before anything is sized by it.
    if (!info || info->channels < 1 || info->channels > kMaxChannels || info->rate < 1 ||
        info->rate > kMaxSampleRate) {
        vorbisLibrary().ov_clear(&state_->file);
        state_->open = false;
        return false;
    }
    // The channel count is now at most kMaxChannels, which is what lets one 16-bit frame fit into
    // carry.
    state_->channels = info->channels;
    state_->rate = int32_t(info->rate);
    decoded_ = 0;
    return true;
}

bool OggDecoder::close()
{
    // The library still refers to the stream, so it is cleared before detach.
    if (state_ && state_->open) {
        vorbisLibrary().ov_clear(&state_->file);
        state_->open = false;
    }
    state_.reset();
    return detach();
}

bool OggDecoder::isOpen() const { return state_ && state_->open; }

long OggDecoder::decode(char* out, int64_t bytes)
{
    // Whole frames only: the library hands out nothing for less than one.
    while (true) {
        int link = 0;
        // The last arguments ask for little-endian, 16-bit, signed samples. The call may return
        // far less than asked for, and sets link to the chain link the data came from.
        const long got = vorbisLibrary().ov_read(&state_->file, out, int(std::min<int64_t>(bytes, 1 << 20)), 0, 2, 1, &link);
        if (got == OV_HOLE)
            continue; // a gap in the data: what follows it still plays
        if (got > 0) {
            // A chained link of another layout cannot continue this one.
            const vorbis_info* info = vorbisLibrary().ov_info(&state_->file, link);
            // The frame size in read and the use of carry rest on the first link's channel count,
            // so a change is reported as an error although the library decoded the data.
            if (!info || info->channels != state_->channels)
                return -1;
        }
        return got;
    }
}

// Delivers any number of bytes, not only whole frames. In stereo a frame is 4 bytes: a read of 10
// takes two whole frames, decodes a third into carry and hands out 2 bytes of it; the next read
// starts with the other 2.
int64_t OggDecoder::read(void* buffer, int64_t count)
{
    if (!isOpen())
        return -1;
    if (!buffer || count <= 0)
        return 0;
    if (state_->failed)
        return -1;
    auto* out = static_cast<char*>(buffer);
    const int64_t frameBytes = int64_t(state_->channels) * 2;
    int64_t done = 0;
    // What is left of a frame split by the last read comes first.
    const int64_t carried = std::min<int64_t>(count, state_->carryEnd - state_->carryStart);
    if (carried > 0) {
        std::memcpy(out, state_->carry + state_->carryStart, size_t(carried));
        state_->carryStart += int32_t(carried);
        done = carried;
    }
    while (done < count) {
        // Rounded down to whole frames; 0 means that less than one frame is still wanted.
        const int64_t wholeBytes = (count - done) / frameBytes * frameBytes;
        long got = 0;
        if (wholeBytes > 0) {
            got = decode(out + done, wholeBytes);
        } else {
            // Less than a frame wanted: one frame decoded aside, its rest kept for the next read.
            got = decode(state_->carry, frameBytes);
            if (got > 0) {
                const int64_t part = std::min<int64_t>(count - done, got);
                std::memcpy(out + done, state_->carry, size_t(part));
                // The caller's buffer is full at this point, as less than a frame was missing and
                // a whole one was decoded.
                state_->carryStart = int32_t(part);
                state_->carryEnd = int32_t(got);
                done += part;
                break;
            }
        }
        if (got < 0) {
            // Bytes already gathered are still returned; the error shows as -1 in the next read,
            // or in this one if there are none.
            state_->failed = true;
            break;
        }
        if (got == 0)
            break;
        // The library returns short blocks, so the loop goes on until the buffer is full or the
        // data ends.
        done += got;
    }
    if (done == 0 && state_->failed)
        return -1;
    decoded_ += done;
    return done;
}

// Answers the frame on success and -1 otherwise, also for an input that cannot seek.
int64_t OggDecoder::seekFrame(int64_t frame)
{
    if (!isOpen() || frame < 0 || vorbisLibrary().ov_seekable(&state_->file) == 0)
        return -1;
    // The start is reached by its byte offset, with no search for a sample position.
    const int result = frame == 0 ? vorbisLibrary().ov_raw_seek(&state_->file, 0) : vorbisLibrary().ov_pcm_seek(&state_->file, frame);
    if (result != 0)
        return -1;
    // The rest of a split frame belongs to the old position and would be heard before the new one
    // if it were kept.
    state_->failed = false;
    state_->carryStart = state_->carryEnd = 0;
    return frame;
}

int32_t OggDecoder::getChannels() const { return isOpen() ? state_->channels : 0; }
int32_t OggDecoder::getRate() const { return isOpen() ? state_->rate : 0; }

int64_t OggDecoder::getTotalFrames() const
{
    if (!isOpen())
        return 0;
    // The total covers all links of a chained file. The library gives an error for an input that
    // cannot seek, so 0 can also mean an unknown length.
    const ogg_int64_t total = vorbisLibrary().ov_pcm_total(&state_->file, -1);
    return total < 0 ? 0 : int64_t(total);
}

int64_t OggDecoder::getBitrate() const
{
    if (!isOpen())
        return 0;
    // A negative answer means that the library cannot tell the rate, and becomes 0.
    const long rate = vorbisLibrary().ov_bitrate(&state_->file, -1);
    return rate < 0 ? 0 : int64_t(rate);
}

int32_t OggDecoder::countComments() const
{
    if (!isOpen())
        return 0;
    // -1 asks for the comments of the link being played, so in a chained file the answer can
    // change during playback.
    const vorbis_comment* comments = vorbisLibrary().ov_comment(&state_->file, -1);
    return comments ? comments->comments : 0;
}

const char* OggDecoder::getComment(int32_t index, int32_t& length) const
{
    length = 0;
    const vorbis_comment* comments = isOpen() ? vorbisLibrary().ov_comment(&state_->file, -1) : nullptr;
    if (!comments || index < 0 || index >= comments->comments || !comments->user_comments[index])
        return nullptr;
    // The text belongs to the library and is gone once the file is cleared. The length is handed
    // out because a comment is counted and may hold zero bytes.
    length = comments->comment_lengths[index];
    return comments->user_comments[index];
}

// --- OggEncoder ------------------------------------------------------------------------------

struct OggEncoder::State {
    vorbis_info info{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    vorbis_comment comment{};
    ogg_stream_state stream{};
    ogg_page page{};
    ogg_packet packet{};
    // These two flags tell finish how far the set-up came; the stream and the comments go by
    // configured_ instead.
    bool infoMade = false;
    bool analysisMade = false;
};

OggEncoder::OggEncoder() = default;

OggEncoder::~OggEncoder() { finish(); }

bool OggEncoder::configure(AudioFile& file)
{
    // The settings have to come first, since a tag is refused before them. A file without settings
    // fails, one without a tag does not.
    if (!configure(file, file.getObjectAttribute(OggEncoderAttribute::kName)))
        return false;
    CmObject* tag = file.getObjectAttribute("ID3v1Tag");
    return !tag || configure(file, tag);
}

// Takes either encoder settings, which start a new set-up, or a tag, which adds comments to the
// present one; an attribute of another type is refused.
bool OggEncoder::configure(AudioStream& stream, CmObject* attribute)
{
    if (!attribute)
        return false;
    if (auto* settings = dynamic_cast<OggEncoderAttribute*>(attribute)) {
        const int32_t bits = stream.getBitsPerSample();
        const int32_t type = stream.getSampleType();
        const int32_t channels = stream.getNumChannels();
        const double rate = stream.getSampleRate();
        // Other sample formats are refused here because write converts just these two.
        if (!((bits == 16 && type == kSampleSigned) || (bits == 32 && type == kSampleFloat)))
            return false;
        // The rate test is written as a negation so that it also refuses NaN, for which every
        // comparison is false.
        if (channels < 1 || channels > OggDecoder::kMaxChannels || !(rate >= 1.0) ||
            rate > double(OggDecoder::kMaxSampleRate))
            return false;
        if (!openVorbis())
            return false;
        // The checks above leave an earlier set-up as it was; from here on it is dropped, along
        // with its output.
        finish();
        sampleRate_ = float(rate);
        bitsPerSample_ = int16_t(bits);
        sampleType_ = type;
        channels_ = int16_t(channels);
        bigEndian_ = stream.isBigEndian();
        state_ = std::make_unique<State>();
        vorbisLibrary().vorbis_info_init(&state_->info);
        state_->infoMade = true;
        // -1 stands for a limit not given. With a nominal rate of 128000 and the other two at -1
        // the encoding is managed; with all three at -1 the quality alone steers a variable bit
        // rate.
        managed_ = settings->maxBitrate != -1 || settings->minBitrate != -1 || settings->nominalBitrate != -1;
        const long whole = long(sampleRate_);
        const int result = managed_ ? vorbisLibrary().vorbis_encode_init(&state_->info, channels, whole, settings->maxBitrate,
                                                         settings->nominalBitrate, settings->minBitrate)
                                    : vorbisLibrary().vorbis_encode_init_vbr(&state_->info, channels, whole, settings->quality);
        // A set-up the library refuses fails here, not in the first write.
        if (result != 0 || vorbisLibrary().vorbis_analysis_init(&state_->dsp, &state_->info) != 0) {
            // analysisMade and configured_ are still false, so finish clears the info and leaves
            // the parts not yet made alone.
            finish();
            return false;
        }
        // The block is tied to the analysis state and can only be made after it.
        vorbisLibrary().vorbis_block_init(&state_->dsp, &state_->block);
        state_->analysisMade = true;
        vorbisLibrary().ogg_stream_init(&state_->stream, settings->serialNumber);
        vorbisLibrary().vorbis_comment_init(&state_->comment);
        // Set last, because finish takes it as the sign that the stream and the comments exist.
        configured_ = true;
        return true;
    }
    if (auto* tag = dynamic_cast<ID3v1Tag*>(attribute)) {
        // The comments go out with the headers in start, so a tag fits only between the settings
        // and the start. A second tag adds its fields to those of the first.
        if (!configured_ || started_)
            return false;
        char number[32];
        // An empty field is no comment: a tag holds only what was given.
        const auto add = [&](const char* name, const std::string& value) {
            if (value.empty())
                return;
            const std::string field = oggcomments::makeField(name, value);
            vorbisLibrary().vorbis_comment_add(&state_->comment, field.c_str());
        };
        add("ARTIST", oggcomments::toUtf8(tag->artist));
        add("TITLE", oggcomments::toUtf8(tag->title));
        add("ALBUM", oggcomments::toUtf8(tag->album));
        add("COMMENT", oggcomments::toUtf8(tag->comment));
        // Track 0 means that no track was given, so it makes no comment.
        if (tag->track != 0) {
            std::snprintf(number, sizeof number, "%d", int(tag->track));
            add("TRACKNUMBER", number);
        }
        add("GENRE", ID3v1Tag::genreName(tag->genre));
        if (tag->year > 0) {
            std::snprintf(number, sizeof number, "%d", int(tag->year));
            add("DATE", number);
        }
        return true;
    }
    return false;
}

// Header and body are separate blocks of memory and must follow each other directly in the output.
// The body is not tried when the header fails.
bool OggEncoder::writePage(const void* header, long headerBytes, const void* body, long bodyBytes)
{
    // A page the output takes only in part is as lost as one it refuses.
    const auto put = [&](const void* bytes, long count) { return count <= 0 || target_->write(bytes, count) == count; };
    return put(header, headerBytes) && put(body, bodyBytes);
}

// Needs a finished configure and works once; another start needs finish and a new set-up.
bool OggEncoder::start(FStream* output)
{
    if (!configured_ || started_ || !attach(output))
        return false;
    ogg_packet identification, comments, setup;
    if (vorbisLibrary().vorbis_analysis_headerout(&state_->dsp, &state_->comment, &identification, &comments, &setup) != 0)
        return false;
    // A decoder expects the three headers in exactly this order: identification, comments, set-up.
    vorbisLibrary().ogg_stream_packetin(&state_->stream, &identification);
    vorbisLibrary().ogg_stream_packetin(&state_->stream, &comments);
    vorbisLibrary().ogg_stream_packetin(&state_->stream, &setup);
    // The headers stand on pages of their own, before any audio.
    while (vorbisLibrary().ogg_stream_flush(&state_->stream, &state_->page) != 0) {
        if (!writePage(state_->page.header, state_->page.header_len, state_->page.body, state_->page.body_len))
            return false;
    }
    // Reached only when all header pages are out; after a failed page started_ stays false and
    // write refuses audio.
    started_ = true;
    ended_ = false;
    return true;
}

// Encodes a block of interleaved samples and writes the pages that become full. A count of 0 ends
// the stream.
int64_t OggEncoder::write(const void* buffer, int64_t count)
{
    if (!started_ || count < 0 || (count > 0 && !buffer))
        return -1;
    // Ending twice does no harm, but audio after the end is refused.
    if (ended_)
        return count == 0 ? 0 : -1;
    if (count == 0) {
        // Zero samples tell the library that the input has ended; the loop below then drains the
        // last blocks and the closing page.
        vorbisLibrary().vorbis_analysis_wrote(&state_->dsp, 0);
        ended_ = true;
    } else {
        const int64_t frameBytes = int64_t(bitsPerSample_ / 8) * channels_;
        // Only whole frames are encoded: in 16-bit stereo a frame is 4 bytes, so 4096 bytes make
        // 1024 frames.
        const int64_t frames = frameBytes > 0 ? count / frameBytes : 0;
        if (frames > INT32_MAX)
            return -1;
        // The library lends one array per channel with room for this many samples, so the
        // interleaved input is taken apart below.
        float** channels = vorbisLibrary().vorbis_analysis_buffer(&state_->dsp, int(frames));
        const auto* in = static_cast<const uint8_t*>(buffer);
        if (bitsPerSample_ == 32) {
            for (int32_t c = 0; c < channels_; ++c) {
                float* out = channels[c];
                // The samples are copied bytewise, as the caller's buffer need not be aligned for
                // float.
                const uint8_t* at = in + c * 4;
                for (int64_t i = 0; i < frames; ++i, at += frameBytes)
                    std::memcpy(out + i, at, 4);
            }
        } else if (bitsPerSample_ == 16) {
            // Dividing by 2^15 is exact in float: the same values as the division in double.
            constexpr float kScale = 1.0f / 32768.0f;
            // The bytes 40 00 in big-endian order give 16384 and so 0.5; 80 00 gives -32768 and so
            // -1.0, the lowest value.
            const int hi = bigEndian_ ? 0 : 1, lo = 1 - hi;
            for (int32_t c = 0; c < channels_; ++c) {
                float* out = channels[c];
                const uint8_t* at = in + c * 2;
                for (int64_t i = 0; i < frames; ++i, at += frameBytes)
                    out[i] = float(int16_t(uint16_t(at[hi] << 8 | at[lo]))) * kScale;
            }
        }
        // The samples placed in the arrays count only once this call names their number.
        vorbisLibrary().vorbis_analysis_wrote(&state_->dsp, int(frames));
    }
    // Packets go through the bit-rate manager in both modes: managed encoding hands out
    // no packet any other way.
    while (vorbisLibrary().vorbis_analysis_blockout(&state_->dsp, &state_->block) == 1) {
        // No packet is asked for here, since the bit-rate manager hands it out below.
        vorbisLibrary().vorbis_analysis(&state_->block, nullptr);
        vorbisLibrary().vorbis_bitrate_addblock(&state_->block);
        while (vorbisLibrary().vorbis_bitrate_flushpacket(&state_->dsp, &state_->packet) == 1) {
            vorbisLibrary().ogg_stream_packetin(&state_->stream, &state_->packet);
            // Packets gather until a page is full, so a write may put out nothing at all and a
            // later one several pages.
            while (vorbisLibrary().ogg_stream_pageout(&state_->stream, &state_->page) != 0) {
                // An output that takes less than the page loses audio: the write fails.
                if (!writePage(state_->page.header, state_->page.header_len, state_->page.body, state_->page.body_len))
                    return 0;
                // The page marked as the end is the last one of the stream.
                if (vorbisLibrary().ogg_page_eos(&state_->page))
                    break;
            }
        }
    }
    // Counts the input accepted, not the encoded bytes put out.
    return count;
}

// Frees the set-up and lets go of the output without writing anything: a stream not ended by a
// write of 0 stays without its closing page. Also works after a set-up that failed halfway, or
// with none at all.
bool OggEncoder::finish()
{
    if (state_) {
        if (configured_) {
            vorbisLibrary().ogg_stream_clear(&state_->stream);
            vorbisLibrary().vorbis_comment_clear(&state_->comment);
        }
        if (state_->analysisMade) {
            // Taken down in the reverse order of making: the block refers to the analysis state,
            // and that to the info, which is cleared last.
            vorbisLibrary().vorbis_block_clear(&state_->block);
            vorbisLibrary().vorbis_dsp_clear(&state_->dsp);
        }
        if (state_->infoMade)
            vorbisLibrary().vorbis_info_clear(&state_->info);
        state_.reset();
    }
    // Cleared even without a State, so that a new configure starts from the same point each time.
    configured_ = started_ = ended_ = false;
    return detach();
}

void registerOggCoderStreamClasses()
{
    // The attribute is registered with a class version because its read depends on one.
    registerClass<OggEncoderAttribute>(FShared::classRecord(), &createDefaultInstance<OggEncoderAttribute>,
                                       OggEncoderAttribute::kClassVersion);
    registerClass<OggDecoder>(AudioDecoder::classRecord(), &createDefaultInstance<OggDecoder>);
    registerClass<OggEncoder>(AudioEncoder::classRecord(), &createDefaultInstance<OggEncoder>);
}

} // namespace lumetra
