/*
 * Gives the program access to QuickTime movies: it measures them, delivers pictures, and moves
 * sound between a track and an audio file. The handler owns the opened movie, while each video
 * stream holds one open of the file and reaches the movie through the handler. Closing parks the
 * movie instead of discarding it, so a later open of the unchanged file can reuse it. Export and
 * import run through callbacks that pass sample blocks, report progress and watch a cancel flag.
 * Existing movies are changed only by writing a new file and renaming it over the old one.
 */
#include "audio/files/video/QuickTimeFileHandler.h"

#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "persistence/files/ProgramFileTypes.h"
#include "platform/dialogs/Alerts.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FPath.h"
#include "platform/movie/Movie.h"
#include "persistence/files/ProgressForwarder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

// --- QuickTimeFileHandler --------------------------------------------------------------

QuickTimeFileHandler::QuickTimeFileHandler(VideoFile* file) : VideoFileHandler(file) {}
QuickTimeFileHandler::~QuickTimeFileHandler() = default;

bool QuickTimeFileHandler::startUp()
{
    // The media libraries are opened by the first movie opened, not at start: a machine
    // without them learns it from that movie's open.
    present_ = true;
    return true;
}

bool QuickTimeFileHandler::open()
{
    lastError_.clear();
    if (!present_) {
        lastError_ = "the media libraries are not available";
        return false;
    }
    created_ = false;
    auto* path = file_ ? dynamic_cast<FNPath*>(file_->getPath()) : nullptr;
    if (!path) {
        lastError_ = "the movie has no file path";
        return false;
    }
    // Measuring the movie opens it once; the pictures open it again: the index read the first
    // time serves while the file is the same.
    const bool known = identify(path->nativePath(), openFile_);
    // Reuse needs an identity that could be read now and equals the one kept at closing. If the
    // file cannot be examined, known is false and the movie is opened afresh.
    if (parked_ && known && openFile_ == parkedFile_) {
        movie_ = std::move(parked_);
    } else {
        // The stale movie is dropped before the new one opens, so the two are not held side by
        // side.
        parked_.reset();
        try {
            movie_ = movie::Movie::open(path->nativePath(), lastError_);
        } catch (...) {
            // Any exception ends here as a plain failure with a message; callers only have to
            // check the result.
            movie_.reset();
            lastError_ = tr("Unknown exception while opening Quicktime file.");
            return false;
        }
    }
    if (!movie_)
        return false;
    // The measuring below is skipped when the file already has its size, frame count and rate.
    if (file_->isInfoKnown())
        return true;
    // A movie without pictures, such as one with sound only, still opens and gets an empty size.
    const movie::VideoTrackInfo* track = movie_->videoTrack(0);
    file_->setSize(track ? VideoRect{0, 0, track->width, track->height} : VideoRect());
    // Measured by stream 0, whose construction opens the file again (a nested open).
    auto* stream = new QuickTimeVideoStream(file_, 0);
    file_->setFrameCount(stream->getFrameCount());
    // Rate is time units per second over units per frame: 30000 / 1001 gives about 29.97. A frame
    // duration of zero leaves the rate unset and avoids the division.
    if (stream->getFrameDuration() > 0)
        file_->setRate(float(stream->getTimeScale()) / float(stream->getFrameDuration()));
    stream->release();
    return true;
}

bool QuickTimeFileHandler::create()
{
    created_ = false;
    lastError_ = "new movies cannot be written";
    return false;
}

bool QuickTimeFileHandler::close()
{
    // Ownership moves to the parked slot along with the identity taken at opening, not one taken
    // now. A file changed while it was open therefore fails the comparison next time.
    parked_ = std::move(movie_);
    parkedFile_ = openFile_;
    created_ = false;
    return true;
}

bool QuickTimeFileHandler::identify(const std::string& path, FileIdentity& out)
{
    struct stat status {};
    // Cleared first, so a failed call leaves no identity of an earlier file behind.
    out = FileIdentity{};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // Device and inode tell a replaced file from the old one under the same path; size and
    // modification time, down to nanoseconds, reveal a change in place.
    out = {uint64_t(status.st_dev), uint64_t(status.st_ino), int64_t(status.st_size), int64_t(status.st_mtim.tv_sec),
           int64_t(status.st_mtim.tv_nsec)};
    return true;
}

