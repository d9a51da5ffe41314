#include "zovhost/deck/ZOVEngineStatus.h"

#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FNFileSystem.h"
#include "transport/TRefClock.h"
#include "zovhost/deck/ZOVNotes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {

void ZOVEngineStatus::idle()
{
    int32_t diskCode = 0;
    const uint32_t flags = host_.takeErrorFlags(diskCode);
    if ((flags & kRecordWriteFailed) && recordWriteError_ == 0)
        recordWriteError_ = diskCode != 0 ? diskCode : -1;
    if (flags != 0)
        handleErrorWord(flags, diskCode);
    // A server started again, or first started while the program runs, is found by itself:
    // the user need not open the device setup.
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (now - lookedAt_ >= kRejoinInterval) {
        lookedAt_ = now;
        if (deviceLost_ || host_.awaitsAudioDevice()) {
            if (host_.rejoinAudioDevice())
                deviceLost_ = false;
        } else {
            host_.keepUnusedDevices();
        }
    }
}

bool ZOVEngineStatus::handleSyncMessage(const char* name)
{
    if (!name)
        return false;
    if (std::strcmp(name, "ClockActivate") == 0) {
        // A second activation keeps the one callback.
        if (!clockCallback_)
            clockCallback_ = host_.addClockCallback();
        clockFollow_.store(true);
    } else if (std::strcmp(name, "ClockDeactivate") == 0) {
        if (clockCallback_)
            host_.removeClockCallback(clockCallback_);
        clockCallback_ = nullptr;
        if (TRefClock* clock = host_.getRefClock())
            clock->setRate(1.0);
        clockFollow_.store(false);
    } else if (std::strcmp(name, "SyncActivate") == 0) {
        timecodeSyncOn();
    } else if (std::strcmp(name, "SyncDeactivate") == 0) {
        timecodeSyncOff();
    } else {
        return false;
    }
    return true;
}

void ZOVEngineStatus::timecodeSyncOn()
{
    host_.setTimeCodeRead(true);
    host_.showTransportText("Idle");
    timecodeSync_.store(true);
}

void ZOVEngineStatus::timecodeSyncOff()
{
    host_.setTimeCodeRead(false);
    host_.showTransportText("Offline");
    timecodeSync_.store(false);
}

