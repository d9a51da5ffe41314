/*
 * Runs the life of a take: arming a channel, starting and stopping capture at punch in and out,
 * and giving the enabled channels new files afterwards. setRecording handles one channel and can
 * start or end its take in the middle of a punch. punchIn and punchOut handle the enabled channels
 * together, but leave monitoring, value refreshes and file renewal to idle through atomic flags
 * and masks. filesPending ties them together: punchOut raises it, idle clears it after the
 * renewal, and a punch-in that finds it raised is kept for that idle pass.
 */
#include "zovhost/deck/ZOVRecording.h"

#include "zovhost/deck/ZOVNotes.h"

#include <algorithm>

namespace lumetra {

// ---- ZOVRecording ---------------------------------------------------------------------

namespace {

const char* armErrorText(int32_t code)
{
    switch (code) {
    case 1:
        return "Record could not be enabled, because there is no input. Open the Input window and enable the "
               "desired input.";
    case 2: return "Record could not be enabled, because there is no record file.";
    case 4: return "Record could not be enabled, because another track is recording on the same input.";
    default: return "Record could not be enabled.";
    }
}

} // namespace

ChannelMask ZOVRecording::enabledSnapshot() const
{
    ChannelMask mask(kRecordChannels);
    shared_.recordEnabled.copyTo(mask);
    return mask;
}

bool ZOVRecording::setRecording(int32_t n, bool enable)
{
    // Only the engine's input channels record; anything past them has no record channel.
    if (n < 0 || n >= kRecordChannels)
        return false;
    const int32_t mode = host_.getAutoMonitoring();
    if (enable) {
        host_.createRecordFile(n);
        const std::string path = host_.getRecordFilePath(n);
        if (path.empty()) {
            showAudioNote("Record could not be enabled, because the record file could not be created.");
            return false;
        }
        host_.setEngineRecordFile(n, host_.getRecordFileDataOffset(n), path.c_str());
        // The bit goes in before the snapshot because applyArmed arms exactly the mask it gets, so
        // the copy must hold the channels already enabled and this one.
        shared_.recordEnabled.set(n);
        ChannelMask armed = enabledSnapshot();
        if (!host_.applyArmed(armed)) {
            const int32_t code = host_.getArmError();
            // The host's mask is taken over without this channel, so a refusal doesn't leave it
            // marked as enabled.
            shared_.recordEnabled.assignFrom(armed);
            shared_.recordEnabled.clear(n);
            showAudioNote(armErrorText(code));
            return false;
        }
        shared_.recordEnabled.assignFrom(armed);
        host_.sendPortMessage(n, "RecordEnable");
        bool startedAtOnce = false;
        // While already punched in, the new channel joins with a one-channel mask, so the start
        // names none of the channels already recording. Its take begins at the current play time
        // and goes to the track at once, as this is the main thread.
        if (host_.isPunchedIn() && !host_.areChannelsChanged()) {
            ChannelMask one(kRecordChannels);
            one.set(n);
            if (host_.startRecording(one)) {
                startedAtOnce = true;
                shared_.recording.set(n);
                const double now = host_.getPlayTime();
                host_.beginTake(n, now);
                host_.startTake(n, now, false);
            }
        }
        switch (mode) {
        case kManual: host_.setMeterInput(n, true); break;
        case kWhileRecordEnabled: host_.setMonitor(n, true); break;
        case kWhileRecordRunning:
            if (startedAtOnce)
                host_.setMonitor(n, true);
            break;
        case kTapemachine:
            if (startedAtOnce || !host_.isTransportRunning())
                host_.setMonitor(n, true);
            break;
        default: break;
        }
    } else {
        bool wasRecording = false;
        if (shared_.recordEnabled.test(n) && host_.isPunchedIn()) {
            wasRecording = true;
            ChannelMask one(kRecordChannels);
            one.set(n);
            const double now = host_.getPlayTime();
            // Capture must catch up to `now` before the stop, or the take would lose its end. The
            // recorded samples then give the length: 96000 at a rate of 48000 make 2.0 seconds.
            host_.awaitCapture(now);
            host_.stopRecording(one);
            const double length = double(host_.getRecordedLength(n)) / host_.getSampleRate();
            host_.endTake(n, length, now);
            host_.stopTake(n, double(host_.getRecordFileStart(n)) / host_.getSampleRate(), now, false);
            if (modeSwitchesOnRecord())
                host_.setMonitor(n, false);
            // createRecordFile makes a file only for a channel that has none, so the finished
            // take's file is closed first.
            host_.closeRecordFile(n);
            host_.createRecordFile(n);
        }
        shared_.recordEnabled.clear(n);
        shared_.recording.clear(n);
        ChannelMask armed = enabledSnapshot();
        host_.applyArmed(armed);
        host_.sendPortMessage(n, "RecordDisable");
        switch (mode) {
        case kManual:
            if (!host_.getMonitorSwitch(n))
                host_.setMeterInput(n, false);
            break;
        case kWhileRecordEnabled: host_.setMonitor(n, false); break;
        case kWhileRecordRunning: break; // switched off with the take above
        case kTapemachine:
            if (!wasRecording && !host_.isTransportRunning())
                host_.setMonitor(n, false);
            break;
        default: break;
        }
    }
    refreshValues();
    host_.announceChanged();
    return true;
}

bool ZOVRecording::punchIn(double seconds)
{
    // Until the last take's files are renewed, the punch-in has to wait. The time is stored before
    // the flag, so an idle pass that sees the flag also finds its time.
    if (shared_.filesPending.load()) {
        deferredTime_.store(seconds);
        deferred_.store(true);
        return false;
    }
    ChannelMask mask = enabledSnapshot();
    host_.startRecording(mask);
    const ChannelMask enabled = enabledSnapshot();
    shared_.recording.assignFrom(enabled);
    for (int32_t n = 0; n < kRecordChannels; ++n) {
        if (!enabled.test(n) || !host_.hasChannel(n))
            continue;
        host_.beginTake(n, seconds);
        host_.startTake(n, seconds, true);
        if (modeSwitchesOnRecord())
            postMonitor(n, true);
    }
    postedRefresh_.store(true);
    return true;
}

bool ZOVRecording::punchOut(double seconds)
{
    // A punch-in still waiting for new files is cancelled here: in at 10 s and out at 11 s, both
    // before the next idle pass, starts no take.
    if (shared_.filesPending.load() || deferred_.load()) {
        deferred_.store(false);
        return false;
    }
    const ChannelMask enabled = enabledSnapshot();
    ChannelMask mask = enabled;
    host_.awaitCapture(seconds);
    host_.stopRecording(mask);
    const double rate = host_.getSampleRate();
    for (int32_t n = 0; n < kRecordChannels; ++n) {
        if (!enabled.test(n) || !host_.hasChannel(n))
            continue;
        const double length = double(host_.getRecordedLength(n)) / rate;
        host_.endTake(n, length, seconds);
        host_.stopTake(n, double(host_.getRecordFileStart(n)) / rate, seconds, true);
        if (modeSwitchesOnRecord())
            postMonitor(n, false);
    }
    postedRefresh_.store(true);
    // Dependents hear of it from the main thread's next idle pass.
    postedAnnounce_.store(true);
    // Raised only after the loop, so the renewal can't close a file while its take is still being
    // ended here.
    shared_.filesPending.store(true);
    return true;
}

void ZOVRecording::idle()
{
    // The takes' segments reach their tracks before their files are renewed.
    host_.deliverPostedTakes();
    if (shared_.filesPending.load()) {
        renewPendingFiles();
        // The renewal has cleared filesPending, so this punch-in isn't deferred again. It keeps
        // the time it was asked for, and the monitoring it posts is applied just below.
        if (deferred_.exchange(false))
            punchIn(deferredTime_.load());
    }
    applyPosted();
}

void ZOVRecording::renewPendingFiles()
{
    for (int32_t n = 0; n < kRecordChannels; ++n) {
        if (!shared_.recordEnabled.test(n))
            continue;
        host_.closeRecordFile(n);
        host_.createRecordFile(n);
        const std::string path = host_.getRecordFilePath(n);
        // A channel without a usable path is dropped before the snapshot, so it is not armed
        // again.
        if (path.empty())
            shared_.recordEnabled.clear(n);
        else
            host_.setEngineRecordFile(n, host_.getRecordFileDataOffset(n), path.c_str());
    }
    ChannelMask armed = enabledSnapshot();
    host_.applyArmed(armed);
    // Cleared last, so a punch-in during the renewal is still deferred instead of starting on
    // files that are being replaced.
    shared_.filesPending.store(false);
}

void ZOVRecording::refreshValues() { host_.refreshChannelValues(enabledSnapshot()); }

void ZOVRecording::postMonitor(int32_t n, bool on)
{
    // The later request for a channel wins: each clears the other's bit first.
    if (on) {
        postedOff_.clear(n);
        postedOn_.set(n);
    } else {
        postedOn_.clear(n);
        postedOff_.set(n);
    }
}

void ZOVRecording::applyPosted()
{
    for (int32_t n = 0; n < kRecordChannels; ++n) {
        if (postedOn_.test(n)) {
            // The bit is cleared before the call, so a request posted while setMonitor runs stays
            // for the next pass.
            postedOn_.clear(n);
            host_.setMonitor(n, true);
        }
        if (postedOff_.test(n)) {
            postedOff_.clear(n);
            host_.setMonitor(n, false);
        }
    }
    if (postedRefresh_.exchange(false))
        refreshValues();
    if (postedAnnounce_.exchange(false))
        host_.announceChanged();
}

bool ZOVRecording::setAutoMonitoring(int32_t mode)
{
    if (mode < kManual || mode > kTapemachine)
        return false;
    host_.storeAutoMonitoring(mode);
    if (mode == kTapemachine && !host_.isTransportRunning()) {
        for (int32_t n = 0; n < kRecordChannels; ++n)
            if (shared_.recordEnabled.test(n) && host_.hasChannel(n))
                host_.setMonitor(n, false);
        host_.refreshMixerMonitorValues();
    }
    return true;
}

void ZOVRecording::recordFileTypeChanged()
{
    if (host_.isAnyInputRecording())
        return;
    for (int32_t n = 0; n < kRecordChannels; ++n) {
        if (!shared_.recordEnabled.test(n))
            continue;
        const std::string path = host_.getRecordFilePath(n);
        if (!path.empty())
            host_.setEngineRecordFile(n, host_.getRecordFileDataOffset(n), path.c_str());
    }
}

void ZOVRecording::recordedBlock(int32_t n, const uint8_t* data, int32_t frames)
{
    if (!host_.isCreatingImages() || !host_.hasRecordImage(n))
        return;
    // Here the recording bit means that the image's start is still due. It is cleared once the
    // image accepts the start, so later blocks only append; a refusal leaves it set and the next
    // block tries again. A file start of 24000 samples at a rate of 48000 gives 0.5 seconds.
    if (shared_.recording.test(n)) {
        const double seconds = double(host_.getRecordFileStart(n)) / host_.getSampleRate();
        if (host_.startRecordImage(n, seconds))
            shared_.recording.clear(n);
    }
    host_.appendRecordImage(n, data, frames);
}

} // namespace lumetra
