/*
 * Reads and rewrites movie files through the FFmpeg libraries, which are loaded at run time and
 * called through one table of function pointers, av(). Movie::open() loads them, reads the whole
 * file once and builds a list of frames in presentation order; decodeFrame() uses that list to
 * seek and to recognise the wanted picture. It shares the reader opened then, so it holds a lock,
 * while decodeSound() and writeWithSound() each reopen the path with a reader of their own.
 * Failures come back as a false or null result with a text in error.
 */
#include "platform/movie/Movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
#include <libavformat/version.h>
#include <libavcodec/version.h>
#include <libavutil/version.h>
}

#include "platform/bundle/FLibraryFunctions.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <mutex>
#include <utility>

namespace lumetra::movie {

namespace {

// The media libraries, opened by their exact file names (the major versions compiled against,
// so that the structures read here are laid out as the headers say) when the first movie is.
constexpr const char* kFormatLibrary = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
constexpr const char* kCodecLibrary = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kUtilLibrary = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kScaleLibrary = "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);

// One list for each library, expanded both to declare the pointers and to visit them by name. A
// function called through av() has to be listed here or the call does not compile; inline helpers
// of the headers, such as av_q2d, need no entry.
#define LUMETRA_MOVIE_FORMAT_FUNCTIONS(X) \
    X(avformat_version) \
    X(avformat_alloc_context) \
    X(avformat_open_input) \
    X(avformat_find_stream_info) \
    X(avformat_close_input) \
    X(avformat_index_get_entry_from_timestamp) \
    X(avformat_seek_file) \
    X(av_seek_frame) \
    X(av_read_frame) \
    X(avformat_alloc_output_context2) \
    X(avformat_new_stream) \
    X(avformat_write_header) \
    X(av_interleaved_write_frame) \
    X(av_write_trailer) \
    X(avformat_free_context) \
    X(avio_open2) \
    X(avio_closep)
#define LUMETRA_MOVIE_CODEC_FUNCTIONS(X) \
    X(avcodec_version) \
    X(avcodec_find_decoder) \
    X(avcodec_alloc_context3) \
    X(avcodec_free_context) \
    X(avcodec_parameters_to_context) \
    X(avcodec_parameters_copy) \
    X(avcodec_open2) \
    X(avcodec_send_packet) \
    X(avcodec_receive_frame) \
    X(avcodec_flush_buffers) \
    X(av_packet_alloc) \
    X(av_packet_free) \
    X(av_packet_unref) \
    X(av_new_packet) \
    X(av_packet_rescale_ts)
#define LUMETRA_MOVIE_UTIL_FUNCTIONS(X) \
    X(av_log_set_level) \
    X(av_strerror) \
    X(av_strdup) \
    X(av_dict_set) \
    X(av_dict_free) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_frame_unref) \
    X(av_rescale_q) \
    X(av_channel_layout_default) \
    X(av_sample_fmt_is_planar) \
    X(av_get_packed_sample_fmt)
#define LUMETRA_MOVIE_SCALE_FUNCTIONS(X) \
    X(sws_getContext) \
    X(sws_freeContext) \
    X(sws_scale)

// Every function of the libraries that the movie layer calls.
#define LUMETRA_MOVIE_FUNCTIONS(X) \
    LUMETRA_MOVIE_FORMAT_FUNCTIONS(X) LUMETRA_MOVIE_CODEC_FUNCTIONS(X) LUMETRA_MOVIE_UTIL_FUNCTIONS(X) \
    LUMETRA_MOVIE_SCALE_FUNCTIONS(X)

// The table of pointers. Both lines expand the same list, so a declared slot cannot be missed when
// the table is filled.
struct Functions {
    LUMETRA_MOVIE_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
    LUMETRA_LIBRARY_VISIT(LUMETRA_MOVIE_FUNCTIONS)
};

// The outcome of the single load: a filled table or the reason there is none.
struct Loaded {
    Functions functions;
    std::string error; // why the libraries cannot be used; "" when they can
};

// What is loaded, guarded by its lock; the names may change in tests until the first load.
struct Libraries {
    std::mutex lock;
    // Set before the attempt, so a failed load is remembered too and is not tried again.
    bool tried = false;
    // The order follows the fields of LibraryNames: format, codec, util, scale.
    LibraryNames names{kFormatLibrary, kCodecLibrary, kUtilLibrary, kScaleLibrary};
    Loaded result;
    // Stays null until a load succeeds, then points at result.functions. That address holds for
    // the life of the process because the Libraries object is never destroyed.
    std::atomic<const Functions*> usable{nullptr};
};

Libraries& libraries()
{
    static Libraries* process = new Libraries; // never destroyed: movies may close at exit
    return *process;
}

// Opens the four libraries and finds every function, once for the process; the libraries stay
// loaded, so the functions stay callable to the end.
const Loaded& loaded()
{
    Libraries& all = libraries();
    // Held through the load: a second thread opening its first movie waits here, then finds tried
    // set and gets the finished result.
    std::lock_guard lock(all.lock);
    if (all.tried)
        return all.result;
    all.tried = true;
    Loaded& result = all.result;
    // A lambda, so that the early returns on failure still lead to the one return of result below.
    [&] {
        const LibraryNames& names = all.names;
        FLibraryFunctions library({names.format, names.codec, names.util, names.scale});
        Functions& table = result.functions;
        if (!library.fill(table)) {
            // With no library missing, the fill failed for another reason, which the loader
            // describes itself; otherwise the missing names are joined, as in "a, b not found".
            if (library.missingLibraries().empty()) {
                result.error = library.error("the media libraries");
                return;
            }
            std::string missing;
            for (const std::string& name : library.missingLibraries())
                missing += (missing.empty() ? "" : ", ") + name;
            result.error = "the media libraries are not installed (" + missing + " not found)";
            return;
        }
        table.av_log_set_level(AV_LOG_QUIET);
        // Published last. The release here pairs with the acquire in av(), so a thread that sees
        // the pointer also sees every slot filled, without taking the lock.
        all.usable.store(&table, std::memory_order_release);
    }();
    return result;
}

// The functions; only called once loaded() said they are usable (every movie is opened so).
const Functions& av() { return *libraries().usable.load(std::memory_order_acquire); }

// The container readers the movie types need (the four kinds, MPEG-4, Matroska); nothing that follows
// references to other files (concat, playlists, image sequences).
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2,dv,avi,mpeg,mpegts,mpegvideo,m4v,matroska,webm";

// The library's text for an error code. The buffer starts zeroed, so the result is a terminated
// string even for a code that has no text.
std::string avText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av().av_strerror(code, text, sizeof text);
    return text;
}