int32_t QuickTimeFileHandler::getVideoTrackCount() { return movie_ ? movie_->videoTrackCount() : 0; }

int32_t QuickTimeFileHandler::getSoundTrackCount() { return movie_ ? movie_->soundTrackCount() : 0; }

VideoStream* QuickTimeFileHandler::createStream(int32_t index) { return new QuickTimeVideoStream(file_, index); }

namespace {

struct ExportState {
    AudioAccessor* writer;
    ProgressForwarder* progress;
    const uint8_t* cancel;
    int64_t done = 0;
    bool failed = false;
};

bool writeChunk(void* context, const int16_t* samples, int64_t frames)
{
    auto& state = *static_cast<ExportState*>(context);
    // A short write counts as failure. The failed flag keeps that apart from a cancel, which also
    // answers false.
    if (state.writer->writeFrames(frames, samples, false) != frames) {
        state.failed = true;
        return false;
    }
    state.done += frames;
    if (state.progress)
        state.progress->setPosition(int32_t(std::min<int64_t>(state.done, INT32_MAX)));
    // The flag is read after each block, so a cancel takes effect at a block boundary and the
    // block just written stays in the target.
    return !*state.cancel;
}

} // namespace

// Decodes one sound track into the target as 16-bit samples. The file stays open for the whole
// run, and true means that everything was decoded and written without a cancel.
bool QuickTimeFileHandler::exportSoundTrack(int32_t index, AudioFile* target, ProgressForwarder* progress)
{
    if (!target || !file_ || !file_->open())
        return false;
    bool ok = false;
    const movie::SoundTrackInfo* track = movie_ ? movie_->soundTrack(index) : nullptr;
    if (track && track->sampleRate > 0 && track->channels > 0) {
        uint8_t cancel = 0;
        // Track duration converted to sample frames: 48000 Hz with 6000 units at 600 per second
        // gives 480000. It only sets the progress range, so an unknown time scale may give 0.
        const int64_t total =
            track->timeScale > 0 ? int64_t(double(track->sampleRate) * double(track->duration) / track->timeScale) : 0;
        if (progress) {
            // The progress object holds the address of a local variable, so it must be taken back
            // before this block ends.
            progress->setAbortFlag(&cancel);
            progress->begin();
            progress->setMinimum(0);
            progress->setMaximum(int32_t(std::min<int64_t>(total, INT32_MAX)));
            progress->setPosition(0);
        }
        target->setNumChannels(track->channels);
        if (target->create()) {
            {
                AudioAccessor writer(target, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0);
                writer.setSampleRate(double(track->sampleRate));
                writer.setNumChannels(track->channels);
                writer.setBitsPerSample(16);
                writer.setSampleType(1);
                // The decoder delivers int16_t values in the host's byte order, so the writer must
                // be told that same order.
                writer.setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
                // About a second of whole packets.
                const int64_t perPacket = std::max(1, track->samplesPerPacket);
                // At 44100 Hz with 1024 samples per packet this is 43 packets, or 44032 frames.
                // The inner limit prevents division by zero, the outer one keeps at least one
                // packet when a packet lasts longer than a second.
                const int64_t chunk = std::max<int64_t>(1, track->sampleRate / perPacket) * perPacket;
                ExportState state{&writer, progress, &cancel};
                const bool decoded = writer.isOpen() && movie_->decodeSound(index, chunk, &writeChunk, &state, lastError_);
                ok = decoded && !state.failed && !cancel;
            }
            // The writer is already destroyed here. Closing repeats until no open is left, since
            // more than one may be outstanding.
            while (target->getOpenCount() > 0)
                target->close();
        }
        if (progress) {
            progress->end();
            progress->setAbortFlag(nullptr);
        }
    }
    file_->close();
    return ok;
}