void ZOVEngineStatus::followAudioClock()
{
    TRefClock* clock = host_.getRefClock();
    const double rate = host_.getSampleRate();
    if (!clock || !(rate > 0.0))
        return;
    const double now = host_.getTransportTime();
    const double samples = host_.hostTimeToSamples(now * 1e9);
    const int32_t locate = host_.getLocatePosition();
    const double due = locate < 0 ? rate : double(locate) + rate;
    // A device that measures its rate (the clock of a JACK server, whose frames may run off
    // the nominal rate) gives it at once: the transport keeps to it from its start, before
    // any phase is known, so that what it sends meanwhile keeps to the device's frames. Not
    // before the start's moment: until then its origin is when the engine and the transport
    // begin.
    const double speed = host_.getAudioClockSpeed();
    const bool measured = speed > 0.0 && std::isfinite(speed);
    if (samples < due) {
        const TRefClock::Snapshot origins = clock->getSnapshot();
        const bool current = reference_.taken && reference_.clockOrigin == origins.clockOrigin &&
                             reference_.timeOrigin == origins.timeOrigin;
        if (measured && !current && now > origins.clockOrigin)
            clock->rebase(now, std::clamp(1.0 / speed, kMinClockRatio, kMaxClockRatio), origins);
        return;
    }
    // The transport follows the audio in rate (from one reading to the next) and in phase
    // (that of its first reading after a start or locate). Not from the clock's origin: the
    // audio begins a few milliseconds after the transport starts (the engine's first block
    // and its latency), and that offset, read as a rate from the origin, stretched the
    // transport against the audio by thousandths. The offset at the first reading is the
    // phase kept; what the audio moves from it (a server that restarts its timing after an
    // xrun) is made up over the next interval. The clock is read once: origins and rate of
    // one publication.
    const TRefClock::Snapshot origins = clock->getSnapshot();
    const double transportTime = origins.toTransportTime(now);
    const double audioTime = samples / rate;
    if (!reference_.taken || reference_.clockOrigin != origins.clockOrigin ||
        reference_.timeOrigin != origins.timeOrigin) {
        reference_ = {true, origins.clockOrigin, origins.timeOrigin, now, samples, transportTime - audioTime, speed};
        // The phase is this reading's; the rate, where the device measures it, is known now.
        if (measured && clock->rebase(now, std::clamp(1.0 / speed, kMinClockRatio, kMaxClockRatio), origins)) {
            reference_.clockOrigin = now;
            reference_.timeOrigin = transportTime;
        }
        return;
    }
    // The rate since the last reading (or the device's own); at the reading itself there is
    // none to follow yet. Measured from the readings, the rate is read over a whole interval,
    // where the jitter of the audio's block times counts least.
    const double interval = measured ? kMeasuredPhaseInterval : kFollowInterval;
    if (now - reference_.now < interval - kFollowCallInterval / 2 && (!measured || speed == reference_.speed))
        return;
    const double audioSpan = (samples - reference_.samples) / rate;
    if (!(audioSpan > 0.0) || !std::isfinite(audioSpan))
        return;
    const double clockPerAudio = measured ? 1.0 / speed : (now - reference_.now) / audioSpan;
    const double ahead = transportTime - audioTime - reference_.phase;
    const double makeUp = measured ? kMeasuredMakeUp : kFollowInterval;
    const double ratio = makeUp / (makeUp / clockPerAudio - ahead);
    if (!std::isfinite(ratio) || !std::isfinite(transportTime) || ratio <= 0.0)
        return;
    // From here the map starts at this moment, where it stands: the transport does not jump.
    // A start or locate since the reading above wins; the next reading follows it.
    if (!clock->rebase(now, std::clamp(ratio, kMinClockRatio, kMaxClockRatio), origins))
        return;
    reference_.clockOrigin = now;
    reference_.timeOrigin = transportTime;
    reference_.now = now;
    reference_.samples = samples;
    reference_.speed = speed;
}

void ZOVEngineStatus::handleErrorWord(uint32_t flags, int32_t diskCode)
{
    const bool timecode = timecodeSync_.load();
    const bool linkSync = host_.isLinkActive() && (flags & (kSyncStart | kSyncStop | kSyncPosition)) != 0;
    if (flags & kSyncStart) {
        if (linkSync) {
            host_.startTransport();
            host_.showTransportText("Lock");
        } else if (timecode) {
            host_.locateTransport(double(host_.getTimeCodePosition()) + kTimeCodeLead);
            host_.startTransport();
            host_.showTransportText("Lock");
        }
    }
    if ((flags & kSyncStop) && host_.isTransportRunning() && (linkSync || timecode)) {
        host_.stopTransport();
        host_.showTransportText("Idle");
    }
    if ((flags & kSyncPosition) && !host_.isTransportRunning() && (linkSync || timecode)) {
        host_.locateTransport(double(host_.getTimeCodePosition()));
        host_.showTransportText("Idle");
    }
    if (flags & kRateChanged) {
        const double driverRate = host_.getDriverSampleRate();
        if (driverRate != host_.getSampleRate()) {
            showAudioNote("The samplerate has changed to %d Hz.", int(driverRate));
            host_.changeSampleRate(driverRate);
        }
    }
    if (flags & kDriverReset) {
        if (const std::string lost = host_.lostAudioDevice(); !lost.empty()) {
            // Loading the driver again would only fail, and say so in three alerts of its own.
            deviceWentAway(lost);
            flags &= ~uint32_t(kNoInput | kNoOutput);
        } else {
            deviceLost_ = false;
            const bool inputWasInactive = !host_.isFirstDriverInputActive();
            host_.reloadDriver();
            if (inputWasInactive)
                host_.deactivateFirstInputPair();
        }
    }
    if ((flags & kOutOfSync) && host_.isTransportRunning()) {
        host_.resyncTransport();
        if (host_.isRecording())
            showAudioNote("Audio Engine Record Error: %s", "Audio Engine Error: BSIO went out of Sync");
    }
    if (flags & kNoMemory)
        showAudioNote("Audio Engine Error: Not enough memory");
    if (flags & kFileTooLong)
        showAudioNote("The recorded file has become too long.");
    if ((flags & kDiskTooSlow) && !(flags & kFileTooLong)) {
        host_.stopTransport();
        CmStr text(tr("Either the disk is too slow or the disk's buffer size is too small. Please check the "
                      "device setup."));
        if (flags & kDiskError)
            diskErrorText(diskCode, text);
        showAudioNote("Audio Engine Record Error: %s", text.text());
        return;
    }
    if (flags & kNoInput)
        showAudioNote("Audio Engine Error: No sound input");
    if (flags & kNoOutput)
        showAudioNote("Audio Engine Error: No sound output");
    if (flags & kTooManySegments) {
        showAudioNote("Audio Engine Error: Too many audio segments");
        if (host_.isPreviewRunning())
            host_.endPreview();
        else
            host_.stopDeck();
    }
    if (flags & kDiskError) {
        CmStr text;
        diskErrorText(diskCode, text);
        showAudioNote("Audio Engine System Error: %s", text.text());
    }
}