// The deleters pass the address of their own parameter because the library functions take a
// pointer to a pointer and null it. They go through av(), which holds since the objects they free
// came from av() as well.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { av().avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { av().avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av().av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av().av_frame_free(&frame); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// One decoded sample as 16 bits, rounded and clipped as the libraries' own converter does.
int16_t sampleAt(const AVFrame& frame, int channel, int index, int channels)
{
    // Planar sound has one plane a channel, packed sound has the channels side by side in plane 0.
    // For channel 1 of 2 at index 3 the sample is at 3 in plane 1, or at 3 * 2 + 1 = 7 in plane 0.
    // extended_data is used because data has room for only eight planes.
    const auto format = AVSampleFormat(frame.format);
    const bool planar = av().av_sample_fmt_is_planar(format) != 0;
    const uint8_t* base = planar ? frame.extended_data[channel] : frame.extended_data[0];
    const int at = planar ? index : index * channels + channel;
    // Reduced to the packed name of the format, so that one case serves both layouts; the position
    // is already worked out above.
    switch (av().av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned bytes rest at 0x80: 0x00 becomes -32768, 0x80 becomes 0 and 0xFF becomes 127 *
        // 256 = 32512.
        return int16_t((int(base[at]) - 0x80) * 256);
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(base)[at];
    case AV_SAMPLE_FMT_S32:
        // Keeps the top 16 bits of the wider integer; the 64-bit case below does the same with a
        // shift of 48.
        return int16_t(reinterpret_cast<const int32_t*>(base)[at] >> 16);
    case AV_SAMPLE_FMT_S64:
        return int16_t(reinterpret_cast<const int64_t*>(base)[at] >> 48);
    case AV_SAMPLE_FMT_FLT:
        // Full scale is 1.0: 0.5 gives 16384, while 1.0 gives 32768, which does not fit and is
        // clipped to 32767.
        return int16_t(std::clamp(lrintf(reinterpret_cast<const float*>(base)[at] * 32768.0f), -32768L, 32767L));
    case AV_SAMPLE_FMT_DBL:
        return int16_t(std::clamp(lrint(reinterpret_cast<const double*>(base)[at] * 32768.0), -32768L, 32767L));
    default:
        // A sample format not listed above comes out as silence rather than as an error.
        return 0;
    }
}

// The packet's presentation time, or its decoding time if it has none. With neither, the result is
// still AV_NOPTS_VALUE, which the caller has to test for before calculating with it.
int64_t presentationOf(const AVPacket& packet)
{
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}

} // namespace

// What a movie keeps between calls. The reader stays open for decodeFrame(); the path is kept so
// that the sound methods can open the file again.
struct Movie::State {
    FormatPtr format;
    std::string path;
    // The file's reader keeps its place and buffers between reads: one decode at a time.
    std::mutex decoding;
};