namespace {

struct ImportState {
    AudioAccessor* reader;
    ProgressForwarder* progress;
    const uint8_t* cancel;
};

int64_t readSamples(void* context, int16_t* buffer, int64_t frames)
{
    return static_cast<ImportState*>(context)->reader->readFrames(frames, buffer);
}

bool reportImport(void* context, double fraction)
{
    auto& state = *static_cast<ImportState*>(context);
    if (state.progress)
        state.progress->setPosition(int32_t(fraction * 100.0));
    return !*state.cancel;
}

} // namespace

// Writes a copy of the movie with the source's sound into a temporary file, then swaps it in.
// Until the rename succeeds the old movie stays as it was, whether the run fails or is cancelled.
bool QuickTimeFileHandler::importSoundTrack(int32_t index, AudioStream* source, ProgressForwarder* progress)
{
    AudioFile* audio = source ? source->asAudioFile() : nullptr;
    auto* aiff = audio ? dynamic_cast<FNPath*>(audio->getPath()) : nullptr;
    auto* moviePath = file_ ? dynamic_cast<FNPath*>(file_->getPath()) : nullptr;
    if (!aiff || !moviePath)
        return false;
    if (!aiff->getFileType().matches(programFileType(FProgramType::kAiff))) {
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::note;
        request.message = tr("You can only import AIFF audiofiles into a Quicktime movie.");
        request.buttons = {tr("OK")};
        dialogs::alertBackend().run(request);
        return false;
    }
    if (!file_->open())
        return false;
    bool ok = false;
    const std::string target = moviePath->nativePath();
    std::string temporary = target + ".import-XXXXXX";
    // mkstemp creates the file and writes its real name into the string. Being in the movie's own
    // folder keeps the later rename on one file system. Only the name is needed, so the descriptor
    // is closed at once.
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor >= 0) {
        ::close(descriptor);
        uint8_t cancel = 0;
        if (progress) {
            progress->setAbortFlag(&cancel);
            progress->begin();
            progress->setMinimum(0);
            progress->setMaximum(100);
            progress->setPosition(0);
        }
        {
            AudioAccessor reader(source, 0, 0);
            // These settings must precede the first read: readSamples fills int16_t buffers, which
            // need 16-bit samples in host order.
            reader.setBitsPerSample(16);
            reader.setSampleType(1);
            reader.setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
            ImportState state{&reader, progress, &cancel};
            const int32_t channels = reader.getNumChannels();
            const auto rate = int32_t(reader.getSampleRate());
            // The order matters: the reader and movie are checked before the movie is used, and
            // cancel is read last because it can change during writing.
            ok = reader.isOpen() && movie_ &&
                 movie_->writeWithSound(temporary, index, channels, rate, source->getLength(), &readSamples,
                                        &reportImport, &state, lastError_) &&
                 !cancel;
        }
        if (progress) {
            progress->end();
            progress->setAbortFlag(nullptr);
        }
        // Complete: the new movie takes the old one's place, with its permissions;
        // otherwise the old one stays.
        std::error_code ignored;
        // mkstemp makes files that only their owner can access, so without this step the movie
        // would lose its wider permissions. It comes before the rename, while the target path
        // still names the old movie.
        if (ok)
            std::filesystem::permissions(temporary, std::filesystem::status(target, ignored).permissions(), ignored);
        if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
            lastError_ = "the new movie cannot replace the old one";
            ok = false;
        }
        if (!ok)
            std::remove(temporary.c_str());
    }
    file_->close();
    return ok;
}

// --- QuickTimeVideoStream --------------------------------------------------------------

QuickTimeVideoStream::QuickTimeVideoStream(VideoFile* file, int32_t index) : VideoStream(file, index)
{
    // Remembers whether this stream got its own open, so that the destructor gives back exactly
    // that one and nothing after a failure.
    opened_ = file_ && file_->open();
    const movie::Movie* movie = movieOf();
    const movie::VideoTrackInfo* track = movie ? movie->videoTrack(index_) : nullptr;
    if (!track)
        return;
    size_ = VideoRect{0, 0, track->width, track->height};
    duration_ = track->duration;
    timeScale_ = track->timeScale;
    frameDuration_ = track->frameDuration;
    // Frames are counted only when the track has a usable frame duration, and the 64-bit count is
    // capped to fit the field.
    if (frameDuration_ > 0)
        frameCount_ = int32_t(std::min<int64_t>(movie->frameCount(index_), INT32_MAX));
}

