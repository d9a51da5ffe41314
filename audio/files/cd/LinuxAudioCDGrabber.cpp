/*
 * Reads audio CD tracks on a worker thread and hands their samples to new files, to a sink or to a
 * preview player. The controlling thread picks the drive and reads the table of contents;
 * startRun() then copies the chosen sector ranges into a list, run() walks that list, and
 * readTrack() reads sectors and passes them on in blocks. Each table read, run, eject and tray
 * load opens the disc anew through opener_. The two threads share the flags, running_, a few
 * atomic counters and player_, which playerLock_ guards. Progress and the end of playback come
 * back as posted messages, while the listener's other calls are made directly on the worker. The
 * worker is joined before the listener or sink changes and before the object goes.
 */
#include "audio/files/cd/LinuxAudioCDGrabber.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "audio/files/streams/AMetaHandler.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/FThread.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FSafeSave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

namespace lumetra {

namespace {

// The written file takes the final name, which nothing may hold meanwhile: another name is
// made unique again rather than anything replaced.
bool putInPlace(FNPath& written, FNPath& final)
{
    const std::string from = written.nativePath();
    // A taken name gives EEXIST, and makeUniqueName() then changes the caller's own path, so after
    // success it holds the name the file really got. Any other error ends the loop at once and
    // leaves the file under its temporary name for the caller to delete.
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        const std::string to = final.nativePath();
        int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // A file system without the exclusive rename takes a link, which never replaces either.
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // For a moment the file has both names. A failed unlink is not reported, since the
            // final name is already in place by then.
            moved = ::link(from.c_str(), to.c_str());
            if (moved == 0)
                ::unlink(from.c_str());
        }
        if (moved == 0) {
            syncSavedFolder(std::filesystem::path(to).parent_path().string());
            return true;
        }
        if (errno != EEXIST || !final.makeUniqueName())
            return false;
    }
    return false;
}

} // namespace


