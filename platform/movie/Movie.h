#pragma once
// A movie file read through the system's media libraries: its video and sound streams,
// each video stream's frames in presentation order with their sync flags, and the picture
// of one frame decoded from the sync frame at or before it and scaled to RGBA.
//
// A movie is outside data: it is opened with the local file protocol only and with the
// plain container readers, so that no movie can make the program read another file or
// a network address. Sizes and frame counts from the file are checked before anything is
// sized by them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::movie {

// Opens the system's media libraries when first called (quietening their own logging) and
// answers whether they are usable; when not, `error` (if given) says which are missing.
// Every movie opened calls it; nothing else need.
bool startMovies(std::string* error = nullptr);

// The file names of the four media libraries (format, codec, utilities, scaling).
struct LibraryNames {
    const char* format = nullptr;
    const char* codec = nullptr;
    const char* util = nullptr;
    const char* scale = nullptr;
};
// Tests: the libraries the first load opens in place of the system's; false (nothing
// changed) once a load has run in this process.
bool setLibraryNamesForTesting(const LibraryNames& names);

// The largest picture side a movie may declare.
inline constexpr int32_t kMaxSide = 16384;
// The most frames one video stream may index (a day at 240 frames a second).
inline constexpr int64_t kMaxFrames = int64_t(86400) * 240;

struct FrameEntry {
    int64_t pts = 0;      // presentation time, in the stream's time base
    int64_t dts = 0;      // decoding time, for seeking
    int64_t duration = 0; // in the stream's time base; 0 when the file gives none
    bool sync = false;    // a key frame: decoding may start here
};

struct VideoTrackInfo {
    int32_t streamIndex = -1;
    int32_t codec = 0;       // the libraries' codec id
    uint32_t codecTag = 0;   // the container's four-character code, 0 when none
    int32_t pixelFormat = -1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t timeScale = 0;     // time units a second (the stream's time base's denominator)
    int32_t timeUnit = 1;      // time units of one tick of the stream (its numerator)
    int64_t duration = 0;      // in time units, from the first frame's start to the last one's end
    int64_t frameDuration = 0; // difference of the first two presentation times
    std::vector<FrameEntry> frames; // presentation order
};

struct SoundTrackInfo {
    int32_t streamIndex = -1;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t samplesPerPacket = 1; // frames one packet holds; 1 for plain PCM
    int32_t bitsPerSample = 16;   // of the stored samples; 16 for compressed sound
    int32_t timeScale = 0;
    int64_t duration = 0; // in time units
};

// An RGBA picture, rows top to bottom, 4 bytes a pixel.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

class Movie {
public:
    // Opens and indexes the movie; null with a reason the user can read in `error`.
    static std::unique_ptr<Movie> open(const std::string& path, std::string& error);
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    int32_t videoTrackCount() const { return int32_t(video_.size()); }
    int32_t soundTrackCount() const { return int32_t(sound_.size()); }
    // Null for an index out of range.
    const VideoTrackInfo* videoTrack(int32_t index) const;
    const SoundTrackInfo* soundTrack(int32_t index) const;

    // Whole frames of the track: duration / frameDuration, at most the frames indexed.
    int64_t frameCount(int32_t track) const;
    bool isKeyFrame(int32_t track, int64_t frame) const;
    // The sync frame at or before `frame`; 0 when none precedes it.
    int64_t keyFrame(int32_t track, int64_t frame) const;

    // Decodes frame `frame` of the video track and scales it to width × height (each 1 to
    // kMaxSide). False with a reason on any failure; `out` is then left empty. Any thread:
    // the decodes of one movie take turns.
    bool decodeFrame(int32_t track, int64_t frame, int32_t width, int32_t height, Picture& out,
                     std::string& error);

    // Decodes the sound track to interleaved 16-bit samples in host byte order, in chunks
    // of `chunkFrames` frames (the last one may be shorter), handed to `sink`, which
    // answers false to stop. False with a reason when the track cannot be decoded.
    using SoundSink = bool (*)(void* context, const int16_t* samples, int64_t frames);
    bool decodeSound(int32_t track, int64_t chunkFrames, SoundSink sink, void* context, std::string& error);

    // Writes a new movie at `outPath` holding this movie's streams (copied as they are)
    // with sound track `replaced` left out (none when out of range) and a new 16-bit PCM
    // sound track of `channels` and `rate` whose interleaved host-order samples `source`
    // gives (it answers the frames it put in the buffer, 0 at the end, -1 on failure).
    // `progress` hears the fraction done and answers false to stop. False with a reason
    // when anything fails; the caller removes what was written then.
    using SampleSource = int64_t (*)(void* context, int16_t* buffer, int64_t frames);
    using ProgressSink = bool (*)(void* context, double fraction);
    bool writeWithSound(const std::string& outPath, int32_t replaced, int32_t channels, int32_t rate,
                        int64_t totalFrames, SampleSource source, ProgressSink progress, void* context,
                        std::string& error);

private:
    struct State;
    explicit Movie(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    std::vector<VideoTrackInfo> video_;
    std::vector<SoundTrackInfo> sound_;
};

} // namespace lumetra::movie