std::string ZOVEngineStatus::positionText(double seconds)
{
    const auto millis = int64_t(std::llround(std::max(seconds, 0.0) * 1000.0));
    const int64_t hours = millis / 3600000, minutes = millis / 60000 % 60;
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", (long long)hours, (long long)minutes,
                      (long long)(millis / 1000 % 60), (long long)(millis % 1000));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", (long long)minutes, (long long)(millis / 1000 % 60),
                      (long long)(millis % 1000));
    return text;
}

// The device went away under the engine: what was playing stops where it was last heard, and
// the user is told once, in words of what happened.
void ZOVEngineStatus::deviceWentAway(const std::string& name)
{
    if (deviceLost_)
        return;
    deviceLost_ = true;
    const bool running = host_.isTransportRunning();
    const bool recording = host_.isTransportRecording();
    const double played = host_.getPlayedPosition();
    const double rate = host_.getSampleRate();
    if (running) {
        // A take ends as at the Stop button, and is kept.
        host_.stopTransport();
        host_.locateTransport(played);
    }
    std::string text = name == "JACK" ? std::string("The JACK server stopped") : "The audio device \"" + name + "\" stopped";
    if (running && rate > 0.0)
        text += std::string(recording ? "; recording" : "; playback") + " stopped at " + positionText(played / rate);
    showAudioNote(text.c_str());
    host_.releaseLostDevice();
}

void ZOVEngineStatus::diskErrorText(int32_t code, CmStr& text)
{
    // The engine's disk layer answers the system's error numbers: their reason is the
    // system's own (a full disk, a file past its size limit).
    if (code > 0) {
        FNFileSystem::errorText(code, text);
        return;
    }
    struct Entry {
        int32_t code;
        const char* text;
    };
    static constexpr Entry kTexts[] = {
        {-34, "(Disk Full)"},
        {-35, "(Volume not found)"},
        {-37, "Open error (Bad File Name)"},
        {-38, "Close error (File not Opened)"},
        {-39, "Read error (End of File)"},
        {-40, "(File Position Error)"},
        {-42, "(Too many Files open)"},
        {-43, "(File not found)"},
        {-51, "(File not found)"},
        {-44, "Write error (Disk (?\?!!) write Protected)"},
        {-46, "Write error (Volume locked)"},
        {-49, "Open error (Write File already opened)"},
        {-54, "(Write File locked)"},
        {-58, "(External File System)"},
        {-61, "Write error (No Write Permission)"},
        {-120, "(Directory not found)"},
    };
    for (const Entry& entry : kTexts)
        if (entry.code == code) {
            text = tr(entry.text);
            return;
        }
}

} // namespace lumetra