namespace {

// The movie opened with the local file protocol and the plain container readers only.
FormatPtr openFormat(const std::string& path, std::string& error)
{
    AVFormatContext* raw = av().avformat_alloc_context();
    if (!raw) {
        error = "out of memory";
        return nullptr;
    }
    // The context takes over these strings and frees them with the library's allocator, so they
    // have to be made by av_strdup and cannot be literals.
    raw->protocol_whitelist = av().av_strdup("file");
    raw->format_whitelist = av().av_strdup(kFormats);
    // The explicit prefix keeps a path with a colon from being taken for another protocol:
    // "a:b.mov" would otherwise name a protocol "a".
    const std::string url = "file:" + path;
    const int result = av().avformat_open_input(&raw, url.c_str(), nullptr, nullptr);
    if (result < 0) {
        error = "not a readable movie (" + avText(result) + ")";
        return nullptr; // avformat_open_input frees the context on failure
    }
    return FormatPtr(raw);
}

// Whether the packet holds less than the stream's index says it has (the file ends inside
// it) or the reader marked it damaged.
bool cameShort(AVStream* stream, const AVPacket& packet)
{
    if (packet.flags & AV_PKT_FLAG_CORRUPT)
        return true;
    if (packet.pos < 0 || packet.dts == AV_NOPTS_VALUE)
        return false;
    const AVIndexEntry* entry = av().avformat_index_get_entry_from_timestamp(stream, packet.dts, AVSEEK_FLAG_ANY);
    return entry && entry->pos == packet.pos && entry->timestamp == packet.dts && entry->size > packet.size;
}

} // namespace

// Loads the libraries if that was not tried yet and reports whether they can be used. The error,
// if asked for, is overwritten on success as well, so an old text does not survive.
bool startMovies(std::string* error)
{
    const Loaded& libraries = loaded();
    if (error)
        *error = libraries.error;
    return libraries.error.empty();
}

// Works only before the first load attempt, successful or not; after that the names no longer
// matter and the result is false.
bool setLibraryNamesForTesting(const LibraryNames& names)
{
    Libraries& all = libraries();
    std::lock_guard lock(all.lock);
    if (all.tried)
        return false;
    all.names = names;
    return true;
}

Movie::Movie(std::unique_ptr<State> state) : state_(std::move(state)) {}
Movie::~Movie() = default;