namespace {

// One maker for the whole process, set through setPlayerMaker(); while it is null, startPlaying()
// returns false.
AudioCDPlayerMaker playerMaker = nullptr;

constexpr int32_t kSectorsPerRead = 16;

// Keeps the body, with everything it captured, alive as long as the thread object, which
// joinWorker() drops only after the thread has ended.
class RunThread final : public FThread {
public:
    explicit RunThread(std::function<void()> body) : body_(std::move(body)) {}
    int32_t run() override
    {
        body_();
        return 0;
    }
    const char* getName() const override { return "FThread"; }

private:
    std::function<void()> body_;
};

// The program's first writable file type: Wave files.
FFileType grabFileType()
{
    for (const AMetaHandler& handler : AMetaHandler::registry())
        if ((handler.flags & AMetaHandler::kWritable) && handler.fileType.getMacType() == FFileType::macTypeOf("WAVE"))
            return handler.fileType;
    // Without a writable WAVE handler, the first writable one in registry order decides the type,
    // so grabbed files need not be Wave files.
    for (const AMetaHandler& handler : AMetaHandler::registry())
        if (handler.flags & AMetaHandler::kWritable)
            return handler.fileType;
    return FFileType("Wave File", "WAVE", "wav");
}

// The disc's little-endian samples in the program's big-endian order, in place.
void swapSamples(uint8_t* bytes, size_t count)
{
    // The bytes 34 12 become 12 34. An odd last byte would stay as it is, and a second pass over
    // the same bytes would undo the first.
    for (size_t i = 0; i + 1 < count; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

CmObject* createLinuxAudioCDGrabber() { return new LinuxAudioCDGrabber; }

} // namespace

// No drive is looked for here; the list stays empty until initDefaults() fills it.
LinuxAudioCDGrabber::LinuxAudioCDGrabber() : opener_(&openCdioDisc), findsDrives_(true)
{
    setFlag(kCanPlay | kStartsAtOnce | kOnePlayer, true);
}

LinuxAudioCDGrabber::LinuxAudioCDGrabber(AudioCDDiscOpener opener, std::vector<std::string> drives)
    : opener_(std::move(opener)), findsDrives_(false), drives_(std::move(drives))
{
    // The smaller size is taken because a plain resize to kMaxDrives would pad a short list with
    // empty drive paths.
    drives_.resize(std::min(drives_.size(), kMaxDrives));
    setFlag(kCanPlay | kStartsAtOnce | kOnePlayer, true);
}

LinuxAudioCDGrabber::~LinuxAudioCDGrabber()
{
    // The stop bit comes before the join, or the join would last as long as the rest of the grab.
    setFlag(kStopRequested, true);
    joinWorker();
    // The worker may post right up to its end, so cancelling makes sense only after the join; a
    // message left queued would reach a destroyed object.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

void LinuxAudioCDGrabber::setPlayerMaker(AudioCDPlayerMaker maker) { playerMaker = maker; }

bool LinuxAudioCDGrabber::initDefaults()
{
    // Only a grabber that finds its own drives renews the list, so drives given to the constructor
    // stay as they were given.
    if (findsDrives_ && !isBusy())
        drives_ = findCdioDrives(kMaxDrives);
    return AudioCDGrabber::initDefaults();
}

bool LinuxAudioCDGrabber::handleMessage(FMessage* message)
{
    // The worker posts its progress, so the listener gets this call from the message handling and
    // not from the worker.
    if (message->is("ProgressUpdate")) {
        if (AudioCDGrabListener* listener = getListener())
            listener->progressChanged(message->getFloat("percent"));
        return true;
    }
    if (message->is("StopPlayer")) {
        std::unique_ptr<AudioCDPreviewPlayer> player;
        {
            std::lock_guard hold(playerLock_);
            // If a new run has begun since the message was posted, player_ belongs to that run and
            // must be left alone.
            if (!isRunning())
                player = std::move(player_);
        }
        // The player is stopped outside the lock, so getPlayPosition() and the worker need not
        // wait for it.
        if (player)
            player->stop(hasFlag(kStopRequested));
        return false;
    }
    return AudioCDGrabber::handleMessage(message);
}

void LinuxAudioCDGrabber::saveSettings()
{
    // After saving, toc_ stays empty until readToc() fills it again.
    toc_.clear();
    clearRecords();
    AudioCDGrabber::saveSettings();
}

bool LinuxAudioCDGrabber::selectDrive(int32_t index)
{
    // During playback the worker reads toc_ through getTrackAddress(), so a change of drive is
    // refused until the run is over.
    if (isBusy() || isRunning())
        return false;
    // The current drive is accepted without a new read; a disc changed in the same drive needs
    // readToc().
    if (index == getDrive())
        return true;
    if (index < 0 || index >= getDriveCount())
        return false;
    setDriveIndex(index);
    return readToc();
}

bool LinuxAudioCDGrabber::readToc()
{
    // The old table goes before any check, so a failed read cannot leave the previous disc's
    // tracks on show.
    toc_.clear();
    clearRecords();
    const int32_t drive = getDrive();
    if (drive < 0 || drive >= getDriveCount())
        return false;
    std::unique_ptr<AudioCDDisc> disc = opener_(drives_[size_t(drive)]);
    if (!disc)
        return false;
    // No disc in the drive is a drive of no tracks, not a failure.
    disc->readToc(toc_);
    return true;
}

bool LinuxAudioCDGrabber::getDriveName(int32_t index, CmStr& name)
{
    if (index < 0 || index >= getDriveCount())
        return false;
    name = drives_[size_t(index)].c_str();
    return true;
}

int32_t LinuxAudioCDGrabber::getSpeedRate(int32_t index)
{
    // The last index stands for no fixed speed and gives 0, the same as an index out of range.
    if (index < 0 || index >= kSpeedCount - 1)
        return 0;
    // Each step doubles the rate: index 0 is single speed, index 3 is eight times that.
    return kBytesPerSecond << index;
}

void LinuxAudioCDGrabber::setSpeed(int32_t index)
{
    if (index < 0 || index >= kSpeedCount)
        return;
    // A run looks at this once, just after opening the disc, so a later change waits for the next
    // run.
    speed_ = index;
}

int32_t LinuxAudioCDGrabber::getTrackAddress(int32_t track)
{
    const int32_t count = getTrackCount();
    if (track >= 0 && track < count)
        return toc_[size_t(track)].startBlock;
    // One past the last track is a valid question and gives the lead-out: on a disc of 12 tracks,
    // index 12 is where the last track ends. getTrackLength() relies on this.
    if (track == count && count > 0)
        return toc_.back().leadOutBlock;
    return 0;
}

// Tracks starting at sectors 0 and 15000 make the first one 15000 sectors long, or 200 seconds at
// 75 sectors a second. Addresses that run backwards give 0, not a negative length.
int32_t LinuxAudioCDGrabber::getTrackLength(int32_t track)
{
    if (track < 0 || track >= getTrackCount())
        return 0;
    // A track runs up to the next one's first sector (or the lead-out): the difference is its
    // count of sectors.
    return std::max(getTrackAddress(track + 1) - getTrackAddress(track), 0);
}

bool LinuxAudioCDGrabber::isAudioTrack(int32_t track)
{
    return track >= 0 && track < getTrackCount() && toc_[size_t(track)].audio;
}

bool LinuxAudioCDGrabber::startGrabbing()
{
    setFlag(kPlaying, false);
    return startRun(false);
}

bool LinuxAudioCDGrabber::startPlaying()
{
    if (isRunning())
        return false;
    std::unique_ptr<AudioCDPreviewPlayer> ended;
    {
        // Made here, on the main thread: the player joins the audio graph as it opens. The
        // player of a run that ended and whose "StopPlayer" has not come yet goes first.
        std::lock_guard hold(playerLock_);
        // The move leaves player_ null, so the late "StopPlayer" finds either nothing or the
        // player of a run already going, which it does not touch.
        ended = std::move(player_);
    }
    if (ended)
        ended->stop(true);
    // The old player is destroyed before the new one is made, so the two never exist together.
    ended.reset();
    {
        std::lock_guard hold(playerLock_);
        if (!playerMaker)
            return false;
        player_ = playerMaker();
        if (!player_)
            return false;
        // Both counters are in frames handed to this player, so they start again with each new
        // one.
        playedBefore_.store(0, std::memory_order_release);
        handedOn_.store(0, std::memory_order_release);
    }
    setCurrentTrack(-1);
    setFlag(kPlaying, true);
    if (!startRun(true)) {
        setFlag(kPlaying, false);
        std::unique_ptr<AudioCDPreviewPlayer> player;
        {
            // With no run there will be no "StopPlayer" message, so the player just made has to be
            // taken back here.
            std::lock_guard hold(playerLock_);
            player = std::move(player_);
        }
        if (player)
            player->stop(true);
        return false;
    }
    return true;
}

bool LinuxAudioCDGrabber::startRun(bool playing)
{
    const int32_t drive = getDrive();
    if (isRunning() || drive < 0 || drive >= getDriveCount())
        return false;
    // The previous run is over by now, so this waits at most for the last steps of its thread,
    // whose object is then free to be replaced.
    joinWorker();
    // What the run reads is taken now, on this thread: the records stay the dialog's.
    std::vector<RunTrack> tracks;
    for (int32_t i = 0; i < getTrackCount(); ++i) {
        // Tracks without a record, unselected ones and data tracks are passed over without any
        // report.
        if (i >= getRecordCount() || !isTrackSelected(i) || !isAudioTrack(i))
            continue;
        const int32_t first = getTrackAddress(i);
        const int32_t trackEnd = first + getTrackLength(i);
        // A grab takes whole seconds; playback the sectors as they are, so that two seconds
        // played up to a marker near the start are not cut to nothing.
        const int32_t unit = playing ? 1 : kSectorsPerSecond;
        // With 75 sectors a second, a start of 200 becomes 150 for a grab (200 / 75 * 75) and
        // stays 200 for playback.
        const int32_t start = first + getGrabStart(i) / unit * unit;
        const int32_t length = getGrabLength(i);
        int32_t end = trackEnd;
        // A grabLength of -1 means up to the end of the track. Any other length is cut to the
        // unit, so 1000 sectors become 975 in a grab, and it never reaches past the track.
        if (record(i).grabLength != -1)
            end = std::min(start + std::max(length, 0) / unit * unit, trackEnd);
        // An empty range has nothing to read or to make a file of.
        if (end <= start)
            continue;
        CmStr name;
        getTrackName(i, name);
        // The clamp keeps a negative start from reaching back into the track before.
        tracks.push_back({i, std::clamp(start, first, trackEnd), std::max(end, first), safeFileName(name.text())});
    }
    std::string folder;
    if (FNPath* destination = getDestination()) {
        CmStr text;
        destination->copyFolder(text);
        folder = text.text();
    }
    // The flags and running_ are set before the thread starts because run() clears them at its
    // end: set afterwards, they could overwrite that and leave the grabber busy for good. An empty
    // track list still makes a run, which opens the disc and reports grabbingFinished().
    setFlag(kBusy, true);
    setFlag(kStopRequested, false);
    running_.store(true, std::memory_order_release);
    auto thread = std::make_unique<RunThread>(
        [this, tracks = std::move(tracks), path = drives_[size_t(drive)], folder, playing]() mutable {
            run(std::move(tracks), std::move(path), std::move(folder), playing);
        });
    if (!thread->start(nullptr, "FThread")) {
        running_.store(false, std::memory_order_release);
        setFlag(kBusy | kPlaying, false);
        return false;
    }
    if (playing)
        thread->setPriority(2);
    worker_ = std::move(thread);
    return true;
}

void LinuxAudioCDGrabber::run(std::vector<RunTrack> tracks, std::string drive, std::string folder, bool playing)
{
    std::unique_ptr<AudioCDDisc> disc = opener_(drive);
    // Speed index 2 asks for factor 4, and the last index passes 0, which leaves the choice to the
    // drive. A refusal is ignored and the run goes on.
    if (disc)
        disc->setSpeed(speed_ >= kSpeedCount - 1 ? 0 : 1 << speed_);
    // Both pointers are fetched once for the whole run; setListener() and setSink() wait for the
    // worker before they change them.
    AudioCDGrabListener* listener = getListener();
    AudioCDGrabSink* sink = getSink();
    const FFileType type = grabFileType();
    for (const RunTrack& track : tracks) {
        if (!disc || hasFlag(kStopRequested))
            break;
        setCurrentTrack(track.index);
        // Locals go in reverse order, so on a break, too, the writer is destroyed before the file
        // and the paths it works on.
        FReleasedPtr<FNPath> path;
        FReleasedPtr<FNPath> written;
        FReleasedPtr<AudioFile> file;
        std::unique_ptr<AudioAccessor> writer;
        std::unique_ptr<AudioCDPreviewPlayer> ownPlayer;
        AudioCDPreviewPlayer* player = nullptr;
        if (playing) {
            std::lock_guard hold(playerLock_);
            // The plain pointer outlives the lock because nobody takes player_ away during a run:
            // handleMessage() and startPlaying() both check isRunning() first.
            player = player_.get();
            if (!player)
                break;
            // The track's position counts from its own first frame handed on.
            playedBefore_.store(handedOn_.load(std::memory_order_acquire), std::memory_order_release);
            // How far into the track the chosen range starts, in sectors; getPlayPosition() adds
            // it back.
            playStart_.store(track.first - getTrackAddress(track.index), std::memory_order_release);
        } else if (!sink) {
            // The file is written under a temporary name beside it and takes its name only
            // once it is whole: a killed or failed grab leaves no file that looks grabbed.
            path.reset(new FNPath(track.name.c_str(), FNPath(folder.c_str(), kPathFolder), kPathFile));
            path->setFileType(type);
            path->addExtension(true);
            if (!path->makeUniqueName()) {
                // The break ends the loop, and the flag stays set after the run until the next
                // startRun() clears it.
                setFlag(kStopRequested, true);
                break;
            }
            // What a killed grab of the name left goes first.
            removeStaleTemporaries(path->nativePath());
            const std::filesystem::path final(path->nativePath());
            const std::filesystem::path temporary =
                final.parent_path() / safeSaveTemporaryName(final.filename().string());
            written.reset(new FNPath(temporary.c_str(), kPathFile));
            written->setFileType(type);
            file.reset(new AudioFile(written.get()));
            file->setNumChannels(2);
            file->setSampleRate(kSampleRate);
            file->setBitsPerSample(16);
            file->setSampleType(1);
            file->fixFrameSize();
            if (!file->create()) {
                FNFileSystem::getNativeFileSystem().removeFile(written.get());
                setFlag(kStopRequested, true);
                break;
            }
            writer = std::make_unique<AudioAccessor>(file.get(), AudioAccessor::kWrite | AudioAccessor::kAdopt, 0);
            if (!writer->isOpen()) {
                writer.reset();
                FNFileSystem::getNativeFileSystem().removeFile(written.get());
                setFlag(kStopRequested, true);
                break;
            }
            // The listener hears the final path while the data still goes to the temporary one.
            // putInPlace() may change that path, so fileGrabbed() can report another name than
            // this call did.
            if (listener)
                listener->fileStarted(path.get(), track.index);
        }
        // A sink may decline a track, which is then skipped without endTrack(). Once accepted, a
        // track gets its endTrack() however the reading ended.
        if (sink && !playing && !sink->beginTrack(nullptr, track.index))
            continue;
        const ReadEnd end = readTrack(*disc, track, writer.get(), player);
        if (sink && !playing)
            sink->endTrack(nullptr, track.index);
        if (writer) {
            writer.reset(); // closes the file
            // The file is kept only if every sector came, no stop was asked for and no write
            // failed; otherwise the temporary file is deleted.
            if (end != ReadEnd::whole || hasFlag(kStopRequested) || file->hasWriteFailed()) {
                file->closeAndDelete();
            } else if (!putInPlace(*written, *path)) {
                file->closeAndDelete();
                if (listener)
                    listener->trackFailed(track.index);
            } else if (listener) {
                listener->fileGrabbed(path.get());
            }
        }
        // An unreadable track costs only itself and the run goes on with the next, while a stopped
        // one ends the run.
        if (end == ReadEnd::unreadable && listener)
            listener->trackFailed(track.index);
        if (end == ReadEnd::stopped)
            break;
    }
    // The grabber still counts as running during this call, so a new run started from inside it is
    // refused.
    if (listener)
        listener->grabbingFinished();
    setFlag(kBusy | kPlaying, false);
    // This must come before "StopPlayer" is posted: a handler that still saw a run going would
    // leave the player in place, and no second message follows.
    running_.store(false, std::memory_order_release);
    // The player goes on the main thread, once the run is over.
    if (playing)
        post(new FMessage("StopPlayer"));
}

LinuxAudioCDGrabber::ReadEnd LinuxAudioCDGrabber::readTrack(AudioCDDisc& disc, const RunTrack& track,
                                                            AudioAccessor* writer, AudioCDPreviewPlayer* player)
{
    const int64_t total = int64_t(track.end - track.first) * kSectorBytes;
    // This also keeps the progress sum below from dividing by zero.
    if (total <= 0)
        return ReadEnd::whole;
    AudioCDGrabSink* sink = writer || player ? nullptr : getSink();
    // Sectors come in whole; the blocks handed on are 8192 bytes, the last one shorter.
    std::vector<uint8_t> buffer(size_t(kBlockBytes + kSectorsPerRead * kSectorBytes));
    // Bytes waiting at the front of the buffer, fewer than one block whenever a read starts, so a
    // full read fits behind them. Sixteen sectors of 2352 bytes are 37632: four blocks go out and
    // 4864 bytes stay. The next read makes 42496: five blocks go and 1536 stay.
    size_t held = 0;
    int64_t done = 0;
    int32_t sector = track.first;
    auto handOn = [&](size_t bytes) {
        // Only the bytes going out are swapped. What stays behind is still in the disc's order, so
        // each sample is swapped exactly once.
        swapSamples(buffer.data(), bytes);
        const int64_t frames = int64_t(bytes) / kFrameBytes;
        bool ok = true;
        if (player) {
            ok = player->play(frames, buffer.data());
            handedOn_.fetch_add(frames, std::memory_order_acq_rel);
        } else if (sink) {
            ok = sink->writeFrames(frames, buffer.data());
        } else if (writer) {
            ok = writer->writeFrames(frames, buffer.data(), false) == frames;
        }
        done += int64_t(bytes);
        std::memmove(buffer.data(), buffer.data() + bytes, held - bytes);
        held -= bytes;
        postProgress(double(done) / double(total) * 100.0);
        return ok;
    };
    while (sector < track.end) {
        if (hasFlag(kStopRequested))
            return ReadEnd::stopped;
        const int32_t count = std::min(kSectorsPerRead, track.end - sector);
        const int32_t read = disc.readSectors(sector, count, buffer.data() + held);
        if (read <= 0)
            return ReadEnd::unreadable; // what came is not the track
        // A short read is no failure: the next one carries on from the sector after the last that
        // came.
        sector += read;
        held += size_t(read) * kSectorBytes;
        while (held >= size_t(kBlockBytes)) {
            if (hasFlag(kStopRequested))
                return ReadEnd::stopped;
            if (!handOn(size_t(kBlockBytes))) {
                setFlag(kStopRequested, !player && !sink);
                return ReadEnd::stopped;
            }
        }
    }
    // The tail is shorter than a block but still whole frames: 100 sectors are 235200 bytes, or 28
    // blocks and a tail of 5824 bytes, which is 1456 frames.
    if (held > 0 && !hasFlag(kStopRequested) && !handOn(held))
        return ReadEnd::stopped;
    return hasFlag(kStopRequested) ? ReadEnd::stopped : ReadEnd::whole;
}

void LinuxAudioCDGrabber::postProgress(double percent)
{
    // Without a listener nothing is posted, which spares the queue a message for every block.
    if (!getListener())
        return;
    auto* message = new FMessage("ProgressUpdate");
    message->setDouble("percent", percent);
    post(message);
}

void LinuxAudioCDGrabber::post(FMessage* message)
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(this, message);
    else
        message->release();
}

void LinuxAudioCDGrabber::stop()
{
    // With nothing running there is no one to wait for, and only the flag is left set.
    if (!isBusy() && !isRunning()) {
        setFlag(kStopRequested, true);
        return;
    }
    setFlag(kStopRequested, true);
    // The worker looks at the stop bit every block: waiting for its end, rather than a
    // while, keeps busy from clearing under a worker that still writes.
    joinWorker();
    setFlag(kBusy, false);
    // readTrack() clears the flag when a player or sink turns a block down, so it is set again
    // once the worker is gone; the "StopPlayer" handler passes it on to the player.
    setFlag(kStopRequested, true);
}

void LinuxAudioCDGrabber::waitForRun() { joinWorker(); }

// Must not be reached from the worker itself, for example through stop() in a listener's
// fileGrabbed(), because the thread would then wait for its own end. Without a worker it does
// nothing, so repeated calls do no harm.
void LinuxAudioCDGrabber::joinWorker()
{
    if (worker_) {
        worker_->waitForExit();
        worker_.reset();
    }
}

bool LinuxAudioCDGrabber::eject()
{
    const int32_t drive = getDrive();
    if (isBusy() || drive < 0 || drive >= getDriveCount())
        return false;
    std::unique_ptr<AudioCDDisc> disc = opener_(drives_[size_t(drive)]);
    if (!disc || !disc->eject())
        return false;
    // The table is dropped only after the disc has really gone out; a refused eject, as for a disc
    // image, leaves the tracks in place.
    toc_.clear();
    clearRecords();
    return true;
}

bool LinuxAudioCDGrabber::loadDisc()
{
    const int32_t drive = getDrive();
    if (isBusy() || drive < 0 || drive >= getDriveCount())
        return false;
    std::unique_ptr<AudioCDDisc> disc = opener_(drives_[size_t(drive)]);
    // The order matters: the table is read only once the tray is closed, and a tray that refuses
    // leaves the old table untouched.
    return disc && disc->closeTray() && readToc();
}

int32_t LinuxAudioCDGrabber::getPlayPosition()
{
    if (!hasFlag(kPlaying) || getDrive() < 0)
        return 0;
    std::lock_guard hold(playerLock_);
    if (!player_)
        return 0;
    // Suppose 441000 frames were handed on before this track and 450408 have played: 9408 frames
    // are 16 sectors at 588 frames each, and a range starting 150 sectors in gives 166. While the
    // previous track's tail still sounds the difference is negative and counts as 0.
    const int64_t frames =
        std::max<int64_t>(player_->playedFrames() - playedBefore_.load(std::memory_order_acquire), 0);
    return int32_t(framesToSectors(frames)) + playStart_.load(std::memory_order_acquire);
}

void LinuxAudioCDGrabber::setListener(AudioCDGrabListener* listener)
{
    // This waits for the run to finish by itself and asks for no stop, so changing the listener in
    // the middle of a grab can block for as long as the grab lasts.
    if (listener != getListener())
        joinWorker();
    AudioCDGrabber::setListener(listener);
}

void LinuxAudioCDGrabber::setSink(AudioCDGrabSink* sink)
{
    if (sink != getSink())
        joinWorker();
    AudioCDGrabber::setSink(sink);
}

std::string LinuxAudioCDGrabber::safeFileName(const char* name)
{
    std::string safe;
    for (const char* c = name ? name : ""; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        // Separators and control characters become underscores, so a title cannot name another
        // folder. Bytes above 0x7F pass unchanged, which keeps UTF-8 titles whole.
        safe += byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\' ? '_' : char(byte);
    }
    // Leading dots go, so no file is hidden: "../AC/DC" turns into ".._AC_DC" and then "_AC_DC". A
    // null, empty or all-dots name ends up as "Track".
    const size_t first = safe.find_first_not_of('.');
    safe = first == std::string::npos ? std::string() : safe.substr(first);
    return safe.empty() ? "Track" : safe;
}

void registerLinuxAudioCDGrabberClasses()
{
    registerClass<LinuxAudioCDGrabber>(AudioCDGrabber::classRecord(), &createLinuxAudioCDGrabber);
}

} // namespace lumetra
