/*
 * Plays a CD track by turning a grab run into writes to a ring buffer. openInMode gives the
 * grabber a sink and a listener, then sends itself "restart", which picks drive and track and
 * starts the run; setPosition sends the same message with a frame. The grabber owns both helpers,
 * so they reach the stream through the Shared block, whose pointer is null once the stream is
 * gone. Their news returns as posted messages to handleMessage, while the finished flag is also
 * set directly, for restart to poll.
 */
#include "audio/files/cd/AudioGrabStream.h"

#include "audio/files/cd/AudioCDGrabber.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/FThread.h"

#include <chrono>

namespace lumetra {

namespace {

int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Shared by all streams and read already in the constructor, so a replacement clock has to be set
// before a stream is made.
AudioGrabStream::Clock clockNow = &steadyMilliseconds;

// Posts rather than calls, because the helpers can run on the worker thread or inside the
// grabber's own cleanup. Without a messenger or a living stream the news is dropped.
void postTo(const std::shared_ptr<AudioGrabStream::Shared>& shared, const char* name)
{
    FMessenger* messenger = FMessenger::getMessenger();
    AudioGrabStream* stream = shared->stream.load(std::memory_order_acquire);
    if (messenger && stream)
        messenger->post(stream, new FMessage(name));
}

// Writes the grabbed frames into the stream's ring; once the stream is gone it takes them
// and does nothing.
class GrabStreamSink final : public AudioCDGrabSink {
public:
    explicit GrabStreamSink(std::shared_ptr<AudioGrabStream::Shared> shared) : shared_(std::move(shared)) {}
    ~GrabStreamSink() override { postTo(shared_, "hook deleted"); }
    bool beginTrack(FNPath*, int32_t) override { return true; }
    bool writeFrames(int64_t frameCount, const void* buffer) override
    {
        if (AudioGrabStream* stream = shared_->stream.load(std::memory_order_acquire))
            stream->AudioRingStream::writeFrames(frameCount, buffer);
        // True whatever the ring did with the frames, as false would end the grab run.
        return true;
    }
    void endTrack(FNPath*, int32_t) override {}

private:
    std::shared_ptr<AudioGrabStream::Shared> shared_;
};

class GrabStreamListener final : public AudioCDGrabListener {
public:
    explicit GrabStreamListener(std::shared_ptr<AudioGrabStream::Shared> shared) : shared_(std::move(shared)) {}
    ~GrabStreamListener() override { postTo(shared_, "callback deleted"); }
    // Comes on the worker thread: the flag is what a restart waits for, the message what
    // the main thread hears.
    void grabbingFinished() override
    {
        shared_->finished.store(true, std::memory_order_release);
        postTo(shared_, "grabbing finished");
    }
    void progressChanged(double) override {}
    void fileStarted(FNPath*, int32_t) override {}
    void fileGrabbed(FNPath*) override {}

private:
    std::shared_ptr<AudioGrabStream::Shared> shared_;
};

CmObject* createAudioGrabStream() { return new AudioGrabStream; }

} // namespace

// The grabber is looked up once, here; without one, openInMode fails. nextRestart_ starts at the
// present time, so the first restart is not held back. The ring holds 524288 / 4 = 131072 frames,
// about 3 seconds.
AudioGrabStream::AudioGrabStream()
    : AudioRingStream(kRingBytes), grabber_(AudioCDGrabber::current()), shared_(std::make_shared<Shared>()),
      nextRestart_(clockNow())
{
    setNumChannels(2);
    setBitsPerSample(16);
    setSampleRate(44100.0);
    setSampleType(kSampleSigned);
    setZeroFill(true);
    shared_->stream.store(this, std::memory_order_release);
}

AudioGrabStream::~AudioGrabStream()
{
    // The run ends first, so that no worker writes into the ring while it goes.
    if (grabber_ && grabber_->isOpen()) {
        cancel();
        grabber_->saveSettings();
    } else if (grabber_ && handedOver_) {
        cancel();
    }
    // Cleared before the posted messages are cancelled, so that a helper destroyed later finds no
    // stream to post to.
    shared_->stream.store(nullptr, std::memory_order_release);
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

void AudioGrabStream::setClock(Clock clock) { clockNow = clock ? clock : &steadyMilliseconds; }

bool AudioGrabStream::openInMode(int32_t)
{
    reset();
    if (!grabber_)
        return false;
    if (!grabber_->isOpen() && !grabber_->initDefaults())
        return false;
    // Handed over once and kept across reopening, until a "deleted" message says that the grabber
    // has dropped a helper. Both share the same block, so they also share the finished flag.
    if (!handedOver_) {
        grabber_->setSink(new GrabStreamSink(shared_));
        grabber_->setListener(new GrabStreamListener(shared_));
        handedOver_ = true;
    }
    trackLength_ = AudioCDGrabber::sectorsToFrames(grabber_->getTrackLength(trackIndex_));
    FMessage message("restart");
    message.setInt("newTrack", 1);
    return offerMessage(this, &message) == 1;
}

bool AudioGrabStream::close()
{
    FMessage message("cancel");
    offerMessage(this, &message);
    return true;
}

int64_t AudioGrabStream::setPosition(int64_t frame)
{
    // Before the handover there is no run to move, and an unchanged position needs no new one;
    // then only the ring's own position is set.
    if (frame != getPosition() && handedOver_) {
        FMessage message("restart");
        message.setInt("frame", int32_t(frame));
        offerMessage(this, &message);
    }
    return AudioRingStream::setPosition(frame);
}

bool AudioGrabStream::handleMessage(FMessage* message)
{
    if (message->is("restart")) {
        // The answer travels back through offerMessage, where openInMode takes 1 as success.
        // openInMode sends newTrack without a frame, setPosition a frame without newTrack.
        setMessageAnswer(message, restart(message->getInt("newTrack") != 0, message->getInt("frame")));
        return true;
    }
    if (message->is("grabbing finished")) {
        shared_->finished.store(true, std::memory_order_release);
        return true;
    }
    if (message->is("cancel")) {
        cancel();
        return true;
    }
    if (message->is("hook deleted") || message->is("callback deleted")) {
        // The grabber destroyed them: they are no longer this stream's.
        handedOver_ = false;
        return true;
    }
    return AudioRingStream::handleMessage(message);
}

int32_t AudioGrabStream::restart(bool newTrack, int64_t frame)
{
    // A request inside the pause is dropped, not queued, and still answers 1: after a run started
    // at 5000 ms, a seek at 5400 ms leaves that run going.
    if (clockNow() < nextRestart_)
        return 1;
    if (!grabber_)
        return -1;
    if (grabber_->isBusy() && grabber_->hasFlag(AudioCDGrabber::kStartsAtOnce)) {
        // Cleared before the stop is asked for, so that the end of an earlier run is not taken for
        // the end of this one. The wait ends when the listener reports, when the grabber is no
        // longer busy, or after 5000 ms; reset() follows in each case.
        shared_->finished.store(false, std::memory_order_release);
        setStop(true);
        grabber_->stop();
        const int64_t giveUp = clockNow() + kStopWaitMilliseconds;
        while (!isFinished() && grabber_->isBusy() && clockNow() < giveUp)
            FThread::sleep(10);
        reset();
    }
    if (newTrack) {
        // The number is parsed once and kept until setDriveName sets it back to -1. An empty name
        // stays at -1 and fails below.
        if (driveIndex_ < 0)
            driveIndex_ = driveName_.isEmpty() ? -1 : grabber_->findDrive(driveName_.text());
        if (driveIndex_ < 0 || driveIndex_ >= grabber_->getDriveCount() || !grabber_->selectDrive(driveIndex_))
            return -1;
        grabber_->setSpeed(0);
        if (trackIndex_ < 0 || trackIndex_ >= grabber_->getTrackCount())
            return -1;
        // Clearing the others first leaves this track as the only one selected for the run.
        grabber_->selectAllTracks(false);
        grabber_->setTrackSelected(trackIndex_, true);
        // Measured again because openInMode asked before this drive was selected.
        trackLength_ = AudioCDGrabber::sectorsToFrames(grabber_->getTrackLength(trackIndex_));
    }
    grabber_->resetGrabRange(trackIndex_);
    // The start is rounded down to a whole sector: frame 1000 gives sector 1, which begins at
    // frame 588. The reset before it puts the length back to -1, to the end of the track.
    grabber_->setGrabStart(trackIndex_, int32_t(AudioCDGrabber::framesToSectors(frame)));
    setStop(false);
    // Has to come before the start, or a run that ends at once could have its finished flag wiped.
    shared_->finished.store(false, std::memory_order_release);
    grabber_->startGrabbing();
    // Set only once a run has been asked for, so a failed attempt can be repeated without waiting.
    nextRestart_ = clockNow() + kRestartMilliseconds;
    return 1;
}

void AudioGrabStream::cancel()
{
    // Set even when no run is busy; the next restart clears it. The grabber is only asked to stop
    // here, without waiting for it.
    setStop(true);
    if (grabber_ && grabber_->isBusy())
        grabber_->stop();
}

void registerAudioGrabStreamClasses()
{
    registerClass<AudioGrabStream>(AudioRingStream::classRecord(), &createAudioGrabStream);
}

} // namespace lumetra