// Works in three passes: the streams found at open become tracks, every packet is read once to
// list the video frames, then each list is sorted, trimmed and measured. The libraries have to be
// loaded first, since everything after startMovies() calls through av().
std::unique_ptr<Movie> Movie::open(const std::string& path, std::string& error)
{
    if (!startMovies(&error))
        return nullptr;
    FormatPtr format = openFormat(path, error);
    if (!format)
        return nullptr;
    // Fills in details the container's header may lack by reading ahead. The packets read for this
    // are buffered and handed out again by av_read_frame, so the index below still starts with the
    // first one.
    int result = av().avformat_find_stream_info(format.get(), nullptr);
    if (result < 0) {
        error = "the movie's streams cannot be read (" + avText(result) + ")";
        return nullptr;
    }

    auto movie = std::unique_ptr<Movie>(new Movie(std::make_unique<State>()));
    // Maps a stream's index to its place in video_, or -1 if it is not a video track. Streams of
    // sound, video, video give -1, 0, 1.
    std::vector<int32_t> videoOfStream(format->nb_streams, -1);
    std::vector<int64_t> unitOfStream(format->nb_streams, 1);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        // A stream without a valid time base has no usable times, so it gets no track.
        if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
            continue;
        // An attached picture is cover art, not a sequence of frames, and is left out of the
        // tracks.
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            // One track outside the limits refuses the whole movie, not just that track.
            if (codec->width < 1 || codec->width > kMaxSide || codec->height < 1 || codec->height > kMaxSide) {
                error = "the movie's picture size " + std::to_string(codec->width) + " x " +
                        std::to_string(codec->height) + " is outside 1 to " + std::to_string(kMaxSide);
                return nullptr;
            }
            VideoTrackInfo track;
            track.streamIndex = int32_t(i);
            track.codec = int32_t(codec->codec_id);
            track.codecTag = codec->codec_tag;
            track.pixelFormat = codec->format;
            track.width = codec->width;
            track.height = codec->height;
            // A time base of num/den is kept as den units a second; times are multiplied by num.
            track.timeScale = stream->time_base.den;
            // With a time base of 1001/30000 the scale is 30000 and the unit 1001: a packet time
            // of 2 is kept as 2002, which is 2002/30000 of a second.
            track.timeUnit = stream->time_base.num;
            unitOfStream[i] = stream->time_base.num;
            videoOfStream[i] = int32_t(movie->video_.size());
            movie->video_.push_back(std::move(track));
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            SoundTrackInfo track;
            track.streamIndex = int32_t(i);
            track.channels = codec->ch_layout.nb_channels;
            track.sampleRate = codec->sample_rate;
            // The codec reports no fixed frame size for formats such as plain PCM; these count as
            // one sample a packet.
            track.samplesPerPacket = codec->frame_size > 0 ? codec->frame_size : 1;
            if (codec->bits_per_coded_sample > 0 && codec->bits_per_coded_sample <= 32)
                track.bitsPerSample = codec->bits_per_coded_sample;
            // Sound times are not multiplied as video times are, so a scale is given only for a
            // time base of the form 1/n; 0 says there is none.
            track.timeScale = stream->time_base.num == 1 ? stream->time_base.den : 0;
            track.duration = stream->duration != AV_NOPTS_VALUE ? stream->duration : 0;
            movie->sound_.push_back(track);
        }
    }

    // The packet index: every video packet's times and sync flag, read once at open.
    // A picture whose packet came short (a file cut off) does not decode: the pictures from
    // the earliest such one on are not counted.
    std::vector<int64_t> cutFrom(movie->video_.size(), INT64_MAX);
    PacketPtr packet(av().av_packet_alloc());
    if (!packet) {
        error = "out of memory";
        return nullptr;
    }
    // The one packet is reused, so its data is released at the end of each round. The loop ends on
    // any negative result, which is told apart after it.
    while ((result = av().av_read_frame(format.get(), packet.get())) >= 0) {
        const int index = packet->stream_index;
        // A stream that appears while reading (one a transport stream's tables never named) is not in
        // the table made from the streams found at open: it is passed over.
        if (index >= 0 && size_t(index) < videoOfStream.size() && videoOfStream[size_t(index)] >= 0 &&
            presentationOf(*packet) != AV_NOPTS_VALUE) {
            VideoTrackInfo& track = movie->video_[size_t(videoOfStream[size_t(index)])];
            // The limit holds for each track and is tested before the entry is added, so a list
            // never grows past kMaxFrames.
            if (int64_t(track.frames.size()) >= kMaxFrames) {
                error = "the movie has more than " + std::to_string(kMaxFrames) + " frames";
                return nullptr;
            }
            FrameEntry entry;
            const int64_t unit = unitOfStream[size_t(index)];
            entry.pts = presentationOf(*packet) * unit;
            // A packet without a decoding time uses its presentation time, so every entry has a
            // dts that decodeFrame() can seek to.
            entry.dts = (packet->dts != AV_NOPTS_VALUE ? packet->dts : presentationOf(*packet)) * unit;
            entry.duration = std::max<int64_t>(0, packet->duration) * unit;
            entry.sync = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            if (cameShort(format->streams[index], *packet)) {
                int64_t& cut = cutFrom[size_t(videoOfStream[size_t(index)])];
                // Packets arrive in decoding order, so a later short packet can be shown earlier;
                // the minimum keeps the earliest in presentation order.
                cut = std::min(cut, entry.pts);
            }
            track.frames.push_back(entry);
        }
        av().av_packet_unref(packet.get());
    }
    // Only the end of the file is an ordinary end; any other result means that the list of frames
    // is incomplete.
    if (result != AVERROR_EOF) {
        error = "the movie is damaged (" + avText(result) + ")";
        return nullptr;
    }

    for (size_t t = 0; t < movie->video_.size(); ++t) {
        VideoTrackInfo& track = movie->video_[t];
        // From decoding order to presentation order, which is what a frame number means in the
        // other methods. Packets at times 0, 3, 1, 2 become frames 0, 1, 2, 3. Being stable, the
        // sort leaves frames with equal times in file order.
        std::stable_sort(track.frames.begin(), track.frames.end(),
                         [](const FrameEntry& a, const FrameEntry& b) { return a.pts < b.pts; });
        const int64_t cut = cutFrom[t];
        // Drops the first frame at or after the cut and all that follow. With times 0, 1, 2, 3 and
        // a short packet at 2, frames 0 and 1 remain. This needs the list sorted already.
        track.frames.erase(std::find_if(track.frames.begin(), track.frames.end(),
                                        [cut](const FrameEntry& entry) { return entry.pts >= cut; }),
                           track.frames.end());
        // The step between the first two frames stands for the whole track; it is taken after the
        // trim, so both frames are ones that remain.
        if (track.frames.size() >= 2)
            track.frameDuration = track.frames[1].pts - track.frames[0].pts;
        if (!track.frames.empty()) {
            const FrameEntry& last = track.frames.back();
            const int64_t lastLength = last.duration > 0 ? last.duration : track.frameDuration;
            // Measured from the first frame, so a late start does not count. Frames at 0, 1001 and
            // 2002 with a last length of 1001 give 3003; a last packet without a length borrows
            // the frame duration.
            track.duration = last.pts + lastLength - track.frames.front().pts;
        }
    }
    // Handed over only once everything has succeeded. The reader now stands at the end of the
    // file, so whoever uses it next has to seek first, as decodeFrame() does.
    movie->state_->format = std::move(format);
    movie->state_->path = path;
    return movie;
}

// Null for an index out of range, which the methods below rely on as their check. The pointer
// leads into the movie's own list, so it must not outlive the movie.
const VideoTrackInfo* Movie::videoTrack(int32_t index) const
{
    return index >= 0 && index < videoTrackCount() ? &video_[size_t(index)] : nullptr;
}

const SoundTrackInfo* Movie::soundTrack(int32_t index) const
{
    return index >= 0 && index < soundTrackCount() ? &sound_[size_t(index)] : nullptr;
}

// The length in steps of the first frame's duration, but no more than the frames listed. With 3003
// and 1001 it is 3. Frames at 0, 1 and 3 with a last length of 1 give 4 steps, held to the 3 that
// exist. Two first frames at the same time make the step 0, and the count is 0.
int64_t Movie::frameCount(int32_t track) const
{
    const VideoTrackInfo* info = videoTrack(track);
    if (!info || info->frameDuration <= 0)
        return 0;
    return std::min<int64_t>(info->duration / info->frameDuration, int64_t(info->frames.size()));
}

bool Movie::isKeyFrame(int32_t track, int64_t frame) const
{
    const VideoTrackInfo* info = videoTrack(track);
    return info && frame >= 0 && frame < int64_t(info->frames.size()) && info->frames[size_t(frame)].sync;
}