QuickTimeVideoStream::~QuickTimeVideoStream()
{
    if (opened_)
        file_->close();
}

// The movie is looked up on each call rather than stored, because the handler moves it away on
// closing. Null means the open failed or the file has another kind of handler.
movie::Movie* QuickTimeVideoStream::movieOf() const
{
    if (!opened_)
        return nullptr;
    auto* handler = dynamic_cast<QuickTimeFileHandler*>(file_->getHandler());
    return handler ? handler->getMovie() : nullptr;
}

UBitmap* QuickTimeVideoStream::getFrameBitmap(int32_t frame, int32_t width, int32_t height)
{
    lastError_.clear();
    movie::Movie* movie = movieOf();
    if (!movie) {
        lastError_ = "the movie is not open";
        return nullptr;
    }
    // With 100 frames, 0 to 99 are accepted. A stream whose track was not found refuses every
    // frame here.
    if (frame < 0 || frame >= frameCount_) {
        lastError_ = "frame " + std::to_string(frame) + " is outside the movie's " + std::to_string(frameCount_) +
                     " frames";
        return nullptr;
    }
    const VideoPictureMaker& maker = videoPictureMaker();
    if (!maker.fromRgba) {
        lastError_ = "pictures need the drawing layer, which is not installed";
        return nullptr;
    }
    movie::Picture picture;
    if (!movie->decodeFrame(index_, frame, width, height, picture, lastError_))
        return nullptr;
    // The decoded picture's own dimensions describe the pixel data, so they are passed on instead
    // of the requested ones.
    UBitmap* bitmap = maker.fromRgba(picture.rgba.data(), picture.width, picture.height);
    if (!bitmap)
        lastError_ = "no memory for the picture";
    return bitmap;
}

bool QuickTimeVideoStream::isKeyFrame(int32_t frame)
{
    const movie::Movie* movie = movieOf();
    return movie && movie->isKeyFrame(index_, frame);
}

int32_t QuickTimeVideoStream::getKeyFrame(int32_t frame)
{
    const movie::Movie* movie = movieOf();
    // Without a movie the answer is frame 0, which alone does not prove that a key frame exists
    // there.
    return movie ? int32_t(movie->keyFrame(index_, frame)) : 0;
}

VideoFormat* QuickTimeVideoStream::createFormat()
{
    const movie::Movie* movie = movieOf();
    const movie::VideoTrackInfo* track = movie ? movie->videoTrack(index_) : nullptr;
    if (!track)
        return nullptr;
    QuickTimeVideoFormat::Description description;
    description.codec = track->codec;
    description.codecTag = track->codecTag;
    description.pixelFormat = track->pixelFormat;
    description.width = track->width;
    description.height = track->height;
    return new QuickTimeVideoFormat(description, rate_);
}

// --- QuickTimeVideoFormat --------------------------------------------------------------

bool QuickTimeVideoFormat::isSameFormat(const VideoFormat* other) const
{
    // The cast gives null for a null argument as well as for another format class, so both compare
    // as different.
    const auto* format = dynamic_cast<const QuickTimeVideoFormat*>(other);
    return format && format->rate_ == rate_ && format->description_ == description_;
}

void QuickTimeVideoFormat::getSize(int32_t& width, int32_t& height) const
{
    width = description_.width;
    height = description_.height;
}

namespace {
// A handler made this way has no file, which is why open, export and import test file_ before
// using it.
CmObject* createQuickTimeFileHandler() { return new QuickTimeFileHandler(nullptr); }
} // namespace

void registerQuickTimeFileHandlerClasses()
{
    registerClass<QuickTimeFileHandler>(VideoFileHandler::classRecord(), &createQuickTimeFileHandler);
    registerClass<QuickTimeVideoStream>(VideoStream::classRecord(), nullptr);
    registerClass<QuickTimeVideoFormat>(VideoFormat::classRecord(), nullptr);
    // Being static, the hook is constructed on the first call only, however often registration
    // runs.
    static FInitializer hook(&QuickTimeFileHandler::startUp, "QuickTimeFileHandler");
}

} // namespace lumetra
