#include "zovhost/deck/ZOVRecording.h"

#include "zovhost/deck/ZOVNotes.h"

#include <algorithm>

namespace lumetra {

// ---- AtomicChannelMask ----------------------------------------------------------------

void AtomicChannelMask::set(int32_t i)
{
    if (inRange(i))
        words_[size_t(i / 32)].fetch_or(1u << (i % 32), std::memory_order_acq_rel);
}

void AtomicChannelMask::clear(int32_t i)
{
    if (inRange(i))
        words_[size_t(i / 32)].fetch_and(~(1u << (i % 32)), std::memory_order_acq_rel);
}

bool AtomicChannelMask::test(int32_t i) const
{
    return inRange(i) && (words_[size_t(i / 32)].load(std::memory_order_acquire) & (1u << (i % 32))) != 0;
}

bool AtomicChannelMask::any() const
{
    return std::any_of(words_.begin(), words_.end(), [](const auto& w) { return w.load() != 0; });
}

void AtomicChannelMask::clearAll()
{
    for (auto& w : words_)
        w.store(0, std::memory_order_release);
}

ChannelMask AtomicChannelMask::snapshot() const
{
    ChannelMask mask;
    for (int32_t w = 0; w < ChannelMask::kWords; ++w) {
        const uint32_t bits = words_[size_t(w)].load(std::memory_order_acquire);
        for (int32_t b = 0; b < 32; ++b)
            if (bits & (1u << b))
                mask.set(w * 32 + b);
    }
    return mask;
}

void AtomicChannelMask::assign(const ChannelMask& mask)
{
    for (int32_t w = 0; w < ChannelMask::kWords; ++w)
        words_[size_t(w)].store(mask.word(w), std::memory_order_release);
}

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

bool ZOVRecording::setRecording(int32_t n, bool enable)
{
    // Only the engine's input channels record; anything past them has no record channel.
    if (n < 0 || n >= kRecordChannels)
        return false;
    const int32_t mode = getAutoMonitoring();
    if (enable) {
        host_.createRecordFile(n);
        const std::string path = host_.getRecordFilePath(n);
        if (path.empty()) {
            showAudioNote("Record could not be enabled, because the record file could not be created.");
            return false;
        }
        host_.setEngineRecordFile(n, host_.getRecordFileDataOffset(n), path.c_str());
        recordEnabled_.set(n);
        ChannelMask armed = recordEnabled_.snapshot();
        if (!host_.applyArmed(armed)) {
            const int32_t code = host_.getArmError();
            recordEnabled_.assign(armed);
            recordEnabled_.clear(n);
            showAudioNote(armErrorText(code));
            return false;
        }
        recordEnabled_.assign(armed);
        host_.sendPortMessage(n, "RecordEnable");
        bool startedAtOnce = false;
        if (host_.isPunchedIn() && !host_.areChannelsChanged()) {
            ChannelMask one(kRecordChannels);
            one.set(n);
            if (host_.startRecording(one)) {
                startedAtOnce = true;
                recording_.set(n);
                host_.beginTake(n, host_.getPlayTime());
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
        if (recordEnabled_.test(n) && host_.isPunchedIn()) {
            wasRecording = true;
            ChannelMask one(kRecordChannels);
            one.set(n);
            host_.stopRecording(one);
            const double length = double(host_.getRecordedLength(n)) / host_.getSampleRate();
            host_.endTake(n, length, host_.getPlayTime());
            if (modeSwitchesOnRecord())
                host_.setMonitor(n, false);
            host_.closeRecordFile(n);
            host_.createRecordFile(n);
        }
        recordEnabled_.clear(n);
        recording_.clear(n);
        ChannelMask armed = recordEnabled_.snapshot();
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
    if (filesPending_.load()) {
        deferredTime_.store(seconds);
        deferred_.store(true);
        return false;
    }
    ChannelMask mask = recordEnabled_.snapshot();
    host_.startRecording(mask);
    const ChannelMask enabled = recordEnabled_.snapshot();
    recording_.assign(enabled);
    for (int32_t n = 0; n < kRecordChannels; ++n) {
        if (!enabled.test(n) || !host_.hasChannel(n))
            continue;
        host_.beginTake(n, seconds);
        if (modeSwitchesOnRecord())
            postMonitor(n, true);
    }
    postedRefresh_.store(true);
    return true;
}

bool ZOVRecording::punchOut(double seconds)
{
    if (filesPending_.load() || deferred_.load()) {
        deferred_.store(false);
        return false;
    }
    const ChannelMask enabled = recordEnabled_.snapshot();
    ChannelMask mask = enabled;
    host_.stopRecording(mask);
    const double rate = host_.getSampleRate();
    for (int32_t n = 0; n < kRecordChannels; ++n) {
        if (!enabled.test(n) || !host_.hasChannel(n))
            continue;
        host_.endTake(n, double(host_.getRecordedLength(n)) / rate, seconds);
        if (modeSwitchesOnRecord())
            postMonitor(n, false);
    }
    postedRefresh_.store(true);
    filesPending_.store(true);
    host_.announceChanged();
    return true;
}

void ZOVRecording::idle()
{
    if (filesPending_.load()) {
        renewPendingFiles();
        if (deferred_.exchange(false))
            punchIn(deferredTime_.load());
    }
    applyPosted();
}

void ZOVRecording::renewPendingFiles()
{
    for (int32_t n = 0; n < kRecordChannels; ++n) {
        if (!recordEnabled_.test(n))
            continue;
        host_.closeRecordFile(n);
        host_.createRecordFile(n);
        const std::string path = host_.getRecordFilePath(n);
        if (path.empty())
            recordEnabled_.clear(n);
        else
            host_.setEngineRecordFile(n, host_.getRecordFileDataOffset(n), path.c_str());
    }
    ChannelMask armed = recordEnabled_.snapshot();
    host_.applyArmed(armed);
    filesPending_.store(false);
}

void ZOVRecording::refreshValues() { host_.refreshChannelValues(recordEnabled_.snapshot()); }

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
    if (postedMixerRefresh_.exchange(false))
        host_.refreshMixerMonitorValues();
}

void ZOVRecording::monitorRecordEnabled(bool on, bool post)
{
    for (int32_t n = 0; n < kRecordChannels; ++n) {
        if (!recordEnabled_.test(n) || !host_.hasChannel(n))
            continue;
        if (post)
            postMonitor(n, on);
        else
            host_.setMonitor(n, on);
    }
}

bool ZOVRecording::setAutoMonitoring(int32_t mode)
{
    if (mode < kManual || mode > kTapemachine)
        return false;
    mode_.store(mode);
    if (mode == kTapemachine && !host_.isTransportRunning()) {
        monitorRecordEnabled(false, false);
        host_.refreshMixerMonitorValues();
    }
    return true;
}

void ZOVRecording::transportStarted()
{
    if (getAutoMonitoring() != kTapemachine)
        return;
    monitorRecordEnabled(false, true);
    postedMixerRefresh_.store(true);
}

void ZOVRecording::transportStopped()
{
    if (getAutoMonitoring() != kTapemachine)
        return;
    monitorRecordEnabled(true, true);
    postedMixerRefresh_.store(true);
}

void ZOVRecording::forgetChannel(int32_t n)
{
    recordEnabled_.clear(n);
    recording_.clear(n);
    postedOn_.clear(n);
    postedOff_.clear(n);
}

bool ZOVRecording::setRecordFileType(int32_t type)
{
    if (type < kAiff || type > kWave || type == host_.getRecordFileType())
        return false;
    host_.storeRecordFileType(type);
    recordFileTypeChanged();
    return true;
}

void ZOVRecording::recordFileTypeChanged()
{
    host_.setRecorderByteSwap(host_.getRecordFileType() != kAiff);
    for (int32_t n = 0; n < kRecordChannels; ++n)
        renewRecordFile(n);
    if (host_.isAnyInputRecording())
        return;
    for (int32_t n = 0; n < kRecordChannels; ++n) {
        if (!recordEnabled_.test(n))
            continue;
        const std::string path = host_.getRecordFilePath(n);
        if (!path.empty())
            host_.setEngineRecordFile(n, host_.getRecordFileDataOffset(n), path.c_str());
    }
}

void ZOVRecording::renewRecordFile(int32_t n)
{
    if (n < 0 || n >= kRecordChannels)
        return;
    host_.renewRecordFileBase(n);
    const std::string path = host_.getRecordFilePath(n);
    if (!path.empty())
        host_.setEngineRecordFile(n, host_.getRecordFileDataOffset(n), path.c_str());
}

void ZOVRecording::recordedBlock(int32_t n, const uint8_t* data, int32_t frames)
{
    if (!host_.isCreatingImages() || !host_.hasRecordImage(n))
        return;
    if (recording_.test(n)) {
        const double seconds = double(host_.getRecordedLength(n)) / host_.getSampleRate();
        if (host_.startRecordImage(n, seconds))
            recording_.clear(n);
    }
    host_.appendRecordImage(n, data, frames);
}

} // namespace lumetra