// Walks back from the frame to the nearest sync frame at or before it. With sync frames at 0 and
// 12, frame 20 gives 12 and frame 11 gives 0. A frame past the end starts from the last one. Index
// 0 is also the answer when no sync frame is found, so it does not prove that frame 0 is one;
// isKeyFrame() tells.
int64_t Movie::keyFrame(int32_t track, int64_t frame) const
{
    const VideoTrackInfo* info = videoTrack(track);
    if (!info || info->frames.empty() || frame <= 0)
        return 0;
    for (int64_t i = std::min<int64_t>(frame, int64_t(info->frames.size()) - 1); i > 0; --i) {
        if (info->frames[size_t(i)].sync)
            return i;
    }
    return 0;
}

// Seeks to the sync frame before the wanted one, decodes forward until a picture carries exactly
// the wanted time, then scales it to width by height in RGBA. The frame is its number in
// presentation order. On failure out is left empty.
bool Movie::decodeFrame(int32_t track, int64_t frame, int32_t width, int32_t height, Picture& out,
                        std::string& error)
{
    out = Picture{};
    const VideoTrackInfo* info = videoTrack(track);
    if (!info) {
        error = "no video track " + std::to_string(track);
        return false;
    }
    if (frame < 0 || frame >= int64_t(info->frames.size())) {
        error = "frame " + std::to_string(frame) + " is outside the movie's " +
                std::to_string(info->frames.size()) + " frames";
        return false;
    }
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
        error = "the picture size " + std::to_string(width) + " x " + std::to_string(height) +
                " is outside 1 to " + std::to_string(kMaxSide);
        return false;
    }
    // Held from here to the end, since the seek and the reads that follow depend on the shared
    // reader's position.
    std::lock_guard<std::mutex> hold(state_->decoding);
    AVFormatContext* format = state_->format.get();
    AVStream* stream = format->streams[info->streamIndex];
    const AVCodec* codec = av().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = "no decoder for the movie's pictures";
        return false;
    }
    // A new decoder for each call, so no reference pictures of an earlier request can leak into
    // this one.
    CodecPtr decoder(av().avcodec_alloc_context3(codec));
    if (decoder)
        decoder->flags |= AV_CODEC_FLAG_BITEXACT; // the same inverse transforms on every processor
    if (!decoder || av().avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        av().avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        error = "the movie's decoder cannot start";
        return false;
    }

    // In the multiplied units of the frame list; decoded times are converted to the same units
    // before they are compared.
    const int64_t target = info->frames[size_t(frame)].pts;
    // The decode starts at the earliest decoding time among the frames from the sync frame
    // on, so that frames reordered before it are not lost.
    const int64_t key = keyFrame(track, frame);
    // If the sync frame has dts 8 and a frame up to the wanted one has dts 7, the seek goes to 7;
    // from 8 that frame's packet would not be read.
    int64_t seekTo = info->frames[size_t(key)].dts;
    for (int64_t i = key; i <= frame; ++i)
        seekTo = std::min(seekTo, info->frames[size_t(i)].dts);

    PacketPtr packet(av().av_packet_alloc());
    FramePtr picture(av().av_frame_alloc());
    if (!packet || !picture) {
        error = "out of memory";
        return false;
    }
    bool found = false;
    // A seek that lands after the sync frame is retried from the file's start.
    for (int attempt = 0; attempt < 2 && !found; ++attempt) {
        // Drops what the first attempt left behind. A decoder that was drained accepts no packets
        // until it is flushed.
        av().avcodec_flush_buffers(decoder.get());
        // The division undoes the multiplication made at open and leaves no remainder: 2002 / 1001
        // gives the stream's own 2. The backward flag asks for a place at or before that time.
        const int seek = attempt == 0 ? av().av_seek_frame(format, info->streamIndex, seekTo / info->timeUnit, AVSEEK_FLAG_BACKWARD)
                                      : av().avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0);
        // A failed first seek is not an error yet: reading goes on from where the file stands, and
        // the second attempt starts over if the frame is not met.
        if (seek < 0 && attempt == 1) {
            error = "the movie cannot be positioned (" + avText(seek) + ")";
            return false;
        }
        bool tooLate = false;
        bool draining = false;
        while (!found && !tooLate) {
            int result = 0;
            if (!draining) {
                result = av().av_read_frame(format, packet.get());
                if (result == AVERROR_EOF) {
                    draining = true;
                    // The null packet tells the decoder that no more input comes, so it gives out
                    // the pictures it was holding back for reordering. From then on nothing is
                    // read, only received.
                    av().avcodec_send_packet(decoder.get(), nullptr);
                } else if (result < 0) {
                    error = "the movie is damaged (" + avText(result) + ")";
                    return false;
                } else if (packet->stream_index != info->streamIndex) {
                    av().av_packet_unref(packet.get());
                    continue;
                } else {
                    result = av().avcodec_send_packet(decoder.get(), packet.get());
                    av().av_packet_unref(packet.get());
                    // Invalid data in one packet is passed over, since the wanted picture may
                    // still decode from others; other failures end the call.
                    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA) {
                        error = "the movie's picture cannot be decoded (" + avText(result) + ")";
                        return false;
                    }
                }
            }
            // One packet can yield no picture or several, so all that are ready are taken before
            // the next is sent; this also makes room in the decoder.
            while (!found) {
                result = av().avcodec_receive_frame(decoder.get(), picture.get());
                if (result == AVERROR(EAGAIN))
                    break;
                if (result == AVERROR_EOF) {
                    tooLate = true; // drained without reaching it
                    break;
                }
                if (result < 0) {
                    error = "the movie's picture cannot be decoded (" + avText(result) + ")";
                    return false;
                }
                int64_t time = picture->best_effort_timestamp != AV_NOPTS_VALUE ? picture->best_effort_timestamp
                                                                                : picture->pts;
                if (time != AV_NOPTS_VALUE)
                    time *= info->timeUnit;
                // Only an exact match counts. For a target of 2002 the pictures at 0 and 1001 are
                // decoded and dropped; they are needed only as references.
                if (time == target) {
                    // The picture is not released in this case; the scaling below reads it.
                    found = true;
                } else if (time > target && attempt == 0 && time != AV_NOPTS_VALUE) {
                    // Later than the frame asked for: the seek went past it.
                    tooLate = true;
                }
                if (!found)
                    av().av_frame_unref(picture.get());
            }
        }
    }
    if (!found) {
        error = "frame " + std::to_string(frame) + " could not be decoded";
        return false;
    }
    // The stream's data may give another size than the container, which was all that open() could
    // check.
    if (picture->width < 1 || picture->width > kMaxSide || picture->height < 1 || picture->height > kMaxSide) {
        error = "the decoded picture has an invalid size";
        return false;
    }
    SwsContext* scaler = av().sws_getContext(picture->width, picture->height, AVPixelFormat(picture->format), width,
                                        height, AV_PIX_FMT_RGBA,
                                        // Without the exact flags the scaler takes a path of the
                                        // processor's own, whose rounding differs by a step.
                                        SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr,
                                        nullptr);
    if (!scaler) {
        error = "the picture cannot be scaled";
        return false;
    }
    out.width = width;
    out.height = height;
    // Rows are packed without padding, four bytes a pixel: 320 by 240 takes a stride of 1280 and
    // 307200 bytes in all.
    out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    const int rows = av().sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, planes, strides);
    av().sws_freeContext(scaler);
    // A partial conversion is not handed out: the picture is emptied again before the failure is
    // reported.
    if (rows != height) {
        out = Picture{};
        error = "the picture cannot be scaled";
        return false;
    }
    return true;
}

// Decodes a whole sound track to interleaved 16-bit samples and passes them to the sink in chunks
// of chunkFrames, the last one possibly shorter. It does not use the shared reader and so takes no
// lock. A sink that returns false ends the decode early, which still counts as success.
bool Movie::decodeSound(int32_t track, int64_t chunkFrames, SoundSink sink, void* context, std::string& error)
{
    const SoundTrackInfo* info = soundTrack(track);
    if (!info) {
        error = "no sound track " + std::to_string(track);
        return false;
    }
    if (chunkFrames < 1 || !sink) {
        error = "no chunk to decode into";
        return false;
    }
    const int channels = info->channels;
    if (channels < 1 || channels > 64) {
        error = "the sound track has " + std::to_string(channels) + " channels";
        return false;
    }
    // Read by a context of its own from the very start, as a player would, so that the
    // first packet keeps the container's note of the encoder's leading samples.
    FormatPtr own = openFormat(state_->path, error);
    // The stream numbers were found at open, so the index is checked again against the streams
    // this second reader sees.
    if (!own || av().avformat_find_stream_info(own.get(), nullptr) < 0 ||
        unsigned(info->streamIndex) >= own->nb_streams) {
        if (error.empty())
            error = "the movie's streams cannot be read";
        return false;
    }
    AVFormatContext* format = own.get();
    AVStream* stream = format->streams[info->streamIndex];
    const AVCodec* codec = av().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = "no decoder for the movie's sound";
        return false;
    }
    CodecPtr decoder(av().avcodec_alloc_context3(codec));
    if (!decoder || av().avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        av().avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        error = "the movie's sound decoder cannot start";
        return false;
    }
    PacketPtr packet(av().av_packet_alloc());
    FramePtr frame(av().av_frame_alloc());
    if (!packet || !frame) {
        error = "out of memory";
        return false;
    }
    std::vector<int16_t> chunk;
    // Only a first reservation, capped at 4194304 frames so that a very large chunk size does not
    // claim its memory up front; the vector still grows as needed.
    chunk.reserve(size_t(std::min<int64_t>(chunkFrames, int64_t(1) << 22)) * size_t(channels));
    bool stopped = false;
    // Passes on full chunks, and with all set the remainder too. With chunks of 1000 and decoded
    // frames of 1024 samples, the first call delivers 1000 and keeps 24 for the next. The vector
    // holds whole frames of all channels, so the division by channels leaves no remainder.
    const auto flush = [&](bool all) {
        while (!stopped && (int64_t(chunk.size()) >= chunkFrames * channels || (all && !chunk.empty()))) {
            const int64_t frames = std::min<int64_t>(chunkFrames, int64_t(chunk.size()) / channels);
            if (!sink(context, chunk.data(), frames))
                stopped = true;
            chunk.erase(chunk.begin(), chunk.begin() + std::ptrdiff_t(frames * channels));
        }
    };
    // Takes everything the decoder has ready. Needing more input and being fully drained both
    // return true, so the same lambda serves while reading and at the end.
    const auto receive = [&]() -> bool {
        for (;;) {
            const int result = av().avcodec_receive_frame(decoder.get(), frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0) {
                error = "the movie's sound cannot be decoded (" + avText(result) + ")";
                return false;
            }
            // The chunk is interleaved for a fixed number of channels; a change midway would shift
            // every later sample to the wrong channel.
            if (frame->ch_layout.nb_channels != channels) {
                error = "the movie's sound changes its channels";
                return false;
            }
            for (int i = 0; i < frame->nb_samples; ++i)
                for (int c = 0; c < channels; ++c)
                    chunk.push_back(sampleAt(*frame, c, i, channels));
            av().av_frame_unref(frame.get());
            flush(false);
            if (stopped)
                return true;
        }
    };
    int result = 0;
    // A stop is tested before the read, so result stays that of the last read and is not judged
    // after a stop.
    while (!stopped && (result = av().av_read_frame(format, packet.get())) >= 0) {
        if (packet->stream_index == info->streamIndex) {
            const int sent = av().avcodec_send_packet(decoder.get(), packet.get());
            av().av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                error = "the movie's sound cannot be decoded (" + avText(sent) + ")";
                return false;
            }
            if (!receive())
                return false;
        } else {
            av().av_packet_unref(packet.get());
        }
    }
    if (!stopped && result != AVERROR_EOF) {
        error = "the movie is damaged (" + avText(result) + ")";
        return false;
    }
    if (!stopped) {
        // Same drain as for pictures: the null packet brings out the samples the decoder still
        // holds, and only then is the unfinished chunk passed on.
        av().avcodec_send_packet(decoder.get(), nullptr);
        if (!receive())
            return false;
        flush(true);
    }
    return true;
}

namespace {

// Closes the output file if it was opened, then frees the context. The order matters, as pb is a
// field of that context. Failures before the file is opened leave pb null.
struct OutputCloser {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            av().avio_closep(&context->pb);
        av().avformat_free_context(context);
    }
};

} // namespace

// Copies the movie's video and sound packets unchanged into a new QuickTime file, leaves out the
// sound track named by replaced, and adds the samples from source as a 16-bit PCM track. The calls
// to the writer have a fixed order: streams, file, header, packets, trailer. A progress callback
// that returns false ends the work with the error "stopped".
bool Movie::writeWithSound(const std::string& outPath, int32_t replaced, int32_t channels, int32_t rate,
                           int64_t totalFrames, SampleSource source, ProgressSink progress, void* context,
                           std::string& error)
{
    if (channels < 1 || channels > 64 || rate < 1 || !source) {
        error = "the new sound has no usable format";
        return false;
    }
    FormatPtr in = openFormat(state_->path, error);
    if (!in || av().avformat_find_stream_info(in.get(), nullptr) < 0) {
        if (error.empty())
            error = "the movie's streams cannot be read";
        return false;
    }
    const SoundTrackInfo* old = soundTrack(replaced);
    // If replaced names no track, nothing is left out and the new sound is simply added.
    const int oldStream = old ? old->streamIndex : -1;

    AVFormatContext* raw = nullptr;
    if (av().avformat_alloc_output_context2(&raw, nullptr, "mov", nullptr) < 0 || !raw) {
        error = "no movie writer";
        return false;
    }
    std::unique_ptr<AVFormatContext, OutputCloser> out(raw);
    // Gives each input stream its number in the output, or -1 if it is not copied. With video 0,
    // replaced sound 1 and sound 2, the result is 0, -1, 1, and the new sound becomes stream 2.
    // Streams that are neither video nor sound are dropped.
    std::vector<int> mapped(in->nb_streams, -1);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* from = in->streams[i];
        const auto type = from->codecpar->codec_type;
        if (int(i) == oldStream || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO))
            continue;
        AVStream* to = av().avformat_new_stream(out.get(), nullptr);
        if (!to || av().avcodec_parameters_copy(to->codecpar, from->codecpar) < 0) {
            error = "the movie's streams cannot be copied";
            return false;
        }
        // The tag belongs to the input's container; zero lets the writer choose the one that fits
        // its own.
        to->codecpar->codec_tag = 0;
        to->time_base = from->time_base;
        mapped[i] = to->index;
    }
    AVStream* sound = av().avformat_new_stream(out.get(), nullptr);
    if (!sound) {
        error = "out of memory";
        return false;
    }
    sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    sound->codecpar->codec_id = AV_CODEC_ID_PCM_S16BE;
    av().av_channel_layout_default(&sound->codecpar->ch_layout, channels);
    sound->codecpar->sample_rate = rate;
    sound->codecpar->bits_per_coded_sample = 16;
    // One frame of all channels in bytes, for example 4 for stereo.
    sound->codecpar->block_align = 2 * channels;
    sound->time_base = AVRational{1, rate};

    AVDictionary* options = nullptr;
    // Restricts the output to local files, as openFormat() does for input. The dictionary is freed
    // right after the open, whatever its result.
    av().av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + outPath;
    int result = av().avio_open2(&out->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av().av_dict_free(&options);
    if (result < 0) {
        error = "the new movie cannot be written (" + avText(result) + ")";
        return false;
    }
    // The writer may change the streams' time bases here, so packet times are rescaled to the base
    // found after this call.
    if ((result = av().avformat_write_header(out.get(), nullptr)) < 0) {
        error = "the new movie cannot be written (" + avText(result) + ")";
        return false;
    }

    PacketPtr packet(av().av_packet_alloc());
    if (!packet) {
        error = "out of memory";
        return false;
    }
    constexpr int64_t kChunk = 4096;
    std::vector<int16_t> samples(size_t(kChunk) * size_t(channels));
    int64_t soundFrames = 0;
    bool soundDone = false;
    bool stopped = false;
    // The new sound up to `seconds`, so that the writer interleaves as it goes.
    const auto writeSound = [&](double seconds) -> bool {
        while (!soundDone && double(soundFrames) / rate <= seconds) {
            // The source may give fewer frames than asked but must not exceed kChunk, the size of
            // the buffer. Zero ends the sound for good and a negative count is an error.
            const int64_t got = source(context, samples.data(), kChunk);
            if (got < 0) {
                error = "the new sound cannot be read";
                return false;
            }
            if (got == 0) {
                soundDone = true;
                break;
            }
            AVPacket* piece = av().av_packet_alloc();
            if (!piece || av().av_new_packet(piece, int(got * channels * 2)) < 0) {
                av().av_packet_free(&piece);
                error = "out of memory";
                return false;
            }
            for (int64_t k = 0; k < got * channels; ++k) {
                const auto value = uint16_t(samples[size_t(k)]);
                // The track is big-endian, so the high byte goes first on any processor: 0x1234 is
                // stored as 12 34, and -2 as FF FE.
                piece->data[2 * k] = uint8_t(value >> 8);
                piece->data[2 * k + 1] = uint8_t(value);
            }
            piece->stream_index = sound->index;
            // Times come from the running count of frames, not from adding up rescaled durations,
            // so rounding does not accumulate.
            piece->pts = piece->dts = av().av_rescale_q(soundFrames, AVRational{1, rate}, sound->time_base);
            piece->duration = av().av_rescale_q(got, AVRational{1, rate}, sound->time_base);
            soundFrames += got;
            result = av().av_interleaved_write_frame(out.get(), piece);
            // The writer has taken over the packet's data, so this frees only the empty packet
            // that remains.
            av().av_packet_free(&piece);
            if (result < 0) {
                error = "the new movie cannot be written (" + avText(result) + ")";
                return false;
            }
            // With no known total there is nothing to report. The fraction is held to 1.0 in case
            // the source gives more than was announced.
            if (progress && totalFrames > 0 &&
                !progress(context, std::min(1.0, double(soundFrames) / double(totalFrames)))) {
                stopped = true;
                return false;
            }
        }
        return true;
    };
    while ((result = av().av_read_frame(in.get(), packet.get())) >= 0) {
        const int index = packet->stream_index;
        if (index < 0 || size_t(index) >= mapped.size() || mapped[size_t(index)] < 0) {
            av().av_packet_unref(packet.get());
            continue;
        }
        const AVStream* from = in->streams[index];
        const int64_t when = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        // The new sound is brought up to this packet's time before the packet itself is written,
        // so the writer does not have to hold long stretches of one stream while waiting for the
        // other.
        if (when != AV_NOPTS_VALUE && !writeSound(double(when) * av_q2d(from->time_base))) {
            av().av_packet_unref(packet.get());
            if (stopped)
                error = "stopped";
            return false;
        }
        AVStream* to = out->streams[mapped[size_t(index)]];
        av().av_packet_rescale_ts(packet.get(), from->time_base, to->time_base);
        packet->stream_index = to->index;
        // The position was that of the input file; -1 marks it as unknown in the new one.
        packet->pos = -1;
        result = av().av_interleaved_write_frame(out.get(), packet.get());
        av().av_packet_unref(packet.get());
        if (result < 0) {
            error = "the new movie cannot be written (" + avText(result) + ")";
            return false;
        }
    }
    if (result != AVERROR_EOF) {
        error = "the movie is damaged (" + avText(result) + ")";
        return false;
    }
    // A time beyond any movie, so the loop runs until the source is empty; sound longer than the
    // picture is written in full.
    if (!writeSound(1e300)) {
        if (stopped)
            error = "stopped";
        return false;
    }
    // Writes out the packets still held for interleaving and the tables that locate the samples,
    // without which the file cannot be played.
    if ((result = av().av_write_trailer(out.get())) < 0) {
        error = "the new movie cannot be written (" + avText(result) + ")";
        return false;
    }
    return true;
}

} // namespace lumetra::movie
